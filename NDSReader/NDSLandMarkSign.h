#pragma once

#include "MapEngine/DMAttribute.h"

// One landmark sign of the landmark block (type code LANDMARK_SIGN).
class NDSLandMarkSign : public DMAttribute
{
public:
    NDSLandMarkSign() { SetATC(LANDMARK_SIGN); }
    ~NDSLandMarkSign() override = default;
};
