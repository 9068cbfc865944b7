// The encoders' frames read from outside: Debian's canmatrix decodes them with
// our DBC file, and every signal it reads must be the code that was encoded
// and, turned back into a physical value, what the receiver is expected to
// read (zevra_expected_*).

#include "HorizonProvider/ADASISv2Codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Common/communication/CanProcess/CanBus.h"
#include "tests/HorizonProvider/ADASISv2TestRecords.h"
#include "tests/HorizonProvider/Av2DecodeOutput.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/TempDir.h"

namespace {

// DbcPath() looks this name up in TAVRIN_BIN_DIR. The same file supplies the identifiers the
// frames are sent with and is handed to the decoding script, so both ends work from one set of
// definitions.
const char* const kDbcFile = "200v2.0.3-D2.2-ADASIS_v2_Specification.0.dbc";

// A physical value with the tolerance its DBC scaling leaves.
struct Want
{
    double dValue;
    double dTolerance;
};

// One frame sent through canmatrix with what it must read.
struct Sent
{
    // Label for failure traces. SpeedLimitsComeBackAsTableEntries also finds its frames by this
    // text, so the prefix "speed limit " cannot be changed in one place only.
    std::string strCase;
    // Must be the message's name in the DBC file: it is the key for the CAN identifier and for the
    // running counter of the kind.
    std::string strMessage;
    // Has no defined content until an encoder or a memcpy fills it.
    unsigned char data[8];
    std::map<std::string, uint64_t> raw;  // every signal canmatrix decodes: the encoded code
    std::map<std::string, Want> phys;     // the values a receiver reads back
    bool bEncoded = true;                 // false for a frame given as bytes
};

// One signal as the script reported it: the integer code, the value after DBC scaling and the text
// that goes with the code. ReadBack chooses among the three by signal name.
struct Decoded
{
    uint64_t raw;
    double phys;
    std::string named;
};

// For values that are whole numbers after read-back; the small tolerance only absorbs
// floating-point noise from the DBC scaling.
Want Exact(double v)
{
    return Want{v, 1e-9};
}

// ---- Expectations per kind, from the record that was encoded ----

int SpeedCode(int v)
{
    // Steps of 20 cm/s with code 64 at standstill, so 2500 cm/s gives 2500 / 20 + 64 = 189.
    // Results are held to 0 to 510, and 0x7FFF (not available) becomes 511.
    int c;
    zevra_convertspeed(&v, &c);
    return c;
}

// 0 to 100 % map to codes 0 to 30; anything above 100 becomes 31, which ReadBack turns into 255.
unsigned ProbCode(unsigned char v)
{
    unsigned char c;
    zevra_convertprob(&v, &c);
    return c;
}

// Steps of 5 ms, so 3 ms gives 1 and reads back as 5. Ages from 1266 ms up share code 254, except
// 0xFFFFFFFF, which becomes 511.
unsigned AgeCode(unsigned int v)
{
    unsigned int c;
    zevra_convertage(&v, &c);
    return c;
}

// Negative angles are coded as 360 plus the angle: -179 becomes 181 degrees, and 181 * 254 / 360 =
// 127.7 gives code 128. Angles outside -179 to 180 give 254, and 0x7FFF gives 255.
unsigned HeadingCode(short v)
{
    short c;
    zevra_convertheading(&v, &c);
    return static_cast<unsigned>(c);
}

// Index of the nearest speed-limit table entry, for example 52 km/h gives 11, the entry for 50.
// The loss is intended, and the read-back expectation has to allow for it.
unsigned LimitCode(unsigned char v)
{
    unsigned char c;
    zevra_convertspeedlimit(&v, &c);
    return c;
}

// Bytes 0-2 of the first five kinds; the counter is filled in later.
void Head(Sent& s, uint32_t type, int32_t offset, int32_t path)
{
    // The raw codes are the low 13 and 6 bits of the input: offset 8192 + 7 is expected as 7, path
    // 64 + 5 as 5, and offset -1 as 8191. The physical expectations come from the zevra_expected_*
    // helpers instead, so the two maps are derived separately.
    s.raw["MsgType"] = type;
    s.raw["Offset"] = uint32_t(offset) & 0x1FFF;
    s.raw["PathIndex"] = uint32_t(path) & 0x3F;
    s.phys["MsgType"] = Exact(type);
    s.phys["Offset"] = Exact(zevra_expected_tsoffset(uint32_t(offset)));
    s.phys["PathIndex"] = Exact(zevra_expected_tspathid(path));
}

// A plain field: its low bits, raw and read back alike.
void Plain(Sent& s, const char* name, int64_t v, unsigned width)
{
    // Going through 64-bit unsigned makes negative input wrap before the mask: -1 in a 3-bit field
    // is expected as 7, and 8 as 0. The width must stay below 64 for the shift to be defined.
    const uint64_t bits = uint64_t(v) & ((uint64_t(1) << width) - 1);
    s.raw[name] = bits;
    s.phys[name] = Exact(double(bits));
}

// Encodes the record and notes what must come back. The helper encodes exactly once per call,
// because an encoder call advances the cyclic counter of its kind and SetUpTestSuite predicts
// counters from the order of the frames. EXPECT is used since ASSERT cannot leave a function that
// returns a value.
Sent Position(const std::string& strCase, const av2_position_t& p)
{
    Sent s;
    s.strCase = strCase;
    s.strMessage = "ADAS_Position";
    EXPECT_EQ(zevra_encode_position_msg(&p, s.data), 0);
    Head(s, 1, p.offset, p.path_index);
    Plain(s, "PositionIndex", p.position_index, 2);
    Plain(s, "PositionConfidence", p.position_confidence, 3);
    Plain(s, "CurrentLane", p.current_lane, 3);
    s.raw["PositionProbability"] = ProbCode(p.position_probability);
    // These codes are cut to the width of their signals, 9 bits for age and speed and 8 for
    // heading, so the not-available codes 511 and 255 fill their fields completely.
    s.raw["PositionAge"] = AgeCode(p.age) & 0x1FF;
    s.raw["Speed"] = SpeedCode(p.speed) & 0x1FF;
    s.raw["RelativeHeading"] = HeadingCode(p.relative_heading) & 0xFF;
    // Computed from the original input and not from the codes above, so rounding and saturation
    // show up here: an age of 1266 ms is expected back as 1270.
    s.phys["PositionProbability"] = Exact(zevra_expected_prob(p.position_probability));
    s.phys["PositionAge"] = Exact(zevra_expected_age(p.age));
    s.phys["Speed"] = Exact(zevra_expected_speed(p.speed));
    s.phys["RelativeHeading"] = Exact(zevra_expected_heading(p.relative_heading));
    return s;
}

// Like Position, but with the speed limit, where code and value differ by a table: a limit of 161
// is expected as raw code 29 and as 160 km/h.
Sent Segment(const std::string& strCase, const av2_segment_t& g)
{
    Sent s;
    s.strCase = strCase;
    s.strMessage = "ADAS_Segment";
    EXPECT_EQ(zevra_encode_segment_msg(&g, s.data), 0);
    Head(s, 2, g.offset, g.path_index);
    Plain(s, "Bridge", g.bridge, 2);
    Plain(s, "Tunnel", g.tunnel, 2);
    Plain(s, "RoadFlag", g.road_flag, 2);
    Plain(s, "MsgFlag", g.msg_flag, 1);
    Plain(s, "FunctionalRoadClass", g.functional_road_class, 3);
    Plain(s, "RouteFlag", g.route_flag, 2);
    Plain(s, "ComplexIntersection", g.complex_intersection, 2);
    Plain(s, "FormOfWay", g.form_of_way, 4);
    Plain(s, "SpeedLimitType", g.speed_limit_type, 3);
    Plain(s, "PlainLink", g.plain_link, 2);
    Plain(s, "LanesOppositeDirection", g.lanes_opposite_direction, 2);
    Plain(s, "LanesDrivingDirection", g.lanes_driving_direction, 3);
    s.raw["RelativeProbability"] = ProbCode(g.relative_probability);
    s.raw["EffectiveSpeedLimit"] = LimitCode(g.effective_speed_limit);
    s.phys["RelativeProbability"] = Exact(zevra_expected_prob(g.relative_probability));
    s.phys["EffectiveSpeedLimit"] = Exact(zevra_expected_speedlimit(g.effective_speed_limit));
    return s;
}

// The turn angle shares the coding of a heading, including the special codes 254 and 255. The
// sub-path index is cut to 6 bits like the path index but has its own expected-value helper.
Sent Stub(const std::string& strCase, const av2_stub_t& t)
{
    Sent s;
    s.strCase = strCase;
    s.strMessage = "ADAS_Stub";
    EXPECT_EQ(zevra_encode_stub_msg(&t, s.data), 0);
    Head(s, 3, t.offset, t.path_index);
    s.raw["SubPathIndex"] = uint32_t(t.sub_path_index) & 0x3F;
    s.phys["SubPathIndex"] = Exact(zevra_expected_tssubpathid(t.sub_path_index));
    Plain(s, "MsgFlag", t.msg_flag, 1);
    Plain(s, "FunctionalRoadClass", t.functional_road_class, 3);
    Plain(s, "RouteFlag", t.route_flag, 2);
    Plain(s, "ComplexIntersection", t.complex_intersection, 2);
    Plain(s, "FormOfWay", t.form_of_way, 4);
    Plain(s, "StubFlagB", t.stub_flag_b, 1);
    Plain(s, "StubFlagA", t.stub_flag_a, 2);
    Plain(s, "LanesOppositeDirection", t.lanes_opposite_direction, 2);
    Plain(s, "LanesDrivingDirection", t.lanes_driving_direction, 3);
    s.raw["RelativeProbability"] = ProbCode(t.relative_probability);
    s.raw["TurnAngle"] = HeadingCode(t.turn_angle) & 0xFF;
    s.phys["RelativeProbability"] = Exact(zevra_expected_prob(t.relative_probability));
    s.phys["TurnAngle"] = Exact(zevra_expected_heading(t.turn_angle));
    return s;
}

// Only the value of b is expected in the frame; head, type, flags and accuracy are those of a. The
// distance is passed in by the caller rather than computed here, so the encoder's own calculation
// is checked against a stated number.
Sent ProfileShort(const std::string& strCase, const av2_profile_t& a, const av2_profile_t& b, uint32_t distance)
{
    Sent s;
    s.strCase = strCase;
    s.strMessage = "ADAS_Profile_Short";
    EXPECT_EQ(zevra_encode_profile_short_msg(&a, &b, s.data), 0);
    Head(s, 4, a.offset, a.path_index);
    unsigned short type;
    // The frame carries a wire code and not the internal type: type 16 goes out as 18, and type 0,
    // which has no short code, as 0.
    zevra_convertprofileshort(&a.profile_type, &type);
    Plain(s, "ProfileType", type, 5);
    Plain(s, "ControlFlag", a.control_flag, 1);
    Plain(s, "MsgFlag", a.msg_flag, 1);
    Plain(s, "Accuracy", a.accuracy, 2);
    Plain(s, "Distance", distance, 10);
    Plain(s, "Value0", a.value, 10);
    Plain(s, "Value1", b.value, 10);
    return s;
}

// A PROFILE LONG frame; the signals of its 32-bit value are added by the
// callers, as the DBC file reads the value by profile type.
Sent ProfileLong(const std::string& strCase, const av2_profile_t& p)
{
    Sent s;
    s.strCase = strCase;
    s.strMessage = "ADAS_Profile_Long";
    EXPECT_EQ(zevra_encode_profile_long_msg(&p, s.data), 0);
    Head(s, 5, p.offset, p.path_index);
    unsigned short type;
    // Long profiles have a code table of their own: type 6 becomes 8 and type 7 becomes 10, while
    // a type without a long code, such as 8, becomes 0.
    zevra_convertprofilelong(&p.profile_type, &type);
    Plain(s, "ProfileType", type, 5);
    Plain(s, "ControlFlag", p.control_flag, 1);
    Plain(s, "MsgFlag", p.msg_flag, 1);
    return s;
}

// The numbers are the internal profile types themselves, as Point() casts the enumerator straight
// into profile_type.
enum PointKind { LONGITUDE = 1, LATITUDE = 2, ALTITUDE = 3 };

// A point value (internal types 1-3) of degrees or metres.
Sent Point(PointKind kind, double v)
{
    av2_profile_t p;
    p.path_index = 4;
    p.offset = 250;
    p.profile_type = static_cast<uint16_t>(kind);
    const char* name = kind == LONGITUDE ? "Longitude" : kind == LATITUDE ? "Latitude" : "Altitude";
    // Each converter shifts the value to start at zero and scales it: longitude 116.3 becomes
    // (116.3 + 180) * 1e7 = 2963000000, altitude 43.75 becomes (43.75 + 1000) * 100 = 104375.
    p.value = kind == LONGITUDE  ? zevra_trans_longtitude_toint(v)
              : kind == LATITUDE ? zevra_trans_latitude_toint(v)
                                 : zevra_trans_altitude_toint(v);
    Sent s = ProfileLong(std::string(name) + " " + std::to_string(v), p);
    // The value signal is named after the kind and takes all 32 bits, so the raw expectation is
    // the converted value without a mask.
    s.raw[name] = p.value;
    // Truncated to the unit of the value: 1e-7 degree, 1 cm.
    s.phys[name] = Want{v, kind == ALTITUDE ? 0.01 + 1e-9 : 1e-7 + 1e-12};
    return s;
}

Sent TrafficSign(const std::string& strCase, const av2_profilelong_trafficsign& sign)
{
    av2_profile_t p;
    p.path_index = 9;
    p.offset = 4000;
    p.profile_type = 6;
    p.control_flag = 1;
    // The sign has to be packed into p.value before ProfileLong encodes the frame, as the frame
    // encoder only copies the finished 32-bit value. Type 6 selects the sign signals on the
    // decoding side.
    EXPECT_EQ(zevra_encode_trafficsign(&sign, &p.value), 0);
    Sent s = ProfileLong(strCase, p);
    Plain(s, "TrafficSignType", sign.sign_type, 8);
    Plain(s, "TrafficSignValue", sign.sign_value, 8);
    Plain(s, "TrafficSignPosition", sign.sign_position, 3);
    return s;
}

Sent ExtendedLane(const std::string& strCase, const av2_profilelong_extended_lane& lane)
{
    av2_profile_t p;
    p.path_index = 10;
    p.offset = 5;
    p.profile_type = 7;
    p.msg_flag = 1;
    // Same order as for a traffic sign: pack the value first, then encode the frame. Internal type
    // 7 goes out as code 10.
    EXPECT_EQ(zevra_encode_extendedlane(&lane, &p.value), 0);
    Sent s = ProfileLong(strCase, p);
    Plain(s, "LaneNumber", lane.lane_number, 4);
    Plain(s, "LaneMarking", lane.marking, 8);
    Plain(s, "LaneKind", lane.lane_kind, 4);
    return s;
}

Sent Metadata(const std::string& strCase, const av2_metadata_t& m)
{
    Sent s;
    s.strCase = strCase;
    s.strMessage = "ADAS_Metadata";
    EXPECT_EQ(zevra_encode_metadata_msg(&m, s.data), 0);
    // Metadata has neither offset nor path index, so Head() does not fit and the message type is
    // set here.
    Plain(s, "MsgType", 6, 3);
    Plain(s, "MapProvider", m.map_provider, 3);
    Plain(s, "CountryCode", m.country_code, 10);
    Plain(s, "ProtocolMajor", m.protocol_major, 2);
    Plain(s, "ProtocolSub", m.protocol_sub, 3);
    Plain(s, "HardwareVersion", m.hardware_version, 9);
    Plain(s, "DrivingSide", m.driving_side, 1);
    Plain(s, "RegionCode", m.region_code, 15);
    Plain(s, "MapQuarter", m.map_quarter, 2);
    Plain(s, "SpeedUnits", m.speed_units, 1);
    Plain(s, "ProtocolMinor", m.protocol_minor, 4);
    // Six bits hold the year and the DBC scaling adds 2000: year 64 wraps to code 0 and reads back
    // as 2000.
    s.raw["MapYear"] = m.map_year & 0x3F;
    s.phys["MapYear"] = Exact(2000 + (m.map_year & 0x3F));
    return s;
}

// ---- The frames: the extremes of every field of every kind ----

std::vector<Sent> PositionFrames()
{
    std::vector<Sent> v;
    v.push_back(Position("zero", av2_position_t()));
    // The one record is changed step by step, so a case inherits whatever the earlier cases set
    // and it does not set itself. Moving a case changes its content as well as its expected
    // counter.
    av2_position_t p;
    p.path_index = 63;
    p.offset = 8189;
    p.position_index = 3;
    p.age = 1265;
    p.speed = 8919;
    p.relative_heading = 180;
    p.position_probability = 100;
    p.position_confidence = 7;
    p.current_lane = 7;
    v.push_back(Position("highest", p));
    p.offset = -1;
    p.age = 0xFFFFFFFFu;
    p.speed = 0x7FFF;
    p.relative_heading = 0x7FFF;
    p.position_probability = 255;
    v.push_back(Position("not available", p));
    // Two kinds of excess meet here. Plain fields wrap (position index 5 becomes 1, confidence 10
    // becomes 2, lane -1 becomes 7), while coded values saturate or turn invalid: 100000 cm/s
    // gives 510 and -180 degrees gives 254.
    p.path_index = 64 + 5;
    p.offset = 8192 + 7;
    p.position_index = 5;
    p.age = 1266;
    p.speed = 100000;
    p.relative_heading = -180;
    p.position_probability = 101;
    p.position_confidence = 10;
    p.current_lane = -1;
    v.push_back(Position("too wide", p));
    p.path_index = 0;
    p.offset = 8190;
    // One below the not-available age: it must give the saturated code 254 and not 511.
    p.age = 0xFFFFFFFEu;
    p.speed = -100000;
    p.relative_heading = -179;
    p.position_probability = 1;
    p.current_lane = 8;
    v.push_back(Position("lowest", p));
    p.speed = -1279;
    p.relative_heading = 0x7FFE;
    p.age = 3;
    v.push_back(Position("just inside", p));
    p.speed = 2500;
    p.relative_heading = -1;
    p.position_probability = 50;
    v.push_back(Position("middle", p));
    return v;
}

std::vector<Sent> SegmentFrames()
{
    std::vector<Sent> v;
    v.push_back(Segment("zero", av2_segment_t()));
    av2_segment_t g;
    g.path_index = 63;
    g.offset = 8189;
    g.msg_flag = 1;
    g.functional_road_class = 7;
    g.form_of_way = 15;
    g.speed_limit_type = 7;
    g.lanes_driving_direction = 7;
    g.lanes_opposite_direction = 3;
    g.tunnel = 3;
    g.bridge = 3;
    g.plain_link = 3;
    g.road_flag = 3;
    g.route_flag = 3;
    g.complex_intersection = 3;
    g.relative_probability = 100;
    g.effective_speed_limit = 160;
    v.push_back(Segment("highest", g));
    // One step or more beyond each width, so only low bits may survive: message flag 2 becomes 0,
    // road class 9 becomes 1, bridge 6 becomes 2 and road flag -1 becomes 3. A leak into a
    // neighbouring field would show there.
    g.msg_flag = 2;
    g.functional_road_class = 9;
    g.form_of_way = 17;
    g.speed_limit_type = 10;
    g.lanes_driving_direction = 8;
    g.lanes_opposite_direction = 5;
    g.tunnel = 4;
    g.bridge = 6;
    g.plain_link = 7;
    g.road_flag = -1;
    g.route_flag = 4;
    g.complex_intersection = 5;
    g.relative_probability = 101;
    v.push_back(Segment("too wide", g));
    // The speed-limit table and its special entries.
    av2_segment_t limit;
    // The number serves as speed limit and as probability at once, so values above 100 also
    // exercise the probability code 31.
    for (unsigned kmh : {1u, 5u, 6u, 52u, 53u, 99u, 131u, 161u, 253u, 254u, 255u})
    {
        limit.effective_speed_limit = static_cast<uint8_t>(kmh);
        limit.relative_probability = static_cast<uint8_t>(kmh);
        v.push_back(Segment("speed limit " + std::to_string(kmh), limit));
    }
    return v;
}

std::vector<Sent> StubFrames()
{
    std::vector<Sent> v;
    v.push_back(Stub("zero", av2_stub_t()));
    av2_stub_t t;
    t.path_index = 63;
    t.offset = 8189;
    t.msg_flag = 1;
    t.sub_path_index = 63;
    t.turn_angle = 180;
    t.relative_probability = 100;
    t.form_of_way = 15;
    t.lanes_driving_direction = 7;
    t.lanes_opposite_direction = 3;
    t.complex_intersection = 3;
    t.stub_flag_a = 3;
    t.stub_flag_b = 1;
    t.route_flag = 3;
    t.functional_road_class = 7;
    v.push_back(Stub("highest", t));
    t.sub_path_index = 64 + 2;
    t.stub_flag_a = 6;
    t.stub_flag_b = 2;
    t.relative_probability = 255;
    t.turn_angle = 0x7FFF;
    v.push_back(Stub("too wide", t));
    av2_stub_t turn;
    // The first three angles have ordinary codes (128, 253 and 106); the last three must all come
    // out as the invalid code 254.
    for (short deg : {short(-179), short(-1), short(150), short(-180), short(181), short(0x7FFE)})
    {
        turn.turn_angle = deg;
        v.push_back(Stub("turn " + std::to_string(deg), turn));
    }
    // The invalid STUB of a new path.
    av2_stub_t invalid;
    // The raw code 8191 is still compared. Only the physical check is dropped, because
    // zevra_expected_tsoffset turns an input of 8191 into 0, while the decoded signal reads 8191.
    invalid.offset = 8191;
    Sent s = Stub("invalid", invalid);
    s.phys.erase("Offset");  // 8191 is the code itself, not an offset
    v.push_back(s);
    return v;
}

std::vector<Sent> ProfileShortFrames()
{
    std::vector<Sent> v;
    const uint16_t types[] = {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0};
    for (uint16_t type : types)
    {
        av2_profile_t a;
        a.profile_type = type;
        a.path_index = 2;
        a.offset = 100;
        a.value = 1023;
        a.accuracy = 3;
        a.control_flag = 1;
        a.msg_flag = 1;
        av2_profile_t b = a;
        // A second offset of -1 means no second point, so the distance must be 0. Value 1023
        // beside value 0 shows bits that spill from one value into the other.
        b.offset = -1;
        b.value = 0;
        v.push_back(ProfileShort("type " + std::to_string(type), a, b, 0));
    }
    av2_profile_t a;
    a.profile_type = 16;
    a.offset = 8189;
    a.path_index = 63;
    // Expected after cutting: value 5, accuracy 1, control flag 0 and message flag 1. The second
    // point lies 300 before the first, and a negative distance is sent as 0.
    a.value = 1024 + 5;
    a.accuracy = 4 + 1;
    a.control_flag = 2;
    a.msg_flag = 3;
    av2_profile_t b = a;
    b.value = 777;
    b.offset = 8189 - 300;
    v.push_back(ProfileShort("too wide, second point behind", a, b, 0));
    a.offset = 0;
    // Both paths must change together, since the encoder refuses two points on different paths.
    a.path_index = 0;
    b.path_index = 0;
    for (int dist : {1, 476, 1023, 1024, 1500, 8189})
    {
        b.offset = dist;
        // Distances that do not fit 10 bits are held at 1023 and do not wrap: 1024 is expected as
        // 1023, not as 0.
        v.push_back(ProfileShort("distance " + std::to_string(dist), a, b, uint32_t(dist > 1023 ? 1023 : dist)));
    }
    return v;
}

std::vector<Sent> ProfileLongFrames()
{
    std::vector<Sent> v;
    // The limits matter most: -180 gives 0, and 180 gives 3600000000, which fits only an unsigned
    // 32-bit value.
    for (double lon : {-180.0, 180.0, 116.3, 73.66, 135.05, 0.0})
        v.push_back(Point(LONGITUDE, lon));
    for (double lat : {-90.0, 90.0, 39.9, 3.86, 53.55})
        v.push_back(Point(LATITUDE, lat));
    for (double alt : {-1000.0, 0.0, 43.75, 8848.86, 9000.0})
        v.push_back(Point(ALTITUDE, alt));

    v.push_back(TrafficSign("zero sign", av2_profilelong_trafficsign()));
    av2_profilelong_trafficsign sign;
    sign.sign_type = 254;
    sign.sign_value = 255;
    sign.sign_position = 7;
    v.push_back(TrafficSign("highest sign", sign));
    // Sign type 0x1FF is expected as 0xFF and position 11 as 3; the sign value stays at 255 from
    // the case before.
    sign.sign_type = 0x1FF;
    sign.sign_position = 8 + 3;
    v.push_back(TrafficSign("too wide sign", sign));

    av2_profilelong_extended_lane lane;
    lane.lane_number = 15;
    lane.marking = 255;
    lane.lane_kind = 15;
    v.push_back(ExtendedLane("highest lane", lane));
    lane.lane_number = 16 + 1;
    lane.marking = 0x81;
    lane.lane_kind = 16 + 5;
    v.push_back(ExtendedLane("too wide lane", lane));

    // Types whose value the DBC file does not split: only the head and type.
    for (uint16_t type : {0, 4, 5, 8})
    {
        av2_profile_t p;
        p.profile_type = type;
        p.offset = 8189;
        p.path_index = 63;
        p.control_flag = 1;
        // With the value all ones, a bit that strayed into the head or the flags would be seen. As
        // the raw maps are compared whole, these frames also require that canmatrix reports no
        // value signal for them.
        p.value = 0xFFFFFFFFu;
        v.push_back(ProfileLong("long type " + std::to_string(type), p));
    }
    return v;
}

std::vector<Sent> MetadataFrames()
{
    std::vector<Sent> v;
    v.push_back(Metadata("zero", av2_metadata_t()));
    av2_metadata_t m = hptest::ProviderMetadata();
    v.push_back(Metadata("provider's own", m));
    m.country_code = 1023;
    m.region_code = 32767;
    m.speed_units = 1;
    m.protocol_major = 3;
    m.protocol_minor = 15;
    m.protocol_sub = 7;
    m.hardware_version = 511;
    m.map_provider = 7;
    m.map_year = 63;
    m.map_quarter = 3;
    v.push_back(Metadata("highest", m));
    // Expected after cutting: country 3, region 32767, year 0, quarter 1 and hardware version 1,
    // among others.
    m.country_code = 1024 + 3;
    m.region_code = 0xFFFF;
    m.driving_side = 2;
    m.speed_units = 3;
    m.protocol_major = 4;
    m.protocol_minor = 17;
    m.protocol_sub = 9;
    m.hardware_version = 513;
    m.map_provider = 8;
    m.map_year = 64;
    m.map_quarter = 5;
    v.push_back(Metadata("too wide", m));
    return v;
}

// ---- Reading back ----

// The physical value a receiver takes from what canmatrix decoded: the DBC
// scaling for ordinary codes, the protocol's meaning for the special ones.
double ReadBack(const std::string& strSignal, const Decoded& d)
{
    // Code 511 is tested before scaling, since its scaled value would look like an ordinary speed.
    // Code 189 scales to 25 m/s and gives 2500.
    if (strSignal == "Speed")
        return d.raw == 511 ? 0x7FFF : std::round(d.phys * 100.0);  // m/s to cm/s
    if (strSignal == "PositionAge")
        return d.raw == 511 ? double(0xFFFFFFFFu) : d.phys;
    if (strSignal == "PositionProbability" || strSignal == "RelativeProbability")
        return d.raw == 31 ? 255 : std::round(d.phys);
    if (strSignal == "RelativeHeading" || strSignal == "TurnAngle")
    {
        if (d.raw == 254)
            return 0x7FFE;
        if (d.raw == 255)
            return 0x7FFF;
        // Code 128 scales to about 181.4, rounds to 181 and becomes -179. Code 127 gives 180 and
        // stays positive, so the range is -179 to 180.
        const double deg = std::round(d.phys);  // 0 to 360
        return deg > 180 ? deg - 360 : deg;
    }
    // atoi stops at the first character that is not a digit, so the text in the DBC file has to
    // begin with the number.
    if (strSignal == "EffectiveSpeedLimit")
        return std::atoi(d.named.c_str());  // the DBC's value table: "50 km/h"
    return d.phys;
}

// Python is started once for the whole suite: SetUpTestSuite encodes the frames, decodes them in
// one run and leaves the results in static members that the tests only read. The three vectors are
// parallel, with one index for one frame.
class ADASISv2Canmatrix : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The suite can be set up again in the same process when tests are repeated, and old
        // frames would then shift the indexes.
        ms_sent.clear();
        ms_decoded.clear();
        ms_messages.clear();

        // Check 1's POSITION as bytes on the bus.
        Sent first;
        // Must stay at index 0, where TheFirstPositionOfAProcessReadsAsSent looks for it. It has
        // no physical expectations, so the general read-back test passes over it.
        first.strCase = "first POSITION of a process";
        first.strMessage = "ADAS_Position";
        first.bEncoded = false;
        // Byte 0 is 001 00000: type 1 and the top of offset 0. Byte 2 is 01 001000: counter 1 and
        // path 8. Byte 3 is 00 11110 0: position index 0, probability code 30 and the top bit of
        // age 0.
        const unsigned char bytes[8] = {0x20, 0x00, 0x48, 0x3C, 0x00, 0x0A, 0x40, 0x00};
        std::memcpy(first.data, bytes, 8);
        first.raw = {{"MsgType", 1},         {"Offset", 0},         {"CyclicCounter", 1},
                     {"PathIndex", 8},       {"PositionIndex", 0},  {"PositionProbability", 30},
                     {"PositionAge", 0},     {"PositionConfidence", 0}, {"CurrentLane", 5},
                     {"Speed", 64},          {"RelativeHeading", 0}};
        ms_sent.push_back(first);

        for (auto frames : {PositionFrames(), SegmentFrames(), StubFrames(), ProfileShortFrames(),
                            ProfileLongFrames(), MetadataFrames()})
            ms_sent.insert(ms_sent.end(), frames.begin(), frames.end());

        // The counter of each kind steps by one from frame to frame.
        std::map<std::string, int> counters;
        for (Sent& s : ms_sent)
        {
            if (!s.bEncoded)
                continue;
            auto it = counters.find(s.strMessage);
            // The encoders keep counting across tests in one process, so the first frame of a kind
            // sets the starting point from its own bits. Later frames must follow in steps of one
            // modulo 4, as 3 is followed by 0.
            const int counter = it == counters.end() ? s.data[2] >> 6 : (it->second + 1) & 3;
            counters[s.strMessage] = counter;
            s.raw["CyclicCounter"] = counter;
        }

        // The identifiers from the DBC file, as the provider sends them.
        std::map<std::string, uint32_t> ids;
        for (const Message& msg : DBCIterator(DbcPath()))
            ids[msg.getName()] = msg.getId();

        testsupport::TempDir dir;
        std::ostringstream lines;
        for (const Sent& s : ms_sent)
        {
            canBusElem elem{};
            // A message name that the DBC file lacks would get identifier 0 here, and the test of
            // the message names would then fail for that frame.
            elem.frame.can_id = ids[s.strMessage];
            elem.frame.can_dlc = 8;
            std::memcpy(elem.frame.data, s.data, 8);
            // Sixteen digits and the terminator. Each snprintf writes two digits and a terminator
            // that the next pair overwrites.
            char hex[17];
            for (int i = 0; i < 8; ++i)
                std::snprintf(hex + 2 * i, 3, "%02x", elem.frame.data[i]);
            lines << elem.frame.can_id << " " << hex << "\n";
        }
        const std::string strFrames = dir.WriteFile("frames.txt", lines.str());
        const std::string strOut = testsupport::ReadCommandOutput(
            std::string("/usr/bin/python3 ") + TAVRIN_TEST_SOURCE_DIR + "/av2_canmatrix_decode.py '" + DbcPath() +
            "' '" + strFrames + "' 2>/dev/null");

        // Sized before parsing, so a frame without any output has an empty entry and the tests can
        // index by frame number.
        ms_decoded.resize(ms_sent.size());
        ms_messages.resize(ms_sent.size());
        const Av2DecodeOutput decoded = ParseAv2DecodeOutput(strOut);
        ms_nEnd = static_cast<int>(decoded.lEnd);
        for (const std::vector<std::string>& parts : decoded.vecRows)
        {
            // A row starts with the frame index. A second column of "@" gives the message name;
            // otherwise it is a signal name followed by code, scaled value and text. Empty rows,
            // short rows and indexes out of range are dropped.
            const size_t index = parts.empty() ? ms_sent.size() : std::strtoul(parts[0].c_str(), nullptr, 10);
            if (index >= ms_sent.size() || parts.size() < 3)
                continue;
            if (parts[1] == "@")
                ms_messages[index] = parts[2];
            else if (parts.size() == 5)
                ms_decoded[index][parts[1]] =
                    Decoded{std::strtoull(parts[2].c_str(), nullptr, 10), std::strtod(parts[3].c_str(), nullptr), parts[4]};
        }
    }

    static std::string DbcPath() { return std::string(TAVRIN_BIN_DIR) + "/" + kDbcFile; }

    static std::vector<Sent> ms_sent;
    static std::vector<std::map<std::string, Decoded>> ms_decoded;
    static std::vector<std::string> ms_messages;
    static int ms_nEnd;
};

std::vector<Sent> ADASISv2Canmatrix::ms_sent;
std::vector<std::map<std::string, Decoded>> ADASISv2Canmatrix::ms_decoded;
std::vector<std::string> ADASISv2Canmatrix::ms_messages;
// Starts at -1, which no frame count can equal, so results that were never filled in cannot pass.
int ADASISv2Canmatrix::ms_nEnd = -1;

// Check 4: every frame of every kind, every signal is the code encoded.
TEST_F(ADASISv2Canmatrix, EverySignalIsTheEncodedCode)
{
    ASSERT_EQ(ms_nEnd, int(ms_sent.size())) << "canmatrix did not read every frame";
    std::map<std::string, int> kinds;
    for (size_t i = 0; i < ms_sent.size(); ++i)
    {
        const Sent& s = ms_sent[i];
        SCOPED_TRACE(s.strMessage + ": " + s.strCase);
        EXPECT_EQ(ms_messages[i], s.strMessage) << "the identifier names the kind";
        std::map<std::string, uint64_t> got;
        for (const auto& d : ms_decoded[i])
            got[d.first] = d.second.raw;
        // Comparing whole maps works both ways: a signal that is missing and one that was decoded
        // unexpectedly both fail.
        EXPECT_EQ(got, s.raw);
        ++kinds[s.strMessage];
    }
    EXPECT_EQ(kinds.size(), 6u);
}

TEST_F(ADASISv2Canmatrix, TheFirstPositionOfAProcessReadsAsSent)
{
    ASSERT_FALSE(ms_decoded.empty());
    const std::map<std::string, Decoded>& d = ms_decoded[0];
    ASSERT_EQ(d.count("PathIndex"), 1u);
    EXPECT_EQ(d.at("PathIndex").raw, 8u);
    EXPECT_EQ(d.at("CyclicCounter").raw, 1u);
    EXPECT_EQ(d.at("Speed").raw, 64u);
    // Code 64 is standstill, so the scaled speed is exactly zero although the raw code is not.
    EXPECT_EQ(d.at("Speed").phys, 0.0);
    EXPECT_EQ(d.at("CurrentLane").raw, 5u);
    EXPECT_DOUBLE_EQ(ReadBack("PositionProbability", d.at("PositionProbability")), 100);
}

// Check 5: at the extremes of every field, the value read back is the one
// the expected-value helpers give for the input (lossy codes included).
TEST_F(ADASISv2Canmatrix, ReadBackValuesAreTheExpectedValues)
{
    ASSERT_EQ(ms_nEnd, int(ms_sent.size()));
    size_t compared = 0;
    for (size_t i = 0; i < ms_sent.size(); ++i)
    {
        const Sent& s = ms_sent[i];
        SCOPED_TRACE(s.strMessage + ": " + s.strCase);
        for (const auto& want : s.phys)
        {
            const auto it = ms_decoded[i].find(want.first);
            if (it == ms_decoded[i].end())
            {
                ADD_FAILURE() << want.first << " not decoded";
                continue;
            }
            EXPECT_NEAR(ReadBack(want.first, it->second), want.second.dValue, want.second.dTolerance) << want.first;
            ++compared;
        }
    }
    // Guards against a run that passes because hardly anything was compared.
    EXPECT_GT(compared, 500u);
}

// The lossy speed limit from outside: 52 km/h comes back as 50, 53 as 55.
TEST_F(ADASISv2Canmatrix, SpeedLimitsComeBackAsTableEntries)
{
    // A frame that was not decoded leaves its key out, and operator[] then gives 0, which differs
    // from the four expected limits.
    std::map<std::string, double> limits;
    for (size_t i = 0; i < ms_sent.size(); ++i)
        if (ms_sent[i].strCase.rfind("speed limit ", 0) == 0 && ms_decoded[i].count("EffectiveSpeedLimit"))
            limits[ms_sent[i].strCase] = ReadBack("EffectiveSpeedLimit", ms_decoded[i].at("EffectiveSpeedLimit"));
    EXPECT_EQ(limits["speed limit 52"], 50);
    EXPECT_EQ(limits["speed limit 53"], 55);
    EXPECT_EQ(limits["speed limit 161"], 160);
    EXPECT_EQ(limits["speed limit 254"], 254);
}

}  // namespace
