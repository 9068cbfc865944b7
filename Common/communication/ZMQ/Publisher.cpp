/*
 * Serialises envelopes into bytes and hands them to a bound PUB socket. The shared instance is
 * created under a mutex on first demand, and the outcome, good or bad, is remembered until it is
 * released. The mutex covers creation and deletion only, so a pointer already handed out must not
 * be used once releaseInstance runs.
 */
#include "Common/communication/ZMQ/Publisher.h"

#include <exception>

#include <zmq.h>

#include "Common/communication/ZMQ/ZMQSocketClose.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"

namespace ZMQ {

std::mutex Publisher::mutex_;
bool Publisher::tried_ = false;
Publisher* Publisher::pub_ = nullptr;

Publisher* Publisher::getInstance()
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (!tried_)
    {
        // Set before the attempt, so that a failed bind also counts and later calls return null
        // without logging the error again.
        tried_ = true;
        try
        {
            pub_ = new Publisher();
        }
        catch (const std::exception&)
        {
            pub_ = nullptr;
        }
    }
    return pub_;
}

void Publisher::releaseInstance()
{
    std::lock_guard<std::mutex> guard(mutex_);
    delete pub_;
    pub_ = nullptr;
    // Allows a new attempt, also after a creation that failed.
    tried_ = false;
}

Publisher::Publisher(const std::string& endpoint)
{
    context_ = zmq_ctx_new();
    if (context_ == nullptr)
    {
        CMLogError(std::string("publisher context failed: ") + zmq_strerror(zmq_errno()));
        throw std::exception();
    }
    socket_ = zmq_socket(context_, ZMQ_PUB);
    if (socket_ == nullptr)
    {
        CMLogError(std::string("publisher socket failed: ") + zmq_strerror(zmq_errno()));
        // A constructor that throws gets no destructor call, so what exists so far is released
        // here; the null socket is passed over and the context ended.
        internal::CloseSocketAndContext(socket_, context_);
        throw std::exception();
    }
    if (zmq_bind(socket_, endpoint.c_str()) != 0)
    {
        CMLogError("publisher cannot bind " + endpoint + ": " + zmq_strerror(zmq_errno()));
        internal::CloseSocketAndContext(socket_, context_);
        throw std::exception();
    }
}

Publisher::~Publisher()
{
    internal::CloseSocketAndContext(socket_, context_);
}

int Publisher::send(adasis_v3::v3_MessageOnBus* msg)
{
    if (msg == nullptr || socket_ == nullptr)
        return -1;
    std::string bytes;
    if (!msg->SerializeToString(&bytes))
        return -1;
    // zmq_send itself gives the byte count or -1, which is passed on unchanged.
    return zmq_send(socket_, bytes.data(), bytes.size(), 0);
}

}  // namespace ZMQ
