/*
 * Holds one service in a mutex-guarded pointer that the flat functions reach through Get, so
 * whichever call comes first creates it; the lock does not cover later use of the returned
 * pointer, which MPP_Destroy invalidates.
 */
#include "MapDisplay/MERouteSeams.h"

#include <memory>
#include <mutex>

namespace me_seam
{
namespace
{
std::mutex g_mtxServices;
std::unique_ptr<MESeamService> g_pMPP;

MESeamService* Get(std::unique_ptr<MESeamService>& pService, int nType)
{
    std::lock_guard<std::mutex> guard(g_mtxServices);
    if (!pService)
        pService = std::make_unique<MESeamService>(nType);
    return pService.get();
}

void Reset(std::unique_ptr<MESeamService>& pService)
{
    std::lock_guard<std::mutex> guard(g_mtxServices);
    pService.reset();
}
}  // namespace

void MESeamObserver::Update(CMObservable* pObservable, void* pRecord)
{
    if (pObservable == nullptr || pRecord == nullptr)
        return;
    const int nType = pObservable->GetType();
    // The type indexes a five-slot array: 4 counts in the last slot, 5 is dropped.
    if (nType >= 0 && nType < 5)
        ++m_auiCount[nType];
}

unsigned int MESeamObserver::GetCount(int nType) const
{
    return (nType >= 0 && nType < 5) ? m_auiCount[nType].load() : 0;
}

MESeamService* MPP_GetService()
{
    return Get(g_pMPP, CM_OBSERVABLE_MPP_RESULT);
}

int MPP_Initialize()
{
    MPP_GetService();
    return 0;
}

int MPP_Destroy()
{
    // A later call builds a new service, with counts back at zero.
    Reset(g_pMPP);
    return 0;
}

int MPP_SubscribeMppResult(CMObserver* pObserver)
{
    MPP_GetService()->publisher.Attach(pObserver);
    return 0;
}

CMObserver* MPP_GetObserver4MMResult()
{
    // Embedded in the service, so the caller must not delete it.
    return &MPP_GetService()->observer;
}
}  // namespace me_seam
