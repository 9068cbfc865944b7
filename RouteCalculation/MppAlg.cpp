#include "RouteCalculation/MppAlg.h"

#include <algorithm>
#include <vector>

#include "MapEngine/MELink.h"
#include "RouteCalculation/RCCrossNode.h"
#include "RouteCalculation/RCZEVRADataAccess.h"

namespace {

// The start and end node of the search node's link (its digitisation);
// false when either is unknown.
bool LinkEnds(const RCCrossNode* pNode, const MENode*& rStart, const MENode*& rEnd)
{
    RCZEVRADataAccess* pAccess = pNode->GetMapDataAccess();
    MENode* pStart = nullptr;
    MENode* pEnd = nullptr;
    if (pAccess == nullptr || pNode->GetCurLink() == nullptr ||
        !pAccess->GetConnectNodesOfLink(pNode->GetCurLink(), pStart, pEnd))
        return false;
    rStart = pStart;
    rEnd = pEnd;
    return true;
}

}  // namespace

MppAlg::MppAlg(unsigned char ucLevel, int iSearchDis) : RCAStarBaseAlg(ucLevel), m_iSearchDis(iSearchDis) {}

MppAlg::~MppAlg()
{
    ClearUsedData();
}

void MppAlg::ClearUsedData()
{
    RCAStarBaseAlg::ClearUsedData();
}

unsigned char MppAlg::RCSearch(RCBaseNode*& node)
{
    node = getOpenBestNode();
    if (node == nullptr)
    {
        // The road ran out before SearchDis: the path ends at the last node
        // taken.
        node = m_pCurNode;
        return node != nullptr ? RC_STEP_ARRIVED : RC_STEP_EXHAUSTED;
    }
    m_pCurNode = node;
    if (IsArrivedDest(node))
        return RC_STEP_ARRIVED;

    std::vector<RCBaseNode*> successors;
    getBackwardAdjacentLinks(node, successors);
    moveToClosed(node);
    for (RCBaseNode* pSuccessor : successors)
    {
        CalcPartOptCost(pSuccessor);
        CalcAllEstCost(pSuccessor);
        RCBaseNode* pExisting = checkOpenAndClose(pSuccessor);
        if (pExisting != nullptr &&
            (pExisting->GetInTable() == RC_TABLE_OPEN || pExisting->GetInTable() == RC_TABLE_CLOSE))
        {
            if (pExisting->GetAllEstimateCost() > pSuccessor->GetAllEstimateCost())
                adjustNodeCostAndForword(pExisting, pSuccessor);
            continue;
        }
        insertOpenNode(pSuccessor);
    }
    return RC_STEP_CONTINUE;
}

bool MppAlg::IsArrivedDest(RCBaseNode* pNode)
{
    return pNode != nullptr && pNode->GetOffsetLength() >= m_iSearchDis;
}

float MppAlg::CalRCLinkLength(RCBaseNode* pBase)
{
    RCCrossNode* pNode = static_cast<RCCrossNode*>(pBase);
    GeoLineKey key = pNode->GetCurLinkKey().m_stKey;
    key.m_usOrdinal = 0;
    const MELink* pLink = pNode->GetCurLink();
    double dLength = 0.0;
    if (key == m_stStartPlace.m_stLinkKey.m_stKey)
        dLength = pNode->GetPosition().Distance(m_stStartPlace.m_stPoint);
    else if (pLink != nullptr)
        dLength = pLink->GetLength4RC();
    const float fLength = static_cast<float>(dLength);
    pNode->SetLength(fLength);
    return fLength;
}

float MppAlg::CalRCOffsetLength(RCBaseNode* pNode)
{
    const RCBaseNode* pForward = pNode->GetForwardRCNode();
    const float fOffset =
        static_cast<float>(pNode->GetLength() + (pForward != nullptr ? pForward->GetOffsetLength() : 0.0));
    pNode->SetOffsetLength(fOffset);
    return fOffset;
}

float MppAlg::CalLocalCostOfNode(const RCBaseNode* pPrevious, RCBaseNode* pNode)
{
    const double dLength = CalRCLinkLength(pNode);
    CalRCOffsetLength(pNode);
    double dCounted = dLength;
    if (pNode->GetOffsetLength() > m_iSearchDis)
    {
        const RCBaseNode* pForward = pNode->GetForwardRCNode();
        dCounted = m_iSearchDis - (pForward != nullptr ? pForward->GetOffsetLength() : 0.0);
    }
    // The link-level cost adds the start-heading and turn penalties to the
    // whole link's metres and converts them; the part beyond SearchDis is
    // taken off again (the conversion is linear in metres).
    const double dWhole = RCAStarBaseAlg::CalLocalCostOfNode(pPrevious, pNode);
    return static_cast<float>(dWhole - TransferCostByRCCond(pNode, dLength - dCounted));
}

float MppAlg::CalcPartEstCost(RCBaseNode* pNode)
{
    pNode->SetPartEstmateCost(0.0);
    return 0.0f;
}

void MppAlg::adjustNodeCostAndForword(RCBaseNode* pTarget, const RCBaseNode* pSource)
{
    RCAStarBaseAlg::adjustNodeCostAndForword(pTarget, pSource);
    // The framework counts offsets to the start of a piece; here they run
    // to its end. (A move the rules refuse leaves the target as it was.)
    if (pTarget->GetForwardRCNode() == pSource->GetForwardRCNode())
        CalRCOffsetLength(pTarget);
}

void MppAlg::getBackwardAdjacentLinks(RCBaseNode* pNode, std::vector<RCBaseNode*>& out)
{
    const std::size_t nFirst = out.size();
    RCAStarBaseAlg::getBackwardAdjacentLinks(pNode, out);
    // The path ends where its road ends: the route searches' turn back onto
    // the node's own link at a dead end is not taken.
    const GeoLineKey ownKey = static_cast<const RCCrossNode*>(pNode)->GetCurLinkKey().m_stKey;
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(nFirst), out.end(),
                             [&ownKey](const RCBaseNode* pCandidate) {
                                 return static_cast<const RCCrossNode*>(pCandidate)->GetCurLinkKey().m_stKey == ownKey;
                             }),
              out.end());
    const MENode* pStart = nullptr;
    const MENode* pEnd = nullptr;
    if (out.size() - nFirst < 2 || !LinkEnds(static_cast<const RCCrossNode*>(pNode), pStart, pEnd))
        return;
    // A U-turn onto the twin is cheaper than a right-angle turn onto a
    // lower-class street, so the cost alone would take it.
    auto isTwin = [pStart, pEnd](const RCBaseNode* pCandidate) {
        const MENode* pOtherStart = nullptr;
        const MENode* pOtherEnd = nullptr;
        return LinkEnds(static_cast<const RCCrossNode*>(pCandidate), pOtherStart, pOtherEnd) &&
               ((pOtherStart == pStart && pOtherEnd == pEnd) || (pOtherStart == pEnd && pOtherEnd == pStart));
    };
    const auto first = out.begin() + static_cast<std::ptrdiff_t>(nFirst);
    if (std::all_of(first, out.end(), isTwin))
        return;
    // The dropped candidates stay in the node list until ClearUsedData.
    out.erase(std::remove_if(first, out.end(), isTwin), out.end());
}
