#include "HorizonProvider/ProcMessage.h"

#include "Common/CMSingleton.h"
#include "Common/CMSleep.h"
#include "Common/CMThread.h"
#include "Common/CMThreadPool.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/log/CMLog.h"

namespace {

const unsigned int kPassPauseMS = 1;

}  // namespace

ProcMessage* GetSingleton4ProcMessage()
{
    return CMSingleton<ProcMessage>::GetSingletonInstance();
}

ProcMessage::ProcMessage() : ProcMessage(nullptr, true) {}

ProcMessage::ProcMessage(CommonCan* pSender, bool bStartWorker)
    : m_pSender(pSender != nullptr ? pSender : GetSingleton4CommonCan())
{
    SetName("ProcMessage");
    SetThreadProc(&ProcMessage::MainLoop);
    SetThreadContext(this);
    if (bStartWorker)
        Start();
}

ProcMessage::~ProcMessage()
{
    if (m_bWorkerRunning.load() && m_pThread != nullptr)
        m_pThread->Stop();
    m_pThread = nullptr;
}

int ProcMessage::Start()
{
    if (m_bWorkerRunning.exchange(true))
        return 0;
    if (GetSingleton4ThreadPool()->ExecuteTask(this, m_pThread) != 0)
    {
        m_bWorkerRunning = false;
        m_pThread = nullptr;
        LOG4CPLUS_ERROR(GetSubLogger("HP"), "horizon provider: the worker ProcMessage could not be started");
        return -1;
    }
    return 0;
}

void ProcMessage::PutMessage(const canBusElem& elem)
{
    CMAutoMutex guard(m_mtxQueue);
    m_queMessage.push(elem);
}

void ProcMessage::ClearQueue()
{
    CMAutoMutex guard(m_mtxQueue);
    std::queue<canBusElem>().swap(m_queMessage);
}

size_t ProcMessage::GetQueueSize()
{
    CMAutoMutex guard(m_mtxQueue);
    return m_queMessage.size();
}

void* ProcMessage::MainLoop(void* pContext)
{
    ProcMessage* pThis = static_cast<ProcMessage*>(pContext);
    if (pThis == nullptr)
        return nullptr;
    while (pThis->m_pThread != nullptr && !pThis->m_pThread->IsTerminate())
    {
        pThis->Run();
        SleepMS(kPassPauseMS);
    }
    pThis->m_bWorkerRunning = false;
    return nullptr;
}

long ProcMessage::Run()
{
    CMAutoMutex guard(m_mtxQueue);
    if (m_queMessage.empty())
        return 0;
    m_pSender->zevra_CANPutMessage(m_queMessage.front());
    m_queMessage.pop();
    return 0;
}
