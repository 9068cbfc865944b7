#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "RouteCalculation/IRCAlgImp.h"
#include "RouteCalculation/RCBaseNode.h"
#include "RouteCalculation/RCBiDirAStarAlgImp.h"

class RCConfig;
class RCUpwardLevel;
class RCZEVRADataAccess;

// The route service's link-level algorithm with level climbing. A leg is
// planned with the bidirectional search on NDS level 13; when its start and
// destination lie more than Distance metres apart (straight line), the plan
// moves to the coarser levels 10, 8 and 6, one at a time, each time the
// search of the current level has closed more nodes than the level allows
// (or its forward side is SearchDis metres along its chain, see
// RCUpwardLevel::IsNeedUpwardLevel). A coarser search that runs out of open
// nodes hands the plan back to the finer one, which goes on where it was
// left; an exhausted search on level 13 or on the ceiling level ends the
// plan without a route. Each climb prints "UpLevel:<level>LinkKey:<tile>-
// <link index>" (the forward side's link where it climbed). The route found
// is turned back into level-13 links through the down links of the upper
// links and joined into the leg.
//
// Once the two sides of a level have met, that level's search no longer
// climbs: it goes on until the cheapest route met there is proven, and the
// plan ends with it.
//
// The searches live in the process-wide registry of RCUpwardLevel from Init
// to the end of RoutePlan, so one plan of this kind runs at a time. Without
// a backward side (a direction mode other than RC_ALG_BIDIRECTIONAL) the
// plan stays on level 13.
class RCBiDirAStarWithUpLevelAlgImp : public IRCAlgImp
{
public:
    // With the route service's settings (GetRCConfig); ucLevel is the level
    // of the first search (the service passes 13).
    RCBiDirAStarWithUpLevelAlgImp(RCAlg eAlg, unsigned char ucLevel);
    // With the settings of config (Distance, CloseNodeCnt, SearchDis).
    RCBiDirAStarWithUpLevelAlgImp(RCAlg eAlg, unsigned char ucLevel, const RCConfig& config);
    // Deletes the level manager and with it every registered search.
    ~RCBiDirAStarWithUpLevelAlgImp() override;

    // Starts a plan: takes the places and the criterion, lowers the ceiling
    // back to level 6 and registers a new search of the base level, which
    // it initialises. True (as the base search's Init).
    bool Init(const std::vector<RCPlace>& places, const RCCond& cond, bool bFlag) override;
    // The climbing search (see the class comment). True when a route was
    // found and joined into the leg (its links empty before); false leaves
    // the leg as passed. The registry is empty afterwards either way. False
    // without Init.
    bool RoutePlan(RCResult* pResult) override;
    void UnLoadMap() override;

    // Builds both halves from the coarsest registered search and joins them
    // into the leg, with diff ids, head and tail points, criterion, start
    // and destination. False when an upper link of the route had no
    // level-13 links (the leg is then left as passed).
    bool CombineRCResult(RCResult* pLeg);
    // One half in driving order as level-13 links (forward half: start to
    // meeting point, backward half: meeting point to destination), each
    // with its own length and its offset from the half's start; the links an
    // upper link stands for take length, route-link flag and head and tail
    // points from the map. False when an upper link of it had no level-13
    // links.
    bool getResult(RCResult& half, RCSearchDir eDir) const;

    // The coarsest level the plan may climb to; 6 at each plan's start.
    unsigned char GetCeiling() const { return m_ucCeiling; }
    // Nodes the last plan closed on all its levels (for measurements).
    std::size_t GetLastSettledCount() const { return m_nSettled; }
    RCUpwardLevel* GetUpwardLevel() const { return m_pUpwardLevel; }

private:
    RCBiDirAStarWithUpLevelAlgImp(const RCBiDirAStarWithUpLevelAlgImp&) = delete;
    RCBiDirAStarWithUpLevelAlgImp& operator=(const RCBiDirAStarWithUpLevelAlgImp&) = delete;

    // getResult: the level-13 links of upper links, and the diff ids of the
    // level-13 links, from the level-13 road graph's records (made the first
    // time through the scenes and kept for later plans).
    bool BuildHalf(RCResult& half, RCSearchDir eDir) const;

    // The coarsest level climbing may reach.
    static constexpr unsigned char kTopLevel = 6;

    RCUpwardLevel* m_pUpwardLevel;
    RCBiDirAStarAlgImp* m_pCurImp;
    RCAlg m_eAlg;
    unsigned char m_ucBaseLevel;
    unsigned char m_ucCeiling;
    int m_iDistance;  // metres
    std::size_t m_nSettled = 0;
};
