/*
 * Turns horizon records into packed ADASIS v2 frames and turns single field codes back into
 * values. An encoder checks its pointers, advances its own counter, copies the record with the
 * values replaced by codes, fills an array indexed by field and lets AV2PackFields lay it out;
 * metadata skips the conversion step. The zevra_convert_* decoders reverse the value codes, and
 * the zevra_expected_* functions for values run both directions to tell what a receiver will see
 * after rounding. The counters are plain statics, so one encoder must not run on two threads at
 * once.
 */
#include "HorizonProvider/ADASISv2Codec.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "HorizonProvider/ADASISv2FrameLayout.h"

namespace {

// Effective speed limits in km/h; the code is the index. The encoder looks
// codes up in the first name, the decoders in the second.
const unsigned char ppt_effectiveSpeedLimitDescription[32] = {
    0,  5,  7,  10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70,
    75, 80, 85, 90, 95, 100, 105, 110, 115, 120, 130, 140, 150, 160, 254, 255};
// A reference to the same array, so both directions work from one table.
const unsigned char (&effectiveSpeedLimitDescription)[32] = ppt_effectiveSpeedLimitDescription;

// The highest code of a real limit (160 km/h).
constexpr unsigned char kTopLimitCode = 29;
// The largest distance a PROFILE SHORT frame can carry, in metres.
constexpr int kMaxShortDistance = 1023;

// Truncation toward zero into the range of the result: NaN gives 0, values
// beyond the range its nearer end.
unsigned int TruncToUInt(double d)
{
    // Written as a negation so that NaN, for which every comparison is false, lands here too.
    // Converting an out-of-range double to an integer is undefined, hence the checks before the
    // cast.
    if (!(d >= 0.0))
        return 0;
    if (d >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<unsigned int>(d);
}

int TruncToInt(double d)
{
    if (std::isnan(d))
        return 0;
    // Both limits of a 32-bit int are exact as doubles, so these comparisons lose nothing.
    if (d <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (d >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(d);
}

// Bytes 0-2 of the first five kinds.
void SetHead(uint32_t* pValues, uint32_t uiType, int32_t iOffset, uint8_t ucCounter, int32_t iPathIndex)
{
    pValues[AV2_F_MSG_TYPE] = uiType;
    // A negative offset wraps modulo 2^32: -1 becomes 0xFFFFFFFF.
    pValues[AV2_F_OFFSET] = static_cast<uint32_t>(iOffset);
    pValues[AV2_F_CYCLIC_COUNTER] = ucCounter;
    pValues[AV2_F_PATH_INDEX] = static_cast<uint32_t>(iPathIndex);
}

// One band of zevra_trans_curve: base code and step, signed like x.
int getvalue(double x, int base, int step)
{
    // 511 is the code of a straight road and the base moves away from it on the side of x. With
    // base 32 and step 2, 0.001 gives 32 + 50 + 511 = 593 and -0.001 gives -32 - 50 + 511 = 429,
    // the same distance from 511.
    return base * (x < 0 ? -1 : 1) + TruncToInt(1e5 * x / step) + 511;
}

void PrintLine(const char* szText)
{
    std::printf("%s\n", szText);
    std::fflush(stdout);
}

}  // namespace

// ---- Encoders ----

int zevra_encode_position_msg(const av2_position_t* pPosition, unsigned char* data)
{
    static uint8_t s_ucCounter = 0;
    if (pPosition == nullptr || data == nullptr)
        return 1;
    // Advanced only after the null check, so a refused call uses up no number. The first frame
    // carries 1, and the counter wraps from 255 to 0.
    ++s_ucCounter;
    av2_position_t pos;
    // Conversion goes into a local copy; the caller's record keeps its values.
    zevra_uconversion_position(pPosition, &pos);

    // Starts uninitialised: each field of the layout has to be set before AV2PackFields reads the
    // array. The same holds for the arrays of the other encoders.
    uint32_t v[AV2_POS_FIELDS];
    SetHead(v, AV2_MSG_POSITION, pos.offset, s_ucCounter, pos.path_index);
    v[AV2_POS_POSITION_INDEX] = pos.position_index;
    v[AV2_POS_PROBABILITY] = pos.position_probability;
    v[AV2_POS_AGE] = pos.age;
    v[AV2_POS_CONFIDENCE] = pos.position_confidence;
    v[AV2_POS_CURRENT_LANE] = static_cast<uint32_t>(pos.current_lane);
    v[AV2_POS_SPEED] = static_cast<uint32_t>(pos.speed);
    v[AV2_POS_HEADING] = static_cast<uint32_t>(pos.relative_heading);
    AV2PackFields(g_av2PositionLayout, v, data);
    return 0;
}

int zevra_encode_segment_msg(const av2_segment_t* pSegment, unsigned char* data)
{
    static uint8_t s_ucCounter = 0;
    if (pSegment == nullptr || data == nullptr)
        return 1;
    ++s_ucCounter;
    av2_segment_t seg;
    // Only the speed limit and the probability become codes here; the other members go into the
    // frame as the caller set them.
    zevra_uconversion_segment(pSegment, &seg);

    uint32_t v[AV2_SEG_FIELDS];
    SetHead(v, AV2_MSG_SEGMENT, seg.offset, s_ucCounter, seg.path_index);
    v[AV2_SEG_BRIDGE] = static_cast<uint32_t>(seg.bridge);
    v[AV2_SEG_TUNNEL] = static_cast<uint32_t>(seg.tunnel);
    v[AV2_SEG_ROAD_FLAG] = static_cast<uint32_t>(seg.road_flag);
    v[AV2_SEG_MSG_FLAG] = static_cast<uint32_t>(seg.msg_flag);
    v[AV2_SEG_PROBABILITY] = seg.relative_probability;
    v[AV2_SEG_ROAD_CLASS] = static_cast<uint32_t>(seg.functional_road_class);
    v[AV2_SEG_ROUTE_FLAG] = static_cast<uint32_t>(seg.route_flag);
    v[AV2_SEG_COMPLEX_INTERSECTION] = static_cast<uint32_t>(seg.complex_intersection);
    v[AV2_SEG_FORM_OF_WAY] = static_cast<uint32_t>(seg.form_of_way);
    v[AV2_SEG_SPEED_LIMIT] = seg.effective_speed_limit;
    v[AV2_SEG_SPEED_LIMIT_TYPE] = static_cast<uint32_t>(seg.speed_limit_type);
    v[AV2_SEG_PLAIN_LINK] = static_cast<uint32_t>(seg.plain_link);
    v[AV2_SEG_LANES_OPPOSITE] = static_cast<uint32_t>(seg.lanes_opposite_direction);
    v[AV2_SEG_LANES_DRIVING] = static_cast<uint32_t>(seg.lanes_driving_direction);
    AV2PackFields(g_av2SegmentLayout, v, data);
    return 0;
}

int zevra_encode_stub_msg(const av2_stub_t* pStub, unsigned char* data)
{
    static uint8_t s_ucCounter = 0;
    if (pStub == nullptr || data == nullptr)
        return 1;
    ++s_ucCounter;
    av2_stub_t stub;
    // Converts the probability and the turn angle, the latter with the same code as a heading.
    zevra_uconversion_stub(pStub, &stub);

    uint32_t v[AV2_STUB_FIELDS];
    SetHead(v, AV2_MSG_STUB, stub.offset, s_ucCounter, stub.path_index);
    v[AV2_STUB_SUB_PATH_INDEX] = static_cast<uint32_t>(stub.sub_path_index);
    v[AV2_STUB_MSG_FLAG] = static_cast<uint32_t>(stub.msg_flag);
    v[AV2_STUB_PROBABILITY] = stub.relative_probability;
    v[AV2_STUB_ROAD_CLASS] = static_cast<uint32_t>(stub.functional_road_class);
    v[AV2_STUB_ROUTE_FLAG] = static_cast<uint32_t>(stub.route_flag);
    v[AV2_STUB_COMPLEX_INTERSECTION] = static_cast<uint32_t>(stub.complex_intersection);
    v[AV2_STUB_FORM_OF_WAY] = static_cast<uint32_t>(stub.form_of_way);
    v[AV2_STUB_TURN_ANGLE] = static_cast<uint32_t>(stub.turn_angle);
    v[AV2_STUB_FLAG_B] = static_cast<uint32_t>(stub.stub_flag_b);
    v[AV2_STUB_FLAG_A] = static_cast<uint32_t>(stub.stub_flag_a);
    v[AV2_STUB_LANES_OPPOSITE] = static_cast<uint32_t>(stub.lanes_opposite_direction);
    v[AV2_STUB_LANES_DRIVING] = static_cast<uint32_t>(stub.lanes_driving_direction);
    AV2PackFields(g_av2StubLayout, v, data);
    return 0;
}

int zevra_encode_profile_short_msg(const av2_profile_t* pFirst, const av2_profile_t* pSecond, unsigned char* data)
{
    static uint8_t s_ucCounter = 0;
    if (pFirst == nullptr || pSecond == nullptr || data == nullptr)
        return 1;
    // A pair refused below for its type or path has already used up a counter value.
    ++s_ucCounter;
    av2_profile_t first;
    av2_profile_t second;
    zevra_uconversion_profileshort(pFirst, &first);
    zevra_uconversion_profileshort(pSecond, &second);
    // One frame has room for a single type and a single path, so both points must share them. The
    // converted codes are compared, not the types given.
    if (first.profile_type != second.profile_type)
    {
        PrintLine("Error: Short profiles with different types");
        return 1;
    }
    if (first.path_index != second.path_index)
    {
        PrintLine("Error: Short profiles with different pathids");
        return 1;
    }

    // Whole metres from the first point to the second. A distance beyond the
    // 10 bits of its field goes out as the largest one the field holds, and a
    // second point behind the first as 0, never as the low bits of the
    // difference (1500 m must not reach the receiver as 476 m).
    int64_t distance = second.offset == -1 ? 0 : int64_t(second.offset) - int64_t(first.offset);
    // The subtraction is done in 64 bits, where two 32-bit offsets cannot overflow. A second
    // offset of -1 stands for no position and counts as distance 0.
    if (distance < 0)
        distance = 0;
    else if (distance > kMaxShortDistance)
        distance = kMaxShortDistance;

    uint32_t v[AV2_PS_FIELDS];
    SetHead(v, AV2_MSG_PROFILE_SHORT, first.offset, s_ucCounter, first.path_index);
    // Flags and accuracy come from the first point; the second adds only its distance and its
    // value.
    v[AV2_PS_PROFILE_TYPE] = first.profile_type;
    v[AV2_PS_CONTROL_FLAG] = static_cast<uint32_t>(first.control_flag);
    v[AV2_PS_MSG_FLAG] = static_cast<uint32_t>(first.msg_flag);
    v[AV2_PS_ACCURACY] = first.accuracy;
    v[AV2_PS_DISTANCE] = static_cast<uint32_t>(distance);
    v[AV2_PS_VALUE0] = first.value;
    v[AV2_PS_VALUE1] = second.value;
    AV2PackFields(g_av2ProfileShortLayout, v, data);
    return 0;
}

int zevra_encode_profile_long_msg(const av2_profile_t* pProfile, unsigned char* data)
{
    static uint8_t s_ucCounter = 0;
    if (pProfile == nullptr || data == nullptr)
        return 1;
    ++s_ucCounter;
    av2_profile_t profile;
    // Only the profile type is converted. The 32-bit value is packed as given, so a traffic sign
    // or extended lane must already have been built by its own encoder below.
    zevra_uconversion_profilelong(pProfile, &profile);

    uint32_t v[AV2_PL_FIELDS];
    SetHead(v, AV2_MSG_PROFILE_LONG, profile.offset, s_ucCounter, profile.path_index);
    v[AV2_PL_PROFILE_TYPE] = profile.profile_type;
    v[AV2_PL_CONTROL_FLAG] = static_cast<uint32_t>(profile.control_flag);
    v[AV2_PL_MSG_FLAG] = static_cast<uint32_t>(profile.msg_flag);
    v[AV2_PL_VALUE] = profile.value;
    AV2PackFields(g_av2ProfileLongLayout, v, data);
    return 0;
}

int zevra_encode_metadata_msg(const av2_metadata_t* pMetadata, unsigned char* data)
{
    static uint8_t s_ucCounter = 0;
    if (pMetadata == nullptr || data == nullptr)
        return 1;
    ++s_ucCounter;
    // No conversion takes place, so the record is read directly and its members must already be
    // field codes.
    const av2_metadata_t& md = *pMetadata;

    uint32_t v[AV2_MD_FIELDS];
    // SetHead is not used because this kind has no offset and no path index, and its counter has a
    // field index of its own.
    v[AV2_MD_MSG_TYPE] = AV2_MSG_METADATA;
    v[AV2_MD_MAP_PROVIDER] = static_cast<uint32_t>(md.map_provider);
    v[AV2_MD_COUNTRY_CODE] = md.country_code;
    v[AV2_MD_CYCLIC_COUNTER] = s_ucCounter;
    v[AV2_MD_PROTOCOL_MAJOR] = md.protocol_major;
    v[AV2_MD_PROTOCOL_SUB] = md.protocol_sub;
    v[AV2_MD_HARDWARE_VERSION] = md.hardware_version;
    v[AV2_MD_DRIVING_SIDE] = static_cast<uint32_t>(md.driving_side);
    v[AV2_MD_REGION_CODE] = md.region_code;
    v[AV2_MD_MAP_QUARTER] = md.map_quarter;
    v[AV2_MD_MAP_YEAR] = md.map_year;
    v[AV2_MD_SPEED_UNITS] = static_cast<uint32_t>(md.speed_units);
    v[AV2_MD_PROTOCOL_MINOR] = md.protocol_minor;
    AV2PackFields(g_av2MetadataLayout, v, data);
    return 0;
}

// ---- The two 32-bit PROFILE LONG values ----

namespace {

unsigned int BigEndianValue(const unsigned char* pBytes)
{
    // The first packed byte becomes the highest: 12 34 56 78 (hex) gives 0x12345678. The casts
    // matter, since a byte of 0x80 or more shifted by 24 as a signed int would overflow.
    return (unsigned int)pBytes[0] << 24 | (unsigned int)pBytes[1] << 16 | (unsigned int)pBytes[2] << 8 | pBytes[3];
}

}  // namespace

// Packs the sign into four bytes through its layout table and reads them back as one number for
// the value of a PROFILE LONG record. On a null argument it returns 1 and leaves *value untouched.
int zevra_encode_trafficsign(const av2_profilelong_trafficsign* pSign, unsigned int* value)
{
    if (pSign == nullptr || value == nullptr)
        return 1;
    uint32_t v[AV2_TS_FIELDS];
    v[AV2_TS_SIGN_TYPE] = static_cast<uint32_t>(pSign->sign_type);
    v[AV2_TS_SIGN_VALUE] = pSign->sign_value;
    v[AV2_TS_RESERVED_0] = pSign->reserved_0;
    v[AV2_TS_RESERVED_1] = pSign->reserved_1;
    v[AV2_TS_RESERVED_2] = pSign->reserved_2;
    v[AV2_TS_RESERVED_3] = pSign->reserved_3;
    v[AV2_TS_SIGN_POSITION] = pSign->sign_position;
    unsigned char bytes[4];
    AV2PackFields(g_av2TrafficSignLayout, v, bytes);
    *value = BigEndianValue(bytes);
    return 0;
}

int zevra_encode_extendedlane(const av2_profilelong_extended_lane* pLane, unsigned int* value)
{
    if (pLane == nullptr || value == nullptr)
        return 1;
    uint32_t v[AV2_EL_FIELDS];
    // The reserved members are passed on as given, so the caller has to initialise them as well.
    v[AV2_EL_LANE_NUMBER] = pLane->lane_number;
    v[AV2_EL_RESERVED_0] = pLane->reserved_0;
    v[AV2_EL_RESERVED_1] = pLane->reserved_1;
    v[AV2_EL_RESERVED_2] = pLane->reserved_2;
    v[AV2_EL_MARKING] = pLane->marking;
    v[AV2_EL_LANE_KIND] = pLane->lane_kind;
    v[AV2_EL_RESERVED_3] = pLane->reserved_3;
    v[AV2_EL_RESERVED_4] = pLane->reserved_4;
    unsigned char bytes[4];
    AV2PackFields(g_av2ExtendedLaneLayout, v, bytes);
    *value = BigEndianValue(bytes);
    return 0;
}

// ---- Record conversions ----

void zevra_uconversion_position(const av2_position_t* pIn, av2_position_t* pOut)
{
    *pOut = *pIn;
    // The whole record is copied first and the coded members are overwritten afterwards; the other
    // way round the copy would put the raw values back.
    zevra_convertspeed(&pIn->speed, &pOut->speed);
    zevra_convertprob(&pIn->position_probability, &pOut->position_probability);
    zevra_convertage(&pIn->age, &pOut->age);
    zevra_convertheading(&pIn->relative_heading, &pOut->relative_heading);
}

void zevra_uconversion_segment(const av2_segment_t* pIn, av2_segment_t* pOut)
{
    *pOut = *pIn;
    zevra_convertspeedlimit(&pIn->effective_speed_limit, &pOut->effective_speed_limit);
    zevra_convertprob(&pIn->relative_probability, &pOut->relative_probability);
}

void zevra_uconversion_stub(const av2_stub_t* pIn, av2_stub_t* pOut)
{
    *pOut = *pIn;
    zevra_convertprob(&pIn->relative_probability, &pOut->relative_probability);
    zevra_convertheading(&pIn->turn_angle, &pOut->turn_angle);
}

void zevra_uconversion_profileshort(const av2_profile_t* pIn, av2_profile_t* pOut)
{
    *pOut = *pIn;
    // The value is left alone, so it must already be in its coded form, for example from one of
    // the zevra_trans_ helpers.
    zevra_convertprofileshort(&pIn->profile_type, &pOut->profile_type);
}

void zevra_uconversion_profilelong(const av2_profile_t* pIn, av2_profile_t* pOut)
{
    *pOut = *pIn;
    zevra_convertprofilelong(&pIn->profile_type, &pOut->profile_type);
}

// ---- Value conversions ----

void zevra_convertspeed(const int* pSpeed, int* pCode)
{
    // Steps of 20 with 64 as zero: 105 gives 115 / 20 + 64 = 69, which decodes to 100. Integer
    // division cuts toward zero, so the half step is added for positive and subtracted for
    // negative speeds: -30 gives -40 / 20 + 64 = 62. The marker 0x7FFF has to be tested before the
    // upper limit, or it would come out as 510.
    const int v = *pSpeed;
    if (v == 0x7FFF)
        *pCode = 511;
    else if (v < -1279)
        *pCode = 0;
    else if (v > 8919)
        *pCode = 510;
    else if (v >= 0)
        *pCode = (v + 10) / 20 + 64;
    else
        *pCode = (v - 10) / 20 + 64;
}

void zevra_convertprob(const unsigned char* pProb, unsigned char* pCode)
{
    // Maps 0 to 100 percent onto codes 0 to 30, leaving 31 for unknown. Adding 25 rounds up only
    // from a remainder of 75: 50 gives 1525 / 100 = 15, and 99 gives 2995 / 100 = 29.
    const unsigned int p = *pProb;
    *pCode = static_cast<unsigned char>(p == 255 || p > 100 ? 31 : (30 * p + 25) / 100);
}

void zevra_convertage(const unsigned int* pAge, unsigned int* pCode)
{
    const unsigned int a = *pAge;
    // Rounds to the nearest multiple of 5: 12 gives code 2 and 13 gives code 3. The highest
    // regular age, 1265, gives 253; anything above shares 254, and the all-ones marker must be
    // caught before that test.
    if (a == 0xFFFFFFFFu)
        *pCode = 511;
    else if (a > 1265)
        *pCode = 254;
    else
        *pCode = (a + 2) / 5;
}

void zevra_convertheading(const short* pHeading, short* pCode)
{
    // The circle is split into 254 steps, with 0 to 180 degrees on codes 0 to 127 and -179 to -1
    // on codes 128 to 253. 90 gives 23040 / 360 = 64; -90 gives -23040 / 360 + 254 = 190. Codes
    // 254 and 255 are thus free for the two markers, and a heading outside -179 to 180 also goes
    // out as 254.
    const int h = *pHeading;
    int code;
    if (h == 0x7FFF)
        code = 255;
    else if (h == 0x7FFE)
        code = 254;
    else if (h >= -179 && h < 0)
        code = (254 * h - 180) / 360 + 254;
    else if (h >= 0 && h <= 180)
        code = (254 * h + 180) / 360;
    else
        code = 254;
    *pCode = static_cast<short>(code);
}

void zevra_convertspeedlimit(const unsigned char* pLimit, unsigned char* pCode)
{
    // The markers 254 and 255 are handled before the comparison with the top limit, which would
    // otherwise turn them into 160 km/h.
    const unsigned int v = *pLimit;
    const unsigned char* table = ppt_effectiveSpeedLimitDescription;
    if (v == 0)
        *pCode = 0;
    else if (v == 254)
        *pCode = 30;
    else if (v == 255)
        *pCode = 31;
    else if (v <= 5)
        *pCode = 1;
    else if (v > table[kTopLimitCode])
        *pCode = kTopLimitCode;
    else
    {
        // Here v lies between 6 and 160, so the loop stops at code 29 at the latest, provided the
        // table stays in ascending order. The nearer neighbour wins and a tie goes up: 123 lies
        // between 120 and 130, whose middle is 125, so it takes code 25 (120); 125 takes code 26
        // (130).
        unsigned char c = 2;
        while (!(table[c - 1] < v && v <= table[c]))
            ++c;
        *pCode = v >= (table[c - 1] + table[c] + 1u) / 2 ? c : static_cast<unsigned char>(c - 1);
    }
}

void zevra_convertprofileshort(const unsigned short* pType, unsigned short* pCode)
{
    const unsigned short t = *pType;
    // Types 8 to 15 move down by 7 to codes 1 to 8. Code 0 is the result for a type that has no
    // short code.
    if (t >= 8 && t <= 15)
        *pCode = static_cast<unsigned short>(t - 7);
    else if (t == 16)
        *pCode = 18;
    else if (t == 17)
        *pCode = 19;
    else if (t == 18)
        *pCode = 20;
    else if (t == 19)
        *pCode = 22;
    else
        *pCode = 0;
}

void zevra_convertprofilelong(const unsigned short* pType, unsigned short* pCode)
{
    // Indexed by type. Types 5 and 6 cross over, to codes 9 and 8, and
    // zevra_convert_profile_type_long crosses them back.
    static const unsigned short kCodes[8] = {0, 1, 2, 3, 7, 9, 8, 10};
    const unsigned short t = *pType;
    *pCode = t < 8 ? kCodes[t] : 0;
}

// ---- Value helpers ----

unsigned int zevra_trans_longtitude_toint(double dLongitude)
{
    // Shifted so that -180 becomes 0, in units of 1e-7 degree: 10.5 gives 1905000000. The top, 180
    // degrees, is 3600000000, which fits an unsigned 32-bit number but not a signed one.
    return TruncToUInt((180.0 + dLongitude) * 10000000.0);
}

unsigned int zevra_trans_latitude_toint(double dLatitude)
{
    // The same unit with -90 as zero, so 90 degrees gives 1800000000.
    return TruncToUInt((90.0 + dLatitude) * 10000000.0);
}

unsigned int zevra_trans_altitude_toint(double dAltitude)
{
    // Hundredths above -1000: 250 gives 125000, and anything below -1000 is held at 0.
    return TruncToUInt((1000.0 + dAltitude) * 100.0);
}

int zevra_trans_slope(double dSlope)
{
    // Tenths, with a level road at 511.
    return TruncToInt((51.1 + dSlope) * 10.0);
}

int zevra_trans_heading(double dAngle)
{
    // Negative angles are moved up by a full turn first: -90 becomes 270, and 270 / 1.417 is cut
    // to 190.
    return TruncToInt((dAngle < 0 ? dAngle + 360.0 : dAngle) / 1.417);
}

int zevra_trans_lanewidth(short sFirst, short sSecond, int* value)
{
    if (value == nullptr)
        return 1;
    // Each width is scaled by 10 / 25 and held within 5 bits, so the second cannot spill and the
    // first cannot reach into it. Widths 30 and 50 give 12 and 20, packed as 20 * 32 + 12 = 652.
    auto half = [](short sWidth) { return std::min(std::max(sWidth * 10 / 25, 0), 31); };
    *value = (half(sSecond) << 5) | half(sFirst);
    return 0;
}

int zevra_trans_curve(double dCurvature)
{
    // Bands of growing magnitude: lower bound, base code, step.
    struct Band
    {
        double dFrom;
        int iBase;
        int iStep;
    };
    // Must stay in ascending order for the search below. A base belongs with its bound and step:
    // at 0.00192 the first band gives 32 + 96 and the second 80 + 48, both 128, so the code does
    // not jump there.
    static const Band kBands[] = {
        {0.00064, 32, 2},   {0.00192, 80, 4},    {0.00448, 136, 8},   {0.0096, 196, 16},
        {0.01984, 258, 32}, {0.04032, 321, 64},  {0.08128, 384, 128},
    };
    // Where the last band ends; from here on the code is held at its ends.
    constexpr double kTop = 0.16192;

    const double x = dCurvature;
    const double mag = std::fabs(x);
    if (std::isnan(x))
        return 511;
    // Gentle curves use one code per 0.00001: 0.0005 gives 50 + 511 = 561.
    if (mag < kBands[0].dFrom)
        return TruncToInt(1e5 * x) + 511;
    if (mag >= kTop)
        return x < 0 ? 0 : 1022;
    // The magnitude is at least the first bound here, so a band is certain to fit; the last one
    // whose bound is reached wins.
    const Band* band = &kBands[0];
    for (const Band& b : kBands)
        if (mag >= b.dFrom)
            band = &b;
    return getvalue(x, band->iBase, band->iStep);
}

// ---- Decoders ----

int compute_value(int a, int b, int c)
{
    // Computes a * b / c rounded to nearest, with an exact half going down, for products that are
    // not negative. a is cut to 16 bits. Code 29 as a probability gives 2900 / 30 = 96 with
    // remainder 20, more than 15, hence 97.
    if (c == 0)
        return 0;
    const int product = static_cast<int16_t>(a) * b;
    int result = product / c;
    if (product % c > c / 2)
        ++result;
    return result;
}

int zevra_convert_age(int iCode, unsigned int* pAge)
{
    // Like the other value decoders, this one writes its output in every case: a code out of range
    // gives the unknown marker together with a return value of 1, so the result has to be checked
    // to tell it from a genuine unknown.
    if (iCode == 511)
    {
        *pAge = 0xFFFFFFFFu;
        return 0;
    }
    if (iCode >= 0 && iCode <= 510)
    {
        *pAge = static_cast<unsigned int>(iCode) * 5u;
        return 0;
    }
    *pAge = 0xFFFFFFFFu;
    return 1;
}

int zevra_convert_speed(int iCode, int* pSpeed)
{
    if (iCode == 511)
    {
        *pSpeed = 0x7FFF;
        return 0;
    }
    // Undoes the offset of 64 steps: code 64 is 0, code 69 is 100 and code 0 is -1280.
    if (iCode >= 0 && iCode <= 510)
    {
        *pSpeed = iCode * 20 - 1280;
        return 0;
    }
    *pSpeed = 0x7FFF;
    return 1;
}

int zevra_convert_speed_limit(int iCode, unsigned char* pLimit)
{
    // Codes 30 and 31 need no special case, as the table holds their markers 254 and 255.
    if (iCode >= 0 && iCode < 32)
    {
        *pLimit = effectiveSpeedLimitDescription[iCode];
        return 0;
    }
    *pLimit = 255;
    return 1;
}

int zevra_convert_probability(int iCode, unsigned char* pProb)
{
    if (iCode == 31)
    {
        *pProb = 255;
        return 0;
    }
    if (iCode >= 0 && iCode <= 30)
    {
        *pProb = static_cast<unsigned char>(compute_value(iCode, 100, 30));
        return 0;
    }
    *pProb = 255;
    return 1;
}

int zevra_convert_heading(int iCode, short* pHeading)
{
    if (iCode == 254)
    {
        *pHeading = 0x7FFE;
        return 0;
    }
    if (iCode == 255)
    {
        *pHeading = 0x7FFF;
        return 0;
    }
    if (iCode >= 0 && iCode <= 253)
    {
        // Codes of the upper half come out above 180 and are folded to negative degrees: 190 gives
        // 269, then -91. The encoder made that code from -90, so a round trip can be off by a
        // degree.
        int degrees = compute_value(iCode, 360, 254);
        if (degrees > 180)
            degrees -= 360;
        *pHeading = static_cast<short>(degrees);
        return 0;
    }
    *pHeading = 0x7FFF;
    return 1;
}

int zevra_convert_profile_type_short(int iCode, unsigned short* pType)
{
    // Type 0 doubles as "no such code" and is what makes the function return 1.
    unsigned short type = 0;
    if (iCode >= 1 && iCode <= 8)
        type = static_cast<unsigned short>(iCode + 7);
    else if (iCode >= 16 && iCode <= 19)
        type = static_cast<unsigned short>(iCode + 21);
    *pType = type;
    return type == 0 ? 1 : 0;
}

int zevra_convert_profile_type_long(int iCode, unsigned short* pType)
{
    unsigned short type = 0;
    switch (iCode)
    {
    case 1: type = 1; break;
    case 2: type = 2; break;
    case 3: type = 3; break;
    case 7: type = 4; break;
    case 8: type = 6; break;
    case 9: type = 5; break;
    case 10: type = 7; break;
    case 16: type = 33; break;
    case 17: type = 34; break;
    case 18: type = 35; break;
    case 19: type = 36; break;
    // Code 0, which the encoder uses for types it does not know, ends up here and is reported as a
    // failure.
    default: type = 0; break;
    }
    *pType = type;
    return type == 0 ? 1 : 0;
}

// ---- Expected values ----

int zevra_expected_speed(int iSpeed)
{
    int code = 0;
    int speed = 0;
    // Encoding and decoding in turn gives the rounded speed: 105 comes back as 100. The input
    // itself is returned only if the decoder refuses the code.
    zevra_convertspeed(&iSpeed, &code);
    return zevra_convert_speed(code, &speed) == 0 ? speed : iSpeed;
}

unsigned char zevra_expected_prob(unsigned char ucProb)
{
    unsigned char code = 0;
    unsigned char prob = 0;
    // A probability of 99 becomes code 29 and comes back as 97.
    zevra_convertprob(&ucProb, &code);
    return zevra_convert_probability(code, &prob) == 0 ? prob : ucProb;
}

unsigned int zevra_expected_age(unsigned int uiAge)
{
    unsigned int code = 0;
    unsigned int age = 0;
    // An age of 13 comes back as 15, and any age above 1265 except the marker as 1270.
    zevra_convertage(&uiAge, &code);
    return zevra_convert_age(static_cast<int>(code), &age) == 0 ? age : uiAge;
}

short zevra_expected_heading(short sHeading)
{
    short code = 0;
    short heading = 0;
    // The markers 0x7FFE and 0x7FFF survive the round trip unchanged, while 90 comes back as 91.
    zevra_convertheading(&sHeading, &code);
    return zevra_convert_heading(code, &heading) == 0 ? heading : sHeading;
}

unsigned char zevra_expected_speedlimit(unsigned char ucLimit)
{
    unsigned char code = 0;
    unsigned char limit = 0;
    // Limits that are not in the table come back as a neighbour, for example 123 as 120.
    zevra_convertspeedlimit(&ucLimit, &code);
    return zevra_convert_speed_limit(code, &limit) == 0 ? limit : ucLimit;
}

unsigned int zevra_expected_tsoffset(unsigned int uiOffset)
{
    // Keeps the low 13 bits, then folds 8191 to 0 so that 8191 remains the mark of an unknown
    // offset. 8192 gives 0 and 8193 gives 1.
    return uiOffset == 0xFFFFFFFFu ? 8191u : (uiOffset & 0x1FFFu) % 8191u;
}

unsigned int zevra_expected_mcoffset(unsigned int uiOffset)
{
    // Differs from the function above from 8192 on, because the remainder is taken of the whole
    // offset: 8192 gives 1 here.
    return uiOffset == 0xFFFFFFFFu ? 8191u : uiOffset % 8191u;
}

int zevra_expected_tspathid(int iPathId)
{
    // Keeps the low six bits: 70 gives 6.
    return iPathId & 0x3F;
}

int zevra_expected_mcpathid(int iPathId)
{
    return zevra_expected_tspathid(iPathId);
}

int zevra_expected_tssubpathid(int iSubPathId)
{
    return zevra_expected_tspathid(iSubPathId);
}

int zevra_expected_mcsubpathid(int iSubPathId)
{
    return zevra_expected_tspathid(iSubPathId);
}
