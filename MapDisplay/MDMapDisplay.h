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
// read-write lock, and owns the display scene the 2D views draw from. It has
// no worker; the windows call it on the GUI thread, the publishers on theirs.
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
    int SetRCResult(const RC_ROUT_CALCULATION_RESULT& result);
    // Clears out (its legs freed), then gives it a deep copy of the stored
    // route and clears the route-changed flag; out owns the copy.
    int GetRCResult(RC_ROUT_CALCULATION_RESULT& out);
    bool IsRCResultChanged() const { return m_bRCResultChanged.load(); }

    CMObserver* GetObserver4MMResult() { return this; }
    CMObserver* GetObserver4RCResult() { return this; }

    // Type 2: stores the matching result; types 3 and 4: stores the route.
    // A null publisher or record, and any other type, change nothing.
    void Update(CMObservable* pObservable, void* pRecord) override;
    void UpdateMapMatchingResult(const _MM_MAP_MATCHING_RESULT* pResult);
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

    bool m_bNeedRefresh = false;
    std::atomic<bool> m_bMMResultNew{false};
    std::atomic<bool> m_bRCResultChanged{false};
    CMSharedData<_MM_MAP_MATCHING_RESULT> m_sharedMMResult;
    CMSharedData<RC_ROUT_CALCULATION_RESULT> m_sharedRCResult;
    _MM_MAP_MATCHING_RESULT m_refreshMMResult;
    RC_ROUT_CALCULATION_RESULT m_refreshRCResult;
    DMMapScene* m_pMapScene = nullptr;
    CMSize m_sizeViewport;
    MDConfig m_config;
};

// The map display, created on first use; MD_Destroy deletes it.
MDMapDisplay* GetSingleton4MapDisplay();
