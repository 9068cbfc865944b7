/*
 * Empties the map view's geometry records for reuse, tests a position against a fixed window, and
 * converts a node key to one integer and back. The two conversions must keep the same bit layout,
 * or a packed handle would name another node.
 */
#include "MapView/HMIRecords.h"

namespace {

// The accepted window: single-precision values widened to double.
constexpr double MIN_LON = static_cast<double>(73.666664f);
constexpr double MAX_LON = static_cast<double>(135.04167f);
constexpr double MIN_LAT = static_cast<double>(3.866667f);
constexpr double MAX_LAT = static_cast<double>(53.55f);

}  // namespace

bool HMI_POINT::IsCrdValidWGS() const
{
    // Written so that a NaN fails every comparison and so the test.
    return x > MIN_LON && x < MAX_LON && y > MIN_LAT && y < MAX_LAT;
}

void HMI_POINT_LIST::Clear()
{
    count = 0;
    points.clear();
    bounds.Init();
}

void HMI_LINK::Clear()
{
    points.clear();
    headCandidates.clear();
    tailCandidates.clear();
    bounds.Init();
    roadClass = PRIORITY_ROAD_CLASS_0;
    key = GeoLineKey(0, 0, 0);
}

void ROAD_SEGMENTS::Clear()
{
    // Deletion goes through the set because it holds each pointer once, while the maps can list
    // one polyline under several keys.
    for (HMI_LINK* pLink : links)
        delete pLink;  // deleting null does nothing
    links.clear();
    members.clear();
    headIndex.clear();
    tailIndex.clear();
}

std::int64_t PackNodeKey(const ME_NODE_KEY& key)
{
    // Tile 1, index 2 and ordinal 3 give 0x0000000100020003.
    const std::uint64_t uHandle = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.m_iTileId)) << 32) |
                                  (static_cast<std::uint64_t>(key.m_usIndex) << 16) | key.m_usOrdinal;
    return static_cast<std::int64_t>(uHandle);
}

ME_NODE_KEY UnpackNodeKey(std::int64_t iHandle)
{
    const auto uHandle = static_cast<std::uint64_t>(iHandle);
    ME_NODE_KEY key;
    // The signed cast restores a negative tile id: a high half of 0xFFFFFFFF becomes -1.
    key.m_iTileId = static_cast<std::int32_t>(static_cast<std::uint32_t>(uHandle >> 32));
    key.m_usIndex = static_cast<unsigned short>((uHandle >> 16) & 0xFFFF);
    key.m_usOrdinal = static_cast<unsigned short>(uHandle & 0xFFFF);
    return key;
}
