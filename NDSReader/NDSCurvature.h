#pragma once

#include <map>
#include <memory>

#include "MapModel/DMAttribute.h"
#include "NDSReader/NDSLaneRange.h"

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

    // The lanes the profile holds on when the lane block gives it (null
    // otherwise); owned.
    NDSLaneRangeMask* GetLaneRangeMask() const { return m_pLaneRangeMask.get(); }
    // Attaches the mask, releasing one attached before.
    void SetLaneRangeMask(std::unique_ptr<NDSLaneRangeMask> pMask) { m_pLaneRangeMask = std::move(pMask); }

private:
    PointMap m_mapPoints;
    std::unique_ptr<NDSLaneRangeMask> m_pLaneRangeMask;
};
