#include "MapEngine/MEBmdLayer.h"

int MEBmdLayer::Transform(MAP_APPLICATION /*app*/)
{
    return 0;
}
