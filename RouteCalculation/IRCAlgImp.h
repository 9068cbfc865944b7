#pragma once

#include <vector>

#include "RouteCalculation/RCResult.h"

// A planning algorithm as the route services drive it, one pair of places
// at a time: Init, then RoutePlan on a leg, then UnLoadMap.
class IRCAlgImp
{
public:
    virtual ~IRCAlgImp() = default;

    // Prepares a plan from places[0] to places[1]; false when it cannot.
    virtual bool Init(const std::vector<RCPlace>& places, const RCCond& cond, bool bFlag) = 0;
    // Runs the search and fills the leg's links and length; true for a
    // route.
    virtual bool RoutePlan(RCResult* pResult) = 0;
    // Releases the map data the search loaded.
    virtual void UnLoadMap() = 0;

protected:
    std::vector<RCPlace> m_vecPlace;  // the places given to Init
    RCCond m_stCond;                  // the leg's criterion
};
