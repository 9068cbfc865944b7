#pragma once

#include "MapEngine/DMAttribute.h"

// Guidance attributes of a link or road geo line per validity range (type
// code 2003).
class NDSGuideAttrFts : public DMAttribute
{
public:
    NDSGuideAttrFts() { SetATC(GUIDE_ATTR_FTS); }
    ~NDSGuideAttrFts() override = default;
};
