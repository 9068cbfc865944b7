#pragma once

#include <vector>

#include "RouteCalculation/RCBaseNode.h"
#include "RouteCalculation/RCHeap.h"
#include "RouteCalculation/RCResult.h"

// A stepwise best-first search. One step (RCSearch) takes the cheapest open
// node, closes it, tests it for arrival and expands it; subclasses give the
// costs, the successors, the arrival test and the bookkeeping of their
// nodes. The caller steps it until it returns RC_STEP_EXHAUSTED or
// RC_STEP_ARRIVED (or its own limit), can interleave two searches, and
// clears it with ClearUsedData before reuse. No step or time limit of its
// own. One thread at a time; nothing is locked.
class RCBaseAlg
{
public:
    typedef std::vector<RCBaseNode*> CloseTable;

    RCBaseAlg();
    virtual ~RCBaseAlg();

    // One step (see the class comment). node receives the node taken, null
    // when the open table was empty; the current node follows it.
    // RC_STEP_EXHAUSTED, RC_STEP_CONTINUE or RC_STEP_ARRIVED.
    virtual unsigned char RCSearch(RCBaseNode*& node);
    virtual void SetSearchDirection(RCSearchDir eDir);
    virtual void SetCurRCNode(RCBaseNode* pNode);
    virtual RCBaseNode* GetCurRCNode() const;
    // The closed nodes in closing order.
    virtual const CloseTable& GetCloseTable() const;
    // Current node := the node, then insertOpenNode.
    virtual void SetStartRCNode(RCBaseNode* pNode);
    // Empties both tables and frees the nodes.
    virtual void ClearUsedData() = 0;
    // CalcPartEstCost, CalcPartOptCost, then CalcAllEstCost.
    virtual void calcCost(RCBaseNode* pNode);
    virtual bool IsArrivedDest(RCBaseNode* pNode) = 0;
    virtual void insertOpenNode(RCBaseNode* pNode) = 0;
    // Appends the successors of the node in search direction that the rules
    // allow, each with the node as its forward node.
    virtual void getBackwardAdjacentLinks(RCBaseNode* pNode, std::vector<RCBaseNode*>& out) = 0;
    // The node already held (open or closed) under the same key, or null.
    virtual RCBaseNode* checkOpenAndClose(RCBaseNode* pNode) = 0;
    virtual float CalLocalCostOfNode(const RCBaseNode* pPrevious, RCBaseNode* pNode) = 0;
    virtual float CalRCLinkLength(RCBaseNode* pNode) = 0;
    // g.
    virtual float CalcPartOptCost(RCBaseNode* pNode) = 0;
    // h.
    virtual float CalcPartEstCost(RCBaseNode* pNode) = 0;
    // The value unchanged.
    virtual double TransferCostByRCCond(const RCBaseNode* pNode, double dValue);
    // f := h + g rounded to single precision; stored and returned.
    virtual float CalcAllEstCost(RCBaseNode* pNode);
    // The cheapest open node, removed from the open table; null when empty.
    virtual RCBaseNode* getOpenBestNode();
    // The cheapest open node, left in the open table; null when empty.
    const RCBaseNode* PeekOpenBestNode() const { return m_stOpenTable.PeekMin(); }
    // Moves a cheaper path found by source onto target: costs, forward node
    // and offset; an open target is re-sorted.
    virtual void adjustNodeCostAndForword(RCBaseNode* pTarget, const RCBaseNode* pSource);
    // In-table state RC_TABLE_CLOSE; appended to the close table.
    virtual void moveToClosed(RCBaseNode* pNode);

    RCSearchDir GetSearchDirection() const { return m_eSearchDir; }
    bool IsInitialized() const { return m_bInitialized; }

protected:
    // Empties the close and open tables, deletes every node in vecNodes (the
    // nodes the search made) and forgets the current node.
    void FreeNodes(std::vector<RCBaseNode*>& vecNodes);

    RCSearchDir m_eSearchDir;
    RCHeap<RCBaseNode*> m_stOpenTable;
    CloseTable m_vecCloseTable;
    RCPlace m_stStartPlace;  // the leg's destination in a backward search
    RCPlace m_stDestPlace;
    RCCond m_stCond;
    bool m_bInitialized;
    RCBaseNode* m_pCurNode;
    // The successors of the step being taken (kept for its memory).
    std::vector<RCBaseNode*> m_vecCandidates;

private:
    RCBaseAlg(const RCBaseAlg&) = delete;
    RCBaseAlg& operator=(const RCBaseAlg&) = delete;
};
