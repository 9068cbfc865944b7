#pragma once

#include "MapEngine/MEMapContent.h"
#include "MapEngine/MEMapLayer.h"

// The layer of a map tile that brings the basic-map-display map lines into
// the road model: drawn shapes and display attributes of route links, and a
// virtual link for every map line no route link uses (kept by the geo-line
// layer). Map lines are not brought in yet: Transform does nothing.
class MEBmdLayer : public MEMapLayer
{
public:
    explicit MEBmdLayer(METile* pTile) : MEMapLayer(pTile) {}

    // Joins map lines to route links and makes the map-line links. 0.
    int Transform(MAP_APPLICATION app);
};
