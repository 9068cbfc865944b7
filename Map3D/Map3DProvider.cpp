/*
 * Moves a map scene along with the 2D map and hands its lane sections to the 3D page piece by
 * piece. Page calls store the load box and flags for the worker and pass them on to the codec.
 * When new data is flagged, a worker cycle moves the scene, purges stale queue keys and queues the
 * sections of added tiles; with or without new data it then reports at most one deleted tile and
 * converts at most one section. Cycles do nothing before SetAccepted(true), and loading also needs
 * a box and HaveNewData(true). Where locks nest, the scene mutex comes first.
 */
#include "Map3D/Map3DProvider.h"

#include <cmath>

#include "Common/CMMutex.h"
#include "Common/CMSingleton.h"
#include "Map3D/Map3DCodec.h"
#include "Map3D/ProcessCarPosition.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/METileStub.h"
#include "MapMatching/MMInterface.h"
#include "MapView/QEventManage.h"

Map3DProvider* GetSingletonMap3DProvider()
{
    return CMSingleton<Map3DProvider>::GetSingletonInstance();
}

void DestroySingletonMap3DProvider()
{
    CMSingleton<Map3DProvider>::DestroySingletonInstance();
}

Map3DProvider::Map3DProvider(bool bStartWorker)
{
    m_pCarPosition = GetSingletonProcessCarPosition();
    if (bStartWorker)
    {
        m_pCodec = GetSingletonMap3DCodec();
        // Remembers where the codec came from, because the destructor must free a singleton and a
        // plain new in different ways.
        m_bCodecSingleton = true;
    }
    else
    {
        m_pCodec = new Map3DCodec(false);
    }
    // The holder keeps the address of a member, so the destructor has to withdraw it before this
    // object goes.
    m_pCarPosition->SetPositionStringPointer(&m_strPosition);

    QEventManage* pHub = QEventManage::GetInstance();
    // String-based connects are matched at run time: renaming a signal or slot still compiles but
    // leaves it unconnected.
    connect(pHub, SIGNAL(UpdateCarPoint()), this, SLOT(HandleUpdateCarPoint()));
    connect(pHub, SIGNAL(PostSimulationStatus(int)), this, SLOT(HandleSimulationStatus(int)));

    SetName("Map3DProvider");
    // Started last, since the first cycle may run at once and uses the codec set up above.
    if (bStartWorker)
        m_worker.Start(this, 50, [this] { ProcessData(); });
}

Map3DProvider::~Map3DProvider()
{
    // Must come first: a running cycle uses both the scene and the codec released below.
    m_worker.Stop();
    DMMapScene* pScene = m_pMapScene.exchange(nullptr);
    if (pScene != nullptr)
        DM_FreeMapScene(pScene);
    // Cleared only while it still points here, so a text registered by another owner stays in
    // place.
    if (m_pCarPosition->GetPositionStringPointer() == &m_strPosition)
        m_pCarPosition->SetPositionStringPointer(nullptr);
    if (m_bCodecSingleton)
        CMSingleton<Map3DCodec>::DestroySingletonInstance();
    else
        delete m_pCodec;
    m_pCodec = nullptr;
}

// ---- page calls (GUI thread) ----

void Map3DProvider::SetCar(double x, double y, double z, double fHeading)
{
    const double fHeight = z / 100;
    m_ptCar = CMPoint(x, y, fHeight);
    // Compared with the smoothed angle, not the last heading. After headings 10 and 20 the angle
    // is 15, so a second 20 still counts as changed and the page gets the final 20.
    const bool bChanged = !(std::fabs(fHeading - m_fCarAngle) < m_fAngleEpsilon);
    if (std::fabs(fHeading - m_fLastAngle) > 350)
        fHeading = std::fabs(360 - fHeading);
    // Mean of this heading and the previous one: 10 then 20 gives 15. The heading, not the mean,
    // is kept for the next call, so smoothing reaches back one call only.
    m_fCarAngle = (m_fLastAngle + fHeading) * 0.5;

    m_pCarPosition->SetCar(x, y, fHeight);
    m_pCodec->SetCenter(x, y, fHeight);
    m_pCarPosition->SetCarAngle(m_fCarAngle);
    m_pCodec->SetCarAngle(m_fCarAngle);

    // The first position goes out as the centre even if the page has not been accepted yet.
    if (!m_bCenterSent)
    {
        m_bCenterSent = true;
        emit sendCenterData(x, y, fHeight);
    }
    if (m_bAccepted)
    {
        ++m_iCarCount;
        // The first 20 accepted calls send no car data; the 21st is the first that can.
        if (m_iCarCount > 20)
        {
            if (m_ptCar != m_ptLastCar || bChanged)
                emit sendCarData(x, y, fHeight, m_fCarAngle);
            if (m_iCarCount > 100000)
                m_iCarCount = 20;
        }
    }
    m_fLastAngle = fHeading;
    m_ptLastCar = m_ptCar;
}

void Map3DProvider::SetCenter(double x, double y, double z)
{
    // 3,686,400 units make one degree, so 36,864,000 becomes 10. Unlike in SetCar, z is passed on
    // undivided.
    m_ptCenter = CMPoint(x / 3686400, y / 3686400, z);
    m_pCodec->SetCenter(x / 3686400, y / 3686400, z);
}

void Map3DProvider::SetLoadDataBox(double minX, double maxX, double minY, double maxY)
{
    const CMRect box = Map3DLoadBox(minX, maxX, minY, maxY);
    m_lockSections.LockW();
    m_rctLoadBox = box;
    m_lockSections.UnlockW();
    m_pCodec->SetLoadDataBox(minX, maxX, minY, maxY);
}

void Map3DProvider::HaveNewData(bool bHave)
{
    m_bHaveNewData = bHave;
    m_pCodec->HaveNewData(bHave);
}

void Map3DProvider::SetAccepted(bool bAccepted)
{
    m_bAccepted = bAccepted;
    m_pCarPosition->SetAccepted(bAccepted);
    m_pCodec->SetAccepted(bAccepted);
}

void Map3DProvider::HandleSimulationStatus(int iRet)
{
    // Status 0 publishes the route before telling the page that the simulation runs; 5 reports its
    // end, and other values are ignored.
    if (iRet == 0)
    {
        GetGuideResult();
        emit simulationStatus(true);
    }
    else if (iRet == 5)
    {
        emit simulationStatus(false);
    }
}

QVariantList Map3DProvider::TakeList(QStringList& list)
{
    // Copying and clearing under one lock hands each document out once and loses none appended in
    // between. Reading the property therefore has a side effect: a second read is empty until the
    // worker adds more.
    QVariantList result;
    m_lockJson.LockW();
    for (const QString& strText : list)
        result.append(QVariant(strText));
    list.clear();
    m_lockJson.UnlockW();
    return result;
}

QString Map3DProvider::getDeleteTileIDJson()
{
    m_lockJson.LockW();
    // Unlike the document lists this text is not cleared by reading; it stays until the next
    // deletion replaces it.
    const QString strText = m_strTileDeleted;
    m_lockJson.UnlockW();
    return strText;
}

std::vector<ME_LANE_SECTION_KEY> Map3DProvider::GetQueuedSections()
{
    m_lockSections.LockW();
    std::vector<ME_LANE_SECTION_KEY> keys(m_queSections.begin(), m_queSections.end());
    m_lockSections.UnlockW();
    return keys;
}

// ---- the cycle (worker) ----

void Map3DProvider::ProcessData()
{
    if (!m_bAccepted)
        return;
    if (m_bHaveNewData)
    {
        LoadMapSence();
        ConvertRoadSection();
    }
    DataChanged();
}

void Map3DProvider::LoadMapSence()
{
    // The box is copied and the lock released before the scene mutex is taken, which keeps the
    // order scene mutex, then m_lockSections.
    m_lockSections.LockW();
    const CMRect box = m_rctLoadBox;
    m_lockSections.UnlockW();
    {
        // The move may drop tiles whose sections still wait: purge them with
        // the scene mutex held, so no other thread sees the scene in between.
        CMAutoMutex scene(DMMapScene::ms_mtxAccessMapData);
        // No box yet: nothing to load; the flag stays up until the box arrives.
        if (!Map3DMoveScene(m_pMapScene, m_iLevel, box))
            return;
        m_lockSections.LockW();
        PurgeDroppedSections();
        m_lockSections.UnlockW();
    }
    m_bHaveNewData = false;
}

void Map3DProvider::PurgeDroppedSections()
{
    // Rebuilds the queue in its old order. The scene must exist, and the caller holds the scene
    // mutex as well.
    std::deque<ME_LANE_SECTION_KEY> kept;
    for (const ME_LANE_SECTION_KEY& key : m_queSections)
    {
        if (m_pMapScene.load()->FindTile(key.m_stLinkKey.m_iTileId) != nullptr)
            kept.push_back(key);
    }
    m_queSections.swap(kept);
}

void Map3DProvider::ConvertRoadSection()
{
    // Without a scene the added tiles stay with the bookkeeping.
    if (m_pMapScene == nullptr)
        return;
    std::deque<int> tiles;
    m_pCodec->GetTileAdded(&tiles);
    if (tiles.empty())
        return;
    m_mmResult = MM_GetSelectMMResult();
    // Sections queued by the walk from the matched link. It spans the whole batch, so tiles
    // handled later skip those sections too. Its pointers are good only while the scene mutex is
    // held.
    std::map<ME_LANE_SECTION_KEY, MELaneSection*> mapLocal;

    CMAutoMutex scene(DMMapScene::ms_mtxAccessMapData);
    m_lockSections.LockW();
    for (int iTile : tiles)
    {
        // The map serves as a set of tiles already queued; a tile can be queued again only after
        // DeleteTile erases it.
        if (m_mapLoadedTiles.count(iTile) != 0)
            continue;
        m_mapLoadedTiles[iTile] = 0;
        if (m_mmResult.m_stLinkKey.m_iTileId == iTile)
        {
            GeoLineKey key = m_mmResult.m_stLinkKey;
            // Runs before the tile's own sections are added, so the matched road precedes the rest
            // of this tile. Depth 1 ends each walk at the first fork.
            AddMathingSection(key, mapLocal, 1);
        }
        METileStub* pStub = m_pMapScene.load()->FindTile(iTile);
        const MELaneLayer::LaneSectionMap* pSections = pStub != nullptr ? pStub->GetLaneSections() : nullptr;
        if (pSections == nullptr)
            continue;
        for (const auto& entry : *pSections)
        {
            if (entry.second != nullptr && mapLocal.count(entry.first) == 0)
                m_queSections.push_back(entry.first);
        }
    }
    m_lockSections.UnlockW();
}

void Map3DProvider::QueueLinkSections(MELink* pLink, std::map<ME_LANE_SECTION_KEY, MELaneSection*>& mapLocal)
{
    for (MELaneSection* pSection : pLink->GetPositiveLaneSections())
    {
        if (pSection == nullptr)
            continue;
        // emplace succeeds only for a key not seen before, so a section reached by several paths
        // is queued once.
        if (mapLocal.emplace(pSection->GetKey(), pSection).second)
            m_queSections.push_back(pSection->GetKey());
    }
}

void Map3DProvider::WalkLinks(MELink* pStart, bool bForward, signed char depth,
                              std::map<ME_LANE_SECTION_KEY, MELaneSection*>& mapLocal)
{
    std::set<MELink*> visited{pStart};
    MELink* pCurrent = pStart;
    int iForks = 0;
    while (iForks < depth && pCurrent != nullptr)
    {
        MENode* pStartNode = nullptr;
        MENode* pEndNode = nullptr;
        if (m_pMapScene.load()->GetNodesConnectedOneLink(pCurrent, pStartNode, pEndNode) != 0)
            return;
        // Forward leaves by the end node and its outgoing links, backward by the start node and
        // its incoming ones.
        MENode* pNode = bForward ? pEndNode : pStartNode;
        if (pNode == nullptr)
            return;
        std::set<MELink*> inLinks;
        std::set<MELink*> outLinks;
        std::set<MELink*> allLinks;
        m_pMapScene.load()->GetLinksConnectedOneNode(pNode, inLinks, outLinks, allLinks);
        const std::set<MELink*>& next = bForward ? outLinks : inLinks;
        if (next.empty())
            return;
        // With depth 1, a start link followed by B and then a fork to C and D queues B, C and D,
        // then stops as the count reaches 1. With a greater depth all branches are queued, but the
        // walk goes on from the last one only.
        if (next.size() > 1)
            ++iForks;
        MELink* pNext = nullptr;
        for (MELink* pLink : next)
        {
            if (pLink == nullptr)
                continue;
            QueueLinkSections(pLink, mapLocal);
            pNext = pLink;
        }
        // A link seen before closes a loop: the walk ends there.
        if (pNext == nullptr || !visited.insert(pNext).second)
            return;
        pCurrent = pNext;
    }
}

void Map3DProvider::AddMathingSection(GeoLineKey& key, std::map<ME_LANE_SECTION_KEY, MELaneSection*>& mapLocal,
                                      signed char depth)
{
    MELink* pLink = m_pMapScene.load()->FindLink(key);
    if (pLink == nullptr)
        return;
    // Queue order is the link itself, then what follows it, then what leads to it.
    QueueLinkSections(pLink, mapLocal);
    WalkLinks(pLink, true, depth, mapLocal);
    WalkLinks(pLink, false, depth, mapLocal);
}

void Map3DProvider::DeleteTile()
{
    const int iTile = m_pCodec->GetTileDeleted();
    if (iTile <= 0)
        return;
    m_lockSections.LockW();
    // Forgetting the tile lets its sections be queued again if it is added later.
    m_mapLoadedTiles.erase(iTile);
    m_lockSections.UnlockW();
    m_lockJson.LockW();
    // Stored before the signal, so a handler reading the property finds this tile's number.
    m_strTileDeleted = QString::number(iTile);
    m_lockJson.UnlockW();
    emit postDeleteTile();
}

void Map3DProvider::DataChanged()
{
    DeleteTile();
    ME_LANE_SECTION_KEY key;
    bool bHave = false;
    m_lockSections.LockW();
    if (!m_queSections.empty())
    {
        key = m_queSections.front();
        // One key per cycle spreads the conversion work. The lock is released before the scene
        // mutex is taken, as the opposite nesting is used when queueing.
        m_queSections.pop_front();
        bHave = true;
    }
    m_lockSections.UnlockW();
    if (!bHave || m_pMapScene == nullptr)
        return;

    {
        CMAutoMutex scene(DMMapScene::ms_mtxAccessMapData);
        METileStub* pStub = m_pMapScene.load()->FindTile(key.m_stLinkKey.m_iTileId);
        MELaneSection* pSection = pStub != nullptr ? pStub->FindLaneSection(key) : nullptr;
        // The tile or section may be gone by now; the key is then dropped without a signal.
        if (pSection == nullptr)
            return;
        // One lock around all four builders keeps the page from draining a list while a section is
        // half written.
        m_lockJson.LockW();
        GetLane(pSection);
        GetLanemark(pSection);
        GetStopline(pSection);
        GetPole(pSection);
        m_lockJson.UnlockW();
        // Emitted outside the lock: a handler may read the lists at once.
        GetLocationObject(pSection);
    }
    // Sent after the block has closed, so handlers run without the scene mutex held by this cycle.
    emit sectionDataChanged();
}
