#include "MapEngine/MELaneLayer.h"

int MELaneLayer::Transform(MAP_APPLICATION /*app*/)
{
    return GetTileImpl() == nullptr ? -1 : 0;
}
