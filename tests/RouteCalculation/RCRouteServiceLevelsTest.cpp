// The route service with its default settings on the generated levels map:
// a long leg is planned by climbing to the coarser levels.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/CMObservable.h"
#include "Common/CMSingleton.h"
#include "Common/CMTile.h"
#include "Common/CMThreadPool.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "RouteCalculation/RCBiDirAStarWithUpLevelAlgImp.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCRouteCalculation.h"
#include "RouteCalculation/RCUpwardLevel.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

// The level-13 link keys of the routes published.
class Recorder : public CMObserver
{
public:
    // Each accepted publication replaces what the one before it left, so the test reads the status
    // and links of the last result only. The legs are joined in order into one flat list of keys.
    void Update(CMObservable* pObservable, void* pRecord) override
    {
        // The type test has to come before the cast below: pRecord is untyped, and only this
        // observable type is taken to carry a route result.
        if (pObservable == nullptr || pObservable->GetType() != CM_OBSERVABLE_RC_RESULT || pRecord == nullptr)
            return;
        const auto* pResult = static_cast<const RC_ROUT_CALCULATION_RESULT*>(pRecord);
        std::lock_guard<std::mutex> guard(m_mtx);
        m_uiStatus = pResult->m_uiStatus;
        m_vecLinks.clear();
        for (const RCResult* pLeg : pResult->m_vecResult)
        {
            for (const RCResultLink* pLink : pLeg->m_vecLink)
                m_vecLinks.push_back(pLink->m_stKey);
        }
    }

    // Guards the status and the links together, so a reader never sees the status of one result
    // with the links of another.
    std::mutex m_mtx;
    unsigned int m_uiStatus = 0;
    std::vector<RC_LINK_KEY> m_vecLinks;
};

// The middle of a link of the levels network (degrees).
CMPoint Middle(const ndsgen::RoadNetwork& network, const std::string& strLink)
{
    // Looks a node up by name, one after another; an unknown name gives a default CMPoint rather
    // than an error.
    auto point = [&network](const std::string& strNode) {
        for (const ndsgen::RoadNode& node : network.vecNodes)
        {
            if (node.strName == strNode)
                return CMPoint(node.dLon, node.dLat);
        }
        return CMPoint();
    };
    // The middle is the mean of the two end nodes, not a point measured along the link's shape.
    // Ends at longitudes 10.0 and 10.2 give 10.1. An unknown link name gives a default CMPoint.
    for (const ndsgen::RoadLink& link : network.vecLinks)
    {
        if (link.strName == strLink)
        {
            const CMPoint a = point(link.strFrom);
            const CMPoint b = point(link.strTo);
            return CMPoint((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
        }
    }
    return CMPoint();
}

TEST(RouteServiceLevelsTest, TheDefaultSettingsPlanALongLegByClimbing)
{
    // No settings file: the defaults, level climbing included.
    testsupport::NdsTestMap map("levels");
    // Supplies only the coordinates of the two places; the route itself is planned on the map
    // opened above.
    const ndsgen::RoadNetwork network = ndsgen::LevelRoadNetwork(ndsgen::LEVELS_SPAN_KM);
    ASSERT_EQ(DM_Initialize(), 0);
    {
        // The inner scope ends this capture before the one around the plan begins.
        testsupport::OutputCapture quiet;
        ASSERT_EQ(GetSingleton4MapMatching()->Initialize(false), 0);
        ASSERT_EQ(RC_Initialize(), 0);
    }
    EXPECT_TRUE(GetSingleton4RouteCalculation()->GetConfig().GetUpLevelEnableFlag());
    std::unique_ptr<IRCAlgImp> pAlg = RCRouteCalculation::CreateLinkAlg(GetSingleton4RouteCalculation()->GetConfig());
    EXPECT_NE(dynamic_cast<RCBiDirAStarWithUpLevelAlgImp*>(pAlg.get()), nullptr);
    pAlg.reset();

    Recorder recorder;
    // Subscribed by address, so the recorder has to stay alive while results can be published; it
    // is still in scope when the service is destroyed below.
    RC_SubscribeRCResult(&recorder);
    std::vector<RCPlace> places(2);
    places[0].m_uiType = RC_PLACE_START;
    places[0].m_stPoint = Middle(network, "A10_5A10_6");
    places[0].m_fHeading = 361.0f;
    places[1].m_uiType = RC_PLACE_DEST;
    places[1].m_stPoint = Middle(network, "B0_5B0_6");
    places[1].m_fHeading = 361.0f;
    testsupport::OutputCapture capture;
    const int iStatus = RC_PlanRoute(places, RCCond());
    const std::string strOutput = capture.Stop();
    EXPECT_EQ(iStatus, RC_STATUS_SUCCESS);
    // The printed text is what shows the climb to level 10, since the published links are all
    // expected on level 13.
    EXPECT_NE(strOutput.find("UpLevel:10LinkKey:"), std::string::npos) << strOutput;
    EXPECT_TRUE(g_mapRCBiDirAStarImp.empty());
    {
        // The scope releases the lock before the shutdown below, so a late Update could not block
        // on it.
        std::lock_guard<std::mutex> guard(recorder.m_mtx);
        EXPECT_EQ(recorder.m_uiStatus, RC_STATUS_SUCCESS);
        // Town A, the motorway (269 links) and town B, all on level 13.
        EXPECT_GT(recorder.m_vecLinks.size(), 290u);
        for (const RC_LINK_KEY& key : recorder.m_vecLinks)
            EXPECT_EQ(GetLevelViaTileId(key.m_stKey.m_iTileId), 13);
    }

    // Rerouting must be idle before teardown, which then runs against the order of initialization:
    // route service, map matching, thread pool, and last the map data.
    EXPECT_TRUE(GetSingleton4RouteCalculation()->WaitRerouteIdle(10000));
    EXPECT_EQ(RC_Destroy(), 0);
    EXPECT_EQ(MM_Destroy(), 0);
    CMSingleton<CMThreadPool>::DestroySingletonInstance();
    DM_Destroy();
}

}  // namespace
