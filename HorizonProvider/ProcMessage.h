#pragma once

#include <atomic>
#include <cstddef>
#include <queue>

#include "Common/CMEvent.h"
#include "Common/CMMutex.h"
#include "Common/CMWork.h"
#include "Common/communication/CanProcess/CanBus.h"

class CMThread;
class CommonCan;

// The ADASIS v2 send queue. The horizon worker puts frames in; the pool
// worker "ProcMessage" hands the oldest one to the CAN sender every pass and
// sleeps 1 ms between passes, so a burst of frames leaves spread over
// milliseconds, about 1000 frames a second; while the queue is empty it
// sleeps until a frame arrives. Frames are copied by value in and
// out. m_mtxQueue guards the queue in PutMessage, ClearQueue and Run.
class ProcMessage : public CMWork
{
public:
    // Hands frames to the process's CAN sender and starts the worker.
    ProcMessage();
    // Hands frames to pSender (the process's CAN sender when null) and starts
    // the worker only when bStartWorker; tests drive Run themselves.
    ProcMessage(CommonCan* pSender, bool bStartWorker);
    // Stops the worker while it runs (after the pool's shut-down it has ended
    // already).
    ~ProcMessage() override;

    // Starts the worker on the common pool unless it runs already (it ends
    // when the pool closes). 0; -1 (logged) when the pool refuses it.
    int Start();

    // Appends a copy of the frame.
    void PutMessage(const canBusElem& elem);
    // Drops every frame that has not moved on to the CAN sender yet.
    void ClearQueue();
    // Frames waiting.
    size_t GetQueueSize();

    // The worker procedure: Run, then sleep 1 ms, until the pool thread is
    // told to stop; an empty queue waits for the next frame (looking at the
    // stop request every 100 ms). pContext is the queue.
    static void* MainLoop(void* pContext);
    // One pass: hands the oldest frame, if any, to the CAN sender. 0.
    long Run();

private:
    ProcMessage(const ProcMessage&) = delete;
    ProcMessage& operator=(const ProcMessage&) = delete;

    CMThread* m_pThread = nullptr;
    std::queue<canBusElem> m_queMessage;
    CMMutex m_mtxQueue;
    CMEvent m_evFrames;  // set by PutMessage; wakes an idle worker
    CommonCan* m_pSender;
    // True from the worker's start until its loop has ended.
    std::atomic<bool> m_bWorkerRunning{false};
};

// The process's send queue, created (and its worker started) on the first
// call; nothing deletes it while the program runs.
ProcMessage* GetSingleton4ProcMessage();
