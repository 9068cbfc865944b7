#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "Common/CMMutex.h"
#include "Common/CMWork.h"
#include "MapMatching/MMRecords.h"

class CMThread;

// Milliseconds of the wall clock since 1970-01-01: seconds x 1000 plus
// microseconds / 1000.
int64_t MMWallClockMS();
// A source of wall-clock milliseconds (MMWallClockMS unless a test sets one).
typedef std::function<int64_t()> MMWallClock;

// The bit each vehicle-signal frame sets in the accumulator's mask.
enum CAN_FRAME_BIT : uint8_t
{
    CAN_BIT_GPSTIME = 0x01,           // 0x320
    CAN_BIT_INSSTATUS = 0x02,         // 0x323
    CAN_BIT_POSHORIZONTAL = 0x04,     // 0x324
    CAN_BIT_POSALTITUDE = 0x08,       // 0x325
    CAN_BIT_GROUNDCOORDSPEED = 0x10,  // 0x327
    CAN_BIT_ATTITUDE = 0x20,          // 0x32A
};

// The values gathered from the frames since the last completed position.
struct _CAN_POSITION_
{
    double m_dLatitude = 0;   // degrees: the unsigned 32-bit value x 1e-7
    double m_dLongitude = 0;  // degrees: the unsigned 32-bit value x 1e-7
    float m_fHeading = 0;     // degrees clockwise from north, 0 .. 655.35
    float m_fSpeed = 0;       // m/s
    int32_t m_iStatus = 0;    // positioning status byte
    uint8_t m_ucMask = 0;     // CAN_FRAME_BIT of each frame received since
};

// The CAN receiver, pool worker "ECANReceive". It reads one frame per pass
// from the CAN socket of CommonCan, decodes the vehicle-signal frames into
// its accumulator and, each time the status, horizontal position, speed and
// heading frames have all arrived, completes a position stamped with the
// wall clock. Other identifiers are ignored; a frame shorter than its values
// (or longer than 8 bytes) is skipped and logged.
//
// Threads: the worker alone touches the accumulator; the completed position
// is written and copied (GetCurVehicleInfo) under m_mtxPosition. The clock
// and the CAN-used switch are set before Initialize.
class CANReceive : public CMWork
{
public:
    CANReceive();
    // Stops a running worker (after the pool's shut-down it has ended).
    ~CANReceive() override;

    // When CAN is used (CommonCan::zevra_UseCan unless a switch was set),
    // starts "ECANReceive" on the common pool and returns 0. -1 and nothing
    // started when CAN is not used, the worker runs already, or the pool
    // refuses it (logged).
    int Initialize();
    int Begin() { return 0; }
    int Stop() { return 0; }
    int Pause() { return 0; }
    int Resume() { return 0; }

    // One pass: reads one frame (waiting up to the socket's receive
    // time-out), decodes it and completes a position when the required
    // frames are in. A time-out, error or short read decodes nothing. 0.
    int ReceiveCan();
    int RunCANReceive() { return ReceiveCan(); }

    // A copy of the last completed position (the default position before
    // the first), taken under m_mtxPosition.
    _MM_VEHICLE_POSITION GetCurVehicleInfo();

    // The worker procedure: ReceiveCan, then 1 ms of sleep, until the
    // thread is told to stop. pContext is the receiver.
    static void* CANMainLoop(void* pContext);

    // Replace the wall clock and the CAN-used switch (tests); call before
    // Initialize. A null function restores the default.
    void SetWallClock(MMWallClock clock);
    void SetCanUsedSwitch(std::function<bool()> canUsed);

    // Frames skipped as malformed since construction.
    uint64_t GetMalformedCount() const { return m_nMalformed.load(); }

private:
    CANReceive(const CANReceive&) = delete;
    CANReceive& operator=(const CANReceive&) = delete;

    // Decodes a frame into the accumulator. False for an identifier that is
    // no vehicle signal or a frame too short for its values.
    bool Decode(const struct can_frame& frame);
    // Clears the mask and publishes the accumulator as the position.
    void Complete();

    CMThread* m_pThread = nullptr;
    _MM_VEHICLE_POSITION m_stPosition;
    uint8_t m_ucRequiredMask = CAN_BIT_INSSTATUS | CAN_BIT_POSHORIZONTAL | CAN_BIT_GROUNDCOORDSPEED |
                               CAN_BIT_ATTITUDE;
    CMMutex m_mtxPosition;

    _CAN_POSITION_ m_stCanPosition;
    std::atomic<bool> m_bWorkerRunning{false};
    std::atomic<uint64_t> m_nMalformed{0};
    MMWallClock m_clock;
    std::function<bool()> m_canUsed;
};

// The process-wide receiver, created on first use. The engine never deletes
// it (the common library closes the CAN socket at shut-down).
CANReceive* GetSingleton4CANReceive();
