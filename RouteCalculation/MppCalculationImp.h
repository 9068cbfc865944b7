#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "Common/CMObservable.h"
#include "Common/CMPoint.h"
#include "Common/CMWork.h"
#include "MapMatching/MMRecords.h"
#include "RouteCalculation/MppConfig.h"
#include "RouteCalculation/RCResult.h"

class CMThread;
class MppAlgImp;

// The most-probable-path service: while no route is active it predicts the
// road ahead of the vehicle. Each map-matching result (type 2) may start a
// plan, one at a time, as the pool task "MppCalculation"; the plan searches
// SearchDis metres ahead of the matched place and publishes the path as a
// one-leg result with type code 4 (a pointer to the service's result,
// valid during the notification). A route publication (type 3) with a leg
// or several places marks a route active; the next matching result then
// deletes the path and publishes the emptied result (status 7, no leg).
//
// Threads: matching results arrive on the matcher's worker, route results
// on any thread, a plan runs on a pool thread. The path and its
// publications are serialised: a deletion asked for while a plan runs
// waits for the plan. No guard is held while observers run except the
// one that keeps the published result unchanged until they return, so an
// observer must not call back into this service.
class MppCalculationImp : public CMObservable, public CMObserver, public CMWork
{
public:
    MppCalculationImp();
    // Waits for a started plan to end, then deletes the search and the path.
    ~MppCalculationImp() override;

    // Reads <exe dir>/config/mppconfig.ini (a missing file: one log line and
    // the defaults, so off) and, when enabled with MppAlgType 0, builds the
    // search at level 13. 0.
    int Initialize();
    // Attaches an observer of the paths (null is ignored). 0.
    int SubscribeMppResult(CMObserver* pObserver);
    // Plans on the calling thread: publishes the deletion of a held path,
    // searches, publishes a path found. Prints "MPP Length:" and the
    // length (metres). The status: 1 path, 0 none.
    int PlanMpp();
    // When a path is held: empties it and publishes the empty result.
    // Waits for a plan that runs.
    void DeleteMpp();
    // Publishes the record to every observer on the calling thread.
    virtual void Notify(void* pRecord);
    // The service as observer of matching results and route results.
    CMObserver* GetObserver4MMResult() { return this; }
    void Update(CMObservable* pObservable, void* pRecord) override;

    // The trigger test for one matching result (link key ordinal 0); see
    // the .cpp. Samples the vehicle at most every 500 ms.
    bool IsNeedPlanMpp(const _MM_MAP_MATCHING_RESULT& result);
    // Takes the result's matched place as the start and hands the task
    // "MppCalculation" to the common pool.
    void StartMppThread(const _MM_MAP_MATCHING_RESULT& result);
    static void* MppThreadProc(void* pContext);

    const MppConfig& GetConfig() const { return m_stConfig; }

    // Status of the last plan: 7 before any, 2 while one is set up or runs,
    // then 1 (path) or 0 (none).
    int GetStatus() const;
    bool IsRouteActive() const { return m_bRouteActive.load(); }
    // Waits up to iTimeoutMs milliseconds for a started plan task to end;
    // true when none is left.
    bool WaitForPlan(int iTimeoutMs);
    // The clock of the trigger's sampling (milliseconds); GetTickCount
    // unless replaced (before the first matching result).
    void SetClock(std::function<long long()> clock) { m_clock = std::move(clock); }

    using CMWork::Run;

protected:
    // One search from the held start place; the plan guard is held. The
    // status: 1 after publishing the path, else 0 with the path empty.
    int Run(bool bUnused);
    // Appends the leg: each link's offset grows by the length held so far,
    // the result's length by the leg's. The plan guard is held.
    void AddRCSingleResult(RCResult* pLeg);

    // The plan guard is held.
    void DeleteMppLocked();
    // Mirrors whether a path is held and its length for the trigger test;
    // the plan guard is held.
    void SyncHeldPath();
    void SetStatus(int iStatus);

    std::vector<RCPlace> m_vecPlace;
    RCCond m_stCond;
    int m_iStatus = RC_STATUS_IDLE;
    RC_ROUT_CALCULATION_RESULT m_stResult;
    MppAlgImp* m_pAlg = nullptr;
    CMThread* m_pThread = nullptr;
    MppConfig m_stConfig;
    std::atomic<bool> m_bRouteActive{false};

private:
    MppCalculationImp(const MppCalculationImp&) = delete;
    MppCalculationImp& operator=(const MppCalculationImp&) = delete;

    // Serialises plans, deletions and their publications (m_stResult,
    // m_pAlg). Taken before m_mtxState.
    std::mutex m_mtxPlan;
    // Guards the places, the status, the sampling, the held-path mirror and
    // the pending task count.
    mutable std::mutex m_mtxState;
    std::condition_variable m_cvTaskDone;
    int m_iPendingTasks = 0;
    bool m_bPathHeld = false;
    double m_dPathLength = 0;
    // The trigger's sample: point, time (ms) and metres moved since the
    // last plan was triggered.
    CMPoint m_stLastSample;
    long long m_llLastSampleTick = 0;
    double m_dMovedDis = 0;
    std::function<long long()> m_clock;
};
