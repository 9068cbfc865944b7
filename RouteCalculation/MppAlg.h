#pragma once

#include "RouteCalculation/RCAStarBaseAlg.h"

// The search of the most probable path: the link-level A* run forwards from
// the vehicle's matched place with no destination. The estimate is 0, so
// links are expanded by cost from the start alone, and the search arrives
// at the first node taken from the open table whose link ends at least
// SearchDis metres from the start place. When the road runs out first (no
// open node left), the last node taken ends the path.
//
// A node's offset length here is the distance from the start place to the
// END of its link (its length plus its predecessor's offset length). Costs
// follow the link-level search (time with turn penalties under
// RC_COND_RECOMMEND), but a link that reaches past SearchDis counts only its
// part up to SearchDis.
class MppAlg : public RCAStarBaseAlg
{
public:
    // A search at the NDS level for paths of iSearchDis metres.
    MppAlg(unsigned char ucLevel, int iSearchDis);
    // ClearUsedData, then the base's clean-up.
    ~MppAlg() override;

    // One step (see the class comment): RC_STEP_ARRIVED with node at the
    // path's end, RC_STEP_CONTINUE, or RC_STEP_EXHAUSTED when nothing was
    // ever expanded.
    unsigned char RCSearch(RCBaseNode*& node) override;
    void ClearUsedData() override;
    // True when the node's link ends at least SearchDis metres from the
    // start place.
    bool IsArrivedDest(RCBaseNode* pNode) override;
    // Metres of the node's link: from the start point to the link's end on
    // the start link, the map's length otherwise. Stored in the node.
    float CalRCLinkLength(RCBaseNode* pNode) override;
    // Metres or seconds (see the class comment).
    float CalLocalCostOfNode(const RCBaseNode* pPrevious, RCBaseNode* pNode) override;
    // 0: no estimate.
    float CalcPartEstCost(RCBaseNode* pNode) override;
    // The link-level successors, less those that turn back onto a link
    // joining the same two nodes as the node's own link (the other
    // direction's link of a street stored as two links) while any other way
    // on is left; where the road ends the path may still turn back.
    void getBackwardAdjacentLinks(RCBaseNode* pNode, std::vector<RCBaseNode*>& out) override;
    // The base's move of a cheaper path, then the target's offset length
    // from its new predecessor.
    void adjustNodeCostAndForword(RCBaseNode* pTarget, const RCBaseNode* pSource) override;
    // Offset length := the node's length plus its predecessor's offset
    // length (its length alone without predecessor); stored and returned
    // (metres).
    virtual float CalRCOffsetLength(RCBaseNode* pNode);

    int GetSearchDis() const { return m_iSearchDis; }

private:
    int m_iSearchDis;
};
