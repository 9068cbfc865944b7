// The CAN receiver over a socket-pair bus: frames written on the peer end are
// read through CommonCan's descriptor and assembled into positions.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/log/CMLog.h"
#include "MapMatching/CANReceive.h"
#include "MapMatching/EPosition.h"
#include "tests/MapMatching/CanTestFrames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SocketPairCanBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"

using mmtest::CanSample;
using mmtest::FrameById;

namespace {

// A receiver on the socket-pair bus, its clock a counter the test sets.
class CANReceiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.IsOpen());
        ASSERT_TRUE(mmtest::SetReceiveTimeout(m_bus.NodeFd(), std::chrono::milliseconds(100)));
        GetSingleton4CommonCan()->zevra_AttachCAN(m_bus.ReleaseNodeFd());
        m_receiver.SetWallClock([this] { return m_llNow.load(); });
    }
    void TearDown() override
    {
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
        GetSingleton4CommonCan()->zevra_CANClose();
    }

    // Writes a frame on the bus and lets the receiver take it in one pass.
    void Feed(const can_frame& frame)
    {
        ASSERT_EQ(m_bus.WriteFrame(frame), CAN_BUS_FRAME_BYTES);
        EXPECT_EQ(m_receiver.ReceiveCan(), 0);
    }
    // The time stamp of the receiver's position: the clock at completion.
    int64_t Stamp() { return m_receiver.GetCurVehicleInfo().m_llTimestamp; }

    testsupport::SocketPairCanBus m_bus;
    std::atomic<int64_t> m_llNow{0};
    CANReceive m_receiver;
};

const std::vector<canid_t> kRequired = {0x32A, 0x327, 0x324, 0x323};

// Every order of the four required frames, with GNSS time and altitude
// frames between them, completes a position exactly with the fourth; after
// that, all four are needed again.
TEST_F(CANReceiveTest, FourRequiredFramesInAnyOrderCompleteAPosition)
{
    std::vector<canid_t> order = kRequired;
    std::sort(order.begin(), order.end());
    int nOrders = 0;
    do
    {
        SCOPED_TRACE(::testing::PrintToString(order));
        CANReceive receiver;
        receiver.SetWallClock([this] { return m_llNow.load(); });
        auto feed = [&](const can_frame& frame) {
            ASSERT_EQ(m_bus.WriteFrame(frame), CAN_BUS_FRAME_BYTES);
            receiver.ReceiveCan();
        };
        const CanSample first{116.35, 39.91, 1234, 9000, 4};
        const CanSample second{116.36, 39.92, 140, 18000, 9};
        for (int iRound = 0; iRound < 2; ++iRound)
        {
            const CanSample& sample = iRound == 0 ? first : second;
            for (size_t k = 0; k < order.size(); ++k)
            {
                m_llNow = 1000 * (nOrders + 1) + 10 * iRound + static_cast<int64_t>(k);
                const int64_t llBefore = receiver.GetCurVehicleInfo().m_llTimestamp;
                feed(FrameById(0x320, sample));
                feed(FrameById(0x325, sample));
                EXPECT_EQ(receiver.GetCurVehicleInfo().m_llTimestamp, llBefore);
                feed(FrameById(order[k], sample));
                const _MM_VEHICLE_POSITION position = receiver.GetCurVehicleInfo();
                if (k + 1 < order.size())
                {
                    EXPECT_EQ(position.m_llTimestamp, llBefore) << "completed after frame " << k;
                    continue;
                }
                EXPECT_EQ(position.m_llTimestamp, m_llNow.load());
                EXPECT_DOUBLE_EQ(position.m_stPoint.getX(), sample.dLon);
                EXPECT_DOUBLE_EQ(position.m_stPoint.getY(), sample.dLat);
                EXPECT_EQ(position.m_stOriPoint, position.m_stPoint);
                EXPECT_EQ(position.m_stPoint.getZ(), 0.0);
                EXPECT_FLOAT_EQ(position.m_fSpeed, sample.usSpeedRaw * 0.01f);
                EXPECT_FLOAT_EQ(position.m_fHeading, sample.usHeadingRaw * 0.01f);
                EXPECT_EQ(position.m_iStatus, sample.ucStatus);
            }
        }
        ++nOrders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(nOrders, 24);
}

// Input that must change nothing: each case feeds three required frames,
// then the disturbance; the position must still be incomplete, and the
// fourth frame then completes it (nothing was lost or corrupted).
TEST_F(CANReceiveTest, BadInputChangesNothing)
{
    struct Case
    {
        const char* szName;
        std::function<void()> disturb;
        uint64_t nMalformed;
    };
    const CanSample sample{116.3, 39.9, 500, 4500, 4};
    can_frame unknown = mmtest::FrameOf(CAN_INSStatus());
    unknown.can_id = 0x321;
    can_frame extended = FrameById(0x32A, sample);
    extended.can_id |= CAN_EFF_FLAG;
    can_frame remote = FrameById(0x32A, sample);
    remote.can_id |= CAN_RTR_FLAG;
    can_frame shortHeading = FrameById(0x32A, sample);
    shortHeading.can_dlc = 1;
    can_frame longHeading = FrameById(0x32A, sample);
    longHeading.can_dlc = 9;
    auto feed = [this](const can_frame& frame) { return [this, frame] { Feed(frame); }; };
    const std::vector<Case> cases = {
        {"unknown identifier", feed(unknown), 0},
        {"extended identifier", feed(extended), 0},
        {"remote request", feed(remote), 0},
        {"data length below the values", feed(shortHeading), 1},
        {"data length above 8", feed(longHeading), 1},
        {"short read",
         [this] {
             const unsigned char part[10] = {0x2A, 0x03, 0, 0, 8, 0, 0, 0, 0x11, 0x94};
             ASSERT_EQ(::send(m_bus.PeerFd(), part, sizeof(part), MSG_NOSIGNAL), 10);
             EXPECT_EQ(m_receiver.ReceiveCan(), 0);
         },
         0},
        {"time-out",
         [this] {
             const auto start = std::chrono::steady_clock::now();
             EXPECT_EQ(m_receiver.ReceiveCan(), 0);
             EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
         },
         0},
    };
    testsupport::LogCapture log(GetSubLogger("MM"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        const uint64_t nMalformedBefore = m_receiver.GetMalformedCount();
        for (canid_t uiId : {0x327u, 0x324u, 0x323u})
            Feed(FrameById(uiId, CanSample{116.0, 39.0, 100, 100, 1}));
        m_llNow += 1;
        const _MM_VEHICLE_POSITION before = m_receiver.GetCurVehicleInfo();
        c.disturb();
        EXPECT_EQ(m_receiver.GetMalformedCount() - nMalformedBefore, c.nMalformed);
        EXPECT_EQ(m_receiver.GetCurVehicleInfo().m_llTimestamp, before.m_llTimestamp);
        EXPECT_EQ(m_receiver.GetCurVehicleInfo().m_stPoint, before.m_stPoint);
        Feed(FrameById(0x32A, sample));
        const _MM_VEHICLE_POSITION after = m_receiver.GetCurVehicleInfo();
        EXPECT_EQ(after.m_llTimestamp, m_llNow.load());
        EXPECT_FLOAT_EQ(after.m_fHeading, 45.0f);
        EXPECT_DOUBLE_EQ(after.m_stPoint.getX(), 116.0);
    }
    // The first malformed frame is logged (later ones only now and then).
    const std::string strLog = log.Joined();
    EXPECT_NE(strLog.find("frame 0x32A with data length 1 skipped"), std::string::npos) << strLog;
}

// A peer that has gone away, and a bus without a socket, read nothing.
TEST_F(CANReceiveTest, ClosedPeerAndMissingSocketReadNothing)
{
    const CanSample sample;
    for (canid_t uiId : {0x327u, 0x324u, 0x323u})
        Feed(FrameById(uiId, sample));
    m_bus.WriteFrame(FrameById(0x32A, sample));
    GetSingleton4CommonCan()->zevra_CANClose();
    EXPECT_EQ(GetSingleton4CommonCan()->GetCanFd(), -1);
    EXPECT_EQ(m_receiver.ReceiveCan(), 0);
    EXPECT_EQ(m_receiver.GetCurVehicleInfo().m_llTimestamp, 0);

    testsupport::SocketPairCanBus gone;
    ASSERT_TRUE(gone.IsOpen());
    GetSingleton4CommonCan()->zevra_AttachCAN(gone.ReleaseNodeFd());
    gone.ClosePeer();
    EXPECT_EQ(m_receiver.ReceiveCan(), 0);
    EXPECT_EQ(m_receiver.GetCurVehicleInfo().m_llTimestamp, 0);
}

// With CAN off the receiver's worker does not start, while the validator's
// does; with CAN on the worker assembles frames by itself.
TEST_F(CANReceiveTest, WorkerStartsOnlyWhenCanIsUsed)
{
    std::atomic<int> nClockReads{0};
    testsupport::LogCapture log(GetSubLogger("MM"));
    {
        CANReceive receiver;
        receiver.SetCanUsedSwitch([] { return false; });
        EPosition validator(&receiver);
        validator.SetWallClock([&] {
            ++nClockReads;
            return int64_t{0};
        });
        const size_t nBusy = GetSingleton4ThreadPool()->GetBusyCount();
        EXPECT_EQ(receiver.Initialize(), -1);
        EXPECT_EQ(log.Count("CAN is not used: no CAN receiver"), 1u);
        EXPECT_EQ(GetSingleton4ThreadPool()->GetBusyCount(), nBusy);
        EXPECT_EQ(validator.Initialize(), 0);
        EXPECT_EQ(GetSingleton4ThreadPool()->GetBusyCount(), nBusy + 1);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return nClockReads.load() >= 10; }));
        EXPECT_FALSE(validator.GetGpsInfoIsVaild());
        EXPECT_FALSE(validator.GetMotionStatus());
    }

    m_llNow = 77;
    m_receiver.SetCanUsedSwitch([] { return true; });
    ASSERT_EQ(m_receiver.Initialize(), 0);
    EXPECT_EQ(m_receiver.Initialize(), -1) << "started twice";
    for (const can_frame& frame : mmtest::PositionFrames(CanSample{116.4, 39.9, 300, 100, 4}))
        ASSERT_EQ(m_bus.WriteFrame(frame), CAN_BUS_FRAME_BYTES);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Stamp() == 77; }));
    EXPECT_DOUBLE_EQ(m_receiver.GetCurVehicleInfo().m_stPoint.getX(), 116.4);
}

// Without a switch set the receiver follows CommonCan: a bus owner that has
// read no settings enabling CAN keeps it off.
TEST(CANReceiveDefaultTest, CanOffByDefault)
{
    testsupport::TempDir dir;
    const std::string strSettings = dir.WriteFile("settings.ini", "[General]\nCanUsed=0\n");
    EXPECT_EQ(GetSingleton4CommonCan()->zevra_InitCAN(strSettings), -1);
    EXPECT_FALSE(GetSingleton4CommonCan()->zevra_UseCan());
    CANReceive receiver;
    testsupport::LogCapture log(GetSubLogger("MM"));
    EXPECT_EQ(receiver.Initialize(), -1);
    EXPECT_EQ(GetSingleton4CANReceive(), GetSingleton4CANReceive());
    CMSingleton<CMThreadPool>::DestroySingletonInstance();
}

}  // namespace
