#include <gtest/gtest.h>

#include <memory>

#include "HorizonProvider/HPRouteV3.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "tests/HorizonProvider/HPMapSuite.h"
#include "tests/support/OutputCapture.h"

namespace {

const double kLon0 = 116.30;
const double kLat = 39.90;
const double kStep = 0.002;  // about 170 m

// A street A-B-C with two lanes on AB and three on BC, driven from A to C.
class HPRouteV3Test : public hptest::ProviderMapSuite<HPRouteV3Test, 3>
{
public:
    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.NodeAt("A", kLon0, kLat).NodeAt("B", kLon0 + kStep, kLat).NodeAt("C", kLon0 + 2 * kStep, kLat);
        b.Road("A-B-C");
        b.Lanes("AB", 2).Lanes("BC", 3);
    }

protected:
    void TearDown() override { DeleteSingleton4HPRouteV3(); }

    static GeoLineKey Key(const std::string& strLink)
    {
        const LinkKey key = s_builder->LinkKeyOf(strLink);
        return GeoLineKey(key.m_iTileId, key.m_usIndex, 0);
    }
    static CMPoint Point(const std::string& strNode)
    {
        const testsupport::LonLat p = s_builder->PointOf(strNode);
        return CMPoint(p.dLon, p.dLat);
    }

    // The lane-link keys of the positive lane section of a link, as the
    // scene has them.
    static std::vector<ME_LANE_LINK_KEY> LanesOf(const std::string& strLink)
    {
        DMMapScene* pScene = GetSingleton4HPRouteV3()->GetMapScene();
        testsupport::OutputCapture quiet;
        pScene->MoveTo(Point("B"));
        std::vector<ME_LANE_LINK_KEY> keys;
        const MELink* pLink = pScene->FindLink(Key(strLink));
        if (pLink == nullptr || pLink->GetPositiveLaneSections().empty())
            return keys;
        for (const MELaneLink* pLane : pLink->GetPositiveLaneSections().front()->GetLaneLinks())
            keys.push_back(pLane->GetKey());
        pScene->Free();
        return keys;
    }

    // A one-leg lane-level route A to C in lane 0 of each link.
    static std::unique_ptr<RC_ROUT_CALCULATION_RESULT> LaneRoute(bool bLaneData = true)
    {
        std::unique_ptr<RC_ROUT_CALCULATION_RESULT> pRoute(new RC_ROUT_CALCULATION_RESULT());
        pRoute->m_uiStatus = RC_STATUS_SUCCESS;
        pRoute->m_bLaneData = bLaneData;
        RCResult* pLeg = new RCResult();
        pLeg->m_stStart.m_stPoint = Point("A");
        pLeg->m_stStart.m_stLinkKey = RC_LINK_KEY(Key("AB"), true);
        pLeg->m_stDest.m_stPoint = Point("C");
        pLeg->m_stDest.m_uiType = RC_PLACE_DEST;
        float fOffset = 0;
        const char* links[] = {"AB", "BC"};
        const char* heads[] = {"A", "B"};
        const char* tails[] = {"B", "C"};
        for (size_t i = 0; i < 2; ++i)
        {
            RCResultLink* pLink = new RCResultLink();
            pLink->m_stKey = RC_LINK_KEY(Key(links[i]), true);
            pLink->m_ucDiffId = 0;
            pLink->m_stHead = Point(heads[i]);
            pLink->m_stTail = Point(tails[i]);
            const std::vector<ME_LANE_LINK_KEY> lanes = LanesOf(links[i]);
            if (!lanes.empty())
            {
                RCLaneGroupInfo group;
                group.m_stKey = lanes.front().m_stSectionKey;
                group.m_fOffset = fOffset;
                group.m_fLength = 170.0f;
                RCLaneInfo lane;
                lane.m_stKey = lanes.front();
                lane.m_fLength = 170.0f;
                group.m_vecLaneInfo.push_back(lane);
                pLink->m_vecLaneGroup.push_back(group);
            }
            pLink->m_fOffset = fOffset;
            pLink->m_fLength = 170.0f;
            fOffset += 170.0f;
            pLeg->m_vecLink.push_back(pLink);
        }
        pRoute->m_vecResult.push_back(pLeg);
        pRoute->m_vecPlace = {pLeg->m_stStart, pLeg->m_stDest};
        return pRoute;
    }

    static void SetRoute(const RC_ROUT_CALCULATION_RESULT& route)
    {
        testsupport::OutputCapture quiet;
        GetSingleton4HPRouteV3()->SetRCResult(&route);
    }
};

TEST_F(HPRouteV3Test, ResultWithoutLaneDataGivesPlacesOnly)
{
    auto pRoute = LaneRoute(false);
    SetRoute(*pRoute);
    const HPRouteInfo info = *GetSingleton4HPRouteV3()->GetHPRouteInfo();
    EXPECT_EQ(info.m_vPlaces.size(), 2u);
    EXPECT_TRUE(info.m_vLinks.empty());
    EXPECT_EQ(info.m_dLength, 0.0);
    pRoute->clear();
}

TEST_F(HPRouteV3Test, LaneGroupsAndIdentifiersAlongTheRoute)
{
    ASSERT_EQ(LanesOf("AB").size(), 2u);
    ASSERT_EQ(LanesOf("BC").size(), 3u);
    auto pRoute = LaneRoute();
    SetRoute(*pRoute);
    const HPRouteInfo info = *GetSingleton4HPRouteV3()->GetHPRouteInfo();
    ASSERT_EQ(info.m_vLinks.size(), 2u);
    EXPECT_FLOAT_EQ(static_cast<float>(info.m_dLength), 340.0f);
    const HPLaneGroupInfo& first = info.m_vLinks[0].m_vLaneGroups.at(0);
    ASSERT_EQ(first.m_vLanes.size(), 2u);
    EXPECT_EQ(first.m_vRouteLanes, std::vector<uint16_t>{0});
    EXPECT_FLOAT_EQ(first.m_fOffset, 0.0f);
    EXPECT_FLOAT_EQ(first.m_fLength, 170.0f);
    const HPLaneInfo& lane0 = first.m_vLanes[0];
    const HPLaneInfo& lane1 = first.m_vLanes[1];
    EXPECT_EQ(lane0.m_uiCenterLineID, 0u);
    EXPECT_EQ(lane0.m_uiRightBoundaryID, 1u);
    EXPECT_EQ(lane0.m_uiLeftBoundaryID, 2u);
    EXPECT_EQ(lane1.m_uiCenterLineID, 3u);
    // The boundary between lanes 0 and 1 has one identifier.
    const bool bShared = lane1.m_uiRightBoundaryID == lane0.m_uiLeftBoundaryID ||
                         lane1.m_uiLeftBoundaryID == lane0.m_uiRightBoundaryID;
    EXPECT_TRUE(bShared) << lane1.m_uiRightBoundaryID << " " << lane1.m_uiLeftBoundaryID;
    const HPLaneGroupInfo& second = info.m_vLinks[1].m_vLaneGroups.at(0);
    EXPECT_EQ(second.m_vLanes.size(), 3u);
    EXPECT_FLOAT_EQ(second.m_fOffset, 170.0f);
    EXPECT_FLOAT_EQ(info.m_vLinks[1].m_fDistance, 170.0f);

    // A new route starts the identifiers at 0 again.
    SetRoute(*pRoute);
    EXPECT_EQ(GetSingleton4HPRouteV3()->GetHPRouteInfo()->m_vLinks[0].m_vLaneGroups[0].m_vLanes[0].m_uiCenterLineID,
              0u);
    pRoute->clear();
}

TEST_F(HPRouteV3Test, UnknownDiffIdAlongTheLinkVisitsNoPiece)
{
    auto pRoute = LaneRoute();
    pRoute->m_vecResult[0]->m_vecLink[1]->m_ucDiffId = RC_DIFF_ID_UNKNOWN;
    SetRoute(*pRoute);
    const HPRouteInfo info = *GetSingleton4HPRouteV3()->GetHPRouteInfo();
    ASSERT_EQ(info.m_vLinks.size(), 1u);
    EXPECT_EQ(info.m_vLinks[0].m_key.m_stKey, Key("AB"));
    EXPECT_FLOAT_EQ(static_cast<float>(info.m_dLength), 170.0f);
    pRoute->clear();
}

}  // namespace
