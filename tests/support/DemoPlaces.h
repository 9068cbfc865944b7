#pragma once

#include <string>

#include "Common/CMPoint.h"

namespace testsupport {

// A junction of the demo road network by name (degrees); a failure is added
// and (0, 0) returned for an unknown name.
CMPoint DemoNodePoint(const std::string& strNode);
// The point at the fraction k of the straight line from one demo junction
// to another.
CMPoint DemoPointBetween(const std::string& strFrom, const std::string& strTo, double k = 0.5);

}  // namespace testsupport
