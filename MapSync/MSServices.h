#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "Common/CMWork.h"

class CMThread;
class MSMapSync;
namespace mqtt {
class async_client;
}

// The background services of map synchronisation. Each is a named task for
// the common thread pool whose pass (Run) does nothing yet; only the
// discovery service is started, by MSMapSync::Initialize.
class MSService : public CMWork
{
public:
    // Stops the service's thread when it still runs the service.
    ~MSService() override;

    // Stores the owner and its MQTT client. 0.
    int Initialize(MSMapSync* pMapSync);
    // Runs the service on a pool thread and waits until its loop has begun
    // (so that a later Stop knows whether the thread still runs it). 0; -1
    // (logged) when the pool refuses it (closing) or the loop does not begin
    // within 10 s.
    int Start();
    // Stops and joins the service's thread while it runs the service; after
    // the pool's shut-down the loop has ended already and nothing is
    // touched. 0.
    int Stop();
    // One pass; does nothing. 0.
    int Run() { return 0; }

    // The thread procedure: a pass every 100 ms until the thread is told to
    // stop or the pool closes. Returns null.
    static void* MainLoop(void* pContext);

protected:
    explicit MSService(const std::string& strName);

    CMThread* m_pThread = nullptr;
    mqtt::async_client* m_pClient = nullptr;
    MSMapSync* m_pMapSync = nullptr;
    // Set while the loop runs, from its first pass to its end.
    std::atomic<bool> m_bRunning{false};
    std::mutex m_mtxState;
    std::condition_variable m_cvState;
    bool m_bEntered = false;
};

class MSDiscoveryService : public MSService
{
public:
    MSDiscoveryService() : MSService("MSDiscoveryService") {}
    bool IsRunning() const { return m_bRunning.load(); }
};

class MSProvisionService : public MSService
{
public:
    MSProvisionService() : MSService("MSProvisionService") {}
};

class MSSubscriptionService : public MSService
{
public:
    MSSubscriptionService() : MSService("MSSubscriptionService") {}

    // Subscribes the topic at quality of service 1 when the client is
    // connected, without waiting for the broker's answer. 0.
    int SubscribeTopic(std::string strTopic);
};
