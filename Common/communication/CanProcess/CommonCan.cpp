#include "Common/communication/CanProcess/CommonCan.h"

#include <sys/socket.h>
#include <sys/time.h>

#include "Common/CMSingleton.h"
#include "Common/CMSleep.h"
#include "Common/CMThreadPool.h"
#include "Common/log/CMLog.h"
#include "Common/communication/CanProcess/CanSettings.h"

namespace {

// Pause after a pass that sent a frame.
const unsigned kSendPauseUS = 10;

}  // namespace

CommonCan* GetSingleton4CommonCan()
{
    // No singleton object whose destructor would forget the instance at exit:
    // the bus owner lives, reachable, until the process ends.
    return CMSingleton<CommonCan>::GetSingletonInstance();
}

CommonCan::CommonCan()
{
    m_evQueued.Create();
    SetName("CommonCan");
    SetThreadProc(&CommonCan::MainLoop);
    SetThreadContext(this);
}

CommonCan::~CommonCan() = default;

int CommonCan::zevra_StartSender()
{
    if (GetSingleton4ThreadPool()->ExecuteTask(this, m_pThread) != 0)
    {
        CMLogError("CommonCan: the sender worker could not be started");
        return -1;
    }
    return 0;
}

int CommonCan::zevra_InitCAN(const std::string& strSettingsFile)
{
    m_iCanFd = -1;
    m_bUseCan = CanVaild(strSettingsFile);
    if (!m_bUseCan)
        return -1;

    zevra_StartSender();

    const int iFd = zevra_CanInit(loadCanName(strSettingsFile).c_str());
    m_iCanFd = iFd < 0 ? -1 : iFd;
    if (m_iCanFd < 0)
        LOG4CPLUS_ERROR(GetRootLogger(), "zevra_CanInit failed!");
    return m_iCanFd;
}

void CommonCan::zevra_AttachCAN(int iCanFd)
{
    if (iCanFd >= 0)
    {
        // The same 1 s receive time-out as an opened interface: a receiver
        // worker must see its stop request even when nothing arrives. Set
        // before the socket is published: the receiver worker reads as soon
        // as it sees one, and a read begun without the time-out waits for a
        // frame for good.
        struct timeval tv;
        tv.tv_sec = 1;
        tv.tv_usec = 0;
        setsockopt(iCanFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    }
    m_iCanFd = iCanFd < 0 ? -1 : iCanFd;
    m_bUseCan = true;
}

int CommonCan::zevra_CANReceive(canBusElem* pElem)
{
    if (m_iCanFd < 0)
        return -1;
    return zevra_CanBusRecvMessage(pElem);
}

int CommonCan::zevra_CANSend(canBusElem* pElem)
{
    return zevra_CanBusSendMessage(pElem);
}

void CommonCan::zevra_CANPutMessage(canBusElem elem)
{
    if (!m_bUseCan || m_iCanFd < 0)
    {
        if (m_nDropped.fetch_add(1) == 0)
            CMLogError("CommonCan: CAN bus not open, frames are dropped");
        return;
    }
    {
        CMAutoMutex guard(m_mtxQueue);
        m_queMessage.push(elem);
    }
    m_evQueued.Set();
}

void CommonCan::zevra_CANClose()
{
    zevra_CanClose(m_iCanFd.exchange(-1));
}

DBCIterator CommonCan::zevra_LoadDbcFile(const char* szFileName)
{
    return zevra_DbcLoad(szFileName);
}

size_t CommonCan::GetQueueSize()
{
    CMAutoMutex guard(m_mtxQueue);
    return m_queMessage.size();
}

void* CommonCan::MainLoop(void* pContext)
{
    CommonCan* pThis = static_cast<CommonCan*>(pContext);
    while (pThis != nullptr && pThis->m_pThread != nullptr && !pThis->m_pThread->IsTerminate())
    {
        // A frame queued after the size was read has set the event: the
        // wait then returns at once.
        if (pThis->GetQueueSize() == 0)
        {
            pThis->m_evQueued.Wait(kIdleWaitMS);
            continue;
        }
        pThis->Run();
        SleepUS(kSendPauseUS);
    }
    return nullptr;
}

long CommonCan::Run()
{
    // The frame is written while the queue is held, so producers wait for a
    // write in progress and frames leave strictly in queue order.
    CMAutoMutex guard(m_mtxQueue);
    if (m_queMessage.empty())
        return 0;
    canBusElem elem = m_queMessage.front();
    m_queMessage.pop();
    elem.fd = m_iCanFd;
    zevra_CANSend(&elem);
    return 0;
}
