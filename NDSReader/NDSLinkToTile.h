#pragma once

#include <vector>

#include "NDSReader/NDSKeys.h"

// The tiles a route link crosses after its own tile, in order; the last one
// holds the link's end.
class NDSLinkToTile
{
public:
    NDSLinkToTile() = default;
    explicit NDSLinkToTile(const LinkKey& key) : m_stKey(key) {}

    const LinkKey& GetKey() const { return m_stKey; }
    // Packed tile ids.
    const std::vector<int>& GetTileList() const { return m_vecTiles; }
    // The last tile id; 0 for an empty list.
    int GetLastTileKey() const { return m_vecTiles.empty() ? 0 : m_vecTiles.back(); }

    void AddTile(int tileId) { m_vecTiles.push_back(tileId); }

private:
    LinkKey m_stKey;
    std::vector<int> m_vecTiles;
};
