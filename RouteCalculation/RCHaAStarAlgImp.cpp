/*
 * Runs one lane search per leg: Init builds the search, RoutePlan steps it until it arrives or is
 * exhausted, and the other calls pass through to it, doing nothing before the first Init.
 */
#include "RouteCalculation/RCHaAStarAlgImp.h"

#include "RouteCalculation/RCHaAStarAlg.h"

RCHaAStarAlgImp::RCHaAStarAlgImp() : m_bInitialized(false) {}

RCHaAStarAlgImp::~RCHaAStarAlgImp() = default;

bool RCHaAStarAlgImp::Init(const std::vector<RCPlace>& places, const RCCond& cond, bool bFlag)
{
    // A fresh search drops the old one together with its whole route, so SetWholeRouteRst has to
    // come after Init.
    m_pSearch = std::make_unique<RCHaAStarAlg>();
    m_bInitialized = m_pSearch->Init(places, cond, bFlag);
    return m_bInitialized;
}

void RCHaAStarAlgImp::SetWholeRouteRst(const RCResult* pLeg)
{
    CMAutoMutex guard(m_mtxLock);
    if (m_pSearch)
        m_pSearch->SetWholeRouteRst(pLeg);
}

bool RCHaAStarAlgImp::RoutePlan(RCResult* pResult)
{
    CMAutoMutex guard(m_mtxLock);
    if (!m_bInitialized || !m_pSearch || pResult == nullptr)
        return false;
    bool bArrived = false;
    for (;;)
    {
        RCBaseNode* pNode = nullptr;
        const unsigned char ucStep = m_pSearch->RCSearch(pNode);
        if (ucStep == RC_STEP_EXHAUSTED)
            break;
        if (ucStep == RC_STEP_ARRIVED)
        {
            m_pSearch->getResult(static_cast<RCHaNode*>(pNode), *pResult);
            bArrived = true;
            break;
        }
    }
    // Frees the nodes, so it must follow getResult, which reads the path from them.
    m_pSearch->ClearUsedData();
    return bArrived;
}

void RCHaAStarAlgImp::UnLoadMap()
{
    if (m_pSearch)
        m_pSearch->UnLoadMap();
}

void RCHaAStarAlgImp::getResult(RCHaNode* pNode, RCResult& leg) const
{
    if (m_pSearch)
        m_pSearch->getResult(pNode, leg);
}
