#pragma once

#include <string>

#include "Common/CMPoint.h"
#include "RouteCalculation/RCResult.h"

namespace testsupport {

// A junction of the demo road network by name (degrees); a failure is added
// and (0, 0) returned for an unknown name.
CMPoint DemoNodePoint(const std::string& strNode);
// The point at the fraction k of the straight line from one demo junction
// to another.
CMPoint DemoPointBetween(const std::string& strFrom, const std::string& strTo, double k = 0.5);

// A place of a route request: its type (RC_PLACE_*), point (degrees) and
// heading (degrees clockwise from north; above 360: none).
inline RCPlace RoutePlace(unsigned int uiType, const CMPoint& point, float fHeading)
{
    RCPlace place;
    place.m_uiType = uiType;
    place.m_stPoint = point;
    place.m_fHeading = fHeading;
    return place;
}

}  // namespace testsupport
