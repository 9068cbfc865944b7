#pragma once

#include <map>

#include "MapEngine/DMAttribute.h"

// A curvature profile (type code 97): vertex number of the feature's line
// (from 0) -> the map's curvature code as stored.
class NDSCurvature : public DMAttribute
{
public:
    typedef std::map<unsigned short, unsigned short> PointMap;

    NDSCurvature() { SetATC(CURVATURE); }
    ~NDSCurvature() override = default;

    const PointMap& GetCurvaturePoints() const { return m_mapPoints; }
    PointMap& GetCurvaturePoints() { return m_mapPoints; }

private:
    PointMap m_mapPoints;
};
