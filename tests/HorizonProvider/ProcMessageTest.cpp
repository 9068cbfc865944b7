/*
 * Drives a ProcMessage queue by hand or through its worker and checks what comes out at the other
 * end of a CommonCan sender. Frames go from PutMessage through a pass of Run into the sender's own
 * queue and, once the sender is started, onto a socket pair that the test reads. The worker runs
 * in the shared thread pool, so a test's local queue relies on TearDown to shut down the pool.
 */
#include "HorizonProvider/ProcMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "tests/support/SocketPairCanBus.h"

namespace {

using testsupport::MakeCanFrame;
using testsupport::SocketPairCanBus;

// The number stands in the first and the last data byte, so a reader can tell the frames apart and
// see that both ends of the payload came through.
canBusElem Numbered(unsigned char ucNumber)
{
    canBusElem elem;
    elem.frame = MakeCanFrame(0x3A1, {ucNumber, 0, 0, 0, 0, 0, 0, ucNumber});
    return elem;
}

// A CAN sender on a socket pair and a send queue feeding it. The pool is
// closed after every test, before the fixture's objects go, so that no
// worker outlives the object it works on.
class ProcMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.IsOpen());
        m_can.zevra_AttachCAN(m_bus.ReleaseNodeFd());
    }
    void TearDown() override
    {
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
        m_can.zevra_CANClose();
    }

    SocketPairCanBus m_bus;
    CommonCan m_can;
};

TEST_F(ProcMessageTest, EachPassHandsAtMostOneFrameToTheSender)
{
    // With false no worker starts, so the passes are the explicit Run calls below. The sender is
    // not started either, so frames handed over stay in m_can and its queue size equals the pass
    // number.
    ProcMessage queue(&m_can, false);
    for (unsigned char i = 1; i <= 5; ++i)
        queue.PutMessage(Numbered(i));
    EXPECT_EQ(queue.GetQueueSize(), 5u);
    for (size_t nPass = 1; nPass <= 5; ++nPass)
    {
        EXPECT_EQ(queue.Run(), 0);
        EXPECT_EQ(m_can.GetQueueSize(), nPass) << "pass " << nPass;
        EXPECT_EQ(queue.GetQueueSize(), 5u - nPass);
    }
    EXPECT_EQ(queue.Run(), 0);  // empty: nothing moves
    EXPECT_EQ(m_can.GetQueueSize(), 5u);
}

TEST_F(ProcMessageTest, QueuedFramesReachTheBusInOrder)
{
    ASSERT_EQ(m_can.zevra_StartSender(), 0);
    ProcMessage queue(&m_can, true);
    for (unsigned char i = 1; i <= 5; ++i)
        queue.PutMessage(Numbered(i));
    for (unsigned char i = 1; i <= 5; ++i)
    {
        can_frame got;
        ASSERT_EQ(m_bus.ReadFrame(got), 16) << "frame " << int(i);
        EXPECT_EQ(got.can_id, 0x3A1u);
        EXPECT_EQ(got.can_dlc, 8);
        EXPECT_EQ(got.data[0], i);
        EXPECT_EQ(got.data[7], i);
    }
    can_frame extra;
    // Five frames were put in, so a further read must time out with 0; a frame sent twice would
    // show up here.
    EXPECT_EQ(m_bus.ReadFrame(extra, std::chrono::milliseconds(30)), 0);
}

TEST_F(ProcMessageTest, ClearedFramesNeverArrive)
{
    ASSERT_EQ(m_can.zevra_StartSender(), 0);
    ProcMessage queue(&m_can, false);
    // The cast wraps after 255, so the numbers run 0 to 255 and then 0 to 43; only the amount
    // matters here.
    for (int i = 0; i < 300; ++i)
        queue.PutMessage(Numbered(static_cast<unsigned char>(i)));
    queue.ClearQueue();
    EXPECT_EQ(queue.GetQueueSize(), 0u);
    // The worker starts only after the clearing, so it cannot have taken a frame before ClearQueue
    // ran.
    ASSERT_EQ(queue.Start(), 0);
    can_frame got;
    EXPECT_EQ(m_bus.ReadFrame(got, std::chrono::milliseconds(50)), 0);

    // The queue still works after the clearing.
    queue.PutMessage(Numbered(7));
    ASSERT_EQ(m_bus.ReadFrame(got), 16);
    EXPECT_EQ(got.data[0], 7);
}

TEST_F(ProcMessageTest, AnIdleWorkerWakesForTheNextFrame)
{
    ASSERT_EQ(m_can.zevra_StartSender(), 0);
    ProcMessage queue(&m_can, true);
    // Long enough idle to be asleep on the frame event, not between passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    queue.PutMessage(Numbered(9));
    can_frame got;
    ASSERT_EQ(m_bus.ReadFrame(got, std::chrono::milliseconds(40)), 16);
    EXPECT_EQ(got.data[0], 9);
}

TEST_F(ProcMessageTest, StartTwiceRunsOneWorker)
{
    ProcMessage queue(&m_can, false);
    ASSERT_EQ(queue.Start(), 0);
    ASSERT_EQ(queue.Start(), 0);
    EXPECT_EQ(GetSingleton4ThreadPool()->GetBusyCount(), 1u);
}

}  // namespace
