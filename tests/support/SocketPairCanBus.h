#pragma once

#include <linux/can.h>

#include <chrono>
#include <initializer_list>

namespace testsupport {

// Two connected AF_UNIX SOCK_SEQPACKET sockets standing in for a CAN bus
// (SocketCAN is missing on the test machines): each write of a 16-byte
// can_frame on one end arrives as one packet on the other. The node end is
// handed to the code under test, the test reads and writes on the peer end.
class SocketPairCanBus
{
public:
    SocketPairCanBus();
    // Closes the ends it still owns.
    ~SocketPairCanBus();
    SocketPairCanBus(const SocketPairCanBus&) = delete;
    SocketPairCanBus& operator=(const SocketPairCanBus&) = delete;

    bool IsOpen() const { return m_iNodeFd >= 0 && m_iPeerFd >= 0; }
    int NodeFd() const { return m_iNodeFd; }
    int PeerFd() const { return m_iPeerFd; }

    // Hands the node end over: the caller closes it from now on.
    int ReleaseNodeFd();
    // Closes the peer end, as if the bus went away.
    void ClosePeer();

    // Waits up to limit for one packet on the peer end and copies at most 16
    // bytes of it into frame. The packet's full size; 0 when none came in time
    // or the node end was closed (see PeerSawClose); -1 on error.
    int ReadFrame(can_frame& frame, std::chrono::milliseconds limit = std::chrono::milliseconds(2000));
    // True when the node end has been closed (the peer reads end of file).
    bool PeerSawClose(std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

    // Writes frame from the peer end. Bytes written, -1 on error.
    int WriteFrame(const can_frame& frame);

private:
    int m_iNodeFd = -1;
    int m_iPeerFd = -1;
};

// A classic frame with identifier uiId and the given data bytes (at most 8;
// the length is their number).
can_frame MakeCanFrame(canid_t uiId, std::initializer_list<unsigned char> data);

}  // namespace testsupport
