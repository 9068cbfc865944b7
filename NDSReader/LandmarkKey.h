#pragma once

// Keys of the landmark block: signs and markings by LandmarkKey, traffic
// lights, poles and walls by TileFeatureIndex. Both are (packed tile id,
// index), ordered by the signed tile id, then the index.
struct LandmarkKey
{
    LandmarkKey(int tile = 0, unsigned short index = 0) : m_iTileId(tile), m_usIndex(index) {}

    bool operator==(const LandmarkKey& other) const
    {
        return m_iTileId == other.m_iTileId && m_usIndex == other.m_usIndex;
    }
    bool operator<(const LandmarkKey& other) const
    {
        if (m_iTileId != other.m_iTileId)
            return m_iTileId < other.m_iTileId;
        return m_usIndex < other.m_usIndex;
    }

    int m_iTileId;
    unsigned short m_usIndex;
};

struct TileFeatureIndex
{
    TileFeatureIndex(int tile = 0, unsigned short index = 0) : m_iTileId(tile), m_usIndex(index) {}

    bool operator==(const TileFeatureIndex& other) const
    {
        return m_iTileId == other.m_iTileId && m_usIndex == other.m_usIndex;
    }
    bool operator<(const TileFeatureIndex& other) const
    {
        if (m_iTileId != other.m_iTileId)
            return m_iTileId < other.m_iTileId;
        return m_usIndex < other.m_usIndex;
    }

    int m_iTileId;
    unsigned short m_usIndex;
};
