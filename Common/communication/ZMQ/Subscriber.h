#pragma once

#include <mutex>
#include <string>

namespace adasis_v3 {
class v3_MessageOnBus;
}

namespace ZMQ {

// Receives ADASIS v3 envelopes from a receiver's PUB socket through a SUB
// socket subscribed to every message, with a receive time-out of 1000 ms. The
// process has one subscriber, connected to loopback TCP port 7766, behind
// getInstance(); each subscriber owns its own ZeroMQ context. recv() must be
// called from one thread at a time.
class Subscriber
{
public:
    // Where the process-wide subscriber connects.
    static constexpr const char* kDefaultEndpoint = "tcp://127.0.0.1:7766";
    // Receive time-out of the socket, milliseconds.
    static constexpr int kReceiveTimeoutMs = 1000;
    // Bytes reserved up front for one received message.
    static constexpr size_t kReceiveBufferSize = 524288;

    // The process-wide subscriber, created on the first call that succeeds.
    // Null when creation failed; the next call tries again.
    static Subscriber* getInstance();
    // Deletes the process-wide subscriber (its socket and its context with
    // the context's threads) at shut-down, once no thread receives from it.
    static void releaseInstance();

    // Creates the context and a SUB socket, connects it to endpoint, then sets
    // the receive time-out and subscribes to every message. A connect to a
    // port where nothing listens succeeds (ZeroMQ keeps trying). When a step
    // fails it prints the step's error line on standard output, undoes the
    // earlier steps and throws std::exception.
    explicit Subscriber(const std::string& endpoint = kDefaultEndpoint);

    // Closes the socket, then destroys the context.
    virtual ~Subscriber();

    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    // Waits up to kReceiveTimeoutMs for one message, joins its parts and
    // parses them into msg. Returns 0 on success; -1 when msg is null, on
    // time-out, on a receive error, or when the bytes are not a valid
    // envelope (msg is then left empty and the message is skipped).
    int recv(adasis_v3::v3_MessageOnBus* msg);

private:
    void* context_ = nullptr;
    void* socket_ = nullptr;

    static std::mutex mutex_;
    static Subscriber* sub_;
};

}  // namespace ZMQ
