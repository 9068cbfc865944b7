#pragma once

#include <map>
#include <memory>

#include "MapModel/DMAttribute.h"
#include "NDSReader/NDSLaneRange.h"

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

    // The lanes the profile holds on when the lane block gives it (null
    // otherwise); owned.
    NDSLaneRangeMask* GetLaneRangeMask() const { return m_pLaneRangeMask.get(); }
    // Attaches the mask, releasing one attached before.
    void SetLaneRangeMask(std::unique_ptr<NDSLaneRangeMask> pMask) { m_pLaneRangeMask = std::move(pMask); }

private:
    PointMap m_mapPoints;
    std::unique_ptr<NDSLaneRangeMask> m_pLaneRangeMask;
};
