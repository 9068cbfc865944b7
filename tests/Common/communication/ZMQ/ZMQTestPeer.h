#pragma once

// A raw ZeroMQ peer for the tests of the publisher and subscriber: it plays
// the horizon receiver on the other end of the loopback connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <zmq.h>

namespace zmqtest {

// A loopback TCP port that was free a moment ago; throws when none is found.
inline int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

inline std::string LoopbackEndpoint(int port)
{
    return "tcp://127.0.0.1:" + std::to_string(port);
}

// One raw socket of the given type (ZMQ_PUB or ZMQ_SUB) with its own context.
class Peer
{
public:
    // Binds (bind true) or connects to endpoint; throws when that fails.
    Peer(int type, const std::string& endpoint, bool bind)
        : m_context(zmq_ctx_new()), m_socket(zmq_socket(m_context, type))
    {
        const int rc = bind ? zmq_bind(m_socket, endpoint.c_str()) : zmq_connect(m_socket, endpoint.c_str());
        if (rc != 0)
        {
            Close();
            throw std::runtime_error("peer cannot use " + endpoint);
        }
        if (type == ZMQ_SUB)
        {
            const int timeout = 1000;
            zmq_setsockopt(m_socket, ZMQ_RCVTIMEO, &timeout, sizeof(timeout));
            zmq_setsockopt(m_socket, ZMQ_SUBSCRIBE, "", 0);
        }
    }
    ~Peer() { Close(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Sends the parts as one multi-part message; false when a part fails.
    bool SendParts(const std::vector<std::string>& parts)
    {
        for (size_t i = 0; i < parts.size(); ++i)
        {
            const int flags = i + 1 < parts.size() ? ZMQ_SNDMORE : 0;
            if (zmq_send(m_socket, parts[i].data(), parts[i].size(), flags) < 0)
                return false;
        }
        return true;
    }

    // One whole single-part message, or false after the 1 s time-out.
    bool Receive(std::string& bytes)
    {
        zmq_msg_t msg;
        zmq_msg_init(&msg);
        const bool ok = zmq_msg_recv(&msg, m_socket, 0) >= 0;
        if (ok)
            bytes.assign(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
        zmq_msg_close(&msg);
        return ok;
    }

private:
    void Close()
    {
        if (m_socket != nullptr)
        {
            int linger = 0;
            zmq_setsockopt(m_socket, ZMQ_LINGER, &linger, sizeof(linger));
            zmq_close(m_socket);
            m_socket = nullptr;
        }
        if (m_context != nullptr)
        {
            zmq_ctx_term(m_context);
            m_context = nullptr;
        }
    }

    void* m_context;
    void* m_socket;
};

}  // namespace zmqtest
