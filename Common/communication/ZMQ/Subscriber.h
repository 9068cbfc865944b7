#pragma once

#include <mutex>
#include <string>

#include "Common/log/CMLogThrottle.h"

namespace adasis_v3 {
class v3_MessageOnBus;
}

namespace ZMQ {

// Receives ADASIS v3 envelopes from a receiver's PUB socket through a SUB
// socket subscribed to every message, with a receive time-out of 1000 ms. The
// process has one subscriber, connected to loopback TCP port 7766, behind
// getInstance(); each subscriber owns its own ZeroMQ context. recv() must be
// called from one thread at a time. One message part may hold at most
// kReceiveBufferSize bytes: ZeroMQ drops the connection to a peer that sends
// a longer one; a socket monitor reports each dropped connection, and recv()
// logs it and connects again. Repeated lines of one kind (dropped connections, messages
// that are no envelope, receive errors) are logged at most once a second.
class Subscriber
{
public:
    // Where the process-wide subscriber connects.
    static constexpr const char* kDefaultEndpoint = "tcp://127.0.0.1:7766";
    // Receive time-out of the socket, milliseconds.
    static constexpr int kReceiveTimeoutMs = 1000;
    // Bytes reserved up front for one received message, and the most one
    // part may hold.
    static constexpr size_t kReceiveBufferSize = 524288;

    // The process-wide subscriber, created on the first call that succeeds.
    // Null when creation failed; the next call tries again.
    static Subscriber* getInstance();
    // Deletes the process-wide subscriber (its socket and its context with
    // the context's threads) at shut-down, once no thread receives from it.
    static void releaseInstance();

    // Creates the context and a SUB socket, sets the bound on one part,
    // connects it to endpoint, then sets the receive time-out, subscribes to
    // every message and starts the socket's monitor. A connect to a
    // port where nothing listens succeeds (ZeroMQ keeps trying). When a step
    // fails it prints the step's error line on standard output, undoes the
    // earlier steps and throws std::exception.
    explicit Subscriber(const std::string& endpoint = kDefaultEndpoint);

    // Closes the socket, then destroys the context.
    virtual ~Subscriber();

    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    // Logs the connections dropped since the last call, then waits up to
    // kReceiveTimeoutMs for one message, joins its parts and parses them
    // into msg. Returns 0 on success; -1 when msg is null, on
    // time-out, on a receive error, or when the bytes are not a valid
    // envelope (msg is then left empty and the message is skipped).
    int recv(adasis_v3::v3_MessageOnBus* msg);

private:
    // Logs the connections the monitor reported dropped and connects again.
    void logDroppedConnections();

    void* context_ = nullptr;
    void* socket_ = nullptr;
    void* monitor_ = nullptr;  // PAIR socket receiving the SUB socket's events
    std::string endpoint_;
    CMLogThrottle droppedLog_;
    CMLogThrottle invalidLog_;
    CMLogThrottle errorLog_;

    static std::mutex mutex_;
    static Subscriber* sub_;
};

}  // namespace ZMQ
