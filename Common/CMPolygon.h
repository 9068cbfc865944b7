#pragma once

#include <ogr_geometry.h>

// The OGR polygon of a rectangle, for intersection tests (CMRect::GetPolygon).
class CMPolygon : public OGRPolygon
{
public:
    CMPolygon() = default;
    ~CMPolygon() override = default;
};
