#pragma once

// Internal to the ZeroMQ classes.

#include <zmq.h>

namespace ZMQ {
namespace internal {

// Closes the socket without lingering (messages for an absent peer must not
// hold up the end), then terminates the context; both pointers become null.
inline void CloseSocketAndContext(void*& socket, void*& context)
{
    if (socket != nullptr)
    {
        int linger = 0;
        zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof(linger));
        zmq_close(socket);
        socket = nullptr;
    }
    if (context != nullptr)
    {
        zmq_ctx_term(context);
        context = nullptr;
    }
}

}  // namespace internal
}  // namespace ZMQ
