#pragma once

#include <mutex>
#include <string>

namespace adasis_v3 {
class v3_MessageOnBus;
}

namespace ZMQ {

// Publishes ADASIS v3 envelopes on a ZeroMQ PUB socket. The process has one
// publisher, bound to loopback TCP port 7755, behind getInstance(); each
// publisher owns its own ZeroMQ context. send() takes no lock: all sends must
// come from one thread, or the callers serialise them.
class Publisher
{
public:
    // Where the process-wide publisher binds.
    static constexpr const char* kDefaultEndpoint = "tcp://127.0.0.1:7755";

    // The process-wide publisher, created and bound on the first call.
    // Null when that creation failed (port taken): it is not tried again
    // until releaseInstance.
    static Publisher* getInstance();
    // Deletes the process-wide publisher (its socket and its context with
    // the context's threads) at shut-down, when nothing sends any more; the
    // next getInstance creates and binds a new one.
    static void releaseInstance();

    // Creates the context and a PUB socket and binds it to endpoint (a ZeroMQ
    // endpoint such as "tcp://127.0.0.1:7755"). When a step fails it undoes
    // the earlier ones and throws std::exception.
    explicit Publisher(const std::string& endpoint = kDefaultEndpoint);

    // Closes the socket, then destroys the context.
    virtual ~Publisher();

    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Serialises the envelope and sends it as one single-part message.
    // Returns the number of bytes sent, or -1 when msg is null, does not
    // serialise or cannot be sent. Without subscribers ZeroMQ discards the
    // message and the send still counts as done.
    int send(adasis_v3::v3_MessageOnBus* msg);

private:
    void* context_ = nullptr;
    void* socket_ = nullptr;

    static std::mutex mutex_;
    static bool tried_;
    static Publisher* pub_;
};

}  // namespace ZMQ
