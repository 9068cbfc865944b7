#pragma once

// The feature an attribute-map record belongs to: the tile whose layer holds
// it and either a routing link or a road geo line (its position in the
// tile's road geo line list); 0xFFFF for the one not used.
struct AdasAttrKey
{
    AdasAttrKey(int tile = 0, unsigned short linkId = 0xFFFF, unsigned short roadGeoLineId = 0xFFFF)
        : m_iTileId(tile), m_usLinkId(linkId), m_usRoadGeoLineId(roadGeoLineId)
    {
    }

    bool operator==(const AdasAttrKey& other) const
    {
        return m_iTileId == other.m_iTileId && m_usLinkId == other.m_usLinkId &&
               m_usRoadGeoLineId == other.m_usRoadGeoLineId;
    }
    bool operator!=(const AdasAttrKey& other) const { return !(*this == other); }
    // Signed tile id, then link id, then road geo line id.
    bool operator<(const AdasAttrKey& other) const
    {
        if (m_iTileId != other.m_iTileId)
            return m_iTileId < other.m_iTileId;
        if (m_usLinkId != other.m_usLinkId)
            return m_usLinkId < other.m_usLinkId;
        return m_usRoadGeoLineId < other.m_usRoadGeoLineId;
    }

    int m_iTileId;
    unsigned short m_usLinkId;
    unsigned short m_usRoadGeoLineId;
};
