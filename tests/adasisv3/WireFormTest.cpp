// The ADASIS v3 messages on the wire: the byte forms a receiver sees for the
// values the horizon provider fills, and how received bytes read back.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/unknown_field_set.h>
#include <gtest/gtest.h>

#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"
#include "tests/adasisv3/WireBytes.h"

namespace {

using google::protobuf::Message;
using wirebytes::Canonical;
using wirebytes::FromHex;
using wirebytes::ToHex;

using namespace adasis_v3;

// Degrees in the schema's coordinate unit (360/2^32 degree), truncated.
int32_t Unit(double degrees)
{
    // The conversion goes through 64 bits because 180 degrees gives 2147483648, one more than
    // int32 can hold, and converting a double straight to a type it does not fit is undefined.
    // Truncation is toward zero: 40 degrees gives 477218588.44 and becomes 477218588, and -90
    // degrees gives exactly -1073741824.
    return static_cast<int32_t>(static_cast<int64_t>(degrees * 4294967296.0 / 360.0));
}

// All three fields are set, even when the height is 0, so an encoded point always ends with its
// altitude field. Latitude is field 1 and longitude field 2, and the output follows these numbers,
// not the order of the setters. The height loses its fraction in the cast.
void FillPointDegrees(v3_WGS84Point* p, double latDeg, double lonDeg, double height)
{
    p->set_m_ilongitude(Unit(lonDeg));
    p->set_m_ilatitude(Unit(latDeg));
    p->set_m_ialtitude(static_cast<int32_t>(height));
}

// The value is serialised first and stored as opaque bytes in the entry, here 08 01 for true.
// Zeros and false values are set on purpose: a field that was set is written even when it holds
// its default, and the expected bytes include them. The order of the setters has no effect on the
// output.
std::string TunnelEntryOfLaneGroup3()
{
    v3_BooleanProfileValue value;
    value.set_m_bvalue(true);
    const std::string buffer = value.SerializeAsString();
    v3_ProfileEntry e;
    e.set_m_etype(ProfileType_Tunnel);
    e.add_m_vlanenumbers(1);
    e.add_m_vlanenumbers(2);
    // The count is an ordinary field that adding elements does not update, so it must be set to
    // match the two calls above.
    e.set_m_ilanenumberarraynum(2);
    e.set_m_iinstanceid(3);
    e.set_m_ipathid(8);
    e.set_m_eavailable(Available_Valid);
    e.set_m_echange(Change_Create);
    e.set_m_fconfidence(1.0f);
    e.set_m_bisretransmission(false);
    e.set_m_edirection(RelativeDirection_AlongPathDirection);
    e.set_m_ioffset(150000);
    e.set_m_iendoffset(162000);
    e.set_m_bendoffsetfinal(false);
    // The length is passed along because a serialised value may contain zero bytes. A boolean
    // false, for instance, is 08 00, and a plain C string would end before its second byte.
    e.set_m_stprofilevaluebuffer(buffer.data(), buffer.size());
    e.set_m_stprofilevaluebuffersize(static_cast<unsigned>(buffer.size()));
    return e.SerializeAsString();
}

// Each tag is the field number times 8 plus the wire type. So 25 opens field 4 as a 32-bit value,
// and 00 00 80 3F is 1.0 in little-endian order. F0 93 09 is the offset 150000, as 112 + 19 * 128
// + 9 * 16384. The final 7A 02 is field 15 with two bytes of content.
const char kTunnelEntry[] =
    "08 03 10 00 18 00 25 00 00 80 3F 28 08 30 02 38 01 38 02 40 02 48 F0 93 09 50 D0 F1 09 58 00"
    " 60 12 68 01 70 02 7A 02 08 01";

v3_LaneInfo FirstLaneOfARoute()
{
    v3_LaneInfo info;
    info.set_m_ilanenumber(1);
    info.set_m_ileftboundary(2);
    info.set_m_icenterline(0);
    info.set_m_irightboundary(1);
    info.set_m_etransition(LaneTransition_None);
    return info;
}

// Type and count take four bytes, and each point takes 16: a tag, the length 0E and 14 bytes of
// content. That makes 36 in all, the length 24 in hex that the line geometry case puts in front.
// The two latitudes differ by 1194 units for 0.0001 degree.
const char kPolyline[] =
    "08 01 10 02 1A 0E 08 C5 A5 FE E2 01 10 D5 89 CF 95 05 18 00 1A 0E 08 EF AE FE E2 01 10 D5 89 CF 95 05 18 00";

// Points go onto the wire in the order they are added, so swapping the two calls would change the
// bytes. The count is set by hand and has to follow the number of points.
v3_Curve PolylineAt1163()
{
    v3_Curve curve;
    curve.set_m_etype(CurveType_Polyline);
    FillPointDegrees(curve.add_m_vpoints(), 39.9, 116.3, 0);
    FillPointDegrees(curve.add_m_vpoints(), 39.9001, 116.3, 0);
    curve.set_m_ipointnum(2);
    return curve;
}

// The 14 bytes are six for latitude, six for longitude and two for altitude. Cases that embed this
// point write the length 0e directly before it, so that length must change with the constant.
const char kPoint40N116E[] = "08 9c 8e c7 e3 01 10 d2 cf f4 93 05 18 00";

// Each pair is an offset and the value at that offset, kept in the order given. An empty list
// still sets the count, so it encodes as 08 00 and not as an empty string.
v3_OffsetFloatProfileValue Offsets(std::vector<std::pair<unsigned, float>> points)
{
    v3_OffsetFloatProfileValue value;
    for (const auto& p : points)
    {
        v3_OffsetFloatEntry* e = value.add_m_ventries();
        e->set_m_ioffset(p.first);
        e->set_m_fvalue(p.second);
    }
    value.set_m_ientriearraynum(static_cast<unsigned>(points.size()));
    return value;
}

// The builder returns raw bytes, while the expected side is hex text. It is an owned string
// because some rows join a tag and length with one of the shared constants.
struct Encoding
{
    const char* what;
    std::function<std::string()> build;
    std::string expected;  // hex
};

// Worked encodings: what a sender fills, and the exact bytes on the wire.
TEST(AdasisV3Wire, FilledValuesSerialiseToTheirDocumentedBytes)
{
    // Negative int32 and enumeration values are extended to 64 bits before encoding. At seven bits
    // per byte that takes ten bytes, so -1 becomes nine ff and a final 01. A positive 350 needs
    // two: DE 02 is 94 + 2 * 128. Unset fields give no bytes at all, while a field set to 0 gives
    // its tag and 00.
    const std::vector<Encoding> cases = {
        // Position messages
        {"negative coordinate takes ten bytes",
         [] { v3_WGS84Point p; p.set_m_ilatitude(-1); return p.SerializeAsString(); },
         "08 ff ff ff ff ff ff ff ff ff 01"},
        {"point at 40 N 116 E", [] { v3_WGS84Point p; FillPointDegrees(&p, 40, 116, 0); return p.SerializeAsString(); },
         kPoint40N116E},
        // Profile messages
        {"tunnel entry of lane group 3", TunnelEntryOfLaneGroup3, kTunnelEntry},
        {"profile message holding the tunnel entry",
         [] {
             // The entry is parsed from its own bytes into the new element, so this case also
             // depends on the entry surviving a round trip. In 12 29, field 2 is followed by the
             // length 41.
             v3_ProfileMessage m;
             m.add_m_vprofiles()->ParseFromString(TunnelEntryOfLaneGroup3());
             m.set_m_iprofilearraynum(1);
             return m.SerializeAsString();
         },
         std::string("08 01 12 29 ") + kTunnelEntry},
        {"profile message without entries", [] { return v3_ProfileMessage().SerializeAsString(); }, ""},
        {"profile message with count 0",
         [] { v3_ProfileMessage m; m.set_m_iprofilearraynum(0); return m.SerializeAsString(); }, "08 00"},
        // Numeric and boolean values
        {"uint32 7", [] { v3_UInt32ProfileValue v; v.set_m_ivalue(7); return v.SerializeAsString(); }, "08 07"},
        {"uint32 350", [] { v3_UInt32ProfileValue v; v.set_m_ivalue(350); return v.SerializeAsString(); }, "08 DE 02"},
        {"uint32 set to 0", [] { v3_UInt32ProfileValue v; v.set_m_ivalue(0); return v.SerializeAsString(); }, "08 00"},
        {"uint32 unset", [] { return v3_UInt32ProfileValue().SerializeAsString(); }, ""},
        {"int32 -1", [] { v3_Int32ProfileValue v; v.set_m_ivalue(-1); return v.SerializeAsString(); },
         "08 FF FF FF FF FF FF FF FF FF 01"},
        {"uint64 2^40", [] { v3_UInt64ProfileValue v; v.set_m_ivalue(1ull << 40); return v.SerializeAsString(); },
         "08 80 80 80 80 80 20"},
        {"float 1.5", [] { v3_FloatProfileValue v; v.set_m_fvalue(1.5f); return v.SerializeAsString(); },
         "0D 00 00 C0 3F"},
        {"float -0.25", [] { v3_FloatProfileValue v; v.set_m_fvalue(-0.25f); return v.SerializeAsString(); },
         "0D 00 00 80 BE"},
        {"bool true", [] { v3_BooleanProfileValue v; v.set_m_bvalue(true); return v.SerializeAsString(); }, "08 01"},
        {"bool false is written", [] { v3_BooleanProfileValue v; v.set_m_bvalue(false); return v.SerializeAsString(); },
         "08 00"},
        // Enumerated values
        {"form of way ramp", [] { v3_FormOfWayProfileValue v; v.set_m_evalue(FormOfWay_RampOnControlledAccess); return v.SerializeAsString(); },
         "08 09"},
        {"form of way unknown set", [] { v3_FormOfWayProfileValue v; v.set_m_evalue(FormOfWay_Unknown); return v.SerializeAsString(); },
         "08 00"},
        {"toll booth", [] { v3_SpecialSituationProfileValue v; v.set_m_evalue(SpecialSituationType_TollBooth); return v.SerializeAsString(); },
         "08 FA 01"},
        {"enumeration setter stores -1 unchecked",
         [] { v3_FormOfWayProfileValue v; v.set_m_evalue(static_cast<v3_eFormOfWay>(-1)); return v.SerializeAsString(); },
         "08 FF FF FF FF FF FF FF FF FF 01"},
        // Offset, node and position values
        {"slope (300 cm, 2.4) and (900 cm, -1.0)",
         [] { return Offsets({{300, 2.4f}, {900, -1.0f}}).SerializeAsString(); },
         "08 02 12 08 08 AC 02 15 9A 99 19 40 12 08 08 84 07 15 00 00 80 BF"},
        {"curvature without points", [] { return Offsets({}).SerializeAsString(); }, "08 00"},
        {"node arm",
         [] {
             // Floats are four bytes in little-endian order: 0.75 is 3F400000 and appears as 00 00
             // 40 3F, and -90 is C2B40000 and appears as 00 00 B4 C2. Their tags 15 and 1D are
             // fields 2 and 3 with the 32-bit wire type.
             v3_NodeArm a;
             a.set_m_isubpath(3);
             a.set_m_fprobability(0.75f);
             a.set_m_fturnangle(-90.0f);
             a.set_m_biscomplexintersection(true);
             a.set_m_erightofway(RightOfWay_MustYield);
             return a.SerializeAsString();
         },
         "08 03 15 00 00 40 3F 1D 00 00 B4 C2 20 01 28 01"},
        {"absolute position present and empty",
         [] { v3_AbsoluteVehiclePositionProfileValue v; v.mutable_m_position(); return v.SerializeAsString(); },
         "0A 00"},
        // Lane values
        {"first lane of a route", [] { return FirstLaneOfARoute().SerializeAsString(); },
         "08 01 18 00 28 00 30 02 38 01"},
        {"lane model of that lane",
         [] {
             // The assignment copies the lane into the element that the message has just created
             // and owns.
             v3_LaneModelValue m;
             *m.add_m_vlaneinfos() = FirstLaneOfARoute();
             // The total number of lanes and the number of lane records are separate fields, both
             // 1 here. They are written as 08 01 and 10 01 ahead of the lane itself.
             m.set_m_itotalnumberoflanes(1);
             m.set_m_ilaneinfoarraynum(1);
             return m.SerializeAsString();
         },
         "08 01 10 01 1A 0A 08 01 18 00 28 00 30 02 38 01"},
        {"missing left boundary", [] { v3_LaneInfo i; i.set_m_ileftboundary(2147483647u); return i.SerializeAsString(); },
         "30 FF FF FF FF 07"},
        {"centre line object 0",
         [] {
             // The id is the first field on the wire although it is set last. As it is set, the id
             // 0 goes out as 08 00, so a receiver can tell it from an object without an id.
             v3_LinearObject o;
             o.set_m_etype(LinearObjectType_Centerline);
             o.set_m_ecolour(LineMarkingColour_None);
             o.set_m_emarking(LineMarking_None);
             o.set_m_iid(0);
             return o.SerializeAsString();
         },
         "08 00 10 00 18 01 20 00"},
        {"polyline of two points", [] { return PolylineAt1163().SerializeAsString(); }, kPolyline},
        {"geometry of line 0",
         [] {
             // The line id 0 is written for the same reason, and 12 24 then announces the 36 bytes
             // of the curve.
             v3_LineGeometry g;
             g.set_m_iidline(0);
             *g.mutable_m_geometry() = PolylineAt1163();
             return g.SerializeAsString();
         },
         std::string("08 00 12 24 ") + kPolyline},
        {"boundary element without points",
         [] { v3_Curve c; c.set_m_etype(CurveType_Polyline); c.set_m_ipointnum(0); return c.SerializeAsString(); },
         "08 01 10 00"},
        // Location objects, conditions, signs and limits
        {"pole 2.5 m left of its link",
         [] { v3_LocationObject o; o.set_m_ilateraloffset(-250); return o.SerializeAsString(); },
         "10 86 FE FF FF FF FF FF FF FF 01"},
        {"lateral offset -150", [] { v3_LocationObject o; o.set_m_ilateraloffset(-150); return o.SerializeAsString(); },
         "10 ea fe ff ff ff ff ff ff ff 01"},
        {"object on its link's line", [] { v3_LocationObject o; o.set_m_ilateraloffset(0); return o.SerializeAsString(); },
         "10 00"},
        {"stop-line end with an empty point",
         [] {
             // Merely calling the mutable accessor makes the position present, which yields 1a 00:
             // field 3 with length 0. The offset is the largest int32 value and needs five bytes,
             // since 31 bits do not fit in four groups of seven.
             v3_LocationObject o;
             o.set_m_etype(LocationObjectType_STOPLINE);
             o.set_m_ilateraloffset(2147483647);
             o.mutable_m_absoluteposition();
             return o.SerializeAsString();
         },
         "08 08 10 ff ff ff ff 07 1a 00"},
        {"stop-line end at 40 N 116 E",
         [] {
             // The same object with a filled position differs only after the offset: the length
             // grows from 0 to 0e and the point follows.
             v3_LocationObject o;
             o.set_m_etype(LocationObjectType_STOPLINE);
             o.set_m_ilateraloffset(2147483647);
             FillPointDegrees(o.mutable_m_absoluteposition(), 40, 116, 0);
             return o.SerializeAsString();
         },
         std::string("08 08 10 ff ff ff ff 07 1a 0e ") + kPoint40N116E},
        {"cycle time 1.5", [] { v3_TrafficLightValue t; t.set_m_dcycletime(1.5); return t.SerializeAsString(); },
         "19 00 00 00 00 00 00 F8 3F"},
        {"region codes 7 and 300",
         [] { v3_RegionCodeValue r; r.add_m_vvalues(7); r.add_m_vvalues(300); return r.SerializeAsString(); },
         "10 07 10 AC 02"},
        {"time-of-day condition 07:00 to 19:00",
         [] {
             // Times are minutes since midnight: 7 * 60 is 420 and 19 * 60 is 1140. They encode as
             // a4 03, which is 36 + 3 * 128, and f4 08, which is 116 + 8 * 128.
             v3_Condition c;
             c.set_m_etype(ConditionType_TimeOfDay);
             c.set_m_istartminutes(420);
             c.set_m_iendminutes(1140);
             return c.SerializeAsString();
         },
         "08 03 30 a4 03 38 f4 08"},
        {"condition with all ten fields 0",
         [] {
             // Ten fields that were set cost two bytes each, 20 in total, although every value is
             // 0. A condition with nothing set would be empty, so the two can be told apart on the
             // wire.
             v3_Condition c;
             c.set_m_etype(ConditionType_Unknown);
             c.set_m_eappliestoegovehicle(YesNoUnknown_Unknown);
             c.set_m_ivalue(0);
             c.set_m_ivehicletypemask(RoadAccessFlags_Unknown);
             // This named load has the value 0, which is also what an unset field returns. A
             // reader therefore has to ask has_m_eload() before taking 0 for this load.
             c.set_m_eload(Load_WaterPolluting);
             c.set_m_istartminutes(0);
             c.set_m_iendminutes(0);
             c.set_m_eweather(Weather_Unknown);
             c.set_m_efuzzytime(FuzzyTime_Unknown);
             c.set_m_edirection(LaneArrowMarking_None);
             return c.SerializeAsString();
         },
         "08 00 10 00 18 00 20 00 28 00 30 00 38 00 40 00 48 00 50 00"},
        {"vehicle-type combination set unchecked",
         [] { v3_Condition c; c.set_m_ivehicletypemask(static_cast<v3_eRoadAccessFlags>(3)); return c.SerializeAsString(); },
         "20 03"},
        {"explicit 80 km/h in rain",
         [] {
             // The first mutable call creates the speed and the second returns the same object, so
             // value and unit end up in one field of four bytes, 08 50 10 00. The unit is 0 and is
             // still written because it was set.
             v3_ExtendedSpeedLimitValue v;
             v.mutable_m_value()->set_m_ivalue(80);
             v.mutable_m_value()->set_m_eunit(UnitOfSpeed_KpH);
             v.set_m_esource(SpeedLimitSource_Explicit);
             // The pointer refers to an element owned by the speed limit, so it is filled in place
             // and never freed. Its four bytes follow the tag and length 22 04.
             v3_Condition* c = v.add_m_vconditions();
             c->set_m_etype(ConditionType_Weather);
             c->set_m_eweather(Weather_Rain);
             v.set_m_iconditionarraynum(1);
             return v.SerializeAsString();
         },
         "0a 04 08 50 10 00 10 02 18 01 22 04 08 07 40 03"},
        {"speed limit without a value", [] { return v3_ExtendedSpeedLimitValue().SerializeAsString(); }, ""},
        {"speed limit with an empty value",
         [] { v3_ExtendedSpeedLimitValue v; v.mutable_m_value(); return v.SerializeAsString(); }, "0a 00"},
        {"speed-limit sign 60",
         [] {
             // The type encodes as 57 in hex, which is 87, and the limit 60 as 3c. The panel count
             // is field 8, so an empty panel list still leaves 40 00 at the end.
             v3_TrafficSignValue s;
             s.set_m_etype(SignType_SpeedLimit);
             s.set_m_ivalue(60);
             s.set_m_ipanelarraynum(0);
             return s.SerializeAsString();
         },
         "08 57 10 3c 40 00"},
        {"passage allowed without conditions",
         [] {
             // The count of 0 is stated, so the result 08 01 10 00 differs from a restriction that
             // says nothing about its conditions.
             v3_ConditionalRestrictionProfileValue r;
             r.set_m_ballowed(true);
             r.set_m_iconditionarraynum(0);
             return r.SerializeAsString();
         },
         "08 01 10 00"},
        // Route values
        {"route lanes 1 and 2",
         [] { v3_RouteLanesProfileValue v; v.add_m_vlanes(1); v.add_m_vlanes(2); v.set_m_ilanesnum(2); return v.SerializeAsString(); },
         "08 02 10 01 10 02"},
        {"route lanes 2 and 3",
         [] { v3_RouteLanesProfileValue v; v.add_m_vlanes(2); v.add_m_vlanes(3); v.set_m_ilanesnum(2); return v.SerializeAsString(); },
         "08 02 10 02 10 03"},
        {"lane group without route lanes",
         [] { v3_RouteLanesProfileValue v; v.set_m_ilanesnum(0); return v.SerializeAsString(); }, "08 00"},
        {"route of 150000 cm with one place",
         [] {
             // The point is added before the count is set, yet the output is length, count and
             // point, because serialisation follows field numbers.
             v3_RouteResultProfileValue v;
             v.set_m_iwholeroutelength(150000);
             FillPointDegrees(v.add_m_vpoints(), 40, 116, 0);
             v.set_m_ipointnum(1);
             return v.SerializeAsString();
         },
         std::string("08 f0 93 09 10 01 1a 0e ") + kPoint40N116E},
        {"route without places or lane data",
         [] { v3_RouteResultProfileValue v; v.set_m_iwholeroutelength(0); v.set_m_ipointnum(0); return v.SerializeAsString(); },
         "08 00 10 00"},
        {"show route without points",
         [] { v3_ShowRouteResult v; v.set_m_ipointnum(0); return v.SerializeAsString(); }, "08 00"},
    };
    // The expectation does not stop the loop, so one run reports every row that differs, each
    // under its own description. Both sides are brought to the same lower-case spacing, which lets
    // the table mix upper and lower case.
    for (const Encoding& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ToHex(c.build()), Canonical(c.expected));
    }
}

TEST(AdasisV3Wire, TunnelEntryIs41BytesAndOneLaneGroupFitsOneMessage)
{
    // 41 is the length the profile message case states as 29 in hex. At up to 127 bytes the length
    // prefix of an embedded entry still fits in one byte.
    EXPECT_EQ(TunnelEntryOfLaneGroup3().size(), 41u);
    v3_ShowRouteResult show;
    show.set_m_ipointnum(0);
    // The two bytes are the tag 08 and the value 00. They are there only because the count was set
    // explicitly; a message with nothing set has size 0.
    EXPECT_EQ(show.ByteSizeLong(), 2u) << "the datum's buffer size of an empty show-route value";
}

// Each row goes through four steps: create an empty message, parse the input, inspect the fields,
// and serialise again. Input and output are separate columns because parsing may normalise the
// bytes, for example by unpacking lists or moving undeclared values to the end.
struct Reading
{
    const char* what;
    std::function<std::unique_ptr<Message>()> make;
    std::string input;                            // hex
    std::function<void(const Message&)> check;   // what the parsed message holds
    std::string resent;                           // hex written again
};

// Rows hold different message types in one table, so each stores a factory returning the base
// class. The concrete pointer converts to the base pointer when the function wrapper returns it.
template <class T>
std::function<std::unique_ptr<Message>()> Make()
{
    return [] { return std::make_unique<T>(); };
}

// The cast is not checked at run time, so the type named in a row's check must be the one that its
// Make names.
template <class T>
const T& As(const Message& m)
{
    return static_cast<const T&>(m);
}

// Received bytes: what the fields hold afterwards and what is written again.
TEST(AdasisV3Wire, ReceivedBytesReadBackAsTheSchemaDeclares)
{
    // Varints wider than the field are cut, not rejected: 85 80 80 80 10 is 2^32 + 5 and reads as
    // 5 in a uint32. A bool is true for any non-zero varint and is written back as 01. When a
    // single field occurs twice, the last value is kept.
    const std::vector<Reading> cases = {
        {"packed lane numbers", Make<v3_ProfileEntry>(), "3A 02 01 02",
         [](const Message& m) {
             // The tag 3A is field 7 with a length, the packed form, while the schema declares the
             // list unpacked. The parser accepts both forms, but writing again produces one tag
             // per element, 38 01 38 02.
             const auto& e = As<v3_ProfileEntry>(m);
             // A failed assertion in a check leaves only this function, which protects the element
             // accesses below. The loop still goes on to compare the bytes written again.
             ASSERT_EQ(e.m_vlanenumbers_size(), 2);
             EXPECT_EQ(e.m_vlanenumbers(0), 1u);
             EXPECT_EQ(e.m_vlanenumbers(1), 2u);
         },
         "38 01 38 02"},
        {"packed region codes", Make<v3_RegionCodeValue>(), "12 03 07 AC 02",
         [](const Message& m) {
             // Three packed bytes hold two numbers, since AC 02 is one varint: 44 + 2 * 128 is
             // 300.
             const auto& r = As<v3_RegionCodeValue>(m);
             ASSERT_EQ(r.m_vvalues_size(), 2);
             EXPECT_EQ(r.m_vvalues(1), 300u);
         },
         "10 07 10 AC 02"},
        {"packed route lanes", Make<v3_RouteLanesProfileValue>(), "08 02 12 02 02 03",
         [](const Message& m) {
             const auto& r = As<v3_RouteLanesProfileValue>(m);
             ASSERT_EQ(r.m_vlanes_size(), 2);
             EXPECT_EQ(r.m_vlanes(0), 2u);
             EXPECT_EQ(r.m_vlanes(1), 3u);
         },
         "08 02 10 02 10 03"},
        {"bool from varint 2", Make<v3_BooleanProfileValue>(), "08 02",
         [](const Message& m) { EXPECT_TRUE(As<v3_BooleanProfileValue>(m).m_bvalue()); }, "08 01"},
        {"allowed from a ten-byte varint", Make<v3_ConditionalRestrictionProfileValue>(),
         "08 80 80 80 80 80 80 80 80 80 01",
         [](const Message& m) { EXPECT_TRUE(As<v3_ConditionalRestrictionProfileValue>(m).m_ballowed()); }, "08 01"},
        {"complex intersection from varint 2", Make<v3_NodeArm>(), "20 02",
         [](const Message& m) { EXPECT_TRUE(As<v3_NodeArm>(m).m_biscomplexintersection()); }, "20 01"},
        {"uint32 from a 33-bit varint keeps the low 32 bits", Make<v3_UInt32ProfileValue>(), "08 85 80 80 80 10",
         [](const Message& m) { EXPECT_EQ(As<v3_UInt32ProfileValue>(m).m_ivalue(), 5u); }, "08 05"},
        {"negative int32 reads back", Make<v3_Int32ProfileValue>(), "08 FF FF FF FF FF FF FF FF FF 01",
         [](const Message& m) { EXPECT_EQ(As<v3_Int32ProfileValue>(m).m_ivalue(), -1); },
         "08 FF FF FF FF FF FF FF FF FF 01"},
        {"NaN passes bit for bit", Make<v3_FloatProfileValue>(), "0D 01 00 C0 7F",
         [](const Message& m) { EXPECT_TRUE(std::isnan(As<v3_FloatProfileValue>(m).m_fvalue())); }, "0D 01 00 C0 7F"},
        {"later occurrence wins", Make<v3_YesNoUnknownProfileValue>(), "08 01 08 02",
         [](const Message& m) { EXPECT_EQ(As<v3_YesNoUnknownProfileValue>(m).m_evalue(), YesNoUnknown_No); }, "08 02"},
        {"form of way 15", Make<v3_FormOfWayProfileValue>(), "08 0F",
         [](const Message& m) { EXPECT_EQ(As<v3_FormOfWayProfileValue>(m).m_evalue(), FormOfWay_NotAvailable); }, "08 0F"},
        {"special situation 1 is not declared", Make<v3_SpecialSituationProfileValue>(), "08 01",
         [](const Message& m) {
             // An enumeration value that the schema does not declare leaves the field unset, so
             // the getter returns the default. The received 1 is kept among the unknown fields,
             // which is why it reappears in the output.
             EXPECT_FALSE(As<v3_SpecialSituationProfileValue>(m).has_m_evalue());
             EXPECT_EQ(As<v3_SpecialSituationProfileValue>(m).m_evalue(), SpecialSituationType_Unknown);
         },
         "08 01"},
        {"right of way 3 is not declared", Make<v3_NodeArm>(), "08 03 28 03",
         [](const Message& m) {
             // Only the undeclared value is set aside; the sub-path in the same message reads
             // normally. Unknown fields are written after the known ones, so in the lane case
             // below 18 05 moves behind 28 00.
             EXPECT_FALSE(As<v3_NodeArm>(m).has_m_erightofway());
             EXPECT_EQ(As<v3_NodeArm>(m).m_isubpath(), 3u);
         },
         "08 03 28 03"},
        {"lane transition 5 is not declared", Make<v3_LaneInfo>(), "08 01 18 05 28 00",
         [](const Message& m) { EXPECT_FALSE(As<v3_LaneInfo>(m).has_m_etransition()); }, "08 01 28 00 18 05"},
        {"lane types are a plain bit set", Make<v3_LaneInfo>(), "20 03",
         [](const Message& m) { EXPECT_EQ(As<v3_LaneInfo>(m).m_itypes(), 3u); }, "20 03"},
        {"vehicle types 0x81 are not one declared flag", Make<v3_Condition>(), "08 01 20 81 01",
         [](const Message& m) { EXPECT_FALSE(As<v3_Condition>(m).has_m_ivehicletypemask()); }, "08 01 20 81 01"},
        {"linear object id above 32 bits", Make<v3_LinearObject>(), "08 80 80 80 80 20",
         [](const Message& m) { EXPECT_EQ(As<v3_LinearObject>(m).m_iid(), 1ull << 33); }, "08 80 80 80 80 20"},
        {"sign distance 70000 is a plain number", Make<v3_TrafficSignValue>(), "28 f0 a2 04",
         [](const Message& m) { EXPECT_EQ(As<v3_TrafficSignValue>(m).m_edistance(), 70000u); }, "28 f0 a2 04"},
        {"sign type 255", Make<v3_TrafficSignValue>(), "08 ff 01",
         [](const Message& m) { EXPECT_EQ(As<v3_TrafficSignValue>(m).m_etype(), SignType_Unknown); }, "08 ff 01"},
        {"three conditions with count 0", Make<v3_ExtendedSpeedLimitValue>(), "18 00 22 02 08 01 22 00 22 02 08 07",
         [](const Message& m) {
             // The count is not compared with the list while parsing, so both are kept as
             // received. The middle element, 22 00, is an empty condition and still counts as one
             // of the three. A reader that loops over the list should therefore take its length
             // from the list.
             const auto& v = As<v3_ExtendedSpeedLimitValue>(m);
             EXPECT_EQ(v.m_vconditions_size(), 3);
             EXPECT_EQ(v.m_iconditionarraynum(), 0u);
         },
         "18 00 22 02 08 01 22 00 22 02 08 07"},
        {"count 3 with two points", Make<v3_ShowRouteResult>(), "08 03 12 02 08 01 12 02 08 02",
         [](const Message& m) {
             // Here the count is larger than the list. Using it as a loop limit would read a third
             // point that does not exist.
             EXPECT_EQ(As<v3_ShowRouteResult>(m).m_vpoints_size(), 2);
             EXPECT_EQ(As<v3_ShowRouteResult>(m).m_ipointnum(), 3u);
         },
         "08 03 12 02 08 01 12 02 08 02"},
        {"second position occurrence merges into the first", Make<v3_LocationObject>(), "1a 02 08 01 1a 02 10 02",
         [](const Message& m) {
             // Unlike a number, a message field that occurs twice is merged field by field: the
             // first occurrence gives the latitude, the second the longitude. They are written
             // again as a single position of four bytes.
             const auto& p = As<v3_LocationObject>(m).m_absoluteposition();
             EXPECT_EQ(p.m_ilatitude(), 1);
             EXPECT_EQ(p.m_ilongitude(), 2);
         },
         "1a 04 08 01 10 02"},
        {"speed profile without a speed", Make<v3_SpeedProfileValue>(), "",
         [](const Message& m) {
             // Reading an unset message field returns a default instance, so the nested getters
             // give 0 and the first unit. Reading does not create the field, as the empty output
             // confirms. Only has_m_evalue() tells a missing speed from a speed of 0.
             const auto& v = As<v3_SpeedProfileValue>(m);
             EXPECT_FALSE(v.has_m_evalue());
             EXPECT_EQ(v.m_evalue().m_ivalue(), 0u);
             EXPECT_EQ(v.m_evalue().m_eunit(), UnitOfSpeed_KpH);
         },
         ""},
        {"geometry without a curve", Make<v3_LineGeometry>(), "08 05",
         [](const Message& m) {
             // The same holds for a missing curve: its type reads as not present and its list as
             // empty, which would also be true of a curve that was sent without content.
             const auto& g = As<v3_LineGeometry>(m);
             EXPECT_FALSE(g.has_m_geometry());
             EXPECT_EQ(g.m_geometry().m_etype(), CurveType_NotPresent);
             EXPECT_EQ(g.m_geometry().m_vpoints_size(), 0);
         },
         "08 05"},
        {"western longitude reads back negative", Make<v3_WGS84Point>(), "10 80 80 80 80 fc ff ff ff ff 01",
         [](const Message& m) { EXPECT_EQ(As<v3_WGS84Point>(m).m_ilongitude(), -1073741824); },
         "10 80 80 80 80 fc ff ff ff ff 01"},
    };
    for (const Reading& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Message> msg = c.make();
        // Parsing has to succeed for every row, including those with undeclared values or
        // mismatched counts; such input is no parse error. An empty input is valid too and gives
        // an empty message.
        ASSERT_TRUE(msg->ParseFromString(FromHex(c.input)));
        c.check(*msg);
        // Comparing the bytes written again also shows what the getters cannot, namely that
        // unknown values are retained and where they end up.
        EXPECT_EQ(ToHex(msg->SerializeAsString()), Canonical(c.resent));
    }
}

// A value travels serialised in its carrier; the carrier's type names the
// value message and the buffer parses as that message.
TEST(AdasisV3Wire, ProfileValueTravelsInsideItsEntryAndParsesBack)
{
    // The test plays both sides: it fills and wraps a value, sends the entry through its byte
    // form, and unwraps it from the received copy alone.
    v3_LocationObject light;
    light.set_m_etype(LocationObjectType_TRAFFICLIGHT);
    light.set_m_ilateraloffset(-312);
    FillPointDegrees(light.mutable_m_absoluteposition(), 39.9, 116.3, 44);
    const std::string value = light.SerializeAsString();

    v3_ProfileEntry entry;
    entry.set_m_etype(ProfileType_LocationObject);
    entry.set_m_stprofilevaluebuffer(value.data(), value.size());
    // The size is taken from the serialised string and not written as a number, because it varies
    // with the content: the negative offset alone takes ten bytes plus its tag.
    entry.set_m_stprofilevaluebuffersize(static_cast<unsigned>(value.size()));

    v3_ProfileEntry received;
    ASSERT_TRUE(received.ParseFromString(entry.SerializeAsString()));
    // The buffer itself does not say which message it holds. The type is asserted first because
    // parsing with another message class could succeed and yield wrong fields.
    ASSERT_EQ(received.m_etype(), ProfileType_LocationObject);
    // Protobuf transports the size without comparing it to the buffer, so the receiver has to make
    // this check itself.
    EXPECT_EQ(received.m_stprofilevaluebuffersize(), received.m_stprofilevaluebuffer().size());
    v3_LocationObject parsed;
    ASSERT_TRUE(parsed.ParseFromString(received.m_stprofilevaluebuffer()));
    EXPECT_EQ(parsed.m_etype(), LocationObjectType_TRAFFICLIGHT);
    EXPECT_EQ(parsed.m_ilateraloffset(), -312);
    // The position is compared in whole units produced by the same conversion, so the truncated
    // fraction plays no part and the match is exact.
    EXPECT_EQ(parsed.m_absoluteposition().m_ilatitude(), Unit(39.9));
    EXPECT_EQ(parsed.m_absoluteposition().m_ialtitude(), 44);
}

// This file is built with assertions on in every build type (CMakeLists.txt):
// an enumeration setter stores an undeclared value as it is, without
// aborting, and the value goes out on the wire; a receiver keeps it among its
// unknown fields.
TEST(AdasisV3Wire, EnumerationSettersStoreUndeclaredValuesWithAssertionsOn)
{
#ifdef NDEBUG
    // With NDEBUG defined, assert expands to nothing and the test would pass without covering the
    // case it is named for. It fails at once instead, so a changed build setting is noticed.
    FAIL() << "built with NDEBUG: the setters' checks are not exercised";
#endif
    // The one wire column serves twice: as the bytes the sender must produce and as those the
    // receiver must write again.
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<Message>()> make;
        const char* wire;
    };
    const std::vector<Case> cases = {
        {"form of way -1",
         [] {
             auto v = std::make_unique<v3_FormOfWayProfileValue>();
             v->set_m_evalue(static_cast<v3_eFormOfWay>(-1));
             // The stored value is checked here, while the concrete type is known; the loop below
             // sees only the base class.
             EXPECT_EQ(v->m_evalue(), -1);
             return v;
         },
         "08 FF FF FF FF FF FF FF FF FF 01"},
        {"message type 9",
         [] {
             auto v = std::make_unique<v3_MessageOnBus>();
             v->set_m_emessagetype(static_cast<v3_eMessageType>(9));
             EXPECT_EQ(v->m_emessagetype(), 9);
             return v;
         },
         "10 09"},
        {"two access flags at once",
         [] {
             // 3 stands for two flags set together and is not a declared value of its own. The
             // sender's getter returns it unchanged, but a receiver finds it only among the
             // unknown fields.
             auto v = std::make_unique<v3_Condition>();
             v->set_m_ivehicletypemask(static_cast<v3_eRoadAccessFlags>(3));
             EXPECT_EQ(v->m_ivehicletypemask(), 3);
             return v;
         },
         "20 03"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<Message> sent = c.make();
        const std::string bytes = sent->SerializeAsString();
        EXPECT_EQ(ToHex(bytes), Canonical(c.wire));
        // New() creates an empty message of the same concrete type as the sent one. The caller
        // owns the result, hence the smart pointer.
        std::unique_ptr<Message> received(sent->New());
        ASSERT_TRUE(received->ParseFromString(bytes));
        // Each message carries a single field, so one unknown field means that the value did not
        // reach its declared field.
        EXPECT_EQ(received->GetReflection()->GetUnknownFields(*received).field_count(), 1);
        // Passing the message on loses nothing: the undeclared value is written again with the
        // same tag and bytes.
        EXPECT_EQ(ToHex(received->SerializeAsString()), Canonical(c.wire));
    }
}

}  // namespace
