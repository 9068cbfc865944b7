#pragma once

// The small value keys that name the objects of the road and lane model. All
// order by the signed tile id first, so level-15 tiles (top bit set) sort
// before every other tile; the other fields compare unsigned.

// Key of a road link or road geo line: (tile, link index, 0) for a route link,
// (tile of the route link, link index, ordinal) for a geo-line piece of it,
// (tile, 0xFFFF, map-line id) for a line that only the basic-map-display block
// has. Tile id 0 means "no key".
struct GeoLineKey
{
    GeoLineKey(int tile = 0, unsigned short index = 0, unsigned short ordinal = 0)
        : m_iTileId(tile), m_usIndex(index), m_usOrdinal(ordinal)
    {
    }

    // True when the tile id is not 0.
    bool IsInit() const { return m_iTileId != 0; }

    bool operator==(const GeoLineKey& other) const
    {
        return m_iTileId == other.m_iTileId && m_usIndex == other.m_usIndex &&
               m_usOrdinal == other.m_usOrdinal;
    }
    bool operator!=(const GeoLineKey& other) const { return !(*this == other); }
    bool operator<(const GeoLineKey& other) const
    {
        if (m_iTileId != other.m_iTileId)
            return m_iTileId < other.m_iTileId;
        if (m_usIndex != other.m_usIndex)
            return m_usIndex < other.m_usIndex;
        return m_usOrdinal < other.m_usOrdinal;
    }

    int m_iTileId;             // packed NDS tile id
    unsigned short m_usIndex;  // link index in the routing tile, 0xFFFF for a map line
    unsigned short m_usOrdinal;  // 0 for the whole link, else the piece or map-line id
};

// Key of a road node: (tile, node index, 0) for a node of the routing block; a
// virtual node between geo-line pieces is (tile, link index, ordinal) at the
// start of a piece and (tile, link index, ordinal + 1) at its end. Set by the
// code that makes the node; zero by default.
struct ME_NODE_KEY
{
    int m_iTileId = 0;
    unsigned short m_usIndex = 0;
    unsigned short m_usOrdinal = 0;

    bool operator==(const ME_NODE_KEY& other) const
    {
        return m_iTileId == other.m_iTileId && m_usIndex == other.m_usIndex &&
               m_usOrdinal == other.m_usOrdinal;
    }
    bool operator!=(const ME_NODE_KEY& other) const { return !(*this == other); }
    bool operator<(const ME_NODE_KEY& other) const
    {
        if (m_iTileId != other.m_iTileId)
            return m_iTileId < other.m_iTileId;
        if (m_usIndex != other.m_usIndex)
            return m_usIndex < other.m_usIndex;
        return m_usOrdinal < other.m_usOrdinal;
    }
};

// Key of a lane section: the key of the road link (or geo line) its NDS lane
// group belongs to, and the lane-group id.
struct ME_LANE_SECTION_KEY
{
    ME_LANE_SECTION_KEY() = default;
    ME_LANE_SECTION_KEY(const GeoLineKey& link, unsigned short laneGroupId)
        : m_stLinkKey(link), m_usLaneGroupId(laneGroupId)
    {
    }

    // IsInit of the road-link key.
    bool IsInit() const { return m_stLinkKey.IsInit(); }

    bool operator==(const ME_LANE_SECTION_KEY& other) const
    {
        return m_stLinkKey == other.m_stLinkKey && m_usLaneGroupId == other.m_usLaneGroupId;
    }
    bool operator!=(const ME_LANE_SECTION_KEY& other) const { return !(*this == other); }
    bool operator<(const ME_LANE_SECTION_KEY& other) const
    {
        if (m_stLinkKey != other.m_stLinkKey)
            return m_stLinkKey < other.m_stLinkKey;
        return m_usLaneGroupId < other.m_usLaneGroupId;
    }

    GeoLineKey m_stLinkKey;
    unsigned short m_usLaneGroupId = 0;
};

// Key of a lane link (index = lane index, 0 the rightmost lane), of a lane
// boundary group and of a lane boundary (index = boundary number).
struct ME_LANE_LINK_KEY
{
    ME_LANE_LINK_KEY() = default;
    ME_LANE_LINK_KEY(const ME_LANE_SECTION_KEY& section, unsigned char index)
        : m_stSectionKey(section), m_ucIndex(index)
    {
    }

    // IsInit of the lane-section key.
    bool IsInit() const { return m_stSectionKey.IsInit(); }

    bool operator==(const ME_LANE_LINK_KEY& other) const
    {
        return m_stSectionKey == other.m_stSectionKey && m_ucIndex == other.m_ucIndex;
    }
    bool operator!=(const ME_LANE_LINK_KEY& other) const { return !(*this == other); }
    bool operator<(const ME_LANE_LINK_KEY& other) const
    {
        if (m_stSectionKey != other.m_stSectionKey)
            return m_stSectionKey < other.m_stSectionKey;
        return m_ucIndex < other.m_ucIndex;
    }

    ME_LANE_SECTION_KEY m_stSectionKey;
    unsigned char m_ucIndex = 0;
};

// Key of a boundary element of a lane boundary (and of a grid link, which
// the lane layers never make): the lane-link key of its boundary, then the
// element index, set by whoever makes the key.
struct ME_GRID_LINK_KEY
{
    ME_GRID_LINK_KEY() = default;
    ME_GRID_LINK_KEY(const ME_LANE_LINK_KEY& laneLink, unsigned char element)
        : m_stLaneLinkKey(laneLink), m_ucElementIndex(element)
    {
    }

    bool operator==(const ME_GRID_LINK_KEY& other) const
    {
        return m_stLaneLinkKey == other.m_stLaneLinkKey && m_ucElementIndex == other.m_ucElementIndex;
    }
    bool operator!=(const ME_GRID_LINK_KEY& other) const { return !(*this == other); }
    bool operator<(const ME_GRID_LINK_KEY& other) const
    {
        if (m_stLaneLinkKey != other.m_stLaneLinkKey)
            return m_stLaneLinkKey < other.m_stLaneLinkKey;
        return m_ucElementIndex < other.m_ucElementIndex;
    }

    ME_LANE_LINK_KEY m_stLaneLinkKey;
    unsigned char m_ucElementIndex = 0;
};
