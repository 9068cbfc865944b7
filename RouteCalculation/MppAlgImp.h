#pragma once

#include <vector>

#include "RouteCalculation/IRCAlgImp.h"

class MppAlg;
class RCCrossNode;

// Plans a most probable path with a fresh MppAlg each time: Init keeps the
// start place and criterion and starts the search, RoutePlan steps it to
// the end and builds the leg. The search gives up after more than 5000
// steps once the cheapest open node costs more than twice the first. One
// thread at a time.
class MppAlgImp : public IRCAlgImp
{
public:
    // A planner at the NDS level (13 for the service) for paths of
    // iSearchDis metres.
    MppAlgImp(unsigned char ucLevel, int iSearchDis);
    ~MppAlgImp() override;

    // Keeps places and criterion, builds a new search and starts it from
    // places[0]. False when the search cannot start (no place, start link
    // not found).
    bool Init(const std::vector<RCPlace>& places, const RCCond& cond, bool bFlag) override;
    // Runs the search of the last Init and appends the path's links to the
    // leg, the leg's length their sum; true for a path. Always releases the
    // map data and deletes the search before returning.
    bool RoutePlan(RCResult* pLeg) override;
    void UnLoadMap() override;

    bool IsInitOk() const { return m_bInitOk; }

private:
    MppAlgImp(const MppAlgImp&) = delete;
    MppAlgImp& operator=(const MppAlgImp&) = delete;

    // The links from the start place to the end node in driving order, up
    // to the one that reaches SearchDis, with head and tail points, place
    // roles, offsets and diff ids.
    void getResult(const RCCrossNode* pEnd, RCResult& leg) const;

    MppAlg* m_pAlg = nullptr;
    unsigned char m_ucLevel;
    bool m_bInitOk = false;
    int m_iSearchDis;
};
