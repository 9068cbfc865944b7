// The simulation thread and route-shape driving over hand-built geo lines:
// the speed ladder, the steps along the shape, the position feed, the log
// file, the run loop's end and its commands.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include "MapView/QEventManage.h"
#include "Common/SimDataPointStore.h"
#include "tests/Simulation/SimTestSupport.h"

using namespace simtest;

namespace {

// Checks the simulated vehicle on roads laid out by hand, so that the positions it hands to map
// matching can be compared with known distances in centimetres. Some tests call CalcNextPoint
// themselves and get repeatable steps; others start the thread and wait for its status signal. The
// published route outlives a simulation, so the fixture empties it before and after each test. A
// test publishes its route before LoadSimluData or start, and UseSettings has to run before the
// simulation is constructed.
const CMPoint kA(116.3, 39.9, 5);

// A temporary working directory with the window settings; the simulation's
// log goes there.
class SimulationTest : public ::testing::Test
{
protected:
    void UseSettings(bool bLog)
    {
        m_dir.WriteFile("config/hmiconfig.ini", std::string("[Debug]\nSaveSimulationLog=") +
                                                    (bLog ? "true" : "false") + "\n");
        // Reset first: plain assignment would build the new guard before destroying the old one,
        // so the old guard's clean-up would run after the new directory was entered. Tests that
        // call UseSettings again after SetUp depend on this.
        m_pCwd.reset();
        m_pCwd = std::make_unique<testsupport::ScopedWorkingDir>(m_dir.Path());
        m_pConfig = std::make_unique<QConfig>();
    }
    void SetUp() override
    {
        UseSettings(false);
        PublishRoute({}, {});
    }
    void TearDown() override { PublishRoute({}, {}); }

    std::string LogPath() const { return m_dir / "simlog.txt"; }

    // Members are destroyed bottom up, so the working-directory guard goes before the directory it
    // was given. A test's simulation is a local and goes earlier still, as it must, because it
    // refers to m_map.
    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::ScopedWorkingDir> m_pCwd;
    std::unique_ptr<QConfig> m_pConfig;
    HandMap m_map;
};

TEST_F(SimulationTest, SpeedLadderUpAndDown)
{
    TestSimulation sim(m_pConfig.get(), m_map);
    EXPECT_EQ(sim.GetSpeed(), 100u);
    EXPECT_TRUE(sim.isLowestSpeed());
    for (int i = 0; i < 18; ++i)
        sim.SpeedUp();
    EXPECT_EQ(sim.GetSpeed(), 1000u);
    // The step depends on the current speed: 50 up to 1000, 500 from 1050 and 1000 from 3050. So
    // 1000 gives 1050, 1050 gives 1550 and 3050 gives 4050; the next step is cut to the top speed
    // of 5000.
    const unsigned int up[] = {1050, 1550, 2050, 2550, 3050, 4050, 5000, 5000};
    for (unsigned int uiExpected : up)
    {
        sim.SpeedUp();
        EXPECT_EQ(sim.GetSpeed(), uiExpected);
    }
    EXPECT_TRUE(sim.isHighestSpeed());
    // Not the mirror of the way up, since the cut at 5000 shifts the values: 4000 and 3000, then
    // steps of 500 down to 1000.
    std::vector<unsigned int> down = {4000, 3000, 2500, 2000, 1500, 1000};
    for (unsigned int v = 950; v >= 100; v -= 50)
        down.push_back(v);
    down.push_back(100);
    for (unsigned int uiExpected : down)
    {
        sim.SpeedDown();
        EXPECT_EQ(sim.GetSpeed(), uiExpected);
    }
    EXPECT_TRUE(sim.isLowestSpeed());
    // The step is taken from the speed before the change.
    sim.SetSpeed(1050);
    sim.SpeedDown();
    EXPECT_EQ(sim.GetSpeed(), 550u);
}

TEST_F(SimulationTest, FedSpeedIsSpeedOverTenInMetresPerSecond)
{
    TestSimulation sim(m_pConfig.get(), m_map);
    sim.SetMMPosition(116.3, 39.9, 0, 45);
    for (int i = 0; i < 19; ++i)
        sim.SpeedUp();
    sim.SetMMPosition(116.3, 39.9, 0, 45);
    ASSERT_EQ(sim.fed.size(), 2u);
    // Speed 100 means 100 cm a step and is fed as 10 m/s; after 19 steps of 50 it is 1050, fed as
    // 105 m/s.
    EXPECT_FLOAT_EQ(sim.fed[0].fSpeed, 10.0f);
    EXPECT_FLOAT_EQ(sim.fed[1].fSpeed, 105.0f);
    EXPECT_FLOAT_EQ(sim.fed[1].fHeading, 45.0f);
}

TEST_F(SimulationTest, NorthSegmentThenEastAtSpeed100)
{
    const CMPoint b = North(kA, 2.5);
    const CMPoint c = East(b, 10.0);
    m_map.AddGeoLine(7, 0, {kA, b, c});
    PublishRoute({{RouteLink(7, true)}}, {kA, c});
    TestSimulation sim(m_pConfig.get(), m_map);
    sim.setStartPosition(kA.getX(), kA.getY(), kA.getZ(), 0);
    ASSERT_TRUE(sim.LoadSimluData());
    const double dFirst = Cm(kA, b);
    ASSERT_NEAR(dFirst, 250.0, 1.0);

    // The first segment is 250 cm long. Two steps end at 100 and 200 cm; the third spends 50 cm on
    // the rest of it and 50 cm on the eastward segment, so its heading is already 90.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sim.CalcNextPoint(100), 0);
    ASSERT_EQ(sim.fed.size(), 3u);
    EXPECT_NEAR(Cm(kA, sim.fed[0].point), 100.0, 1.0);
    EXPECT_NEAR(Cm(kA, sim.fed[1].point), 200.0, 1.0);
    EXPECT_NEAR(Cm(b, sim.fed[2].point), 300.0 - dFirst, 1.0);
    EXPECT_NEAR(sim.fed[0].fHeading, 0.0, 0.01);
    EXPECT_NEAR(sim.fed[1].fHeading, 0.0, 0.01);
    EXPECT_NEAR(sim.fed[2].fHeading, 90.0, 0.01);
    EXPECT_NEAR(sim.GetPositionRecord().m_dDriveLength, 300.0, 1e-6);
}

// A route driven to its end: the vehicle stops on the destination's foot,
// reports the end one step later and feeds no position in either.
TEST_F(SimulationTest, DrivesToDestinationFootAndEnds)
{
    const CMPoint b = East(kA, 10.0);
    const CMPoint c = East(b, 10.0);
    m_map.AddGeoLine(7, 0, {kA, b, c});
    const CMPoint dest = North(East(b, 5.0), 3.0);  // 3 m beside the second segment
    PublishRoute({{RouteLink(7, true)}}, {kA, dest});
    TestSimulation sim(m_pConfig.get(), m_map);
    sim.setStartPosition(kA.getX(), kA.getY(), kA.getZ(), 0);
    ASSERT_TRUE(sim.LoadSimluData());
    sim.SetSpeed(400);
    int iSteps = 0;
    // Positions at 400, 800 and 1200 cm are fed; the foot at 1500 cm lies inside the fourth step.
    // The bound of 100 turns a drive that never ends into a failure instead of a hang.
    while (sim.CalcNextPoint(400) == 0 && iSteps < 100)
        ++iSteps;
    ASSERT_LT(iSteps, 100);
    ASSERT_FALSE(sim.fed.empty());
    const CMPoint& last = sim.fed.back().point;
    EXPECT_LT(Cm(last, East(b, 5.0)), 400.0);  // within the last step of the foot
    EXPECT_NEAR(sim.GetPositionRecord().m_dDriveLength, Cm(kA, b) + Cm(b, East(b, 5.0)), 2.0);
    EXPECT_EQ(sim.GetPositionRecord().m_uState, 2);
}

// A segment shorter than 1 cm, reached with a still smaller rest of the
// step, moves the vehicle to its end instead of dividing by zero.
TEST_F(SimulationTest, SubCentimetreSegmentMovesToItsEnd)
{
    const CMPoint p1 = North(kA, 0.995);
    const CMPoint p2 = East(p1, 0.009);
    const CMPoint p3 = North(p2, 10.0);
    m_map.AddGeoLine(7, 0, {kA, p1, p2, p3});
    PublishRoute({{RouteLink(7, true)}}, {kA, p3});
    const double r0 = Cm(kA, p1);
    const double r1 = Cm(p1, p2);
    // These assertions prove that the points make the intended case: after about 99.5 cm the step
    // has 0.5 cm left, less than the 0.9 cm of the next segment.
    ASSERT_LE(r0, 100.0);
    ASSERT_GT(r1, 100.0 - r0);
    ASSERT_LT(r1, 1.0);
    TestSimulation sim(m_pConfig.get(), m_map);
    sim.setStartPosition(kA.getX(), kA.getY(), kA.getZ(), 0);
    ASSERT_TRUE(sim.LoadSimluData());
    EXPECT_EQ(sim.CalcNextPoint(100), 0);
    ASSERT_EQ(sim.fed.size(), 1u);
    EXPECT_TRUE(std::isfinite(sim.fed[0].point.getX()) && std::isfinite(sim.fed[0].point.getY()));
    EXPECT_NEAR(sim.fed[0].point.getX(), p2.getX(), 1e-12);
    EXPECT_NEAR(sim.fed[0].point.getY(), p2.getY(), 1e-12);
    EXPECT_NEAR(sim.fed[0].fHeading, 90.0, 0.5);
    EXPECT_EQ(sim.CalcNextPoint(100), 0);
    // The next step starts at p2 with its full 100 cm; the small overshoot is not taken off.
    EXPECT_NEAR(Cm(p2, sim.fed.back().point), 100.0, 1.0);
}

TEST_F(SimulationTest, LogLineFormatAndEmptiedAtConstruction)
{
    UseSettings(true);
    {
        QFile old(QString::fromStdString(LogPath()));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old run\n");
    }
    {
        TestSimulation sim(m_pConfig.get(), m_map);
        EXPECT_EQ(testsupport::ReadFileText(LogPath()), "");
        sim.SetMMPosition(116.5, 39.9, 0, 90);
        // Read while the simulation is alive, so the line must reach the file when the position is
        // set, not at destruction.
        EXPECT_EQ(testsupport::ReadFileText(LogPath()), "116.5000000,39.9000000,0.0000000,90.0;\n");
    }
}

TEST_F(SimulationTest, LogOffCreatesNoFile)
{
    TestSimulation sim(m_pConfig.get(), m_map);
    sim.SetMMPosition(116.5, 39.9, 0, 90);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(LogPath())));
}

TEST_F(SimulationTest, RouteWithoutLegsEndsAtOnceWithStatus5)
{
    UseSettings(true);
    QSignalSpy spy(QEventManage::GetInstance(), &QEventManage::PostSimulationStatus);
    TestSimulation sim(m_pConfig.get(), m_map);
    sim.start();
    ASSERT_TRUE(spy.wait(2000));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 5);
    EXPECT_FALSE(sim.IsWorking());
    EXPECT_TRUE(sim.fed.empty());
    EXPECT_EQ(testsupport::ReadFileText(LogPath()), "");
    // Commands after the end only set members.
    sim.Pause();
    sim.SpeedUp();
    sim.Resume();
    EXPECT_EQ(sim.GetSpeed(), 150u);
}

TEST_F(SimulationTest, StopWhilePausedEndsPromptly)
{
    const CMPoint b = North(kA, 1000.0);
    m_map.AddGeoLine(7, 0, {kA, b});
    PublishRoute({{RouteLink(7, true)}}, {kA, b});
    QSignalSpy spy(QEventManage::GetInstance(), &QEventManage::PostSimulationStatus);
    TestSimulation sim(m_pConfig.get(), m_map);
    sim.setStartPosition(kA.getX(), kA.getY(), kA.getZ(), 0);
    sim.start();
    // Time for at least one step before the pause; at 10 m/s the 1000 m road takes 100 s, so the
    // route does not end meanwhile.
    QThread::msleep(250);
    sim.Pause();
    QThread::msleep(150);
    EXPECT_TRUE(sim.IsWorking());
    QElapsedTimer timer;
    timer.start();
    sim.Stop();
    ASSERT_TRUE(sim.wait(1000));
    // The limit covers Stop and the thread's exit, so a paused thread has to notice the stop
    // almost at once.
    EXPECT_LT(timer.elapsed(), 50);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(spy.at(0).at(0).toInt(), 5);
    EXPECT_GE(sim.fed.size(), 1u);
}

// A simulation deleted before its end status is handled takes that status
// with it: a replaced simulation cannot stop its successor.
TEST_F(SimulationTest, DeletedSimulationsStatusNeverArrives)
{
    QSignalSpy spy(QEventManage::GetInstance(), &QEventManage::PostSimulationStatus);
    auto pSim = std::make_unique<TestSimulation>(m_pConfig.get(), m_map);
    pSim->start();
    // QThread::wait blocks without running this thread's event loop, so the run has ended but its
    // status is still undelivered when the simulation is destroyed.
    ASSERT_TRUE(pSim->wait(2000));
    pSim.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(spy.wait(200));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(SimulationTest, LevelScalesAndModeFlipRelocate)
{
    TestSimulation sim(m_pConfig.get(), m_map);
    sim.HandleReceiveSimMapLevelScale(10, 0.5);
    sim.HandleReceiveSimMapLevelScale(13, 2.0);
    sim.HandleReceiveSimMapLevelScale(12, 1.0);
    sim.HandleReceiveSimMapLevelScale(12, 9.0);
    const std::map<signed char, double> expected = {{13, 2.0}, {12, 1.0}};
    // Level 10 is not kept, and for level 12 the first scale stays: the later 9.0 does not replace
    // 1.0.
    EXPECT_EQ(sim.GetLevelScales(), expected);
    sim.HandleIsHDLevel(true);
    EXPECT_TRUE(sim.IsHDMode());
    sim.HandleIsHDLevel(false);
    EXPECT_FALSE(sim.IsHDMode());
}

}  // namespace
