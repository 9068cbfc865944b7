#pragma once

#include "NDSReader/LandmarkKey.h"
#include "NDSReader/NDSLandmarkRecord.h"

// One traffic light of the landmark block (type code LANDMARK_TRAFFIC_LIGHT,
// 1073): besides the shared landmark fields the bounding box of its outline
// (empty until the converter fills it).
class NDSLandmarkTrafficLight : public NDSLandmarkBoxRecord<TileFeatureIndex>
{
public:
    NDSLandmarkTrafficLight() : NDSLandmarkBoxRecord<TileFeatureIndex>(LANDMARK_TRAFFIC_LIGHT) {}
    ~NDSLandmarkTrafficLight() override = default;
};
