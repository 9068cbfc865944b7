#pragma once

#include <atomic>
#include <functional>

#include "Common/CMWork.h"
#include "Common/log/CMLogThrottle.h"
#include "MapMatching/CANReceive.h"
#include "MapMatching/MMRecords.h"

class CMThread;

// The position validator, pool worker "EPosition". Every 10 ms it copies the
// receiver's last CAN position, judges whether it is valid (inside the
// accepted coordinate box and at most 999 ms from now either way) and whether
// the vehicle moves (inside the box, faster than 1.39 m/s, and at most 999 ms
// old; a time stamp ahead of now counts as fresh), and, while live input is
// on, hands a valid moving position to the matcher. The same position is
// handed in on every pass while it stays fresh. A new position whose
// coordinates are no numbers or lie outside the box is refused with a log
// line: at once for the first of a run of them, then at most one a second.
//
// Threads: the verdicts are written by the worker and the switch by the GUI
// thread; all three are atomic. The clock, the receiver and the hand-over
// are set before Initialize.
class EPosition : public CMWork
{
public:
    // pReceiver: where positions come from; null for the receiver singleton.
    explicit EPosition(CANReceive* pReceiver = nullptr);
    // Stops a running worker (after the pool's shut-down it has ended).
    ~EPosition() override;

    // Starts "EPosition" on the common pool, then the receiver's Initialize
    // (its result ignored: without CAN no receiver runs). 0.
    int Initialize();
    int Begin() { return 0; }
    int Stop() { return 0; }
    int Pause() { return 0; }
    int Resume() { return 0; }
    int Receive() { return 0; }

    // One pass (hides CMWork::Run, which the pool calls): copy, judge, hand
    // in. 0.
    int Run();
    // Compute and store the verdicts of the copied position.
    bool GpsInfoIsVaild();
    bool IsMotion();

    bool GetGpsInfoIsVaild() const { return m_bValid.load(); }
    bool GetMotionStatus() const { return m_bMotion.load(); }
    bool GetPositioModel() const { return m_bPositionModel.load(); }
    // Switches live position input on (the start-up state) or off.
    void SetPositionModel(bool bOn) { m_bPositionModel = bOn; }

    // The worker procedure: Run, then 10 ms of sleep, until the thread is
    // told to stop. pContext is the validator.
    static void* MainLoop(void* pContext);
    // Stops the worker while it runs; nothing once it has ended.
    void StopWorker();

    // Replace the wall clock and the hand-over (by default the matcher's
    // SetVehiclePosition); call before Initialize. Null restores the default.
    void SetWallClock(MMWallClock clock);
    void SetPositionSink(std::function<void(const _MM_VEHICLE_POSITION*)> sink);

private:
    EPosition(const EPosition&) = delete;
    EPosition& operator=(const EPosition&) = delete;

    int64_t Now() const;

    CMThread* m_pThread = nullptr;
    _MM_VEHICLE_POSITION m_stPosition;
    std::atomic<bool> m_bValid{false};
    std::atomic<bool> m_bMotion{false};
    std::atomic<bool> m_bPositionModel{true};

    std::atomic<bool> m_bWorkerRunning{false};
    CANReceive* m_pReceiver;
    MMWallClock m_clock;
    std::function<void(const _MM_VEHICLE_POSITION*)> m_sink;
    // The time stamp of the last position looked at, and the log of refused
    // ones (a valid position ends a run of them).
    int64_t m_llLastSeen = 0;
    CMLogThrottle m_refusals;
};

// The process-wide validator, created on first use; MM_Destroy deletes it.
EPosition* GetSingleton4Position();
