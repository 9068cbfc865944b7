#pragma once

// The keys of the lane building block. Both order by the signed packed tile
// id first (level-15 ids, whose top bit is set, sort before all others),
// then by their unsigned fields in the order given.

// A lane group of a lane tile: the packed id of the tile and the NDS
// lane-group id.
struct NDS_LANE_GROUP_KEY
{
    NDS_LANE_GROUP_KEY(int tile = 0, unsigned short laneGroupId = 0) : m_iTileId(tile), m_usLaneGroupId(laneGroupId)
    {
    }

    bool operator==(const NDS_LANE_GROUP_KEY& other) const
    {
        return m_iTileId == other.m_iTileId && m_usLaneGroupId == other.m_usLaneGroupId;
    }
    bool operator!=(const NDS_LANE_GROUP_KEY& other) const { return !(*this == other); }
    bool operator<(const NDS_LANE_GROUP_KEY& other) const
    {
        if (m_iTileId != other.m_iTileId)
            return m_iTileId < other.m_iTileId;
        return m_usLaneGroupId < other.m_usLaneGroupId;
    }

    int m_iTileId;
    unsigned short m_usLaneGroupId;
};

// Something numbered within a lane group; the lane tile keys the boundary
// groups of a lane group with it (the index is the number of the boundary
// group within its lane group).
struct NDS_LANE_LINK_KEY
{
    NDS_LANE_LINK_KEY(const NDS_LANE_GROUP_KEY& group = NDS_LANE_GROUP_KEY(), unsigned short index = 0)
        : m_groupKey(group), m_usIndex(index)
    {
    }
    NDS_LANE_LINK_KEY(int tile, unsigned short laneGroupId, unsigned short index)
        : m_groupKey(tile, laneGroupId), m_usIndex(index)
    {
    }

    bool operator==(const NDS_LANE_LINK_KEY& other) const
    {
        return m_groupKey == other.m_groupKey && m_usIndex == other.m_usIndex;
    }
    bool operator!=(const NDS_LANE_LINK_KEY& other) const { return !(*this == other); }
    bool operator<(const NDS_LANE_LINK_KEY& other) const
    {
        if (m_groupKey != other.m_groupKey)
            return m_groupKey < other.m_groupKey;
        return m_usIndex < other.m_usIndex;
    }

    NDS_LANE_GROUP_KEY m_groupKey;
    unsigned short m_usIndex;
};
