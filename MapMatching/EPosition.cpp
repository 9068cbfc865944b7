/*
 * Polls the CAN receiver for the latest vehicle position, judges it and passes it on to the
 * matcher. Initialize starts the worker, whose MainLoop calls Run over and over. Run takes one
 * copy, the two judging methods store their verdicts from that copy, and the hand-over needs both
 * verdicts and the input switch.
 */
#include "MapMatching/EPosition.h"

#include <cstdlib>

#include "Common/CMPoint.h"
#include "Common/CMSingleton.h"
#include "Common/log/CMLog.h"
#include "MapMatching/MMMapMatching.h"
#include "MapMatching/MMWorker.h"

namespace {

const unsigned int kPassPauseMS = 10;
// A position older (or, for validity, newer) than this is stale.
const int64_t kFreshMS = 999;
// Slower than this is standing still.
const double kMotionSpeed = 1.39;  // m/s

}  // namespace

EPosition* GetSingleton4Position()
{
    return CMSingleton<EPosition>::GetSingletonInstance();
}

EPosition::EPosition(CANReceive* pReceiver) : m_pReceiver(pReceiver)
{
    SetName("EPosition");
    SetThreadProc(&EPosition::MainLoop);
    SetThreadContext(this);
}

EPosition::~EPosition()
{
    // The worker runs on this object's members, so it has to end before they are destroyed.
    StopWorker();
}

void EPosition::StopWorker()
{
    MMStopWorker(m_pThread, m_bWorkerRunning);
}

void EPosition::SetWallClock(MMWallClock clock)
{
    m_clock = std::move(clock);
}

void EPosition::SetPositionSink(std::function<void(const _MM_VEHICLE_POSITION*)> sink)
{
    m_sink = std::move(sink);
}

int EPosition::Initialize()
{
    MMStartWorker(this, m_pThread, m_bWorkerRunning, "position input");
    (m_pReceiver != nullptr ? m_pReceiver : GetSingleton4CANReceive())->Initialize();
    return 0;
}

void* EPosition::MainLoop(void* pContext)
{
    EPosition* pThis = static_cast<EPosition*>(pContext);
    if (pThis == nullptr)
        return nullptr;
    MMWorkerLoop(pThis->m_pThread, pThis->m_bWorkerRunning, kPassPauseMS, [pThis] { pThis->Run(); });
    return nullptr;
}

int64_t EPosition::Now() const
{
    return m_clock ? m_clock() : MMWallClockMS();
}

int EPosition::Run()
{
    m_stPosition = (m_pReceiver != nullptr ? m_pReceiver : GetSingleton4CANReceive())->GetCurVehicleInfo();
    // The same record is polled many times; comparing stamps makes a new one count once towards
    // the refusal log. A stamp of 0 equals the initial m_llLastSeen and is not looked at here.
    if (m_stPosition.m_llTimestamp != m_llLastSeen)
    {
        m_llLastSeen = m_stPosition.m_llTimestamp;
        unsigned nHeld = 0;
        if (IsValidCoord(m_stPosition.m_stPoint))
            m_refusals.Reset();
        else if (m_refusals.Allow(nHeld))
            LOG4CPLUS_WARN_FMT(GetSubLogger("MM"),
                               "position input: position (%g, %g) refused: no coordinates inside longitude 73.66 to "
                               "135.05, latitude 3.86 to 53.55 (%u more refused since the last line)",
                               m_stPosition.m_stPoint.getX(), m_stPosition.m_stPoint.getY(), nHeld);
    }
    // Judged again on every pass, even for an unchanged record, because its age grows: a stamp of
    // 5000 is still fresh at 5999 and stale at 6000.
    GpsInfoIsVaild();
    IsMotion();
    if (m_bPositionModel.load() && m_bValid.load() && m_bMotion.load())
    {
        if (m_sink)
            m_sink(&m_stPosition);
        else
            GetSingleton4MapMatching()->SetVehiclePosition(&m_stPosition);
    }
    return 0;
}

bool EPosition::GpsInfoIsVaild()
{
    const int64_t llAge = Now() - m_stPosition.m_llTimestamp;
    m_bValid = IsValidCoord(m_stPosition.m_stPoint) && std::llabs(llAge) <= kFreshMS;
    return m_bValid.load();
}

bool EPosition::IsMotion()
{
    const int64_t llAge = Now() - m_stPosition.m_llTimestamp;
    // The age is tested on one side only: a stamp 3000 ms ahead gives -3000 and can still count as
    // motion, but GpsInfoIsVaild rejects it and so blocks the hand-over.
    m_bMotion = IsValidCoord(m_stPosition.m_stPoint) && m_stPosition.m_fSpeed > kMotionSpeed && llAge <= kFreshMS;
    return m_bMotion.load();
}
