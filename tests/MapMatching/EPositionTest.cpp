// The position validator: verdicts on the receiver's last CAN position with
// an injected clock, the hand-over to the matcher and the live-input switch.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/log/CMLog.h"
#include "MapMatching/CANReceive.h"
#include "MapMatching/EPosition.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "tests/MapMatching/CanTestFrames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SocketPairCanBus.h"

using mmtest::CanSample;

namespace {

// 2^31 x 1e-7 degrees: what a set top bit adds to a coordinate.
const double kTopBitDegrees = 214.7483648;

// Records every position handed in, with the steady time of the hand-over.
class Sink
{
public:
    void operator()(const _MM_VEHICLE_POSITION* pPosition)
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        m_vecPositions.push_back(*pPosition);
        m_vecTimes.push_back(std::chrono::steady_clock::now());
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_vecPositions.size();
    }
    _MM_VEHICLE_POSITION Last()
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_vecPositions.empty() ? _MM_VEHICLE_POSITION() : m_vecPositions.back();
    }
    std::vector<std::chrono::steady_clock::time_point> Times()
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_vecTimes;
    }

private:
    std::mutex m_mtx;
    std::vector<_MM_VEHICLE_POSITION> m_vecPositions;
    std::vector<std::chrono::steady_clock::time_point> m_vecTimes;
};

class EPositionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.IsOpen());
        ASSERT_TRUE(mmtest::SetReceiveTimeout(m_bus.NodeFd(), std::chrono::milliseconds(100)));
        GetSingleton4CommonCan()->zevra_AttachCAN(m_bus.ReleaseNodeFd());
        m_receiver.SetCanUsedSwitch([] { return false; });
        m_receiver.SetWallClock([this] { return m_llNow.load(); });
        m_validator.SetWallClock([this] { return m_llNow.load(); });
        m_validator.SetPositionSink([this](const _MM_VEHICLE_POSITION* p) { m_sink(p); });
    }
    void TearDown() override
    {
        m_validator.StopWorker();
        MM_Destroy();
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
        GetSingleton4CommonCan()->zevra_CANClose();
    }

    // Sends the four frames of the sample; the receiver completes the
    // position with the clock at llAt.
    void Complete(const CanSample& sample, int64_t llAt)
    {
        m_llNow = llAt;
        for (const can_frame& frame : mmtest::PositionFrames(sample))
        {
            ASSERT_EQ(m_bus.WriteFrame(frame), CAN_BUS_FRAME_BYTES);
            m_receiver.ReceiveCan();
        }
        ASSERT_EQ(m_receiver.GetCurVehicleInfo().m_llTimestamp, llAt);
    }

    testsupport::SocketPairCanBus m_bus;
    std::atomic<int64_t> m_llNow{0};
    CANReceive m_receiver;
    EPosition m_validator{&m_receiver};
    Sink m_sink;
};

TEST_F(EPositionTest, VerdictsOnSpeedAgeAndCoordinates)
{
    struct Case
    {
        const char* szName;
        uint16_t usSpeedRaw;
        int64_t llAgeMs;  // now minus the time stamp
        double dLatShift;
        double dLonShift;
        bool bValid;
        bool bMotion;
    };
    const Case cases[] = {
        {"speed 139 stands", 139, 0, 0, 0, true, false},
        {"speed 140 moves", 140, 0, 0, 0, true, true},
        {"999 ms old", 140, 999, 0, 0, true, true},
        {"1000 ms old", 140, 1000, 0, 0, false, false},
        {"999 ms ahead", 140, -999, 0, 0, true, true},
        {"1000 ms ahead", 140, -1000, 0, 0, false, true},
        {"latitude top bit", 1000, 0, kTopBitDegrees, 0, false, false},
        {"longitude top bit", 1000, 0, 0, kTopBitDegrees, false, false},
    };
    int64_t llAt = 1'700'000'000'000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        llAt += 10'000;
        const CanSample sample{116.4 + c.dLonShift, 39.9 + c.dLatShift, c.usSpeedRaw, 9000, 4};
        Complete(sample, llAt);
        m_llNow = llAt + c.llAgeMs;
        const size_t nBefore = m_sink.Count();
        EXPECT_EQ(m_validator.Run(), 0);
        EXPECT_EQ(m_validator.GetGpsInfoIsVaild(), c.bValid);
        EXPECT_EQ(m_validator.GetMotionStatus(), c.bMotion);
        EXPECT_EQ(m_sink.Count() - nBefore, c.bValid && c.bMotion ? 1u : 0u);
    }
}

// New CAN positions outside the coordinate box are refused with a log line:
// one for a run of them; a valid one ends the run.
TEST_F(EPositionTest, RefusedPositionsAreLoggedOncePerRun)
{
    testsupport::LogCapture log(GetSubLogger("MM"));
    int64_t llAt = 1'700'000'000'000;
    for (int run = 0; run < 2; ++run)
    {
        for (const CanSample& sample : {CanSample{181.0, 91.0, 1000, 9000, 4}, CanSample{116.4, 91.0, 1000, 9000, 4},
                                        CanSample{116.4 + kTopBitDegrees, 39.9, 1000, 9000, 4}})
        {
            llAt += 100;
            Complete(sample, llAt);
            for (int pass = 0; pass < 3; ++pass)
                EXPECT_EQ(m_validator.Run(), 0);
            EXPECT_FALSE(m_validator.GetGpsInfoIsVaild());
        }
        EXPECT_EQ(static_cast<size_t>(run + 1), log.Messages().size()) << log.Joined();
        llAt += 100;
        Complete(CanSample{116.4, 39.9, 1000, 9000, 4}, llAt);
        m_validator.Run();
        EXPECT_TRUE(m_validator.GetGpsInfoIsVaild());
    }
    EXPECT_NE(std::string::npos, log.Joined().find("position (181, 91) refused")) << log.Joined();
    EXPECT_EQ(2u, m_sink.Count());
}

// One position is handed in on every 10 ms pass while it is fresh: 100
// times (ages 0 .. 990 ms), then no more until a newer one completes.
TEST_F(EPositionTest, HandedInOnEveryPassWhileFresh)
{
    const CanSample sample{116.4, 39.9, 2000, 36100, 4};
    Complete(sample, 50'000);
    for (int i = 0; i < 150; ++i)
    {
        m_llNow = 50'000 + 10 * i;
        m_validator.Run();
    }
    EXPECT_EQ(m_sink.Count(), 100u);
    // Heading raw 36100 arrives as 361, no heading for the matcher.
    EXPECT_EQ(m_sink.Last().m_fHeading, 361.0f);
    EXPECT_EQ(m_sink.Last().m_llTimestamp, 50'000);
    EXPECT_EQ(m_sink.Last().m_iStatus, 4);

    Complete(sample, 60'000);
    m_validator.Run();
    EXPECT_EQ(m_sink.Count(), 101u);
}

// The worker with the real wall clock: a position completed once reaches
// the matcher again and again within one second, then stops. The exact rate
// (100 in a second) is checked on the test clock above; on a busy machine the
// 10 ms sleeps stretch, so here only repetition, the cap and the stop count.
TEST_F(EPositionTest, WorkerHandsInAboutOneHundredTimesInOneSecond)
{
    m_receiver.SetWallClock(nullptr);
    m_validator.SetWallClock(nullptr);
    testsupport::LogCapture log(GetSubLogger("MM"));  // "CAN is not used"
    ASSERT_EQ(m_validator.Initialize(), 0);
    const auto start = std::chrono::steady_clock::now();
    for (const can_frame& frame : mmtest::PositionFrames(CanSample{116.4, 39.9, 2000, 9000, 4}))
    {
        ASSERT_EQ(m_bus.WriteFrame(frame), CAN_BUS_FRAME_BYTES);
        m_receiver.ReceiveCan();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    const std::vector<std::chrono::steady_clock::time_point> times = m_sink.Times();
    RecordProperty("handed_in", static_cast<int>(times.size()));
    EXPECT_GE(times.size(), 10u);
    EXPECT_LE(times.size(), 110u);
    ASSERT_FALSE(times.empty());
    EXPECT_LT(times.back() - start, std::chrono::milliseconds(1100));
    EXPECT_TRUE(m_validator.GetGpsInfoIsVaild() == false && m_validator.GetMotionStatus() == false);
}

// Live input off: verdicts are still made, nothing is handed in and the
// matcher stays in select-point mode; switched on, the next pass leaves it.
TEST_F(EPositionTest, LiveInputSwitch)
{
    EXPECT_TRUE(m_validator.GetPositioModel());
    m_validator.SetPositionModel(false);
    Complete(CanSample{116.4, 39.9, 2000, 9000, 4}, 7'000);
    m_validator.Run();
    EXPECT_TRUE(m_validator.GetGpsInfoIsVaild());
    EXPECT_TRUE(m_validator.GetMotionStatus());
    EXPECT_EQ(m_sink.Count(), 0u);

    // The same through the matcher itself.
    EPosition toMatcher(&m_receiver);
    toMatcher.SetWallClock([this] { return m_llNow.load(); });
    {
        testsupport::OutputCapture quiet;
        MM_MapMatching(CMPoint(116.4, 39.9), 361, 13, true);
    }
    ASSERT_TRUE(MM_GetSelectPointState());
    toMatcher.SetPositionModel(false);
    toMatcher.Run();
    EXPECT_TRUE(MM_GetSelectPointState());
    toMatcher.SetPositionModel(true);
    toMatcher.Run();
    EXPECT_FALSE(MM_GetSelectPointState());
    EXPECT_EQ(MM_GetOriGpsPosition().m_stOriPoint, CMPoint(116.4, 39.9));
}

// The flat functions reach the validator singleton.
TEST(EPositionInterfaceTest, FlatFunctionsReachTheSingleton)
{
    EXPECT_TRUE(MM_GetPositionModel());
    EXPECT_FALSE(MM_GetGpsInfoIsVaild());
    EXPECT_FALSE(MM_GetMotionStatus());
    MM_SetPositionModel(false);
    EXPECT_FALSE(GetSingleton4Position()->GetPositioModel());
    EXPECT_FALSE(MM_GetPositionModel());
    MM_SetPositionModel(true);
    EXPECT_TRUE(MM_GetPositionModel());
    EXPECT_EQ(GetSingleton4Position(), GetSingleton4Position());
    MM_Destroy();
}

}  // namespace
