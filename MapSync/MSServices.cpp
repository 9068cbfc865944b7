/*
 * Runs each service as a task of the thread pool. Start hands the object to the pool and blocks
 * until MainLoop reports, through m_bEntered under m_mtxState, that it has begun; MainLoop then
 * repeats Run until its thread is told to end. Stop reads m_bRunning to learn whether the thread
 * may still be touched. Subscribing uses the client stored by Initialize and needs no running
 * loop.
 */
#include "MapSync/MSServices.h"

#include <chrono>

#include <mqtt/async_client.h>

#include "Common/CMSleep.h"
#include "Common/CMThread.h"
#include "Common/CMThreadPool.h"
#include "Common/log/CMLog.h"
#include "MapSync/MSMapSync.h"

MSService::MSService(const std::string& strName)
{
    SetName(strName);
    SetThreadProc(&MSService::MainLoop);
    SetThreadContext(this);
}

MSService::~MSService()
{
    // After the pool's shut-down the loop has ended and the thread object is
    // gone; before it, the loop is stopped here so that it never runs on a
    // dead service.
    Stop();
}

int MSService::Initialize(MSMapSync* pMapSync)
{
    m_pMapSync = pMapSync;
    m_pClient = pMapSync == nullptr ? nullptr : pMapSync->GetMqttClient();
    return 0;
}

int MSService::Start()
{
    {
        std::lock_guard<std::mutex> guard(m_mtxState);
        // Cleared before the task is handed over, so that a repeated Start waits for its own loop
        // and not for the signal an earlier one left.
        m_bEntered = false;
    }
    if (GetSingleton4ThreadPool()->ExecuteTask(this, m_pThread) != 0)
    {
        m_pThread = nullptr;
        LOG4CPLUS_ERROR_FMT(GetSubLogger("MapSync"), "map sync: the service %s could not be started",
                            GetName().c_str());
        return -1;
    }
    std::unique_lock<std::mutex> lock(m_mtxState);
    if (!m_cvState.wait_for(lock, std::chrono::seconds(10), [this] { return m_bEntered; }))
    {
        LOG4CPLUS_ERROR_FMT(GetSubLogger("MapSync"), "map sync: the service %s did not begin", GetName().c_str());
        return -1;
    }
    return 0;
}

int MSService::Stop()
{
    if (m_bRunning.load() && m_pThread != nullptr)
        m_pThread->Stop();
    m_pThread = nullptr;
    return 0;
}

void* MSService::MainLoop(void* pContext)
{
    MSService* pThis = static_cast<MSService*>(pContext);
    if (pThis == nullptr)
        return nullptr;
    // Set before m_bEntered is signalled, so that a Stop after a successful Start finds it true
    // unless the loop has ended already.
    pThis->m_bRunning = true;
    {
        std::lock_guard<std::mutex> guard(pThis->m_mtxState);
        pThis->m_bEntered = true;
        pThis->m_cvState.notify_all();
    }
    while (pThis->m_pThread != nullptr && !pThis->m_pThread->IsTerminate())
    {
        pThis->Run();
        SleepMS(100);
    }
    pThis->m_bRunning = false;
    return nullptr;
}

int MSSubscriptionService::SubscribeTopic(std::string strTopic)
{
    if (m_pClient != nullptr && m_pClient->is_connected())
    {
        try
        {
            // The catch covers only what the call itself throws; 0 is returned then too, as it is
            // without a connected client.
            m_pClient->subscribe(strTopic, 1, mqtt::subscribe_options());
        }
        catch (const mqtt::exception& e)
        {
            LOG4CPLUS_ERROR_FMT(GetSubLogger("MapSync"), "map sync: subscribing %s failed: %s", strTopic.c_str(),
                                e.what());
        }
    }
    return 0;
}
