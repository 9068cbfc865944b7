#pragma once

#include <cstddef>
#include <vector>

#include "RouteCalculation/IRCAlgImp.h"
#include "RouteCalculation/RCAStarBaseAlg.h"

// Which searches a leg is planned with.
enum RCAlg
{
    RC_ALG_FORWARD = 0,        // a forward search only (also any value but 2)
    RC_ALG_BIDIRECTIONAL = 2,  // a forward and a backward search, stepped in turn
};

// Plans one leg on one NDS level with a forward search from the start and,
// when built bidirectional, a backward search from the destination. The two
// take one step each in turn. Every node a side closes, opens or makes
// cheaper that the other side holds too, open or closed, is a meeting: a
// route through that link whose cost is the two halves' costs with the
// link's own travel counted once; a side that takes a node of its goal link
// from its open table has a route of its own (or meets the other side's
// seed there). The cheapest route met is kept. The two sides of a plan from
// places order their nodes by balanced keys (RCAStarBaseAlg::
// SetBalancedKeys), and the plan ends once the two cheapest open keys sum
// to at least the route's cost; seeded from a finer level, once either
// side's cheapest open node costs at least as much. It also ends when a side
// runs out of open nodes. A forward search alone ends when it reaches its
// goal. The halves are then joined into the caller's leg. One thread at a
// time.
class RCBiDirAStarAlgImp : public IRCAlgImp
{
public:
    RCBiDirAStarAlgImp(RCAlg eAlg, unsigned char ucLevel);
    // Deletes the forward search, then the backward one.
    ~RCBiDirAStarAlgImp() override;

    // Gives the places and the criterion to each search; true always (a
    // search without start link simply finds nothing).
    bool Init(const std::vector<RCPlace>& places, const RCCond& cond, bool bFlag) override;
    // Seeds each side from the same side of the next finer level.
    bool Init(RCBiDirAStarAlgImp* pLower);
    // Plans the leg (its links empty, start, destination and criterion set
    // by the caller); true for a route. Always ends with ClearUsedData.
    bool RoutePlan(RCResult* pResult) override;
    void UnLoadMap() override;
    void ClearUsedData();

    // One step of each side, the forward side first; F and B carry each
    // side's last node and start at null. RC_STEP_ARRIVED when the plan has
    // its route: F and B (and each side's current node) are then the route's
    // nodes on the two sides, null for a side that adds nothing.
    // RC_STEP_EXHAUSTED when a side ran out of open nodes before any route
    // was met. A forward search alone steps as the link-level search does.
    unsigned char RCSearch(RCBaseNode*& rForward, RCBaseNode*& rBackward);
    // Whether the node the side that has just stepped closed (the one
    // reference holding a node) is held by the other side too, open or
    // closed; the other reference receives that node. Both on the start
    // link and both seeds of their sides, they meet only when the
    // destination lies ahead of the start on that link. Changes nothing.
    bool IsMeet(RCBaseNode*& rForward, RCBaseNode*& rBackward) const;
    // Whether the plan holds a route met so far (a meeting or a side's
    // own arrival) that is not yet known to be the cheapest.
    bool HasMeeting() const { return m_stBest.bHeld; }
    // The cost of that route in the criterion's unit (0 without one).
    double GetMeetingCost() const { return m_stBest.bHeld ? m_stBest.dCost : 0.0; }
    // Copy of the forward half, then the backward half without its leading
    // links that end the forward half already (the meeting link, or the
    // links of an upper-level meeting link); either may be null. The leg's
    // length becomes the sum of its links' lengths (metres).
    static void CombineRCResult(const RCResult* pForward, const RCResult* pBackward, RCResult* pLeg);
    // How many leading links of the backward half end the forward half
    // already (the longest run that is both the end of held and the start of
    // more, compared by key).
    static std::size_t HalvesOverlap(const std::vector<RCResultLink*>& held, const std::vector<RCResultLink*>& more);
    // Sets the leg's length to the sum of its links' lengths (metres).
    static void SumLegLength(RCResult& leg);

    unsigned char GetLevel() const { return m_ucLevel; }
    RCAStarBaseAlg* GetForwardAStar() const { return m_pForward; }
    RCAStarBaseAlg* GetBackwardAStar() const { return m_pBackward; }
    const RCCond& GetRCCond() const { return m_stCond; }
    // Nodes closed by both sides in the last RoutePlan (for measurements).
    std::size_t GetLastSettledCount() const { return m_nLastSettled; }

private:
    RCBiDirAStarAlgImp(const RCBiDirAStarAlgImp&) = delete;
    RCBiDirAStarAlgImp& operator=(const RCBiDirAStarAlgImp&) = delete;

    // A route through both sides' nodes (either may be null), with its cost
    // from start to destination in the criterion's unit.
    struct Meeting
    {
        bool bHeld = false;
        RCBaseNode* pForward = nullptr;
        RCBaseNode* pBackward = nullptr;
        double dCost = 0.0;
    };

    // The side's half from its node, with diff ids and head and tail points;
    // null without node.
    static RCResult* BuildHalf(RCAStarBaseAlg* pSearch, RCBaseNode* pNode);
    // One step of one side of a two-sided plan; a meeting or an arrival of
    // it is weighed against the route held.
    unsigned char StepSide(bool bForward, RCBaseNode*& rForward, RCBaseNode*& rBackward);
    // Hands both sides the level's current road graph.
    void ShareGraph();
    // Offers the route through a node both sides hold.
    void OfferMeeting(RCBaseNode* pForward, RCBaseNode* pBackward);
    // Keeps the route when it is cheaper than the one held.
    void Offer(RCBaseNode* pForward, RCBaseNode* pBackward, double dCost);
    // Whether no route through an open node of either side can be cheaper
    // than the one held.
    bool IsBestProven() const;
    // Ends a two-sided plan: RC_STEP_ARRIVED with the held route's nodes in
    // F and B and as the sides' current nodes, RC_STEP_EXHAUSTED without.
    unsigned char Finish(RCBaseNode*& rForward, RCBaseNode*& rBackward);

    RCAStarBaseAlg* m_pForward;
    RCAStarBaseAlg* m_pBackward;
    unsigned char m_ucLevel;
    std::size_t m_nLastSettled = 0;
    Meeting m_stBest;
};
