#include "RouteCalculation/RCAStarBaseAlg.h"

#include <algorithm>
#include <mutex>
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
// Balanced keys: the estimates scaled down by a hundredth, which absorbs the
// fast distance's small departures from the map's link lengths (a scaled
// potential that grows no faster than the costs still does not); a backward
// seed without known link ends gets this potential.
constexpr double kBalancedScale = 0.99;
constexpr double kUnknownExitPotential = -1e9;

// Blocks of node memory that searches hand back when they end, for the next
// search (level climbing makes new searches for every plan): up to a bound,
// the rest is freed.
constexpr std::size_t kBlockNodes = 512;
constexpr std::size_t kMaxStashedBlocks = 256;

std::mutex g_mtxBlocks;
std::vector<void*>& StashedBlocks()
{
    static std::vector<void*>* pBlocks = new std::vector<void*>();  // outlives every search
    return *pBlocks;
}

void* TakeBlock()
{
    {
        std::lock_guard<std::mutex> guard(g_mtxBlocks);
        std::vector<void*>& blocks = StashedBlocks();
        if (!blocks.empty())
        {
            void* pBlock = blocks.back();
            blocks.pop_back();
            return pBlock;
        }
    }
    return ::operator new(kBlockNodes * sizeof(RCCrossNode));
}

void GiveBackBlocks(std::vector<void*>& vecBlocks)
{
    std::vector<void*> surplus;
    {
        std::lock_guard<std::mutex> guard(g_mtxBlocks);
        std::vector<void*>& blocks = StashedBlocks();
        for (void* pBlock : vecBlocks)
        {
            if (blocks.size() < kMaxStashedBlocks)
                blocks.push_back(pBlock);
            else
                surplus.push_back(pBlock);
        }
    }
    for (void* pBlock : surplus)
        ::operator delete(pBlock);
    vecBlocks.clear();
}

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
bool IsOpenIn(int iTravel, bool bDir)
{
    return bDir ? iTravel != TRAVEL_AGAINST : (iTravel == TRAVEL_BOTH || iTravel == TRAVEL_AGAINST);
}

// The node index slot of a link number and direction of travel.
std::size_t IndexSlot(std::uint32_t uiNumber, bool bDir)
{
    return static_cast<std::size_t>(uiNumber) * 2 + (bDir ? 1 : 0);
}

// Asks for a junction and its ways (laid out together) to be brought in.
void PrefetchJunction(const RCGraphJunction* pJunction)
{
    const char* pBytes = reinterpret_cast<const char*>(pJunction);
    __builtin_prefetch(pBytes);
    __builtin_prefetch(pBytes + 64);
    __builtin_prefetch(pBytes + 128);
}

// Asks for the three cache lines of a link record a step reads.
void PrefetchRecord(const RCGraphLink* pRecord)
{
    const char* pBytes = reinterpret_cast<const char*>(pRecord);
    __builtin_prefetch(pBytes);
    __builtin_prefetch(pBytes + 64);
    __builtin_prefetch(pBytes + 128);
}

bool IsOpenIn(const MELink* pLink, bool bDir)
{
    return IsOpenIn(pLink->GetTravelDirection(), bDir);
}

// Degrees clockwise from north in which the drive enters and leaves the
// node's link (its link is not null).
float StartAngle(const RCCrossNode* pNode)
{
    const RCGraphLink* pRecord = pNode->GetGraphLink();
    return pRecord != nullptr ? pRecord->fStartAngle : pNode->GetCurLink()->GetStartAngle();
}
float EndAngle(const RCCrossNode* pNode)
{
    const RCGraphLink* pRecord = pNode->GetGraphLink();
    return pRecord != nullptr ? pRecord->fEndAngle : pNode->GetCurLink()->GetEndAngle();
}
float EntryHeading(const RCCrossNode* pNode)
{
    return pNode->GetRCDir() ? StartAngle(pNode) : std::fmod(EndAngle(pNode) + 180.0f, 360.0f);
}
float ExitHeading(const RCCrossNode* pNode)
{
    return pNode->GetRCDir() ? EndAngle(pNode) : std::fmod(StartAngle(pNode) + 180.0f, 360.0f);
}

// Metres along the link from its first node to the foot of the point on
// its line's nearest segment; -1 for a point not in degrees. A link's line
// held whole runs from its first node to its last; a piece of a link kept
// across tiles does not, and there the straight distance from the first node
// stands in.
double MetresAlong(const MELink* pLink, const MENode* pFirst, const MENode* pLast, const CMPoint& point)
{
    const CMPoint& first = *pFirst->GetPosition();
    const CMLine& line = *pLink->GetShapePoints();
    const int nPoints = line.getNumPoints();
    const auto at = [&line](int i) { return CMPoint(line.getX(i), line.getY(i), line.getZ(i)); };
    constexpr double kSameMetres = 0.5;
    const bool bWhole = nPoints >= 2 && at(0).Distance(first) >= 0.0 && at(0).Distance(first) < kSameMetres &&
                        at(nPoints - 1).Distance(*pLast->GetPosition()) >= 0.0 &&
                        at(nPoints - 1).Distance(*pLast->GetPosition()) < kSameMetres;
    if (!bWhole)
        return first.Distance(point);
    double dBefore = 0.0;
    double dAlong = -1.0;
    double dOff = -1.0;
    for (int i = 0; i + 1 < nPoints; ++i)
    {
        const CMPoint a = at(i);
        const CMPoint b = at(i + 1);
        CMPoint foot;
        double dPlanar = 0.0;
        ProjectPoint2Line(point, a, b, foot, dPlanar);
        const double d = point.Distance(foot);
        if (d < 0.0)
            return -1.0;
        if (dOff < 0.0 || d < dOff)
        {
            dOff = d;
            dAlong = dBefore + a.Distance(foot);
        }
        dBefore += a.Distance(b);
    }
    return dAlong;
}


}  // namespace

RCAStarBaseAlg::RCAStarBaseAlg(unsigned char ucLevel)
    : m_bDestRightAhead(false), m_ucLevel(ucLevel)
{
    m_stOpenTable.SetAutoFreeItem(false);
}

RCAStarBaseAlg::~RCAStarBaseAlg()
{
    ClearUsedData();
    UnLoadMap();
    GiveBackBlocks(m_vecBlocks);
}

unsigned char RCAStarBaseAlg::RCSearch(RCBaseNode*& node)
{
    // The last step's candidates are looked at until this step begins; the
    // ones it took into no table are free now.
    for (RCBaseNode* pCandidate : m_vecCandidates)
    {
        if (pCandidate->GetInTable() == RC_TABLE_NONE)
            m_vecSpare.push_back(Cross(pCandidate));
    }
    m_vecCandidates.clear();
    const unsigned char ucResult = RCBaseAlg::RCSearch(node);
    // The node to be taken next is known now (it was asked for as this step
    // began, or is one of its candidates): its junction is asked for, to be
    // at hand when the next step begins.
    if (ucResult == RC_STEP_CONTINUE)
    {
        const RCBaseNode* pNext = m_stOpenTable.PeekMin();
        const RCGraphJunction* pJunction = pNext != nullptr ? Cross(pNext)->GetOnwardJunction() : nullptr;
        if (pJunction != nullptr)
            PrefetchJunction(pJunction);
    }
    return ucResult;
}

void RCAStarBaseAlg::ClearUsedData()
{
    std::vector<RCBaseNode*> none;
    FreeNodes(none);  // the tables
    m_stIndex.Clear();
    for (RCBaseNode* pNode : m_vecNodes)
        pNode->~RCBaseNode();
    m_vecNodes.clear();
    m_vecSpare.clear();
    m_vecCandidates.clear();
    m_deqOwnLinks.clear();
    UnLoadMap();
}

void RCAStarBaseAlg::UnLoadMap()
{
    m_mapDataAccess.clear();
    if (m_vecNodes.empty())
    {
        m_pGraph.reset();
        m_bGraphHandedOver = false;
    }
}

void RCAStarBaseAlg::SetRouteGraph(const std::shared_ptr<RCRouteGraph>& pGraph)
{
    // The index is empty between plans (ClearUsedData), whatever graph
    // numbered its slots.
    if (pGraph != m_pGraph)
        m_mapDataAccess.clear();
    m_pGraph = pGraph;
    m_bGraphHandedOver = pGraph != nullptr;
}

RCRouteGraph& RCAStarBaseAlg::Graph()
{
    if (m_pGraph == nullptr)
        m_pGraph = RCRouteGraph::Acquire(m_ucLevel);
    return *m_pGraph;
}

const RCGraphLink* RCAStarBaseAlg::NumberOf(RCCrossNode* pNode)
{
    const RCGraphLink* pRecord = pNode->GetGraphLink();
    if ((pRecord == nullptr || pRecord->uiNumber == RCRouteGraph::kNoLink) && pNode->GetCurLink() != nullptr)
    {
        pRecord = Graph().Number(pNode->GetCurLink(), pNode->GetMapDataAccess());
        pNode->SetGraphLink(pRecord, pRecord != nullptr ? pRecord->uiNumber : RCRouteGraph::kNoLink);
    }
    return pRecord;
}

std::size_t RCAStarBaseAlg::SlotOf(RCCrossNode* pNode)
{
    static_assert(RCCrossNode::kNoGraphNumber == RCRouteGraph::kNoLink, "one mark for no number");
    std::uint32_t uiNumber = pNode->GetGraphNumber();
    if (uiNumber == RCRouteGraph::kNoLink)
    {
        const RCGraphLink* pRecord = NumberOf(pNode);
        if (pRecord == nullptr)
            return RCNodeIndex::kNoSlot;
        uiNumber = pRecord->uiNumber;
    }
    return IndexSlot(uiNumber, pNode->GetCurLinkKey().m_bDir);
}

RCZEVRADataAccess* RCAStarBaseAlg::CreateMapDataAccess(int iTileId)
{
    auto it = m_mapDataAccess.find(iTileId);
    if (it != m_mapDataAccess.end())
        return it->second;
    return Graph().Access(iTileId);
}

RCCrossNode* RCAStarBaseAlg::createRCNodeByMemPool()
{
    if (!m_vecSpare.empty())
    {
        RCCrossNode* pSpare = m_vecSpare.back();
        m_vecSpare.pop_back();
        pSpare->~RCCrossNode();
        return new (pSpare) RCCrossNode();
    }
    // Nodes are laid out in the order the search makes them, block after
    // block, the blocks kept from plan to plan.
    const std::size_t nUsed = m_vecNodes.size();
    if (nUsed / kBlockNodes >= m_vecBlocks.size())
        m_vecBlocks.push_back(TakeBlock());
    void* pMemory = static_cast<char*>(m_vecBlocks[nUsed / kBlockNodes]) + (nUsed % kBlockNodes) * sizeof(RCCrossNode);
    RCCrossNode* pNode = new (pMemory) RCCrossNode();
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
    NumberOf(pNode);
    MENode* pMeNode = GetMeNodeOfRCCrossNode(pNode);
    pNode->SetRCNode(pMeNode);
    if (pMeNode != nullptr)
        pNode->SetPosition(*pMeNode->GetPosition());
    return pNode;
}

MENode* RCAStarBaseAlg::GetMeNodeOfRCCrossNode(const RCCrossNode* pNode) const
{
    // The link's record knows its ends.
    const RCGraphLink* pRecord = pNode->GetGraphLink();
    if (pRecord != nullptr && pRecord->pStart != nullptr && pRecord->pEnd != nullptr)
    {
        MENode* pStart = pRecord->pStart;
        MENode* pEnd = pRecord->pEnd;
        const bool bDir = pNode->GetRCDir();
        if (m_eSearchDir == RC_SEARCH_FORWARD)
            return bDir ? pEnd : pStart;
        return bDir ? pStart : pEnd;
    }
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
    if (!m_bGraphHandedOver)
    {
        std::shared_ptr<RCRouteGraph> pGraph = RCRouteGraph::Acquire(m_ucLevel);
        if (pGraph != m_pGraph)
            SetRouteGraph(pGraph);
        m_bGraphHandedOver = false;
    }

    const int iStartTile = m_stStartPlace.m_stLinkKey.m_stKey.m_iTileId;
    RCZEVRADataAccess* pAccess = CreateMapDataAccess(iStartTile);
    m_mapDataAccess[iStartTile] = pAccess;
    MELink* pStartLink = pAccess->GetLinkByKey(m_stStartPlace.m_stLinkKey);
    if (pStartLink == nullptr)
        return false;

    m_bDestRightAhead = IsDestPlaceRightAheadStartPlace(pStartLink, pAccess);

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
            Cross(pOpposite)->SetOppositeSeed(true);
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
    if (!m_bGraphHandedOver)
    {
        std::shared_ptr<RCRouteGraph> pGraph = RCRouteGraph::Acquire(m_ucLevel);
        if (pGraph != m_pGraph)
            SetRouteGraph(pGraph);
        m_bGraphHandedOver = false;
    }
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
            continue;
        pUp->SetMapDataAccess(pAccess);
        m_mapDataAccess[upKey.m_stKey.m_iTileId] = pAccess;
        pUp->SetCurLink(pUpLink);
        pUp->SetCurLinkID(upKey);
        NumberOf(pUp);
        pUp->SetLength(pUpLink->GetLength4RC());
        pUp->SetPartOptimalCost(pFiner->GetPartOptimalCost());
        pUp->SetAllEstimateCost(pFiner->GetAllEstimateCost());
        pUp->SetPartEstmateCost(pFiner->GetPartEstmateCost());
        pUp->SetRCDir(upKey.m_bDir);
        pUp->SetForwardRCNode(pFiner->GetForwardRCNode());
        pUp->SetOppositeSeed(pFiner->IsOppositeSeed());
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
    m_stIndex.Set(SlotOf(Cross(pNode)), pNode);
}

RCBaseNode* RCAStarBaseAlg::checkOpenAndClose(RCBaseNode* pNode)
{
    return m_stIndex.Find(SlotOf(Cross(pNode)));
}

RCBaseNode* RCAStarBaseAlg::getOpenBestNode()
{
    // What the step reads of the node it takes (the junction it goes on
    // from and, two-sided, its slot in the other half's index) is asked for
    // before the open table is sorted again, and the node that will most
    // likely be taken next after that: their reads overlap the work between
    // instead of stalling it.
    const RCBaseNode* pTop = m_stOpenTable.PeekMin();
    if (pTop == nullptr)
        return nullptr;
    const RCCrossNode* pCross = Cross(pTop);
    if (const RCGraphJunction* pJunction = pCross->GetOnwardJunction())
    {
        // The junction was asked for at the end of the last step: the
        // records of the ways to take can be asked for now.
        PrefetchJunction(pJunction);
        const bool bForward = m_eSearchDir == RC_SEARCH_FORWARD;
        const MELink* pOwn = pCross->GetCurLink();
        for (std::uint32_t i = 0; i < pJunction->uiCount; ++i)
        {
            const RCGraphWay& way = pJunction->pFirst[i];
            if (way.pModelLink != pOwn && IsOpenIn(way.ucTravel, way.bStarting == bForward))
                PrefetchRecord(way.pLink);
        }
    }
    const std::uint32_t uiNumber = pCross->GetGraphNumber();
    if (m_pPartner != nullptr && uiNumber != RCRouteGraph::kNoLink)
    {
        const std::size_t uiSlot = IndexSlot(uiNumber, pCross->GetCurLinkKey().m_bDir);
        if (RCBaseNode* const* pEntry = m_pPartner->m_stIndex.Where(uiSlot))
            __builtin_prefetch(pEntry);
    }
    RCBaseNode* pBest = m_stOpenTable.GetMin();
    if (const RCBaseNode* pNext = m_stOpenTable.PeekMin())
    {
        const char* pBytes = reinterpret_cast<const char*>(pNext);
        __builtin_prefetch(pBytes);
        __builtin_prefetch(pBytes + 64);
        __builtin_prefetch(pBytes + 128);
        __builtin_prefetch(pBytes + sizeof(RCCrossNode) - 1);
    }
    return pBest;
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
    MENode* pJunctionNode = pNode->GetRCNode();
    if (pJunctionNode == nullptr)
        return;
    RCZEVRADataAccess* pAccess = pNode->GetMapDataAccess();
    const bool bForward = m_eSearchDir == RC_SEARCH_FORWARD;
    // The links at the junction, those starting there first, each group in
    // key order (the scene's sets order links by address; in key order the
    // same of two equally cheap ways is kept in every plan). A search with a
    // graph reads them from the graph; the junction is the node's link's
    // end when the drive leaves the link there.
    const RCGraphWay* pWays = nullptr;
    std::size_t nWays = 0;
    bool bTransitions = true;
    const RCGraphLink* pOwnRecord = pNode->GetGraphLink();
    // A junction found as the node was made spares reading its link's record.
    const RCGraphJunction* pJunction = m_pGraph != nullptr ? pNode->GetOnwardJunction() : nullptr;
    if (pJunction == nullptr && m_pGraph != nullptr)
    {
        if (pOwnRecord == nullptr && pNode->GetCurLink() != nullptr)
            pOwnRecord = NumberOf(pNode);
        if (pOwnRecord != nullptr && pOwnRecord->uiNumber != RCRouteGraph::kNoLink)
            pJunction = m_pGraph->JunctionAt(*pOwnRecord, bForward == pNode->GetRCDir(), pJunctionNode, pAccess);
    }
    if (pJunction != nullptr)
    {
        pWays = pJunction->pFirst;
        nWays = pJunction->uiCount;
        bTransitions = pJunction->bTransitions;
    }
    else if (m_pGraph == nullptr || pOwnRecord == nullptr || pOwnRecord->uiNumber == RCRouteGraph::kNoLink)
    {
        RCRouteGraph::ReadWays(pAccess, pJunctionNode, m_deqOwnLinks, m_vecWays);
        pWays = m_vecWays.data();
        nWays = m_vecWays.size();
    }
    RCRules* pRules = GetSingleton4RCRules();
    // A junction without turn rules forbids no turn: only the links that are
    // never routable are refused there.
    const bool bAskRules = bTransitions && pRules->AreTurnRulesOn();
    MELink* pOwn = pNode->GetCurLink();
    // Where no other link leads on from the node (a dead end), the drive
    // turns back onto its own link's other way when that is open: going
    // forwards onto it, going backwards from it (in either search the drive
    // leaves the node by a link starting there along its digitisation or by
    // one ending there against it).
    bool bDeadEnd = true;
    for (std::size_t i = 0; i < nWays && bDeadEnd; ++i)
    {
        if (pWays[i].pModelLink != pOwn && IsOpenIn(pWays[i].ucTravel, pWays[i].bStarting))
            bDeadEnd = false;
    }
    const bool bTurnBack = bDeadEnd && pOwn != nullptr && IsOpenIn(pOwn, !pNode->GetRCDir());

    const auto consider = [&](const RCGraphLink& link, bool bStarting, bool bOwnWay) {
        // A link starting here is travelled along its digitisation going
        // forwards, against it going backwards; a link ending here the other
        // way round; the own link back the other way.
        const bool bDir = bOwnWay ? !pNode->GetRCDir() : (bStarting == bForward);
        if ((link.pLink == pOwn && !bOwnWay) || !IsOpenIn(link.ucTravel, bDir))
            return;
        // A coarser link that stands for no finer links could not be
        // turned back into a route.
        if (m_ucLevel != 13 && !link.bDownLinks)
        {
            LOG4CPLUS_WARN_FMT(GetSubLogger("RC"), "route search level %d: link %d-%u has no down links; not used",
                               static_cast<int>(m_ucLevel), link.stKey.m_iTileId,
                               static_cast<unsigned int>(link.stKey.m_usIndex));
            return;
        }
        if (link.bNeverRoutable)
            return;
        // Its slot in the node index is looked at next (and in the other
        // half's, for a meeting).
        const std::size_t uiSlot = IndexSlot(link.uiNumber, bDir);
        if (link.uiNumber != RCRouteGraph::kNoLink)
        {
            if (RCBaseNode* const* pEntry = m_stIndex.Where(uiSlot))
                __builtin_prefetch(pEntry);
            if (m_pPartner != nullptr)
            {
                if (RCBaseNode* const* pEntry = m_pPartner->m_stIndex.Where(uiSlot))
                    __builtin_prefetch(pEntry);
            }
        }
        // The candidate is read through the scene that found its ends.
        RCZEVRADataAccess* pWayAccess = link.pAccess != nullptr ? link.pAccess : pAccess;
        RCCrossNode* pCandidate = createRCNodeByMemPool();
        pCandidate->SetMapDataAccess(pWayAccess);
        pCandidate->SetCurLink(link.pLink, link.bRouteLink);
        pCandidate->SetCurLinkID(RC_LINK_KEY(link.stKey, bDir));
        pCandidate->SetGraphLink(&link, link.uiNumber);
        if (bAskRules && pRules->IsRestrictedByRules(pCandidate, pNode, m_eSearchDir))
        {
            m_vecSpare.push_back(pCandidate);
            return;
        }
        pCandidate->SetForwardRCNode(pNode);
        pCandidate->SetRCDir(bDir);
        // Where the search goes on from the candidate.
        const bool bToEnd = bForward == bDir;
        MENode* pMeNode = bToEnd ? link.pEnd : link.pStart;
        if (link.pStart != nullptr && link.pEnd != nullptr)
        {
            const RCGraphPoint& at = link.aEnds[bToEnd ? 1 : 0];
            pCandidate->SetRCNode(pMeNode);
            pCandidate->SetPosition(at.dX, at.dY, at.dZ, at.b3D);
            if (link.uiNumber != RCRouteGraph::kNoLink)
                pCandidate->SetOnwardJunction(link.apJunction[bToEnd ? 1 : 0].load(std::memory_order_acquire));
        }
        else
        {
            pMeNode = GetMeNodeOfRCLink(pWayAccess, link.pLink, bDir);
            pCandidate->SetRCNode(pMeNode);
            if (pMeNode != nullptr)
                pCandidate->SetPosition(*pMeNode->GetPosition());
        }
        out.push_back(pCandidate);
    };
    // The records of the ways to take are asked for all at once, so that
    // their reads from memory overlap instead of following one another.
    for (std::size_t i = 0; i < nWays; ++i)
    {
        const RCGraphWay& way = pWays[i];
        if (way.pModelLink != pOwn && IsOpenIn(way.ucTravel, way.bStarting == bForward))
        {
            __builtin_prefetch(way.pLink);
            __builtin_prefetch(reinterpret_cast<const char*>(way.pLink) + 64);
        }
    }
    for (std::size_t i = 0; i < nWays; ++i)
    {
        // Ways that cannot be taken are passed over without reading their
        // records.
        const RCGraphWay& way = pWays[i];
        const bool bDir = way.bStarting == bForward;
        if (way.pModelLink == pOwn || !IsOpenIn(way.ucTravel, bDir))
            continue;
        consider(*way.pLink, way.bStarting, false);
    }
    if (bTurnBack)
    {
        const RCGraphLink* pRecord = pOwnRecord;
        if (pRecord == nullptr)
        {
            m_deqOwnLinks.emplace_back();
            RCRouteGraph::Describe(pOwn, pAccess, m_deqOwnLinks.back());
            pRecord = &m_deqOwnLinks.back();
        }
        consider(*pRecord, false, true);
    }
    // The step compares each candidate with the node its link holds
    // already: those nodes are asked for together too.
    for (RCBaseNode* pCandidate : out)
    {
        const std::uint32_t uiNumber = Cross(pCandidate)->GetGraphNumber();
        if (uiNumber == RCRouteGraph::kNoLink)
            continue;
        const std::size_t uiSlot = IndexSlot(uiNumber, Cross(pCandidate)->GetCurLinkKey().m_bDir);
        if (RCBaseNode* pHeld = m_stIndex.Find(uiSlot))
            pHeld->PrefetchCompared();
    }
}

float RCAStarBaseAlg::CalRCLinkLength(RCBaseNode* pBase)
{
    RCCrossNode* pNode = Cross(pBase);
    const GeoLineKey key = BaseKey(pNode).m_stKey;
    const MELink* pLink = pNode->GetCurLink();
    const RCGraphLink* pRecord = pNode->GetGraphLink();
    const double dWhole = pLink == nullptr ? 0.0 : (pRecord != nullptr ? pRecord->fLength : pLink->GetLength4RC());
    const bool bOnStart = key == m_stStartPlace.m_stLinkKey.m_stKey;
    const bool bOnDest = key == m_stDestPlace.m_stLinkKey.m_stKey;
    double dLength = dWhole;
    // Both places on the link and the destination ahead of the start the
    // way the node drives it: the leg lies between them.
    const double dBetween = bOnStart && bOnDest ? MetresAheadOnLink(pLink, pNode->GetMapDataAccess(), pNode->GetRCDir())
                                                : -1.0;
    if (dBetween >= 0.0)
        dLength = dBetween;
    else if ((bOnStart || bOnDest) && !DrivesWholePlaceLink(pNode))
    {
        // A place's link counts its part from the place to where the drive
        // leaves the link (the leg's start), or the rest of the link (the
        // leg's destination), measured from that end by both searches
        // alike: the map's length of a link and the distance between its
        // ends differ by centimetres, and the halves of a leg may meet on it.
        const bool bLegStart = bOnStart == (m_eSearchDir == RC_SEARCH_FORWARD);
        const CMPoint& place = bOnStart ? m_stStartPlace.m_stPoint : m_stDestPlace.m_stPoint;
        const double dToExit = DrivingExit(pNode).Distance(place);
        dLength = bLegStart ? dToExit : dWhole - dToExit;
    }
    pNode->SetLength(dLength);
    return static_cast<float>(dLength);
}

CMPoint RCAStarBaseAlg::DrivingExit(const RCCrossNode* pNode) const
{
    if (m_eSearchDir == RC_SEARCH_FORWARD)
        return pNode->GetPosition();
    MENode* pStart = nullptr;
    MENode* pEnd = nullptr;
    RCZEVRADataAccess* pAccess = pNode->GetMapDataAccess();
    if (pAccess == nullptr || pNode->GetCurLink() == nullptr ||
        !pAccess->GetConnectNodesOfLink(pNode->GetCurLink(), pStart, pEnd))
        return pNode->GetPosition();
    return *(pNode->GetRCDir() ? pEnd : pStart)->GetPosition();
}

float RCAStarBaseAlg::CalLocalCostOfNode(const RCBaseNode* pPreviousBase, RCBaseNode* pBase)
{
    RCCrossNode* pNode = Cross(pBase);
    const MELink* pLink = pNode->GetCurLink();
    double dLength = CalRCLinkLength(pNode);
    if (pLink == nullptr)
        return static_cast<float>(TransferCostByRCCond(pNode, dLength));
    // Above 360 the vehicle has no heading, so nothing is against it.
    const float fHeading = m_stStartPlace.m_fHeading;
    if (BaseKey(pNode).m_stKey == m_stStartPlace.m_stLinkKey.m_stKey && fHeading <= 360.0f &&
        CalcAngleDiff(EntryHeading(pNode), fHeading) > 120.0f)
        dLength += kStartHeadingPenalty;
    const RCCrossNode* pPrevious = Cross(pPreviousBase);
    if (m_stCond.m_uiCond == RC_COND_RECOMMEND && pPrevious != nullptr && pPrevious->GetCurLink() != nullptr)
    {
        // The turn the drive takes between the two links: going backwards
        // the node's link is driven before its predecessor in the search.
        const bool bForward = m_eSearchDir == RC_SEARCH_FORWARD;
        const float fTurn = CalcAngleDiff(ExitHeading(bForward ? pPrevious : pNode),
                                          EntryHeading(bForward ? pNode : pPrevious));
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
    const RCCrossNode* pNode = Cross(pBase);
    const MELink* pLink = pNode->GetCurLink();
    const RCGraphLink* pRecord = pNode->GetGraphLink();
    if (pLink != nullptr && pRecord != nullptr)
        return dValue / (pRecord->dSpeed / 3.6);
    double dSpeed = pLink != nullptr ? pLink->GetAverageSpeed() : 0.0;
    if (dSpeed < 0.1)
        dSpeed = RCZEVRADataAccess::CalAvgSpeedOfLink(pLink);
    return dValue / (dSpeed / 3.6);
}

float RCAStarBaseAlg::CalcPartOptCost(RCBaseNode* pBase)
{
    RCCrossNode* pNode = Cross(pBase);
    const RC_LINK_KEY& start = m_stStartPlace.m_stLinkKey;
    RCBaseNode* pPrevious = pNode->GetForwardRCNode();
    // On the start link a node in the start's direction and a seed in either
    // direction (a one-way link open against its digitisation only starts
    // that way) count the part of the link the route drives from the start
    // place. Going forwards, a node against the start's direction behind the
    // seed has turned on the link and counts the seed's part too; a backward
    // search's seeds are ways of arriving at the destination, each counting
    // its own part.
    const bool bOnStart = SameLink(pNode->GetCurLinkKey().m_stKey, start.m_stKey);
    const bool bSeedBehind = m_eSearchDir == RC_SEARCH_BACKWARD && pPrevious != nullptr && pNode->IsOppositeSeed() &&
                             SameLink(Cross(pPrevious)->GetCurLinkKey().m_stKey, start.m_stKey);
    if (bOnStart && (pPrevious == nullptr || pNode->GetRCDir() == start.m_bDir || bSeedBehind))
    {
        const float fCost = CalLocalCostOfNode(nullptr, pNode);
        pNode->SetCost(fCost);
        pNode->SetPartOptimalCost(fCost);
        return fCost;
    }
    if (pPrevious == nullptr)
        return 0.0f;
    const float fCost = CalLocalCostOfNode(pPrevious, pNode);
    pNode->SetCost(fCost);
    const float fG = static_cast<float>(fCost + pPrevious->GetPartOptimalCost());
    pNode->SetPartOptimalCost(fG);
    return fG;
}

double RCAStarBaseAlg::BalancedPotential(const RCCrossNode* pNode) const
{
    // Taken where the forward cost of the node ends: at the destination
    // place on its link, elsewhere where the drive leaves the link (the end
    // the link's record knows, else the forward node's own position, else
    // the junction the backward search came from). Both sides of a plan
    // compute the same value for a link and direction (the record is
    // shared), which the stopping rule relies on.
    const bool bForward = m_eSearchDir == RC_SEARCH_FORWARD;
    const RCPlace& legStart = bForward ? m_stStartPlace : m_stDestPlace;
    const RCPlace& legDest = bForward ? m_stDestPlace : m_stStartPlace;
    const bool bOnDest = SameLink(pNode->GetCurLinkKey().m_stKey, legDest.m_stLinkKey.m_stKey);
    double dX = 0.0;
    double dY = 0.0;
    double dCos = 0.0;
    bool bCos = false;
    const RCGraphLink* pRecord = pNode->GetGraphLink();
    const RCBaseNode* pNext = pNode->GetForwardRCNode();
    if (bOnDest)
    {
        dX = legDest.m_stPoint.getX();
        dY = legDest.m_stPoint.getY();
    }
    else if (pRecord != nullptr && pRecord->pStart != nullptr && pRecord->pEnd != nullptr)
    {
        const RCGraphPoint& exit = pRecord->aEnds[pNode->GetRCDir() ? 1 : 0];
        dX = exit.dX;
        dY = exit.dY;
        dCos = exit.dEastScale;
        bCos = true;
    }
    else if (m_eSearchDir == RC_SEARCH_FORWARD)
    {
        dX = pNode->GetPositionX();
        dY = pNode->GetPositionY();
    }
    else if (pNext != nullptr)
    {
        dX = pNext->GetPositionX();
        dY = pNext->GetPositionY();
    }
    else
    {
        // A backward seed whose link's ends are unknown: far below any
        // other node's potential, which keeps the backward keys growing
        // and the two sides' potentials summing to no more than nothing.
        return kUnknownExitPotential;
    }
    // Neither estimate exceeds what it stands for: the rest of the drive
    // from there, and a forward node's cost (its link's travel included).
    // (CalManhattanDisFast from the node's point, its cosine taken once:
    // the record keeps it.)
    constexpr double kMetresPerDegree = 3600 * 30.8;
    if (!bCos)
        dCos = CalManhattanEastScale(dY);
    const auto fastDistance = [dX, dY, dCos](const CMPoint& to) {
        const double dNorth = std::fabs((dY - to.getY()) * kMetresPerDegree);
        const double dEast = std::fabs((dX - to.getX()) * kMetresPerDegree) * dCos;
        return std::sqrt(dEast * dEast + dNorth * dNorth);
    };
    const double dToDest = bOnDest ? 0.0 : fastDistance(legDest.m_stPoint);
    const double dFromStart = fastDistance(legStart.m_stPoint);
    double dPotential = kBalancedScale * 0.5 * (dToDest - dFromStart);
    if (IsTimeCond(m_stCond))
        dPotential /= kEstimateSpeedKmh / 3.6;
    return dPotential;
}

float RCAStarBaseAlg::CalcPartEstCost(RCBaseNode* pBase)
{
    RCCrossNode* pNode = Cross(pBase);
    if (m_bBalancedKeys)
    {
        const double dPotential = BalancedPotential(pNode);
        const double dOwn = m_eSearchDir == RC_SEARCH_FORWARD || dPotential <= kUnknownExitPotential ? dPotential
                                                                                                   : -dPotential;
        pNode->SetPartEstmateCost(dOwn);
        return static_cast<float>(dOwn);
    }
    double dH = 0.0;
    if (!(BaseKey(pNode).m_stKey == m_stDestPlace.m_stLinkKey.m_stKey))
    {
        // A node at its link's far end takes the scale the record keeps.
        const double dY = pNode->GetPositionY();
        const RCGraphLink* pRecord = pNode->GetGraphLink();
        const RCGraphPoint* pEnd =
            pRecord != nullptr && pRecord->pStart != nullptr && pRecord->pEnd != nullptr
                ? &pRecord->aEnds[(m_eSearchDir == RC_SEARCH_FORWARD) == pNode->GetRCDir() ? 1 : 0]
                : nullptr;
        const double dScale = pEnd != nullptr && pEnd->dY == dY ? pEnd->dEastScale : CalManhattanEastScale(dY);
        dH = CalManhattanDisFast(pNode->GetPositionX(), dY, m_stDestPlace.m_stPoint.getX(),
                                 m_stDestPlace.m_stPoint.getY(), dScale);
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
    if (m_bBalancedKeys)
    {
        // The backward side's cost from where the drive leaves the link.
        double dF = pNode->GetPartOptimalCost() + pNode->GetPartEstmateCost();
        if (m_eSearchDir == RC_SEARCH_BACKWARD)
            dF -= TransferCostByRCCond(pNode, pNode->GetLength());
        pNode->SetAllEstimateCost(dF);
        return static_cast<float>(dF);
    }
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

bool RCAStarBaseAlg::IsDestPlaceRightAheadStartPlace(const MELink* pStartLink, RCZEVRADataAccess* pAccess) const
{
    if (pStartLink == nullptr)
        return false;
    RCPlace s;
    RCPlace t;
    LegPlaces(s, t);
    if (!(s.m_stLinkKey == t.m_stLinkKey))
        return false;
    if (pStartLink->GetTravelDirection() == TRAVEL_BOTH)
        return true;
    // Ahead the way the link is open, also on a one-way link open against
    // its digitisation only.
    const double dAlong = MetresAheadOnLink(pStartLink, pAccess, true);
    const double dAgainst = MetresAheadOnLink(pStartLink, pAccess, false);
    if (dAlong >= 0.0 || dAgainst >= 0.0)
        return (dAlong >= 0.0 && IsOpenIn(pStartLink, true)) || (dAgainst >= 0.0 && IsOpenIn(pStartLink, false));
    // Where the link's ends are not known: by segment and bearing along
    // its digitisation.
    const double dBearing = std::fmod(90.0 - CalcAngle(s.m_stPoint, t.m_stPoint) + 360.0, 360.0);
    return s.m_iSegment < t.m_iSegment ||
           CalcAngleDiff(static_cast<float>(dBearing), pStartLink->GetStartAngle()) < 90.0f;
}

bool RCAStarBaseAlg::DrivesWholePlaceLink(const RCCrossNode* pNode) const
{
    if (!DM_IsContainsHAD() || pNode->GetForwardRCNode() == nullptr || pNode->IsOppositeSeed() ||
        IsNeedOppositeSearch(pNode))
        return false;
    const RC_LINK_KEY way(BaseKey(pNode).m_stKey, pNode->GetRCDir());
    for (const RCPlace* pPlace : {&m_stStartPlace, &m_stDestPlace})
    {
        if (way == pPlace->m_stLinkKey || pPlace->m_setLinkKeys.count(way) != 0)
            return false;
    }
    return true;
}

bool RCAStarBaseAlg::DrivesTowardsDest(const RCCrossNode* pNode) const
{
    RCZEVRADataAccess* pAccess = pNode->GetMapDataAccess();
    const MELink* pLink = pNode->GetCurLink();
    return MetresAheadOnLink(pLink, pAccess, pNode->GetRCDir()) >= 0.0 ||
           MetresAheadOnLink(pLink, pAccess, !pNode->GetRCDir()) < 0.0;
}

double RCAStarBaseAlg::MetresAheadOnLink(const MELink* pLink, RCZEVRADataAccess* pAccess, bool bDir) const
{
    MENode* pStart = nullptr;
    MENode* pEnd = nullptr;
    if (pLink == nullptr || pAccess == nullptr || !pAccess->GetConnectNodesOfLink(pLink, pStart, pEnd) ||
        pStart == nullptr || pEnd == nullptr)
        return -1.0;
    RCPlace s;
    RCPlace t;
    LegPlaces(s, t);
    const double dStart = MetresAlong(pLink, pStart, pEnd, s.m_stPoint);
    const double dDest = MetresAlong(pLink, pStart, pEnd, t.m_stPoint);
    if (dStart < 0.0 || dDest < 0.0)
        return -1.0;
    const double dAhead = bDir ? dDest - dStart : dStart - dDest;
    return dAhead >= 0.0 ? dAhead : -1.0;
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
    if (m_bArriveOnExpansion && (pBase != m_pCurNode || pBase->GetInTable() != RC_TABLE_CLOSE))
        return false;
    const RC_LINK_KEY& dest = m_stDestPlace.m_stLinkKey;
    if (!SameLink(pNode->GetCurLinkKey().m_stKey, dest.m_stKey))
        return false;
    if (dest == m_stStartPlace.m_stLinkKey)
    {
        // On the link both places share only a node that drives towards the
        // destination arrives (where the link's ends are known).
        if (!m_bDestRightAhead || !DrivesTowardsDest(pNode))
            return false;
    }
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
    // The drive begins on a node of the start link in the start's direction.
    const GeoLineKey& start = s.m_stLinkKey.m_stKey;
    auto isStart = [&start, &s](const RCCrossNode* pV) {
        return SameLink(pV->GetCurLinkKey().m_stKey, start) && pV->GetRCDir() == s.m_stLinkKey.m_bDir;
    };
    std::vector<const RCCrossNode*> path;
    const RCCrossNode* pV = pNode;
    // A forward half that ends where the drive begins (the sides met on the
    // start link) is that node alone.
    if (eDir == RC_SEARCH_FORWARD && pV != nullptr && isStart(pV))
        return {pV};
    while (pV != nullptr && (ucLevel == 0 || GetLevelViaTileId(pV->GetCurLinkKey().m_stKey.m_iTileId) == ucLevel))
    {
        path.push_back(pV);
        // A backward search's path ends on the destination link: the seed
        // behind an opposite seed is no part of the drive. (A drive that
        // turns back at a dead end beyond the destination runs on to the
        // seed it turned onto.)
        if (eDir == RC_SEARCH_BACKWARD && SameLink(pV->GetCurLinkKey().m_stKey, t.m_stLinkKey.m_stKey) &&
            pV->IsOppositeSeed())
            break;
        pV = Cross(pV->GetForwardRCNode());
        if (pV != nullptr && isStart(pV))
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
    double dLength = 0.0;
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
        dLength += pLink->m_fLength;
    }
    leg.m_dLength = dLength;
}
