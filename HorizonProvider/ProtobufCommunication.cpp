/*
 * Polls the ZeroMQ subscriber on a pool thread and passes each envelope on to the v3 provider, or
 * to the receiver if one is set. Initialize obtains the subscriber and gives the object to the
 * pool, whose thread runs MainLoop, and each pass there calls Receive once. Both sides share
 * m_bRunning: Initialize raises it and the loop lowers it as it ends, so the destructor knows
 * whether there is still a thread to stop.
 */
#include "HorizonProvider/ProtobufCommunication.h"

#include "Common/CMSingleton.h"
#include "Common/CMSleep.h"
#include "Common/CMThread.h"
#include "Common/CMThreadPool.h"
#include "Common/communication/ZMQ/Subscriber.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/HProvider_V3.h"
#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"

namespace {

class ProtobufCommunicationSingleton : public CMSingleton<ProtobufCommunication>
{
};

}  // namespace

ProtobufCommunication* GetSingletonProtobufCommunication()
{
    return ProtobufCommunicationSingleton::GetSingletonInstance();
}

void DeleteSingletonProtobufCommunication()
{
    // The task goes first because its passes use a plain pointer to the subscriber, which the next
    // call releases.
    ProtobufCommunicationSingleton::DestroySingletonInstance();
    ZMQ::Subscriber::releaseInstance();
}

ProtobufCommunication::ProtobufCommunication()
{
    SetName("ProtobufCommunication");
    SetThreadProc(&ProtobufCommunication::MainLoop);
    SetThreadContext(this);
}

ProtobufCommunication::~ProtobufCommunication()
{
    if (m_bRunning.load() && m_pThread != nullptr)
        m_pThread->Stop();
    m_pThread = nullptr;
}

int ProtobufCommunication::Initialize()
{
    // Test and claim are one atomic step, so of two simultaneous callers just one starts the task.
    if (m_bRunning.exchange(true))
        return 0;
    m_pSubscriber = ZMQ::Subscriber::getInstance();
    SleepMS(500);
    if (GetSingleton4ThreadPool()->ExecuteTask(this, m_pThread) != 0)
    {
        // Take the claim back, so that a later Initialize can try again.
        m_pThread = nullptr;
        m_bRunning = false;
        LOG4CPLUS_ERROR(GetSubLogger("HP"), "horizon provider: the task ProtobufCommunication could not be started");
        return -1;
    }
    return 0;
}

void* ProtobufCommunication::MainLoop(void* pContext)
{
    ProtobufCommunication* pSelf = static_cast<ProtobufCommunication*>(pContext);
    while (pSelf != nullptr && pSelf->m_pThread != nullptr && !pSelf->m_pThread->IsTerminate())
    {
        pSelf->Receive();
        SleepMS(5);
    }
    if (pSelf != nullptr)
        pSelf->m_bRunning = false;
    return nullptr;
}

int ProtobufCommunication::Receive()
{
    if (m_pSubscriber == nullptr)
        return -1;
    adasis_v3::v3_MessageOnBus envelope;
    if (m_pSubscriber->recv(&envelope) != 0)
        return -1;
    if (m_receiver)
        m_receiver(envelope);
    else
        GetSingleton4HProviderV3()->SetRetransmissionMsg(envelope);
    return 0;
}
