#pragma once

#include "MapEngine/DMAttribute.h"

// One landmark pole of the landmark block (type code LANDMARK_POLE).
class NDSLandmarkPole : public DMAttribute
{
public:
    NDSLandmarkPole() { SetATC(LANDMARK_POLE); }
    ~NDSLandmarkPole() override = default;
};
