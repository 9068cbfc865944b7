#pragma once

#include "MapEngine/DMAttribute.h"

// One landmark traffic light of the landmark block (type code LANDMARK_TRAFFIC_LIGHT).
class NDSLandmarkTrafficLight : public DMAttribute
{
public:
    NDSLandmarkTrafficLight() { SetATC(LANDMARK_TRAFFIC_LIGHT); }
    ~NDSLandmarkTrafficLight() override = default;
};
