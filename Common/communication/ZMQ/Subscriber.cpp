/*
 * Receives envelopes over a SUB socket and keeps that connection alive. The constructor prepares
 * the socket and a second, monitoring socket in the same context; each recv first works through
 * the monitor's events, reconnecting where needed, and then waits for a message, joins its parts
 * and parses it. Both sockets are used without a lock, while the static mutex guards only the
 * creation and deletion of the shared instance. Each kind of log line has its own throttle, so a
 * flood of one kind does not hide another.
 */
#include "Common/communication/ZMQ/Subscriber.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

#include <zmq.h>

#include "Common/communication/ZMQ/ZMQSocketClose.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"

namespace ZMQ {

std::mutex Subscriber::mutex_;
Subscriber* Subscriber::sub_ = nullptr;

Subscriber* Subscriber::getInstance()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A failed creation leaves the pointer null, so the next call simply tries again.
    if (sub_ == nullptr)
    {
        try
        {
            sub_ = new Subscriber();
        }
        catch (const std::exception&)
        {
            sub_ = nullptr;
        }
    }
    return sub_;
}

void Subscriber::releaseInstance()
{
    // Guards the pointer, not a recv in progress: the receiving thread must have stopped before
    // this runs.
    std::lock_guard<std::mutex> guard(mutex_);
    delete sub_;
    sub_ = nullptr;
}

Subscriber::Subscriber(const std::string& endpoint)
{
    context_ = zmq_ctx_new();
    if (context_ == nullptr)
    {
        std::printf("zmq Subscriber context ERROR: %d, %s\n", zmq_errno(), zmq_strerror(zmq_errno()));
        throw std::exception();
    }
    socket_ = zmq_socket(context_, ZMQ_SUB);
    if (socket_ == nullptr)
    {
        std::printf("zmq Subscriber socket ERROR: %d, %s\n", zmq_errno(), zmq_strerror(zmq_errno()));
        // The destructor does not run when the constructor throws, so each failing step releases
        // by hand what was made before it.
        internal::CloseSocketAndContext(socket_, context_);
        throw std::exception();
    }
    // A longer part drops the peer instead of filling memory.
    const int64_t maxPart = static_cast<int64_t>(kReceiveBufferSize);
    // Must come before the connect, because ZeroMQ applies this option only to connections made
    // afterwards.
    if (zmq_setsockopt(socket_, ZMQ_MAXMSGSIZE, &maxPart, sizeof(maxPart)) != 0)
    {
        CMLogError(std::string("subscriber options failed: ") + zmq_strerror(zmq_errno()));
        internal::CloseSocketAndContext(socket_, context_);
        throw std::exception();
    }
    if (zmq_connect(socket_, endpoint.c_str()) != 0)
    {
        std::printf("zmq Subscriber connect ERROR: %d, %s\n", zmq_errno(), zmq_strerror(zmq_errno()));
        internal::CloseSocketAndContext(socket_, context_);
        throw std::exception();
    }
    // Without a time-out recv would block for as long as the peer is silent, and its thread could
    // not notice a shut-down.
    const int timeout = kReceiveTimeoutMs;
    if (zmq_setsockopt(socket_, ZMQ_RCVTIMEO, &timeout, sizeof(timeout)) != 0
        || zmq_setsockopt(socket_, ZMQ_SUBSCRIBE, "", 0) != 0)
    {
        CMLogError(std::string("subscriber options failed: ") + zmq_strerror(zmq_errno()));
        internal::CloseSocketAndContext(socket_, context_);
        throw std::exception();
    }
    // Kept because a reconnect has to name the same endpoint again.
    endpoint_ = endpoint;
    // ZeroMQ drops a peer whose part is too long without a word: the
    // monitor's events say so. Without a monitor the subscriber works on.
    const std::string monitorEndpoint =
        "inproc://subscriber-monitor-" + std::to_string(reinterpret_cast<uintptr_t>(this));
    // Only disconnects are asked for, so connects and retries do not queue up between two calls of
    // recv.
    if (zmq_socket_monitor(socket_, monitorEndpoint.c_str(), ZMQ_EVENT_DISCONNECTED) == 0)
    {
        monitor_ = zmq_socket(context_, ZMQ_PAIR);
        if (monitor_ != nullptr && zmq_connect(monitor_, monitorEndpoint.c_str()) != 0)
        {
            // A monitor socket that is not connected would never deliver an event; with the
            // pointer null, logDroppedConnections returns at once.
            zmq_close(monitor_);
            monitor_ = nullptr;
        }
    }
    if (monitor_ == nullptr)
        CMLogError(std::string("subscriber monitor not started: ") + zmq_strerror(zmq_errno()));
}

Subscriber::~Subscriber()
{
    // The monitor socket belongs to the same context and must be closed first: terminating a
    // context waits until its sockets are closed.
    if (monitor_ != nullptr)
    {
        // A null endpoint stops the monitoring while the SUB socket still exists.
        zmq_socket_monitor(socket_, nullptr, 0);
        int linger = 0;
        zmq_setsockopt(monitor_, ZMQ_LINGER, &linger, sizeof(linger));
        zmq_close(monitor_);
        monitor_ = nullptr;
    }
    internal::CloseSocketAndContext(socket_, context_);
}

void Subscriber::logDroppedConnections()
{
    if (monitor_ == nullptr)
        return;
    // Works through all waiting events without blocking and leaves when a receive gives nothing,
    // so recv is not held up when no connection was lost.
    for (;;)
    {
        // An event: a part of 6 bytes (event number, value), then the
        // endpoint.
        zmq_msg_t event;
        zmq_msg_init(&event);
        if (zmq_msg_recv(&event, monitor_, ZMQ_DONTWAIT) < 0)
        {
            zmq_msg_close(&event);
            return;
        }
        // Stays 0, which matches no event, if the part is too short. The number is copied out
        // because the message data need not be aligned for a direct read.
        uint16_t number = 0;
        if (zmq_msg_size(&event) >= sizeof(number))
            std::memcpy(&number, zmq_msg_data(&event), sizeof(number));
        // Takes the remaining parts of this event; otherwise the next round would read the
        // endpoint text as an event number.
        while (zmq_msg_more(&event))
        {
            zmq_msg_close(&event);
            zmq_msg_init(&event);
            if (zmq_msg_recv(&event, monitor_, ZMQ_DONTWAIT) < 0)
                break;
        }
        zmq_msg_close(&event);
        if (number != ZMQ_EVENT_DISCONNECTED)
            continue;
        // ZeroMQ gives up a connection that it dropped for a part above
        // the bound: it is made again, so that the receiver stays heard.
        zmq_disconnect(socket_, endpoint_.c_str());
        // Made for each disconnect event, whether or not the line below is logged; the throttle
        // limits only the text. The old connection is removed first, so that the endpoint is not
        // connected twice.
        const bool again = zmq_connect(socket_, endpoint_.c_str()) == 0;
        unsigned held = 0;
        if (droppedLog_.Allow(held))
            CMLogError("subscriber: the connection to " + endpoint_ + " was dropped (a message part above " +
                       std::to_string(kReceiveBufferSize) + " bytes, or the peer went away); " +
                       (again ? std::string("connecting again")
                              : std::string("cannot connect again: ") + zmq_strerror(zmq_errno())) +
                       CMLogThrottle::HeldBack(held));
    }
}

int Subscriber::recv(adasis_v3::v3_MessageOnBus* msg)
{
    if (msg == nullptr || socket_ == nullptr)
        return -1;

    // Done before waiting, since a dropped connection would otherwise leave the receive below to
    // run into its time-out.
    logDroppedConnections();
    // Parts are taken whole (ZeroMQ holds each to kReceiveBufferSize) and
    // joined in order.
    std::string bytes;
    // Saves regrowing for usual messages. It is no upper limit: the bound holds for one part, and
    // several parts together may exceed it.
    bytes.reserve(kReceiveBufferSize);
    size_t parts = 0;
    bool more = true;
    while (more)
    {
        zmq_msg_t part;
        zmq_msg_init(&part);
        if (zmq_msg_recv(&part, socket_, 0) < 0)
        {
            // Read before zmq_msg_close, which may change the error number.
            const int error = zmq_errno();
            zmq_msg_close(&part);
            unsigned held = 0;
            // A time-out before the first part is the normal idle case and stays silent. The same
            // EAGAIN with parts at 2 means a message broke off, and is logged as incomplete after
            // 2 parts.
            if ((error != EAGAIN || parts > 0) && errorLog_.Allow(held))
                CMLogError((error != EAGAIN ? std::string("subscriber receive failed: ") + zmq_strerror(error)
                                            : "subscriber dropped an incomplete message after " +
                                                  std::to_string(parts) + " parts") +
                           CMLogThrottle::HeldBack(held));
            // msg has not been touched yet, so it still holds what the caller passed in.
            return -1;
        }
        // Copied before the part is closed, because its data is released with it.
        bytes.append(static_cast<const char*>(zmq_msg_data(&part)), zmq_msg_size(&part));
        ++parts;
        // Also asked before closing: the flag is stored in the part itself.
        more = zmq_msg_more(&part) != 0;
        zmq_msg_close(&part);
    }

    if (!msg->ParseFromString(bytes))
    {
        // A failed parse can leave some fields filled, and the caller must not see half an
        // envelope.
        msg->Clear();
        unsigned held = 0;
        if (invalidLog_.Allow(held))
            CMLogError("subscriber skipped a message of " + std::to_string(bytes.size()) +
                       " bytes that is not a valid ADASIS v3 envelope" +
                       CMLogThrottle::HeldBack(held));
        return -1;
    }
    return 0;
}

}  // namespace ZMQ
