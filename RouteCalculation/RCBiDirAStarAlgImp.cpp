#include "RouteCalculation/RCBiDirAStarAlgImp.h"

#include <algorithm>
#include <limits>

#include "RouteCalculation/RCZEVRADataAccess.h"

namespace {

bool SameLink(const GeoLineKey& a, const GeoLineKey& b)
{
    return a.m_iTileId == b.m_iTileId && a.m_usIndex == b.m_usIndex;
}

const RCCrossNode* Cross(const RCBaseNode* pNode)
{
    return static_cast<const RCCrossNode*>(pNode);
}

// The open node a side would expand next costs at least this much (the
// criterion's unit); beyond any cost when it has none.
double CheapestOpen(const RCAStarBaseAlg* pSearch)
{
    const RCBaseNode* pNode = pSearch->PeekOpenBestNode();
    return pNode != nullptr ? pNode->GetAllEstimateCost() : std::numeric_limits<double>::infinity();
}

}  // namespace

RCBiDirAStarAlgImp::RCBiDirAStarAlgImp(RCAlg eAlg, unsigned char ucLevel)
    : m_pForward(new RCAStarBaseAlg(ucLevel)), m_pBackward(nullptr), m_ucLevel(ucLevel)
{
    m_pForward->SetSearchDirection(RC_SEARCH_FORWARD);
    if (eAlg == RC_ALG_BIDIRECTIONAL)
    {
        m_pBackward = new RCAStarBaseAlg(ucLevel);
        m_pBackward->SetSearchDirection(RC_SEARCH_BACKWARD);
        // Each side's arrival is weighed against the meetings, so neither
        // cuts its frontier short on reaching its goal link.
        m_pForward->SetArriveOnExpansion(true);
        m_pBackward->SetArriveOnExpansion(true);
        m_pForward->SetPartner(m_pBackward);
        m_pBackward->SetPartner(m_pForward);
    }
}

RCBiDirAStarAlgImp::~RCBiDirAStarAlgImp()
{
    delete m_pForward;
    delete m_pBackward;
}

bool RCBiDirAStarAlgImp::Init(const std::vector<RCPlace>& places, const RCCond& cond, bool bFlag)
{
    m_vecPlace = places;
    m_stCond = cond;
    m_stBest = Meeting();
    ShareGraph();
    const bool bBalanced = m_pForward != nullptr && m_pBackward != nullptr;
    if (bBalanced)
    {
        m_pForward->SetBalancedKeys(true);
        m_pBackward->SetBalancedKeys(true);
    }
    if (m_pForward != nullptr)
        m_pForward->Init(places, cond, bFlag);
    if (m_pBackward != nullptr)
        m_pBackward->Init(places, cond, bFlag);
    return true;
}

bool RCBiDirAStarAlgImp::Init(RCBiDirAStarAlgImp* pLower)
{
    if (pLower == nullptr)
        return false;
    m_vecPlace = pLower->m_vecPlace;
    m_stBest = Meeting();
    if (m_pForward == nullptr)
        return false;
    ShareGraph();
    // A coarser level's seeds carry the finer level's keys as they are:
    // the level keeps each side's own estimate and the stopping rule of
    // either side alone.
    m_pForward->SetBalancedKeys(false);
    if (m_pBackward != nullptr)
        m_pBackward->SetBalancedKeys(false);
    bool bResult = m_pForward->Init(pLower->m_pForward);
    if (bResult && m_pBackward != nullptr)
        bResult = m_pBackward->Init(pLower->m_pBackward);
    return bResult;
}

void RCBiDirAStarAlgImp::ShareGraph()
{
    // The sides look up each other's nodes by link number.
    if (m_pBackward == nullptr || m_pForward == nullptr)
        return;
    const std::shared_ptr<RCRouteGraph> pGraph = RCRouteGraph::Acquire(m_ucLevel);
    m_pForward->SetRouteGraph(pGraph);
    m_pBackward->SetRouteGraph(pGraph);
}

unsigned char RCBiDirAStarAlgImp::RCSearch(RCBaseNode*& rForward, RCBaseNode*& rBackward)
{
    if (m_pBackward == nullptr)
    {
        if (m_pForward == nullptr)
            return RC_STEP_EXHAUSTED;
        const unsigned char ucResult = m_pForward->RCSearch(rForward);
        if (ucResult == RC_STEP_ARRIVED)
            rBackward = nullptr;
        return ucResult;
    }
    if (m_pForward == nullptr)
        return RC_STEP_EXHAUSTED;
    for (const bool bForward : {true, false})
    {
        if (StepSide(bForward, rForward, rBackward) == RC_STEP_EXHAUSTED || IsBestProven())
            return Finish(rForward, rBackward);
    }
    return RC_STEP_CONTINUE;
}

unsigned char RCBiDirAStarAlgImp::StepSide(bool bForward, RCBaseNode*& rForward, RCBaseNode*& rBackward)
{
    RCAStarBaseAlg* pSide = bForward ? m_pForward : m_pBackward;
    RCBaseNode*& rOwn = bForward ? rForward : rBackward;
    const unsigned char ucResult = pSide->RCSearch(rOwn);
    if (ucResult == RC_STEP_EXHAUSTED)
        return ucResult;
    RCBaseNode* pOther = nullptr;
    const bool bMeet = bForward ? IsMeet(rOwn, pOther) : IsMeet(pOther, rOwn);
    if (bMeet)
        OfferMeeting(bForward ? rOwn : pOther, bForward ? pOther : rOwn);
    else if (ucResult == RC_STEP_ARRIVED)
    {
        // A goal link the other side did not start from (a candidate link
        // of a place in a complex intersection): this side's half alone.
        Offer(bForward ? rOwn : nullptr, bForward ? nullptr : rOwn, rOwn->GetPartOptimalCost());
    }
    if (ucResult == RC_STEP_CONTINUE && pSide->HasBalancedKeys())
    {
        // Every node the step opened or made cheaper (it now follows the
        // node just closed) that the other side holds too is a meeting
        // already: a route known early lets the plan end early.
        for (RCBaseNode* pCandidate : pSide->GetLastCandidates())
        {
            RCBaseNode* pHeld = pSide->checkOpenAndClose(pCandidate);
            if (pHeld == nullptr || pHeld->GetForwardRCNode() != rOwn)
                continue;
            RCBaseNode* pForward = bForward ? pHeld : nullptr;
            RCBaseNode* pBackward = bForward ? nullptr : pHeld;
            if (IsMeet(pForward, pBackward))
                OfferMeeting(pForward, pBackward);
        }
    }
    return ucResult;
}

void RCBiDirAStarAlgImp::OfferMeeting(RCBaseNode* pForward, RCBaseNode* pBackward)
{
    // The meeting link's travel is in both halves; its turn penalties (into
    // it going forwards, out of it going backwards) stay.
    const double dTravel = m_pBackward->TransferCostByRCCond(pBackward, pBackward->GetLength());
    Offer(pForward, pBackward, pForward->GetPartOptimalCost() + pBackward->GetPartOptimalCost() - dTravel);
}

void RCBiDirAStarAlgImp::Offer(RCBaseNode* pForward, RCBaseNode* pBackward, double dCost)
{
    if (m_stBest.bHeld && !(dCost < m_stBest.dCost))
        return;
    m_stBest.bHeld = true;
    m_stBest.pForward = pForward;
    m_stBest.pBackward = pBackward;
    m_stBest.dCost = dCost;
}

bool RCBiDirAStarAlgImp::IsBestProven() const
{
    // Along any cheaper route the first node a side has not closed is open
    // on that side with its cost from the side's origin, and its key (that
    // cost and an estimate that does not overrate the rest) stays below the
    // route's cost.
    if (!m_stBest.bHeld)
        return false;
    if (m_pForward->HasBalancedKeys())
    {
        // Balanced keys: along a cheaper route take the first node the
        // forward side has not closed and the last the backward side has
        // not closed; both are open with their costs from the sides'
        // origins (a route whose nodes are all closed on one side and
        // partly on the other has been met already). Where the first lies
        // before the last, the forward potential falls by at most the cost
        // between them; where they are one node, the potentials cancel. So
        // the two keys sum to no more than the route's cost.
        return CheapestOpen(m_pForward) + CheapestOpen(m_pBackward) >= m_stBest.dCost;
    }
    return CheapestOpen(m_pForward) >= m_stBest.dCost || CheapestOpen(m_pBackward) >= m_stBest.dCost;
}

unsigned char RCBiDirAStarAlgImp::Finish(RCBaseNode*& rForward, RCBaseNode*& rBackward)
{
    if (!m_stBest.bHeld)
        return RC_STEP_EXHAUSTED;
    rForward = m_stBest.pForward;
    rBackward = m_stBest.pBackward;
    m_pForward->SetCurRCNode(rForward);
    m_pBackward->SetCurRCNode(rBackward);
    return RC_STEP_ARRIVED;
}

bool RCBiDirAStarAlgImp::IsMeet(RCBaseNode*& rForward, RCBaseNode*& rBackward) const
{
    if (m_pForward != nullptr && rBackward != nullptr)
        rForward = m_pForward->checkOpenAndClose(rBackward);
    else if (m_pBackward != nullptr && rForward != nullptr)
        rBackward = m_pBackward->checkOpenAndClose(rForward);
    else
        return false;
    if (rForward == nullptr || rBackward == nullptr)
        return false;
    const int iForward = rForward->GetInTable();
    const int iBackward = rBackward->GetInTable();
    if ((iForward != RC_TABLE_OPEN && iForward != RC_TABLE_CLOSE) ||
        (iBackward != RC_TABLE_OPEN && iBackward != RC_TABLE_CLOSE))
        return false;
    // The two seeds of one link the start and the destination share: the
    // leg is that link alone, which holds only with the destination ahead
    // the way they drive it.
    if (rForward->GetForwardRCNode() == nullptr && rBackward->GetForwardRCNode() == nullptr &&
        !m_vecPlace.empty() && SameLink(Cross(rForward)->GetCurLinkKey().m_stKey, m_vecPlace.front().m_stLinkKey.m_stKey) &&
        SameLink(Cross(rBackward)->GetCurLinkKey().m_stKey, m_vecPlace.back().m_stLinkKey.m_stKey) &&
        (!m_pForward->IsDestRightAhead() || !m_pForward->DrivesTowardsDest(Cross(rForward))))
        return false;
    return true;
}

RCResult* RCBiDirAStarAlgImp::BuildHalf(RCAStarBaseAlg* pSearch, RCBaseNode* pNode)
{
    if (pSearch == nullptr || pNode == nullptr)
        return nullptr;
    RCResult* pHalf = new RCResult();
    pSearch->getResult(static_cast<RCCrossNode*>(pNode), *pHalf);
    // Diff ids and missing ends from the level-13 graph's scenes, which keep
    // the tiles for later plans.
    RCRouteGraph::Acquire(13)->CompleteLeg(pHalf);
    return pHalf;
}

bool RCBiDirAStarAlgImp::RoutePlan(RCResult* pResult)
{
    if (m_pForward == nullptr && m_pBackward == nullptr)
        return false;
    RCBaseNode* pForward = nullptr;
    RCBaseNode* pBackward = nullptr;
    unsigned char ucResult = RC_STEP_CONTINUE;
    while (ucResult == RC_STEP_CONTINUE)
        ucResult = RCSearch(pForward, pBackward);
    const bool bFound = ucResult == RC_STEP_ARRIVED;
    if (bFound && pResult != nullptr)
    {
        RCResult* pForwardHalf = BuildHalf(m_pForward, pForward);
        RCResult* pBackwardHalf = BuildHalf(m_pBackward, pBackward);
        CombineRCResult(pForwardHalf, pBackwardHalf, pResult);
        pResult->m_stCond = m_stCond;
        if (!m_vecPlace.empty())
        {
            pResult->m_stStart = m_vecPlace.front();
            pResult->m_stDest = m_vecPlace.back();
        }
        delete pForwardHalf;
        delete pBackwardHalf;
    }
    m_nLastSettled = (m_pForward != nullptr ? m_pForward->GetCloseTable().size() : 0) +
                     (m_pBackward != nullptr ? m_pBackward->GetCloseTable().size() : 0);
    ClearUsedData();
    return bFound;
}

void RCBiDirAStarAlgImp::CombineRCResult(const RCResult* pForward, const RCResult* pBackward, RCResult* pLeg)
{
    if (pLeg == nullptr)
        return;
    if (pForward != nullptr && !pForward->m_vecLink.empty())
        pLeg->DeepCopy(pForward);
    if (pBackward != nullptr && !pBackward->m_vecLink.empty())
    {
        // The backward half starts with the link (or the links of an upper
        // link) where the halves met, which ends the forward half: the
        // longest such overlap is left out, also where it is the start link.
        const std::vector<RCResultLink*>& held = pLeg->m_vecLink;
        const std::vector<RCResultLink*>& more = pBackward->m_vecLink;
        const std::size_t nOverlap = HalvesOverlap(held, more);
        for (std::size_t i = nOverlap; i < more.size(); ++i)
        {
            RCResultLink* pCopy = new RCResultLink(*more[i]);
            pCopy->m_fOffset = held.empty() ? 0.0f : held.back()->m_fOffset + held.back()->m_fLength;
            pLeg->m_vecLink.push_back(pCopy);
        }
    }
    SumLegLength(*pLeg);
}

std::size_t RCBiDirAStarAlgImp::HalvesOverlap(const std::vector<RCResultLink*>& held,
                                              const std::vector<RCResultLink*>& more)
{
    std::size_t nOverlap = std::min(held.size(), more.size());
    for (; nOverlap > 0; --nOverlap)
    {
        bool bSame = true;
        for (std::size_t i = 0; i < nOverlap && bSame; ++i)
            bSame = held[held.size() - nOverlap + i]->m_stKey == more[i]->m_stKey;
        if (bSame)
            break;
    }
    return nOverlap;
}

void RCBiDirAStarAlgImp::SumLegLength(RCResult& leg)
{
    double dLength = 0.0;
    for (const RCResultLink* pLink : leg.m_vecLink)
        dLength += pLink->m_fLength;
    leg.m_dLength = dLength;
}

void RCBiDirAStarAlgImp::UnLoadMap()
{
    if (m_pBackward != nullptr)
        m_pBackward->UnLoadMap();
    if (m_pForward != nullptr)
        m_pForward->UnLoadMap();
}

void RCBiDirAStarAlgImp::ClearUsedData()
{
    m_stBest = Meeting();
    if (m_pForward != nullptr)
        m_pForward->ClearUsedData();
    if (m_pBackward != nullptr)
        m_pBackward->ClearUsedData();
}
