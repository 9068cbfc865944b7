#pragma once

#include "MapEngine/MEMapContent.h"
#include "MapEngine/MEMapLayer.h"

// The layer of a map tile that hangs the tile's landmarks onto its links and
// lane links. Landmarks are not attached yet: Transform does nothing.
class MELandmarkLayer : public MEMapLayer
{
public:
    explicit MELandmarkLayer(METile* pTile) : MEMapLayer(pTile) {}

    // Attaches the landmarks the application wants. 0.
    int Transform(MAP_APPLICATION app);
};
