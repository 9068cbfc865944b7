#pragma once

#include <atomic>

#include "Common/CMObservable.h"
#include "Common/CMSharedData.h"
#include "Common/CMSize.h"
#include "MapDisplay/MDConfig.h"
#include "MapMatching/MMRecords.h"
#include "RouteCalculation/RCResult.h"

class CMPoint;
class CMRect;
class DMMapScene;

// The hand-over point between the result publishers and the windows. It
// observes matching results (type 2) and routes or most probable paths
// (types 3 and 4), keeps a deep copy of the newest of each under its own
// read-write lock (a most probable path only while no planned route is
// held), and owns the display scene the 2D views draw from. It has no
// worker; the windows call it on the GUI thread, the publishers on theirs.
class MDMapDisplay : public CMObserver
{
public:
    MDMapDisplay();
    // Frees the display scene and the stored route's legs.
    ~MDMapDisplay() override;

    // Reads <exe dir>/config/mdconfig.ini, then allocates the display scene
    // (level 13, 0 by 0 viewport). A second call changes nothing. 0.
    int Initialize();
    DMMapScene* GetMapScene() const { return m_pMapScene; }

    bool IsNeedRefresh() const { return m_bNeedRefresh; }
    void SetNeedRefresh() { m_bNeedRefresh = true; }

    int SetMMResult(const _MM_MAP_MATCHING_RESULT& result);
    int GetMMResult(_MM_MAP_MATCHING_RESULT& out);
    // Stores the route as one of the route service (the window's emptied
    // route when the user deletes it).
    int SetRCResult(const RC_ROUT_CALCULATION_RESULT& result);
    // Clears out (its legs freed), then gives it a deep copy of the stored
    // route and clears the route-changed flag; out owns the copy.
    int GetRCResult(RC_ROUT_CALCULATION_RESULT& out);
    bool IsRCResultChanged() const { return m_bRCResultChanged.load(); }

    CMObserver* GetObserver4MMResult() { return this; }
    CMObserver* GetObserver4RCResult() { return this; }

    // Type 2: stores the matching result; type 3 (the route service) stores
    // the route; type 4 stores a most probable path, which (like its empty
    // deletion notice) is left aside while the route service's last result
    // holds a route. A null publisher or record, and any other type, change
    // nothing.
    void Update(CMObservable* pObservable, void* pRecord) override;
    void UpdateMapMatchingResult(const _MM_MAP_MATCHING_RESULT* pResult);
    // Stores the route whatever it is and wherever it comes from.
    void UpdateRouteCalculationResult(const RC_ROUT_CALCULATION_RESULT* pResult);

    // Scene operations: nothing before Initialize. None loads tiles except
    // MoveTo, which loads on the caller's thread.
    int SetLevel(signed char level);
    int SetViewport(const CMRect& rect);
    int MoveTo(const CMPoint& point);
    // Kept for the views; they do nothing. 0.
    int SetScale(int) { return 0; }
    int GetScale() const { return 0; }
    int ZoomIn() { return 0; }
    int ZoomOut() { return 0; }
    int Draw() { return 0; }

    // Only when a refresh was requested: takes the new results into the
    // refresh copies, moves the scene to the vehicle and draws. 0.
    int Refresh();

    const MDConfig& GetConfig() const { return m_config; }

private:
    MDMapDisplay(const MDMapDisplay&) = delete;
    MDMapDisplay& operator=(const MDMapDisplay&) = delete;

    // Stores a route (bRouteService) or a most probable path, as
    // UpdateRouteCalculationResult does, unless it is a most probable path
    // while a planned route is held.
    void TakeRouteResult(const RC_ROUT_CALCULATION_RESULT* pResult, bool bRouteService);

    bool m_bNeedRefresh = false;
    std::atomic<bool> m_bMMResultNew{false};
    std::atomic<bool> m_bRCResultChanged{false};
    CMSharedData<_MM_MAP_MATCHING_RESULT> m_sharedMMResult;
    CMSharedData<RC_ROUT_CALCULATION_RESULT> m_sharedRCResult;
    RCHeldRouteRule m_heldRoute;  // whether a result replaces the stored route; guarded by m_sharedRCResult
    _MM_MAP_MATCHING_RESULT m_refreshMMResult;
    RC_ROUT_CALCULATION_RESULT m_refreshRCResult;
    DMMapScene* m_pMapScene = nullptr;
    CMSize m_sizeViewport;
    MDConfig m_config;
};

// The map display, created on first use; MD_Destroy deletes it.
MDMapDisplay* GetSingleton4MapDisplay();
