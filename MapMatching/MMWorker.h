#pragma once

// Internal to map matching: the life of the module's pool workers (the
// matcher's "MapMatching", the receiver's "ECANReceive" and the validator's
// "EPosition"). Each owner keeps its pool thread and a flag that is true from
// the worker's start until its loop has ended (told to stop, or the pool
// closed); only a running worker's thread may be stopped, since the pool
// deletes its threads when it closes.

#include <atomic>

#include "Common/CMSleep.h"
#include "Common/CMThread.h"
#include "Common/CMWork.h"

// Starts pWork on the common pool, storing its thread in rpThread. 0; -1
// when it runs already, or when the pool refuses it (logged under the "MM"
// logger as "<szWhat>: the worker <name> could not be started").
int MMStartWorker(CMWork* pWork, CMThread*& rpThread, std::atomic<bool>& bRunning, const char* szWhat);

// Stops the worker while it runs (waiting for its pass to end) and forgets
// its thread.
void MMStopWorker(CMThread*& rpThread, std::atomic<bool>& bRunning);

// The worker loop: pass(), then a pause of uiPauseMS, while the thread is set
// and not told to stop; then marks the worker ended.
template <class Pass>
void MMWorkerLoop(CMThread* const& rpThread, std::atomic<bool>& bRunning, unsigned int uiPauseMS, Pass pass)
{
    while (rpThread != nullptr && !rpThread->IsTerminate())
    {
        pass();
        SleepMS(uiPauseMS);
    }
    bRunning = false;
}
