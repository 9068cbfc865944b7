#pragma once

#include <atomic>

#include "Common/CMObservable.h"
#include "RouteCalculation/RCResult.h"

// A stand-in for the most-probable-path service (MPP_), which is not built
// yet. It has the shape the engine wires: a publisher of probable paths
// (type 4) and one embedded observer. The observer only counts what it
// receives. The engine's start-up calls these until the real service
// replaces them; then the entries of the default module table point at the
// real MPP_ functions and this file goes.
namespace me_seam
{
class MESeamPublisher : public CMObservable
{
public:
    explicit MESeamPublisher(int nType) { m_nType = nType; }
    // Publishes the record to every observer on the calling thread.
    void Publish(RC_ROUT_CALCULATION_RESULT* pResult)
    {
        SetChanged();
        Notify(pResult);
    }
};

class MESeamObserver : public CMObserver
{
public:
    void Update(CMObservable* pObservable, void* pRecord) override;
    // Records received, by publisher type code 0..4.
    unsigned int GetCount(int nType) const;

private:
    std::atomic<unsigned int> m_auiCount[5] = {};
};

// The service: its publisher and its observer; created by its initialise
// call (or by the first call that needs it) and deleted by its destroy call.
struct MESeamService
{
    explicit MESeamService(int nType) : publisher(nType) {}
    MESeamPublisher publisher;
    MESeamObserver observer;
};

int MPP_Initialize();
int MPP_Destroy();
int MPP_SubscribeMppResult(CMObserver* pObserver);
CMObserver* MPP_GetObserver4MMResult();
MESeamService* MPP_GetService();
}  // namespace me_seam
