#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "Common/CMObservable.h"
#include "Common/CMWork.h"
#include "MapMatching/MMRecords.h"
#include "RouteCalculation/IRCAlgImp.h"
#include "RouteCalculation/RCConfig.h"
#include "RouteCalculation/RCHaAStarAlgImp.h"
#include "RouteCalculation/RCResult.h"

class CMThread;

// The route-calculation service, one per process. It plans a route from a
// list of places on request, keeps the route and its places, publishes every
// new or deleted route (type CM_OBSERVABLE_RC_RESULT, a pointer to its
// RC_ROUT_CALCULATION_RESULT) to its observers, follows the map matcher's
// results to mark places passed, and plans again from the vehicle's position
// on a pool task "RouteCalculation" when the vehicle leaves the route.
//
// Threads: requests run on the caller's thread (the window's), matching
// results arrive on the matcher's worker, a reroute plans on a pool thread.
// Locking:
// - m_mtxPlan serialises every plan and every deletion with its
//   publication: the result is changed and handed to observers only under
//   it, so an observer reads a result nobody changes meanwhile. A plan that
//   comes while another runs waits for it.
// - m_mtxState guards the places, the criterion, the status and the reroute
//   task's bookkeeping for short moments. It is never held while a place is
//   matched, a search runs or observers are called.
// - Whether the destination is passed is mirrored in an atomic flag that
//   RC_IsArrivedDest reads; the matcher asks it with its own lock held.
class RCRouteCalculation : public CMObservable, public CMObserver, public CMWork
{
public:
    RCRouteCalculation();
    // Waits for a reroute task still running, then frees the searches and
    // the route's legs.
    ~RCRouteCalculation() override;

    // Reads <exe dir>/config/rcconfig.ini (missing: the defaults and one
    // error line in the "RC" log) and builds the link-level search. 0.
    int Initialize();
    // Attaches an observer of route results. 0.
    int SubscribeRCResult(CMObserver* pObserver);

    // Plans a route through the places (start, vias, destination) with the
    // criterion and publishes it on the calling thread: first the emptied
    // result when a route was held, then the new route. bReroute plans the
    // held places again (their matches kept) instead of the given ones.
    // Returns the status (RC_STATUS_*): 0 for an empty place list, before
    // anything is read or published.
    int PlanRoute(const std::vector<RCPlace>& places, const RCCond& cond, bool bReroute);
    // Matching and planning proper, under m_mtxPlan; the status.
    int Run(bool bReroute);
    // Matches the place at NDS level 13 (link with direction, lane link,
    // segment, matched point; written also when it fails). True when matched.
    bool MatchPlace(RCPlace& place);
    // Appends a leg to the result, which takes it; offsets move by the
    // result's length so far. Under m_mtxPlan.
    void AddRCSingleResult(RCResult* pLeg);
    // When a route is held: clears it (and the places when bClearPlaces),
    // then publishes the empty result. Nothing when none is held.
    void DeleteRoute(bool bClearPlaces);
    // Publishes the record to every observer on the calling thread.
    void Notify(void* pData);

    // The observer of map-matching results (type 2): marks places passed,
    // deletes the route at the destination, starts a reroute when off course.
    void Update(CMObservable* pObservable, void* pData) override;
    // True when the result calls for a reroute (not simulating, off course,
    // not arrived, two places or more, no plan running, and the vehicle off
    // place 0's link or segment).
    bool IsNeedReplan(const _MM_MAP_MATCHING_RESULT& result);
    // Makes the vehicle's position the start, keeps the places not passed and
    // starts the task "RouteCalculation"; status 7 and no task when fewer than
    // two places remain.
    void StartReRouteThread(const _MM_MAP_MATCHING_RESULT& result);
    // Plans the held places again; the status.
    int ReRouteCal();
    // The task procedure; pContext is the service. Null.
    static void* RCThreadProc(void* pContext);
    // Marks at most one place passed: the first not passed whose link,
    // direction and matched point (under 2 m) the result meets, when it is
    // place 0 or its predecessor is passed. Passing the destination deletes
    // the route and the places and prints "DeleteRoute".
    void SetRCPlacePassed(const _MM_MAP_MATCHING_RESULT& result);
    // True when two places or more are held and the last one is passed.
    bool IsArrivedDest();

    void SetSimulateDrive(bool bSimulate) { m_bSimulateDrive = bSimulate; }
    bool GetSimulateDriveFlag() const { return m_bSimulateDrive.load(); }
    std::vector<RCPlace> GetRCPlaces();
    unsigned int GetRCCond();
    int GetStatus();
    const RCConfig& GetConfig() const { return m_stConfig; }
    CMObserver* GetObserver4MMResult() { return this; }
    // Reroute tasks handed to the pool so far (for tests and diagnostics).
    unsigned int GetRerouteTaskCount() const { return m_uiRerouteTasks.load(); }
    // Waits until no reroute task is pending or running; false after iTimeoutMs.
    bool WaitRerouteIdle(int iTimeoutMs);

    // The link-level search the settings ask for: with level climbing when
    // UpLevelEnable is set (the default), else the bidirectional (RCAlgType
    // 1) or forward search on level 13 alone. The one place where it is
    // chosen; null never.
    static std::unique_ptr<IRCAlgImp> CreateLinkAlg(const RCConfig& config);

private:
    RCRouteCalculation(const RCRouteCalculation&) = delete;
    RCRouteCalculation& operator=(const RCRouteCalculation&) = delete;

    // DeleteRoute with m_mtxPlan held.
    void DeleteRouteLocked(bool bClearPlaces);
    // IsArrivedDest with m_mtxState held.
    bool IsArrivedLocked() const;
    // Recomputes the arrival flag from m_vecPlace; m_mtxState held.
    void PublishArrivedLocked();
    // The reroute task has ended.
    void RerouteDone();

    std::vector<RCPlace> m_vecPlace;
    RCCond m_stCond;
    int m_iStatus;
    RC_ROUT_CALCULATION_RESULT m_stResult;
    std::unique_ptr<IRCAlgImp> m_pAlg;
    std::unique_ptr<RCHaAStarAlgImp> m_pHaAlg;  // lane-level pass; null without lane data
    CMThread* m_pThread;
    std::atomic<bool> m_bSimulateDrive;
    RCConfig m_stConfig;

    std::mutex m_mtxPlan;
    std::mutex m_mtxState;
    std::condition_variable m_cvReroute;
    bool m_bRerouteActive;  // a reroute task is pending or running; m_mtxState
    // Counts replacements of m_vecPlace (m_mtxState), so that work begun on
    // one set of places never lands on the next.
    unsigned int m_uiPlacesGeneration = 0;
    std::atomic<unsigned int> m_uiRerouteTasks;
};

// The process-wide service, created on first use; after RC_Destroy a new one.
RCRouteCalculation* GetSingleton4RouteCalculation();
