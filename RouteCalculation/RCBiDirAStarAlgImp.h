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
// take one step each in turn; the plan ends when one reaches its goal
// alone, when they meet on one directed link still open on the other side,
// or when either runs out of open nodes. The halves are then joined into
// the caller's leg. One thread at a time.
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
    // side's last node and start at null.
    unsigned char RCSearch(RCBaseNode*& rForward, RCBaseNode*& rBackward);
    // Whether the side that has just stepped (the one reference holding a
    // node) met the other side; the other reference receives its node.
    bool IsMeet(RCBaseNode*& rForward, RCBaseNode*& rBackward) const;
    // Copy of the forward half, then the backward half after the meeting
    // link they share; either may be null.
    static void CombineRCResult(const RCResult* pForward, const RCResult* pBackward, RCResult* pLeg);

    unsigned char GetLevel() const { return m_ucLevel; }
    RCAStarBaseAlg* GetForwardAStar() const { return m_pForward; }
    RCAStarBaseAlg* GetBackwardAStar() const { return m_pBackward; }
    const RCCond& GetRCCond() const { return m_stCond; }
    // Nodes closed by both sides in the last RoutePlan (for measurements).
    std::size_t GetLastSettledCount() const { return m_nLastSettled; }

private:
    RCBiDirAStarAlgImp(const RCBiDirAStarAlgImp&) = delete;
    RCBiDirAStarAlgImp& operator=(const RCBiDirAStarAlgImp&) = delete;

    // The side's half from its node, with diff ids and head and tail points;
    // null without node.
    static RCResult* BuildHalf(RCAStarBaseAlg* pSearch, RCBaseNode* pNode);

    RCAStarBaseAlg* m_pForward;
    RCAStarBaseAlg* m_pBackward;
    unsigned char m_ucLevel;
    std::size_t m_nLastSettled = 0;
};
