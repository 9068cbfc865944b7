#include "MapEngine/MELandmarkLayer.h"

int MELandmarkLayer::Transform(MAP_APPLICATION /*app*/)
{
    return 0;
}
