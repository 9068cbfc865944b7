#include "RouteCalculation/RCRouteCalculation.h"

#include <chrono>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>

#include "Common/CMPath.h"
#include "Common/CMSingleton.h"
#include "Common/CMThread.h"
#include "Common/CMThreadPool.h"
#include "Common/CMTile.h"
#include "Common/log/CMLog.h"
#include "Common/log/CMTracer.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMInterface.h"
#include "RouteCalculation/RCBiDirAStarAlgImp.h"
#include "RouteCalculation/RCBiDirAStarWithUpLevelAlgImp.h"
#include "RouteCalculation/RCHaAStarAlgImp.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCPlaceDirection.h"
#include "RouteCalculation/RCServiceState.h"
#include "RouteCalculation/RCZEVRADataAccess.h"

namespace
{
// Every search starts on this NDS level.
constexpr unsigned char kBaseLevel = 13;
// Start and destination on one link and direction nearer than this (metres)
// are not planned.
constexpr double kTooCloseMetres = 50.0;
// A matching result this near a place's matched point (metres) reaches it.
constexpr double kPassedMetres = 2.0;

// A distance that is known (CMPoint::Distance gives -1 for a point outside
// the map's box) and below the limit.
bool KnownAndBelow(double dDistance, double dLimit)
{
    return dDistance >= 0.0 && dDistance < dLimit;
}

// Standard output carries route points and lengths with 8 decimals from the
// first plan on. Set once: other threads print too.
void UseRouteNotation()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { std::cout << std::fixed << std::setprecision(8); });
}

void PrintPlace(const char* pszLabel, const RCPlace& place)
{
    std::cout << pszLabel << place.m_stPoint.getX() << "," << place.m_stPoint.getY() << std::endl;
}

// What a planned leg costs under the criterion: its length in metres, or
// under the time criteria the seconds its links take at their average speed
// (the default speed of their class where the map gives none).
double LegCost(const RCResult& leg, const RCCond& cond)
{
    if (cond.m_uiCond != RC_COND_RECOMMEND && cond.m_uiCond != RC_COND_TIME)
        return leg.m_dLength;
    RCZEVRADataAccess access(kBaseLevel);
    double dSeconds = 0;
    for (const RCResultLink* pResultLink : leg.m_vecLink)
    {
        if (pResultLink == nullptr)
            continue;
        const MELink* pLink = access.GetLinkByKey(pResultLink->m_stKey);
        if (pLink == nullptr)
        {
            access.LoadMapByTile(CMTile(pResultLink->m_stKey.m_stKey.m_iTileId));
            pLink = access.GetLinkByKey(pResultLink->m_stKey);
        }
        double dSpeed = pLink != nullptr ? pLink->GetAverageSpeed() : 0.0;
        if (dSpeed < 0.1)
            dSpeed = RCZEVRADataAccess::CalAvgSpeedOfLink(pLink);
        dSeconds += pResultLink->m_fLength / (dSpeed / 3.6);
    }
    return dSeconds;
}

// Whether the leg ends driving the destination's link the way the place
// names (a two-way link arrives either way in the link-level search).
bool ArrivesAsNamed(const RCResult& leg, const RCPlace& dest)
{
    if (leg.m_vecLink.empty() || leg.m_vecLink.back() == nullptr)
        return true;
    const RC_LINK_KEY& last = leg.m_vecLink.back()->m_stKey;
    const GeoLineKey& place = dest.m_stLinkKey.m_stKey;
    if (last.m_stKey.m_iTileId != place.m_iTileId || last.m_stKey.m_usIndex != place.m_usIndex)
        return true;
    return last.m_bDir == dest.m_stLinkKey.m_bDir;
}

// Plans the leg from the start to each of the destination's arrival
// candidates with the link-level search and keeps the cheapest leg (the
// first of equal ones) among those that arrive the way their candidate
// names, else among all; pair becomes that leg's start and destination.
// Null when no candidate has a route.
std::unique_ptr<RCResult> PlanCheapestLeg(IRCAlgImp& alg, const RCPlace& start, const std::vector<RCPlace>& dests,
                                          const RCCond& cond, std::vector<RCPlace>& pair)
{
    std::unique_ptr<RCResult> pBest;
    double dBest = 0;
    bool bBestAsNamed = false;
    for (const RCPlace& dest : dests)
    {
        const std::vector<RCPlace> candidate = {start, dest};
        auto pLeg = std::make_unique<RCResult>();
        pLeg->m_stStart = start;
        pLeg->m_stDest = dest;
        pLeg->m_stCond = cond;
        if (!alg.Init(candidate, cond, true) || !alg.RoutePlan(pLeg.get()))
            continue;
        const double dCost = LegCost(*pLeg, cond);
        // A candidate the leg reaches the other way (the place was matched
        // onto the lane of the other direction, on a link open both ways)
        // would give the lanes a destination they cannot arrive at but by
        // turning round.
        const bool bAsNamed = ArrivesAsNamed(*pLeg, dest);
        if (pBest && (bBestAsNamed && !bAsNamed))
            continue;
        if (pBest && bBestAsNamed == bAsNamed && !(dCost < dBest))
            continue;
        pBest = std::move(pLeg);
        dBest = dCost;
        bBestAsNamed = bAsNamed;
        pair = candidate;
    }
    return pBest;
}
}  // namespace

RCRouteCalculation* GetSingleton4RouteCalculation()
{
    return CMSingleton<RCRouteCalculation>::GetSingletonInstance();
}

RCRouteCalculation::RCRouteCalculation()
    : m_iStatus(RC_STATUS_IDLE), m_pThread(nullptr), m_bSimulateDrive(false), m_bRerouteActive(false),
      m_uiRerouteTasks(0)
{
    m_nType = CM_OBSERVABLE_RC_RESULT;
}

RCRouteCalculation::~RCRouteCalculation()
{
    // A reroute task handed to the pool always runs (also when the pool
    // closes), so this wait ends.
    {
        std::unique_lock<std::mutex> state(m_mtxState);
        m_cvReroute.wait(state, [this] { return !m_bRerouteActive; });
    }
    m_pHaAlg.reset();
    m_pAlg.reset();
    m_stResult.clear();
    RCSetArrivedDest(false);
}

std::unique_ptr<IRCAlgImp> RCRouteCalculation::CreateLinkAlg(const RCConfig& config)
{
    const RCAlg eMode = config.GetRCAlgType() == 1 ? RC_ALG_BIDIRECTIONAL : RC_ALG_FORWARD;
    if (config.GetUpLevelEnableFlag())
        return std::make_unique<RCBiDirAStarWithUpLevelAlgImp>(eMode, kBaseLevel, config);
    return std::make_unique<RCBiDirAStarAlgImp>(eMode, kBaseLevel);
}

int RCRouteCalculation::Initialize()
{
    std::lock_guard<std::mutex> plan(m_mtxPlan);
    std::string strExeDir;
    GetExePath(strExeDir);
    RCConfig config;
    config.LoadConfig(strExeDir + "/config/rcconfig.ini");
    m_stConfig = config;
    m_pAlg = CreateLinkAlg(m_stConfig);
    // Lanes are planned only on a map with lane-level data.
    if (DM_IsContainsHAD())
        m_pHaAlg = std::make_unique<RCHaAStarAlgImp>();
    else
        m_pHaAlg.reset();
    return 0;
}

int RCRouteCalculation::SubscribeRCResult(CMObserver* pObserver)
{
    Attach(pObserver);
    return 0;
}

int RCRouteCalculation::PlanRoute(const std::vector<RCPlace>& places, const RCCond& cond, bool bReroute)
{
    if (!bReroute && places.empty())
        return RC_STATUS_FAILED;

    std::lock_guard<std::mutex> plan(m_mtxPlan);
    CMTracer trace("RCRouteCalculation::PlanRoute");
    bool bNothingLeft = false;
    {
        std::lock_guard<std::mutex> state(m_mtxState);
        // A reroute whose places went meanwhile (the destination was passed)
        // has nothing to plan.
        bNothingLeft = bReroute && m_vecPlace.empty();
        m_iStatus = bNothingLeft ? RC_STATUS_IDLE : RC_STATUS_PLANNING;
    }
    if (bNothingLeft)
        return RC_STATUS_FAILED;

    if (m_stResult.IsExistRoute())
        DeleteRouteLocked(!bReroute);

    std::vector<RCPlace> vecPlaces;
    {
        std::lock_guard<std::mutex> state(m_mtxState);
        if (!bReroute)
        {
            m_vecPlace = places;
            m_stCond = cond;
            ++m_uiPlacesGeneration;
            PublishArrivedLocked();
        }
        vecPlaces = m_vecPlace;
    }

    UseRouteNotation();
    if (!vecPlaces.empty())
    {
        PrintPlace("Startplace:", vecPlaces.front());
        for (size_t i = 1; i + 1 < vecPlaces.size(); ++i)
            PrintPlace("Passplace:", vecPlaces[i]);
        PrintPlace("Destplace:", vecPlaces.back());
    }

    const int iStatus = Run(bReroute);
    {
        std::lock_guard<std::mutex> state(m_mtxState);
        m_iStatus = iStatus;
    }
    std::cout << "Route Length:" << m_stResult.m_dLength << std::endl;
    return iStatus;
}

int RCRouteCalculation::Run(bool bReroute)
{
    if (!m_pAlg)
        return RC_STATUS_FAILED;

    std::vector<RCPlace> vecPlaces;
    RCCond cond;
    unsigned int uiGeneration = 0;
    {
        std::lock_guard<std::mutex> state(m_mtxState);
        vecPlaces = m_vecPlace;
        cond = m_stCond;
        uiGeneration = m_uiPlacesGeneration;
    }
    // Writes what matching or planning found back into the held places,
    // while they are still the ones this plan started from.
    auto storePlaces = [&] {
        std::lock_guard<std::mutex> state(m_mtxState);
        if (m_uiPlacesGeneration != uiGeneration || m_vecPlace.size() != vecPlaces.size())
            return;
        for (size_t i = 0; i < vecPlaces.size(); ++i)
        {
            const bool bPassed = m_vecPlace[i].m_bPassed;
            m_vecPlace[i] = vecPlaces[i];
            m_vecPlace[i].m_bPassed = bPassed;
        }
    };

    // Places (other than the first) that arrive the way the route reaches
    // them first: all of a reroute's, whose headings matching dropped.
    std::vector<bool> vecArriveAsReached(vecPlaces.size(), true);
    if (!bReroute)
    {
        CMTracer trace("RCRouteCalculation::MatchPlace");
        for (size_t i = 0; i < vecPlaces.size(); ++i)
        {
            RCPlace& place = vecPlaces[i];
            const float fRequested = place.m_fHeading;
            if (place.m_uiType != RC_PLACE_START)
                place.m_fHeading = 361.0f;
            if (MatchPlace(place))
            {
                // A via place or destination given with a heading arrives the
                // way it points; one without arrives as the route reaches it.
                if (place.m_uiType != RC_PLACE_START && fRequested <= 360.0f)
                {
                    KeepArrivalHeadingDirection(place, fRequested);
                    vecArriveAsReached[i] = false;
                }
                continue;
            }
            int iStatus = RC_STATUS_VIA_UNMATCHED;
            if (i == 0)
                iStatus = RC_STATUS_START_UNMATCHED;
            else if (i + 1 == vecPlaces.size())
                iStatus = RC_STATUS_DEST_UNMATCHED;
            storePlaces();
            m_stResult.clear();
            m_stResult.m_uiStatus = static_cast<unsigned int>(iStatus);
            return iStatus;
        }
        storePlaces();
    }
    else if (!vecPlaces.empty())
    {
        // The vehicle may be matched without a lane (the matcher found no
        // lane near it, or it is on the piece of a link kept in the
        // neighbouring tile): its start takes the nearest lane of the way it
        // drives, as a planned start does, so that the lane-level pass has a
        // lane to start from.
        KeepLaneOfMatchedWay(vecPlaces.front());
        storePlaces();
    }

    // A destination without a heading on a map with lanes can be reached
    // either way along its street: each leg goes to the way the route
    // reaches first, not past the place to turn round and come back.
    std::vector<std::vector<RCPlace>> vecArrivals(vecPlaces.size());
    for (size_t i = 1; i < vecPlaces.size(); ++i)
        vecArrivals[i] = vecArriveAsReached[i] ? ArrivalCandidates(vecPlaces[i]) : std::vector<RCPlace>{vecPlaces[i]};

    // Start and destination on one link, driven one way, close together are
    // not planned: whichever way of arriving the match gave the destination,
    // when one of its ways is the start's.
    if (vecPlaces.size() == 2)
    {
        for (const RCPlace& dest : vecArrivals[1])
        {
            if (vecPlaces[0].m_stLinkKey == dest.m_stLinkKey &&
                KnownAndBelow(vecPlaces[0].m_stMatchedPoint.Distance(dest.m_stMatchedPoint), kTooCloseMetres))
                return RC_STATUS_TOO_CLOSE;
        }
    }

    int iStatus = RC_STATUS_FAILED;
    for (size_t i = 0; i + 1 < vecPlaces.size(); ++i)
    {
        std::vector<RCPlace> pair;
        RCResult* pLeg = PlanCheapestLeg(*m_pAlg, vecPlaces[i], vecArrivals[i + 1], cond, pair).release();
        iStatus = pLeg != nullptr ? RC_STATUS_SUCCESS : RC_STATUS_FAILED;
        if (iStatus != RC_STATUS_SUCCESS)
        {
            m_stResult.clear();
            break;
        }
        // The lane-level pass refines the leg in place. A start without a
        // lane (on a link without lanes its way) starts the lanes where the
        // route first meets some, the leg's start staying where it is; a leg
        // that meets none stays link-level. A failure keeps the leg and ends
        // the plan.
        if (m_pHaAlg)
        {
            std::vector<RCPlace> lanePair = pair;
            const RCPlace roadStart = pLeg->m_stStart;
            bool bLanes = m_pHaAlg->Init(lanePair, cond, true);
            const bool bEntered = !bLanes && EnterFirstLanes(*pLeg, lanePair.front());
            if (bEntered)
                bLanes = m_pHaAlg->Init(lanePair, cond, true);
            if (bLanes)
            {
                m_pHaAlg->SetWholeRouteRst(pLeg);
                if (!m_pHaAlg->RoutePlan(pLeg))
                    iStatus = RC_STATUS_LANE_FAILED;
                if (bEntered)
                    pLeg->m_stStart = roadStart;
            }
        }
        vecPlaces[i] = pLeg->m_stStart;
        vecPlaces[i + 1] = pLeg->m_stDest;
        AddRCSingleResult(pLeg);
        if (iStatus != RC_STATUS_SUCCESS)
            break;
    }
    storePlaces();

    m_stResult.m_uiStatus = static_cast<unsigned int>(iStatus);
    if (m_stResult.IsExistRoute())
    {
        CMTracer trace("RCRouteCalculation::Notify");
        Notify(&m_stResult);
    }
    {
        CMTracer trace("RCRouteCalculation::UnLoadMap");
        if (m_pHaAlg)
            m_pHaAlg->UnLoadMap();
        m_pAlg->UnLoadMap();
    }
    return iStatus;
}

bool RCRouteCalculation::MatchPlace(RCPlace& place)
{
    const _MM_MAP_MATCHING_RESULT result = MM_MapMatching(place.m_stPoint, place.m_fHeading, kBaseLevel, false);
    place.m_stLinkKey = RC_LINK_KEY(result.m_stLinkKey, result.m_bDir);
    place.m_stLaneLinkKey = result.m_stLaneLinkKey;
    place.m_iSegment = result.m_iSegment;
    place.m_stMatchedPoint = result.m_stMatchedPoint;
    if (result.m_bValid)
    {
        KeepLaneOfMatchedWay(place);
        KeepStartHeadingDirection(place);
    }
    return result.m_bValid;
}

void RCRouteCalculation::AddRCSingleResult(RCResult* pLeg)
{
    if (pLeg == nullptr)
        return;
    const double dBase = m_stResult.m_dLength;
    for (RCResultLink* pLink : pLeg->m_vecLink)
    {
        if (pLink == nullptr)
            continue;
        pLink->m_fOffset = static_cast<float>(pLink->m_fOffset + dBase);
        for (RCLaneGroupInfo& group : pLink->m_vecLaneGroup)
        {
            group.m_fOffset = static_cast<float>(group.m_fOffset + dBase);
            m_stResult.m_bLaneData = true;
        }
    }
    m_stResult.m_vecResult.push_back(pLeg);
    m_stResult.m_dLength += pLeg->m_dLength;
    if (m_stResult.m_vecPlace.empty())
        m_stResult.m_vecPlace.push_back(pLeg->m_stStart);
    m_stResult.m_vecPlace.push_back(pLeg->m_stDest);
}

void RCRouteCalculation::DeleteRoute(bool bClearPlaces)
{
    std::lock_guard<std::mutex> plan(m_mtxPlan);
    DeleteRouteLocked(bClearPlaces);
}

void RCRouteCalculation::DeleteRouteLocked(bool bClearPlaces)
{
    if (!m_stResult.IsExistRoute())
        return;
    m_stResult.clear();
    if (bClearPlaces)
    {
        std::lock_guard<std::mutex> state(m_mtxState);
        m_vecPlace.clear();
        ++m_uiPlacesGeneration;
        PublishArrivedLocked();
    }
    Notify(&m_stResult);
}

void RCRouteCalculation::Notify(void* pData)
{
    SetChanged();
    CMObservable::Notify(pData);
}

void RCRouteCalculation::Update(CMObservable* pObservable, void* pData)
{
    if (pObservable == nullptr || pData == nullptr || pObservable->GetType() != CM_OBSERVABLE_MM_RESULT)
        return;
    _MM_MAP_MATCHING_RESULT result = *static_cast<const _MM_MAP_MATCHING_RESULT*>(pData);
    result.m_stLinkKey.m_usOrdinal = 0;
    SetRCPlacePassed(result);
    if (IsNeedReplan(result))
        StartReRouteThread(result);
}

bool RCRouteCalculation::IsNeedReplan(const _MM_MAP_MATCHING_RESULT& result)
{
    if (m_bSimulateDrive.load() || !result.m_bOffCourse)
        return false;
    std::lock_guard<std::mutex> state(m_mtxState);
    if (IsArrivedLocked() || m_vecPlace.size() < 2 || m_iStatus == RC_STATUS_PLANNING)
        return false;
    const RCPlace& start = m_vecPlace.front();
    GeoLineKey key = result.m_stLinkKey;
    key.m_usOrdinal = 0;
    return key != start.m_stLinkKey.m_stKey || result.m_iSegment != start.m_iSegment;
}

void RCRouteCalculation::StartReRouteThread(const _MM_MAP_MATCHING_RESULT& result)
{
    {
        std::lock_guard<std::mutex> state(m_mtxState);
        // One reroute at a time: a task still pending or a plan running
        // (status 2) keeps the places it works on.
        if (m_bRerouteActive || m_iStatus == RC_STATUS_PLANNING)
            return;
        m_iStatus = RC_STATUS_PLANNING;

        // The vehicle as it was matched: its point, the matched link in the
        // direction it drives, lane link, segment and matched point.
        RCPlace start;
        start.m_uiType = RC_PLACE_START;
        start.m_stPoint = result.GetPoint();
        start.m_fHeading = result.m_fHeading;
        start.m_iSegment = result.m_iSegment;
        start.m_stLinkKey = RC_LINK_KEY(result.m_stLinkKey, result.m_bDir);
        start.m_stLaneLinkKey = result.m_stLaneLinkKey;
        start.m_stMatchedPoint = result.m_stMatchedPoint;
        std::vector<RCPlace> vecPlaces = {start};
        for (size_t i = 1; i < m_vecPlace.size(); ++i)
        {
            if (!m_vecPlace[i].m_bPassed)
                vecPlaces.push_back(m_vecPlace[i]);
        }
        m_vecPlace.swap(vecPlaces);
        ++m_uiPlacesGeneration;
        PublishArrivedLocked();
        if (m_vecPlace.size() < 2)
        {
            m_iStatus = RC_STATUS_IDLE;
            return;
        }
        m_bRerouteActive = true;
    }

    SetName("RouteCalculation");
    SetThreadProc(&RCRouteCalculation::RCThreadProc);
    SetThreadContext(this);
    ++m_uiRerouteTasks;
    if (GetSingleton4ThreadPool()->ExecuteTask(this, m_pThread) != 0)
    {
        LOG4CPLUS_ERROR(GetSubLogger("RC"), "route calculation: the reroute task could not be started");
        std::lock_guard<std::mutex> state(m_mtxState);
        m_iStatus = RC_STATUS_IDLE;
        m_bRerouteActive = false;
        m_cvReroute.notify_all();
    }
}

int RCRouteCalculation::ReRouteCal()
{
    RCCond cond;
    {
        std::lock_guard<std::mutex> state(m_mtxState);
        cond = m_stCond;
    }
    return PlanRoute(std::vector<RCPlace>(), cond, true);
}

void* RCRouteCalculation::RCThreadProc(void* pContext)
{
    RCRouteCalculation* pThis = static_cast<RCRouteCalculation*>(pContext);
    if (pThis == nullptr)
        return nullptr;
    CMThread* pThread = pThis->m_pThread;
    if (pThread != nullptr && !pThread->IsTerminate())
        pThis->ReRouteCal();
    pThis->RerouteDone();
    return nullptr;
}

void RCRouteCalculation::RerouteDone()
{
    std::lock_guard<std::mutex> state(m_mtxState);
    if (m_iStatus == RC_STATUS_PLANNING)
        m_iStatus = RC_STATUS_IDLE;  // not planned: the pool was closing
    m_bRerouteActive = false;
    m_cvReroute.notify_all();
}

bool RCRouteCalculation::WaitRerouteIdle(int iTimeoutMs)
{
    std::unique_lock<std::mutex> state(m_mtxState);
    return m_cvReroute.wait_for(state, std::chrono::milliseconds(iTimeoutMs), [this] { return !m_bRerouteActive; });
}

void RCRouteCalculation::SetRCPlacePassed(const _MM_MAP_MATCHING_RESULT& result)
{
    unsigned int uiGeneration = 0;
    {
        std::lock_guard<std::mutex> state(m_mtxState);
        size_t nReached = m_vecPlace.size();
        for (size_t i = 0; i < m_vecPlace.size(); ++i)
        {
            const RCPlace& place = m_vecPlace[i];
            if (place.m_bPassed || result.m_stLinkKey != place.m_stLinkKey.m_stKey ||
                result.m_bDir != place.m_stLinkKey.m_bDir ||
                !KnownAndBelow(result.m_stMatchedPoint.Distance(place.m_stMatchedPoint), kPassedMetres))
                continue;
            if (i == 0 || m_vecPlace[i - 1].m_bPassed)
            {
                nReached = i;
                break;
            }
        }
        if (nReached == m_vecPlace.size())
            return;
        m_vecPlace[nReached].m_bPassed = true;
        PublishArrivedLocked();
        if (nReached == 0 || nReached + 1 < m_vecPlace.size())
            return;
        uiGeneration = m_uiPlacesGeneration;
    }

    // The destination is passed: the route and its places go, unless a new
    // plan replaced the places meanwhile.
    {
        std::lock_guard<std::mutex> plan(m_mtxPlan);
        {
            std::lock_guard<std::mutex> state(m_mtxState);
            if (m_uiPlacesGeneration != uiGeneration)
                return;
        }
        DeleteRouteLocked(true);
        std::cout << "DeleteRoute" << std::endl;
    }
}

bool RCRouteCalculation::IsArrivedDest()
{
    std::lock_guard<std::mutex> state(m_mtxState);
    return IsArrivedLocked();
}

bool RCRouteCalculation::IsArrivedLocked() const
{
    return m_vecPlace.size() >= 2 && m_vecPlace.back().m_bPassed;
}

void RCRouteCalculation::PublishArrivedLocked()
{
    RCSetArrivedDest(IsArrivedLocked());
}

std::vector<RCPlace> RCRouteCalculation::GetRCPlaces()
{
    std::lock_guard<std::mutex> state(m_mtxState);
    return m_vecPlace;
}

unsigned int RCRouteCalculation::GetRCCond()
{
    std::lock_guard<std::mutex> state(m_mtxState);
    return m_stCond.m_uiCond;
}

int RCRouteCalculation::GetStatus()
{
    std::lock_guard<std::mutex> state(m_mtxState);
    return m_iStatus;
}

// The flat interface.

int RC_Initialize()
{
    return GetSingleton4RouteCalculation()->Initialize();
}

int RC_Destroy()
{
    CMSingleton<RCRouteCalculation>::DestroySingletonInstance();
    return 0;
}

int RC_SubscribeRCResult(CMObserver* pObserver)
{
    return GetSingleton4RouteCalculation()->SubscribeRCResult(pObserver);
}

int RC_PlanRoute(std::vector<RCPlace>& places, const RCCond& cond)
{
    return GetSingleton4RouteCalculation()->PlanRoute(places, cond, false);
}

void RC_DeleteRoute()
{
    GetSingleton4RouteCalculation()->DeleteRoute(true);
}

CMObserver* RC_GetObserver4MMResult()
{
    return GetSingleton4RouteCalculation()->GetObserver4MMResult();
}

void RC_SetSimulateDrive(bool bSimulate)
{
    GetSingleton4RouteCalculation()->SetSimulateDrive(bSimulate);
}
