#pragma once

#include "MapModel/MEMapContent.h"
#include "MapModel/MEMapKey.h"

class METile;
class MELink;
class NDSTileImpl;

// Base of the layers of a map tile: ties a layer to its tile and gives every
// layer the same access to it. Every operation answers null or false for a
// layer without a tile. No virtual operations of its own.
class MEMapLayer
{
public:
    explicit MEMapLayer(METile* pTile) : m_pTile(pTile) {}

    METile* GetTile() const { return m_pTile; }
    void SetTile(METile* pTile) { m_pTile = pTile; }

    // The tile's parsed NDS records, or null.
    NDSTileImpl* GetTileImpl() const;
    // The tile's IsTransform; false without a tile.
    bool IsTransform(MAP_APPLICATION app, MAP_CONTENT content) const;
    // The tile's link with that key, or null.
    MELink* FindLink(const GeoLineKey& key) const;

protected:
    METile* m_pTile;
};
