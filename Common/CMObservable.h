#pragma once

#include <cstddef>
#include <mutex>
#include <set>

// Which record a publisher passes to its observers.
enum CM_OBSERVABLE_TYPE
{
    CM_OBSERVABLE_NONE = 0,
    CM_OBSERVABLE_VEHICLE_POSITION = 1,  // _MM_VEHICLE_POSITION
    CM_OBSERVABLE_MM_RESULT = 2,         // _MM_MAP_MATCHING_RESULT
    CM_OBSERVABLE_RC_RESULT = 3,         // RC_ROUT_CALCULATION_RESULT
    CM_OBSERVABLE_MPP_RESULT = 4,        // RC_ROUT_CALCULATION_RESULT
};

class CMObservable;

// Subscriber of a publisher's results. Update runs on the publisher's thread
// and must copy what it keeps: the record belongs to the publisher.
class CMObserver
{
public:
    virtual ~CMObserver() = default;
    virtual void Update(CMObservable* pObservable, void* pRecord) = 0;
};

// Publisher of results. Notify calls every observer synchronously, in the
// order of the observer set, and only after SetChanged. The set has its own
// lock, so an observer may be attached while the publisher's worker already
// runs (the engine wires its observers after the workers have started); Notify
// calls the observers of a copy taken under the lock, without holding it, so
// an observer may publish in turn or attach.
class CMObservable
{
public:
    CMObservable() = default;
    virtual ~CMObservable() = default;

    void Attach(CMObserver* pObserver);
    void Detach(CMObserver* pObserver);
    void DetachAll();

    void SetChanged() { m_bChanged = true; }
    void ClearChanged() { m_bChanged = false; }
    bool HasChanged() const { return m_bChanged; }

    size_t GetObserversCount() const;

    // Does nothing unless the changed flag is set; clears it, then calls
    // each observer's Update with this publisher and pRecord.
    void Notify(void* pRecord);

    int GetType() const { return m_nType; }

protected:
    int m_nType = CM_OBSERVABLE_NONE;

private:
    bool m_bChanged = false;
    mutable std::mutex m_mtxObservers;
    std::set<CMObserver*> m_setObservers;
};
