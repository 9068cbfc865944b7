#pragma once

#include <map>

#include "MapEngine/DMAttribute.h"

// A slope profile (type code 101): vertex number of the feature's line (from
// 0) -> the map's slope code as stored.
class NDSSlope : public DMAttribute
{
public:
    typedef std::map<unsigned short, signed char> PointMap;

    NDSSlope() { SetATC(SLOPE_ARRAY); }
    ~NDSSlope() override = default;

    const PointMap& GetSlopePoints() const { return m_mapPoints; }
    PointMap& GetSlopePoints() { return m_mapPoints; }

private:
    PointMap m_mapPoints;
};
