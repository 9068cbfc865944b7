#include "RouteCalculation/MppCalculationImp.h"

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>

#include "Common/CMPath.h"
#include "Common/CMThread.h"
#include "Common/CMThreadPool.h"
#include "Common/CMTime.h"
#include "Common/log/CMTracer.h"
#include "RouteCalculation/MppAlgImp.h"

namespace {

constexpr unsigned char kMppLevel = 13;
// Milliseconds between two samples of the trigger.
constexpr long long kSampleIntervalMs = 500;
// Metres per second above which the first plan starts.
constexpr float kFirstPlanSpeed = 0.5f;

}  // namespace

MppCalculationImp::MppCalculationImp() : m_clock([] { return GetTickCount(); })
{
    m_nType = CM_OBSERVABLE_MPP_RESULT;
    // Time with turn penalties: the path a driver would most likely take.
    m_stCond.m_uiCond = RC_COND_RECOMMEND;
}

MppCalculationImp::~MppCalculationImp()
{
    {
        std::unique_lock<std::mutex> state(m_mtxState);
        m_cvTaskDone.wait(state, [this] { return m_iPendingTasks == 0; });
    }
    std::lock_guard<std::mutex> plan(m_mtxPlan);
    delete m_pAlg;
    m_pAlg = nullptr;
    m_stResult.clear();
    DetachAll();
}

int MppCalculationImp::Initialize()
{
    std::string strExeDir;
    GetExePath(strExeDir);
    MppConfig config;
    config.LoadConfig(strExeDir + "/config/mppconfig.ini");

    std::lock_guard<std::mutex> plan(m_mtxPlan);
    {
        std::lock_guard<std::mutex> state(m_mtxState);
        m_stConfig = config;
    }
    delete m_pAlg;
    m_pAlg = nullptr;
    if (config.GetEnableFlag() && config.GetMppAlgType() == 0)
        m_pAlg = new MppAlgImp(kMppLevel, config.GetMppSearchDis());
    return 0;
}

int MppCalculationImp::SubscribeMppResult(CMObserver* pObserver)
{
    Attach(pObserver);
    return 0;
}

int MppCalculationImp::GetStatus() const
{
    std::lock_guard<std::mutex> state(m_mtxState);
    return m_iStatus;
}

void MppCalculationImp::SetStatus(int iStatus)
{
    std::lock_guard<std::mutex> state(m_mtxState);
    m_iStatus = iStatus;
}

bool MppCalculationImp::WaitForPlan(int iTimeoutMs)
{
    std::unique_lock<std::mutex> state(m_mtxState);
    return m_cvTaskDone.wait_for(state, std::chrono::milliseconds(iTimeoutMs),
                                 [this] { return m_iPendingTasks == 0; });
}

void MppCalculationImp::Notify(void* pRecord)
{
    SetChanged();
    CMObservable::Notify(pRecord);
}

void MppCalculationImp::Update(CMObservable* pObservable, void* pRecord)
{
    if (pObservable == nullptr || pRecord == nullptr)
        return;
    if (pObservable->GetType() == CM_OBSERVABLE_MM_RESULT)
    {
        _MM_MAP_MATCHING_RESULT result = *static_cast<const _MM_MAP_MATCHING_RESULT*>(pRecord);
        result.m_stLinkKey.m_usOrdinal = 0;
        if (IsNeedPlanMpp(result))
            StartMppThread(result);
    }
    else if (pObservable->GetType() == CM_OBSERVABLE_RC_RESULT)
    {
        const auto* pRoute = static_cast<const RC_ROUT_CALCULATION_RESULT*>(pRecord);
        m_bRouteActive.store(pRoute->IsExistRoute() || pRoute->m_vecPlace.size() > 1);
    }
}

// Off, or a route active: the path goes (waiting for a plan that runs).
// A plan set up or running: no. The first plan starts once the vehicle
// moves faster than 0.5 m/s. Afterwards the vehicle is sampled at most
// every 500 ms and the metres between samples add up (an unknown distance
// adds nothing): with a path held, a new plan starts once the vehicle has
// moved as far as the path reaches beyond SearchDis (never for a path that
// ended short of it); without one, after a plan that found nothing, once
// the vehicle is on another link than the start place's. The sum restarts
// with each plan triggered.
bool MppCalculationImp::IsNeedPlanMpp(const _MM_MAP_MATCHING_RESULT& result)
{
    bool bDelete = false;
    {
        std::lock_guard<std::mutex> state(m_mtxState);
        if (!m_stConfig.GetEnableFlag() || m_bRouteActive.load())
        {
            // A route replaces the prediction; once it has ended, the next
            // plan starts afresh as the first one does (the last plan's
            // place would otherwise keep every later plan from starting).
            if (m_bRouteActive.load() && m_iStatus != RC_STATUS_PLANNING)
                m_vecPlace.clear();
            if (!m_bPathHeld && m_iStatus != RC_STATUS_PLANNING)
                return false;
            bDelete = true;
        }
    }
    if (bDelete)
    {
        DeleteMpp();
        return false;
    }

    std::lock_guard<std::mutex> state(m_mtxState);
    if (m_iStatus == RC_STATUS_PLANNING)
        return false;
    const long long llNow = m_clock();
    const CMPoint& cur = result.m_stMatchedPoint;
    bool bNeed = false;
    if (m_vecPlace.empty() && result.m_fSpeed > kFirstPlanSpeed)
    {
        m_stLastSample = cur;
        m_llLastSampleTick = llNow;
        bNeed = true;
    }
    else if (llNow - m_llLastSampleTick > kSampleIntervalMs && m_stLastSample.getX() > 0.1)
    {
        const double dStep = cur.Distance(m_stLastSample);
        if (dStep > 0.0)
            m_dMovedDis += dStep;
        if (m_bPathHeld)
        {
            const double dBeyond = m_dPathLength - m_stConfig.GetMppSearchDis();
            bNeed = dBeyond >= 0.0 && m_dMovedDis >= dBeyond;
        }
        else
        {
            bNeed = m_iStatus == RC_STATUS_FAILED && !m_vecPlace.empty() &&
                    result.m_stLinkKey != m_vecPlace.front().m_stLinkKey.m_stKey;
        }
        m_stLastSample = cur;
        m_llLastSampleTick = llNow;
    }
    if (bNeed)
        m_dMovedDis = 0.0;
    return bNeed;
}

void MppCalculationImp::StartMppThread(const _MM_MAP_MATCHING_RESULT& result)
{
    std::lock_guard<std::mutex> state(m_mtxState);
    m_iStatus = RC_STATUS_PLANNING;
    RCPlace place;
    place.m_uiType = RC_PLACE_START;
    place.m_stPoint = result.m_stMatchedPoint;
    place.m_fHeading = result.m_fHeading;
    place.m_iSegment = result.m_iSegment;
    place.m_stLinkKey = RC_LINK_KEY(result.m_stLinkKey, true);
    m_vecPlace.assign(1, place);

    SetName("MppCalculation");
    SetThreadProc(&MppCalculationImp::MppThreadProc);
    SetThreadContext(this);
    ++m_iPendingTasks;
    // The task reads m_pThread under the state guard held here, so it sees
    // the slot filled.
    if (GetSingleton4ThreadPool()->ExecuteTask(this, m_pThread) != 0)
    {
        // The pool is closing: nothing will plan.
        --m_iPendingTasks;
        m_iStatus = RC_STATUS_FAILED;
        m_cvTaskDone.notify_all();
    }
}

void* MppCalculationImp::MppThreadProc(void* pContext)
{
    auto* pSelf = static_cast<MppCalculationImp*>(pContext);
    if (pSelf == nullptr)
        return nullptr;
    CMThread* pThread = nullptr;
    {
        std::lock_guard<std::mutex> state(pSelf->m_mtxState);
        pThread = pSelf->m_pThread;
    }
    if (pThread != nullptr && !pThread->IsTerminate())
        pSelf->PlanMpp();
    else
        pSelf->SetStatus(RC_STATUS_FAILED);
    // The last touch of the service: its destructor may go on once the
    // count is down.
    std::lock_guard<std::mutex> state(pSelf->m_mtxState);
    --pSelf->m_iPendingTasks;
    pSelf->m_cvTaskDone.notify_all();
    return nullptr;
}

int MppCalculationImp::PlanMpp()
{
    CMTracer trace("MppCalculationImp::PlanMpp");
    int iStatus = RC_STATUS_FAILED;
    double dLength = 0.0;
    {
        std::lock_guard<std::mutex> plan(m_mtxPlan);
        SetStatus(RC_STATUS_PLANNING);
        DeleteMppLocked();
        iStatus = Run(false);
        dLength = m_stResult.m_dLength;
        SetStatus(iStatus);
    }
    std::ostringstream line;
    line.copyfmt(std::cout);
    line << "MPP Length:" << dLength << '\n';
    std::cout << line.str() << std::flush;
    return iStatus;
}

int MppCalculationImp::Run(bool /*bUnused*/)
{
    if (m_pAlg == nullptr)
        return RC_STATUS_FAILED;
    std::vector<RCPlace> vecPlace;
    {
        std::lock_guard<std::mutex> state(m_mtxState);
        vecPlace = m_vecPlace;
    }
    m_stResult.m_vecPlace = vecPlace;
    RCResult* pLeg = new RCResult();
    if (!vecPlace.empty())
        pLeg->m_stStart = vecPlace.front();
    pLeg->m_stCond = m_stCond;

    int iStatus = RC_STATUS_FAILED;
    if (m_pAlg->Init(vecPlace, m_stCond, true))
        iStatus = m_pAlg->RoutePlan(pLeg) ? RC_STATUS_SUCCESS : RC_STATUS_FAILED;
    if (iStatus != RC_STATUS_SUCCESS)
    {
        m_stResult.clear();
        delete pLeg;
        SyncHeldPath();
        m_pAlg->UnLoadMap();
        return iStatus;
    }
    AddRCSingleResult(pLeg);
    m_stResult.m_uiStatus = RC_STATUS_SUCCESS;
    SyncHeldPath();
    {
        CMTracer trace("MppCalculationImp::Notify");
        Notify(&m_stResult);
    }
    {
        CMTracer trace("MppCalculationImp::UnLoadMap");
        m_pAlg->UnLoadMap();
    }
    return RC_STATUS_SUCCESS;
}

void MppCalculationImp::AddRCSingleResult(RCResult* pLeg)
{
    if (pLeg == nullptr)
        return;
    for (RCResultLink* pLink : pLeg->m_vecLink)
    {
        if (pLink != nullptr)
            pLink->m_fOffset = static_cast<float>(static_cast<double>(pLink->m_fOffset) + m_stResult.m_dLength);
    }
    m_stResult.m_vecResult.push_back(pLeg);
    m_stResult.m_dLength += pLeg->m_dLength;
}

void MppCalculationImp::DeleteMpp()
{
    std::lock_guard<std::mutex> plan(m_mtxPlan);
    DeleteMppLocked();
}

void MppCalculationImp::DeleteMppLocked()
{
    if (!m_stResult.IsExistRoute())
        return;
    m_stResult.clear();
    SyncHeldPath();
    Notify(&m_stResult);
}

void MppCalculationImp::SyncHeldPath()
{
    std::lock_guard<std::mutex> state(m_mtxState);
    m_bPathHeld = m_stResult.IsExistRoute();
    m_dPathLength = m_stResult.m_dLength;
}
