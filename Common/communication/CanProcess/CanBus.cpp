/*
 * Wraps a raw SocketCAN socket: opening and binding it, setting its options, moving single frames
 * and closing it. The descriptor from zevra_CanInit travels in canBusElem::fd to the read and
 * write calls, and the caller owns it until zevra_CanClose. No state is kept here between calls.
 * DBC loading only forwards to DBCIterator.
 */
#include "Common/communication/CanProcess/CanBus.h"

#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Common/log/CMLog.h"

static_assert(sizeof(struct can_frame) == 16, "a classic CAN frame is 16 bytes");

int zevra_CanInit(const char* szName)
{
    // The name is copied into a fixed 16-byte interface request, terminator
    // included; a longer one would be cut to another interface's name.
    if (szName == nullptr || std::strlen(szName) >= IFNAMSIZ)
    {
        CMLogError(std::string("CAN interface name does not fit an interface request: ") +
                   (szName ? szName : "(null)"));
        return -1;
    }

    const int s = socket(PF_CAN, SOCK_RAW, CAN_RAW);
    if (s < 0)
    {
        std::printf("socket err!\n");
        std::fflush(stdout);
        return s;
    }

    struct ifreq ifr;
    std::memset(&ifr, 0, sizeof(ifr));
    // At most 15 characters are copied into the zeroed request, so the terminator stays.
    std::strncpy(ifr.ifr_name, szName, IFNAMSIZ - 1);
    // Binding needs the interface's numeric index, so the kernel looks it up by name here.
    if (ioctl(s, SIOCGIFINDEX, &ifr) < 0)
    {
        std::printf("ioctl err!\n");
        std::fflush(stdout);
        // From here on each failure path closes the socket, as the caller gets only -1 and could
        // not release it.
        close(s);
        return -1;
    }

    struct sockaddr_can addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.can_family = AF_CAN;
    addr.can_ifindex = ifr.ifr_ifindex;
    if (bind(s, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)) < 0)
    {
        std::printf("bind err!\n");
        std::fflush(stdout);
        close(s);
        return -1;
    }

    // Options are set after the bind and their results are not checked, so a refused option does
    // not fail the opening.
    zevra_CanBusSetLoop(s);

    // Bounds a blocking read to one second, which lets a receiving loop regain control on a silent
    // bus.
    struct timeval tv;
    tv.tv_sec = 1;
    tv.tv_usec = 0;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    return s;
}

void zevra_CanBusSetLoop(int s)
{
    const int iLoopback = 1;
    setsockopt(s, SOL_CAN_RAW, CAN_RAW_LOOPBACK, &iLoopback, sizeof(iLoopback));
    // Own frames come back only with loop-back on as well, so both options are set together.
    const int iRecvOwn = 1;
    setsockopt(s, SOL_CAN_RAW, CAN_RAW_RECV_OWN_MSGS, &iRecvOwn, sizeof(iRecvOwn));
}

void zevra_CanBusSetFilter(int s, const canid_t* pIds, int nCount)
{
    if (s < 0 || pIds == nullptr || nCount < 0)
        return;
    // A count of zero passes an empty list, which makes a raw CAN socket receive nothing.
    std::vector<struct can_filter> vFilters(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i)
    {
        vFilters[i].can_id = pIds[i];
        // The mask leaves out the extended-frame flag: a filter for 0x123 also passes extended
        // identifier 0x18FF0123, whose low 11 bits are 0x123.
        vFilters[i].can_mask = CAN_SFF_MASK;
    }
    setsockopt(s, SOL_CAN_RAW, CAN_RAW_FILTER, vFilters.data(),
               static_cast<socklen_t>(vFilters.size() * sizeof(struct can_filter)));
}

int zevra_CanBusRecvMessage(canBusElem* pElem)
{
    if (pElem == nullptr)
        return -1;
    if (pElem->fd < 0)
        return pElem->fd;
    ssize_t n;
    // A signal that interrupts the read before data arrives restarts it; a time-out has another
    // errno and ends the loop.
    do
        n = read(pElem->fd, &pElem->frame, sizeof(pElem->frame));
    while (n < 0 && errno == EINTR);
    return static_cast<int>(n);
}

int zevra_CanBusSendMessage(canBusElem* pElem)
{
    if (pElem == nullptr || pElem->fd < 0)
        return 0;
    // send() rather than write(): a peer that went away must give an error,
    // not a SIGPIPE that ends the process.
    ssize_t n;
    do
        n = send(pElem->fd, &pElem->frame, sizeof(pElem->frame), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    // send() works on sockets only; for another kind of descriptor, such as a pipe, the frame goes
    // out through write().
    if (n < 0 && errno == ENOTSOCK)
        n = write(pElem->fd, &pElem->frame, sizeof(pElem->frame));
    // Also true for -1, so failed and short writes are logged alike.
    if (n < CAN_BUS_FRAME_BYTES)
        LOG4CPLUS_ERROR(GetRootLogger(), "Send Error frame");
    return static_cast<int>(n);
}

void zevra_CanClose(int s)
{
    // Accepts -1, so closing a bus that never opened does nothing.
    if (s >= 0)
        close(s);
}

DBCIterator zevra_DbcLoad(const char* szFileName)
{
    if (szFileName == nullptr)
        return DBCIterator();
    return DBCIterator(std::string(szFileName));
}
