#pragma once

// The NDS-side keys of the routing building block. All order by the signed
// packed tile id first (level-15 ids, whose top bit is set, sort before all
// others), then by their unsigned fields in the order given. The tile id is
// the packed NDS tile id of the tile that holds the record.

// A link of a routing tile: its position in the tile's link list, which is
// the NDS link id.
struct LinkKey
{
    LinkKey(int tile = 0, unsigned short index = 0) : m_iTileId(tile), m_usIndex(index) {}

    bool operator==(const LinkKey& other) const
    {
        return m_iTileId == other.m_iTileId && m_usIndex == other.m_usIndex;
    }
    bool operator!=(const LinkKey& other) const { return !(*this == other); }
    bool operator<(const LinkKey& other) const
    {
        if (m_iTileId != other.m_iTileId)
            return m_iTileId < other.m_iTileId;
        return m_usIndex < other.m_usIndex;
    }

    int m_iTileId;
    unsigned short m_usIndex;
};

// A simple intersection of a routing tile: its position in the tile's
// simple-intersection list.
struct NodeKey
{
    NodeKey(int tile = 0, unsigned short index = 0) : m_iTileId(tile), m_usIndex(index) {}

    bool operator==(const NodeKey& other) const
    {
        return m_iTileId == other.m_iTileId && m_usIndex == other.m_usIndex;
    }
    bool operator!=(const NodeKey& other) const { return !(*this == other); }
    bool operator<(const NodeKey& other) const
    {
        if (m_iTileId != other.m_iTileId)
            return m_iTileId < other.m_iTileId;
        return m_usIndex < other.m_usIndex;
    }

    int m_iTileId;
    unsigned short m_usIndex;
};

// A fixed road attribute set of a routing tile (its position in the tile's
// set list); the basic-map-display block keys its map-line attribute sets
// the same way.
struct RoadFixedAttrKey
{
    RoadFixedAttrKey(int tile = 0, unsigned short index = 0) : m_iTileId(tile), m_usIndex(index) {}

    bool operator==(const RoadFixedAttrKey& other) const
    {
        return m_iTileId == other.m_iTileId && m_usIndex == other.m_usIndex;
    }
    bool operator!=(const RoadFixedAttrKey& other) const { return !(*this == other); }
    bool operator<(const RoadFixedAttrKey& other) const
    {
        if (m_iTileId != other.m_iTileId)
            return m_iTileId < other.m_iTileId;
        return m_usIndex < other.m_usIndex;
    }

    int m_iTileId;
    unsigned short m_usIndex;
};

// The feature a turn rule belongs to: a link (tile, link id, 0xFFFF) or a
// simple intersection (tile, 0xFFFF, intersection index).
struct RuleTurnAttrKey
{
    RuleTurnAttrKey(int tile = 0, unsigned short linkId = 0xFFFF, unsigned short intersection = 0xFFFF)
        : m_iTileId(tile), m_usLinkId(linkId), m_usIntersectionIndex(intersection)
    {
    }

    bool operator==(const RuleTurnAttrKey& other) const
    {
        return m_iTileId == other.m_iTileId && m_usLinkId == other.m_usLinkId &&
               m_usIntersectionIndex == other.m_usIntersectionIndex;
    }
    bool operator!=(const RuleTurnAttrKey& other) const { return !(*this == other); }
    bool operator<(const RuleTurnAttrKey& other) const
    {
        if (m_iTileId != other.m_iTileId)
            return m_iTileId < other.m_iTileId;
        if (m_usLinkId != other.m_usLinkId)
            return m_usLinkId < other.m_usLinkId;
        return m_usIntersectionIndex < other.m_usIntersectionIndex;
    }

    int m_iTileId;
    unsigned short m_usLinkId;             // 0xFFFF for a rule on an intersection
    unsigned short m_usIntersectionIndex;  // 0xFFFF for a rule on a link
};

// One link on another NDS level: the tile that holds it, its position in
// that tile's link list and the direction in which it is taken.
struct DownLink
{
    DownLink(int tile = 0, unsigned short linkId = 0, unsigned char positive = 0)
        : m_iTileId(tile), m_usLinkId(linkId), m_ucPositiveDirection(positive)
    {
    }
    DownLink(const DownLink& other) = default;
    DownLink& operator=(const DownLink& other)
    {
        if (this != &other)
        {
            m_iTileId = other.m_iTileId;
            m_usLinkId = other.m_usLinkId;
            m_ucPositiveDirection = other.m_ucPositiveDirection;
        }
        return *this;
    }

    bool operator==(const DownLink& other) const
    {
        return m_iTileId == other.m_iTileId && m_usLinkId == other.m_usLinkId &&
               m_ucPositiveDirection == other.m_ucPositiveDirection;
    }
    bool operator!=(const DownLink& other) const { return !(*this == other); }

    int m_iTileId;
    unsigned short m_usLinkId;
    unsigned char m_ucPositiveDirection;  // 1: the link is taken in its positive direction
};
