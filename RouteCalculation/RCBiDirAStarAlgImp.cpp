#include "RouteCalculation/RCBiDirAStarAlgImp.h"

#include "RouteCalculation/RCZEVRADataAccess.h"

RCBiDirAStarAlgImp::RCBiDirAStarAlgImp(RCAlg eAlg, unsigned char ucLevel)
    : m_pForward(new RCAStarBaseAlg(ucLevel)), m_pBackward(nullptr), m_ucLevel(ucLevel)
{
    m_pForward->SetSearchDirection(RC_SEARCH_FORWARD);
    if (eAlg == RC_ALG_BIDIRECTIONAL)
    {
        m_pBackward = new RCAStarBaseAlg(ucLevel);
        m_pBackward->SetSearchDirection(RC_SEARCH_BACKWARD);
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
    if (m_pForward == nullptr)
        return false;
    bool bResult = m_pForward->Init(pLower->m_pForward);
    if (bResult && m_pBackward != nullptr)
        bResult = m_pBackward->Init(pLower->m_pBackward);
    return bResult;
}

unsigned char RCBiDirAStarAlgImp::RCSearch(RCBaseNode*& rForward, RCBaseNode*& rBackward)
{
    unsigned char ucResult = RC_STEP_EXHAUSTED;
    if (m_pForward != nullptr)
    {
        ucResult = m_pForward->RCSearch(rForward);
        if (ucResult == RC_STEP_ARRIVED)
        {
            rBackward = nullptr;
            if (m_pBackward != nullptr)
                m_pBackward->SetCurRCNode(nullptr);
        }
        else if (ucResult == RC_STEP_CONTINUE)
        {
            RCBaseNode* pOther = nullptr;
            if (IsMeet(rForward, pOther))
            {
                rBackward = pOther;
                ucResult = RC_STEP_ARRIVED;
            }
        }
    }
    if (m_pBackward != nullptr && ucResult == RC_STEP_CONTINUE)
    {
        ucResult = m_pBackward->RCSearch(rBackward);
        if (ucResult == RC_STEP_ARRIVED)
        {
            rForward = nullptr;
            if (m_pForward != nullptr)
                m_pForward->SetCurRCNode(nullptr);
        }
        else if (ucResult == RC_STEP_CONTINUE)
        {
            RCBaseNode* pOther = nullptr;
            if (IsMeet(pOther, rBackward))
            {
                rForward = pOther;
                ucResult = RC_STEP_ARRIVED;
            }
        }
    }
    return ucResult;
}

bool RCBiDirAStarAlgImp::IsMeet(RCBaseNode*& rForward, RCBaseNode*& rBackward) const
{
    if (m_pForward != nullptr && rBackward != nullptr)
    {
        rForward = m_pForward->checkOpenAndClose(rBackward);
        if (rForward == nullptr || rForward->GetInTable() != RC_TABLE_OPEN)
            return false;
        const RCCrossNode* pNode = static_cast<const RCCrossNode*>(rForward);
        if (!m_vecPlace.empty() && pNode->GetCurLinkKey() == m_vecPlace.back().m_stLinkKey &&
            !m_pForward->IsDestRightAhead())
            return false;
        m_pForward->SetCurRCNode(rForward);
        m_pForward->moveToClosed(rForward);
        return true;
    }
    if (m_pBackward != nullptr && rForward != nullptr)
    {
        rBackward = m_pBackward->checkOpenAndClose(rForward);
        if (rBackward == nullptr || rBackward->GetInTable() != RC_TABLE_OPEN)
            return false;
        const RCCrossNode* pNode = static_cast<const RCCrossNode*>(rBackward);
        if (!m_vecPlace.empty() && pNode->GetCurLinkKey() == m_vecPlace.front().m_stLinkKey &&
            !m_pBackward->IsDestRightAhead())
            return false;
        m_pBackward->SetCurRCNode(rBackward);
        m_pBackward->moveToClosed(rBackward);
        return true;
    }
    return false;
}

RCResult* RCBiDirAStarAlgImp::BuildHalf(RCAStarBaseAlg* pSearch, RCBaseNode* pNode)
{
    if (pSearch == nullptr || pNode == nullptr)
        return nullptr;
    RCResult* pHalf = new RCResult();
    pSearch->getResult(static_cast<RCCrossNode*>(pNode), *pHalf);
    RCZEVRADataAccess access(13);
    access.CalcLinkDiffId(pHalf, 0, -1);
    access.CalHeadTailCoordOfLink(pHalf);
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
        pLeg->DeepAppend(pBackward);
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
    if (m_pForward != nullptr)
        m_pForward->ClearUsedData();
    if (m_pBackward != nullptr)
        m_pBackward->ClearUsedData();
}
