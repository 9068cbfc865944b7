/*
 * Drives a pass over and over on a pool thread, pausing between calls, and judges whether a box
 * can carry a scene. Start claims the running flag, names and fills the work and submits it; Loop
 * repeats the pass until its thread is marked terminated, then drops the flag that Stop reads
 * before it touches the thread.
 */
#include "Map3D/Map3DWorker.h"

#include <cmath>

#include "Common/CMSleep.h"
#include "Common/CMThreadPool.h"
#include "Common/log/CMLog.h"

int Map3DWorker::Start(CMWork* pWork, const std::string& strName, unsigned int uiPauseMS, std::function<void()> pass)
{
    if (pWork == nullptr || m_bRunning.exchange(true))
        return -1;
    m_uiPauseMS = uiPauseMS;
    m_pass = std::move(pass);
    pWork->SetName(strName);
    pWork->SetThreadProc(&Map3DWorker::Loop);
    pWork->SetThreadContext(this);
    if (GetSingleton4ThreadPool()->ExecuteTask(pWork, m_pThread) != 0)
    {
        // Gives the claim back, so that a later Start can try again.
        m_bRunning = false;
        m_pThread = nullptr;
        LOG4CPLUS_ERROR_FMT(GetSubLogger("Map3D"), "3D data: the worker %s could not be started", strName.c_str());
        return -1;
    }
    return 0;
}

void* Map3DWorker::Loop(void* pContext)
{
    Map3DWorker* pWorker = static_cast<Map3DWorker*>(pContext);
    while (pWorker->m_pThread != nullptr && !pWorker->m_pThread->IsTerminate())
    {
        pWorker->m_pass();
        SleepMS(pWorker->m_uiPauseMS);
    }
    pWorker->m_bRunning = false;
    return nullptr;
}

void Map3DWorker::Stop()
{
    if (m_bRunning.load() && m_pThread != nullptr)
        m_pThread->Stop();
    m_pThread = nullptr;
}

bool IsUsableLoadBox(const CMRect& box)
{
    // An infinite extent would pass the >= 0 tests, hence isfinite. A box shrunk to a single
    // point, 0 by 0, is usable.
    return box.IsInit() && std::isfinite(box.Width()) && std::isfinite(box.Height()) && box.Width() >= 0 &&
           box.Height() >= 0;
}
