/*
 * Exercises the notification of observers, which happens only while the changed flag is set, and a
 * small data holder with its own lock. Each Notify uses up the flag, so SetChanged has to come
 * before every one that should reach the observers. The record travels as an untyped pointer that
 * Recorder reads as an int, so the tests always pass the address of an int.
 */
#include "Common/CMObservable.h"
#include "Common/CMSharedData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class Publisher : public CMObservable
{
public:
    // The type is set by the derived class; a plain CMObservable stays at CM_OBSERVABLE_NONE.
    explicit Publisher(int type) { m_nType = type; }
};

class Recorder : public CMObserver
{
public:
    Recorder(std::vector<Recorder*>* order = nullptr) : m_pOrder(order) {}
    void Update(CMObservable* pObservable, void* pRecord) override
    {
        ++calls;
        lastType = pObservable->GetType();
        lastValue = *static_cast<int*>(pRecord);
        if (m_pOrder)
            m_pOrder->push_back(this);
    }
    int calls = 0;
    int lastType = -1;
    int lastValue = 0;

private:
    std::vector<Recorder*>* m_pOrder;
};

TEST(CMObservableTest, NotifyOnlyAfterSetChangedAndOnlyOnce)
{
    Publisher pub(CM_OBSERVABLE_MM_RESULT);
    Recorder obs;
    pub.Attach(&obs);
    int value = 7;

    pub.Notify(&value);
    EXPECT_EQ(0, obs.calls);

    pub.SetChanged();
    EXPECT_TRUE(pub.HasChanged());
    pub.Notify(&value);
    // The first call cleared the flag, so this one reaches nobody and the count stays at 1.
    pub.Notify(&value);
    EXPECT_EQ(1, obs.calls);
    EXPECT_EQ(CM_OBSERVABLE_MM_RESULT, obs.lastType);
    EXPECT_EQ(7, obs.lastValue);
    EXPECT_FALSE(pub.HasChanged());

    pub.SetChanged();
    // Withdraws the change before it is published, so the following Notify does nothing.
    pub.ClearChanged();
    pub.Notify(&value);
    EXPECT_EQ(1, obs.calls);
}

TEST(CMObservableTest, NotifyWithoutObserversClearsTheFlag)
{
    Publisher pub(CM_OBSERVABLE_RC_RESULT);
    pub.SetChanged();
    int value = 0;
    pub.Notify(&value);
    EXPECT_FALSE(pub.HasChanged());
}

TEST(CMObservableTest, AttachTwiceDetachAndNull)
{
    Publisher pub(CM_OBSERVABLE_MPP_RESULT);
    Recorder a, b;
    pub.Attach(&a);
    pub.Attach(&a);
    pub.Attach(nullptr);
    pub.Attach(&b);
    // The second Attach of a and the null pointer add nothing, which leaves a and b.
    EXPECT_EQ(2u, pub.GetObserversCount());

    int value = 3;
    pub.SetChanged();
    pub.Notify(&value);
    EXPECT_EQ(1, a.calls);
    EXPECT_EQ(1, b.calls);

    pub.Detach(&a);
    pub.Detach(nullptr);
    pub.SetChanged();
    pub.Notify(&value);
    EXPECT_EQ(1, a.calls);
    EXPECT_EQ(2, b.calls);

    pub.DetachAll();
    EXPECT_EQ(0u, pub.GetObserversCount());
}

TEST(CMObservableTest, ObserversAreCalledInAddressOrder)
{
    std::vector<Recorder*> order;
    // The elements lie next to each other, so index order is address order. The vector must not
    // grow once they are attached, as that would move them and leave the publisher with dangling
    // pointers.
    std::vector<Recorder> recorders(4, Recorder(&order));
    Publisher pub(CM_OBSERVABLE_MM_RESULT);
    // Attached from last to first, so calls in order of attachment would give 3, 2, 1, 0 and fail.
    for (int i = 3; i >= 0; --i)
        pub.Attach(&recorders[i]);
    int value = 1;
    pub.SetChanged();
    pub.Notify(&value);
    ASSERT_EQ(4u, order.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(&recorders[i], order[i]);
}

TEST(CMObservableTest, BaseTypeIsNone)
{
    CMObservable plain;
    EXPECT_EQ(CM_OBSERVABLE_NONE, plain.GetType());
    EXPECT_FALSE(plain.HasChanged());
}

TEST(CMSharedDataTest, HoldsADefaultValueGuardedByItsLock)
{
    CMSharedData<int> shared;
    EXPECT_EQ(0, shared.m_Data);
    shared.LockW();
    // m_Data is public and takes no lock itself: the caller holds the write lock to change it and
    // the read lock to read it.
    shared.m_Data = 42;
    shared.UnlockW();
    shared.LockR();
    EXPECT_EQ(42, shared.m_Data);
    shared.UnlockR();
}

}  // namespace

// Observers attached while another thread notifies: the set is locked, and
// each notification reaches a consistent set.
TEST(CMObservableTest, AttachWhilePublishing)
{
    Publisher publisher(CM_OBSERVABLE_MM_RESULT);
    // Created at full size before the first Attach, since the notifier may call any attached
    // recorder from then on.
    std::vector<Recorder> recorders(200);
    std::atomic<bool> bDone{false};
    std::thread notifier([&] {
        int value = 1;
        while (!bDone.load())
        {
            // Set again in every round, because the Notify before it cleared the flag.
            publisher.SetChanged();
            publisher.Notify(&value);
        }
    });
    for (Recorder& recorder : recorders)
        publisher.Attach(&recorder);
    bDone = true;
    // Joined before the locals go out of scope, as the thread uses the publisher and the
    // recorders.
    notifier.join();
    EXPECT_EQ(publisher.GetObserversCount(), recorders.size());
}
