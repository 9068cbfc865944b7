// The route service's lane-level pass on a drawn street with lanes: legs
// carry lane groups and lanes; a leg whose lanes do not reach its destination
// ends the plan with status 9 and the legs so far published.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Common/CMObservable.h"
#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCRouteCalculation.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/OutputCapture.h"

namespace {

// Keeps a clone of the last published route.
class LastRoute : public CMObserver
{
public:
    ~LastRoute() override { m_stRoute.clear(); }
    void Update(CMObservable* pObservable, void* pRecord) override
    {
        if (pObservable == nullptr || pObservable->GetType() != CM_OBSERVABLE_RC_RESULT || pRecord == nullptr)
            return;
        std::lock_guard<std::mutex> guard(m_mtx);
        m_stRoute.AssignClone(*static_cast<const RC_ROUT_CALCULATION_RESULT*>(pRecord));
        ++m_nPublished;
    }
    RC_ROUT_CALCULATION_RESULT m_stRoute;
    int m_nPublished = 0;
    std::mutex m_mtx;
};

// 20 m cells eastward: AB, BC and CD 120 m, two lanes each; BC's lanes
// continue AB's, CD's start at connectors of their own (no lane reaches
// them).
class RCLanePassTest : public testsupport::BuiltMapSuite<RCLanePassTest>
{
public:
    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.Sketch("A-----B-----C-----D", 20.0);
        b.OneWay("AB").OneWay("BC").OneWay("CD");
        b.Lanes("AB", 2).Lanes("BC", 2, "AB").Lanes("CD", 2);
    }

protected:
    static void SetUpTestSuite()
    {
        BuiltMapSuite::SetUpTestSuite();
        s_map->Dir().WriteFile("config/rcconfig.ini", "RCAlgType = 1\nUpLevelEnable = 0\n");
        ASSERT_EQ(DM_Initialize(), 0);
    }
    static void TearDownTestSuite()
    {
        DM_Destroy();
        BuiltMapSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(GetSingleton4MapMatching()->Initialize(false), 0);
        ASSERT_EQ(RC_Initialize(), 0);
        RC_SubscribeRCResult(&m_route);
    }
    void TearDown() override
    {
        EXPECT_EQ(RC_Destroy(), 0);
        EXPECT_EQ(MM_Destroy(), 0);
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
    }

    static RCPlace Place(const std::string& strLink, double dOffset, unsigned int uiType)
    {
        const testsupport::LonLat p = s_builder->PointAlong(strLink, dOffset);
        RCPlace place;
        place.m_uiType = uiType;
        place.m_stPoint = CMPoint(p.dLon, p.dLat);
        place.m_fHeading = 90.0f;
        return place;
    }
    static GeoLineKey Key(const std::string& strLink)
    {
        const LinkKey key = s_builder->LinkKeyOf(strLink);
        return GeoLineKey(key.m_iTileId, key.m_usIndex, 0);
    }
    static int Plan(std::vector<RCPlace> places)
    {
        testsupport::OutputCapture quiet;
        return RC_PlanRoute(places, RCCond());
    }

    LastRoute m_route;
};

TEST_F(RCLanePassTest, LegCarriesTheLanesOfEveryLinkUpToTheDestinationLane)
{
    ASSERT_EQ(Plan({Place("AB", 20, RC_PLACE_START), Place("BC", 80, RC_PLACE_DEST)}), RC_STATUS_SUCCESS);
    ASSERT_EQ(m_route.m_nPublished, 1);
    const RC_ROUT_CALCULATION_RESULT& route = m_route.m_stRoute;
    EXPECT_TRUE(route.m_bLaneData);
    ASSERT_EQ(route.m_vecResult.size(), 1u);
    const RCResult& leg = *route.m_vecResult[0];
    ASSERT_EQ(leg.m_vecLink.size(), 2u);
    for (const RCResultLink* pLink : leg.m_vecLink)
    {
        ASSERT_EQ(pLink->m_vecLaneGroup.size(), 1u);
        ASSERT_EQ(pLink->m_vecLaneGroup[0].m_vecLaneInfo.size(), 1u);
        EXPECT_EQ(pLink->m_vecLaneGroup[0].m_stKey.m_stLinkKey, pLink->m_stKey.m_stKey);
    }
    EXPECT_EQ(leg.m_vecLink[0]->m_stKey.m_stKey, Key("AB"));
    EXPECT_EQ(leg.m_vecLink[1]->m_stKey.m_stKey, Key("BC"));
    // 100 m of AB's lane from the start, 80 m of BC's to the destination.
    EXPECT_NEAR(leg.m_vecLink[0]->m_fLength, 100.0, 1.0);
    EXPECT_NEAR(leg.m_vecLink[1]->m_fOffset, 100.0, 1.0);
    EXPECT_NEAR(leg.m_dLength, 180.0, 2.0);
    EXPECT_EQ(leg.m_stStart.m_stLaneLinkKey, leg.m_vecLink[0]->m_vecLaneGroup[0].m_vecLaneInfo[0].m_stKey);
    EXPECT_EQ(leg.m_stDest.m_stLaneLinkKey, leg.m_vecLink[1]->m_vecLaneGroup[0].m_vecLaneInfo[0].m_stKey);
}

TEST_F(RCLanePassTest, LanesThatDoNotReachTheDestinationEndThePlanWithStatusNine)
{
    // The first leg's lanes cannot reach CD: status 9, that leg published
    // at link level with its two places, the second leg not planned.
    const std::vector<RCPlace> places = {Place("AB", 20, RC_PLACE_START), Place("CD", 60, RC_PLACE_VIA),
                                         Place("CD", 100, RC_PLACE_DEST)};
    ASSERT_EQ(Plan(places), RC_STATUS_LANE_FAILED);
    ASSERT_EQ(m_route.m_nPublished, 1);
    const RC_ROUT_CALCULATION_RESULT& route = m_route.m_stRoute;
    EXPECT_EQ(route.m_uiStatus, static_cast<unsigned int>(RC_STATUS_LANE_FAILED));
    ASSERT_EQ(route.m_vecResult.size(), 1u);
    EXPECT_EQ(route.m_vecPlace.size(), 2u);
    const RCResult& leg = *route.m_vecResult[0];
    ASSERT_EQ(leg.m_vecLink.size(), 3u);
    for (const RCResultLink* pLink : leg.m_vecLink)
        EXPECT_TRUE(pLink->m_vecLaneGroup.empty());
    EXPECT_FALSE(route.m_bLaneData);
}

}  // namespace
