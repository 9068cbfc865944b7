/*
 * Searches a route lane by lane on level 13 along the road links of a leg already found, and
 * writes the lanes driven back into a leg. Init puts the start lanes and the lanes beside them
 * into the open table, the base class's search goes on through getBackwardAdjacentLinks, and
 * getResult follows the forward nodes back from the arrival. SetWholeRouteRst has to name the leg
 * before the search, because lanes off its links are not expanded. One index by lane key covers
 * open and closed nodes alike, and m_vecNodes owns every node made.
 */
#include "RouteCalculation/RCHaAStarAlg.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Common/CMGeoCalc.h"
#include "Common/CMRect.h"
#include "Common/CMTile.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "RouteCalculation/RCAStarBaseAlg.h"
#include "RouteCalculation/RCZEVRADataAccess.h"

namespace
{
// The lane-level search runs on this NDS level.
constexpr unsigned char kLaneLevel = 13;
// Half side (degrees) of the box searched around a place in an intersection.
constexpr double kCrossingBoxHalfSide = 0.00089;
// A dummy lane must lie nearer than this (metres) to the place.
constexpr double kCrossingMaxDistance = 10.0;
// Largest heading difference (degrees) to a link's start angle and to a
// segment of a dummy lane.
constexpr float kCrossingLinkAngle = 120.0f;
constexpr float kCrossingSegmentAngle = 90.0f;

// The cast is unchecked: it holds because the nodes of this search are made by
// createRCHaNodeByMemPool as RCHaNode. Null stays null.
RCHaNode* Ha(RCBaseNode* pNode)
{
    return static_cast<RCHaNode*>(pNode);
}

const RCHaNode* Ha(const RCBaseNode* pNode)
{
    return static_cast<const RCHaNode*>(pNode);
}

GeoLineKey RoadKey(const ME_LANE_LINK_KEY& key)
{
    GeoLineKey road = key.m_stSectionKey.m_stLinkKey;
    road.m_usOrdinal = 0;
    return road;
}

// The route link key of a lane: its road link (ordinal 0) in the direction
// of its section.
RC_LINK_KEY RouteKeyOfLane(const MELaneLink* pLaneLink)
{
    const MELaneSection* pSection = pLaneLink->GetLaneSection();
    return RC_LINK_KEY(RoadKey(pLaneLink->GetKey()), pSection == nullptr || pSection->GetPositiveLinkDirection());
}

// The lane's section's road link, or null.
MELink* RoadOf(const MELaneLink* pLaneLink)
{
    const MELaneSection* pSection = pLaneLink == nullptr ? nullptr : pLaneLink->GetLaneSection();
    return pSection == nullptr ? nullptr : pSection->GetLink();
}

// A null link gives false, so a link that was not found does not lead Init to a match in an
// intersection.
bool HasNoLaneSections(const MELink* pLink)
{
    return pLink != nullptr && pLink->GetPositiveLaneSections().empty() && pLink->GetOppositeLaneSections().empty();
}

// Metres along the lane's centre line from its start to the foot of the
// point (degrees) on it, within the lane's length.
double AlongLane(const MELaneLink* pLaneLink, const CMPoint& point)
{
    CMPoint foot = point;
    const double dAlong = pLaneLink->GetCenterLine().Project(point, foot);
    return std::min(std::max(dAlong, 0.0), pLaneLink->GetLength());
}
}  // namespace

RCHaAStarAlg::RCHaAStarAlg() : m_pAccess(nullptr), m_pWholeRoute(nullptr)
{
    // The nodes belong to m_vecNodes and are freed from there, so the table must not free them as
    // well.
    m_stOpenTable.SetAutoFreeItem(false);
}

RCHaAStarAlg::~RCHaAStarAlg()
{
    ClearUsedData();
    UnLoadMap();
}

unsigned char RCHaAStarAlg::RCSearch(RCBaseNode*& node)
{
    return RCBaseAlg::RCSearch(node);
}

void RCHaAStarAlg::ClearUsedData()
{
    FreeNodes(m_vecNodes);
    // The index points at the nodes just freed and has to be emptied with them.
    m_mapLaneIndex.clear();
    UnLoadMap();
}

// The pointer is reset, so a second call does nothing. Nodes keep a copy of it, which is why
// ClearUsedData frees them first.
void RCHaAStarAlg::UnLoadMap()
{
    if (m_pAccess == nullptr)
        return;
    m_pAccess->UnLoadMap();
    delete m_pAccess;
    m_pAccess = nullptr;
}

// Keeps a pointer to the leg's own link list, not a copy: the leg must outlive the search, and
// links added to or removed from it change which lanes may be driven.
void RCHaAStarAlg::SetWholeRouteRst(const RCResult* pLeg)
{
    m_pWholeRoute = pLeg != nullptr ? &pLeg->m_vecLink : nullptr;
}

// The caller owns the access returned: Init keeps the start's in m_pAccess until UnLoadMap and
// deletes the destination's itself.
RCZEVRADataAccess* RCHaAStarAlg::CreateMapDataAccess(const CMPoint& point)
{
    RCZEVRADataAccess* pAccess = new RCZEVRADataAccess(kLaneLevel);
    pAccess->LoadMapAroundPt(point);
    return pAccess;
}

// Each node is entered in m_vecNodes at once, so one that insertOpenNode turns down or that is
// dropped from a list needs no delete. The size of m_vecNodes also bounds the walks in getResult.
RCHaNode* RCHaAStarAlg::createRCHaNodeByMemPool()
{
    RCHaNode* pNode = new RCHaNode();
    m_vecNodes.push_back(pNode);
    return pNode;
}

RCHaNode* RCHaAStarAlg::CreateRCHaNodeByLaneKey(const ME_LANE_LINK_KEY& key, const RCHaNode* pForward)
{
    if (m_pAccess == nullptr || !key.IsInit())
        return nullptr;
    MELaneLink* pLaneLink = m_pAccess->GetLaneLinkByKey(key);
    return pLaneLink == nullptr ? nullptr : CreateRCHaNodeByLaneLink(pLaneLink, pForward);
}

RCHaNode* RCHaAStarAlg::CreateRCHaNodeByLaneLink(const MELaneLink* pLaneLink, const RCHaNode* pForward)
{
    if (pLaneLink == nullptr)
        return nullptr;
    RCHaNode* pNode = createRCHaNodeByMemPool();
    pNode->SetMapDataAccess(m_pAccess);
    pNode->SetCurLaneLink(const_cast<MELaneLink*>(pLaneLink));
    pNode->SetForwardRCNode(const_cast<RCHaNode*>(pForward));
    // The order counts: the length depends on the lane and the forward node set above, the cost on
    // the length, and the optimal cost on the cost. The total comes last, as it needs both the
    // estimate and the optimal cost.
    CalRCLinkLength(pNode);
    pNode->SetCost(pNode->GetLength());
    CalcPartEstCost(pNode);
    CalcPartOptCost(pNode);
    CalcAllEstCost(pNode);
    return pNode;
}

// Makes the node of a lane entered by a lane change. pForward is the lane driven before the
// section, pChangedFrom the neighbouring lane left for this one. The path cost is not set here:
// insertOtherLanes calls calcCost afterwards, while getBackwardAdjacentLinks hands the nodes out
// without it.
RCHaNode* RCHaAStarAlg::MakeChangeNode(MELaneLink* pLane, const RCHaNode* pForward, RCBaseNode* pChangedFrom,
                                       double dCost)
{
    RCHaNode* pNode = createRCHaNodeByMemPool();
    pNode->SetMapDataAccess(m_pAccess);
    pNode->SetCurLaneLink(pLane);
    pNode->SetForwardRCNode(const_cast<RCHaNode*>(pForward));
    pNode->SetForwardChangeNode(pChangedFrom);
    CalRCLinkLength(pNode);
    pNode->SetCost(dCost);
    return pNode;
}

// Visits the lanes that can be reached from pFrom by changing lanes within its section, first to
// the left (rising index), then to the right. Each visit gets the node the previous one returned,
// which links the changes into a chain. The cost counts from the lane's own forward node: from
// index 1 of four lanes, index 2 costs one kLaneChangeCost plus its length and index 3 costs two
// plus its length. Dummy lanes and lanes without a section have no changes.
template <class Visit>
void RCHaAStarAlg::WalkLaneChanges(const MELaneLink* pFrom, RCHaNode* pFromNode, Visit visit)
{
    const MELaneSection* pSection = pFrom->GetLaneSection();
    if (pSection == nullptr || pFrom->IsDummy())
        return;
    const int i = pFrom->GetKey().m_ucIndex;
    const int n = static_cast<int>(pSection->GetLaneLinks().size());
    for (const int iStep : {1, -1})
    {
        const bool bLeft = iStep > 0;
        if (!(bLeft ? pFrom->CanLeftChangeLane() : pFrom->CanRightChangeLane()))
            continue;
        // Each side starts again from the original lane, so a chain to the right holds no lanes of
        // the left side.
        RCHaNode* pPrevious = pFromNode;
        for (int j = i + iStep; j >= 0 && j < n; j += iStep)
        {
            MELaneLink* pLane = pSection->GetLaneLink(static_cast<unsigned char>(j));
            if (pLane == nullptr)
                break;
            const double dCost = kLaneChangeCost * std::abs(j - i) + pLane->GetLength();
            pPrevious = visit(pLane, pPrevious, dCost);
            // Going further takes the permission of the lane just reached, which has itself been
            // visited by then.
            if (!(bLeft ? pLane->CanLeftChangeLane() : pLane->CanRightChangeLane()))
                break;
        }
    }
}

void RCHaAStarAlg::insertOtherLanes(const RCHaNode* pNode, const RCHaNode* pForward)
{
    if (pNode == nullptr || pNode->GetCurLaneLink() == nullptr)
        return;
    WalkLaneChanges(pNode->GetCurLaneLink(), const_cast<RCHaNode*>(pNode),
                    [&](MELaneLink* pLane, RCHaNode* pPrevious, double dCost) {
                        RCHaNode* pChange = MakeChangeNode(pLane, pForward, pPrevious, dCost);
                        // The cost has to be known before the insertion, which compares totals
                        // when the lane already has a node.
                        calcCost(pChange);
                        insertOpenNode(pChange);
                        return pChange;
                    });
}

// Compares the road link without its direction, so lanes of the oncoming side of a route link pass
// too. Without a leg the answer is false for every lane.
bool RCHaAStarAlg::IsLaneLinkInPrimRoute(const MELaneLink* pLaneLink) const
{
    if (m_pWholeRoute == nullptr || pLaneLink == nullptr)
        return false;
    const GeoLineKey road = RoadKey(pLaneLink->GetKey());
    for (const RCResultLink* pLink : *m_pWholeRoute)
    {
        if (pLink != nullptr && pLink->m_stKey.m_stKey == road)
            return true;
    }
    return false;
}

// Tells whether the road can be crossed to its other direction: it must be two-way, and the
// highest-index lane, the leftmost, of the first section in the node's direction must allow a
// change to the left. Later sections are not looked at. A missing or dummy first section gives
// false.
bool RCHaAStarAlg::IsNeedOppositeSearch(const RCHaNode* pNode) const
{
    const MELink* pRoad = pNode == nullptr ? nullptr : RoadOf(pNode->GetCurLaneLink());
    if (pRoad == nullptr || pRoad->GetTravelDirection() != TRAVEL_BOTH)
        return false;
    const std::vector<MELaneSection*>& sections =
        pNode->GetRCDir() ? pRoad->GetPositiveLaneSections() : pRoad->GetOppositeLaneSections();
    if (sections.empty() || sections.front() == nullptr || sections.front()->IsDummy())
        return false;
    const std::vector<MELaneLink*>& lanes = sections.front()->GetLaneLinks();
    return !lanes.empty() && lanes.back() != nullptr && lanes.back()->CanLeftChangeLane();
}

// Looks for the start lane in up to three ways: by its key in the map around the matched point,
// again after loading the tile named in the key, and last by a match in an intersection. The
// result tells whether that lane was found; a destination that cannot be matched does not change
// it.
bool RCHaAStarAlg::Init(const std::vector<RCPlace>& places, const RCCond& cond, bool)
{
    m_bInitialized = false;
    if (places.size() < 2)
        return false;
    ClearUsedData();
    // The places are copied, so a match in an intersection changes these copies and not the
    // caller's. Both must be set before the first node is made, since CalRCLinkLength measures
    // against both.
    m_stStartPlace = places[0];
    m_stDestPlace = places[1];
    m_stStartPlace.m_stLinkKey.m_stKey.m_usOrdinal = 0;
    m_stDestPlace.m_stLinkKey.m_stKey.m_usOrdinal = 0;
    m_stCond = cond;
    m_pAccess = CreateMapDataAccess(m_stStartPlace.m_stMatchedPoint);

    RCHaNode* pStart = CreateRCHaNodeByLaneKey(m_stStartPlace.m_stLaneLinkKey, nullptr);
    // A start on the piece of a link kept in the neighbouring tile has the
    // link's lane, which lies in that tile.
    if (pStart == nullptr && m_stStartPlace.m_stLaneLinkKey.IsInit())
    {
        m_pAccess->LoadMapByTile(CMTile(m_stStartPlace.m_stLaneLinkKey.m_stSectionKey.m_stLinkKey.m_iTileId));
        pStart = CreateRCHaNodeByLaneKey(m_stStartPlace.m_stLaneLinkKey, nullptr);
    }
    // The match is tried just for a link that exists and has no lanes in either direction. It
    // writes the new lane key into the start place, which the next line reads.
    if (pStart == nullptr && HasNoLaneSections(m_pAccess->GetLinkByKey(m_stStartPlace.m_stLinkKey)) &&
        MatchPlaceInCrossing(m_stStartPlace, m_pAccess))
        pStart = CreateRCHaNodeByLaneKey(m_stStartPlace.m_stLaneLinkKey, nullptr);
    if (pStart != nullptr)
    {
        insertOpenNode(pStart);
        // Without a forward node the neighbouring lanes are starts of their own and cost just
        // their change and their length.
        insertOtherLanes(pStart, nullptr);
        if (IsNeedOppositeSearch(pStart))
        {
            // Not null here, as IsNeedOppositeSearch has already found the road.
            const MELink* pRoad = RoadOf(pStart->GetCurLaneLink());
            const std::vector<MELaneSection*>& sections = m_stStartPlace.m_stLinkKey.m_bDir
                                                              ? pRoad->GetOppositeLaneSections()
                                                              : pRoad->GetPositiveLaneSections();
            for (const MELaneSection* pSection : sections)
            {
                if (pSection == nullptr || pSection->IsDummy() || pSection->GetLaneLinks().empty())
                    continue;
                // The lane next to the crossing, the last of each section, is entered behind the
                // start lane, so its path cost includes the piece driven there. The lanes beside
                // it follow with the same forward node.
                RCHaNode* pOpposite = CreateRCHaNodeByLaneLink(pSection->GetLaneLinks().back(), pStart);
                insertOpenNode(pOpposite);
                insertOtherLanes(pOpposite, pStart);
            }
        }
        m_bInitialized = true;
    }
    // This comes after the match in an intersection, which adds to the same set. A lane already
    // entered keeps its single node.
    for (const ME_LANE_LINK_KEY& key : m_stStartPlace.m_setLaneLinkKeys)
    {
        RCHaNode* pCandidate = CreateRCHaNodeByLaneKey(key, nullptr);
        if (pCandidate != nullptr)
            insertOpenNode(pCandidate);
    }

    RCZEVRADataAccess* pDestAccess = CreateMapDataAccess(m_stDestPlace.m_stPoint);
    if (pDestAccess->GetLaneLinkByKey(m_stDestPlace.m_stLaneLinkKey) == nullptr &&
        HasNoLaneSections(pDestAccess->GetLinkByKey(m_stDestPlace.m_stLinkKey)))
        MatchPlaceInCrossing(m_stDestPlace, pDestAccess);
    // The match leaves keys and points in the place and no pointers into this map, so the access
    // can go.
    delete pDestAccess;
    return m_bInitialized;
}

// An open node does not count as arrived, because a cheaper way to its lane may still turn up
// before it is closed.
bool RCHaAStarAlg::IsArrivedDest(RCBaseNode* pNode)
{
    if (pNode == nullptr || pNode->GetInTable() != RC_TABLE_CLOSE)
        return false;
    return IsDestLane(Ha(pNode));
}

// A missing forward node marks the lanes the search starts from, including those beside the start
// lane whose keys the place does not hold.
bool RCHaAStarAlg::IsStartLane(const RCHaNode* pNode) const
{
    const ME_LANE_LINK_KEY& key = pNode->GetCurLaneLinkKey();
    return pNode->GetForwardRCNode() == nullptr || key == m_stStartPlace.m_stLaneLinkKey ||
           m_stStartPlace.m_setLaneLinkKeys.count(key) != 0;
}

bool RCHaAStarAlg::IsDestLane(const RCHaNode* pNode) const
{
    const ME_LANE_LINK_KEY& key = pNode->GetCurLaneLinkKey();
    if (key == m_stDestPlace.m_stLaneLinkKey)
        return true;
    // On a road that can be crossed, a lane of either direction on the destination lane's link
    // will do, not just the matched lane.
    if (m_stDestPlace.m_stLaneLinkKey.IsInit() &&
        key.m_stSectionKey.m_stLinkKey == m_stDestPlace.m_stLaneLinkKey.m_stSectionKey.m_stLinkKey &&
        IsNeedOppositeSearch(pNode))
        return true;
    return m_stDestPlace.m_setLaneLinkKeys.count(key) != 0;
}

// Keeps one node per lane. When the lane is already indexed, open or closed, the newcomer is not
// inserted: a lower total passes its cost and forward node to the node held, an equal or higher
// one changes nothing. With 120 held, a newcomer of 100 is taken over and one of 120 is not.
void RCHaAStarAlg::insertOpenNode(RCBaseNode* pNode)
{
    if (pNode == nullptr)
        return;
    pNode->SetInTable(RC_TABLE_OPEN);
    RCBaseNode* pExisting = checkOpenAndClose(pNode);
    if (pExisting != nullptr)
    {
        if (pExisting->GetAllEstimateCost() > pNode->GetAllEstimateCost())
            adjustNodeCostAndForword(pExisting, pNode);
        return;
    }
    m_stOpenTable.Insert(pNode);
    m_mapLaneIndex[Ha(pNode)->GetCurLaneLinkKey()] = pNode;
}

// Adds to out the lanes that leave the lane node of pNode and lie on the leg, each with the lanes
// reachable from it by lane changes. All of them take pNode as forward node, so a change is made
// in the section entered and not in the one left.
void RCHaAStarAlg::getBackwardAdjacentLinks(RCBaseNode* pNode, std::vector<RCBaseNode*>& out)
{
    RCHaNode* pFrom = Ha(pNode);
    MELaneNode* pLaneNode = pFrom == nullptr ? nullptr : pFrom->GetRCLaneNode();
    if (pLaneNode == nullptr)
        return;
    std::set<MELaneLink*> ins;
    std::set<MELaneLink*> outs;
    if (m_pAccess != nullptr)
        m_pAccess->GetLinksConnectedOneNode(pLaneNode, ins, outs);
    else
        outs.insert(pLaneNode->GetOutLinks().begin(), pLaneNode->GetOutLinks().end());
    // The set orders by address; the lanes are taken in key order so that
    // of two equally cheap ways into a lane the same one always stays.
    std::vector<MELaneLink*> ordered;
    for (MELaneLink* pLane : outs)
    {
        if (pLane != nullptr)
            ordered.push_back(pLane);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const MELaneLink* a, const MELaneLink* b) { return a->GetKey() < b->GetKey(); });

    for (MELaneLink* pNext : ordered)
    {
        if (!IsLaneLinkInPrimRoute(pNext))
            continue;
        const ME_LANE_LINK_KEY key = pNext->GetKey();
        // A node held for this lane from a change out of an earlier lane gives way to the direct
        // one, which has no change cost. The dropped node stays in m_vecNodes.
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](RCBaseNode* pHeld) { return Ha(pHeld)->GetCurLaneLinkKey() == key; }),
                  out.end());
        // A lane that leads back into itself would become its own forward node.
        if (key == pFrom->GetCurLaneLinkKey())
            continue;
        RCHaNode* pDirect = createRCHaNodeByMemPool();
        pDirect->SetMapDataAccess(m_pAccess);
        pDirect->SetCurLaneLink(pNext);
        pDirect->SetForwardRCNode(pFrom);
        CalRCLinkLength(pDirect);
        pDirect->SetCost(pDirect->GetLength());
        out.push_back(pDirect);
        WalkLaneChanges(pNext, pDirect, [&](MELaneLink* pLane, RCHaNode* pPrevious, double dCost) {
            RCHaNode* pChange = MakeChangeNode(pLane, pFrom, pPrevious, dCost);
            out.push_back(pChange);
            return pChange;
        });
    }
}

// Finds the node of the same lane, not the same object. Entries are made on insertion and stay
// when a node is closed, so one lookup answers for both tables.
RCBaseNode* RCHaAStarAlg::checkOpenAndClose(RCBaseNode* pNode)
{
    if (pNode == nullptr)
        return nullptr;
    auto it = m_mapLaneIndex.find(Ha(pNode)->GetCurLaneLinkKey());
    return it != m_mapLaneIndex.end() ? it->second : nullptr;
}

RCHaNode* RCHaAStarAlg::FindLaneNode(const ME_LANE_LINK_KEY& key) const
{
    auto it = m_mapLaneIndex.find(key);
    return it != m_mapLaneIndex.end() ? Ha(it->second) : nullptr;
}

// The node's cost already holds its length and any lane changes, so the node before it adds
// nothing here.
float RCHaAStarAlg::CalLocalCostOfNode(const RCBaseNode*, RCBaseNode* pNode)
{
    return static_cast<float>(pNode->GetCost());
}

float RCHaAStarAlg::CalRCLinkLength(RCBaseNode* pNode)
{
    RCHaNode* pLane = Ha(pNode);
    const MELaneLink* pLaneLink = pLane->GetCurLaneLink();
    double dLength = 0.0;
    if (pLaneLink != nullptr)
    {
        // The piece of the lane that the route drives, along its centre
        // line: from the start place's foot on a lane the route starts on,
        // to the destination's foot on a lane where it may arrive. A
        // destination behind the start on the start's own lane is not on
        // that piece: the lane is driven to its end.
        const double dLane = pLaneLink->GetLength();
        const double dFrom = IsStartLane(pLane) ? AlongLane(pLaneLink, m_stStartPlace.m_stMatchedPoint) : 0.0;
        double dTo = IsDestLane(pLane) ? AlongLane(pLaneLink, m_stDestPlace.m_stMatchedPoint) : dLane;
        // On a lane of 100 m with the start at 30 m, a destination at 80 m gives 50 m; one at 10 m
        // gives 70 m, up to the lane's end.
        if (dTo < dFrom)
            dTo = dLane;
        dLength = dTo - dFrom;
    }
    const float fLength = static_cast<float>(dLength);
    pLane->SetLength(fLength);
    return fLength;
}

// Adds the node's cost to that of its forward node and sets the offset, the metres driven before
// the lane. Lane changes raise the cost but not the offset: behind a lane with offset 200 and
// length 50, the offset is 250 whichever lane is taken.
float RCHaAStarAlg::CalcPartOptCost(RCBaseNode* pNode)
{
    const RCHaNode* pLane = Ha(pNode);
    const ME_LANE_LINK_KEY& key = pLane->GetCurLaneLinkKey();
    const float fLocal = CalLocalCostOfNode(pNode->GetForwardRCNode(), pNode);
    const RCBaseNode* pForward = pNode->GetForwardRCNode();
    // Only the nodes the search starts from (no forward node) cost their own
    // length: a lane of the start section reached again over the lanes of
    // the other direction adds up its way like any other, or it would look
    // cheaper than the start and take it as its forward node (a loop).
    if (pForward == nullptr && (key.m_stSectionKey == m_stStartPlace.m_stLaneLinkKey.m_stSectionKey ||
                                m_stStartPlace.m_setLaneLinkKeys.count(key) != 0))
    {
        pNode->SetPartOptimalCost(fLocal);
        pNode->SetOffsetLength(0.0);
    }
    else if (pForward != nullptr)
    {
        pNode->SetPartOptimalCost(static_cast<float>(pForward->GetPartOptimalCost() + fLocal));
        pNode->SetOffsetLength(pForward->GetOffsetLength() + pForward->GetLength());
    }
    return static_cast<float>(pNode->GetPartOptimalCost());
}

// With an estimate of zero the nodes are ordered by the cost driven so far, as in Dijkstra's
// algorithm. An estimate put here must not exceed the cost still to come, or the first arrival
// need not be the cheapest.
float RCHaAStarAlg::CalcPartEstCost(RCBaseNode* pNode)
{
    pNode->SetPartEstmateCost(0.0);
    return 0.0f;
}

float RCHaAStarAlg::CalcAllEstCost(RCBaseNode* pNode)
{
    return RCBaseAlg::CalcAllEstCost(pNode);
}

// The change node has to move along with the cost and the forward node, or getResult would write
// the lane changes of the way given up.
void RCHaAStarAlg::adjustNodeCostAndForword(RCBaseNode* pTarget, const RCBaseNode* pSource)
{
    RCBaseAlg::adjustNodeCostAndForword(pTarget, pSource);
    Ha(pTarget)->SetForwardChangeNode(Ha(pSource)->GetForwardChangeNode());
}

void RCHaAStarAlg::moveToClosed(RCBaseNode* pNode)
{
    RCBaseAlg::moveToClosed(pNode);
}

// Unlike IsLaneLinkInPrimRoute this compares the direction too: a lane on the oncoming side of a
// route link finds nothing, and AddRCLaneResult then makes a link for it.
RCResultLink* RCHaAStarAlg::findLinkFromRCResultLinks(const MELaneLink* pLaneLink, const RCResult& leg) const
{
    if (pLaneLink == nullptr)
        return nullptr;
    const RC_LINK_KEY key = RouteKeyOfLane(pLaneLink);
    for (RCResultLink* pLink : leg.m_vecLink)
    {
        if (pLink != nullptr && pLink->m_stKey == key)
            return pLink;
    }
    return nullptr;
}

// pGroup points into the link's own group list and is good until a group is added to it; it is
// null when the result is false.
bool RCHaAStarAlg::findLaneGroupFromRCResultLink(const RCResultLink* pLink, const ME_LANE_SECTION_KEY& key,
                                                 RCLaneGroupInfo*& pGroup) const
{
    pGroup = nullptr;
    if (pLink == nullptr)
        return false;
    for (const RCLaneGroupInfo& group : pLink->m_vecLaneGroup)
    {
        if (group == key)
        {
            pGroup = const_cast<RCLaneGroupInfo*>(&group);
            return true;
        }
    }
    return false;
}

// Enters a lane in the link and lane group it belongs to, making either when missing, and returns
// the link, or null for a node without a lane. bAppend false puts the lane before those already in
// its group, for callers that walk a chain of changes backwards. A new link goes to the front of
// the leg, which then owns it.
RCResultLink* RCHaAStarAlg::AddRCLaneResult(const RCHaNode* pNode, RCResult& leg, bool bAppend) const
{
    const MELaneLink* pLaneLink = pNode == nullptr ? nullptr : pNode->GetCurLaneLink();
    if (pLaneLink == nullptr)
        return nullptr;
    RCLaneInfo lane;
    lane.m_stKey = pNode->GetCurLaneLinkKey();
    lane.m_fLength = static_cast<float>(pNode->GetLength());
    lane.m_bLaneChange = pNode->GetForwardChangeNode() != nullptr;

    RCResultLink* pLink = findLinkFromRCResultLinks(pLaneLink, leg);
    if (pLink == nullptr)
    {
        pLink = RCAStarBaseAlg::CreateRCResultLinkByRCLinkKey(RC_LINK_KEY(RoadKey(lane.m_stKey), true));
        pLink->m_ucDiffId = 0;
        if (pLaneLink->GetStartNode() != nullptr)
            pLink->m_stHead = pLaneLink->GetStartNode()->GetPosition();
        if (pLaneLink->GetEndNode() != nullptr)
            pLink->m_stTail = pLaneLink->GetEndNode()->GetPosition();
        leg.m_vecLink.insert(leg.m_vecLink.begin(), pLink);
    }

    RCLaneGroupInfo* pGroup = nullptr;
    const float fLength = static_cast<float>(pNode->GetLength());
    const float fOffset = static_cast<float>(pNode->GetOffsetLength());
    // The group takes the length of the lane entered last. With groups of 40 m and 60 m on the
    // link, a lane of 55 m in the second brings the link from 100 m to 95 m.
    if (findLaneGroupFromRCResultLink(pLink, lane.m_stKey.m_stSectionKey, pGroup))
    {
        if (std::find(pGroup->m_vecLaneInfo.begin(), pGroup->m_vecLaneInfo.end(), lane.m_stKey) ==
            pGroup->m_vecLaneInfo.end())
        {
            if (bAppend)
                pGroup->m_vecLaneInfo.push_back(lane);
            else
                pGroup->m_vecLaneInfo.insert(pGroup->m_vecLaneInfo.begin(), lane);
        }
        // The link keeps the sum of its groups' lengths, or a lane change
        // would count the lane left behind as well (a leg ending there
        // would come out too long, and the next leg start too far on).
        pLink->m_fLength += fLength - pGroup->m_fLength;
        // The link begins where its first group begins, so the other groups leave its offset
        // alone.
        if (pGroup == &pLink->m_vecLaneGroup.front())
            pLink->m_fOffset = fOffset;
        pGroup->m_fLength = fLength;
        pGroup->m_fOffset = fOffset;
        return pLink;
    }
    RCLaneGroupInfo group;
    group.m_stKey = lane.m_stKey.m_stSectionKey;
    group.m_fLength = fLength;
    group.m_fOffset = fOffset;
    group.m_vecLaneInfo.push_back(lane);
    group.m_bDir = pNode->GetRCDir();
    // The first group replaces the length the link had from the road route with the metres driven;
    // later groups add to it. A 500 m link with groups of 120 m and 80 m ends up with 200 m.
    if (pLink->m_vecLaneGroup.empty())
    {
        pLink->m_fOffset = group.m_fOffset;
        pLink->m_fLength = group.m_fLength;
    }
    else
    {
        pLink->m_fLength += group.m_fLength;
    }
    pLink->m_vecLaneGroup.push_back(group);
    return pLink;
}

// Writes the drive that ends in pNode into the leg: collects the nodes back to the start, enters
// their lanes in driving order, cuts the leg behind the last link reached and lays the offsets
// anew. A null pNode leaves just the length changed, to 0.
void RCHaAStarAlg::getResult(RCHaNode* pNode, RCResult& leg) const
{
    leg.m_dLength = 0;
    std::vector<const RCHaNode*> path;
    const RCHaNode* pStep = pNode;
    // A closed node may take a cheaper way in place; the walk never takes
    // more steps than there are nodes.
    for (std::size_t uiSteps = 0; pStep != nullptr && uiSteps <= m_vecNodes.size(); ++uiSteps)
    {
        path.push_back(pStep);
        const RCHaNode* pForward = Ha(pStep->GetForwardRCNode());
        // The start lane begins the path even when its node has a forward node of its own.
        if (pForward != nullptr && pForward->GetCurLaneLinkKey() == m_stStartPlace.m_stLaneLinkKey)
        {
            path.push_back(pForward);
            break;
        }
        pStep = pForward;
    }
    std::reverse(path.begin(), path.end());
    if (path.empty())
        return;

    RCResultLink* pLast = nullptr;
    for (const RCHaNode* pItem : path)
    {
        // The chain of changes runs from the last lane back to the first, hence the insertion at
        // the front. For a drive from lane 0 over 1 to 2, the node of 2 leads to 1 and then 0: the
        // group grows from [1] to [0, 1], and the append below makes it [0, 1, 2].
        std::size_t uiChanges = 0;
        for (const RCBaseNode* pChange = pItem->GetForwardChangeNode(); pChange != nullptr && uiChanges <= m_vecNodes.size();
             pChange = Ha(pChange)->GetForwardChangeNode(), ++uiChanges)
            AddRCLaneResult(Ha(pChange), leg, false);
        RCResultLink* pLink = AddRCLaneResult(pItem, leg, true);
        if (pLink != nullptr)
            pLast = pLink;
    }

    // The places go back as Init matched them, but with the lanes really driven, which may lie
    // beside the matched ones.
    leg.m_stStart = m_stStartPlace;
    leg.m_stStart.m_stLaneLinkKey = path.front()->GetCurLaneLinkKey();
    leg.m_stDest = m_stDestPlace;
    leg.m_stDest.m_stLaneLinkKey = path.back()->GetCurLaneLinkKey();

    auto itLast = std::find(leg.m_vecLink.begin(), leg.m_vecLink.end(), pLast);
    if (itLast == leg.m_vecLink.end())
        return;
    // The leg owns its links, so those behind the arrival are deleted before their pointers are
    // erased.
    for (auto it = itLast + 1; it != leg.m_vecLink.end(); ++it)
        delete *it;
    leg.m_vecLink.erase(itLast + 1, leg.m_vecLink.end());

    // The lanes' offsets run on from lane to lane: a link without lanes
    // that the lanes' connectors pass over (the west quarter's short links),
    // and the links before the first lane when the start has none, add no
    // metres there. The links follow each other on the route, so each
    // starts where the one before ends, its groups moved with it.
    double dOffset = 0;
    for (RCResultLink* pLink : leg.m_vecLink)
    {
        // Take links of 120, 30 and 200 m, the second without lanes. The third comes with offset
        // 120 and has to start at 150, so it and its groups move by 30: a group at 170 goes to
        // 200. The leg is then 350 m long.
        const float fShift = static_cast<float>(dOffset) - pLink->m_fOffset;
        pLink->m_fOffset = static_cast<float>(dOffset);
        for (RCLaneGroupInfo& group : pLink->m_vecLaneGroup)
            group.m_fOffset += fShift;
        dOffset += static_cast<double>(pLink->m_fLength);
    }
    leg.m_dLength = static_cast<double>(pLast->m_fLength) + static_cast<double>(pLast->m_fOffset);
}

// Sets the altitude of q, a point on the segment from a to b, in proportion to its distance from
// a. With altitudes 10 and 14 at ends 20 m apart, a point 5 m along gets 11. A segment without
// length takes a's altitude, which avoids a division by zero.
void RCHaAStarAlg::CalcAltitude(const OGRPoint& a, const OGRPoint& b, OGRPoint& q)
{
    const double dSegment = CalcSphericalDistance(a, b);
    if (!(dSegment > 0.0))
    {
        q.setZ(a.getZ());
        return;
    }
    q.setZ((b.getZ() - a.getZ()) / dSegment * CalcSphericalDistance(a, q) + a.getZ());
}

// Collects the links in a box around the place's point, not its matched point, and leaves the
// choice of lane to MatchPlaceInLinks. It returns false, with the place unchanged, without HAD
// data or an access, or when the box query returns anything but 0.
bool RCHaAStarAlg::MatchPlaceInCrossing(RCPlace& place, RCZEVRADataAccess* pAccess)
{
    if (!DM_IsContainsHAD() || pAccess == nullptr)
        return false;
    std::map<GeoLineKey, MELink*> links;
    if (pAccess->GetLinksInBox(CMRect(place.m_stPoint, kCrossingBoxHalfSide), links) != 0)
        return false;
    return MatchPlaceInLinks(place, links);
}

// Moves the place to the nearest dummy lane of the links within kCrossingMaxDistance and notes the
// other lanes in reach as candidates. For a start, the heading first picks the direction of each
// link and then the segments; other places take lanes of any heading. False leaves the place as it
// was.
bool RCHaAStarAlg::MatchPlaceInLinks(RCPlace& place, const std::map<GeoLineKey, MELink*>& links)
{
    const bool bHeading = place.m_uiType == RC_PLACE_START;
    const float fHeading = place.m_fHeading;
    std::vector<const MELaneLink*> candidates;
    for (const auto& entry : links)
    {
        const MELink* pLink = entry.second;
        if (pLink == nullptr)
            continue;
        const float fAngle = pLink->GetStartAngle();
        const bool bTwoWay = pLink->GetTravelDirection() == TRAVEL_BOTH;
        bool bReversed = false;
        // For a heading of 200 and a link angle of 10, the difference is too large. A two-way link
        // is tried again at 190, which fits, so its opposite sections are taken; a one-way link is
        // dropped.
        if (bHeading && CalcAngleDiff(fAngle, fHeading) > kCrossingLinkAngle)
        {
            if (!bTwoWay ||
                CalcAngleDiff(static_cast<float>(std::fmod(180.0 + fAngle, 360.0)), fHeading) > kCrossingLinkAngle)
                continue;
            bReversed = true;
        }
        std::vector<const MELaneSection*> sections;
        if (bHeading)
        {
            const std::vector<MELaneSection*>& chosen =
                bReversed ? pLink->GetOppositeLaneSections() : pLink->GetPositiveLaneSections();
            sections.assign(chosen.begin(), chosen.end());
        }
        else
        {
            sections.assign(pLink->GetPositiveLaneSections().begin(), pLink->GetPositiveLaneSections().end());
            if (bTwoWay)
                sections.insert(sections.end(), pLink->GetOppositeLaneSections().begin(),
                                pLink->GetOppositeLaneSections().end());
        }
        for (const MELaneSection* pSection : sections)
        {
            if (pSection == nullptr)
                continue;
            for (const MELaneLink* pLane : pSection->GetLaneLinks())
            {
                if (pLane != nullptr)
                    candidates.push_back(pLane);
            }
        }
    }
    if (candidates.empty())
        return false;

    bool bMatched = false;
    double dBest = kCrossingMaxDistance;
    for (const MELaneLink* pLane : candidates)
    {
        // Ordinary lanes were collected too, but a place in an intersection is matched to dummy
        // lanes alone.
        if (!pLane->IsDummy())
            continue;
        const CMLine& line = pLane->GetCenterLine();
        const MELaneSection* pSection = pLane->GetLaneSection();
        const RC_LINK_KEY linkKey(RoadKey(pLane->GetKey()), pSection == nullptr || pSection->GetPositiveLinkDirection());
        // Distance and heading are tested per segment, since a lane that turns may fit the heading
        // on just a part of its way. A line with fewer than two points has no segment.
        for (int i = 0; i + 1 < line.getNumPoints(); ++i)
        {
            OGRPoint a;
            OGRPoint b;
            line.getPoint(i, &a);
            line.getPoint(i + 1, &b);
            if (bHeading)
            {
                const float fSegment = static_cast<float>(ToNDSAngle(CalcAngle(a, b)));
                if (CalcAngleDiff(fSegment, fHeading) > kCrossingSegmentAngle)
                    continue;
            }
            OGRPoint q;
            double dPlanar = 0.0;
            ProjectPoint2Line(place.m_stPoint, a, b, q, dPlanar);
            // The limit is in metres, so the distance is measured again on the sphere and dPlanar
            // goes unused.
            const double d = CalcSphericalDistance(place.m_stPoint, q);
            CalcAltitude(a, b, q);
            if (!(d < kCrossingMaxDistance))
                continue;
            place.m_setLaneLinkKeys.insert(pLane->GetKey());
            place.m_setLinkKeys.insert(linkKey);
            bMatched = true;
            // With lanes 6, 3 and 8 m away, the first is taken and then replaced by the second,
            // while the third just joins the candidates. Of two equally near lanes the earlier one
            // stays. The place's own point keeps its position and gets the altitude of the foot.
            if (d < dBest)
            {
                dBest = d;
                place.m_stLaneLinkKey = pLane->GetKey();
                place.m_stLinkKey = linkKey;
                place.m_stMatchedPoint = CMPoint(q);
                place.m_stPoint.setZ(q.getZ());
            }
        }
    }
    if (bMatched)
    {
        // The chosen lane and link leave the sets, which then hold the alternatives; Init enters
        // the chosen lane on its own.
        place.m_setLaneLinkKeys.erase(place.m_stLaneLinkKey);
        place.m_setLinkKeys.erase(place.m_stLinkKey);
    }
    return bMatched;
}
