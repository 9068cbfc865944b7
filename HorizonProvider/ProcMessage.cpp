#include "HorizonProvider/ProcMessage.h"

#include "Common/CMSingleton.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "HorizonProvider/HPPoolWorker.h"

namespace {

const unsigned int kPassPauseMS = 1;
// How long an idle worker sleeps on the frame event before it looks whether
// it was told to stop.
const int kIdleWaitMS = 100;

}  // namespace

ProcMessage* GetSingleton4ProcMessage()
{
    return CMSingleton<ProcMessage>::GetSingletonInstance();
}

ProcMessage::ProcMessage() : ProcMessage(nullptr, true) {}

ProcMessage::ProcMessage(CommonCan* pSender, bool bStartWorker)
    : m_pSender(pSender != nullptr ? pSender : GetSingleton4CommonCan())
{
    m_evFrames.Create();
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
    {
        CMAutoMutex guard(m_mtxQueue);
        m_queMessage.push(elem);
    }
    m_evFrames.Set();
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
    {
        // With frames waiting, one frame a pass and 1 ms between passes; an
        // empty queue sleeps on the frame event instead of waking every
        // millisecond.
        while (pThis->m_pThread != nullptr && !pThis->m_pThread->IsTerminate())
        {
            if (pThis->GetQueueSize() == 0)
            {
                pThis->m_evFrames.Wait(kIdleWaitMS);
                continue;
            }
            pThis->Run();
            SleepMS(kPassPauseMS);
        }
        pThis->m_bWorkerRunning = false;
    }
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
