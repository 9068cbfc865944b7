/*
 * Repeats a pass on a pool thread and keeps a display scene placed over a load box. Start stores
 * the pass and the pause, then submits the work; the pool thread enters Loop with the worker as
 * its context and stays there until that thread is told to terminate, which is what Stop asks for.
 * Map3DLoadBox turns four bounds into a box of the kind Map3DMoveScene tests, measures and centres
 * the scene on.
 */
#include "Map3D/Map3DSupport.h"

#include <cmath>

#include "Common/CMSleep.h"
#include "Common/CMThreadPool.h"
#include "Common/log/CMLog.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"

int Map3DWorker::Start(CMWork* pWork, unsigned int uiPauseMS, std::function<void()> pass)
{
    // The exchange tests and claims the running flag in one atomic step, so of two simultaneous
    // calls one goes on. The null test comes first and leaves the flag untouched.
    if (pWork == nullptr || m_bRunning.exchange(true))
        return -1;
    // Set before ExecuteTask, since the pool thread may read them before that call returns.
    m_uiPauseMS = uiPauseMS;
    m_pass = std::move(pass);
    pWork->SetThreadProc(&Map3DWorker::Loop);
    pWork->SetThreadContext(this);
    if (GetSingleton4ThreadPool()->ExecuteTask(pWork, m_pThread) != 0)
    {
        m_bRunning = false;
        m_pThread = nullptr;
        LOG4CPLUS_ERROR_FMT(GetSubLogger("Map3D"), "3D data: the worker %s could not be started",
                            pWork->GetName().c_str());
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
    // From here Stop leaves the thread alone, and Start can claim the worker again.
    pWorker->m_bRunning = false;
    return nullptr;
}

void Map3DWorker::Stop()
{
    if (m_bRunning.load() && m_pThread != nullptr)
        m_pThread->Stop();
    m_pThread = nullptr;
}

CMRect Map3DLoadBox(double minX, double maxX, double minY, double maxY)
{
    OGREnvelope env;
    env.MinX = minX;
    env.MaxX = maxX;
    env.MinY = minY;
    env.MaxY = maxY;
    return CMRect(env);
}

bool Map3DMoveScene(std::atomic<DMMapScene*>& scene, int iLevel, const CMRect& box)
{
    // NaN is never below 0, so the sign tests alone would let it through; isfinite catches it. A
    // width or height of 0 passes.
    if (!box.IsInit() || !std::isfinite(box.Width()) || !std::isfinite(box.Height()) || box.Width() < 0 ||
        box.Height() < 0)
        return false;
    const CMSize size = box.GetSize();
    DMMapScene* pScene = scene.load();
    const bool bNew = pScene == nullptr;
    if (bNew)
        pScene = DM_AllocMapScene(MAP_APP_DISPLAY, static_cast<unsigned char>(iLevel), size);
    pScene->SetViewport(size);
    pScene->MoveTo(box.Center());
    // A new scene is published once it stands where it should.
    if (bNew)
        scene.store(pScene);
    return true;
}
