// The simulation toolbar: its button states in every situation, the speed
// buttons at their limits, pause then stop, replacing a simulation after a
// new route, and a two-leg drive through a via on one link.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include "MapView/QEventManage.h"
#include "Simulation/QSimuToolBar.h"
#include "tests/Simulation/SimTestSupport.h"

using namespace simtest;

namespace {

const CMPoint kToolBarA(116.3, 39.9, 0);

// The toolbar with simulations over a hand-built map; it records what it
// tells the horizon provider (whose receiving end does nothing with it).
class TestToolBar : public QSimuToolBar
{
public:
    TestToolBar(QConfig* pConfig, const HandMap& map) : QSimuToolBar(pConfig, nullptr), m_map(map), m_pConfig(pConfig)
    {
    }

    // The flags passed to the horizon provider, in order.
    std::vector<bool> m_vSimuInfo;

protected:
    QSimulation* CreateSimulation() override { return new TestSimulation(m_pConfig, m_map); }
    void SetSimuInfo(bool bStopped) override
    {
        m_vSimuInfo.push_back(bStopped);
        QSimuToolBar::SetSimuInfo(bStopped);
    }

private:
    const HandMap& m_map;
    QConfig* m_pConfig;
};

// Enabled state of the five buttons and the play button's command code.
struct Buttons
{
    bool play;
    int playCode;
    bool pause;
    bool stop;
    bool slower;
    bool faster;
    bool operator==(const Buttons& o) const
    {
        return play == o.play && playCode == o.playCode && pause == o.pause && stop == o.stop &&
               slower == o.slower && faster == o.faster;
    }
};

std::ostream& operator<<(std::ostream& out, const Buttons& b)
{
    return out << "play " << b.play << " (" << b.playCode << ") pause " << b.pause << " stop " << b.stop
               << " slower " << b.slower << " faster " << b.faster;
}

void Settle(int iMs = 0)
{
    QElapsedTimer timer;
    timer.start();
    do
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < iMs);
}

class SimuToolBarTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_dir.WriteFile("config/hmiconfig.ini", "[Debug]\nSaveSimulationLog=false\n");
        m_pCwd.reset();
        m_pCwd = std::make_unique<testsupport::ScopedWorkingDir>(m_dir.Path());
        m_pConfig = std::make_unique<QConfig>();
        // A 1 km road north (link 7) and a 3 m one east (link 8).
        m_map.AddGeoLine(7, 0, {kToolBarA, North(kToolBarA, 1000.0)});
        m_map.AddGeoLine(8, 0, {kToolBarA, East(kToolBarA, 3.0)});
        m_pBar = std::make_unique<TestToolBar>(m_pConfig.get(), m_map);
    }
    void TearDown() override
    {
        m_pBar.reset();
        Settle();
        PublishRoute({}, {});
    }

    // Plans a route on link 7 (long) or 8 (short) and tells the toolbar.
    void Plan(bool bLong)
    {
        const unsigned short usLink = bLong ? 7 : 8;
        PublishRoute({{RouteLink(usLink, true)}}, {kToolBarA, bLong ? North(kToolBarA, 1000.0) : East(kToolBarA, 3.0)});
        QEventManage* pHub = QEventManage::GetInstance();
        pHub->HandleLaneSimulationRect(116.29, 116.31, 39.89, 39.92);
        pHub->HandleLaneSimulationPosition(kToolBarA.getX(), kToolBarA.getY(), 0, 0);
        pHub->HandleRoutePlanStatus(1);
    }

    Buttons State() const
    {
        return {m_pBar->PlayAction()->isEnabled(), m_pBar->PlayAction()->data().toInt(),
                m_pBar->PauseAction()->isEnabled(),  m_pBar->StopAction()->isEnabled(),
                m_pBar->SlowerAction()->isEnabled(), m_pBar->FasterAction()->isEnabled()};
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::ScopedWorkingDir> m_pCwd;
    std::unique_ptr<QConfig> m_pConfig;
    HandMap m_map;
    std::unique_ptr<TestToolBar> m_pBar;
};

TEST_F(SimuToolBarTest, ButtonStatesInEverySituation)
{
    struct Row
    {
        const char* situation;
        std::function<void(SimuToolBarTest&)> reach;
        Buttons expected;
    };
    const std::vector<Row> rows = {
        {"toolbar built", [](SimuToolBarTest&) {}, {false, 0, false, false, false, false}},
        {"route planned", [](SimuToolBarTest& t) { t.Plan(true); }, {true, 0, false, false, false, false}},
        {"route cleared",
         [](SimuToolBarTest& t) {
             t.Plan(true);
             QEventManage::GetInstance()->HandleRoutePlanStatus(2);
         },
         {false, 0, false, false, false, false}},
        {"started",
         [](SimuToolBarTest& t) {
             t.Plan(true);
             t.m_pBar->PlayAction()->trigger();
         },
         {false, 1, true, true, false, true}},
        {"paused",
         [](SimuToolBarTest& t) {
             t.Plan(true);
             t.m_pBar->PlayAction()->trigger();
             t.m_pBar->FasterAction()->trigger();
             t.m_pBar->PauseAction()->trigger();
         },
         {true, 1, false, true, true, true}},
        {"resumed",
         [](SimuToolBarTest& t) {
             t.Plan(true);
             t.m_pBar->PlayAction()->trigger();
             t.m_pBar->PauseAction()->trigger();
             t.m_pBar->PlayAction()->trigger();
         },
         {false, 1, true, true, false, true}},
        {"stopped with the stop button",
         [](SimuToolBarTest& t) {
             t.Plan(true);
             t.m_pBar->PlayAction()->trigger();
             t.m_pBar->StopAction()->trigger();
         },
         {true, 0, false, false, false, false}},
        {"ended at the route end",
         [](SimuToolBarTest& t) {
             t.Plan(false);
             QSignalSpy spy(QEventManage::GetInstance(), &QEventManage::PostSimulationStatus);
             t.m_pBar->PlayAction()->trigger();
             for (int i = 0; i < 50 && QSimuToolBar::m_pSimulation != nullptr; ++i)
                 spy.wait(100);
         },
         {false, 0, false, false, false, false}},
    };
    for (const Row& row : rows)
    {
        TearDown();
        SetUp();
        row.reach(*this);
        Settle();
        EXPECT_EQ(State(), row.expected) << row.situation;
    }
    EXPECT_EQ(QSimuToolBar::m_pSimulation, nullptr);  // the last row's simulation ended and went
    EXPECT_EQ(m_pBar->PlayAction()->text(), QString::fromUtf8("开始模拟"));
}

TEST_F(SimuToolBarTest, SpeedButtonsAtTheirLimits)
{
    Plan(true);
    m_pBar->PlayAction()->trigger();
    ASSERT_NE(QSimuToolBar::m_pSimulation, nullptr);
    EXPECT_EQ(m_pBar->PlayAction()->text(), QString::fromUtf8("继续模拟"));
    QSimuToolBar::m_pSimulation->SetSpeed(3050);
    m_pBar->FasterAction()->trigger();
    EXPECT_EQ(QSimuToolBar::m_uiSpeed, 4050u);
    EXPECT_TRUE(m_pBar->FasterAction()->isEnabled());
    m_pBar->FasterAction()->trigger();
    EXPECT_EQ(QSimuToolBar::m_uiSpeed, 5000u);
    EXPECT_FALSE(m_pBar->FasterAction()->isEnabled());
    QSimuToolBar::m_pSimulation->SetSpeed(150);
    m_pBar->SlowerAction()->trigger();
    EXPECT_EQ(QSimuToolBar::m_uiSpeed, 100u);
    EXPECT_FALSE(m_pBar->SlowerAction()->isEnabled());
    EXPECT_TRUE(m_pBar->FasterAction()->isEnabled());
}

TEST_F(SimuToolBarTest, PauseThenStopEmitsStatus5Promptly)
{
    Plan(true);
    m_pBar->PlayAction()->trigger();
    Settle(200);
    QSignalSpy spy(QEventManage::GetInstance(), &QEventManage::PostSimulationStatus);
    QElapsedTimer timer;
    timer.start();
    m_pBar->PauseAction()->trigger();
    m_pBar->StopAction()->trigger();
    const qint64 iElapsed = timer.elapsed();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 5);
    EXPECT_LT(iElapsed, 50);
    EXPECT_EQ(QSimuToolBar::m_pSimulation, nullptr);
    Settle(100);
    EXPECT_EQ(State(), (Buttons{true, 0, false, false, false, false}));
    EXPECT_EQ(m_pBar->PlayAction()->text(), QString::fromUtf8("开始模拟"));
}

// Play tells the horizon provider the simulation runs, the stop button that
// it stopped; the other buttons and the end of a drive tell it nothing.
TEST_F(SimuToolBarTest, PlayAndStopTellTheHorizonProvider)
{
    Plan(true);
    m_pBar->PlayAction()->trigger();
    EXPECT_EQ(m_pBar->m_vSimuInfo, (std::vector<bool>{false}));
    m_pBar->FasterAction()->trigger();
    m_pBar->SlowerAction()->trigger();
    m_pBar->PauseAction()->trigger();
    m_pBar->PlayAction()->trigger();  // resume
    EXPECT_EQ(m_pBar->m_vSimuInfo, (std::vector<bool>{false}));
    m_pBar->StopAction()->trigger();
    EXPECT_EQ(m_pBar->m_vSimuInfo, (std::vector<bool>{false, true}));

    // A drive that ends by itself at the route's end.
    Plan(false);
    QSignalSpy spy(QEventManage::GetInstance(), &QEventManage::PostSimulationStatus);
    m_pBar->PlayAction()->trigger();
    for (int i = 0; i < 50 && QSimuToolBar::m_pSimulation != nullptr; ++i)
        spy.wait(100);
    Settle();
    EXPECT_EQ(QSimuToolBar::m_pSimulation, nullptr);
    EXPECT_EQ(m_pBar->m_vSimuInfo, (std::vector<bool>{false, true, false}));
}

// Play after a new route replaces the running simulation; the old one's end
// status never stops the new one.
TEST_F(SimuToolBarTest, PlayAfterReplanningKeepsTheNewSimulation)
{
    Plan(true);
    m_pBar->PlayAction()->trigger();
    Settle(150);
    Plan(true);  // a new route while the old simulation drives
    EXPECT_EQ(State(), (Buttons{true, 0, false, false, false, false}));
    m_pBar->PlayAction()->trigger();
    QSimulation* pNew = QSimuToolBar::m_pSimulation;
    ASSERT_NE(pNew, nullptr);
    Settle(300);
    EXPECT_EQ(QSimuToolBar::m_pSimulation, pNew);
    EXPECT_TRUE(pNew->IsWorking());
    EXPECT_EQ(State(), (Buttons{false, 1, true, true, false, true}));
}

TEST_F(SimuToolBarTest, ClearingTheRouteStopsTheSimulation)
{
    Plan(true);
    m_pBar->PlayAction()->trigger();
    Settle(100);
    QEventManage::GetInstance()->HandleRoutePlanStatus(2);
    EXPECT_EQ(QSimuToolBar::m_pSimulation, nullptr);
    // Play keeps its resume code until the next route resets it.
    EXPECT_EQ(State(), (Buttons{false, 1, false, false, false, false}));
}

// Two legs with the via on the middle link: the drive passes the via, ends
// with remaining length 0 and drives the whole shape.
TEST_F(SimuToolBarTest, TwoLegRouteDrivesThroughTheViaOnOneLink)
{
    const CMPoint b = East(kToolBarA, 50.0);
    const CMPoint c = East(b, 100.0);
    const CMPoint d = East(c, 50.0);
    m_map.AddGeoLine(10, 0, {kToolBarA, b});
    m_map.AddGeoLine(11, 0, {b, East(b, 30.0), c});
    m_map.AddGeoLine(12, 0, {c, d});
    const CMPoint via = North(East(b, 50.0), 2.0);
    PublishRoute({{RouteLink(10, true), RouteLink(11, true)}, {RouteLink(11, true), RouteLink(12, true)}},
                 {kToolBarA, via, d});
    QSignalSpy lengths(QEventManage::GetInstance(), &QEventManage::PostDriveLengthUpdate);
    TestSimulation sim(m_pConfig.get(), m_map);
    sim.setStartPosition(kToolBarA.getX(), kToolBarA.getY(), 0, 90);
    ASSERT_TRUE(sim.LoadSimluData());
    int iSteps = 0;
    while (sim.CalcNextPoint(700) == 0 && iSteps < 1000)
        ++iSteps;
    ASSERT_LT(iSteps, 1000);
    Settle();
    const double dShape = Cm(kToolBarA, b) + Cm(b, East(b, 30.0)) + Cm(East(b, 30.0), c) + Cm(c, d);
    ASSERT_GE(lengths.count(), 2);
    const QList<QVariant> last = lengths.back();
    EXPECT_EQ(last.at(1).toDouble(), 0.0);
    EXPECT_NEAR(last.at(0).toDouble(), dShape, dShape * 0.01);
    bool bBeyondVia = false;
    for (std::size_t i = 1; i < sim.fed.size(); ++i)
    {
        EXPECT_GE(sim.fed[i].point.getX(), sim.fed[i - 1].point.getX()) << "position " << i;
        bBeyondVia = bBeyondVia || sim.fed[i].point.getX() > via.getX() + 1e-5;
    }
    EXPECT_TRUE(bBeyondVia);
    EXPECT_LT(Cm(sim.fed.back().point, d), 700.0);
}

}  // namespace
