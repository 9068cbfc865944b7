/*
 * Packs field values into ADASIS v2 CAN frames and reads them back, driven by one constant table
 * per frame or 32-bit value. The tables are checked at compile time, then published as AV2Layout
 * objects, which AV2FrameLayout picks by message type. Packing and unpacking both go through one
 * 64-bit big-endian word and share Shift and Mask, so the two directions agree on where a field
 * lies. Values are matched to rows by index alone, so the rows must stay in the order of the field
 * enumerations.
 */
#include "HorizonProvider/ADASISv2FrameLayout.h"

namespace {

// Bytes 0-2 of the first five kinds: type, offset bits 12-0, cyclic counter,
// path index.
#define AV2_HEAD                                                                                  \
    {"MsgType", 0, 7, 3}, {"Offset", 0, 4, 13}, {"CyclicCounter", 2, 7, 2}, { "PathIndex", 2, 5, 6 }

// No row covers bit 7 of byte 5, so it is packed as 0. PositionAge crosses a byte border: it takes
// bit 0 of byte 3 and then all of byte 4.
constexpr AV2Field kPosition[] = {
    AV2_HEAD,
    {"PositionIndex", 3, 7, 2},
    {"PositionProbability", 3, 5, 5},
    {"PositionAge", 3, 0, 9},
    {"PositionConfidence", 5, 6, 3},
    {"CurrentLane", 5, 3, 3},
    {"Speed", 5, 0, 9},
    {"RelativeHeading", 7, 7, 8},
};

constexpr AV2Field kSegment[] = {
    AV2_HEAD,
    {"Bridge", 3, 7, 2},
    {"Tunnel", 3, 5, 2},
    {"RoadFlag", 3, 3, 2},
    {"MsgFlag", 3, 0, 1},
    {"RelativeProbability", 4, 7, 5},
    {"FunctionalRoadClass", 4, 2, 3},
    {"RouteFlag", 5, 7, 2},
    {"ComplexIntersection", 5, 5, 2},
    {"FormOfWay", 5, 3, 4},
    {"EffectiveSpeedLimit", 6, 7, 5},
    {"SpeedLimitType", 6, 2, 3},
    {"PlainLink", 7, 6, 2},
    {"LanesOppositeDirection", 7, 4, 2},
    {"LanesDrivingDirection", 7, 2, 3},
};

constexpr AV2Field kStub[] = {
    AV2_HEAD,
    {"SubPathIndex", 3, 7, 6},
    {"MsgFlag", 3, 0, 1},
    {"RelativeProbability", 4, 7, 5},
    {"FunctionalRoadClass", 4, 2, 3},
    {"RouteFlag", 5, 7, 2},
    {"ComplexIntersection", 5, 5, 2},
    {"FormOfWay", 5, 3, 4},
    {"TurnAngle", 6, 7, 8},
    {"StubFlagB", 7, 7, 1},
    {"StubFlagA", 7, 6, 2},
    {"LanesOppositeDirection", 7, 4, 2},
    {"LanesDrivingDirection", 7, 2, 3},
};

// Distance, Value0 and Value1 follow each other without a gap from bit 5 of byte 4 to the end of
// byte 7, so changing one width moves the fields after it.
constexpr AV2Field kProfileShort[] = {
    AV2_HEAD,
    {"ProfileType", 3, 7, 5},
    {"ControlFlag", 3, 2, 1},
    {"MsgFlag", 3, 0, 1},
    {"Accuracy", 4, 7, 2},
    {"Distance", 4, 5, 10},
    {"Value0", 5, 3, 10},
    {"Value1", 6, 1, 10},
};

constexpr AV2Field kProfileLong[] = {
    AV2_HEAD,
    {"ProfileType", 3, 7, 5},
    {"ControlFlag", 3, 2, 1},
    {"MsgFlag", 3, 0, 1},
    {nullptr, 4, 7, 32},
};

#undef AV2_HEAD

// The common head does not apply: an offset and a path index have no place here. Only the type and
// the cyclic counter keep their usual bits.
constexpr AV2Field kMetadata[] = {
    {"MsgType", 0, 7, 3},
    {"MapProvider", 0, 4, 3},
    {"CountryCode", 0, 1, 10},
    {"CyclicCounter", 2, 7, 2},
    {"ProtocolMajor", 2, 5, 2},
    {"ProtocolSub", 2, 3, 3},
    {"HardwareVersion", 2, 0, 9},
    {"DrivingSide", 4, 7, 1},
    {"RegionCode", 4, 6, 15},
    {"MapQuarter", 6, 7, 2},
    {"MapYear", 6, 5, 6},
    {"SpeedUnits", 7, 4, 1},
    {"ProtocolMinor", 7, 3, 4},
};

// Value bits 31-24 lie in byte 0 of the value, bits 7-0 in byte 3; bit 0 of a
// traffic sign is always 0.
constexpr AV2Field kTrafficSign[] = {
    {"TrafficSignType", 0, 7, 8},
    {"TrafficSignValue", 1, 7, 8},
    {nullptr, 2, 7, 4},
    {nullptr, 2, 3, 2},
    {nullptr, 2, 1, 2},
    {nullptr, 3, 7, 4},
    {"TrafficSignPosition", 3, 3, 3},
};

constexpr AV2Field kExtendedLane[] = {
    {"LaneNumber", 0, 7, 4},
    {nullptr, 0, 3, 4},
    {nullptr, 1, 7, 4},
    {nullptr, 1, 3, 4},
    {"LaneMarking", 2, 7, 8},
    {"LaneKind", 3, 7, 4},
    {nullptr, 3, 3, 3},
    {nullptr, 3, 0, 1},
};

template <size_t N>
constexpr size_t Count(const AV2Field (&)[N])
{
    return N;
}

// True when every field lies inside the bytes and no two fields share a bit.
template <size_t N>
constexpr bool Disjoint(const AV2Field (&fields)[N], unsigned nBytes)
{
    // One bit for each bit of the buffer, counted from the top of byte 0; 64 of them are enough
    // for an 8-byte frame.
    uint64_t used = 0;
    for (size_t i = 0; i < N; ++i)
    {
        // PositionAge (byte 3, bit 0, width 9) gives 24 + 7 = 31 and so claims bits 31 to 39.
        const unsigned first = fields[i].ucByte * 8u + (7u - fields[i].ucBit);
        // Must come before the loop: it keeps b below 64, as a shift by 64 or more is undefined. A
        // ucBit above 7 makes first wrap around, but is refused before first is used.
        if (fields[i].ucBit > 7 || fields[i].ucWidth == 0 || first + fields[i].ucWidth > nBytes * 8u)
            return false;
        for (unsigned b = first; b < first + fields[i].ucWidth; ++b)
        {
            if (used & (uint64_t(1) << b))
                return false;
            used |= uint64_t(1) << b;
        }
    }
    return true;
}

// A row without its enumerator, or the reverse, stops the build, as does an overlap. Two swapped
// rows pass both tests, so their order has to be compared with the enumeration by hand.
static_assert(Count(kPosition) == AV2_POS_FIELDS && Disjoint(kPosition, 8), "POSITION layout");
static_assert(Count(kSegment) == AV2_SEG_FIELDS && Disjoint(kSegment, 8), "SEGMENT layout");
static_assert(Count(kStub) == AV2_STUB_FIELDS && Disjoint(kStub, 8), "STUB layout");
static_assert(Count(kProfileShort) == AV2_PS_FIELDS && Disjoint(kProfileShort, 8), "PROFILE SHORT layout");
static_assert(Count(kProfileLong) == AV2_PL_FIELDS && Disjoint(kProfileLong, 8), "PROFILE LONG layout");
static_assert(Count(kMetadata) == AV2_MD_FIELDS && Disjoint(kMetadata, 8), "META-DATA layout");
static_assert(Count(kTrafficSign) == AV2_TS_FIELDS && Disjoint(kTrafficSign, 4), "traffic sign layout");
static_assert(Count(kExtendedLane) == AV2_EL_FIELDS && Disjoint(kExtendedLane, 4), "extended lane layout");

// The shift that brings field f's lowest bit to bit 0 of a buffer of nBytes
// bytes read as one big-endian number.
inline unsigned Shift(const AV2Field& f, unsigned nBytes)
{
    // For PositionAge in 8 bytes this is 64 - 31 - 9 = 24, the bits of bytes 5 to 7 below it. The
    // subtraction cannot wrap for a table that passed Disjoint.
    return nBytes * 8u - (f.ucByte * 8u + (7u - f.ucBit)) - f.ucWidth;
}

inline uint64_t Mask(unsigned width)
{
    // Width 64 needs its own case because shifting by the full word size is undefined; width 9
    // gives 0x1FF.
    return width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
}

}  // namespace

const AV2Layout g_av2PositionLayout = {"ADAS_Position", 8, kPosition, Count(kPosition)};
const AV2Layout g_av2SegmentLayout = {"ADAS_Segment", 8, kSegment, Count(kSegment)};
const AV2Layout g_av2StubLayout = {"ADAS_Stub", 8, kStub, Count(kStub)};
const AV2Layout g_av2ProfileShortLayout = {"ADAS_Profile_Short", 8, kProfileShort, Count(kProfileShort)};
const AV2Layout g_av2ProfileLongLayout = {"ADAS_Profile_Long", 8, kProfileLong, Count(kProfileLong)};
const AV2Layout g_av2MetadataLayout = {"ADAS_Metadata", 8, kMetadata, Count(kMetadata)};
const AV2Layout g_av2TrafficSignLayout = {nullptr, 4, kTrafficSign, Count(kTrafficSign)};
const AV2Layout g_av2ExtendedLaneLayout = {nullptr, 4, kExtendedLane, Count(kExtendedLane)};

// The result points to a static object, so the caller never frees it. The two 4-byte value layouts
// cannot be reached from here, because they describe the contents of a PROFILE LONG value and not
// a frame.
const AV2Layout* AV2FrameLayout(uint32_t uiMessageType)
{
    switch (uiMessageType)
    {
    case AV2_MSG_POSITION: return &g_av2PositionLayout;
    case AV2_MSG_SEGMENT: return &g_av2SegmentLayout;
    case AV2_MSG_STUB: return &g_av2StubLayout;
    case AV2_MSG_PROFILE_SHORT: return &g_av2ProfileShortLayout;
    case AV2_MSG_PROFILE_LONG: return &g_av2ProfileLongLayout;
    case AV2_MSG_METADATA: return &g_av2MetadataLayout;
    default: return nullptr;
    }
}

void AV2PackFields(const AV2Layout& layout, const uint32_t* pValues, unsigned char* pData)
{
    uint64_t word = 0;
    for (size_t i = 0; i < layout.nFields; ++i)
    {
        const AV2Field& f = layout.pFields[i];
        // Masking before the shift keeps an oversized value out of its neighbours: 65 in the 6-bit
        // PathIndex goes out as 1.
        word |= (uint64_t(pValues[i]) & Mask(f.ucWidth)) << Shift(f, layout.ucBytes);
    }
    // Byte 0 takes the highest 8 bits in use, with a shift of 56 for a frame and 24 for a 4-byte
    // value.
    for (unsigned b = 0; b < layout.ucBytes; ++b)
        pData[b] = static_cast<unsigned char>(word >> (8u * (layout.ucBytes - 1u - b)));
}

void AV2UnpackFields(const AV2Layout& layout, const unsigned char* pData, uint32_t* pValues)
{
    uint64_t word = 0;
    for (unsigned b = 0; b < layout.ucBytes; ++b)
        word = (word << 8) | pData[b];
    for (size_t i = 0; i < layout.nFields; ++i)
    {
        const AV2Field& f = layout.pFields[i];
        pValues[i] = static_cast<uint32_t>((word >> Shift(f, layout.ucBytes)) & Mask(f.ucWidth));
    }
}
