#pragma once

#include <linux/can.h>

#include "Common/communication/CanProcess/DBCIterator.h"

// One CAN frame with the socket it is read from or written to. The frame is
// the kernel's 16-byte classic frame, read and written whole. A default
// element has no socket (-1) and a zeroed frame, so it can never read from
// or write to standard input or output by accident.
struct canBusElem
{
    int fd = -1;
    struct can_frame frame = {};
};

// Bytes of one classic CAN frame on a SocketCAN raw socket.
constexpr int CAN_BUS_FRAME_BYTES = static_cast<int>(sizeof(struct can_frame));

// Opens a raw CAN socket bound to the interface szName, with loop-back and
// reception of own frames on and a receive time-out of 1 s. The descriptor;
// the negative result of socket() when no CAN socket can be created ("socket
// err!" on standard output); -1 when the interface is unknown ("ioctl err!"),
// the bind fails ("bind err!"), or the name is null or does not fit an
// interface request (16 bytes or more).
int zevra_CanInit(const char* szName);

// Turns loop-back and reception of own frames on for socket s.
void zevra_CanBusSetLoop(int s);

// Installs one receive filter per identifier (mask 0x7FF: the 11 low bits are
// compared) on socket s. Does nothing for a negative socket, a null list or a
// negative count.
void zevra_CanBusSetFilter(int s, const canid_t* pIds, int nCount);

// Reads one frame from pElem->fd into pElem->frame. Bytes read: 16 for a
// frame, -1 after the receive time-out or on error, 0 when the peer closed.
// A negative descriptor is returned as it is, without reading; -1 for a null
// element.
int zevra_CanBusRecvMessage(canBusElem* pElem);

// Writes pElem->frame to pElem->fd. Bytes written (a short or failed write is
// logged as "Send Error frame"); 0 without writing for a negative descriptor
// or a null element.
int zevra_CanBusSendMessage(canBusElem* pElem);

// Closes socket s unless it is negative.
void zevra_CanClose(int s);

// The messages of a DBC file; none when the file does not open.
DBCIterator zevra_DbcLoad(const char* szFileName);
