/*
 * Checks the codec against fixed numbers, working up from single values to whole frames. Values
 * are first turned into wire codes and back, then packed into 32-bit profile values, and finally
 * encoded as eight-byte frames that are compared byte by byte. The encoders keep a cyclic counter
 * per kind that lives on between calls and tests, so byte comparisons clear those two bits first
 * and counter tests compare frames with one another. The last tests hold the layout tables, which
 * also serve to unpack frames here, against the shipped DBC file and against themselves.
 */
#include "HorizonProvider/ADASISv2Codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "Common/communication/CanProcess/DBCIterator.h"
#include "HorizonProvider/ADASISv2FrameLayout.h"
#include "tests/HorizonProvider/ADASISv2TestRecords.h"
#include "tests/support/OutputCapture.h"

namespace {

// An array type rather than a plain buffer, so whole frames can be compared with == and printed on
// failure.
typedef std::array<unsigned char, 8> Bytes;

// The cyclic counter of a frame (bits 7-6 of byte 2 in every kind).
int Counter(const Bytes& b)
{
    // The byte is unsigned, so the shift leaves just the two counter bits, 0 to 3.
    return b[2] >> 6;
}

// Byte 2 with the counter bits cleared.
Bytes WithoutCounter(Bytes b)
{
    // Works on a copy, so the caller can still read the counter of the original frame.
    b[2] &= 0x3F;
    return b;
}

// ---- Value conversions ----

TEST(ADASISv2Conversions, Speed)
{
    // The code is the speed divided by 20 and rounded, plus 64. Halves round away from zero: -10
    // gives 63, 10 gives 65, and -9 to 9 all mean 64. Outside the range the code is held at 0 or
    // 510, as 511 is kept for 0x7FFF.
    const struct { int cms; int code; } cases[] = {
        {0x7FFF, 511}, {-100000, 0}, {-1280, 0}, {-1279, 0}, {-1269, 1}, {-10, 63}, {-9, 64}, {0, 64},
        {9, 64},       {10, 65},     {2500, 189}, {8919, 510}, {8920, 510}, {100000, 510},
    };
    for (const auto& c : cases)
    {
        // Starts at a value that no case expects, so a conversion that writes nothing fails.
        int code = -1;
        zevra_convertspeed(&c.cms, &code);
        EXPECT_EQ(code, c.code) << c.cms << " cm/s";
    }
}

TEST(ADASISv2Conversions, Probability)
{
    // The pairs 2 and 3 and 100 and 101 mark the edges: the first code above zero, and the step
    // from the highest real code 30 to the not-available code 31.
    const struct { unsigned char p; unsigned char code; } cases[] = {
        {0, 0}, {2, 0}, {3, 1}, {50, 15}, {75, 22}, {100, 30}, {101, 31}, {254, 31}, {255, 31},
    };
    for (const auto& c : cases)
    {
        unsigned char code = 99;
        zevra_convertprob(&c.p, &code);
        EXPECT_EQ(code, c.code) << int(c.p) << " %";
    }
}

TEST(ADASISv2Conversions, Age)
{
    // Rounded to 5 ms: 2 gives 0 and 3 gives 1. 1265 ms is the last age with a code of its own;
    // from 1266 on the code stays at 254, and only the largest 32-bit value gives 511.
    const struct { unsigned int ms; unsigned int code; } cases[] = {
        {0, 0}, {2, 0}, {3, 1}, {1000, 200}, {1265, 253}, {1266, 254}, {0xFFFFFFFEu, 254}, {0xFFFFFFFFu, 511},
    };
    for (const auto& c : cases)
    {
        unsigned int code = 9999;
        zevra_convertage(&c.ms, &code);
        EXPECT_EQ(code, c.code) << c.ms << " ms";
    }
}

TEST(ADASISv2Conversions, HeadingAndTurnAngle)
{
    // The circle is divided into 254 steps, with negative angles taken as 360 plus the angle. 150
    // * 254 / 360 = 105.8 gives 106, and -1 becomes 359, which gives 253. -180 is refused although
    // 180 is accepted, so one direction has one code.
    const struct { short deg; short code; } cases[] = {
        {0, 0},       {1, 1},       {150, 106},   {180, 127},   {-179, 128}, {-90, 190},
        {-1, 253},    {0x7FFF, 255}, {0x7FFE, 254}, {-180, 254}, {181, 254},  {-32768, 254},
    };
    for (const auto& c : cases)
    {
        short code = -1;
        zevra_convertheading(&c.deg, &code);
        EXPECT_EQ(code, c.code) << c.deg << " degrees";
    }
    // A turn angle goes out coded like a heading.
    av2_stub_t stub;
    stub.turn_angle = 150;
    av2_stub_t coded;
    zevra_uconversion_stub(&stub, &coded);
    EXPECT_EQ(coded.turn_angle, 106);
}

TEST(ADASISv2Conversions, SpeedLimitTakesTheNearestTableEntry)
{
    // The edges lie halfway between entries: 52 goes to 50 (code 11) and 53 to 55 (code 12), while
    // 125, midway between 120 and 130, goes up. 1 km/h takes code 1 and not 0. From 161 to 253 the
    // top entry applies, and 254 and 255 have codes of their own.
    const struct { unsigned char kmh; unsigned char code; } cases[] = {
        {0, 0},    {1, 1},    {5, 1},    {6, 2},    {8, 2},    {9, 3},    {52, 11},  {53, 12},  {55, 12},
        {120, 25}, {124, 25}, {125, 26}, {160, 29}, {161, 29}, {253, 29}, {254, 30}, {255, 31},
    };
    for (const auto& c : cases)
    {
        unsigned char code = 99;
        zevra_convertspeedlimit(&c.kmh, &code);
        EXPECT_EQ(code, c.code) << int(c.kmh) << " km/h";
    }
}

TEST(ADASISv2Conversions, ProfileTypes)
{
    // In this table a type has a short code or a long code but not both, and 0 stands for none.
    // The codes do not follow the type by a fixed step: 15 gives 8, 16 gives 18 and 19 gives 22.
    const struct { unsigned short internal; unsigned short shortCode; unsigned short longCode; } cases[] = {
        {0, 0, 0},   {1, 0, 1},   {2, 0, 2},   {3, 0, 3},   {4, 0, 7},   {5, 0, 9},   {6, 0, 8},
        {7, 0, 10},  {8, 1, 0},   {11, 4, 0},  {15, 8, 0},  {16, 18, 0}, {17, 19, 0}, {18, 20, 0},
        {19, 22, 0}, {20, 0, 0},  {0xFFFF, 0, 0},
    };
    for (const auto& c : cases)
    {
        unsigned short s = 99;
        unsigned short l = 99;
        zevra_convertprofileshort(&c.internal, &s);
        zevra_convertprofilelong(&c.internal, &l);
        EXPECT_EQ(s, c.shortCode) << c.internal;
        EXPECT_EQ(l, c.longCode) << c.internal;
    }
}

TEST(ADASISv2Conversions, RecordConversionsTouchOnlyTheirFields)
{
    av2_position_t pos;
    pos.path_index = 7;
    pos.offset = 1234;
    pos.speed = 0;
    pos.position_probability = 100;
    pos.age = 1000;
    pos.relative_heading = 180;
    pos.current_lane = 5;
    av2_position_t coded;
    // The output is a full copy in which just the coded fields differ, so an encoder can go on
    // with the copy alone. Path, offset and lane must arrive unchanged.
    zevra_uconversion_position(&pos, &coded);
    EXPECT_EQ(coded.speed, 64);
    EXPECT_EQ(coded.position_probability, 30);
    EXPECT_EQ(coded.age, 200u);
    EXPECT_EQ(coded.relative_heading, 127);
    EXPECT_EQ(coded.path_index, 7);
    EXPECT_EQ(coded.offset, 1234);
    EXPECT_EQ(coded.current_lane, 5);
    EXPECT_EQ(pos.speed, 0) << "the input record stays as it was";

    av2_segment_t seg;
    seg.effective_speed_limit = 52;
    seg.relative_probability = 100;
    seg.form_of_way = 9;
    av2_segment_t segCoded;
    zevra_uconversion_segment(&seg, &segCoded);
    EXPECT_EQ(segCoded.effective_speed_limit, 11);
    EXPECT_EQ(segCoded.relative_probability, 30);
    EXPECT_EQ(segCoded.form_of_way, 9);

    av2_profile_t profile;
    profile.profile_type = 6;
    profile.value = 77;
    av2_profile_t shortCoded;
    av2_profile_t longCoded;
    // One input goes through both conversions: type 6 has no short code and gives 0, but its long
    // code is 8.
    zevra_uconversion_profileshort(&profile, &shortCoded);
    zevra_uconversion_profilelong(&profile, &longCoded);
    EXPECT_EQ(shortCoded.profile_type, 0);
    EXPECT_EQ(longCoded.profile_type, 8);
    EXPECT_EQ(longCoded.value, 77u);
}

// ---- Decoders ----

TEST(ADASISv2Decoders, SpeedAgeHeadingProbabilityAndSpeedLimit)
{
    // A code outside the 9 bits returns 1 and still writes the not-available value, so the output
    // is defined even on failure. Code 511 gives the same value with return 0, so a caller needs
    // the return value to tell them apart. Ordinary codes are code * 20 - 1280.
    const struct { int code; int value; int ret; } speeds[] = {
        {64, 0, 0}, {0, -1280, 0}, {65, 20, 0}, {510, 8920, 0}, {511, 0x7FFF, 0}, {512, 0x7FFF, 1}, {-1, 0x7FFF, 1},
    };
    for (const auto& c : speeds)
    {
        int v = 12345;
        EXPECT_EQ(zevra_convert_speed(c.code, &v), c.ret) << c.code;
        EXPECT_EQ(v, c.value) << c.code;
    }

    // The decoder accepts the whole range up to 510, 2550 ms, although the encoder does not go
    // beyond 254.
    const struct { int code; unsigned int value; int ret; } ages[] = {
        {511, 0xFFFFFFFFu, 0}, {0, 0, 0}, {200, 1000, 0}, {510, 2550, 0}, {512, 0xFFFFFFFFu, 1}, {-1, 0xFFFFFFFFu, 1},
    };
    for (const auto& c : ages)
    {
        unsigned int v = 12345;
        EXPECT_EQ(zevra_convert_age(c.code, &v), c.ret) << c.code;
        EXPECT_EQ(v, c.value) << c.code;
    }

    // Codes above 127 are turned back into negative angles: 128 * 360 / 254 = 181.4, rounded to
    // 181, less 360 is -179.
    const struct { int code; short value; int ret; } headings[] = {
        {254, 0x7FFE, 0}, {255, 0x7FFF, 0}, {0, 0, 0},         {127, 180, 0},     {128, -179, 0},
        {106, 150, 0},    {253, -1, 0},     {256, 0x7FFF, 1},  {-1, 0x7FFF, 1},
    };
    for (const auto& c : headings)
    {
        short v = 12345;
        EXPECT_EQ(zevra_convert_heading(c.code, &v), c.ret) << c.code;
        EXPECT_EQ(v, c.value) << c.code;
    }

    // Scaled by 100 / 30 and rounded: code 1 gives 3.3 and so 3, code 2 gives 6.7 and so 7.
    const struct { int code; unsigned char value; int ret; } probs[] = {
        {31, 255, 0}, {30, 100, 0}, {15, 50, 0}, {1, 3, 0}, {2, 7, 0}, {0, 0, 0}, {32, 255, 1}, {-1, 255, 1},
    };
    for (const auto& c : probs)
    {
        unsigned char v = 123;
        EXPECT_EQ(zevra_convert_probability(c.code, &v), c.ret) << c.code;
        EXPECT_EQ(v, c.value) << c.code;
    }

    const struct { int code; unsigned char value; int ret; } limits[] = {
        {0, 0, 0}, {11, 50, 0}, {12, 55, 0}, {29, 160, 0}, {30, 254, 0}, {31, 255, 0}, {32, 255, 1}, {-1, 255, 1},
    };
    for (const auto& c : limits)
    {
        unsigned char v = 123;
        EXPECT_EQ(zevra_convert_speed_limit(c.code, &v), c.ret) << c.code;
        EXPECT_EQ(v, c.value) << c.code;
    }
}

TEST(ADASISv2Decoders, ProfileTypes)
{
    // An unknown code returns 1 and writes type 0. Codes 16 to 19 lead to types of a separate
    // range: type 17 is encoded as 19, but code 19 decodes to type 40.
    const struct { int code; unsigned short type; int ret; } shorts[] = {
        {0, 0, 1}, {1, 8, 0}, {8, 15, 0}, {9, 0, 1}, {16, 37, 0}, {19, 40, 0}, {20, 0, 1}, {-1, 0, 1},
    };
    for (const auto& c : shorts)
    {
        unsigned short t = 999;
        EXPECT_EQ(zevra_convert_profile_type_short(c.code, &t), c.ret) << c.code;
        EXPECT_EQ(t, c.type) << c.code;
    }
    // Codes 7 to 10 undo the encoder's table, including its changed order: type 5 is code 9 and
    // type 6 is code 8. The gap at 4 is an unknown code.
    const struct { int code; unsigned short type; int ret; } longs[] = {
        {0, 0, 1},  {1, 1, 0},  {2, 2, 0},   {3, 3, 0},   {4, 0, 1},   {7, 4, 0},  {8, 6, 0},
        {9, 5, 0},  {10, 7, 0}, {16, 33, 0}, {19, 36, 0}, {20, 0, 1},  {-5, 0, 1},
    };
    for (const auto& c : longs)
    {
        unsigned short t = 999;
        EXPECT_EQ(zevra_convert_profile_type_long(c.code, &t), c.ret) << c.code;
        EXPECT_EQ(t, c.type) << c.code;
    }
}

TEST(ADASISv2Decoders, ComputeValueRoundsHalfUpOnA16BitInput)
{
    // Computes code * numerator / denominator in whole numbers. The remainder decides the
    // rounding: 100 / 30 leaves 10, less than half of 30, so the result stays 3, while 200 / 30
    // leaves 20 and goes up to 7.
    EXPECT_EQ(compute_value(30, 100, 30), 100);
    EXPECT_EQ(compute_value(1, 100, 30), 3);       // remainder 10 of 30
    EXPECT_EQ(compute_value(2, 100, 30), 7);       // remainder 20 of 30
    EXPECT_EQ(compute_value(0x10005, 1, 1), 5);    // only the low 16 bits count
    // 0xFFFF counts as -1 in 16 bits, and -360 / 254 = -1.4 rounds to -1.
    EXPECT_EQ(compute_value(0xFFFF, 360, 254), -1);
    // A zero denominator gives 0 instead of a division fault.
    EXPECT_EQ(compute_value(5, 1, 0), 0);
}

// ---- Expected values ----

TEST(ADASISv2Expected, ValuesAReceiverReadsBack)
{
    // These values are what encoding followed by decoding leaves of the input. 53 km/h becomes
    // code 12 and then 55.
    EXPECT_EQ(zevra_expected_speedlimit(52), 50);
    EXPECT_EQ(zevra_expected_speedlimit(53), 55);
    EXPECT_EQ(zevra_expected_speedlimit(200), 160);
    EXPECT_EQ(zevra_expected_speedlimit(254), 254);
    EXPECT_EQ(zevra_expected_speed(9), 0);
    // 10 cm/s is coded as 65 and read as 20, while 9 is coded as 64 and read as 0, so the error
    // can reach half a step.
    EXPECT_EQ(zevra_expected_speed(10), 20);
    EXPECT_EQ(zevra_expected_speed(-1279), -1280);
    EXPECT_EQ(zevra_expected_speed(0x7FFF), 0x7FFF);
    EXPECT_EQ(zevra_expected_prob(100), 100);
    EXPECT_EQ(zevra_expected_prob(51), 50);
    EXPECT_EQ(zevra_expected_prob(101), 255);
    // 1266 ms gets the saturated code 254, which reads back as 254 * 5 = 1270.
    EXPECT_EQ(zevra_expected_age(1266), 1270u);
    EXPECT_EQ(zevra_expected_age(3), 5u);
    EXPECT_EQ(zevra_expected_age(0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(zevra_expected_heading(-179), -179);
    EXPECT_EQ(zevra_expected_heading(150), 150);
    EXPECT_EQ(zevra_expected_heading(-180), 0x7FFE);
    EXPECT_EQ(zevra_expected_heading(0x7FFF), 0x7FFF);
}

TEST(ADASISv2Expected, OffsetsAndPathIds)
{
    // The two families differ only once the input has passed the range: 10000 gives 10000 - 8192 =
    // 1808 in the first and 10000 - 8191 = 1809 in the second. Both give 0 for 8191, and 8191 for
    // the value of -1.
    const struct { unsigned int v; unsigned int ts; unsigned int mc; } offsets[] = {
        {0, 0, 0}, {8189, 8189, 8189}, {8190, 8190, 8190}, {8191, 0, 0}, {10000, 1808, 1809}, {0xFFFFFFFFu, 8191, 8191},
    };
    for (const auto& c : offsets)
    {
        EXPECT_EQ(zevra_expected_tsoffset(c.v), c.ts) << c.v;
        EXPECT_EQ(zevra_expected_mcoffset(c.v), c.mc) << c.v;
    }
    // Path numbers simply keep their low six bits, so 72 becomes 8 and -1 becomes 63.
    for (int v : {0, 8, 63, 64, 72, -1})
    {
        EXPECT_EQ(zevra_expected_tspathid(v), v & 0x3F);
        EXPECT_EQ(zevra_expected_mcpathid(v), v & 0x3F);
        EXPECT_EQ(zevra_expected_tssubpathid(v), v & 0x3F);
        EXPECT_EQ(zevra_expected_mcsubpathid(v), v & 0x3F);
    }
}

// ---- Value helpers ----

TEST(ADASISv2ValueHelpers, PointValues)
{
    EXPECT_EQ(zevra_trans_longtitude_toint(116.3), 2963000000u);
    EXPECT_EQ(zevra_trans_longtitude_toint(-180.0), 0u);
    EXPECT_EQ(zevra_trans_longtitude_toint(180.0), 3600000000u);
    EXPECT_EQ(zevra_trans_longtitude_toint(116.39999), 2963999900u);
    EXPECT_EQ(zevra_trans_latitude_toint(39.9), 1299000000u);
    EXPECT_EQ(zevra_trans_latitude_toint(-90.0), 0u);
    // (12.345 + 1000) * 100 is 101234.5, and the fraction is dropped, not rounded.
    EXPECT_EQ(zevra_trans_altitude_toint(12.345), 101234u);
    EXPECT_EQ(zevra_trans_altitude_toint(-1000.0), 0u);
    // Out of the 32-bit range: held at its ends, never undefined.
    EXPECT_EQ(zevra_trans_longtitude_toint(-181.0), 0u);
    EXPECT_EQ(zevra_trans_altitude_toint(1e9), 0xFFFFFFFFu);
    // NaN fails every ordered comparison, so holding a value at the range ends does not by itself
    // catch it, and converting it to an integer would be undefined.
    EXPECT_EQ(zevra_trans_latitude_toint(std::nan("")), 0u);
}

TEST(ADASISv2ValueHelpers, SlopeHeadingAndCurve)
{
    // Ten codes for one unit of slope around a centre of 511: 12.34 gives 511 + 123.4, cut to 634,
    // and -51.1 lands exactly on 0.
    const struct { double x; int code; } slopes[] = {{0, 511}, {10, 611}, {-10, 411}, {0.5, 516}, {-51.1, 0}, {12.34, 634}};
    for (const auto& c : slopes)
        EXPECT_EQ(zevra_trans_slope(c.x), c.code) << c.x;

    // One code is about 1.417 degrees and the fraction is dropped: 359.9 gives 253, not 254. A
    // negative angle is first turned into 0 to 360.
    const struct { double x; int code; } headings[] = {{0, 0}, {1.417, 1}, {-1, 253}, {90, 63}, {359.9, 253}};
    for (const auto& c : headings)
        EXPECT_EQ(zevra_trans_heading(c.x), c.code) << c.x;

    // Mirrored around 511: 0.001 gives 82 above and -0.001 gives 82 below. The steps grow with the
    // curvature, as the first 0.0001 takes 10 codes but going from 0.05 to 0.1 takes only 63.
    // Beyond the ends the code is held at 0 or 1022.
    const struct { double x; int code; } curves[] = {
        {0, 511},     {0.0001, 521}, {-0.0001, 501}, {0.00064, 575}, {0.001, 593}, {-0.001, 429},
        {0.002, 641}, {0.005, 709},  {0.01, 769},    {0.03, 862},    {0.05, 910},  {0.1, 973},
        {-0.1, 49},   {0.1619, 1021}, {0.16192, 1022}, {0.165, 1022}, {0.2, 1022}, {-0.2, 0},
    };
    for (const auto& c : curves)
        EXPECT_EQ(zevra_trans_curve(c.x), c.code) << c.x;
}

// ---- The two 32-bit values ----

TEST(ADASISv2Packers, TrafficSign)
{
    av2_profilelong_trafficsign sign;
    sign.sign_type = 0x12;
    sign.sign_value = 0x34;
    sign.sign_position = 2;
    unsigned int value = 0;
    ASSERT_EQ(zevra_encode_trafficsign(&sign, &value), 0);
    // The type fills the top byte and the value the next one. The position lies in bits 3 to 1, so
    // 2 shows up as 4.
    EXPECT_EQ(value, 0x12340004u);

    // Every field at its widest; bit 0 stays 0.
    sign.sign_type = 0xAB;
    sign.sign_value = 0xCD;
    sign.reserved_0 = 0xF;
    sign.reserved_1 = 3;
    sign.reserved_2 = 3;
    sign.reserved_3 = 0xF;
    sign.sign_position = 7;
    ASSERT_EQ(zevra_encode_trafficsign(&sign, &value), 0);
    EXPECT_EQ(value, 0xABCDFFFEu);

    // Wider values keep their low bits.
    av2_profilelong_trafficsign wide;
    wide.sign_type = 0x1FE;
    wide.reserved_1 = 5;
    wide.sign_position = 9;
    ASSERT_EQ(zevra_encode_trafficsign(&wide, &value), 0);
    // Type 0x1FE keeps 0xFE, the reserved 5 keeps 1 at bit 10 (0x400), and position 9 keeps 1 at
    // bit 1 (0x2).
    EXPECT_EQ(value, 0xFE000402u);

    EXPECT_EQ(zevra_encode_trafficsign(nullptr, &value), 1);
    EXPECT_EQ(zevra_encode_trafficsign(&sign, nullptr), 1);
}

TEST(ADASISv2Packers, ExtendedLane)
{
    av2_profilelong_extended_lane lane;
    lane.lane_number = 3;
    lane.marking = 0x5A;
    lane.lane_kind = 5;
    unsigned int value = 0;
    ASSERT_EQ(zevra_encode_extendedlane(&lane, &value), 0);
    // The lane number is the top four bits, the marking 0x5A lies in bits 15 to 8 and the lane
    // kind 5 in bits 7 to 4.
    EXPECT_EQ(value, 0x30005A50u);

    lane.lane_number = 0x1F;  // 4 bits: 0xF
    lane.reserved_0 = 0xF;
    lane.reserved_1 = 0xF;
    lane.reserved_2 = 0xF;
    lane.marking = 0xFF;
    lane.lane_kind = 0xF;
    lane.reserved_3 = 7;
    lane.reserved_4 = 1;
    ASSERT_EQ(zevra_encode_extendedlane(&lane, &value), 0);
    // Together the fields cover the full 32 bits, so a field placed wrongly or cut too short would
    // leave a zero.
    EXPECT_EQ(value, 0xFFFFFFFFu);

    EXPECT_EQ(zevra_encode_extendedlane(nullptr, &value), 1);
}

// ---- Frames ----

TEST(ADASISv2Frames, PositionBytes)
{
    av2_position_t pos;
    pos.path_index = 9;
    pos.offset = 0x1234;
    pos.position_index = 2;
    pos.age = 0xFFFFFFFFu;
    pos.speed = 8000;
    pos.relative_heading = -90;
    pos.position_probability = 75;
    pos.position_confidence = 5;
    pos.current_lane = 3;
    Bytes b{};
    ASSERT_EQ(zevra_encode_position_msg(&pos, b.data()), 0);
    // Type 1 in the top three bits and 0x12 of the offset make 0x32. 0xAD is index 2, probability
    // code 22 and the top bit of age 511. 0x57 is confidence 5, lane 3 and the top bit of speed
    // code 464, whose low byte is 0xD0; heading code 190 is 0xBE.
    EXPECT_EQ(WithoutCounter(b), (Bytes{0x32, 0x34, 0x09, 0xAD, 0xFF, 0x57, 0xD0, 0xBE}));
}

TEST(ADASISv2Frames, SegmentBytes)
{
    av2_segment_t seg;
    seg.path_index = 5;
    seg.offset = 1234;
    seg.msg_flag = 1;
    seg.functional_road_class = 3;
    seg.form_of_way = 10;
    seg.effective_speed_limit = 52;
    seg.speed_limit_type = 2;
    seg.lanes_driving_direction = 3;
    seg.lanes_opposite_direction = 2;
    seg.tunnel = 1;
    seg.bridge = 2;
    seg.plain_link = 3;
    seg.road_flag = 1;
    seg.route_flag = 2;
    seg.complex_intersection = 1;
    seg.relative_probability = 50;
    Bytes b{};
    ASSERT_EQ(zevra_encode_segment_msg(&seg, b.data()), 0);
    // Offset 1234 is 0x4D2, so type 2 and the 4 share the first byte as 0x44. The limit 52 and the
    // probability 50 go in as their codes 11 and 15, not as the input numbers.
    EXPECT_EQ(WithoutCounter(b), (Bytes{0x44, 0xD2, 0x05, 0x95, 0x7B, 0x9A, 0x5A, 0x73}));
}

TEST(ADASISv2Frames, StubBytes)
{
    av2_stub_t stub;
    stub.path_index = 63;
    stub.offset = 8189;
    stub.msg_flag = 1;
    stub.sub_path_index = 42;
    stub.turn_angle = 150;
    stub.relative_probability = 100;
    stub.form_of_way = 15;
    stub.lanes_driving_direction = 7;
    stub.lanes_opposite_direction = 3;
    stub.complex_intersection = 3;
    stub.stub_flag_a = 2;
    stub.stub_flag_b = 1;
    stub.route_flag = 1;
    stub.functional_road_class = 7;
    Bytes b{};
    ASSERT_EQ(zevra_encode_stub_msg(&stub, b.data()), 0);
    // Offset 8189 is 0x1FFD, which with type 3 fills the first two bytes as 0x7F and 0xFD. The
    // turn angle of 150 degrees is the 0x6A, code 106, in byte 6.
    EXPECT_EQ(WithoutCounter(b), (Bytes{0x7F, 0xFD, 0x3F, 0xA9, 0xF7, 0x7F, 0x6A, 0xDF}));
}

TEST(ADASISv2Frames, ProfileShortBytes)
{
    av2_profile_t first;
    first.path_index = 2;
    first.offset = 300;
    first.profile_type = 11;
    first.control_flag = 1;
    first.msg_flag = 1;
    first.value = 683;
    first.accuracy = 3;
    av2_profile_t second = first;
    second.offset = 400;
    second.value = 341;
    // The second point's flags and accuracy differ from the first's, so the bytes prove that the
    // frame takes them from the first point.
    second.control_flag = 0;
    second.msg_flag = 0;
    second.accuracy = 0;
    Bytes b{};
    ASSERT_EQ(zevra_encode_profile_short_msg(&first, &second, b.data()), 0);
    // 0x25 is type code 4, then control flag 1, a zero bit and message flag 1. The last four bytes
    // are accuracy 3 in two bits, distance 400 - 300 = 100 in ten, then 683 and 341 in ten bits
    // each.
    EXPECT_EQ(WithoutCounter(b), (Bytes{0x81, 0x2C, 0x02, 0x25, 0xC6, 0x4A, 0xAD, 0x55}));
}

TEST(ADASISv2Frames, ProfileLongBytes)
{
    av2_profile_long_t profile;
    profile.path_index = 1;
    profile.offset = 8;
    profile.profile_type = 6;
    profile.control_flag = 1;
    profile.value = 0xDEADBEEFu;
    Bytes b{};
    ASSERT_EQ(zevra_encode_profile_long_msg(&profile, b.data()), 0);
    // 0x44 is type code 8 in five bits followed by the control flag. The value follows with its
    // highest byte first.
    EXPECT_EQ(WithoutCounter(b), (Bytes{0xA0, 0x08, 0x01, 0x44, 0xDE, 0xAD, 0xBE, 0xEF}));
}

TEST(ADASISv2Frames, MetadataBytes)
{
    // The record comes from the shared test header, so a change to it there changes the bytes
    // expected here.
    const av2_metadata_t md = hptest::ProviderMetadata();
    Bytes b{};
    ASSERT_EQ(zevra_encode_metadata_msg(&md, b.data()), 0);
    EXPECT_EQ(WithoutCounter(b), (Bytes{0xD8, 0x9C, 0x26, 0x01, 0xAA, 0x60, 0x93, 0x00}));
}

TEST(ADASISv2Frames, WideFieldsKeepTheirLowBits)
{
    av2_position_t pos;
    pos.path_index = 72;
    pos.offset = 0x2234;
    pos.position_index = 6;
    pos.position_confidence = 9;
    pos.current_lane = -1;
    Bytes b{};
    ASSERT_EQ(zevra_encode_position_msg(&pos, b.data()), 0);
    // Path 72 keeps 8, offset 0x2234 loses its top bit and gives 0x0234, and index 6 keeps 2. 0x1E
    // is confidence 9 cut to 1 and lane -1 cut to 7. The 0x40 is the default speed 0 as code 64.
    EXPECT_EQ(WithoutCounter(b), (Bytes{0x22, 0x34, 0x08, 0x80, 0x00, 0x1E, 0x40, 0x00}));

    av2_metadata_t md;
    md.country_code = 1024 + 5;
    md.map_year = 64 + 3;
    md.region_code = 0x8101;
    md.hardware_version = 512 + 7;
    md.protocol_minor = 16 + 1;
    md.map_provider = 9;
    md.driving_side = 2;
    md.speed_units = 3;
    ASSERT_EQ(zevra_encode_metadata_msg(&md, b.data()), 0);
    // Country 1029 keeps 5, hardware version 519 keeps 7 and region 0x8101 keeps 0x0101. The top
    // bit of that byte belongs to the driving side, whose 2 is cut to 0. The final 0x11 is speed
    // unit 1 and minor version 1.
    EXPECT_EQ(WithoutCounter(b), (Bytes{0xC4, 0x05, 0x00, 0x07, 0x01, 0x01, 0x03, 0x11}));
}

TEST(ADASISv2Frames, NullArgumentsWriteNothing)
{
    Bytes b;
    // A pattern that is not zero, so an encoder that cleared the buffer before checking its
    // arguments would be noticed.
    b.fill(0xAA);
    av2_position_t pos;
    av2_profile_t profile;
    EXPECT_EQ(zevra_encode_position_msg(nullptr, b.data()), 1);
    EXPECT_EQ(zevra_encode_position_msg(&pos, nullptr), 1);
    EXPECT_EQ(zevra_encode_segment_msg(nullptr, b.data()), 1);
    EXPECT_EQ(zevra_encode_stub_msg(nullptr, b.data()), 1);
    EXPECT_EQ(zevra_encode_profile_short_msg(&profile, nullptr, b.data()), 1);
    EXPECT_EQ(zevra_encode_profile_long_msg(nullptr, b.data()), 1);
    EXPECT_EQ(zevra_encode_metadata_msg(nullptr, b.data()), 1);
    Bytes untouched;
    untouched.fill(0xAA);
    EXPECT_EQ(b, untouched);
}

// Distance of a PROFILE SHORT frame from the offsets of its two points.
TEST(ADASISv2Frames, ProfileShortDistance)
{
    // The distance is second minus first, held to 0 to 1023: 1122 - 100 fits, 1600 - 100 = 1500
    // becomes 1023, and a second point that is behind or has offset -1 gives 0.
    const struct { int first; int second; uint32_t distance; } cases[] = {
        {0, 476, 476},     {100, 1122, 1022}, {100, 1123, 1023}, {100, 1600, 1023},
        {0, 8189, 1023},   {100, -1, 0},      {500, 400, 0},     {7, 7, 0},
    };
    for (const auto& c : cases)
    {
        av2_profile_t first;
        first.profile_type = 8;
        first.offset = c.first;
        av2_profile_t second = first;
        second.offset = c.second;
        Bytes b{};
        ASSERT_EQ(zevra_encode_profile_short_msg(&first, &second, b.data()), 0);
        // The array must have room for as many values as the layout has fields, since
        // AV2UnpackFields writes one for each.
        uint32_t fields[AV2_PS_FIELDS];
        AV2UnpackFields(g_av2ProfileShortLayout, b.data(), fields);
        EXPECT_EQ(fields[AV2_PS_DISTANCE], c.distance) << c.first << " to " << c.second;
        EXPECT_EQ(fields[AV2_F_OFFSET], uint32_t(c.first));
    }
}

TEST(ADASISv2Frames, ProfileShortRefusesMismatchedPairs)
{
    av2_profile_t first;
    first.profile_type = 9;
    first.path_index = 3;
    first.offset = 10;

    // The third case breaks both rules and expects the message about types, so the type check
    // comes first and only one line is printed.
    const struct { unsigned short type; int path; const char* line; } cases[] = {
        {10, 3, "Error: Short profiles with different types\n"},
        {9, 4, "Error: Short profiles with different pathids\n"},
        {10, 4, "Error: Short profiles with different types\n"},
    };
    for (const auto& c : cases)
    {
        av2_profile_t second = first;
        second.profile_type = c.type;
        second.path_index = c.path;
        Bytes b;
        b.fill(0xAA);
        // Created right before the call and stopped before the comparison, so it holds just the
        // line printed by this one refusal.
        testsupport::OutputCapture out;
        EXPECT_EQ(zevra_encode_profile_short_msg(&first, &second, b.data()), 1);
        EXPECT_EQ(out.Stop(), c.line);
        Bytes untouched;
        untouched.fill(0xAA);
        EXPECT_EQ(b, untouched) << "nothing is written";
    }

    // Types that differ inside but share a code (both unknown: 0) are a pair.
    av2_profile_t a = first;
    a.profile_type = 7;
    av2_profile_t b = first;
    b.profile_type = 20;
    Bytes frame{};
    EXPECT_EQ(zevra_encode_profile_short_msg(&a, &b, frame.data()), 0);
}

TEST(ADASISv2Frames, RefusedProfileShortStillAdvancesItsCounter)
{
    av2_profile_t first;
    first.profile_type = 8;
    av2_profile_t other = first;
    other.path_index = 1;
    Bytes b1{};
    Bytes b2{};
    testsupport::OutputCapture out;
    ASSERT_EQ(zevra_encode_profile_short_msg(&first, &first, b1.data()), 0);
    ASSERT_EQ(zevra_encode_profile_short_msg(&first, &other, b2.data()), 1);
    // If the first frame carries counter n, the refused call uses up n + 1 and this one carries n
    // + 2, modulo 4. A receiver would see the gap.
    ASSERT_EQ(zevra_encode_profile_short_msg(&first, &first, b2.data()), 0);
    out.Stop();
    EXPECT_EQ(Counter(b2), (Counter(b1) + 2) % 4);
}

TEST(ADASISv2Frames, EachKindCountsOnItsOwn)
{
    av2_segment_t seg;
    av2_stub_t stub;
    Bytes s0{};
    Bytes s1{};
    Bytes t0{};
    Bytes t1{};
    // The calls are interleaved on purpose: with one common counter the second SEGMENT would be
    // three steps after the first and not one.
    ASSERT_EQ(zevra_encode_segment_msg(&seg, s0.data()), 0);
    ASSERT_EQ(zevra_encode_stub_msg(&stub, t0.data()), 0);
    ASSERT_EQ(zevra_encode_stub_msg(&stub, t1.data()), 0);
    ASSERT_EQ(zevra_encode_segment_msg(&seg, s1.data()), 0);
    EXPECT_EQ(Counter(s1), (Counter(s0) + 1) % 4);
    EXPECT_EQ(Counter(t1), (Counter(t0) + 1) % 4);
}

// ---- The layout tables against the DBC file ----

// The file the program ships, as the build places it beside the executable.
DBCIterator ShippedDbc()
{
    return DBCIterator(std::string(TAVRIN_BIN_DIR) + "/200v2.0.3-D2.2-ADASIS_v2_Specification.0.dbc");
}

// Checks every named field of layout against the DBC signal of that name,
// with its start bit moved by iByteShift bytes; returns the names checked.
std::set<std::string> CheckFields(const AV2Layout& layout, const Message& msg, int iByteShift)
{
    std::map<std::string, const Signal*> signals;
    for (const Signal& sig : msg)
        signals[sig.getName()] = &sig;
    std::set<std::string> checked;
    for (size_t i = 0; i < layout.nFields; ++i)
    {
        const AV2Field& f = layout.pFields[i];
        // Fields without a signal name have no counterpart in the DBC file and are not reported as
        // checked.
        if (f.szSignal == nullptr)
            continue;
        const auto it = signals.find(f.szSignal);
        if (it == signals.end())
        {
            ADD_FAILURE() << msg.getName() << " lacks " << f.szSignal;
            continue;
        }
        // The start bit of a big-endian signal is its highest bit. Layouts of the 32-bit profile
        // value count from its own first byte, so a shift of 4 moves their byte 1 to frame byte 5,
        // bits 40 to 47.
        EXPECT_EQ(it->second->getStartbit(), (f.ucByte + iByteShift) * 8 + f.ucBit) << f.szSignal;
        EXPECT_EQ(it->second->getLength(), f.ucWidth) << f.szSignal;
        EXPECT_EQ(it->second->getByteOrder(), 0) << f.szSignal << " is big-endian";
        checked.insert(f.szSignal);
    }
    return checked;
}

TEST(ADASISv2Layout, EveryFieldIsTheDbcSignalOfItsName)
{
    // Kept in a named variable for the whole test, because the map below points at its messages.
    const DBCIterator dbc = ShippedDbc();
    std::map<std::string, const Message*> messages;
    for (const Message& msg : dbc)
        messages[msg.getName()] = &msg;

    for (uint32_t type = AV2_MSG_POSITION; type <= AV2_MSG_METADATA; ++type)
    {
        const AV2Layout* layout = AV2FrameLayout(type);
        ASSERT_NE(layout, nullptr);
        // Has to stop the test here, since looking up an absent name with operator[] would insert
        // a null pointer and the next line dereferences it.
        ASSERT_EQ(messages.count(layout->szMessage), 1u) << layout->szMessage;
        const Message& msg = *messages[layout->szMessage];
        std::set<std::string> checked = CheckFields(*layout, msg, 0);
        if (type == AV2_MSG_PROFILE_LONG)
        {
            // The 32-bit value: the DBC file splits it by profile type.
            const std::set<std::string> sign = CheckFields(g_av2TrafficSignLayout, msg, 4);
            const std::set<std::string> lane = CheckFields(g_av2ExtendedLaneLayout, msg, 4);
            checked.insert(sign.begin(), sign.end());
            checked.insert(lane.begin(), lane.end());
            const AV2Field& value = layout->pFields[AV2_PL_VALUE];
            for (const Signal& sig : msg)
            {
                // Only signals that cover the whole value are handled here. They share the same 32
                // bits, so one start position is right for all of them.
                if (sig.getLength() != 32)
                    continue;
                EXPECT_EQ(sig.getStartbit(), value.ucByte * 8 + value.ucBit) << sig.getName();
                checked.insert(sig.getName());
            }
        }
        // The reverse direction: CheckFields finds fields without a signal, and this loop finds
        // signals that no field covers.
        for (const Signal& sig : msg)
            EXPECT_EQ(checked.count(sig.getName()), 1u) << msg.getName() << "." << sig.getName() << " has no field";
    }
    EXPECT_EQ(AV2FrameLayout(0), nullptr);
    EXPECT_EQ(AV2FrameLayout(7), nullptr);
}

TEST(ADASISv2Layout, UnpackReadsBackWhatPackWrote)
{
    for (const AV2Layout* layout : {&g_av2PositionLayout, &g_av2SegmentLayout, &g_av2StubLayout,
                                    &g_av2ProfileShortLayout, &g_av2ProfileLongLayout, &g_av2MetadataLayout,
                                    &g_av2TrafficSignLayout, &g_av2ExtendedLaneLayout})
    {
        // Every field at all ones: the frame is all ones where fields lie.
        uint32_t in[32];
        uint32_t out[32];
        // Must come before the loops, as the two arrays have room for 32 fields.
        ASSERT_LE(layout->nFields, 32u);
        unsigned bits = 0;
        for (size_t i = 0; i < layout->nFields; ++i)
        {
            // All ones go in even for narrow fields, so the packer has to cut each value to its
            // width itself.
            in[i] = 0xFFFFFFFFu;
            bits += layout->pFields[i].ucWidth;
        }
        unsigned char data[8];
        // The buffer is not cleared beforehand, so the packer must also write zeros where no field
        // lies.
        AV2PackFields(*layout, in, data);
        AV2UnpackFields(*layout, data, out);
        unsigned ones = 0;
        for (unsigned b = 0; b < layout->ucBytes; ++b)
            for (unsigned char v = data[b]; v != 0; v &= static_cast<unsigned char>(v - 1))
                ++ones;
        // Equal counts show that no fields overlap, since bits shared by two fields would be
        // counted twice in the widths but once in the data. Layouts of a 32-bit value may have no
        // message name.
        EXPECT_EQ(ones, bits) << (layout->szMessage ? layout->szMessage : "value");
        for (size_t i = 0; i < layout->nFields; ++i)
        {
            const unsigned w = layout->pFields[i].ucWidth;
            // A full 32-bit field is treated apart because shifting a 32-bit number by 32 is
            // undefined. A width of 13 gives 8191.
            EXPECT_EQ(out[i], w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1u) << i;
        }
    }
}

}  // namespace
