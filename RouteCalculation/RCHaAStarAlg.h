#pragma once

#include "RouteCalculation/RCResult.h"

class RCZEVRADataAccess;

// The lane-level search. Only the place matching in complex intersections
// is here yet.
class RCHaAStarAlg
{
public:
    // Matches a place inside a complex intersection to its lane candidates;
    // false (nothing matched, the place unchanged) until lane-level routing
    // is built.
    static bool MatchPlaceInCrossing(RCPlace& place, RCZEVRADataAccess* pAccess);
};
