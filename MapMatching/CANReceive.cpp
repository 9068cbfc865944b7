#include "MapMatching/CANReceive.h"

#include <sys/time.h>

#include "Common/CMSingleton.h"
#include "Common/CMSleep.h"
#include "Common/CMThread.h"
#include "Common/CMThreadPool.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/log/CMLog.h"
#include "MapMatching/CANProcess.h"

namespace {

const unsigned int kPassPauseMS = 1;

// Frames whose data length is below the bytes their values use, or above 8.
template <class Codec>
bool FitsCodec(const can_frame& frame)
{
    static const int s_iUsed = Codec::UsedBytes();
    return frame.can_dlc >= s_iUsed && frame.can_dlc <= CAN_MAX_DLEN;
}

}  // namespace

int64_t MMWallClockMS()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

CANReceive* GetSingleton4CANReceive()
{
    return CMSingleton<CANReceive>::GetSingletonInstance();
}

CANReceive::CANReceive()
{
    SetName("ECANReceive");
    SetThreadProc(&CANReceive::CANMainLoop);
    SetThreadContext(this);
}

CANReceive::~CANReceive()
{
    if (m_bWorkerRunning.load() && m_pThread != nullptr)
        m_pThread->Stop();
    m_pThread = nullptr;
}

void CANReceive::SetWallClock(MMWallClock clock)
{
    m_clock = std::move(clock);
}

void CANReceive::SetCanUsedSwitch(std::function<bool()> canUsed)
{
    m_canUsed = std::move(canUsed);
}

int CANReceive::Initialize()
{
    const bool bUsed = m_canUsed ? m_canUsed() : GetSingleton4CommonCan()->zevra_UseCan();
    if (!bUsed)
    {
        LOG4CPLUS_INFO(GetSubLogger("MM"), "CAN is not used: no CAN receiver");
        return -1;
    }
    if (m_bWorkerRunning.load())
        return -1;
    m_bWorkerRunning = true;
    if (GetSingleton4ThreadPool()->ExecuteTask(this, m_pThread) != 0)
    {
        m_bWorkerRunning = false;
        m_pThread = nullptr;
        LOG4CPLUS_ERROR(GetSubLogger("MM"), "CAN receiver: the worker ECANReceive could not be started");
        return -1;
    }
    return 0;
}

void* CANReceive::CANMainLoop(void* pContext)
{
    CANReceive* pThis = static_cast<CANReceive*>(pContext);
    if (pThis == nullptr)
        return nullptr;
    while (pThis->m_pThread != nullptr && !pThis->m_pThread->IsTerminate())
    {
        pThis->ReceiveCan();
        SleepMS(kPassPauseMS);
    }
    pThis->m_bWorkerRunning = false;
    return nullptr;
}

int CANReceive::ReceiveCan()
{
    CommonCan* pCan = GetSingleton4CommonCan();
    canBusElem elem;
    elem.fd = pCan->GetCanFd();
    if (pCan->zevra_CANReceive(&elem) != CAN_BUS_FRAME_BYTES)
        return 0;
    if (!Decode(elem.frame))
        return 0;
    if ((m_stCanPosition.m_ucMask & m_ucRequiredMask) == m_ucRequiredMask)
        Complete();
    return 0;
}

bool CANReceive::Decode(const can_frame& frame)
{
    bool bFits = true;
    switch (frame.can_id)
    {
    case CAN_GPSTIME::kId:
        if ((bFits = FitsCodec<CAN_GPSTIME>(frame)))
            m_stCanPosition.m_ucMask |= CAN_BIT_GPSTIME;
        break;
    case CAN_INSStatus::kId:
        if ((bFits = FitsCodec<CAN_INSStatus>(frame)))
        {
            CAN_INSStatus codec;
            codec.zevra_CanMsgFromBuf(frame);
            m_stCanPosition.m_iStatus = codec.m_ucPosStatus;
            m_stCanPosition.m_ucMask |= CAN_BIT_INSSTATUS;
        }
        break;
    case CAN_POSHorizontal::kId:
        if ((bFits = FitsCodec<CAN_POSHorizontal>(frame)))
        {
            CAN_POSHorizontal codec;
            codec.zevra_CanMsgFromBuf(frame);
            m_stCanPosition.m_dLatitude = codec.m_uiLatitude * 1e-7;
            m_stCanPosition.m_dLongitude = codec.m_uiLongitude * 1e-7;
            m_stCanPosition.m_ucMask |= CAN_BIT_POSHORIZONTAL;
        }
        break;
    case CAN_POSAltitude::kId:
        if ((bFits = FitsCodec<CAN_POSAltitude>(frame)))
            m_stCanPosition.m_ucMask |= CAN_BIT_POSALTITUDE;
        break;
    case CAN_GroundCoordSpeed::kId:
        if ((bFits = FitsCodec<CAN_GroundCoordSpeed>(frame)))
        {
            CAN_GroundCoordSpeed codec;
            codec.zevra_CanMsgFromBuf(frame);
            m_stCanPosition.m_fSpeed = static_cast<float>(codec.m_usSpeed * 0.01);
            m_stCanPosition.m_ucMask |= CAN_BIT_GROUNDCOORDSPEED;
        }
        break;
    case CAN_Attitude::kId:
        if ((bFits = FitsCodec<CAN_Attitude>(frame)))
        {
            CAN_Attitude codec;
            codec.zevra_CanMsgFromBuf(frame);
            m_stCanPosition.m_fHeading = static_cast<float>(codec.m_usHeading * 0.01);
            m_stCanPosition.m_ucMask |= CAN_BIT_ATTITUDE;
        }
        break;
    default:
        return false;
    }
    if (!bFits)
    {
        // Logged on the first and then on every 1000th, so that a broken
        // sender does not flood the log.
        const uint64_t n = m_nMalformed.fetch_add(1) + 1;
        if (n % 1000 == 1)
            LOG4CPLUS_WARN_FMT(GetSubLogger("MM"),
                               "CAN receiver: frame 0x%X with data length %d skipped (%llu skipped so far)",
                               static_cast<unsigned>(frame.can_id), static_cast<int>(frame.can_dlc),
                               static_cast<unsigned long long>(n));
    }
    return bFits;
}

void CANReceive::Complete()
{
    m_stCanPosition.m_ucMask = 0;
    const int64_t llNow = m_clock ? m_clock() : MMWallClockMS();
    CMAutoMutex guard(m_mtxPosition);
    const CMPoint point(m_stCanPosition.m_dLongitude, m_stCanPosition.m_dLatitude);
    m_stPosition.m_stPoint = point;
    m_stPosition.m_stOriPoint = point;
    m_stPosition.m_fSpeed = m_stCanPosition.m_fSpeed;
    m_stPosition.m_fHeading = m_stCanPosition.m_fHeading;
    m_stPosition.m_iStatus = m_stCanPosition.m_iStatus;
    m_stPosition.m_llTimestamp = llNow;
}

_MM_VEHICLE_POSITION CANReceive::GetCurVehicleInfo()
{
    CMAutoMutex guard(m_mtxPosition);
    return m_stPosition;
}
