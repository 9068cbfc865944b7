#pragma once

// Internal to the horizon provider: the bit layouts of the ADASIS v2 CAN
// frames and of the two 32-bit PROFILE LONG values, one table each. The
// encoders of ADASISv2Codec.cpp pack through these tables and the tests read
// frames back through them and hold them against the DBC file.

#include <cstddef>
#include <cstdint>

// One field: bytes are numbered in bus order and bit 7 is the most
// significant bit of a byte; the field's most significant bit is bit ucBit of
// byte ucByte and it runs downwards, on into the next byte (big-endian, as the
// DBC file's "@0" signals). Its DBC start bit is ucByte * 8 + ucBit.
// szSignal is the DBC signal name; null for bits the DBC file does not name
// (the reserved fields of the value records, and the PROFILE LONG value,
// which the DBC file splits by profile type).
struct AV2Field
{
    const char* szSignal;
    uint8_t ucByte;
    uint8_t ucBit;
    uint8_t ucWidth;
};

// A frame (8 bytes, szMessage the DBC message name) or a 32-bit PROFILE LONG
// value (4 bytes, most significant first, as it lies in frame bytes 4-7;
// szMessage null), with its fields in the order of the field enumeration.
struct AV2Layout
{
    const char* szMessage;
    uint8_t ucBytes;
    const AV2Field* pFields;
    size_t nFields;
};

// The message type in bits 7-5 of byte 0.
enum AV2MessageType : uint32_t
{
    AV2_MSG_POSITION = 1,
    AV2_MSG_SEGMENT = 2,
    AV2_MSG_STUB = 3,
    AV2_MSG_PROFILE_SHORT = 4,
    AV2_MSG_PROFILE_LONG = 5,
    AV2_MSG_METADATA = 6,
};

// Bytes 0-2, alike in the first five kinds.
enum AV2HeadField
{
    AV2_F_MSG_TYPE,
    AV2_F_OFFSET,
    AV2_F_CYCLIC_COUNTER,
    AV2_F_PATH_INDEX,
    AV2_HEAD_FIELDS
};

enum AV2PositionField
{
    AV2_POS_POSITION_INDEX = AV2_HEAD_FIELDS,
    AV2_POS_PROBABILITY,
    AV2_POS_AGE,
    AV2_POS_CONFIDENCE,
    AV2_POS_CURRENT_LANE,
    AV2_POS_SPEED,
    AV2_POS_HEADING,
    AV2_POS_FIELDS
};

enum AV2SegmentField
{
    AV2_SEG_BRIDGE = AV2_HEAD_FIELDS,
    AV2_SEG_TUNNEL,
    AV2_SEG_ROAD_FLAG,
    AV2_SEG_MSG_FLAG,
    AV2_SEG_PROBABILITY,
    AV2_SEG_ROAD_CLASS,
    AV2_SEG_ROUTE_FLAG,
    AV2_SEG_COMPLEX_INTERSECTION,
    AV2_SEG_FORM_OF_WAY,
    AV2_SEG_SPEED_LIMIT,
    AV2_SEG_SPEED_LIMIT_TYPE,
    AV2_SEG_PLAIN_LINK,
    AV2_SEG_LANES_OPPOSITE,
    AV2_SEG_LANES_DRIVING,
    AV2_SEG_FIELDS
};

enum AV2StubField
{
    AV2_STUB_SUB_PATH_INDEX = AV2_HEAD_FIELDS,
    AV2_STUB_MSG_FLAG,
    AV2_STUB_PROBABILITY,
    AV2_STUB_ROAD_CLASS,
    AV2_STUB_ROUTE_FLAG,
    AV2_STUB_COMPLEX_INTERSECTION,
    AV2_STUB_FORM_OF_WAY,
    AV2_STUB_TURN_ANGLE,
    AV2_STUB_FLAG_B,
    AV2_STUB_FLAG_A,
    AV2_STUB_LANES_OPPOSITE,
    AV2_STUB_LANES_DRIVING,
    AV2_STUB_FIELDS
};

enum AV2ProfileShortField
{
    AV2_PS_PROFILE_TYPE = AV2_HEAD_FIELDS,
    AV2_PS_CONTROL_FLAG,
    AV2_PS_MSG_FLAG,
    AV2_PS_ACCURACY,
    AV2_PS_DISTANCE,
    AV2_PS_VALUE0,
    AV2_PS_VALUE1,
    AV2_PS_FIELDS
};

enum AV2ProfileLongField
{
    AV2_PL_PROFILE_TYPE = AV2_HEAD_FIELDS,
    AV2_PL_CONTROL_FLAG,
    AV2_PL_MSG_FLAG,
    AV2_PL_VALUE,
    AV2_PL_FIELDS
};

enum AV2MetadataField
{
    AV2_MD_MSG_TYPE,
    AV2_MD_MAP_PROVIDER,
    AV2_MD_COUNTRY_CODE,
    AV2_MD_CYCLIC_COUNTER,
    AV2_MD_PROTOCOL_MAJOR,
    AV2_MD_PROTOCOL_SUB,
    AV2_MD_HARDWARE_VERSION,
    AV2_MD_DRIVING_SIDE,
    AV2_MD_REGION_CODE,
    AV2_MD_MAP_QUARTER,
    AV2_MD_MAP_YEAR,
    AV2_MD_SPEED_UNITS,
    AV2_MD_PROTOCOL_MINOR,
    AV2_MD_FIELDS
};

enum AV2TrafficSignField
{
    AV2_TS_SIGN_TYPE,
    AV2_TS_SIGN_VALUE,
    AV2_TS_RESERVED_0,
    AV2_TS_RESERVED_1,
    AV2_TS_RESERVED_2,
    AV2_TS_RESERVED_3,
    AV2_TS_SIGN_POSITION,
    AV2_TS_FIELDS
};

enum AV2ExtendedLaneField
{
    AV2_EL_LANE_NUMBER,
    AV2_EL_RESERVED_0,
    AV2_EL_RESERVED_1,
    AV2_EL_RESERVED_2,
    AV2_EL_MARKING,
    AV2_EL_LANE_KIND,
    AV2_EL_RESERVED_3,
    AV2_EL_RESERVED_4,
    AV2_EL_FIELDS
};

extern const AV2Layout g_av2PositionLayout;
extern const AV2Layout g_av2SegmentLayout;
extern const AV2Layout g_av2StubLayout;
extern const AV2Layout g_av2ProfileShortLayout;
extern const AV2Layout g_av2ProfileLongLayout;
extern const AV2Layout g_av2MetadataLayout;
extern const AV2Layout g_av2TrafficSignLayout;
extern const AV2Layout g_av2ExtendedLaneLayout;

// The frame layout of a message type; null for a type outside 1 to 6.
const AV2Layout* AV2FrameLayout(uint32_t uiMessageType);

// Writes layout.ucBytes bytes to pData: each field gets the low bits of its
// value (pValues[i] for field i; wider values keep only their low bits), the
// bits no field names are 0.
void AV2PackFields(const AV2Layout& layout, const uint32_t* pValues, unsigned char* pData);

// Reads every field of layout from layout.ucBytes bytes at pData into
// pValues[i].
void AV2UnpackFields(const AV2Layout& layout, const unsigned char* pData, uint32_t* pValues);
