#include "Common/communication/ZMQ/Subscriber.h"

#include <cerrno>
#include <cstdio>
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
        internal::CloseSocketAndContext(socket_, context_);
        throw std::exception();
    }
    if (zmq_connect(socket_, endpoint.c_str()) != 0)
    {
        std::printf("zmq Subscriber connect ERROR: %d, %s\n", zmq_errno(), zmq_strerror(zmq_errno()));
        internal::CloseSocketAndContext(socket_, context_);
        throw std::exception();
    }
    const int timeout = kReceiveTimeoutMs;
    if (zmq_setsockopt(socket_, ZMQ_RCVTIMEO, &timeout, sizeof(timeout)) != 0
        || zmq_setsockopt(socket_, ZMQ_SUBSCRIBE, "", 0) != 0)
    {
        CMLogError(std::string("subscriber options failed: ") + zmq_strerror(zmq_errno()));
        internal::CloseSocketAndContext(socket_, context_);
        throw std::exception();
    }
}

Subscriber::~Subscriber()
{
    internal::CloseSocketAndContext(socket_, context_);
}

int Subscriber::recv(adasis_v3::v3_MessageOnBus* msg)
{
    if (msg == nullptr || socket_ == nullptr)
        return -1;

    // Parts are taken whole, whatever their size, and joined in order.
    std::string bytes;
    bytes.reserve(kReceiveBufferSize);
    size_t parts = 0;
    bool more = true;
    while (more)
    {
        zmq_msg_t part;
        zmq_msg_init(&part);
        if (zmq_msg_recv(&part, socket_, 0) < 0)
        {
            const int error = zmq_errno();
            zmq_msg_close(&part);
            if (error != EAGAIN)
                CMLogError(std::string("subscriber receive failed: ") + zmq_strerror(error));
            else if (parts > 0)
                CMLogError("subscriber dropped an incomplete message after "
                                   + std::to_string(parts) + " parts");
            return -1;
        }
        bytes.append(static_cast<const char*>(zmq_msg_data(&part)), zmq_msg_size(&part));
        ++parts;
        more = zmq_msg_more(&part) != 0;
        zmq_msg_close(&part);
    }

    if (!msg->ParseFromString(bytes))
    {
        msg->Clear();
        CMLogError("subscriber skipped a message of " + std::to_string(bytes.size())
                           + " bytes that is not a valid ADASIS v3 envelope");
        return -1;
    }
    return 0;
}

}  // namespace ZMQ
