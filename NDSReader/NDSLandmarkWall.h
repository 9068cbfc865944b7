#pragma once

#include "MapEngine/DMAttribute.h"

// One landmark wall of the landmark block (type code LANDMARK_WALL).
class NDSLandmarkWall : public DMAttribute
{
public:
    NDSLandmarkWall() { SetATC(LANDMARK_WALL); }
    ~NDSLandmarkWall() override = default;
};
