/*
 * Feeds vehicle positions and routes to a worker that matches them to road links, and answers
 * one-shot matches of single points. New input is copied into m_shdPosition or m_shdRouteResult
 * and flagged under the same lock; the next cycle moves it into the working copies, matches and
 * then notifies the observers. One-shot matches skip that hand-over and take m_mtxMatching
 * themselves, so they and the cycle take turns on the scenes. Initialize must come first, as it
 * allocates the scenes and enters the matcher in the registry that the map-change hook walks.
 */
#include "MapMatching/MMMapMatching.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "Common/CMPath.h"
#include "Common/CMSingleton.h"
#include "Common/CMSleep.h"
#include "Common/CMThread.h"
#include "Common/CMThreadPool.h"
#include "Common/CMTile.h"
#include "Common/log/CMLog.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapMatching/EPosition.h"
#include "MapMatching/MMWorker.h"

namespace {

// The level of the matcher's scenes and the worker's pause between cycles.
const unsigned char kSceneLevel = 13;
const unsigned int kCyclePauseMS = 100;
// Search radius of a worker cycle and of a one-shot match; of a test match.
const double kCycleRadius = 20.0;
const double kTestRadius = 50.0;

// The initialised matchers, for the map-change hook. Lock order: this
// registry, then a matcher's m_mtxMatching.
struct LiveMatchers
{
    // Guards both the list and bHooked.
    std::mutex mtx;
    std::vector<MMMapMatching*> matchers;
    bool bHooked = false;
};

LiveMatchers& TheLiveMatchers()
{
    // Never destroyed: the hook may run while the process ends.
    static LiveMatchers* pLive = new LiveMatchers();
    return *pLive;
}

// The map changed (an update moved into place, or the map closes): no
// second scene may keep a tile of the map as it was.
void DropSecondScenesOnMapChange()
{
    LiveMatchers& live = TheLiveMatchers();
    // Held for the whole loop, so a matcher being destroyed waits at its own erase until the hook
    // has finished with it.
    std::lock_guard<std::mutex> guard(live.mtx);
    for (MMMapMatching* pMatcher : live.matchers)
        pMatcher->DropSecondScenes();
}

}  // namespace

MMMapMatching* GetSingleton4MapMatching()
{
    return CMSingleton<MMMapMatching>::GetSingletonInstance();
}

MMMapMatching::MMMapMatching()
{
    m_nType = CM_OBSERVABLE_MM_RESULT;
    SetName("MapMatching");
    SetThreadProc(&MMMapMatching::MainLoop);
    SetThreadContext(this);
}

MMMapMatching::~MMMapMatching()
{
    // After the pool's shut-down the worker has ended and its thread object
    // is gone; before it, the worker is stopped here so that it never runs
    // on a dead object.
    MMStopWorker(m_pThread, m_bWorkerRunning);

    {
        // Leaves the registry before the scenes are freed; otherwise a map change could still
        // reach them. A matcher that was never initialised is not in the list, and the erase then
        // removes nothing.
        LiveMatchers& live = TheLiveMatchers();
        std::lock_guard<std::mutex> guard(live.mtx);
        live.matchers.erase(std::remove(live.matchers.begin(), live.matchers.end(), this), live.matchers.end());
    }

    DM_FreeMapScene(m_pMapScene);
    for (SecondScene& kept : m_aSecondScenes)
        DM_FreeMapScene(kept.pScene);
    // Only an alias of one of the scenes freed in the loop, so it is cleared and not freed again.
    m_pMapScene2 = nullptr;
    m_stTopoLinks.clear();

    m_shdRouteResult.LockW();
    m_shdRouteResult.m_Data.clear();
    m_stRouteResult.clear();
    m_shdRouteResult.UnlockW();
}

int MMMapMatching::Initialize(bool bStartWorker)
{
    {
        CMAutoMutex guard(m_mtxMatching);
        if (m_bInitialized)
            return -1;
        std::string strExeDir;
        GetExePath(strExeDir);
        m_stConfig.LoadConfig(strExeDir + "/config/mmconfig.ini");
        m_stViewport = CMSize(2 * GetTileWidth(kSceneLevel), 2 * GetTileHeight(kSceneLevel));
        m_pMapScene = DM_AllocMapScene(MAP_APP_MM, kSceneLevel, m_stViewport);
        for (SecondScene& kept : m_aSecondScenes)
            kept.pScene = DM_AllocMapScene(MAP_APP_MM, kSceneLevel, m_stViewport);
        // The one-shot matches take a null m_pMapScene2 to mean that there are no second scenes,
        // so it must point at one before the first of them runs.
        m_pMapScene2 = m_aSecondScenes[0].pScene;
        m_bInitialized = true;
    }
    {
        // Entered only after m_mtxMatching was released in the block above. Taking the registry
        // lock inside it would reverse the lock order and could deadlock with a map change, which
        // holds the registry and waits for the matcher.
        LiveMatchers& live = TheLiveMatchers();
        std::lock_guard<std::mutex> guard(live.mtx);
        if (!live.bHooked)
        {
            // One hook serves every matcher through the registry, so only the first initialisation
            // adds it.
            DM_AddMapChangeHook(&DropSecondScenesOnMapChange);
            live.bHooked = true;
        }
        live.matchers.push_back(this);
    }
    if (!bStartWorker)
        return 0;
    if (MMStartWorker(this, m_pThread, m_bWorkerRunning, "map matching") != 0)
        return -1;
    GetSingleton4Position()->Initialize();
    return 0;
}

void MMMapMatching::Update(CMObservable* pObservable, void* pData)
{
    if (pObservable == nullptr)
        return;
    // The observable's type alone decides what pData is cast to, so a sender must pair its type
    // with the matching record. The flag given to TakeRouteResult tells a planned route from a
    // most probable path.
    switch (pObservable->GetType())
    {
    case CM_OBSERVABLE_VEHICLE_POSITION:
        UpdateVehiclePosition(static_cast<const _MM_VEHICLE_POSITION*>(pData));
        break;
    case CM_OBSERVABLE_RC_RESULT:
        TakeRouteResult(static_cast<const RC_ROUT_CALCULATION_RESULT*>(pData), true);
        break;
    case CM_OBSERVABLE_MPP_RESULT:
        TakeRouteResult(static_cast<const RC_ROUT_CALCULATION_RESULT*>(pData), false);
        break;
    default:
        break;
    }
}

void* MMMapMatching::MainLoop(void* pContext)
{
    MMMapMatching* pThis = static_cast<MMMapMatching*>(pContext);
    if (pThis == nullptr)
        return nullptr;
    MMWorkerLoop(pThis->m_pThread, pThis->m_bWorkerRunning, kCyclePauseMS, [pThis] { pThis->Run(); });
    return nullptr;
}

bool MMMapMatching::Run()
{
    if (!RunLocked())
        return false;
    // Outside the matching lock: observers may call back into the matcher.
    Notify(&m_stCurResult);
    return true;
}

bool MMMapMatching::RunLocked()
{
    CMAutoMutex guard(m_mtxMatching);
    bool bTook = false;
    // A flag is set and cleared only under the lock of its data, so input that arrives after the
    // copy raises it again and is not lost. Only the newest input counts: three positions within
    // one pause give one match, of the third.
    if (m_bNewPosition.load())
    {
        m_shdPosition.LockR();
        m_stCurPosition = m_shdPosition.m_Data;
        m_bNewPosition = false;
        m_shdPosition.UnlockR();
        bTook = true;
    }
    if (m_bNewRoute.load())
    {
        // The write lock is needed although the shared route is only read, because
        // m_stRouteResult, which changes here, is guarded by the same lock.
        m_shdRouteResult.LockW();
        m_stRouteResult.AssignClone(m_shdRouteResult.m_Data);
        m_bNewRoute = false;
        m_shdRouteResult.UnlockW();
        bTook = true;
    }
    // Either input is enough: a new route alone matches the last position again. Before
    // initialisation the input is still taken over and its flag cleared, but nothing is matched.
    if (!bTook || !m_bInitialized)
        return false;

    _MM_MAP_MATCHING_RESULT result;
    if (MapMatching(m_stCurPosition, result, kCycleRadius))
    {
        m_stCurResult = result;
        SetChanged();
    }
    else
    {
        // Without a match the position passes through as it came, with its heading standing in for
        // the link angle. The other fields are not reset here, and SetChanged is not called.
        m_stCurResult.m_stMatchedPoint = m_stCurPosition.m_stPoint;
        m_stCurResult.m_fHeading = m_stCurPosition.m_fHeading;
        m_stCurResult.m_fLinkAngle = m_stCurPosition.m_fHeading;
    }
    // The working point becomes the matched one, so a cycle started by a route alone begins from
    // there. The raw point in m_stOriPoint is left as it was.
    m_stCurPosition.m_stPoint = m_stCurResult.m_stMatchedPoint;
    return HasChanged();
}

void MMMapMatching::SetVehiclePosition(const _MM_VEHICLE_POSITION* pPosition)
{
    m_bSelectPoint = false;
    UpdateVehiclePosition(pPosition);
}

void MMMapMatching::UpdateVehiclePosition(const _MM_VEHICLE_POSITION* pPosition)
{
    if (pPosition == nullptr)
        return;
    m_shdPosition.LockW();
    m_shdPosition.m_Data = *pPosition;
    m_bNewPosition = true;
    m_shdPosition.UnlockW();
}

// Does not ask m_heldRoute, unlike TakeRouteResult: a result handed in here replaces the held one
// whatever its kind.
void MMMapMatching::UpdateRouteCalculationResult(const RC_ROUT_CALCULATION_RESULT* pResult)
{
    if (pResult == nullptr)
        return;
    m_shdRouteResult.LockW();
    m_shdRouteResult.m_Data.AssignClone(*pResult);
    m_bNewRoute = true;
    m_shdRouteResult.UnlockW();
}

void MMMapMatching::TakeRouteResult(const RC_ROUT_CALCULATION_RESULT* pResult, bool bRouteService)
{
    if (pResult == nullptr)
        return;
    m_shdRouteResult.LockW();
    // Asked under the same lock as the copy, so that no other result can come between the decision
    // and the replacement.
    if (!m_heldRoute.Replaces(*pResult, bRouteService))
    {
        m_shdRouteResult.UnlockW();
        return;
    }
    m_shdRouteResult.m_Data.AssignClone(*pResult);
    m_bNewRoute = true;
    m_shdRouteResult.UnlockW();
}

_MM_VEHICLE_POSITION MMMapMatching::GetVehiclePosition()
{
    CMAutoMutex guard(m_mtxMatching);
    return m_bSelectPoint.load() ? m_stSelectPosition : m_stCurPosition;
}

_MM_VEHICLE_POSITION MMMapMatching::GetOriGpsPosition()
{
    CMAutoMutex guard(m_mtxMatching);
    // Only these three fields are refreshed; the speed, for one, is not taken from the working
    // position.
    m_stOriPosition.m_stPoint = m_stCurPosition.m_stPoint;
    m_stOriPosition.m_stOriPoint = m_stCurPosition.m_stOriPoint;
    m_stOriPosition.m_fHeading = m_stCurPosition.m_fHeading;
    return m_stOriPosition;
}

_MM_MAP_MATCHING_RESULT MMMapMatching::GetSelectMMResult()
{
    CMAutoMutex guard(m_mtxMatching);
    return m_stSelectResult;
}

_MM_MAP_MATCHING_RESULT MMMapMatching::SeekMMRoadInfo(const CMPoint& point, float fHeading, int iLevel, bool bSelect)
{
    CMAutoMutex guard(m_mtxMatching);
    _MM_VEHICLE_POSITION position;
    position.m_stPoint = point;
    position.m_fHeading = fHeading;
    _MM_MAP_MATCHING_RESULT result;
    m_bSelectPoint = bSelect;

    bool bFound = false;
    // The comparison is false for NaN too, so NaN and 361 go to the second scenes, while 360 and
    // negative headings use the worker's scene.
    const bool bHeading = fHeading <= 360.0f;
    DMMapScene* pScene = bHeading ? m_pMapScene : m_pMapScene2;
    // A point outside the degree box would read as NDS units and a level
    // outside 0 .. 15 would be left on the worker's scene: neither is used.
    if (pScene != nullptr && IsValidCoord(point) && iLevel >= 0 && iLevel <= 15)
    {
        if (bHeading)
        {
            pScene->SetLevel(static_cast<signed char>(iLevel));
            MoveWorkerScene(point);
        }
        else
        {
            MoveSecondScene(point, static_cast<signed char>(iLevel));
        }
        bFound = SeekInBox(position, kCycleRadius, true, result);
    }

    m_stSelectPosition.m_stPoint = result.m_stMatchedPoint;
    m_stSelectPosition.m_stOriPoint = point;
    // Only the select position carries the height times 100, so a z of 3 becomes 300; the working
    // position below keeps the point's own z.
    m_stSelectPosition.m_stOriPoint.setZ(point.getZ() * 100);
    m_stSelectPosition.m_fSpeed = 0;
    m_stSelectPosition.m_fHeading = fHeading;
    if (bSelect)
    {
        m_stCurPosition.m_stOriPoint = point;
        m_stCurPosition.m_stPoint = result.m_stMatchedPoint;
        m_stCurPosition.m_fSpeed = 0;
        m_stCurPosition.m_fHeading = fHeading;
    }
    result.m_bValid = bFound;
    m_stSelectResult = result;
    return result;
}

_MM_MAP_MATCHING_RESULT MMMapMatching::SeekMMRoadInfoTest(const CMPoint& point, float fHeading, int iLevel)
{
    CMAutoMutex guard(m_mtxMatching);
    _MM_VEHICLE_POSITION position;
    position.m_stPoint = point;
    position.m_fHeading = fHeading;
    _MM_MAP_MATCHING_RESULT result;
    // The level is checked before it is narrowed to signed char. The range also keeps out -1,
    // which marks a second scene without a window.
    if (m_pMapScene2 == nullptr || !IsValidCoord(point) || iLevel < 0 || iLevel > 15)
        return result;
    MoveSecondScene(point, static_cast<signed char>(iLevel));
    // The link panel shows whatever line is drawn under the point.
    result.m_bValid = SeekInBox(position, kTestRadius, false, result);
    return result;
}

void MMMapMatching::MoveSecondScene(const CMPoint& point, signed char cLevel)
{
    // The window is worked out without moving a scene, so a kept one can be recognised before any
    // tile is loaded.
    const CMRect window = DMMapScene::WindowAt(point, m_stViewport, cLevel);
    SecondScene* pChosen = nullptr;
    for (SecondScene& kept : m_aSecondScenes)
    {
        // The level is compared as well as the box. An emptied scene has level -1 and cannot
        // match, since both callers pass 0 to 15.
        if (kept.pScene != nullptr && kept.cLevel == cLevel && kept.pScene->GetBox().IsInit() &&
            kept.pScene->GetBox() == window)
        {
            pChosen = &kept;
            break;
        }
    }
    bool bMoved = false;
    if (pChosen != nullptr)
    {
        // Another application's transform may have added to a shared tile
        // since: a scene moved here now would table that too.
        pChosen->pScene->UpdateGrownTiles();
    }
    else
    {
        for (SecondScene& kept : m_aSecondScenes)
        {
            // The smallest use count loses its window: with counts 5, 6, 3 and 4 the third scene
            // is moved and then gets 7. The strict comparison keeps the first of equals, so after
            // a map change, when all are 0, the scenes fill in array order.
            if (kept.pScene != nullptr && (pChosen == nullptr || kept.ullLastUse < pChosen->ullLastUse))
                pChosen = &kept;
        }
        if (pChosen == nullptr)
            return;
        pChosen->pScene->SetLevel(cLevel);
        pChosen->pScene->MoveTo(point);
        pChosen->cLevel = cLevel;
        bMoved = true;
    }
    // Counts from 1, so a scene that was never used, at 0, is taken before a used one gives up its
    // window.
    pChosen->ullLastUse = ++m_ullSecondSceneUses;
    // The lane sections kept for lane matching may lie in released tiles,
    // or belong to another window.
    if (bMoved || pChosen->pScene != m_pMapScene2)
        m_vecLaneSections.clear();
    m_pMapScene2 = pChosen->pScene;
}

// The scene objects stay allocated and m_pMapScene2 stays valid; only the contents go. The lock
// makes a map change wait for a match that is still using the tiles.
void MMMapMatching::DropSecondScenes()
{
    CMAutoMutex guard(m_mtxMatching);
    for (SecondScene& kept : m_aSecondScenes)
    {
        if (kept.pScene != nullptr)
            kept.pScene->Free();
        kept.cLevel = -1;
        kept.ullLastUse = 0;
    }
    // They may point into the tiles just returned.
    m_vecLaneSections.clear();
}

bool MMMapMatching::SeekInBox(const _MM_VEHICLE_POSITION& position, double dRadius, bool bRoads,
                              _MM_MAP_MATCHING_RESULT& result)
{
    std::set<MELink*> box;
    // Searches the tiles already loaded, so the caller must have moved the scene to the point
    // first.
    GetLinksInBox(position, dRadius, box);
    if (bRoads)
        LeaveOutMapLines(box);
    // Tested after the display lines are taken out, so a box that held nothing else counts as no
    // match.
    if (box.empty())
        return false;
    MELink* pLink = nullptr;
    // The return value says nothing about success; a pLink that is still null is the sign that no
    // candidate fitted.
    SearchLinkInCondition(position, box, pLink, result);
    if (pLink == nullptr)
        return false;
    TakeLink(position, pLink, result);
    return true;
}
