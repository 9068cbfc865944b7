#include "HorizonProvider/ProcMessage.h"

#include "Common/CMSingleton.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "HorizonProvider/HPPoolWorker.h"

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
    HPStopWorker(m_pThread, m_bWorkerRunning);
}

int ProcMessage::Start()
{
    return HPStartWorker(this, m_pThread, m_bWorkerRunning);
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
    if (pThis != nullptr)
        HPWorkerLoop(pThis->m_pThread, pThis->m_bWorkerRunning, kPassPauseMS, [pThis] { pThis->Run(); });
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
