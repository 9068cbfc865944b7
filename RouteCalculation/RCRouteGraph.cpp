/*
 * Keeps the links and junctions the searches read, one graph per level, filled from map scenes as
 * searches reach them. A search gets a graph from Acquire, turns a link into a record with Number
 * or RecordOf, and asks JunctionAt for the ways on. Scenes are queried without the graph's lock;
 * the results are then added under it, after a second lookup that keeps whatever another search
 * added first. Scenes, records and junctions stay in place until the graph is freed, so pointers
 * to them hold as long as the search holds the graph.
 */
#include "RouteCalculation/RCRouteGraph.h"

#include <algorithm>
#include <new>
#include <set>
#include <type_traits>

#include "Common/CMGeoCalc.h"
#include "Common/CMTile.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "NDSReader/NDSDownLinkRef.h"
#include "RouteCalculation/RCConfig.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCResult.h"
#include "RouteCalculation/RCRules.h"
#include "RouteCalculation/RCZEVRADataAccess.h"

namespace {

std::atomic<std::size_t> g_nLinkBound{0};

// The graphs handed out, by level.
struct Registry
{
    // Guards graphs and bHooked. Acquire takes a graph's own lock while it holds this one, so code
    // that holds a graph's lock must not call Acquire or DropAll.
    std::mutex mtx;
    std::map<unsigned char, std::shared_ptr<RCRouteGraph>> graphs;
    bool bHooked = false;
};

// Never destroyed: the map's change hook may run from another static's
// destructor at exit.
Registry& TheRegistry()
{
    static Registry* pRegistry = new Registry();
    return *pRegistry;
}

// Runs on a map update and before the map closes, while the data manager
// still holds the tiles the graphs' scenes share.
void DropOnMapChange()
{
    RCRouteGraph::DropAll();
}

// A set of pointers is walked in address order, which can differ from run to run; sorting by key
// gives a junction the same order of ways each time. Null entries are left out, since the
// comparison reads the key through the pointer.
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

RCGraphPoint PointOf(const MENode* pNode)
{
    RCGraphPoint point;
    if (pNode == nullptr || pNode->GetPosition() == nullptr)
        return point;
    const CMPoint& position = *pNode->GetPosition();
    point.dX = position.getX();
    point.dY = position.getY();
    point.dZ = position.getZ();
    point.b3D = position.Is3D() != 0;
    point.dEastScale = CalManhattanEastScale(point.dY);
    return point;
}

// The atomic junction pointers make RCGraphLink non-copyable, so its fields are copied one by one
// and apJunction in the target is left alone. A field added to RCGraphLink must be added here too,
// or numbered records keep its default.
void CopyLink(const RCGraphLink& from, RCGraphLink& to)
{
    to.pLink = from.pLink;
    to.pStart = from.pStart;
    to.pEnd = from.pEnd;
    to.pAccess = from.pAccess;
    to.stKey = from.stKey;
    to.uiNumber = from.uiNumber;
    to.fLength = from.fLength;
    to.dSpeed = from.dSpeed;
    to.fStartAngle = from.fStartAngle;
    to.fEndAngle = from.fEndAngle;
    to.aEnds[0] = from.aEnds[0];
    to.aEnds[1] = from.aEnds[1];
    to.ucTravel = from.ucTravel;
    to.bRouteLink = from.bRouteLink;
    to.bDownLinks = from.bDownLinks;
    to.bNeverRoutable = from.bNeverRoutable;
}

std::uint64_t KeyCode(int iTileId, unsigned short usIndex)
{
    // The tile takes bits 16 to 47 and the index the low 16, so two pairs cannot share a code:
    // tile 5, index 3 gives 5 * 65536 + 3 = 327683. The cast to 32 unsigned bits first keeps a
    // negative tile id from spreading its sign into the upper bits.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(iTileId)) << 16) | usIndex;
}

}  // namespace

RCRouteGraph::RCRouteGraph(unsigned char ucLevel) : m_ucLevel(ucLevel) {}

RCRouteGraph::~RCRouteGraph()
{
    for (auto& entry : m_mapScenes)
        delete entry.second;
}

std::shared_ptr<RCRouteGraph> RCRouteGraph::Acquire(unsigned char ucLevel)
{
    Registry& registry = TheRegistry();
    // Locals are destroyed in reverse order, so declaring this before the guard lets the mutex go
    // first; freeing a large graph then keeps no other Acquire waiting.
    std::shared_ptr<RCRouteGraph> pOutgrown;  // freed after the lock
    std::lock_guard<std::mutex> guard(registry.mtx);
    if (!registry.bHooked)
    {
        // The mutex is held here and DropAll takes it again, so the hook must not be run from
        // inside this call.
        DM_AddMapChangeHook(&DropOnMapChange);
        registry.bHooked = true;
    }
    std::shared_ptr<RCRouteGraph>& pGraph = registry.graphs[ucLevel];
    // A graph exactly at the bound stays: with a bound of 1000 it is replaced from 1001 links on.
    // With a bound of 0, a graph holding even one link is replaced.
    if (pGraph != nullptr && pGraph->GetLinkCount() > GetLinkBound())
        pOutgrown.swap(pGraph);
    if (pGraph == nullptr)
        pGraph = std::make_shared<RCRouteGraph>(ucLevel);
    return pGraph;
}

void RCRouteGraph::DropAll()
{
    Registry& registry = TheRegistry();
    std::map<unsigned char, std::shared_ptr<RCRouteGraph>> gone;  // freed after the lock
    std::lock_guard<std::mutex> guard(registry.mtx);
    gone.swap(registry.graphs);
}

void RCRouteGraph::SetLinkBound(std::size_t nLinks)
{
    g_nLinkBound = nLinks;
}

std::size_t RCRouteGraph::GetLinkBound()
{
    const std::size_t nBound = g_nLinkBound;
    if (nBound != 0)
        return nBound;
    const int iSetting = GetRCConfig()->GetRouteCacheLinks();
    return iSetting > 0 ? static_cast<std::size_t>(iSetting) : 0;
}

RCZEVRADataAccess* RCRouteGraph::Access(int iTileId)
{
    {
        std::shared_lock<std::shared_mutex> guard(m_mtx);
        const auto it = m_mapScenes.find(iTileId);
        if (it != m_mapScenes.end())
            return it->second;
    }
    // Made outside the lock (the scene takes the map's locks); a scene that
    // another search made meanwhile is kept instead.
    RCZEVRADataAccess* pAccess = new RCZEVRADataAccess(m_ucLevel);
    pAccess->LoadMapByTile(CMTile(iTileId));
    std::unique_lock<std::shared_mutex> guard(m_mtx);
    // An existing entry is left alone, so two searches that made a scene for the same tile both
    // use the first one entered. The lock is released before the spare is deleted, so others need
    // not wait for that.
    const auto inserted = m_mapScenes.emplace(iTileId, pAccess);
    if (!inserted.second)
    {
        RCZEVRADataAccess* pKept = inserted.first->second;
        guard.unlock();
        delete pAccess;
        return pKept;
    }
    return pAccess;
}

// Fills all of out but its junction pointers. For a null link just the link, the access and the
// number are set, and the other fields keep what they held.
void RCRouteGraph::Describe(MELink* pLink, RCZEVRADataAccess* pAccess, RCGraphLink& out)
{
    out.pLink = pLink;
    out.pAccess = pAccess;
    out.uiNumber = kNoLink;
    if (pLink == nullptr)
        return;
    out.pStart = nullptr;
    out.pEnd = nullptr;
    if (pAccess != nullptr)
        pAccess->GetConnectNodesOfLink(pLink, out.pStart, out.pEnd);
    out.stKey = pLink->GetKey();
    out.fLength = pLink->GetLength4RC();
    double dSpeed = pLink->GetAverageSpeed();
    if (dSpeed < 0.1)
        dSpeed = RCZEVRADataAccess::CalAvgSpeedOfLink(pLink);
    out.dSpeed = dSpeed;
    out.fStartAngle = pLink->GetStartAngle();
    out.fEndAngle = pLink->GetEndAngle();
    out.aEnds[0] = PointOf(out.pStart);
    out.aEnds[1] = PointOf(out.pEnd);
    out.ucTravel = static_cast<unsigned char>(pLink->GetTravelDirection());
    out.bRouteLink = pLink->IsRoutLink();
    const NDSDownLinkRef* pRef = pLink->GetDownLinkReference();
    out.bDownLinks = pRef != nullptr && !pRef->GetDownLinks().empty();
    out.bNeverRoutable = RCRules::IsNeverRoutable(*pLink);
}

const RCGraphLink* RCRouteGraph::AddLink(const RCGraphLink& described)
{
    // JunctionAt has not looked its links up, and Number did so before it took the unique lock, so
    // the link may be numbered by now; the existing record then wins.
    const auto it = m_mapLinks.find(described.pLink);
    if (it != m_mapLinks.end())
        return it->second;
    // Growing a deque at its end does not move its elements, so the pointers kept in the maps,
    // ways and searches stay valid. The number is the position in the deque: the first link gets
    // 0.
    m_deqLinks.emplace_back();
    RCGraphLink& link = m_deqLinks.back();
    CopyLink(described, link);
    link.uiNumber = static_cast<std::uint32_t>(m_deqLinks.size() - 1);
    m_mapLinks.emplace(link.pLink, &link);
    if (link.stKey.m_usOrdinal == 0)
        m_mapKeys.emplace(KeyCode(link.stKey.m_iTileId, link.stKey.m_usIndex), &link);
    return &link;
}

const RCGraphLink* RCRouteGraph::Number(MELink* pLink, RCZEVRADataAccess* pAccess)
{
    if (pLink == nullptr)
        return nullptr;
    {
        std::shared_lock<std::shared_mutex> guard(m_mtx);
        const auto it = m_mapLinks.find(pLink);
        if (it != m_mapLinks.end())
            return it->second;
    }
    if (pAccess == nullptr)
        pAccess = Access(pLink->GetKey().m_iTileId);
    RCGraphLink described;
    Describe(pLink, pAccess, described);
    std::unique_lock<std::shared_mutex> guard(m_mtx);
    return AddLink(described);
}

void RCRouteGraph::ReadWays(RCZEVRADataAccess* pAccess, const MENode* pNode, std::deque<RCGraphLink>& links,
                            std::vector<RCGraphWay>& ways)
{
    ways.clear();
    if (pAccess == nullptr || pNode == nullptr)
        return;
    std::set<MELink*> ending;
    std::set<MELink*> starting;
    pAccess->GetConnectLinksOfNode(pNode, ending, starting);
    // A link found in both sets gets two ways, one of each kind, and two records here; AddLink
    // later folds these into one.
    for (const auto& group : {std::make_pair(&starting, true), std::make_pair(&ending, false)})
    {
        for (MELink* pLink : InKeyOrder(*group.first))
        {
            links.emplace_back();
            Describe(pLink, pAccess, links.back());
            RCGraphWay way;
            way.pLink = &links.back();
            way.pModelLink = pLink;
            way.ucTravel = links.back().ucTravel;
            way.bStarting = group.second;
            ways.push_back(way);
        }
    }
}

RCGraphJunction* RCRouteGraph::NewJunction(const MENode* pNode, std::size_t n)
{
    static_assert(sizeof(RCGraphJunction) <= sizeof(Cell) && alignof(RCGraphJunction) <= alignof(Cell), "junction cell");
    static_assert(sizeof(RCGraphWay) == sizeof(Cell) && alignof(RCGraphWay) <= alignof(Cell), "way cell");
    static_assert(std::is_trivially_destructible<RCGraphJunction>::value &&
                      std::is_trivially_destructible<RCGraphWay>::value,
                  "cells are freed without destructors");
    constexpr std::size_t kPageCells = 4096;
    const std::size_t nCells = n + 1;
    // A junction and its ways need n + 1 cells in a row, so three ways take 4 cells of 24 bytes.
    // When the page has too little room a new one starts and the rest of the old one stays unused;
    // more than 4095 ways get a page of exactly their size.
    if (nCells > m_nPageRoom)
    {
        const std::size_t nPage = std::max(nCells, kPageCells);
        m_vecPages.emplace_back(new Cell[nPage]);
        m_pPageFree = m_vecPages.back().get();
        m_nPageRoom = nPage;
    }
    Cell* pCells = m_pPageFree;
    m_pPageFree += nCells;
    m_nPageRoom -= nCells;
    RCGraphJunction* pJunction = new (pCells) RCGraphJunction();
    pJunction->pNode = pNode;
    pJunction->pFirst = n == 0 ? nullptr : new (pCells + 1) RCGraphWay[n];
    pJunction->uiCount = static_cast<std::uint32_t>(n);
    ++m_nJunctions;
    return pJunction;
}

const RCGraphJunction* RCRouteGraph::JunctionAt(const RCGraphLink& link, bool bEnd, MENode* pNode,
                                                RCZEVRADataAccess* pAccess)
{
    if (pNode == nullptr)
        return nullptr;
    const int iSide = bEnd ? 1 : 0;
    // Only a numbered record whose own end is this node may keep the junction: a record with
    // kNoLink belongs to no graph, and for another node the shortcut would answer for the wrong
    // place.
    const bool bOwnEnd = (bEnd ? link.pEnd : link.pStart) == pNode && link.uiNumber != kNoLink;
    if (bOwnEnd)
    {
        const RCGraphJunction* pJunction = link.apJunction[iSide].load(std::memory_order_acquire);
        if (pJunction != nullptr)
            return pJunction;
    }
    const RCGraphJunction* pKnown = nullptr;
    {
        std::shared_lock<std::shared_mutex> guard(m_mtx);
        const auto it = m_mapJunctions.find(pNode);
        if (it != m_mapJunctions.end())
            pKnown = it->second;
    }

    // First visit: the scene of the node's own tile answers (a scene knows
    // only the junctions of the tiles it holds), outside the lock; each link
    // met is described by the scene of its own tile, which finds its ends.
    std::deque<RCGraphLink> links;
    std::vector<RCGraphWay> ways;
    if (pKnown == nullptr)
    {
        RCZEVRADataAccess* pOwn = Access(pNode->GetKey().m_iTileId);
        ReadWays(pOwn != nullptr ? pOwn : pAccess, pNode, links, ways);
        for (RCGraphLink& found : links)
        {
            RCZEVRADataAccess* pLinkScene = Access(found.stKey.m_iTileId);
            if (pLinkScene == nullptr || pLinkScene == found.pAccess)
                continue;
            RCGraphLink again;
            Describe(found.pLink, pLinkScene, again);
            // The ways point at these records, so overwriting in place updates them as well. The
            // first description stays only when it has both ends and the new one lacks one.
            if ((again.pStart != nullptr && again.pEnd != nullptr) || found.pStart == nullptr ||
                found.pEnd == nullptr)
                CopyLink(again, found);
        }
    }

    std::unique_lock<std::shared_mutex> guard(m_mtx);
    // Another search may have built the junction while no lock was held; its version then stays
    // and ways is dropped. Junctions are not erased from the map, so one found by the first lookup
    // is found again here, and the empty ways is not mistaken for a junction without links.
    const auto it = m_mapJunctions.find(pNode);
    if (it != m_mapJunctions.end())
    {
        pKnown = it->second;
    }
    else
    {
        RCGraphJunction& junction = *NewJunction(pNode, ways.size());
        RCGraphWay* pWays = const_cast<RCGraphWay*>(junction.pFirst);
        for (std::size_t i = 0; i < ways.size(); ++i)
        {
            // AddLink may return a record made earlier, so the model link and the travel direction
            // are taken from what it returns and not from the local description.
            pWays[i].pLink = AddLink(*ways[i].pLink);
            pWays[i].pModelLink = pWays[i].pLink->pLink;
            pWays[i].ucTravel = pWays[i].pLink->ucTravel;
            pWays[i].bStarting = ways[i].bStarting;
        }
        junction.bTransitions = pNode->GetTransitionAttr() != nullptr;
        m_mapJunctions.emplace(pNode, &junction);
        pKnown = &junction;
    }
    // The release store pairs with the acquire load above: a search that sees the pointer also
    // sees the finished junction and its ways, so later visits through this link take no lock.
    if (bOwnEnd)
        link.apJunction[iSide].store(pKnown, std::memory_order_release);
    return pKnown;
}

void RCRouteGraph::CompleteLeg(RCResult* pLeg)
{
    if (pLeg == nullptr)
        return;
    // Head points at or beyond this longitude count as set (degrees).
    constexpr double kHeadSetX = 0.1;
    for (RCResultLink* pResultLink : pLeg->m_vecLink)
    {
        if (pResultLink == nullptr)
            continue;
        const bool bDiff = pResultLink->m_ucDiffId == RC_DIFF_ID_UNKNOWN;
        const bool bEnds = pResultLink->m_stHead.getX() < kHeadSetX;
        if (!bDiff && !bEnds)
            continue;
        // The scene of the link's own tile holds it (a scene whose window
        // lacks the link would move, and the graph's scenes stay put).
        RCZEVRADataAccess* pAccess = Access(pResultLink->m_stKey.m_stKey.m_iTileId);
        MELink* pLink = pAccess != nullptr ? pAccess->GetLinkByKey(pResultLink->m_stKey) : nullptr;
        if (pLink == nullptr)
            continue;
        if (bDiff)
        {
            const int iDiffId = pAccess->GetMapScene()->GetLinkDiffId(pLink);
            if (iDiffId >= 0)
                pResultLink->m_ucDiffId = static_cast<unsigned char>(iDiffId & 0xFF);
        }
        MENode* pStart = nullptr;
        MENode* pEnd = nullptr;
        if (bEnds && pAccess->GetConnectNodesOfLink(pLink, pStart, pEnd))
        {
            // Driven along its digitisation a link has its start node as head; driven against it,
            // the two change places.
            pResultLink->m_stHead = *(pResultLink->m_bDir ? pStart : pEnd)->GetPosition();
            pResultLink->m_stTail = *(pResultLink->m_bDir ? pEnd : pStart)->GetPosition();
        }
    }
}

bool RCRouteGraph::FillLink(RCResultLink& link)
{
    RCZEVRADataAccess* pAccess = Access(link.m_stKey.m_stKey.m_iTileId);
    MELink* pLink = pAccess != nullptr ? pAccess->GetLinkByKey(link.m_stKey) : nullptr;
    if (pLink == nullptr)
        return false;
    link.m_fLength = static_cast<float>(pLink->GetLength4RC());
    link.m_bRouteLink = pLink->IsRoutLink();
    MENode* pStart = nullptr;
    MENode* pEnd = nullptr;
    // Missing ends do not fail the call: length and flag are set, head and tail keep what they
    // had, and true is returned.
    if (pAccess->GetConnectNodesOfLink(pLink, pStart, pEnd))
    {
        link.m_stHead = *(link.m_bDir ? pStart : pEnd)->GetPosition();
        link.m_stTail = *(link.m_bDir ? pEnd : pStart)->GetPosition();
    }
    return true;
}

const RCGraphLink* RCRouteGraph::RecordOf(const GeoLineKey& key)
{
    {
        std::shared_lock<std::shared_mutex> guard(m_mtx);
        const auto it = m_mapKeys.find(KeyCode(key.m_iTileId, key.m_usIndex));
        if (it != m_mapKeys.end())
            return it->second;
    }
    RCZEVRADataAccess* pAccess = Access(key.m_iTileId);
    MELink* pLink = pAccess != nullptr ? pAccess->GetLinkByKey(RC_LINK_KEY(key, true)) : nullptr;
    return pLink != nullptr ? Number(pLink, pAccess) : nullptr;
}

int RCRouteGraph::DiffIdOf(const GeoLineKey& key)
{
    const std::uint64_t uiCode = KeyCode(key.m_iTileId, key.m_usIndex);
    {
        std::shared_lock<std::shared_mutex> guard(m_mtx);
        const auto it = m_mapDiffIds.find(uiCode);
        if (it != m_mapDiffIds.end())
            return it->second;
    }
    // Found outside the lock (the scene takes the map's locks).
    RCZEVRADataAccess* pAccess = Access(key.m_iTileId);
    MELink* pLink = pAccess != nullptr ? pAccess->GetLinkByKey(RC_LINK_KEY(key, true)) : nullptr;
    if (pLink == nullptr)
        return -1;
    const int iDiffId = pAccess->GetMapScene()->GetLinkDiffId(pLink);
    // Negative results are not kept, so a link without a diff id is looked up in its scene again
    // on each call.
    if (iDiffId >= 0)
    {
        std::unique_lock<std::shared_mutex> guard(m_mtx);
        m_mapDiffIds.emplace(uiCode, iDiffId);
    }
    return iDiffId;
}

void RCRouteGraph::RecordsOf(const std::vector<GeoLineKey>& keys, std::vector<const RCGraphLink*>& records,
                             std::vector<int>& diffIds)
{
    // Marks a route link whose diff id has still to be found, as opposed to the -1 of records that
    // need none. For a kept route link with id 4, a kept link of another kind and a route link not
    // met yet, the first loop leaves 4, -1, -1; the second sets the last to -2 and then asks
    // DiffIdOf.
    constexpr int kUnread = -2;
    records.assign(keys.size(), nullptr);
    diffIds.assign(keys.size(), -1);
    {
        std::shared_lock<std::shared_mutex> guard(m_mtx);
        for (std::size_t i = 0; i < keys.size(); ++i)
        {
            const std::uint64_t uiCode = KeyCode(keys[i].m_iTileId, keys[i].m_usIndex);
            const auto it = m_mapKeys.find(uiCode);
            if (it == m_mapKeys.end())
                continue;
            records[i] = it->second;
            if (!it->second->bRouteLink)
                continue;
            const auto diff = m_mapDiffIds.find(uiCode);
            diffIds[i] = diff != m_mapDiffIds.end() ? diff->second : kUnread;
        }
    }
    // Runs after the shared lock is released, because RecordOf and DiffIdOf lock the same mutex
    // themselves, and one thread must not lock a shared_mutex twice.
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        if (records[i] == nullptr)
        {
            records[i] = RecordOf(keys[i]);
            if (records[i] != nullptr && records[i]->bRouteLink)
                diffIds[i] = kUnread;
        }
        if (diffIds[i] == kUnread)
            diffIds[i] = DiffIdOf(keys[i]);
    }
}

std::size_t RCRouteGraph::GetLinkCount() const
{
    std::shared_lock<std::shared_mutex> guard(m_mtx);
    // Even a size needs the lock, as another search may be adding links meanwhile.
    return m_deqLinks.size();
}

std::size_t RCRouteGraph::GetJunctionCount() const
{
    std::shared_lock<std::shared_mutex> guard(m_mtx);
    return m_nJunctions;
}

std::size_t RCRouteGraph::GetSceneCount() const
{
    std::shared_lock<std::shared_mutex> guard(m_mtx);
    return m_mapScenes.size();
}
