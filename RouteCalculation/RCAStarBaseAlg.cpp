#include "RouteCalculation/RCAStarBaseAlg.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "Common/CMGeoCalc.h"
#include "Common/CMTile.h"
#include "Common/log/CMLog.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "NDSReader/NDSDownLinkRef.h"
#include "RouteCalculation/RCHaAStarAlg.h"
#include "RouteCalculation/RCRules.h"
#include "RouteCalculation/RCUpwardLevel.h"
#include "RouteCalculation/RCZEVRADataAccess.h"

namespace {

constexpr double kEstimateSpeedKmh = 120.0;
constexpr float kStartHeadingPenalty = 50.0f;

RCCrossNode* Cross(RCBaseNode* pNode)
{
    return static_cast<RCCrossNode*>(pNode);
}
const RCCrossNode* Cross(const RCBaseNode* pNode)
{
    return static_cast<const RCCrossNode*>(pNode);
}

// The node's key with ordinal 0.
RC_LINK_KEY BaseKey(const RCCrossNode* pNode)
{
    RC_LINK_KEY key = pNode->GetCurLinkKey();
    key.m_stKey.m_usOrdinal = 0;
    return key;
}

bool SameLink(const GeoLineKey& a, const GeoLineKey& b)
{
    return a.m_iTileId == b.m_iTileId && a.m_usIndex == b.m_usIndex;
}

bool IsTimeCond(const RCCond& cond)
{
    return cond.m_uiCond == RC_COND_RECOMMEND || cond.m_uiCond == RC_COND_TIME;
}

// Whether the link may be travelled in the direction (true: along its
// digitisation). Links open in no direction are left to the rules.
bool IsOpenIn(const MELink* pLink, bool bDir)
{
    const int iTravel = pLink->GetTravelDirection();
    return bDir ? iTravel != TRAVEL_AGAINST
                : (iTravel == TRAVEL_BOTH || iTravel == TRAVEL_AGAINST);
}

// The links of the set (none null) by key.
std::vector<MELink*> InKeyOrder(const std::set<MELink*>& links)
{
    std::vector<MELink*> ordered;
    ordered.reserve(links.size());
    for (MELink* pLink : links)
    {
        if (pLink != nullptr)
            ordered.push_back(pLink);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const MELink* a, const MELink* b) { return a->GetKey() < b->GetKey(); });
    return ordered;
}

bool HasDownLinks(const MELink* pLink)
{
    const NDSDownLinkRef* pRef = pLink->GetDownLinkReference();
    return pRef != nullptr && !pRef->GetDownLinks().empty();
}

}  // namespace

RCAStarBaseAlg::RCAStarBaseAlg(unsigned char ucLevel) : m_bDestRightAhead(false), m_ucLevel(ucLevel)
{
    m_stOpenTable.SetAutoFreeItem(false);
}

RCAStarBaseAlg::~RCAStarBaseAlg()
{
    ClearUsedData();
    UnLoadMap();
}

unsigned char RCAStarBaseAlg::RCSearch(RCBaseNode*& node)
{
    return RCBaseAlg::RCSearch(node);
}

void RCAStarBaseAlg::ClearUsedData()
{
    FreeNodes(m_vecNodes);
    m_mapKeyIndex.clear();
    UnLoadMap();
}

void RCAStarBaseAlg::UnLoadMap()
{
    for (auto& entry : m_mapDataAccess)
    {
        entry.second->UnLoadMap();
        delete entry.second;
    }
    m_mapDataAccess.clear();
}

RCZEVRADataAccess* RCAStarBaseAlg::CreateMapDataAccess(int iTileId)
{
    auto it = m_mapDataAccess.find(iTileId);
    if (it != m_mapDataAccess.end())
        return it->second;
    RCZEVRADataAccess* pAccess = new RCZEVRADataAccess(m_ucLevel);
    pAccess->LoadMapByTile(CMTile(iTileId));
    return pAccess;
}

RCCrossNode* RCAStarBaseAlg::createRCNodeByMemPool()
{
    RCCrossNode* pNode = new RCCrossNode();
    m_vecNodes.push_back(pNode);
    return pNode;
}

RCBaseNode* RCAStarBaseAlg::createRCNode(MELink* pLink, bool bDir, RCZEVRADataAccess* pAccess)
{
    RCCrossNode* pNode = createRCNodeByMemPool();
    pNode->SetMapDataAccess(pAccess);
    pNode->SetCurLink(pLink);
    pNode->SetCurLinkID(RC_LINK_KEY(pLink->GetKey(), bDir));
    pNode->SetRCDir(bDir);
    MENode* pMeNode = GetMeNodeOfRCCrossNode(pNode);
    pNode->SetRCNode(pMeNode);
    if (pMeNode != nullptr)
        pNode->SetPosition(*pMeNode->GetPosition());
    return pNode;
}

MENode* RCAStarBaseAlg::GetMeNodeOfRCCrossNode(const RCCrossNode* pNode) const
{
    return GetMeNodeOfRCLink(pNode->GetMapDataAccess(), pNode->GetCurLink(), pNode->GetRCDir());
}

MENode* RCAStarBaseAlg::GetMeNodeOfRCLink(RCZEVRADataAccess* pAccess, const MELink* pLink, bool bDir) const
{
    if (pAccess == nullptr || pLink == nullptr)
        return nullptr;
    MENode* pStart = nullptr;
    MENode* pEnd = nullptr;
    if (!pAccess->GetConnectNodesOfLink(pLink, pStart, pEnd))
        return nullptr;
    if (m_eSearchDir == RC_SEARCH_FORWARD)
        return bDir ? pEnd : pStart;
    return bDir ? pStart : pEnd;
}

void RCAStarBaseAlg::LegPlaces(RCPlace& start, RCPlace& dest) const
{
    start = m_stStartPlace;
    dest = m_stDestPlace;
    if (m_eSearchDir == RC_SEARCH_BACKWARD)
        std::swap(start, dest);
}

bool RCAStarBaseAlg::Init(const std::vector<RCPlace>& places, const RCCond& cond, bool)
{
    m_bInitialized = false;
    if (places.empty())
        return false;
    m_stStartPlace = places[0];
    if (places.size() >= 2)
    {
        m_stDestPlace = places[1];
        if (m_eSearchDir == RC_SEARCH_BACKWARD)
            std::swap(m_stStartPlace, m_stDestPlace);
    }
    m_stStartPlace.m_stLinkKey.m_stKey.m_usOrdinal = 0;
    m_stDestPlace.m_stLinkKey.m_stKey.m_usOrdinal = 0;
    m_stCond = cond;

    const int iStartTile = m_stStartPlace.m_stLinkKey.m_stKey.m_iTileId;
    RCZEVRADataAccess* pAccess = CreateMapDataAccess(iStartTile);
    m_mapDataAccess[iStartTile] = pAccess;
    MELink* pStartLink = pAccess->GetLinkByKey(m_stStartPlace.m_stLinkKey);
    if (pStartLink == nullptr)
        return false;

    m_bDestRightAhead = IsDestPlaceRightAheadStartPlace(pStartLink);

    bool bDir = true;
    if (DM_IsContainsHAD())
        bDir = m_stStartPlace.m_stLinkKey.m_bDir;
    // A link open against its digitisation only is left that way.
    if (!IsOpenIn(pStartLink, bDir) && IsOpenIn(pStartLink, !bDir))
        bDir = !bDir;
    RCBaseNode* pNode = createRCNode(pStartLink, bDir, pAccess);
    if (pNode != nullptr)
    {
        calcCost(pNode);
        insertOpenNode(pNode);
        if (IsNeedOppositeSearch(Cross(pNode)))
        {
            RCBaseNode* pOpposite = createRCNode(pStartLink, !bDir, pAccess);
            pOpposite->SetForwardRCNode(pNode);
            calcCost(pOpposite);
            insertOpenNode(pOpposite);
        }
        if (pStartLink->IsComplexIntesection())
            RCHaAStarAlg::MatchPlaceInCrossing(m_stStartPlace, pAccess);
        if (m_eSearchDir == RC_SEARCH_BACKWARD)
        {
            for (const RC_LINK_KEY& key : m_stStartPlace.m_setLinkKeys)
            {
                MELink* pLink = pAccess->GetLinkByKey(key);
                if (pLink == nullptr)
                    continue;  // a candidate not loaded: nothing to seed
                RCBaseNode* pCandidate = createRCNode(pLink, key.m_bDir, pAccess);
                calcCost(pCandidate);
                insertOpenNode(pCandidate);
            }
        }
        const int iDestTile = m_stDestPlace.m_stLinkKey.m_stKey.m_iTileId;
        RCZEVRADataAccess* pDestAccess = CreateMapDataAccess(iDestTile);
        m_mapDataAccess[iDestTile] = pDestAccess;
        MELink* pDestLink = pDestAccess->GetLinkByKey(m_stDestPlace.m_stLinkKey);
        if (pDestLink != nullptr && pDestLink->IsComplexIntesection())
            RCHaAStarAlg::MatchPlaceInCrossing(m_stDestPlace, pDestAccess);
    }
    m_bInitialized = true;
    return true;
}

bool RCAStarBaseAlg::Init(RCAStarBaseAlg* pLower)
{
    m_bInitialized = false;
    if (pLower == nullptr)
        return false;
    m_stDestPlace = pLower->m_stDestPlace;
    m_stCond = pLower->m_stCond;
    m_eSearchDir = pLower->m_eSearchDir;
    for (RCBaseNode* pBase : pLower->GetCloseTable())
    {
        RCCrossNode* pFiner = Cross(pBase);
        UpLink up;
        if (!RCUpwardLevel::UpwardLink(pFiner->GetCurLink(), up))
            continue;
        RCCrossNode* pUp = createRCNodeByMemPool();
        const RC_LINK_KEY upKey(GeoLineKey(up.m_iTileId, up.m_usLinkId, 0), up.m_ucPositiveDirection != 0);
        RCZEVRADataAccess* pAccess = CreateMapDataAccess(upKey.m_stKey.m_iTileId);
        MELink* pUpLink = pAccess->GetLinkByKey(upKey);
        bool bMatches = false;
        if (pUpLink != nullptr)
        {
            const NDSDownLinkRef* pRef = pUpLink->GetDownLinkReference();
            if (pRef != nullptr && !pRef->GetDownLinks().empty())
            {
                const DownLink& down = pRef->GetDownLinks()[0];
                const RC_LINK_KEY downKey(GeoLineKey(down.m_iTileId, down.m_usLinkId, 0),
                                          down.m_ucPositiveDirection != 0);
                bMatches = downKey == BaseKey(pFiner);
            }
        }
        if (!bMatches)
        {
            if (m_mapDataAccess.find(upKey.m_stKey.m_iTileId) == m_mapDataAccess.end())
                delete pAccess;
            continue;
        }
        pUp->SetMapDataAccess(pAccess);
        m_mapDataAccess[upKey.m_stKey.m_iTileId] = pAccess;
        pUp->SetCurLink(pUpLink);
        pUp->SetCurLinkID(upKey);
        pUp->SetLength(pUpLink->GetLength4RC());
        pUp->SetPartOptimalCost(pFiner->GetPartOptimalCost());
        pUp->SetAllEstimateCost(pFiner->GetAllEstimateCost());
        pUp->SetPartEstmateCost(pFiner->GetPartEstmateCost());
        pUp->SetRCDir(upKey.m_bDir);
        pUp->SetForwardRCNode(pFiner->GetForwardRCNode());
        MENode* pMeNode = GetMeNodeOfRCCrossNode(pUp);
        pUp->SetRCNode(pMeNode);
        if (pMeNode != nullptr)
            pUp->SetPosition(*pMeNode->GetPosition());
        if (pUp->GetForwardRCNode() != nullptr)
        {
            CalcPartOptCost(pUp);
            CalcPartEstCost(pUp);
            CalcAllEstCost(pUp);
        }
        insertOpenNode(pUp);
    }
    m_bInitialized = m_stOpenTable.GetSize() > 1;
    return m_bInitialized;
}

void RCAStarBaseAlg::insertOpenNode(RCBaseNode* pNode)
{
    pNode->SetInTable(RC_TABLE_OPEN);
    RCBaseNode* pExisting = checkOpenAndClose(pNode);
    if (pExisting != nullptr)
    {
        if (pExisting->GetAllEstimateCost() > pNode->GetAllEstimateCost())
            adjustNodeCostAndForword(pExisting, pNode);
        return;
    }
    m_stOpenTable.Insert(pNode);
    m_mapKeyIndex[Cross(pNode)->GetCurLinkKey()] = pNode;
}

RCBaseNode* RCAStarBaseAlg::checkOpenAndClose(RCBaseNode* pNode)
{
    auto it = m_mapKeyIndex.find(Cross(pNode)->GetCurLinkKey());
    return it != m_mapKeyIndex.end() ? it->second : nullptr;
}

void RCAStarBaseAlg::moveToClosed(RCBaseNode* pNode)
{
    if (m_ucLevel != 13 && pNode->GetInTable() != RC_TABLE_CLOSE)
    {
        RCCrossNode* pCross = Cross(pNode);
        std::vector<RC_LINK_KEY> keys;
        RCUpwardLevel::DownwardLink(pCross->GetCurLink(), pCross->GetRCDir(), keys, true, 13);
        pCross->SetDownLinksOfLowestLevel(keys);
    }
    RCBaseAlg::moveToClosed(pNode);
}

void RCAStarBaseAlg::adjustNodeCostAndForword(RCBaseNode* pTarget, const RCBaseNode* pSource)
{
    const RCCrossNode* pPrevious = Cross(pSource->GetForwardRCNode());
    if (!GetSingleton4RCRules()->IsRestrictedByRules(Cross(pTarget), pPrevious, m_eSearchDir))
        RCBaseAlg::adjustNodeCostAndForword(pTarget, pSource);
}

void RCAStarBaseAlg::getBackwardAdjacentLinks(RCBaseNode* pBase, std::vector<RCBaseNode*>& out)
{
    RCCrossNode* pNode = Cross(pBase);
    if (pNode->GetRCNode() == nullptr)
        return;
    RCZEVRADataAccess* pAccess = pNode->GetMapDataAccess();
    std::set<MELink*> ending;
    std::set<MELink*> starting;
    pAccess->GetConnectLinksOfNode(pNode->GetRCNode(), ending, starting);
    const bool bForward = m_eSearchDir == RC_SEARCH_FORWARD;
    RCRules* pRules = GetSingleton4RCRules();
    const GeoLineKey ownKey = pNode->GetCurLinkKey().m_stKey;
    // A link starting here is travelled along its digitisation going
    // forwards, against it going backwards; a link ending here the other
    // way round.
    const std::pair<const std::set<MELink*>*, bool> sets[] = {{&starting, bForward}, {&ending, !bForward}};
    for (const auto& entry : sets)
    {
        const bool bDir = entry.second;
        // The sets order links by address; they are taken in key order, so
        // that of two equally cheap ways the same one is kept in every plan.
        for (MELink* pLink : InKeyOrder(*entry.first))
        {
            if (pLink->GetKey() == ownKey || !IsOpenIn(pLink, bDir))
                continue;
            // A coarser link that stands for no finer links could not be
            // turned back into a route.
            if (m_ucLevel != 13 && !HasDownLinks(pLink))
            {
                LOG4CPLUS_WARN_FMT(GetSubLogger("RC"), "route search level %d: link %d-%u has no down links; not used",
                                   static_cast<int>(m_ucLevel), pLink->GetKey().m_iTileId,
                                   static_cast<unsigned int>(pLink->GetKey().m_usIndex));
                continue;
            }
            RCCrossNode* pCandidate = createRCNodeByMemPool();
            pCandidate->SetMapDataAccess(pAccess);
            pCandidate->SetCurLink(pLink);
            pCandidate->SetCurLinkID(RC_LINK_KEY(pLink->GetKey(), bDir));
            if (pRules->IsRestrictedByRules(pCandidate, pNode, m_eSearchDir))
                continue;
            pCandidate->SetForwardRCNode(pNode);
            pCandidate->SetRCDir(bDir);
            MENode* pMeNode = GetMeNodeOfRCCrossNode(pCandidate);
            pCandidate->SetRCNode(pMeNode);
            if (pMeNode != nullptr)
                pCandidate->SetPosition(*pMeNode->GetPosition());
            out.push_back(pCandidate);
        }
    }
}

float RCAStarBaseAlg::CalRCLinkLength(RCBaseNode* pBase)
{
    RCCrossNode* pNode = Cross(pBase);
    const GeoLineKey key = BaseKey(pNode).m_stKey;
    const MELink* pLink = pNode->GetCurLink();
    double dLength = 0.0;
    if (key == m_stStartPlace.m_stLinkKey.m_stKey)
        dLength = pNode->GetPosition().Distance(m_stStartPlace.m_stPoint);
    else if (key == m_stDestPlace.m_stLinkKey.m_stKey)
        dLength = (pLink != nullptr ? pLink->GetLength4RC() : 0.0) - pNode->GetPosition().Distance(m_stDestPlace.m_stPoint);
    else
        dLength = pLink != nullptr ? pLink->GetLength4RC() : 0.0;
    pNode->SetLength(dLength);
    return static_cast<float>(dLength);
}

float RCAStarBaseAlg::CalLocalCostOfNode(const RCBaseNode* pPreviousBase, RCBaseNode* pBase)
{
    RCCrossNode* pNode = Cross(pBase);
    const MELink* pLink = pNode->GetCurLink();
    double dLength = CalRCLinkLength(pNode);
    if (pLink == nullptr)
        return static_cast<float>(TransferCostByRCCond(pNode, dLength));
    const float fEntry = pNode->GetRCDir() ? pLink->GetStartAngle() : std::fmod(pLink->GetEndAngle() + 180.0f, 360.0f);
    // Above 360 the vehicle has no heading, so nothing is against it.
    const float fHeading = m_stStartPlace.m_fHeading;
    if (BaseKey(pNode).m_stKey == m_stStartPlace.m_stLinkKey.m_stKey && fHeading <= 360.0f &&
        CalcAngleDiff(fEntry, fHeading) > 120.0f)
        dLength += kStartHeadingPenalty;
    const RCCrossNode* pPrevious = Cross(pPreviousBase);
    if (m_stCond.m_uiCond == RC_COND_RECOMMEND && pPrevious != nullptr && pPrevious->GetCurLink() != nullptr)
    {
        const MELink* pPrevLink = pPrevious->GetCurLink();
        const float fExit = pPrevious->GetRCDir() ? pPrevLink->GetEndAngle()
                                                  : std::fmod(pPrevLink->GetStartAngle() + 180.0f, 360.0f);
        const float fTurn = CalcAngleDiff(fExit, fEntry);
        if (fTurn >= 120.0f)
            dLength += 20.0;
        else if (fTurn >= 90.0f)
            dLength += 15.0;
        else if (fTurn > 60.0f)
            dLength += 10.0;
    }
    return static_cast<float>(TransferCostByRCCond(pNode, dLength));
}

double RCAStarBaseAlg::TransferCostByRCCond(const RCBaseNode* pBase, double dValue)
{
    if (!IsTimeCond(m_stCond))
        return dValue;
    const MELink* pLink = Cross(pBase)->GetCurLink();
    double dSpeed = pLink != nullptr ? pLink->GetAverageSpeed() : 0.0;
    if (dSpeed < 0.1)
        dSpeed = RCZEVRADataAccess::CalAvgSpeedOfLink(pLink);
    return dValue / (dSpeed / 3.6);
}

float RCAStarBaseAlg::CalcPartOptCost(RCBaseNode* pBase)
{
    RCCrossNode* pNode = Cross(pBase);
    const RC_LINK_KEY& start = m_stStartPlace.m_stLinkKey;
    float fG = 0.0f;
    if (SameLink(pNode->GetCurLinkKey().m_stKey, start.m_stKey) && pNode->GetRCDir() == start.m_bDir)
    {
        const float fCost = CalLocalCostOfNode(nullptr, pNode);
        pNode->SetCost(fCost);
        fG = fCost;
    }
    else
    {
        RCBaseNode* pPrevious = pNode->GetForwardRCNode();
        if (pPrevious == nullptr)
            return 0.0f;
        const float fCost = CalLocalCostOfNode(pPrevious, pNode);
        pNode->SetCost(fCost);
        fG = static_cast<float>(fCost + pPrevious->GetPartOptimalCost());
    }
    pNode->SetPartOptimalCost(fG);
    return fG;
}

float RCAStarBaseAlg::CalcPartEstCost(RCBaseNode* pBase)
{
    RCCrossNode* pNode = Cross(pBase);
    double dH = 0.0;
    if (!(BaseKey(pNode).m_stKey == m_stDestPlace.m_stLinkKey.m_stKey))
    {
        dH = CalManhattanDisFast(pNode->GetPosition(), m_stDestPlace.m_stPoint);
        if (IsTimeCond(m_stCond))
            dH /= kEstimateSpeedKmh / 3.6;
    }
    pNode->SetPartEstmateCost(dH);
    return static_cast<float>(dH);
}

float RCAStarBaseAlg::CalcAllEstCost(RCBaseNode* pBase)
{
    RCCrossNode* pNode = Cross(pBase);
    const MELink* pLink = pNode->GetCurLink();
    if (pLink == nullptr)
        return static_cast<float>(pNode->GetAllEstimateCost());
    float fF = 0.0f;
    const RC_LINK_KEY& start = m_stStartPlace.m_stLinkKey;
    if (BaseKey(pNode) == start && start == m_stDestPlace.m_stLinkKey && pLink->GetTravelDirection() == TRAVEL_BOTH)
    {
        const CMPoint& s = m_stStartPlace.m_stPoint;
        const CMPoint& t = m_stDestPlace.m_stPoint;
        const double a1 = CalcAngle(s, pNode->GetPosition());
        const double a2 = CalcAngle(s, t);
        double dF = s.Distance(t);
        if (!(CalcAngleDiff(static_cast<float>(a1), static_cast<float>(a2)) < 90.0f))
            dF += s.Distance(pNode->GetPosition());
        fF = static_cast<float>(TransferCostByRCCond(pNode, dF));
    }
    else
    {
        fF = static_cast<float>(pNode->GetPartEstmateCost() + pNode->GetPartOptimalCost());
    }
    pNode->SetAllEstimateCost(fF);
    return fF;
}

bool RCAStarBaseAlg::IsDestPlaceRightAheadStartPlace(const MELink* pStartLink) const
{
    if (pStartLink == nullptr)
        return false;
    RCPlace s;
    RCPlace t;
    LegPlaces(s, t);
    if (!(s.m_stLinkKey == t.m_stLinkKey))
        return false;
    const double dBearing = std::fmod(90.0 - CalcAngle(s.m_stPoint, t.m_stPoint) + 360.0, 360.0);
    return pStartLink->GetTravelDirection() == TRAVEL_BOTH || s.m_iSegment < t.m_iSegment ||
           CalcAngleDiff(static_cast<float>(dBearing), pStartLink->GetStartAngle()) < 90.0f;
}

bool RCAStarBaseAlg::IsNeedOppositeSearch(const RCCrossNode* pNode) const
{
    const MELink* pLink = pNode->GetCurLink();
    if (pLink == nullptr || pLink->GetTravelDirection() != TRAVEL_BOTH)
        return false;
    if (!DM_IsContainsHAD())
        return true;
    const bool bPositive = (m_eSearchDir == RC_SEARCH_FORWARD) == pNode->GetRCDir();
    const std::vector<MELaneSection*>& sections =
        bPositive ? pLink->GetPositiveLaneSections() : pLink->GetOppositeLaneSections();
    if (sections.empty() || sections.front() == nullptr || sections.front()->IsDummy())
        return false;
    const std::vector<MELaneLink*>& lanes = sections.front()->GetLaneLinks();
    return !lanes.empty() && lanes.back() != nullptr && lanes.back()->CanLeftChangeLane();
}

bool RCAStarBaseAlg::IsArrivedDest(RCBaseNode* pBase)
{
    RCCrossNode* pNode = Cross(pBase);
    const RC_LINK_KEY& dest = m_stDestPlace.m_stLinkKey;
    if (!SameLink(pNode->GetCurLinkKey().m_stKey, dest.m_stKey))
        return false;
    if (dest == m_stStartPlace.m_stLinkKey && !m_bDestRightAhead)
        return false;
    if (!DM_IsContainsHAD())
        return true;
    if (pNode->GetRCDir() == dest.m_bDir || IsArrivedDestOfOppositeDir(pNode))
        return true;
    return m_stDestPlace.m_setLinkKeys.count(RC_LINK_KEY(BaseKey(pNode).m_stKey, pNode->GetRCDir())) != 0;
}

RCResultLink* RCAStarBaseAlg::CreateRCResultLinkByRCLink(const MELink* pLink)
{
    RCResultLink* pResult = new RCResultLink();
    GeoLineKey key = pLink->GetKey();
    key.m_usOrdinal = 0;
    pResult->m_stKey = RC_LINK_KEY(key, true);
    pResult->m_bRouteLink = pLink->IsRoutLink();
    pResult->m_fLength = pLink->GetLength4RC();
    pResult->m_iPlaceRole = RC_LINK_ROLE_NONE;
    pResult->m_ucDiffId = RC_DIFF_ID_UNKNOWN;
    return pResult;
}

RCResultLink* RCAStarBaseAlg::CreateRCResultLinkByRCLinkKey(const RC_LINK_KEY& key)
{
    RCResultLink* pResult = new RCResultLink();
    pResult->m_stKey = key;
    pResult->m_bDir = key.m_bDir;
    pResult->m_iPlaceRole = RC_LINK_ROLE_NONE;
    return pResult;
}

std::vector<const RCCrossNode*> RCAStarBaseAlg::PathInDrivingOrder(const RCCrossNode* pNode, RCSearchDir eDir,
                                                                   const RCPlace& s, const RCPlace& t,
                                                                   unsigned char ucLevel)
{
    std::vector<const RCCrossNode*> path;
    const RCCrossNode* pV = pNode;
    while (pV != nullptr && (ucLevel == 0 || GetLevelViaTileId(pV->GetCurLinkKey().m_stKey.m_iTileId) == ucLevel))
    {
        path.push_back(pV);
        // A backward search's path ends on the destination link: the
        // opposite seed behind it is no part of the drive.
        if (eDir == RC_SEARCH_BACKWARD && SameLink(pV->GetCurLinkKey().m_stKey, t.m_stLinkKey.m_stKey))
            break;
        pV = Cross(pV->GetForwardRCNode());
        if (pV != nullptr && SameLink(pV->GetCurLinkKey().m_stKey, s.m_stLinkKey.m_stKey) &&
            pV->GetRCDir() == s.m_stLinkKey.m_bDir)
        {
            path.push_back(pV);
            break;
        }
    }
    if (eDir == RC_SEARCH_FORWARD)
        std::reverse(path.begin(), path.end());
    return path;
}

void RCAStarBaseAlg::getResult(RCCrossNode* pNode, RCResult& leg) const
{
    RCPlace s;
    RCPlace t;
    LegPlaces(s, t);
    const std::vector<const RCCrossNode*> path = PathInDrivingOrder(pNode, m_eSearchDir, s, t, m_ucLevel);
    float fOffset = 0.0f;
    for (const RCCrossNode* pItem : path)
    {
        if (pItem->GetCurLink() == nullptr)
            continue;
        RCResultLink* pLink = CreateRCResultLinkByRCLink(pItem->GetCurLink());
        pLink->m_bDir = pItem->GetRCDir();
        pLink->m_stKey.m_bDir = pItem->GetRCDir();
        const RCBaseNode* pForward = pItem->GetForwardRCNode();
        pLink->m_stHead = (pLink->m_stKey == m_stStartPlace.m_stLinkKey || pForward == nullptr)
                              ? m_stStartPlace.m_stPoint
                              : pForward->GetPosition();
        pLink->m_stTail = pItem->GetPosition();
        pLink->m_fLength = static_cast<float>(pItem->GetLength());
        // The places lie on their links whichever way the route takes them.
        if (SameLink(pLink->m_stKey.m_stKey, s.m_stLinkKey.m_stKey) && fOffset < 1e-6f)
            pLink->m_iPlaceRole = (s.m_stLinkKey == t.m_stLinkKey && m_bDestRightAhead) ? RC_LINK_ROLE_BOTH
                                                                                        : RC_LINK_ROLE_START;
        else if (SameLink(pLink->m_stKey.m_stKey, t.m_stLinkKey.m_stKey))
            pLink->m_iPlaceRole = RC_LINK_ROLE_DEST;
        pLink->m_fOffset = fOffset;
        leg.m_vecLink.push_back(pLink);
        fOffset += pLink->m_fLength;
    }
    leg.m_dLength = fOffset;
}
