/*
 * Turns single CAN frames into complete vehicle positions on a pool worker. Each pass reads one
 * frame, Decode picks the codec by identifier, and Take stores the wanted values in the
 * accumulator and sets that frame's bit. Once the required bits are all set, Complete copies the
 * accumulator into the position that other threads fetch. Frames may arrive in any order, and a
 * repeated one overwrites its earlier values.
 */
#include "MapMatching/CANReceive.h"

#include <sys/time.h>

#include "Common/CMSingleton.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/log/CMLog.h"
#include "MapMatching/CANProcess.h"
#include "MapMatching/MMWorker.h"

namespace {

const unsigned int kPassPauseMS = 1;

// Decodes a frame of the codec's kind, hands the values to apply and marks
// the frame's bit. False, and nothing changed, when the frame's data length
// is below the bytes the values use, or above 8.
template <class Codec, class Apply>
bool Take(const can_frame& frame, uint8_t ucBit, _CAN_POSITION_& acc, Apply apply)
{
    // Computed once per codec type from its field list: 3 for CAN_INSStatus, 8 for
    // CAN_POSHorizontal.
    static const int s_iUsed = Codec::UsedBytes();
    if (frame.can_dlc < s_iUsed || frame.can_dlc > CAN_MAX_DLEN)
        return false;
    Codec codec;
    codec.zevra_CanMsgFromBuf(frame);
    apply(codec);
    acc.m_ucMask |= ucBit;
    return true;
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
    // Only name, procedure and context are set here; the thread starts in Initialize. The context
    // comes back as pContext in CANMainLoop.
    SetName("ECANReceive");
    SetThreadProc(&CANReceive::CANMainLoop);
    SetThreadContext(this);
}

CANReceive::~CANReceive()
{
    // The loop uses this object's members, so the worker has to end before they are destroyed.
    MMStopWorker(m_pThread, m_bWorkerRunning);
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
    // An installed switch decides alone; CommonCan is then not asked.
    const bool bUsed = m_canUsed ? m_canUsed() : GetSingleton4CommonCan()->zevra_UseCan();
    if (!bUsed)
    {
        LOG4CPLUS_INFO(GetSubLogger("MM"), "CAN is not used: no CAN receiver");
        return -1;
    }
    return MMStartWorker(this, m_pThread, m_bWorkerRunning, "CAN receiver");
}

void* CANReceive::CANMainLoop(void* pContext)
{
    CANReceive* pThis = static_cast<CANReceive*>(pContext);
    if (pThis == nullptr)
        return nullptr;
    // The result of ReceiveCan is dropped, so a time-out or failed read does not end the loop.
    MMWorkerLoop(pThis->m_pThread, pThis->m_bWorkerRunning, kPassPauseMS, [pThis] { pThis->ReceiveCan(); });
    return nullptr;
}

int CANReceive::ReceiveCan()
{
    CommonCan* pCan = GetSingleton4CommonCan();
    canBusElem elem;
    // Fetched anew on each pass, so the descriptor is never cached here.
    elem.fd = pCan->GetCanFd();
    if (pCan->zevra_CANReceive(&elem) != CAN_BUS_FRAME_BYTES)
        return 0;
    if (!Decode(elem.frame))
        return 0;
    // The required mask is 0x02 + 0x04 + 0x10 + 0x20 = 0x36. Masking first lets the optional time
    // and altitude bits be set or clear without affecting the test.
    if ((m_stCanPosition.m_ucMask & m_ucRequiredMask) == m_ucRequiredMask)
        Complete();
    return 0;
}

bool CANReceive::Decode(const can_frame& frame)
{
    _CAN_POSITION_& acc = m_stCanPosition;
    bool bFits = true;
    // The whole can_id is compared, including the flag bits SocketCAN keeps at its top, so an
    // extended or remote frame with the same number falls to default.
    switch (frame.can_id)
    {
    case CAN_GPSTIME::kId:
        // The time values are not kept; only the bit records that the frame came.
        bFits = Take<CAN_GPSTIME>(frame, CAN_BIT_GPSTIME, acc, [](const CAN_GPSTIME&) {});
        break;
    case CAN_INSStatus::kId:
        bFits = Take<CAN_INSStatus>(frame, CAN_BIT_INSSTATUS, acc,
                                    [&acc](const CAN_INSStatus& c) { acc.m_iStatus = c.m_ucPosStatus; });
        break;
    case CAN_POSHorizontal::kId:
        bFits = Take<CAN_POSHorizontal>(frame, CAN_BIT_POSHORIZONTAL, acc, [&acc](const CAN_POSHorizontal& c) {
            // A raw value of 399042000 gives 39.9042 degrees.
            acc.m_dLatitude = c.m_uiLatitude * 1e-7;
            acc.m_dLongitude = c.m_uiLongitude * 1e-7;
        });
        break;
    case CAN_POSAltitude::kId:
        bFits = Take<CAN_POSAltitude>(frame, CAN_BIT_POSALTITUDE, acc, [](const CAN_POSAltitude&) {});
        break;
    case CAN_GroundCoordSpeed::kId:
        bFits = Take<CAN_GroundCoordSpeed>(frame, CAN_BIT_GROUNDCOORDSPEED, acc, [&acc](const CAN_GroundCoordSpeed& c) {
            // A raw value of 1250 gives 12.5 m/s.
            acc.m_fSpeed = static_cast<float>(c.m_usSpeed * 0.01);
        });
        break;
    case CAN_Attitude::kId:
        bFits = Take<CAN_Attitude>(frame, CAN_BIT_ATTITUDE, acc, [&acc](const CAN_Attitude& c) {
            acc.m_fHeading = static_cast<float>(c.m_usHeading * 0.01);
        });
        break;
    default:
        // Returns before the malformed count, since a foreign identifier is normal bus traffic.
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
    // Only the mask is cleared; the values stay until overwritten. Every required frame must
    // arrive again before the next position completes, so no position reuses a required value from
    // the one before.
    m_stCanPosition.m_ucMask = 0;
    // Read before the lock is taken, so a replaced clock never runs while readers wait.
    const int64_t llNow = m_clock ? m_clock() : MMWallClockMS();
    CMAutoMutex guard(m_mtxPosition);
    // Longitude is passed first, latitude second.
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
    // The return value is copied before the guard releases the mutex, so a caller never gets a mix
    // of two positions.
    CMAutoMutex guard(m_mtxPosition);
    return m_stPosition;
}
