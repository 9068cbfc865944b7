#pragma once

#include <atomic>
#include <functional>

#include "Common/CMWork.h"

class CMThread;

namespace ZMQ {
class Subscriber;
}

namespace adasis_v3 {
class v3_MessageOnBus;
}

// The receive task of the ADASIS v3 transport, "ProtobufCommunication": it
// waits up to 1000 ms for an envelope from the receiver (SUB on loopback
// port 7766), hands it to the ADASIS v3 provider's SetRetransmissionMsg
// (or to the receiver set for tests), sleeps 5 ms and repeats until its pool
// thread is told to stop. Undecodable envelopes and time-outs are skipped.
class ProtobufCommunication : public CMWork
{
public:
    using Receiver = std::function<void(const adasis_v3::v3_MessageOnBus&)>;

    ProtobufCommunication();
    // Stops the task while it runs (after the pool's shut-down it has ended
    // already); the subscriber stays, see DeleteSingletonProtobufCommunication.
    ~ProtobufCommunication() override;

    // Obtains the subscriber, waits 500 ms and starts the task on the common
    // pool. 0 (also when there is no subscriber: the task then receives
    // nothing, and when the task runs already); -1 when the pool refuses
    // the task.
    int Initialize();
    // The task procedure; pContext is the task. 0.
    static void* MainLoop(void* pContext);
    // One receive: 0 when an envelope was received and handed on, else -1.
    int Receive();
    // Where received envelopes go instead of the provider (null: the
    // provider). Set before Initialize.
    void SetReceiver(Receiver receiver) { m_receiver = std::move(receiver); }

private:
    CMThread* m_pThread = nullptr;
    std::atomic<bool> m_bRunning{false};
    ZMQ::Subscriber* m_pSubscriber = nullptr;
    Receiver m_receiver;
};

// The process-wide task, created on first call.
ProtobufCommunication* GetSingletonProtobufCommunication();
// Deletes the task (stopping it when it still runs) and then the subscriber
// with its ZeroMQ threads; the next Initialize starts both afresh.
void DeleteSingletonProtobufCommunication();
