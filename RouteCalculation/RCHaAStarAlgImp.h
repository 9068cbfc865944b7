#pragma once

#include <memory>
#include <vector>

#include "Common/CMMutex.h"
#include "RouteCalculation/IRCAlgImp.h"

class RCHaAStarAlg;
class RCHaNode;

// The lane-level pass of a leg, as the route service drives it after the
// link-level plan: Init with the leg's two places, SetWholeRouteRst with the
// planned leg, RoutePlan on the same leg (its links receive lane groups and
// lanes), then UnLoadMap. RoutePlan and SetWholeRouteRst hold the object's
// lock; Init and UnLoadMap take none, so one thread runs a leg's four calls.
class RCHaAStarAlgImp : public IRCAlgImp
{
public:
    RCHaAStarAlgImp();
    ~RCHaAStarAlgImp() override;

    // A new search for places[0] to places[1]; false with fewer than two
    // places or no start lane.
    bool Init(const std::vector<RCPlace>& places, const RCCond& cond, bool bFlag) override;
    // Searches the lane path and writes it into the leg. False (the leg
    // unchanged) when the last Init failed or no destination lane is
    // reached.
    bool RoutePlan(RCResult* pResult) override;
    // Releases the search's map access.
    void UnLoadMap() override;
    // The leg whose links the lanes must lie on; it must stay unchanged
    // until RoutePlan ends.
    void SetWholeRouteRst(const RCResult* pLeg);
    void getResult(RCHaNode* pNode, RCResult& leg) const;

    // The search of the last Init (tests), or null.
    RCHaAStarAlg* GetSearch() const { return m_pSearch.get(); }

private:
    RCHaAStarAlgImp(const RCHaAStarAlgImp&) = delete;
    RCHaAStarAlgImp& operator=(const RCHaAStarAlgImp&) = delete;

    std::unique_ptr<RCHaAStarAlg> m_pSearch;
    bool m_bInitialized;
    CMMutex m_mtxLock;
};
