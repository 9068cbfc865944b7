#pragma once

#include "MapEngine/DMAttribute.h"

// Guidance attributes of a link or road geo line (type code 2002).
class NDSGuideAttr : public DMAttribute
{
public:
    NDSGuideAttr() { SetATC(GUIDE_ATTR); }
    ~NDSGuideAttr() override = default;
};
