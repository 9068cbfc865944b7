// The shape of the ADASIS v3 schema as the generated descriptor pool sees it:
// declaration order, field conventions, count and buffer-size fields.
#include <map>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// The lookup key is the name the file was registered under when its code was generated, without a
// directory. A file that is not in the pool gives a null pointer, so the first two tests assert on
// the result before using it. The returned descriptor belongs to the pool and is never freed here.
const FileDescriptor* SchemaFile()
{
    return DescriptorPool::generated_pool()->FindFileByName("adasis_v3.proto");
}

TEST(AdasisV3Schema, FileIsRegisteredUnderItsNameInPackageAdasisV3)
{
    const FileDescriptor* file = SchemaFile();
    ASSERT_NE(file, nullptr);
    // Comparing pointers is enough, because a pool holds one descriptor per file. Equality shows
    // that the lookup by name and the compiled message class lead to the same schema, not to two
    // files with similar content.
    EXPECT_EQ(file, adasis_v3::v3_MessageOnBus::descriptor()->file());
    EXPECT_EQ(file->package(), "adasis_v3");
    EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
    EXPECT_EQ(file->dependency_count(), 0);
    EXPECT_EQ(file->extension_count(), 0);
    // An options message with no field set serialises to zero bytes, so one size check covers
    // every possible file option.
    EXPECT_EQ(file->options().ByteSizeLong(), 0u) << "the file declares no options";
    EXPECT_EQ(adasis_v3::v3_Position::descriptor()->full_name(), "adasis_v3.v3_Position");
}

// The position in each list is the index in the file, so inserting, removing or swapping a
// declaration fails at the first index that moved. The index is independent of field numbers and
// does not travel in the encoded fields; this test pins the order of the declarations themselves.
TEST(AdasisV3Schema, MessagesAndEnumerationsKeepTheirDeclarationOrder)
{
    const std::vector<std::string> messages = {
        "Reply", "v3_Vector", "v3_Speed", "v3_WGS84Point", "v3_VehiclePosition", "v3_Position",
        "v3_PositionMessage", "v3_ProfileValue", "v3_ProfileEntry", "v3_ProfileMessage", "v3_GlobalData",
        "v3_GlobalDataMessage", "v3_ProfileControl", "v3_ProfileControlMessage", "v3_PathControl",
        "v3_PathControlMessage", "v3_MessageOnBus", "v3_UInt32ProfileValue", "v3_Int32ProfileValue",
        "v3_UInt64ProfileValue", "v3_FloatProfileValue", "v3_BooleanProfileValue",
        "v3_YesNoUnknownProfileValue", "v3_FormOfWayProfileValue", "v3_DrivingSideProfileValue",
        "v3_UnitSystemProfileValue", "v3_SpecialSituationProfileValue", "v3_RoadConditionProfileValue",
        "v3_WeatherProfileValue", "v3_MapProviderProfileValue", "v3_MapStatusProfileValue",
        "v3_OffsetFloatEntry", "v3_OffsetFloatProfileValue", "v3_NodeArm", "v3_NodeProfileValue",
        "v3_SystemStatusProfileValue", "v3_AbsoluteVehiclePositionProfileValue",
        "v3_SurfaceConditionProfileValue", "v3_SpeedProfileValue", "v3_LaneInfo", "v3_LaneModelValue",
        "v3_LaneConnectivityPair", "v3_LaneConnectivityValue", "v3_LinearObject",
        "v3_LinearObjectDefinitionValue", "v3_Curve", "v3_LineGeometry", "v3_LanesGeometryProfileValue",
        "v3_RoadGeometryProfileValue", "v3_TrafficLightValue", "v3_EffectiveSpeedLimit",
        "v3_LocationObject", "v3_RegionCodeValue", "v3_Condition", "v3_ExtendedSpeedLimitValue",
        "v3_TrafficSignValue", "v3_ConditionalRestrictionProfileValue", "v3_RouteResultProfileValue",
        "v3_RouteLanesProfileValue", "v3_ShowRouteResult"};
    const std::vector<std::string> enums = {
        "v3_eMessageType", "v3_eProfileType", "v3_eAvailability", "v3_eChangeMode", "v3_eConditionType",
        "v3_eCurveType", "v3_eDrivingSide", "v3_eEffectiveSpeedLimitType", "v3_eFormOfWay",
        "v3_eFuzzyTime", "v3_eGuidanceMode", "v3_eLaneArrowMarking", "v3_eLaneTransition",
        "v3_eLaneTypeFlags", "v3_eLateralPosition", "v3_eLineMarking", "v3_eLineMarkingColour",
        "v3_eLinearObjectType", "v3_eLoad", "v3_eLocationObjectType", "v3_eMapProvider", "v3_eMapStatus",
        "v3_eQuality", "v3_eRelativeDirection", "v3_eRightOfWay", "v3_eRoadAccessFlags",
        "v3_eRoadCondition", "v3_eSignType", "v3_eSpecialSituationType", "v3_eSpeedLimitSource",
        "v3_eSurfaceCondition", "v3_eTrafficLightLongitudinalPosition", "v3_eTrafficLightState",
        "v3_eUnitOfSpeed", "v3_eWeather", "v3_eYesNoUnknown", "v3_eTurnInfo", "v3_eLaneDirection",
        "v3_eSignMajorType", "v3_eTrafficLightType", "v3_eNodeArmRightOfWay"};

    const FileDescriptor* file = SchemaFile();
    ASSERT_NE(file, nullptr);
    // The count is asserted before the loop because the loop indexes the list with the schema's
    // count. This number and the list above must change together: with 60 names, index 59 is the
    // last valid one.
    ASSERT_EQ(file->message_type_count(), 60);
    for (int i = 0; i < file->message_type_count(); ++i)
        EXPECT_EQ(file->message_type(i)->name(), messages[i]) << "message index " << i;
    // The same guard for the second list, which holds 41 names, so index 40 is the last one read.
    ASSERT_EQ(file->enum_type_count(), 41);
    for (int i = 0; i < file->enum_type_count(); ++i)
        EXPECT_EQ(file->enum_type(i)->name(), enums[i]) << "enumeration index " << i;
}

TEST(AdasisV3Schema, ServiceMapSensorDeclaresOneCallWithEmptyOptions)
{
    // The descriptor is copied into its message form because that form records presence. A
    // method's options can then be told apart as absent or as present and empty.
    google::protobuf::FileDescriptorProto proto;
    SchemaFile()->CopyTo(&proto);
    ASSERT_EQ(proto.service_size(), 1);
    const auto& service = proto.service(0);
    EXPECT_EQ(service.name(), "MapSensor");
    ASSERT_EQ(service.method_size(), 1);
    EXPECT_EQ(service.method(0).name(), "SendMessageOnBus");
    // The leading dot marks a fully qualified name, so the package is part of what is compared
    // here, unlike the short names checked above.
    EXPECT_EQ(service.method(0).input_type(), ".adasis_v3.v3_MessageOnBus");
    EXPECT_EQ(service.method(0).output_type(), ".adasis_v3.Reply");
    // The two checks on options belong together: the first requires that an options block exists,
    // the second that nothing is set in it. The size alone would also be 0 if there were no block.
    EXPECT_TRUE(service.method(0).has_options());
    EXPECT_EQ(service.method(0).options().ByteSizeLong(), 0u);
}

// Every field optional or repeated, numbered 1..n in declaration order, no
// default, never packed, at most 15 per message (one-byte tags); and the
// field types add up to what the schema declares.
TEST(AdasisV3Schema, EveryFieldFollowsTheFileConventions)
{
    // The tallies run over all messages and are compared once after both loops. The conventions
    // are checked per field inside the loops, where the two traces name the message and field of a
    // failure.
    std::map<FieldDescriptor::Type, int> types;
    int optional = 0;
    int repeated = 0;
    const FileDescriptor* file = SchemaFile();
    for (int m = 0; m < file->message_type_count(); ++m)
    {
        const Descriptor* message = file->message_type(m);
        SCOPED_TRACE(message->name());
        // A tag is the field number shifted left by three bits plus the wire type, and one varint
        // byte holds values up to 127. Number 15 gives 120 plus at most 5, which fits; number 16
        // gives 128 and needs a second byte.
        EXPECT_LE(message->field_count(), 15);
        // The loops visit only top-level messages, so the totals below are complete only while no
        // message nests another one.
        EXPECT_EQ(message->nested_type_count(), 0);
        EXPECT_EQ(message->enum_type_count(), 0);
        EXPECT_EQ(message->oneof_decl_count(), 0);
        for (int f = 0; f < message->field_count(); ++f)
        {
            const FieldDescriptor* field = message->field(f);
            SCOPED_TRACE(field->name());
            // Fields are indexed in declaration order, so this forbids gaps and reordering. It
            // also lets the later tests treat consecutive numbers as neighbouring declarations.
            EXPECT_EQ(field->number(), f + 1);
            // Searching backwards from position 0 can match only at the start of the name, which
            // makes this a prefix test; any other name yields npos.
            EXPECT_EQ(field->name().rfind("m_", 0), 0u);
            EXPECT_NE(field->label(), FieldDescriptor::LABEL_REQUIRED);
            // Without a declared default, an unset number reads as 0 and an unset enumeration as
            // its first declared value.
            EXPECT_FALSE(field->has_default_value());
            // An unpacked repeated number carries its own tag for each element, for example 38 01
            // 38 02 for the lane numbers 1 and 2.
            EXPECT_FALSE(field->is_packed());
            // Indexing the map creates a missing entry with the value 0, so a type needs no
            // preparation before its first count.
            ++types[field->type()];
            (field->is_repeated() ? repeated : optional)++;
        }
    }
    // 153 and 20 make 173 fields, and the nine type counts below also add up to 173. Together they
    // leave no room for a field of another type, such as string or sint32, so a new field has to
    // change one of these numbers.
    EXPECT_EQ(optional, 153);
    EXPECT_EQ(repeated, 20);
    EXPECT_EQ(types[FieldDescriptor::TYPE_UINT32], 65);
    EXPECT_EQ(types[FieldDescriptor::TYPE_ENUM], 43);
    EXPECT_EQ(types[FieldDescriptor::TYPE_MESSAGE], 26);
    EXPECT_EQ(types[FieldDescriptor::TYPE_FLOAT], 12);
    EXPECT_EQ(types[FieldDescriptor::TYPE_INT32], 11);
    EXPECT_EQ(types[FieldDescriptor::TYPE_UINT64], 6);
    EXPECT_EQ(types[FieldDescriptor::TYPE_BOOL], 6);
    EXPECT_EQ(types[FieldDescriptor::TYPE_BYTES], 3);
    EXPECT_EQ(types[FieldDescriptor::TYPE_DOUBLE], 1);
}

// One row names a message and two neighbouring fields in it. The repeated-field test pairs an
// element count with its list, and the bytes test pairs a buffer size with its buffer.
struct CountedField
{
    const char* message;
    const char* counter;  // uint32 field directly before the counted one
    const char* counted;
    const char* element;  // element type name, or "uint32"
};

// The 20 repeated fields of the schema, each directly after its count field.
TEST(AdasisV3Schema, EveryRepeatedFieldFollowsItsUInt32CountField)
{
    const std::vector<CountedField> pairs = {
        {"v3_PositionMessage", "m_iPositionArrayNum", "m_vPositions", "v3_Position"},
        {"v3_ProfileEntry", "m_iLaneNumberArrayNum", "m_vLaneNumbers", "uint32"},
        {"v3_ProfileMessage", "m_iProfileArrayNum", "m_vProfiles", "v3_ProfileEntry"},
        {"v3_GlobalDataMessage", "m_iDataArrayNum", "m_vDatas", "v3_GlobalData"},
        {"v3_ProfileControlMessage", "m_iValueArrayNum", "m_vValues", "v3_ProfileControl"},
        {"v3_PathControlMessage", "m_iValueArrayNum", "m_vValues", "v3_PathControl"},
        {"v3_OffsetFloatProfileValue", "m_iEntrieArrayNum", "m_vEntries", "v3_OffsetFloatEntry"},
        {"v3_NodeProfileValue", "m_iArmArrayNum", "m_vArms", "v3_NodeArm"},
        {"v3_LaneModelValue", "m_iLaneInfoArrayNum", "m_vLaneInfos", "v3_LaneInfo"},
        {"v3_LaneConnectivityValue", "m_iConnectivityPairArrayNum", "m_vConnectivityPairs", "v3_LaneConnectivityPair"},
        {"v3_LinearObjectDefinitionValue", "m_iLinearObjectArrayNum", "m_vLinearObjects", "v3_LinearObject"},
        {"v3_Curve", "m_iPointNum", "m_vPoints", "v3_WGS84Point"},
        {"v3_LanesGeometryProfileValue", "m_iGeometrieArrayNum", "m_vGeometries", "v3_LineGeometry"},
        {"v3_RegionCodeValue", "m_iValueArrayNum", "m_vValues", "uint32"},
        {"v3_ExtendedSpeedLimitValue", "m_iConditionArrayNum", "m_vConditions", "v3_Condition"},
        {"v3_TrafficSignValue", "m_iPanelArrayNum", "m_vPanels", "v3_Condition"},
        {"v3_ConditionalRestrictionProfileValue", "m_iConditionArrayNum", "m_vConditions", "v3_Condition"},
        {"v3_RouteResultProfileValue", "m_iPointNum", "m_vPoints", "v3_WGS84Point"},
        {"v3_RouteLanesProfileValue", "m_iLanesNum", "m_vLanes", "uint32"},
        {"v3_ShowRouteResult", "m_iPointNum", "m_vPoints", "v3_WGS84Point"},
    };
    int repeatedInFile = 0;
    const FileDescriptor* file = SchemaFile();
    for (int m = 0; m < file->message_type_count(); ++m)
        for (int f = 0; f < file->message_type(m)->field_count(); ++f)
            repeatedInFile += file->message_type(m)->field(f)->is_repeated() ? 1 : 0;
    // This makes the table complete as well as correct: a repeated field added to the schema
    // without a row here raises the left side above 20 and fails, even if every listed pair still
    // holds.
    EXPECT_EQ(repeatedInFile, static_cast<int>(pairs.size()));

    for (const CountedField& p : pairs)
    {
        SCOPED_TRACE(std::string(p.message) + "." + p.counted);
        const Descriptor* message = file->FindMessageTypeByName(p.message);
        // The pointers are asserted because the following lines dereference them. A misspelt or
        // renamed entry therefore ends the whole test at that row, and the trace shows which one
        // it was.
        ASSERT_NE(message, nullptr);
        const FieldDescriptor* counted = message->FindFieldByName(p.counted);
        const FieldDescriptor* counter = message->FindFieldByName(p.counter);
        ASSERT_NE(counted, nullptr);
        ASSERT_NE(counter, nullptr);
        EXPECT_TRUE(counted->is_repeated());
        // In v3_ProfileEntry, for example, the count is field 6 and the lane numbers are field 7.
        // As fields are written in number order, the count precedes its elements on the wire.
        EXPECT_EQ(counter->number(), counted->number() - 1);
        EXPECT_EQ(counter->type(), FieldDescriptor::TYPE_UINT32);
        EXPECT_FALSE(counter->is_repeated());
        // For a message field type_name() gives only the word "message", so the name of the
        // element's own type is taken instead. For a number it gives the scalar name, such as
        // "uint32", which is the form used in the table.
        const std::string element = counted->type() == FieldDescriptor::TYPE_MESSAGE
                                        ? counted->message_type()->name()
                                        : counted->type_name();
        EXPECT_EQ(element, p.element);
    }
}

TEST(AdasisV3Schema, EveryBytesFieldFollowsItsUInt32SizeField)
{
    // These three rows match the three bytes fields counted in the conventions test. A further
    // bytes field would change that total and needs a row here too.
    const std::vector<CountedField> pairs = {
        {"v3_ProfileEntry", "m_stProfileValueBufferSize", "m_stProfileValueBuffer", "bytes"},
        {"v3_GlobalData", "m_stProfileValueBufferSize", "m_stProfileValueBuffer", "bytes"},
        {"v3_MessageOnBus", "m_iMessageBufferSize", "m_MessageBuffer", "bytes"},
    };
    for (const CountedField& p : pairs)
    {
        SCOPED_TRACE(std::string(p.message) + "." + p.counted);
        const Descriptor* message = SchemaFile()->FindMessageTypeByName(p.message);
        ASSERT_NE(message, nullptr);
        const FieldDescriptor* buffer = message->FindFieldByName(p.counted);
        const FieldDescriptor* size = message->FindFieldByName(p.counter);
        ASSERT_NE(buffer, nullptr);
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(buffer->type(), FieldDescriptor::TYPE_BYTES);
        EXPECT_EQ(size->type(), FieldDescriptor::TYPE_UINT32);
        // In v3_ProfileEntry the size is field 14 and the buffer field 15. The size repeats what
        // the length prefix of a bytes field already says, and protobuf neither fills nor checks
        // it, so the sender has to keep the two equal.
        EXPECT_EQ(size->number(), buffer->number() - 1);
    }
}

// Field names whose type letter does not tell their type; peers rely on the
// declared types, not on the letters.
TEST(AdasisV3Schema, FieldsWhoseLetterMisleadsKeepTheirDeclaredType)
{
    // The expected type is kept as a name, so one column can hold messages, enumerations and
    // scalars.
    struct Case
    {
        const char* message;
        const char* field;
        const char* type;  // message or enumeration name, or scalar type name
    };
    // The difference matters on receipt. A uint32 such as m_iTypes keeps any combination of bits,
    // while m_iVehicleTypeMask is an enumeration, so a combination that is not a declared value
    // does not reach the field. For m_eRightOfWay the schema also holds v3_eNodeArmRightOfWay,
    // which is not the type used.
    const std::vector<Case> cases = {
        {"v3_MessageOnBus", "m_MessageBuffer", "bytes"},
        {"v3_SpeedProfileValue", "m_eValue", "v3_Speed"},
        {"v3_TrafficLightValue", "m_iLateralPosition", "v3_eLateralPosition"},
        {"v3_Condition", "m_iVehicleTypeMask", "v3_eRoadAccessFlags"},
        {"v3_TrafficSignValue", "m_eDistance", "uint32"},
        {"v3_NodeArm", "m_eRightOfWay", "v3_eRightOfWay"},
        {"v3_UnitSystemProfileValue", "m_eValue", "v3_eUnitOfSpeed"},
        {"v3_LaneInfo", "m_iTypes", "uint32"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.message) + "." + c.field);
        const Descriptor* message = SchemaFile()->FindMessageTypeByName(c.message);
        ASSERT_NE(message, nullptr);
        const FieldDescriptor* field = message->FindFieldByName(c.field);
        ASSERT_NE(field, nullptr);
        // This name is final only for scalars; messages and enumerations would give the words
        // "message" and "enum", so the branches below replace it with the name of the declared
        // type.
        std::string type = field->type_name();
        if (field->type() == FieldDescriptor::TYPE_MESSAGE)
            type = field->message_type()->name();
        else if (field->type() == FieldDescriptor::TYPE_ENUM)
            type = field->enum_type()->name();
        EXPECT_EQ(type, c.type);
    }
}

}  // namespace
