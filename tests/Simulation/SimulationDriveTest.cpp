// End to end on a generated map: the simulation thread drives a two-leg
// route with a via on the middle link A-B-C-D (all in one level-13 tile,
// due east) through its own scene, and map matching's worker matches every
// fed position.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <QSignalSpy>

#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMInterface.h"
#include "MapView/QEventManage.h"
#include "tests/Simulation/SimTestSupport.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MatchedLinkRecorder.h"
#include "tests/support/OutputCapture.h"

namespace {

// Runs the real chain from route to matched link: the simulation thread feeds positions, map
// matching works on them and the recorder keeps the road keys it reports. The helpers turn node
// and link names of the built map into points, keys and route links, with ordinal 0 in the keys so
// that they can be compared. Map engine and matching have to be up before the simulation starts,
// and the results are judged only after both are shut down.
class SimulationDriveTest : public testsupport::BuiltMapSuite<SimulationDriveTest>
{
public:
    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.Node("A", 0, 0, 0.1, 0.5).Node("B", 0, 0, 0.2, 0.5).Node("C", 0, 0, 0.3, 0.5).Node("D", 0, 0, 0.4, 0.5);
        b.Road("A-B-C-D");
    }
    static GeoLineKey Key(const std::string& strLink)
    {
        const LinkKey key = s_builder->LinkKeyOf(strLink);
        return GeoLineKey(key.m_iTileId, key.m_usIndex, 0);
    }
    static CMPoint Point(const std::string& strNode)
    {
        const testsupport::LonLat p = s_builder->PointOf(strNode);
        return CMPoint(p.dLon, p.dLat, 0);
    }
    static RCResultLink* Link(const std::string& strLink)
    {
        RCResultLink* pLink = new RCResultLink();
        pLink->m_stKey = RC_LINK_KEY(Key(strLink), true);
        return pLink;
    }
};

TEST_F(SimulationDriveTest, TwoLegRouteThroughAViaIsDrivenAndMatchedOnTheRoute)
{
    s_map->Dir().WriteFile("config/hmiconfig.ini", "[Debug]\nSaveSimulationLog=false\n");
    s_map->Dir().WriteFile("config/mmconfig.ini", "MapSceneViewportWidth = 3000\nMapSceneViewportHeight = 2000\n");
    testsupport::ScopedWorkingDir cwd(s_map->ExeDir());
    QConfig config;
    const CMPoint a = Point("A");
    const CMPoint d = Point("D");
    // The via lies halfway along BC and 0.00001 degrees, about 1.1 m, north of it. BC therefore
    // closes the first leg and opens the second, each covering its half.
    const CMPoint via((Point("B").getX() + Point("C").getX()) / 2, Point("B").getY() + 0.00001, 0);
    simtest::PublishRoute({{Link("AB"), Link("BC")}, {Link("BC"), Link("CD")}}, {a, via, d});

    testsupport::MatchedLinkRecorder recorder;
    QSignalSpy status(QEventManage::GetInstance(), &QEventManage::PostSimulationStatus);
    QSignalSpy lengths(QEventManage::GetInstance(), &QEventManage::PostDriveLengthUpdate);
    double dShape = 0;
    testsupport::LogCapture quietLog;
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(DM_Initialize(), 0);
        ASSERT_EQ(MM_Initialize(), 0);
        MM_SubscribeMMResult(&recorder);
        {
            QSimulation sim(&config, nullptr);
            OGREnvelope box;
            box.MinX = a.getX() - 0.01;
            box.MaxX = d.getX() + 0.01;
            box.MinY = a.getY() - 0.01;
            box.MaxY = a.getY() + 0.01;
            sim.SetRect(CMRect(box));
            sim.setStartPosition(a.getX(), a.getY(), 0, 90);
            // Loaded here, before the thread starts, so that the length of the road shapes can be
            // measured on the simulation's own scene.
            sim.LoadMapSence();
            ASSERT_NE(sim.GetScene(), nullptr);
            for (const char* szLink : {"AB", "BC", "CD"})
            {
                MELink* pLink = sim.GetScene()->FindLink(Key(szLink));
                ASSERT_NE(pLink, nullptr) << szLink;
                const CMLine* pShape = pLink->GetShapePoints();
                for (int i = 0; i + 1 < pShape->getNumPoints(); ++i)
                    dShape += simtest::Cm(CMPoint(pShape->getX(i), pShape->getY(i)),
                                          CMPoint(pShape->getX(i + 1), pShape->getY(i + 1)));
            }
            // 15 m a step, which makes about 38 steps for a route of some 570 m.
            sim.SetSpeed(1500);
            sim.start();
            ASSERT_TRUE(status.wait(60000));
            sim.Stop();
        }
        // The simulation is already destroyed, so nothing feeds positions any more; then matching,
        // the thread pool and last the map engine go down.
        MM_Destroy();
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
        DM_Destroy();
    }
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).toInt(), 5);
    ASSERT_GT(dShape, 50000.0);  // three links of some 190 m
    ASSERT_GE(lengths.count(), 2);
    EXPECT_EQ(lengths.back().at(1).toDouble(), 0.0);
    // Driving BC twice would add about 190 m; the tolerance of 1 percent is under 6 m, so that
    // would show.
    EXPECT_NEAR(lengths.back().at(0).toDouble(), dShape, dShape * 0.01);

    const std::set<GeoLineKey> route = {Key("AB"), Key("BC"), Key("CD")};
    const std::vector<GeoLineKey> keys = recorder.Keys();
    ASSERT_GT(keys.size(), 10u);
    std::set<GeoLineKey> seen;
    for (const GeoLineKey& key : keys)
    {
        // The ordinal is set to 0 because the route's keys have ordinal 0. A match off the route
        // fails here; a route link that was never matched fails in the set comparison below.
        EXPECT_EQ(route.count(GeoLineKey(key.m_iTileId, key.m_usIndex, 0)), 1u);
        seen.insert(GeoLineKey(key.m_iTileId, key.m_usIndex, 0));
    }
    EXPECT_EQ(seen, route);
}

}  // namespace
