/*
 * Checks the lane model that the HPRouteV3 singleton derives from a calculated route: which links
 * and lane groups it keeps, their offsets, and how centre lines and boundaries are numbered. Each
 * test builds a route on its suite's map, hands it over with SetRoute, copies the model out and
 * compares it. The singleton outlives a single test, so a route has to be set before the model is
 * read. Three fixtures supply the maps: the plain one, one without curb lines and one with dummy
 * lane groups.
 */
#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "HorizonProvider/HPRouteV3.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "tests/HorizonProvider/HPLaneRouteSuite.h"
#include "tests/support/OutputCapture.h"
#include "tools/ndsgen/MapPlan.h"

namespace {

// Takes the map as the base supplies it. The base is instantiated with the fixture itself, which
// lets the fixtures below put in their own MapTweak or Build.
class HPRouteV3Test : public hptest::LaneRouteSuite<HPRouteV3Test>
{
};

TEST_F(HPRouteV3Test, ResultWithoutLaneDataGivesPlacesOnly)
{
    auto pRoute = LaneRoute(false);
    SetRoute(*pRoute);
    const HPRouteInfo info = *GetSingleton4HPRouteV3()->GetHPRouteInfo();
    EXPECT_EQ(info.m_vPlaces.size(), 2u);
    EXPECT_TRUE(info.m_vLinks.empty());
    // Exactly 0 although the route has links: without lane data their lengths are not added up.
    EXPECT_EQ(info.m_dLength, 0.0);
    pRoute->clear();
}

TEST_F(HPRouteV3Test, LaneGroupsAndIdentifiersAlongTheRoute)
{
    // The expected identifiers and offsets below hold only for two lanes followed by three, so the
    // map is checked first.
    ASSERT_EQ(LanesOf("AB").size(), 2u);
    ASSERT_EQ(LanesOf("BC").size(), 3u);
    auto pRoute = LaneRoute();
    SetRoute(*pRoute);
    const HPRouteInfo info = *GetSingleton4HPRouteV3()->GetHPRouteInfo();
    ASSERT_EQ(info.m_vLinks.size(), 2u);
    // Two links of 170 m each. The double is narrowed because EXPECT_FLOAT_EQ compares floats,
    // which leaves room for rounding.
    EXPECT_FLOAT_EQ(static_cast<float>(info.m_dLength), 340.0f);
    const HPLaneGroupInfo& first = info.m_vLinks[0].m_vLaneGroups.at(0);
    ASSERT_EQ(first.m_vLanes.size(), 2u);
    // The group lists both lanes of the link, but only lane 0 is on the route.
    EXPECT_EQ(first.m_vRouteLanes, std::vector<uint16_t>{0});
    EXPECT_FLOAT_EQ(first.m_fOffset, 0.0f);
    EXPECT_FLOAT_EQ(first.m_fLength, 170.0f);
    const HPLaneInfo& lane0 = first.m_vLanes[0];
    const HPLaneInfo& lane1 = first.m_vLanes[1];
    // Centre lines and boundaries draw from one counter, lane by lane: lane 0 takes 0, 1 and 2, so
    // lane 1 starts at 3.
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
    // Offsets count from the start of the route, so the second group begins where the 170 m of AB
    // end.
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
    // Changed after the route is built and before it is set. BC then yields nothing and drops out
    // of the model, leaving AB alone and 170 m instead of 340 m.
    pRoute->m_vecResult[0]->m_vecLink[1]->m_ucDiffId = RC_DIFF_ID_UNKNOWN;
    SetRoute(*pRoute);
    const HPRouteInfo info = *GetSingleton4HPRouteV3()->GetHPRouteInfo();
    ASSERT_EQ(info.m_vLinks.size(), 1u);
    EXPECT_EQ(info.m_vLinks[0].m_key.m_stKey, Key("AB"));
    EXPECT_FLOAT_EQ(static_cast<float>(info.m_dLength), 170.0f);
    pRoute->clear();
}

// The same street with the curb line of every lane group left out: lane 0,
// the rightmost, has no right boundary group.
class HPRouteV3NoCurbTest : public hptest::LaneRouteSuite<HPRouteV3NoCurbTest>
{
public:
    // The returned callback edits the map plan in place, going from tiles through attribute maps,
    // entries and values down to the lane groups.
    static testsupport::NdsTestMap::Tweak MapTweak()
    {
        return [](ndsgen::MapPlan& plan) {
            namespace attrmaps = nds::common::flexattr::attrmaps;
            // std::get_if needs the alternative's index at compile time. Using the enum value for
            // it relies on Kind numbering the alternatives in the variant's order.
            constexpr std::size_t kLaneGroup = static_cast<std::size_t>(attrmaps::AttributeValue::Kind::LANE_GROUP);
            for (auto& tile : plan.mapLaneTiles)
            {
                if (!tile.second.attributeMaps)
                    continue;
                for (auto& map : tile.second.attributeMaps->attrMap)
                {
                    // Entries is a variant too; a map holding another alternative than the first
                    // gives null here and is passed over.
                    auto* pEntries = std::get_if<0>(&map.entries);
                    if (pEntries == nullptr)
                        continue;
                    for (auto& entry : *pEntries)
                    {
                        for (auto& value : entry.attrValList.values)
                        {
                            auto* pGroup = std::get_if<kLaneGroup>(&value.value);
                            // The first element is the curb, on the right of lane 0. It stays in
                            // the list and only its boundary becomes none, so the elements after
                            // it keep their places.
                            if (pGroup != nullptr && pGroup->boundaryElements && !pGroup->boundaryElements->empty())
                                pGroup->boundaryElements->front().boundary = nds::lane::attrdefs::LaneBoundaryNone();
                        }
                    }
                }
            }
        };
    }
};

TEST_F(HPRouteV3NoCurbTest, ALaneWithoutRightBoundaryKeepsNoneAndTheNumberingGoesOn)
{
    auto pRoute = LaneRoute();
    SetRoute(*pRoute);
    const HPRouteInfo info = *GetSingleton4HPRouteV3()->GetHPRouteInfo();
    ASSERT_EQ(info.m_vLinks.size(), 2u);
    const HPLaneGroupInfo& first = info.m_vLinks[0].m_vLaneGroups.at(0);
    ASSERT_EQ(first.m_vLanes.size(), 2u);
    const HPLaneInfo& lane0 = first.m_vLanes[0];
    const HPLaneInfo& lane1 = first.m_vLanes[1];
    // Lane 0: centre 0, no right boundary, left 1; lane 1 centre 2, its
    // right boundary is lane 0's left, its left boundary 3.
    EXPECT_EQ(lane0.m_uiCenterLineID, 0u);
    // This value stands for no boundary and uses up no number, so the left boundary gets 1 here
    // where the map with curbs gives it 2.
    EXPECT_EQ(lane0.m_uiRightBoundaryID, 0x7FFFFFFFu);
    EXPECT_EQ(lane0.m_uiLeftBoundaryID, 1u);
    EXPECT_EQ(lane1.m_uiCenterLineID, 2u);
    EXPECT_EQ(lane1.m_uiRightBoundaryID, 1u);
    EXPECT_EQ(lane1.m_uiLeftBoundaryID, 3u);
    pRoute->clear();
}

// Two streets whose first link carries a dummy lane group of two lanes.
// On A-B-C both lanes lead on into BC; on D-E-F only lane 0 does (EF has one
// lane), lane 1 ends at a connector of its own.
class HPRouteV3DummyTest : public hptest::LaneRouteSuite<HPRouteV3DummyTest>
{
public:
    static void Build(testsupport::RoadMapBuilder& b)
    {
        using namespace hptest;
        // The two streets share no node and lie one step of latitude apart, so one map serves both
        // cases without either affecting the other.
        b.NodeAt("A", kLon0, kLat).NodeAt("B", kLon0 + kStep, kLat).NodeAt("C", kLon0 + 2 * kStep, kLat);
        b.NodeAt("D", kLon0, kLat + kStep).NodeAt("E", kLon0 + kStep, kLat + kStep);
        b.NodeAt("F", kLon0 + 2 * kStep, kLat + kStep);
        b.Road("A-B-C").Road("D-E-F");
        b.Lanes("AB", 2).DummyLanes("AB").Lanes("BC", 2, "AB");
        // The third argument names the link whose lanes lead into these. With one lane on EF, lane
        // 1 of DE has nothing to join.
        b.Lanes("DE", 2).DummyLanes("DE").Lanes("EF", 1, "DE");
    }
};

TEST_F(HPRouteV3DummyTest, ADummyLaneOffTheRouteStaysOnlyWhenItLeadsOntoTheRoute)
{
    struct Case
    {
        std::vector<std::string> nodes;
        size_t nFirstGroupLanes;  // lanes the model keeps in the dummy group
    };
    const Case cases[] = {{{"A", "B", "C"}, 2u}, {{"D", "E", "F"}, 1u}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nodes.front() + c.nodes.back());
        auto pRoute = StreetRoute(c.nodes);
        SetRoute(*pRoute);
        const HPRouteInfo info = *GetSingleton4HPRouteV3()->GetHPRouteInfo();
        ASSERT_EQ(info.m_vLinks.size(), 2u);
        const HPLaneGroupInfo& first = info.m_vLinks[0].m_vLaneGroups.at(0);
        EXPECT_EQ(first.m_bDummy, 1u);
        // The route uses lane 0 in both cases, so lane 1 is off it each time and its connection
        // alone decides whether it is kept.
        EXPECT_EQ(first.m_vRouteLanes, std::vector<uint16_t>{0});
        // Fatal on a mismatch, because the lanes are indexed right after.
        ASSERT_EQ(first.m_vLanes.size(), c.nFirstGroupLanes);
        EXPECT_EQ(first.m_vLanes[0].m_stKey.m_ucIndex, 0u);
        if (c.nFirstGroupLanes == 2)
        {
            EXPECT_EQ(first.m_vLanes[1].m_stKey.m_ucIndex, 1u);
        }
        // The dummy mark belongs to the single group and does not carry over to the next link.
        EXPECT_EQ(info.m_vLinks[1].m_vLaneGroups.at(0).m_bDummy, 0u);
        pRoute->clear();
    }
}

}  // namespace
