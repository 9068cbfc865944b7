#pragma once

#include <array>
#include <atomic>
#include <set>
#include <vector>

#include "Common/CMMutex.h"
#include "Common/CMObservable.h"
#include "Common/CMSharedData.h"
#include "Common/CMSize.h"
#include "Common/CMWork.h"
#include "Common/log/CMLogThrottle.h"
#include "MapModel/MEMapKey.h"
#include "MapMatching/MMConfig.h"
#include "MapMatching/MMRecords.h"
#include "RouteCalculation/RCResult.h"

class CMThread;
class DMMapScene;
class MELaneLink;
class MELaneSection;
class MELink;

// The map matcher. It keeps the newest vehicle position and the newest route
// (or most probable path), matches the position to a road link and segment
// on the 100 ms pool worker "MapMatching", and publishes every successful
// result (type CM_OBSERVABLE_MM_RESULT) to its observers on that thread. It
// also answers one-shot matches of a point.
//
// Matching works in two models: the search model takes every link whose
// shape crosses a box around the position; the track model, after a
// successful step, only the last link and the links joined to it. Candidates
// must lie nearer than 20 m; they are ranked by distance, then by agreement
// with the heading, then links of the held route win.
//
// Locking: m_mtxMatching serialises the worker cycle, the one-shot matches
// and the getters; it is taken before the position and route locks, and the
// route lock before the map model's scene mutex. Observers are called after
// m_mtxMatching is released, so they may start one-shot matches.
//
// The one-shot matches without a heading (the route service's places) keep
// the windows of the last few places they saw: a place whose window is kept
// is matched in it without loading a tile, another takes the window used
// longest ago. A map change (DM_AddMapChangeHook) empties them all, so that
// no kept window holds a tile of the map as it was.
class MMMapMatching : public CMObservable, public CMObserver, public CMWork
{
public:
    MMMapMatching();
    // Stops the worker while it runs (after the pool's shut-down it has
    // ended already), frees the scenes and the held routes.
    ~MMMapMatching() override;

    // Reads <exe dir>/config/mmconfig.ini (a missing file: one error line,
    // defaults), allocates the level-13 scenes (two tiles each way) and,
    // when bStartWorker, starts "MapMatching" on the common pool and then the
    // position input (EPosition::Initialize). 0; -1 when called twice or the
    // worker cannot be started.
    int Initialize(bool bStartWorker = true);
    int Begin() { return 0; }
    int Stop() { return 0; }
    int Pause() { return 0; }
    int Resume() { return 0; }

    // Observer input: type 1 hands in a position, type 3 a route of the
    // route service and type 4 a most probable path, which (like its empty
    // deletion notice) is left aside while the route service's last result
    // holds a route; a null observable or record and other types are
    // ignored.
    void Update(CMObservable* pObservable, void* pData) override;

    // The worker procedure: Run, then sleep 100 ms, until the thread is told
    // to stop. pContext is the matcher.
    static void* MainLoop(void* pContext);
    // One worker cycle (hides CMWork::Run, which the pool calls): takes a
    // new position and route, matches and, after a success, notifies the
    // observers once the matching lock is released. True when it notified.
    bool Run();

    // Leaves select-point mode (also for null), then UpdateVehiclePosition.
    void SetVehiclePosition(const _MM_VEHICLE_POSITION* pPosition);
    // Copies a non-null position in for the next cycle.
    void UpdateVehiclePosition(const _MM_VEHICLE_POSITION* pPosition);
    // Replaces the held route by a deep copy of a non-null result (an empty
    // one included) for the next cycle.
    void SetRCResult(const RC_ROUT_CALCULATION_RESULT* pResult) { UpdateRouteCalculationResult(pResult); }
    void UpdateRouteCalculationResult(const RC_ROUT_CALCULATION_RESULT* pResult);

    // Copies under the matching lock: the select position in select-point
    // mode, else the working position (its point the last matched point).
    _MM_VEHICLE_POSITION GetVehiclePosition();
    // Point, raw point and heading of the working position.
    _MM_VEHICLE_POSITION GetOriGpsPosition();
    _MM_MAP_MATCHING_RESULT GetSelectMMResult();
    bool GetSelectPointState() const { return m_bSelectPoint.load(); }
    CMObserver* GetObserver4VehiclePosition() { return this; }
    CMObserver* GetObserver4RCResult() { return this; }
    const MMConfig* GetConfig() const { return &m_stConfig; }

    // One-shot match of a point at the NDS level (heading not folded; above
    // 360 a kept window of the second scenes is used, else the worker's
    // scene, whose level then stays changed). select enters or leaves
    // select-point mode. The result is valid when a link was found.
    _MM_MAP_MATCHING_RESULT SeekMMRoadInfo(const CMPoint& point, float fHeading, int iLevel, bool bSelect);
    // The same with a 50 m box on a second scene; changes no stored state.
    _MM_MAP_MATCHING_RESULT SeekMMRoadInfoTest(const CMPoint& point, float fHeading, int iLevel);

    // Link matching (MMLinkMatching.cpp). All run under m_mtxMatching.

    // Moves the worker scene to the position, folds a heading of at most 360
    // into 0 .. 360 and runs the models. True when a link was matched. A
    // position whose coordinates are no numbers or lie outside the accepted
    // box is refused with a log line: at once for the first of a run of
    // them, then at most one a second. A heading above 360, NaN or infinite
    // is no heading; the result then says 361.
    bool MapMatching(_MM_VEHICLE_POSITION& position, _MM_MAP_MATCHING_RESULT& result, double dRadius);
    // The worker scene's MoveTo result (0 = moved).
    int LoadMap4MapMatch(const _MM_VEHICLE_POSITION& position);
    // Track, falling back to search, or search; each into a fresh result
    // that is copied into result only when the model succeeds.
    bool MMNearestLink(const _MM_VEHICLE_POSITION& position, double dRadius, _MM_MAP_MATCHING_RESULT& result);
    bool MMSearchModel(const _MM_VEHICLE_POSITION& position, double dRadius, _MM_MAP_MATCHING_RESULT& result,
                       _TOPO_LINKS_INFO& topo);
    bool MMTrackModel(const _MM_VEHICLE_POSITION& position, _MM_MAP_MATCHING_RESULT& result);
    // Every link whose shape meets the square of half side dRadius metres
    // (converted to degrees on each axis at the position) around the point;
    // the second scene without a heading. True when the set is not empty.
    bool GetLinksInBox(const _MM_VEHICLE_POSITION& position, double dRadius, std::set<MELink*>& links);
    // Takes the display's own lines (keys (tile, 0xFFFF, map-line id)) out
    // of the set: they are drawn, not driven on, and no route, lane or road
    // node belongs to them.
    static void LeaveOutMapLines(std::set<MELink*>& links);
    // Keeps the links that are not motorways. True.
    bool FilterLinkInGpsStatus(const std::set<MELink*>& links, std::set<MELink*>& kept);
    // Chooses a link among the candidates and measures it into result. True;
    // pLink null (result untouched but the off-course flag) when none fits.
    bool SearchLinkInCondition(const _MM_VEHICLE_POSITION& position, const std::set<MELink*>& candidates,
                               MELink*& pLink, _MM_MAP_MATCHING_RESULT& result);
    // Sets the five thresholds for the position's status.
    void CalMatchTred(const _MM_VEHICLE_POSITION& position);
    // Candidates nearer than 20 m into vecList, the nearest into pNearest.
    bool LinkInDisTred(const _MM_VEHICLE_POSITION& position, const std::set<MELink*>& candidates,
                       MELink*& pNearest, std::vector<MELink*>& vecList);
    // The link with the nearest segment that agrees with the heading.
    bool LinkInDisAngTred(const _MM_VEHICLE_POSITION& position, const std::vector<MELink*>& vecList,
                          MELink*& pLink);
    // The preferred link of the route among the candidates, or null.
    bool LinkInRCResult(const _MM_VEHICLE_POSITION& position, const std::set<MELink*>& candidates,
                        const RC_ROUT_CALCULATION_RESULT& route, MELink* pChosen, MELink*& pRouteLink);
    // True when a link of the set has the key's tile id and link index.
    static bool IsRCLinkInTopo(const GeoLineKey& key, const std::set<MELink*>& links);
    // Off course: no route link found and the remembered one farther than
    // the off-course distance. Remembers a found route link's key.
    bool IsOffCourse(const _MM_VEHICLE_POSITION& position, MELink* pRouteLink, GeoLineKey& key);
    // The nearest segment of the link (nearer than 20 m): matched point,
    // segment, link angle and direction.
    void CalcMatchLinkInfo(const _MM_VEHICLE_POSITION& position, const MELink* pLink,
                           _MM_MAP_MATCHING_RESULT& result);
    // Adds the links joined to the link at its nodes to the record.
    void CalcTopoInfo(MELink* pLink, _TOPO_LINKS_INFO& topo);

    // Lane matching (MMLaneMatching.cpp). Runs inside SearchLinkInCondition
    // under the read lock of the route.

    // Refines the link match to the lane whose centre line passes nearest
    // (below 20 m) to the position: among the link's lane sections (following
    // a route: those of the direction driven), or, on a link without lanes
    // while a route is followed, among the sections of the links behind the
    // vehicle, kept for the following links without lanes. Writes the lane
    // keys, index, width, lane point and m_bDir; nothing when no lane is
    // found.
    void LaneMatch(const _MM_VEHICLE_POSITION& position, MELink* pLink, _MM_MAP_MATCHING_RESULT& result);
    // Metres from the position to the first line of the lane's right
    // boundary group plus the same to the left; 1000 when a side is missing.
    static double CalcLaneWidth(const _MM_VEHICLE_POSITION& position, const MELaneLink* pLaneLink);

    // The current model state and published result (for the worker's
    // thread and tests; no lock).
    int GetModel() const { return m_iModel; }
    const _MM_MAP_MATCHING_RESULT& GetCurResult() const { return m_stCurResult; }
    DMMapScene* GetMapScene() const { return m_pMapScene; }
    // The second scene of the last one-shot match without a heading (before
    // the first: one of them).
    DMMapScene* GetMapScene2() const { return m_pMapScene2; }
    // Empties every second scene (their tiles go back to the data manager)
    // and the kept lane sections; the next one-shot match loads afresh. The
    // map-change hook calls it on every initialised matcher.
    void DropSecondScenes();

private:
    // The log of refused positions (a matched position ends a run of them).
    CMLogThrottle m_refusedPositions;

    MMMapMatching(const MMMapMatching&) = delete;
    MMMapMatching& operator=(const MMMapMatching&) = delete;

    // The cycle up to the notification, under m_mtxMatching. True when a
    // result is to be published.
    bool RunLocked();
    // Moves the worker's scene to the point. When its window changed, the
    // track candidates (pointers into released tiles) are rebuilt from the
    // last matched link, or dropped with a fall back to the search model
    // when that link is gone. The MoveTo result.
    int MoveWorkerScene(const CMPoint& point);
    // Makes m_pMapScene2 the second scene whose window MoveTo(point) at the
    // level would give: one that shows it already (its tables brought up to
    // date with grown tiles), else the one used longest ago, moved there. A
    // moved or other scene than the last empties the kept lane sections.
    void MoveSecondScene(const CMPoint& point, signed char cLevel);
    // The box search of the one-shot matches: chooses a link among the
    // links in the box (roads only when bRoads: no display line) and takes
    // it into result. True when one was taken.
    bool SeekInBox(const _MM_VEHICLE_POSITION& position, double dRadius, bool bRoads,
                   _MM_MAP_MATCHING_RESULT& result);
    // Hands a route (bRouteService) or a most probable path to the next
    // cycle, as UpdateRouteCalculationResult does, unless it is a most
    // probable path while a planned route is held.
    void TakeRouteResult(const RC_ROUT_CALCULATION_RESULT* pResult, bool bRouteService);
    // The link's key and the position's point, speed and heading into result.
    static void TakeLink(const _MM_VEHICLE_POSITION& position, const MELink* pLink, _MM_MAP_MATCHING_RESULT& result);

    CMThread* m_pThread = nullptr;
    // True from the worker's start until its loop has ended (told to stop,
    // or the pool closed); only a running worker's thread may be stopped.
    std::atomic<bool> m_bWorkerRunning{false};
    std::atomic<bool> m_bNewPosition{false};
    std::atomic<bool> m_bNewRoute{false};
    CMMutex m_mtxMatching;
    CMSharedData<_MM_VEHICLE_POSITION> m_shdPosition;
    CMSharedData<RC_ROUT_CALCULATION_RESULT> m_shdRouteResult;  // also guards m_stRouteResult
    RCHeldRouteRule m_heldRoute;  // whether a result replaces the held route; guarded by m_shdRouteResult
    _MM_VEHICLE_POSITION m_stOriPosition;
    _MM_VEHICLE_POSITION m_stCurPosition;
    _MM_VEHICLE_POSITION m_stSelectPosition;
    std::atomic<bool> m_bSelectPoint{false};
    RC_ROUT_CALCULATION_RESULT m_stRouteResult;
    _MM_MAP_MATCHING_RESULT m_stCurResult;
    _MM_MAP_MATCHING_RESULT m_stSelectResult;
    _MM_MAP_MATCHING_RESULT m_stPreResult;
    _TOPO_LINKS_INFO m_stTopoLinks;
    int m_iModel = MM_MODEL_SEARCH;
    double m_dLinkDis = 0;
    double m_dAngleLinkDis = 0;
    double m_dRouteLinkDis = 0;
    double m_dOffCourseDis = 0;
    float m_fAngleDiff = 0;
    // The lane sections reused on links without lanes while a route is
    // followed; emptied when a scene's window changes (their tiles may go).
    std::vector<MELaneSection*> m_vecLaneSections;
    DMMapScene* m_pMapScene = nullptr;   // worker's scene; one-shot with a heading
    // The scenes of one-shot and test matching without a heading, each with
    // the level of its window and when it was last used (a count of uses).
    struct SecondScene
    {
        DMMapScene* pScene = nullptr;
        signed char cLevel = -1;
        unsigned long long ullLastUse = 0;
    };
    // A route request matches a start, its waypoints and a destination.
    static constexpr std::size_t kSecondSceneCount = 4;
    std::array<SecondScene, kSecondSceneCount> m_aSecondScenes;
    unsigned long long m_ullSecondSceneUses = 0;
    DMMapScene* m_pMapScene2 = nullptr;  // the second scene last used
    CMSize m_stViewport;
    signed char m_cWorkerSceneLevel = -1;  // level of the worker scene's window
    GeoLineKey m_stRouteLinkKey;  // last route link, for the off-course test
    MMConfig m_stConfig;
    bool m_bInitialized = false;
};

// The process-wide matcher, created on first use.
MMMapMatching* GetSingleton4MapMatching();
