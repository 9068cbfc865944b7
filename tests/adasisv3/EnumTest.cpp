// Every enumeration of the ADASIS v3 schema, value by value, and how a
// parse treats numbers that an enumeration does not declare.
#include <climits>
#include <memory>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>
#include <gtest/gtest.h>

#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"
#include "tests/adasisv3/WireBytes.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// Compares the generated protobuf code with a hand-written table of the schema's enumerations, and
// then looks at how messages treat such values. ENUM_CASE binds a table row to its generated
// functions, and ParseValues turns the row's text into number and name pairs, which the tests on
// descriptors, valid numbers and unique names share. The parse test builds its wire bytes with
// VarintField instead of a setter, so it can send numbers that no enumerator has. The table is the
// reference, so a change of the schema needs the same change here, order included.
struct EnumCase
{
    // Unqualified type name such as v3_eLoad; it is compared with the descriptor's name and labels
    // failures.
    const char* name;
    // This and isValid are pointers to generated functions, so building the table calls nothing in
    // the protobuf library; the descriptor is fetched when a test runs.
    const EnumDescriptor* (*descriptor)();
    bool (*isValid)(int);
    const char* values;  // "number Name, number Name, ..." in declaration order
};

// The name is turned into text once and pasted twice: ENUM_CASE(v3_eLoad, ...) gives "v3_eLoad",
// v3_eLoad_descriptor and v3_eLoad_IsValid. The three cannot drift apart, and a misspelt
// enumeration fails to compile.
#define ENUM_CASE(e, text) EnumCase{#e, &adasis_v3::e##_descriptor, &adasis_v3::e##_IsValid, text}

// Declaration order, numbers and names of all 41 enumerations.
const std::vector<EnumCase>& AllEnums()
{
    // Built on the first call and kept until the program ends, so references to it stay valid. A
    // row follows the order of declaration, not of the numbers: v3_eSignType starts 0, 255, 10, 9.
    // Adjacent literals are joined, so a piece that is continued must end with a comma and a
    // space; without the comma ParseValues drops the value that follows and the count no longer
    // fits. Names are compared letter by letter, so a spelling may change only together with the
    // schema.
    static const std::vector<EnumCase> cases = {
    ENUM_CASE(v3_eMessageType,
              "0 MessageType_Position, 1 MessageType_Profile, 2 MessageType_GlobalData, "
              "3 MessageType_ProfileControl, 4 MessageType_PathControl"),
    ENUM_CASE(v3_eProfileType,
              "0 ProfileType_Node, 1 ProfileType_Probability, 2 ProfileType_HeadingChange, "
              "3 ProfileType_LaneModel, 4 ProfileType_LaneConnectivity, 5 ProfileType_LinearObjects, "
              "6 ProfileType_LanesGeometry, 7 ProfileType_LaneWidth, 8 ProfileType_RoadGeometry, "
              "9 ProfileType_NumberOfLanesPerDirection, 10 ProfileType_ComplexIntersection, "
              "11 ProfileType_LinkIdentifier, 12 ProfileType_FunctionalRoadClass, "
              "13 ProfileType_RouteNumberTypes, 14 ProfileType_FormOfWay, "
              "15 ProfileType_RoadAccessibility, 16 ProfileType_AccessRestriction, "
              "17 ProfileType_OvertakingRestriction, 18 ProfileType_Tunnel, 19 ProfileType_Bridge, "
              "20 ProfileType_DividedRoad, 21 ProfileType_Curvature, 22 ProfileType_Slope, "
              "23 ProfileType_BuiltUpArea, 24 ProfileType_InTown, 25 ProfileType_Surface, "
              "26 ProfileType_TrafficSign, 27 ProfileType_TrafficLight, "
              "28 ProfileType_SpecialSituation, 29 ProfileType_EffectiveSpeedLimit, "
              "30 ProfileType_ExtendedSpeedLimit, 31 ProfileType_AverageSpeed, "
              "32 ProfileType_FlowSpeed, 33 ProfileType_RoadCondition, 34 ProfileType_Weather, "
              "35 ProfileType_LocationObject, 36 ProfileType_PartOfCalculatedRoute, "
              "37 ProfileType_CountryCode, 38 ProfileType_RegionCode, 39 ProfileType_DrivingSide, "
              "40 ProfileType_UnitSystem, 41 ProfileType_VersionProtocol, "
              "42 ProfileType_VersionHardware, 43 ProfileType_VersionMap, 44 ProfileType_MapAge, "
              "45 ProfileType_MapProvider, 46 ProfileType_MapStatus, 47 ProfileType_SystemStatus, "
              "48 ProfileType_TimeZoneOffset, 49 ProfileType_AbsoluteVehiclePosition, "
              "119 ProfileType_RoutePlaces, 120 ProfileType_Route, 121 ProfileType_ShowRoute, "
              "127 ProfileType_NA"),
    ENUM_CASE(v3_eAvailability,
              "0 Available_NotAvailable, 1 Available_Valid"),
    ENUM_CASE(v3_eChangeMode,
              "0 Change_Create, 1 Change_Update, 2 Change_Delete"),
    ENUM_CASE(v3_eConditionType,
              "0 ConditionType_Unknown, 1 ConditionType_Vehicle, 2 ConditionType_Load, "
              "3 ConditionType_TimeOfDay, 4 ConditionType_DaysOfWeek, 5 ConditionType_Weight, "
              "6 ConditionType_TurnDirection, 7 ConditionType_Weather, 8 ConditionType_FuzzyTime"),
    ENUM_CASE(v3_eCurveType,
              "0 CurveType_NotPresent, 1 CurveType_Polyline, 2 CurveType_BezierSpline"),
    ENUM_CASE(v3_eDrivingSide,
              "0 DrivingSide_RightHandDriving, 1 DrivingSide_LeftHandDriving"),
    ENUM_CASE(v3_eEffectiveSpeedLimitType,
              "0 EffectiveSpeedLimitType_Unknown, 1 EffectiveSpeedLimitType_Implicit, "
              "2 EffectiveSpeedLimitType_ExplicitOnTrafficSign, "
              "3 EffectiveSpeedLimitType_ExplicitNight, 4 EffectiveSpeedLimitType_ExplicitDay, "
              "5 EffectiveSpeedLimitType_ExplicitTimeOrDay, 6 EffectiveSpeedLimitType_ExplicitRain, "
              "7 EffectiveSpeedLimitType_ExplicitSnow, 8 EffectiveSpeedLimitType_ExplicitFog"),
    ENUM_CASE(v3_eFormOfWay,
              "0 FormOfWay_Unknown, 1 FormOfWay_ControlledAccess, 2 FormOfWay_MultipleCarriageWay, "
              "3 FormOfWay_SingleCarriageWay, 4 FormOfWay_RoundaboutCircle, "
              "5 FormOfWay_SpecialTrafficFigure, 6 FormOfWay_ReservedA, 7 FormOfWay_ReservedB, "
              "8 FormOfWay_ParallelRoad, 9 FormOfWay_RampOnControlledAccess, "
              "10 FormOfWay_RampNotOnControlledAccess, 11 FormOfWay_FrontageRoad, "
              "12 FormOfWay_CarPark, 13 FormOfWay_Service, 14 FormOfWay_PedestrianZone, "
              "15 FormOfWay_NotAvailable"),
    ENUM_CASE(v3_eFuzzyTime,
              "0 FuzzyTime_Unknown, 1 FuzzyTime_Day, 2 FuzzyTime_Night"),
    ENUM_CASE(v3_eGuidanceMode,
              "0 GuidanceMode_Inactive, 1 GuidanceMode_ForUser, 2 GuidanceMode_Automatic"),
    ENUM_CASE(v3_eLaneArrowMarking,
              "0 LaneArrowMarking_None, 1 LaneArrowMarking_Straight, 2 LaneArrowMarking_SlightRight, "
              "4 LaneArrowMarking_Right, 8 LaneArrowMarking_HardRight, 16 LaneArrowMarking_UTurn, "
              "32 LaneArrowMarking_HardLeft, 64 LaneArrowMarking_Left, "
              "128 LaneArrowMarking_SlightLeft, 65535 LaneArrowMarking_NA"),
    ENUM_CASE(v3_eLaneTransition,
              "0 LaneTransition_None, 1 LaneTransition_Opening, 2 LaneTransition_Closing, "
              "3 LaneTransition_Merging, 4 LaneTransition_Splitting"),
    ENUM_CASE(v3_eLaneTypeFlags,
              "0 LaneType_Unknown, 1 LaneType_Normal, 2 LaneType_Exit, 4 LaneType_Entry, "
              "8 LaneType_Auxiliary, 16 LaneType_Emergency, 32 LaneType_RestrictedForbidden, "
              "64 LaneType_RestrictedUsable, 128 LaneType_HOV, 256 LaneType_Express, "
              "512 LaneType_Reversible, 1024 LaneType_Slow, 2048 LaneType_DrivableShoulder, "
              "4096 LaneType_TurnOrSuicide"),
    ENUM_CASE(v3_eLateralPosition,
              "0 LateralPosition_Unknown, 1 LateralPosition_Right, 2 LateralPosition_Left, "
              "4 LateralPosition_Above, 8 LateralPosition_Surface"),
    ENUM_CASE(v3_eLineMarking,
              "0 LineMarking_Unknown, 1 LineMarking_None, 2 LineMarking_SolidLine, "
              "3 LineMarking_DashedLine, 4 LineMarking_DoubleSolidLine, "
              "5 LineMarking_DoubleDashedLine, 6 LineMarking_LeftSolidRightDashed, "
              "7 LineMarking_RightSolidLeftDashed, 8 LineMarking_DashedBlocks, "
              "9 LineMarking_ShadedArea, 10 LineMarking_PhysicalDivider"),
    ENUM_CASE(v3_eLineMarkingColour,
              "0 LineMarkingColour_None, 1 LineMarkingColour_Other, 2 LineMarkingColour_White, "
              "3 LineMarkingColour_Yellow, 4 LineMarkingColour_Orange, 5 LineMarkingColour_Red, "
              "6 LineMarkingColour_Blue"),
    ENUM_CASE(v3_eLinearObjectType,
              "0 LinearObjectType_Centerline, 1 LinearObjectType_LaneMarking, "
              "2 LinearObjectType_Guardrail, 3 LinearObjectType_Fence, 4 LinearObjectType_Kerb, "
              "5 LinearObjectType_Wall"),
    ENUM_CASE(v3_eLoad,
              "0 Load_WaterPolluting, 1 Load_Explosive, 2 Load_OtherDangerous, 3 Load_Empty, "
              "4 Load_Special, 5 Load_Gasses, 6 Load_FlammableLiquids, 7 Load_FlammableSolids, "
              "8 Load_Oxidizing, 9 Load_ToxicInfectious, 10 Load_Radioactive, 11 Load_Corrosive, "
              "12 Load_LoadAnyDangerous"),
    ENUM_CASE(v3_eLocationObjectType,
              "0 LocationObjectType_GUARDRAIL_POST, 1 LocationObjectType_LIGHT_POLE, "
              "2 LocationObjectType_DELINEATOR_POST, 3 LocationObjectType_REFLECTOR_POST, "
              "4 LocationObjectType_GANTRY_POLE, 5 LocationObjectType_SIGNPOST, "
              "6 LocationObjectType_OTHER, 7 LocationObjectType_UNCLASSIFIED, "
              "8 LocationObjectType_STOPLINE, 9 LocationObjectType_PEDESTRIANCROSSING, "
              "10 LocationObjectType_TRAFFICLIGHT, 255 LocationObjectType_GuidePost"),
    ENUM_CASE(v3_eMapProvider,
              "0 MapProvider_Unknown, 1 MapProvider_AND, 2 MapProvider_AutoNavi, 3 MapProvider_HERE, "
              "4 MapProvider_Hyundai, 5 MapProvider_Navinfo, 6 MapProvider_TomTom, "
              "7 MapProvider_Zenrin, 8 MapProvider_ZEVRA"),
    ENUM_CASE(v3_eMapStatus,
              "0 MapStatus_NotAvailable, 1 MapStatus_Loading, 2 MapStatus_Available"),
    ENUM_CASE(v3_eQuality,
              "0 Quality_Unknown, 1 Quality_NotAvailable, 2 Quality_Value1, 3 Quality_Value2, "
              "4 Quality_Value3, 5 Quality_Value4, 6 Quality_Value5"),
    ENUM_CASE(v3_eRelativeDirection,
              "0 RelativeDirection_None, 1 RelativeDirection_Both, "
              "2 RelativeDirection_AlongPathDirection, 3 RelativeDirection_AgainstPathDirection"),
    ENUM_CASE(v3_eRightOfWay,
              "0 RightOfWay_Unknown, 1 RightOfWay_MustYield, 2 RightOfWay_HasRightOfWay"),
    ENUM_CASE(v3_eRoadAccessFlags,
              "0 RoadAccessFlags_Unknown, 1 RoadAccessFlags_PassengerCars, "
              "2 RoadAccessFlags_Pedestrians, 4 RoadAccessFlags_Bus, 8 RoadAccessFlags_Delivery, "
              "16 RoadAccessFlags_Emergency, 32 RoadAccessFlags_Taxi, "
              "64 RoadAccessFlags_ThroughTraffic, 128 RoadAccessFlags_Trucks"),
    ENUM_CASE(v3_eRoadCondition,
              "0 RoadCondition_Unknown, 1 RoadCondition_Clear, 2 RoadCondition_Wet, "
              "3 RoadCondition_Snowy, 4 RoadCondition_Icy, 5 RoadCondition_Slippery, "
              "6 RoadCondition_Dirt"),
    ENUM_CASE(v3_eSignType,
              "0 SignType_Danger, 255 SignType_Unknown, 10 SignType_LeftBend, 9 SignType_RightBend, "
              "14 SignType_DoubleBendLeftFirst, 13 SignType_DoubleBendRightFirst, "
              "17 SignType_CurvyRoad, 68 SignType_SteepDescent, 67 SignType_SteepAscent, "
              "40 SignType_CarriageWayNarrows, 42 SignType_CarriageWayNarrowsLeft, "
              "41 SignType_CarriageWayNarrowsRight, 89 SignType_SwingBridge, 29 SignType_RiverBank, "
              "30 SignType_RiverBankLeft, 69 SignType_UnevenRoad, 70 SignType_Hump, 71 SignType_Dip, "
              "66 SignType_SlipperyRoad, 62 SignType_FallingRocksRight, 61 SignType_FallingRocksLeft, "
              "50 SignType_Pedestrians, 51 SignType_PedestrianCrossing, 52 SignType_Children, "
              "53 SignType_SchoolZone, 54 SignType_Cyclists, 4 SignType_DomesticAnimalsCrossing, "
              "5 SignType_WildAnimalsCrossing, 6 SignType_RoadWorks, 31 SignType_LightSignals, "
              "22 SignType_DangerousIntersection, 35 SignType_Intersection, "
              "37 SignType_IntersectionWithPriorityToTheRight, 36 SignType_IntersectionWithMinorRoad, "
              "55 SignType_TwoWayTraffic, 75 SignType_TafficCongestion, "
              "56 SignType_RailwayCrossingWithGates, 57 SignType_RailwayCrossingWithoutGates, "
              "59 SignType_TramWay, 58 SignType_RailwayCrossing, 32 SignType_GiveWay, "
              "33 SignType_Stop, 34 SignType_PriorityRoad, 82 SignType_PriorityForOncomingTraffic, "
              "81 SignType_PriorityOverOncomingTraffic, 46 SignType_OvertakingProhibited, "
              "20 SignType_OvertakingByGoodsVehiclesProhibited, 87 SignType_SpeedLimit, "
              "79 SignType_EndOfAllProhibitions, 88 SignType_EndOfSpeedLimit, "
              "47 SignType_EndOfProhibitionOnOvertaking, "
              "21 SignType_EndOfProhibitionOnOvertakingForGoodsVehicles, "
              "38 SignType_DirectionToTheRight, 39 SignType_DirectionToTheLeft, "
              "3 SignType_PassRightSide, 1 SignType_PassLeftOrRightSide, 2 SignType_PassLeftSide, "
              "77 SignType_BeginningOfBuiltUpArea, 83 SignType_EndOfBuiltUpArea, 24 SignType_Tunnel, "
              "7 SignType_ResidentialArea, 8 SignType_EndOfResidentialArea, "
              "44 SignType_LaneMergeRight, 43 SignType_LaneMergeLeft, 48 SignType_ProtectedPassingEnd, "
              "28 SignType_HumpbackBridge, 65 SignType_VariableSignMechanicElements, "
              "80 SignType_VariableSignLightElements, 25 SignType_FerryTerminal, "
              "26 SignType_NarrowBridge, 73 SignType_IcyRoad, 63 SignType_SteepDropLeft, "
              "64 SignType_SteepDropRight, 72 SignType_RoadFloods, 74 SignType_SideWinds, "
              "45 SignType_LaneMergeCenter, 76 SignType_HighAccidentArea, 78 SignType_AudibleWarning"),
    ENUM_CASE(v3_eSpecialSituationType,
              "0 SpecialSituationType_Unknown, 248 SpecialSituationType_DeadEnd, "
              "249 SpecialSituationType_FerryTerminal, 250 SpecialSituationType_TollBooth, "
              "251 SpecialSituationType_RailroadCrossing, 252 SpecialSituationType_PedestrianCrossing, "
              "253 SpecialSituationType_SpeedBump"),
    ENUM_CASE(v3_eSpeedLimitSource,
              "0 SpeedLimitSource_Unknown, 1 SpeedLimitSource_Implicit, 2 SpeedLimitSource_Explicit"),
    ENUM_CASE(v3_eSurfaceCondition,
              "0 SurfaceCondition_Unknown, 1 SurfaceCondition_PavedRigid, "
              "2 SurfaceCondition_PavedFlexible, 3 SurfaceCondition_Blocks, 4 SurfaceCondition_Gravel, "
              "5 SurfaceCondition_Dirt"),
    ENUM_CASE(v3_eTrafficLightLongitudinalPosition,
              "0 TrafficLightLongitudinalPosition_Unknown, "
              "1 TrafficLightLongitudinalPosition_BeforeIntersection, "
              "2 TrafficLightLongitudinalPosition_AfterIntersection"),
    ENUM_CASE(v3_eTrafficLightState,
              "0 TrafficLightState_Unknown, 1 TrafficLightState_Invalid, 2 TrafficLightState_Off, "
              "3 TrafficLightState_Green, 4 TrafficLightState_Yellow, 5 TrafficLightState_Red"),
    ENUM_CASE(v3_eUnitOfSpeed,
              "0 UnitOfSpeed_KpH, 1 UnitOfSpeed_MpH"),
    ENUM_CASE(v3_eWeather,
              "0 Weather_Unknown, 1 Weather_NoSpecial, 2 Weather_Sunshine, 3 Weather_Rain, "
              "4 Weather_Fog, 5 Weather_Snow, 6 Weather_Ice, 7 Weather_StrongWind"),
    ENUM_CASE(v3_eYesNoUnknown,
              "0 YesNoUnknown_Unknown, 1 YesNoUnknown_Yes, 2 YesNoUnknown_No"),
    ENUM_CASE(v3_eTurnInfo,
              "0 TurnInfo_Unknown, 1 TurnInfo_GoStraight, 2 TurnInfo_TurnLeft, 3 TurnInfo_TurnRight, "
              "4 TurnInfo_UTurn, 127 TurnInfo_NA"),
    ENUM_CASE(v3_eLaneDirection,
              "0 LaneDirection_None, 1 LaneDirection_Both, 2 LaneDirection_AlongDrivingDirection, "
              "3 LaneDirection_AgainstDrivingDirection"),
    ENUM_CASE(v3_eSignMajorType,
              "0 SignMajorType_Unknow, 14 SignMajorType_WarnningIdentify, "
              "15 SignMajorType_LimitIdentify, 16 SignMajorType_IndicateIdentify, "
              "17 SignMajorType_ReferRoadIdentify, 18 SignMajorType_TourismIdentify, "
              "19 SignMajorType_AssistIdentify"),
    ENUM_CASE(v3_eTrafficLightType,
              "0 TrafficLightType_Unknown, 1 TrafficLightType_Maneuverable, "
              "2 TrafficLightType_NonManeuverable, 3 TrafficLightType_CrossWalk, "
              "4 TrafficLightType_Direction, 5 TrafficLightType_Roadway, 6 TrafficLightType_Flashing, "
              "7 TrafficLightType_Intersection"),
    ENUM_CASE(v3_eNodeArmRightOfWay,
              "0 NodeArmRightOfWay_Unknown, 1 NodeArmRightOfWay_MustYield, "
              "2 NodeArmRightOfWay_HasRightOfWay"),
    };
    return cases;
}

// Splits at commas, then reads one number and one word from each item; the stream skips the blank
// after a comma. "0 Load_WaterPolluting, 1 Load_Explosive" becomes (0, Load_WaterPolluting) and
// (1, Load_Explosive). The order of the text is kept because the descriptor test compares by
// index.
std::vector<std::pair<int, std::string>> ParseValues(const std::string& text)
{
    std::vector<std::pair<int, std::string>> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
    {
        std::stringstream one(item);
        // An item without a number, such as the blank after a trailing comma, yields 0 and an
        // empty name; the extra pair then shows up as a wrong count.
        int number = 0;
        std::string name;
        one >> number >> name;
        values.emplace_back(number, name);
    }
    return values;
}

TEST(AdasisV3Enums, DescriptorListsEveryValueInDeclarationOrder)
{
    // Catches a row lost from the table, which would otherwise only make the loops shorter. An
    // enumeration added to the schema needs both a row and a higher count.
    ASSERT_EQ(AllEnums().size(), 41u);
    for (const EnumCase& c : AllEnums())
    {
        SCOPED_TRACE(c.name);
        const EnumDescriptor* descriptor = c.descriptor();
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->name(), c.name);
        const auto expected = ParseValues(c.values);
        // Must end the test on a mismatch: the loop below runs to the descriptor's count and would
        // read past the end of a shorter expected list.
        ASSERT_EQ(descriptor->value_count(), static_cast<int>(expected.size()));
        for (int i = 0; i < descriptor->value_count(); ++i)
        {
            // The argument of value() is a position, not a number. In v3_eSignType position 1
            // holds 255 and position 2 holds 10, so this checks the order as well.
            EXPECT_EQ(descriptor->value(i)->number(), expected[i].first) << "value index " << i;
            EXPECT_EQ(descriptor->value(i)->name(), expected[i].second) << "value index " << i;
        }
        // Protobuf uses the first declared value as the default of an enum field that names none.
        // The parse test counts on this being 0 when it expects an undeclared number to read as 0.
        EXPECT_EQ(descriptor->value(0)->number(), 0) << "the first value is the unset value";
    }
}

TEST(AdasisV3Enums, IsValidAcceptsExactlyTheDeclaredNumbers)
{
    for (const EnumCase& c : AllEnums())
    {
        SCOPED_TRACE(c.name);
        std::set<int> declared;
        for (const auto& v : ParseValues(c.values))
            declared.insert(v.first);
        // The range starts below zero and passes the highest declared number, 65535 in
        // v3_eLaneArrowMarking, so gaps are tested too: 3 is not valid for v3_eLaneTypeFlags
        // although 1 and 2 are. An ASSERT ends the test at the first wrong number instead of
        // printing up to 70003 failures for one enumeration.
        for (int n = -2; n <= 70000; ++n)
            ASSERT_EQ(c.isValid(n), declared.count(n) == 1) << "number " << n;
        // The ends of int lie outside the scanned range and would expose a check that narrows its
        // argument: INT_MIN cut to 16 bits, for example, is 0, a declared number.
        EXPECT_FALSE(c.isValid(INT_MIN));
        EXPECT_FALSE(c.isValid(INT_MAX));
    }
}

TEST(AdasisV3Enums, ValueNamesAreUniqueAcrossThePackage)
{
    // Enum values in protobuf belong to the scope around their type, not to the type, so two
    // enumerations of one package cannot share a value name. NotAvailable, for example, occurs in
    // v3_eMapStatus, v3_eFormOfWay and v3_eQuality and is kept apart only by the prefix.
    std::set<std::string> names;
    for (const EnumCase& c : AllEnums())
        for (const auto& v : ParseValues(c.values))
            EXPECT_TRUE(names.insert(v.second).second) << v.second;
}

// Where 0 names a real kind, an unset field still reads as that kind; only
// presence tells the two apart.
TEST(AdasisV3Enums, UnsetFieldsReadAsTheFirstValue)
{
    // v3_eLoad has no neutral zero: a new condition reads as Load_WaterPolluting though nothing
    // was stored, so a reader of m_eload must ask has_m_eload as well.
    adasis_v3::v3_Condition condition;
    EXPECT_EQ(condition.m_eload(), adasis_v3::Load_WaterPolluting);
    EXPECT_FALSE(condition.has_m_eload());
    // Temporaries are enough here, as the getters return the enum by value. The fields read from
    // here on have a real kind at 0; a traffic sign without a type, for example, reads as
    // SignType_Danger.
    EXPECT_EQ(adasis_v3::v3_ProfileEntry().m_echange(), adasis_v3::Change_Create);
    EXPECT_EQ(adasis_v3::v3_MessageOnBus().m_emessagetype(), adasis_v3::MessageType_Position);
    EXPECT_EQ(adasis_v3::v3_TrafficSignValue().m_etype(), adasis_v3::SignType_Danger);
    EXPECT_EQ(adasis_v3::v3_LinearObject().m_etype(), adasis_v3::LinearObjectType_Centerline);
    EXPECT_EQ(adasis_v3::v3_LocationObject().m_etype(), adasis_v3::LocationObjectType_GUARDRAIL_POST);
    EXPECT_EQ(adasis_v3::v3_Speed().m_eunit(), adasis_v3::UnitOfSpeed_KpH);

    // Storing the default value changes nothing in what the getter returns, yet the field now
    // counts as present and would be serialised.
    condition.set_m_eload(adasis_v3::Load_WaterPolluting);
    EXPECT_TRUE(condition.has_m_eload());
}

// The varint form of one field: key byte, then the value sign-extended to 64 bits.
std::string VarintField(int number, int value)
{
    // Field number in the upper bits, wire type 0 (varint) in the lower three. One byte is enough
    // only for field numbers 1 to 15: 15 gives 0x78, while 16 would give 0x80 and set the
    // continuation bit.
    std::string bytes(1, static_cast<char>(number << 3));
    // A negative number fills all 64 bits, so -1 becomes the largest uint64_t and takes ten bytes,
    // nine times FF and then 01. Other numbers keep their value.
    uint64_t v = static_cast<uint64_t>(static_cast<int64_t>(value));
    // The body runs before the condition is tested, so the value 0 still writes its one byte 00.
    do
    {
        // The lowest seven bits go first. 128 leaves 1 after the first round and is written as 80
        // 01; 65535 is written as FF FF 03.
        unsigned char b = v & 0x7F;
        v >>= 7;
        // The high bit tells the reader that another byte follows, so the last byte must not have
        // it.
        if (v != 0)
            b |= 0x80;
        bytes += static_cast<char>(b);
    } while (v != 0);
    return bytes;
}

// One field, one number and the expected outcome. Message and field are given by their schema
// names and found at run time, so a single loop can cover different message types without naming
// their C++ classes.
struct ParsedEnumCase
{
    const char* message;
    const char* field;
    int value;
    // Written out by hand, not taken from IsValid, so the parser is checked independently of that
    // function.
    bool declared;
};

// A declared number is stored; any other number (a combination of flags
// included) leaves the field unset, lands in the unknown-field set under the
// same field number and is written again on re-serialisation.
TEST(AdasisV3Enums, ParseKeepsUndeclaredNumbersOnlyAmongUnknownFields)
{
    // Many of the numbers sit at the edges of the declared ones. For v3_ProfileEntry.m_eType 50
    // and 118 bound the gap between 49 and 119, 122 and 126 the one between 121 and 127, and 128
    // lies just past the top. In the mask field 3 and 0x81 combine several bits, while 128 is a
    // single flag. The -1 for v3_FormOfWayProfileValue brings in the ten-byte form.
    const std::vector<ParsedEnumCase> cases = {
        {"v3_ProfileEntry", "m_eType", 50, false},
        {"v3_ProfileEntry", "m_eType", 118, false},
        {"v3_ProfileEntry", "m_eType", 122, false},
        {"v3_ProfileEntry", "m_eType", 126, false},
        {"v3_ProfileEntry", "m_eType", 128, false},
        {"v3_ProfileEntry", "m_eType", 119, true},
        {"v3_ProfileEntry", "m_eType", 121, true},
        {"v3_ProfileEntry", "m_eType", 127, true},
        {"v3_MessageOnBus", "m_eMessageType", 9, false},
        {"v3_Condition", "m_iVehicleTypeMask", 3, false},
        {"v3_Condition", "m_iVehicleTypeMask", 0x81, false},
        {"v3_Condition", "m_iVehicleTypeMask", 128, true},
        {"v3_Condition", "m_eDirection", 3, false},
        {"v3_Condition", "m_eDirection", 65535, true},
        {"v3_TrafficLightValue", "m_iLateralPosition", 3, false},
        {"v3_TrafficLightValue", "m_iLateralPosition", 8, true},
        {"v3_SpecialSituationProfileValue", "m_eValue", 1, false},
        {"v3_SpecialSituationProfileValue", "m_eValue", 247, false},
        {"v3_SpecialSituationProfileValue", "m_eValue", 248, true},
        {"v3_SpecialSituationProfileValue", "m_eValue", 253, true},
        {"v3_SpecialSituationProfileValue", "m_eValue", 254, false},
        {"v3_MapProviderProfileValue", "m_eValue", 8, true},
        {"v3_MapProviderProfileValue", "m_eValue", 9, false},
        {"v3_FormOfWayProfileValue", "m_eValue", 15, true},
        {"v3_FormOfWayProfileValue", "m_eValue", 16, false},
        {"v3_FormOfWayProfileValue", "m_eValue", -1, false},
        {"v3_TrafficSignValue", "m_eType", 11, false},
        {"v3_TrafficSignValue", "m_eType", 84, false},
        {"v3_TrafficSignValue", "m_eType", 89, true},
        {"v3_TrafficSignValue", "m_eType", 255, true},
        {"v3_LocationObject", "m_eType", 11, false},
        {"v3_LocationObject", "m_eType", 255, true},
        {"v3_LaneInfo", "m_eTransition", 5, false},
        {"v3_NodeArm", "m_eRightOfWay", 3, false},
    };
    for (const ParsedEnumCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.message) + "." + c.field + " = " + std::to_string(c.value));
        // The lookup takes the full name with the package and returns null for an unknown one; the
        // assertions turn a misspelt row into a failure before anything is dereferenced.
        const Descriptor* descriptor =
            google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
                std::string("adasis_v3.") + c.message);
        ASSERT_NE(descriptor, nullptr);
        const FieldDescriptor* field = descriptor->FindFieldByName(c.field);
        ASSERT_NE(field, nullptr);
        // GetEnumValue below treats a field of another type as a fatal error, so the type must be
        // settled first.
        ASSERT_EQ(field->type(), FieldDescriptor::TYPE_ENUM);

        const std::string wire = VarintField(field->number(), c.value);
        // GetPrototype returns the shared default instance, which the factory owns and which must
        // not be changed. New() makes an empty message of the same type that the caller owns,
        // hence the unique_ptr.
        std::unique_ptr<Message> message(
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
        // An undeclared number is no parse error. ParseFromString does fail when a required field
        // is missing, so with a single field on the wire a row may only use a message that
        // requires no other field.
        ASSERT_TRUE(message->ParseFromString(wire));
        const auto* reflection = message->GetReflection();
        EXPECT_EQ(reflection->HasField(*message, field), c.declared);
        // Returns the number itself. An unset field gives the default, so 50 sent to m_eType reads
        // back as 0, the same as ProfileType_Node; only HasField and the unknown fields show the
        // difference.
        EXPECT_EQ(reflection->GetEnumValue(*message, field), c.declared ? c.value : 0);
        const auto& unknown = reflection->GetUnknownFields(*message);
        if (c.declared)
        {
            EXPECT_EQ(unknown.field_count(), 0);
        }
        else
        {
            // Has to end the test if the set is empty, as field(0) would then be out of range.
            ASSERT_EQ(unknown.field_count(), 1);
            EXPECT_EQ(unknown.field(0).number(), field->number());
            // Unknown varints are kept as unsigned 64-bit values, so the expected number is
            // widened as in VarintField: -1 compares as 0xFFFFFFFFFFFFFFFF.
            EXPECT_EQ(unknown.field(0).varint(), static_cast<uint64_t>(static_cast<int64_t>(c.value)));
        }
        // With one field per message the output must equal the input byte for byte, whether it
        // comes from the stored field or from the unknown-field set. Hex text keeps a mismatch
        // readable.
        EXPECT_EQ(wirebytes::ToHex(message->SerializeAsString()), wirebytes::ToHex(wire));
    }
}

}  // namespace
