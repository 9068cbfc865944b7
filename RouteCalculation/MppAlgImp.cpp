/*
 * Runs one most-probable-path search and turns its nodes into result links. RoutePlan steps the
 * search that Init built until it arrives or stops; getResult then follows the predecessors back
 * from the end node and reverses them into driving order. RoutePlan uses the search up, so each
 * call needs its own successful Init.
 */
#include "RouteCalculation/MppAlgImp.h"

#include <algorithm>

#include "Common/CMTile.h"
#include "RouteCalculation/MppAlg.h"
#include "RouteCalculation/RCCrossNode.h"
#include "RouteCalculation/RCZEVRADataAccess.h"

namespace {

// Steps after which a search that has grown too dear gives up.
constexpr int kMaxSteps = 5000;

bool SameLink(const GeoLineKey& a, const GeoLineKey& b)
{
    return a.m_iTileId == b.m_iTileId && a.m_usIndex == b.m_usIndex;
}

}  // namespace

MppAlgImp::MppAlgImp(unsigned char ucLevel, int iSearchDis) : m_ucLevel(ucLevel), m_iSearchDis(iSearchDis) {}

MppAlgImp::~MppAlgImp()
{
    delete m_pAlg;
}

bool MppAlgImp::Init(const std::vector<RCPlace>& places, const RCCond& cond, bool bFlag)
{
    m_vecPlace = places;
    m_stCond = cond;
    delete m_pAlg;
    m_pAlg = new MppAlg(m_ucLevel, m_iSearchDis);
    m_bInitOk = m_pAlg->Init(places, cond, bFlag);
    return m_bInitOk;
}

bool MppAlgImp::RoutePlan(RCResult* pLeg)
{
    if (!m_bInitOk || m_pAlg == nullptr || pLeg == nullptr)
        return false;
    RCBaseNode* pNode = nullptr;
    RCBaseNode* pEnd = nullptr;
    int iSteps = 0;
    double dFirst = 0.0;
    for (;;)
    {
        const unsigned char ucStep = m_pAlg->RCSearch(pNode);
        if (ucStep == RC_STEP_ARRIVED)
        {
            pEnd = pNode;
            break;
        }
        if (ucStep != RC_STEP_CONTINUE)
            break;
        if (iSteps == 0)
            dFirst = pNode->GetAllEstimateCost();
        ++iSteps;
        // Both conditions must hold, so a long search whose cost stays low goes on: with dFirst
        // 40, step 5001 at cost 80 continues, while at 81 it ends without a path.
        if (iSteps > kMaxSteps && pNode->GetAllEstimateCost() > 2.0 * dFirst)
            break;
    }
    // The chain is read from the search's own nodes, so this has to come before the search is
    // deleted below.
    if (pEnd != nullptr)
        getResult(static_cast<const RCCrossNode*>(pEnd), *pLeg);
    m_pAlg->UnLoadMap();
    delete m_pAlg;
    m_pAlg = nullptr;
    m_bInitOk = false;
    return pEnd != nullptr;
}

void MppAlgImp::UnLoadMap()
{
    // After RoutePlan the search is gone and this does nothing; after a failed Init it still
    // exists and is told to release its map data.
    if (m_pAlg != nullptr)
        m_pAlg->UnLoadMap();
}

void MppAlgImp::getResult(const RCCrossNode* pEnd, RCResult& leg) const
{
    if (m_vecPlace.empty())
        return;
    const RCPlace start = m_vecPlace.front();

    std::vector<const RCCrossNode*> chain;
    const RCCrossNode* pNode = pEnd;
    while (pNode != nullptr && GetLevelViaTileId(pNode->GetCurLinkKey().m_stKey.m_iTileId) == m_ucLevel)
    {
        chain.push_back(pNode);
        const RCCrossNode* pForward = static_cast<const RCCrossNode*>(pNode->GetForwardRCNode());
        // SameLink leaves out ordinal and direction, so reaching the start link either way ends
        // the walk.
        if (pForward != nullptr && SameLink(pForward->GetCurLinkKey().m_stKey, start.m_stLinkKey.m_stKey))
        {
            chain.push_back(pForward);
            break;
        }
        pNode = pForward;
    }
    std::reverse(chain.begin(), chain.end());

    float fOffset = 0.0f;
    for (const RCCrossNode* pItem : chain)
    {
        RC_LINK_KEY key = pItem->GetCurLinkKey();
        key.m_bDir = pItem->GetRCDir();
        RCResultLink* pLink = RCAStarBaseAlg::CreateRCResultLinkByRCLinkKey(key);
        pLink->m_bDir = key.m_bDir;
        pLink->m_bRouteLink = pItem->IsRouteLink();
        const RCBaseNode* pForward = pItem->GetForwardRCNode();
        pLink->m_stHead =
            (key == start.m_stLinkKey || pForward == nullptr) ? start.m_stPoint : pForward->GetPosition();
        pLink->m_stTail = pItem->GetPosition();
        pLink->m_fLength = static_cast<float>(pItem->GetLength());
        if (key == start.m_stLinkKey && fOffset < 1e-6f)
            pLink->m_iPlaceRole = RC_LINK_ROLE_START;
        pLink->m_fOffset = fOffset;
        leg.m_vecLink.push_back(pLink);
        fOffset += pLink->m_fLength;
        // Tested after the link is added, so the last link stays whole: with 2000 to search, links
        // of 900, 800 and 600 get offsets 0, 900 and 1700 and a length of 2300.
        if (fOffset >= m_iSearchDis)
            break;
    }
    leg.m_dLength = fOffset;

    RCZEVRADataAccess access(m_ucLevel);
    access.CalcLinkDiffId(&leg, 0, -1);
}
