#pragma once

#include "MapEngine/DMAttribute.h"

// One landmark road marking of the landmark block (type code LANDMARK_MARKING).
class NDSLandMarkMarking : public DMAttribute
{
public:
    NDSLandMarkMarking() { SetATC(LANDMARK_MARKING); }
    ~NDSLandMarkMarking() override = default;
};
