#pragma once

#include "NDSReader/LandmarkKey.h"
#include "NDSReader/NDSLandmarkRecord.h"

// One wall perpendicular to the road, from the landmark block (type code
// LANDMARK_WALL, 1074): besides the shared landmark fields the bounding box of
// its outline (empty until the converter fills it).
class NDSLandmarkWall : public NDSLandmarkBoxRecord<TileFeatureIndex>
{
public:
    NDSLandmarkWall() : NDSLandmarkBoxRecord<TileFeatureIndex>(LANDMARK_WALL) {}
    ~NDSLandmarkWall() override = default;
};
