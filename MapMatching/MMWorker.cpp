/*
 * Starts and stops pool workers, guarded by the owner's running flag.
 */
#include "MapMatching/MMWorker.h"

#include "Common/CMThreadPool.h"
#include "Common/log/CMLog.h"

int MMStartWorker(CMWork* pWork, CMThread*& rpThread, std::atomic<bool>& bRunning, const char* szWhat)
{
    // Claimed before the task starts: a loop that ends early clears the flag, and a later store
    // would undo that.
    if (bRunning.exchange(true))
        return -1;
    if (GetSingleton4ThreadPool()->ExecuteTask(pWork, rpThread) != 0)
    {
        bRunning = false;
        rpThread = nullptr;
        LOG4CPLUS_ERROR_FMT(GetSubLogger("MM"), "%s: the worker %s could not be started", szWhat,
                            pWork->GetName().c_str());
        return -1;
    }
    return 0;
}

void MMStopWorker(CMThread*& rpThread, std::atomic<bool>& bRunning)
{
    if (bRunning.load() && rpThread != nullptr)
        rpThread->Stop();
    // Also dropped when the loop has already ended by itself.
    rpThread = nullptr;
}
