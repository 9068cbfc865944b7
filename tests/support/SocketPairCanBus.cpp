/*
 * Passes CAN frames as packets between two connected sockets, with waits limited by poll so that a
 * test doesn't hang on a silent node end. A descriptor of -1 marks an end that is closed, handed
 * over or never opened, and the closing code relies on it.
 */
#include "tests/support/SocketPairCanBus.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

namespace {

// Waits for the descriptor to become readable (data or end of file); true
// when it did within the time.
bool WaitReadable(int iFd, std::chrono::milliseconds limit)
{
    // Closing the other end also wakes poll, so a true result may mean end of file.
    pollfd pfd{iFd, POLLIN, 0};
    int n;
    do
        n = poll(&pfd, 1, static_cast<int>(limit.count()));
    while (n < 0 && errno == EINTR);
    return n > 0;
}

}  // namespace

SocketPairCanBus::SocketPairCanBus()
{
    int fds[2];
    // On failure both descriptors keep -1, which IsOpen reports.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0)
    {
        m_iNodeFd = fds[0];
        m_iPeerFd = fds[1];
    }
}

SocketPairCanBus::~SocketPairCanBus()
{
    if (m_iNodeFd >= 0)
        close(m_iNodeFd);
    ClosePeer();
}

int SocketPairCanBus::ReleaseNodeFd()
{
    const int iFd = m_iNodeFd;
    // Forgetting the descriptor keeps the destructor from closing what the caller now owns.
    m_iNodeFd = -1;
    return iFd;
}

void SocketPairCanBus::ClosePeer()
{
    if (m_iPeerFd >= 0)
        close(m_iPeerFd);
    // Makes a repeated call, including the destructor's, do nothing.
    m_iPeerFd = -1;
}

int SocketPairCanBus::ReadFrame(can_frame& frame, std::chrono::milliseconds limit)
{
    std::memset(&frame, 0, sizeof(frame));
    if (!WaitReadable(m_iPeerFd, limit))
        return 0;
    unsigned char buf[256];
    // MSG_TRUNC: the full packet size even when it is larger than the buffer.
    const ssize_t n = recv(m_iPeerFd, buf, sizeof(buf), MSG_TRUNC);
    // A 300-byte packet returns 300 but fills only the 16 bytes of frame; a shorter one leaves the
    // rest zero.
    if (n > 0)
        std::memcpy(&frame, buf, static_cast<size_t>(n) < sizeof(frame) ? static_cast<size_t>(n) : sizeof(frame));
    return static_cast<int>(n);
}

bool SocketPairCanBus::PeerSawClose(std::chrono::milliseconds limit)
{
    if (!WaitReadable(m_iPeerFd, limit))
        return false;
    unsigned char buf[64];
    // MSG_PEEK leaves a waiting packet for ReadFrame. Such a packet gives false even if the node
    // end is already closed, so read pending frames first.
    return recv(m_iPeerFd, buf, sizeof(buf), MSG_PEEK) == 0;
}

int SocketPairCanBus::WriteFrame(const can_frame& frame)
{
    // MSG_NOSIGNAL turns a write to a closed node end into -1 instead of a SIGPIPE that would end
    // the test process.
    return static_cast<int>(send(m_iPeerFd, &frame, sizeof(frame), MSG_NOSIGNAL));
}

can_frame MakeCanFrame(canid_t uiId, std::initializer_list<unsigned char> data)
{
    can_frame frame;
    std::memset(&frame, 0, sizeof(frame));
    frame.can_id = uiId;
    size_t i = 0;
    for (unsigned char byte : data)
    {
        // Bytes past the eighth are dropped, so ten given bytes yield a length of 8.
        if (i == sizeof(frame.data))
            break;
        frame.data[i++] = byte;
    }
    frame.can_dlc = static_cast<__u8>(i);
    return frame;
}

}  // namespace testsupport
