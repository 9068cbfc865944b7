#pragma once

// Internal to the horizon provider: the start, loop and stop of its two pool
// workers ("HorizonProvider" and "ProcMessage"). rbRunning is true from a
// worker's start until its loop has ended (told to stop, or the pool closed);
// only a running worker's thread may be stopped.

#include <atomic>

#include "Common/CMSleep.h"
#include "Common/CMThread.h"
#include "Common/CMThreadPool.h"
#include "Common/CMWork.h"
#include "Common/log/CMLog.h"

// Starts pWork on the common pool unless it runs already; the pool fills
// rpThread. 0; -1, logged, when the pool refuses it.
inline int HPStartWorker(CMWork* pWork, CMThread*& rpThread, std::atomic<bool>& rbRunning)
{
    if (rbRunning.exchange(true))
        return 0;
    if (GetSingleton4ThreadPool()->ExecuteTask(pWork, rpThread) != 0)
    {
        rbRunning = false;
        rpThread = nullptr;
        LOG4CPLUS_ERROR_FMT(GetSubLogger("HP"), "horizon provider: the worker %s could not be started",
                            pWork->GetName().c_str());
        return -1;
    }
    return 0;
}

// The worker loop: pass(), then a pause of uiPauseMS milliseconds, until the
// pool thread in rpThread is told to stop.
template <class Pass>
void HPWorkerLoop(CMThread* const& rpThread, std::atomic<bool>& rbRunning, unsigned int uiPauseMS, Pass pass)
{
    while (rpThread != nullptr && !rpThread->IsTerminate())
    {
        pass();
        SleepMS(uiPauseMS);
    }
    rbRunning = false;
}

// Stops the worker while it runs (after the pool's shut-down it has ended
// already and its thread is gone) and forgets its thread.
inline void HPStopWorker(CMThread*& rpThread, const std::atomic<bool>& rbRunning)
{
    if (rbRunning.load() && rpThread != nullptr)
        rpThread->Stop();
    rpThread = nullptr;
}
