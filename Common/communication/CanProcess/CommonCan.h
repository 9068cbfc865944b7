#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <queue>
#include <string>

#include "Common/CMEvent.h"
#include "Common/CMMutex.h"
#include "Common/CMThread.h"
#include "Common/CMWork.h"
#include "Common/communication/CanProcess/CanBus.h"

// Bus parameters, fixed by the constructor; nothing reads them.
struct _ZEVRA_CAN_PARAM_
{
    int iChannel = 0;
    int iMode = 1;
    std::list<long> lstFilterIds;
    int iBitrate = 500000;
};

// Owner of the process's one CAN socket and the "CommonCan" sender worker,
// which writes the queued frames to the bus one per pass, in the order they
// were put, and waits on the queue while it is empty. Reached through
// GetSingleton4CommonCan.
class CommonCan : public CMWork
{
public:
    CommonCan();
    virtual ~CommonCan();

    // Reads from the window settings file whether CAN is used; if so, starts
    // the sender worker on the pool and opens the configured interface. The
    // descriptor; -1 when CAN is unused or the socket did not open (logged as
    // "zevra_CanInit failed!"; the worker runs all the same).
    int zevra_InitCAN(const std::string& strSettingsFile);

    // Uses iCanFd, an already open socket that carries 16-byte frames (a
    // negative one counts as a socket that failed to open), as the bus: CAN
    // counts as used; reads on it time out after 1 s, as on an opened
    // interface. Starts no worker (see zevra_StartSender). The object
    // closes the socket in zevra_CANClose.
    void zevra_AttachCAN(int iCanFd);

    // Starts the "CommonCan" sender worker on the pool. 0; -1 (logged) when
    // the pool refuses the work, for instance once it is closing.
    int zevra_StartSender();

    // True when the settings enable CAN.
    bool zevra_UseCan() const { return m_bUseCan.load(); }
    // The bus socket; -1 when none is open.
    int GetCanFd() const { return m_iCanFd.load(); }

    // Reads one frame from pElem->fd (set by the caller from GetCanFd). Bytes
    // read: 16 for a frame; -1 when no bus socket is open, after the 1 s
    // receive time-out or on error.
    int zevra_CANReceive(canBusElem* pElem);
    // Writes pElem's frame to pElem->fd. Bytes written; 0 for a negative
    // descriptor.
    int zevra_CANSend(canBusElem* pElem);

    // Appends a copy of the frame to the send queue and returns at once. While
    // CAN is unused or its socket is not open the frame is dropped and counted
    // instead, so that nothing piles up that could never leave.
    void zevra_CANPutMessage(canBusElem elem);

    // Closes the bus socket; afterwards GetCanFd answers -1.
    void zevra_CANClose();

    // The messages of a DBC file; none when it does not open.
    DBCIterator zevra_LoadDbcFile(const char* szFileName);

    // Frames dropped by zevra_CANPutMessage since construction.
    uint64_t GetDroppedCount() const { return m_nDropped.load(); }
    // Frames waiting in the send queue.
    size_t GetQueueSize();

    // The sender's thread procedure, until its pool thread is told to end:
    // a pass and a 10 microsecond pause while frames wait; while the queue
    // is empty, a wait of at most kIdleWaitMS for the next frame, so that a
    // closing pool stops the sender within that time.
    static void* MainLoop(void* pContext);
    static constexpr int kIdleWaitMS = 50;
    // One pass: sends the oldest queued frame, if any, on the bus socket. 0.
    long Run();

private:
    CommonCan(const CommonCan&) = delete;
    CommonCan& operator=(const CommonCan&) = delete;

    _ZEVRA_CAN_PARAM_ m_stParam;
    std::atomic<int> m_iCanFd{-1};
    CMThread* m_pThread = nullptr;
    std::queue<canBusElem> m_queMessage;
    CMMutex m_mtxQueue;
    // Set when a frame is queued; the sender waits on it while the queue is
    // empty (automatic reset).
    CMEvent m_evQueued;
    std::atomic<bool> m_bUseCan{false};
    std::atomic<uint64_t> m_nDropped{0};
};

// The process-wide CAN bus owner, created on the first call and never deleted.
CommonCan* GetSingleton4CommonCan();
