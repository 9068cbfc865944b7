// The route overlays' building blocks that need no window: lane-count
// labels, the intersection walk over the route's lane groups, the link
// overlay order and the node handles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MapEngine/MELink.h"
#include "MapView/HMIRecords.h"
#include "MapView/QNaviWidget.h"
#include "NDSReader/NDSGuideAttrFts.h"
#include "RouteCalculation/RCResult.h"
#include "tests/support/LaneModelFixture.h"

using testsupport::LaneModelFixture;

namespace {

// ---- Lane-count labels ----------------------------------------------------

struct Range
{
    unsigned char ucRight;
    unsigned char ucLeft;
    unsigned short usStart;
};

struct LabelCase
{
    const char* szName;
    std::vector<Range> ranges;
    bool bDir;
    std::vector<std::string> labels;
    std::vector<int> vertices;  // where each label stands
};

class LaneNumLabelTest : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(LaneNumLabelTest, LabelsShowTheCountBeforeAndFromTheVertex)
{
    const LabelCase& c = GetParam();
    MELink link;
    for (int i = 0; i < 4; ++i)
        link.GetShapePoints()->addPoint(116.3 + 0.001 * i, 39.9 + 0.0005 * i, 10.0 * i);
    NDSGuideAttrFts fts;
    for (const Range& r : c.ranges)
    {
        LINK_NUM_LANES_RANGE range;
        range.m_ucExitLanesRight = r.ucRight;
        range.m_ucExitLanesLeft = r.ucLeft;
        range.m_usStartVertex = r.usStart;
        fts.GetLinkNumLanesRange().push_back(range);
    }
    link.InsertAttribute(&fts);

    const std::vector<QNaviWidget::LaneNumLabel> labels = QNaviWidget::LaneNumLabels(link, c.bDir);
    ASSERT_EQ(labels.size(), c.labels.size());
    for (size_t i = 0; i < labels.size(); ++i)
    {
        EXPECT_EQ(labels[i].text.toStdString(), c.labels[i]) << i;
        const int v = c.vertices[i];
        EXPECT_EQ(labels[i].at.m_ulX, static_cast<std::uint64_t>((116.3 + 0.001 * v) * CM_NAVI_PER_DEGREE)) << i;
        EXPECT_EQ(labels[i].at.m_ulY, static_cast<std::uint64_t>((39.9 + 0.0005 * v) * CM_NAVI_PER_DEGREE)) << i;
        EXPECT_EQ(labels[i].at.m_iZ, 10 * v) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, LaneNumLabelTest,
    ::testing::Values(
        // 2, 3, 3 in walking order: two labels, also for an unchanged count.
        LabelCase{"Forward", {{2, 9, 0}, {3, 9, 1}, {3, 9, 2}}, true, {"2-3", "3-3"}, {1, 2}},
        // Against the digitised direction: left counts, walked backwards.
        LabelCase{"Backward", {{9, 1, 0}, {9, 2, 1}, {9, 4, 2}}, false, {"4-2", "2-1"}, {1, 0}},
        // A zero count is never labelled and labels nothing after it; a range
        // starting beyond the shape is left out.
        LabelCase{"ZeroAndBeyond", {{2, 0, 0}, {0, 0, 1}, {3, 0, 2}, {5, 0, 4}}, true, {}, {}},
        LabelCase{"OneRange", {{2, 2, 0}}, true, {}, {}}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.szName); });

// ---- Intersection walk ----------------------------------------------------------

// A route over hand-made lane sections: per link its groups, each either a
// dummy or a section with lanes.
class IntersectionWalkTest : public ::testing::Test
{
protected:
    // A section of a fresh link with n lanes (none for a dummy), filed for
    // the lookup.
    RCLaneGroupInfo Group(unsigned short usLink, int nLanes, bool bDummy = false)
    {
        MELink* pLink = m_model.Link(usLink);
        MELaneSection* pSection = m_model.Section(pLink, 1, true, bDummy);
        RCLaneGroupInfo group;
        group.m_stKey = pSection->GetKey();
        for (int i = 0; i < nLanes; ++i)
        {
            const MELaneLink* pLane = m_model.Lane(pSection, {LaneModelFixture::At(0, i), LaneModelFixture::At(10, i)});
            RCLaneInfo lane;
            lane.m_stKey = pLane->GetKey();
            group.m_vecLaneInfo.push_back(lane);
        }
        m_sections[group.m_stKey] = pSection;
        return group;
    }
    // A route of legs, each a list of links, each a list of groups.
    void Route(const std::vector<std::vector<std::vector<RCLaneGroupInfo>>>& legs)
    {
        for (const auto& leg : legs)
        {
            RCResult* pLeg = new RCResult();
            for (const auto& groups : leg)
            {
                RCResultLink* pLink = new RCResultLink();
                pLink->m_vecLaneGroup = groups;
                pLeg->m_vecLink.push_back(pLink);
            }
            pLeg->m_vecLink.push_back(nullptr);  // skipped
            m_route.m_vecResult.push_back(pLeg);
        }
        m_route.m_vecResult.push_back(nullptr);
    }
    std::vector<std::pair<ME_LANE_LINK_KEY, ME_LANE_LINK_KEY>> Joins()
    {
        return QNaviWidget::RouteIntersectionJoins(m_route, [this](const ME_LANE_SECTION_KEY& key) -> const MELaneSection* {
            const auto it = m_sections.find(key);
            return it == m_sections.end() ? nullptr : it->second;
        });
    }
    void TearDown() override { m_route.clear(); }

    LaneModelFixture m_model;
    std::map<ME_LANE_SECTION_KEY, const MELaneSection*> m_sections;
    RC_ROUT_CALCULATION_RESULT m_route;
};

TEST_F(IntersectionWalkTest, TwoDummySectionsInARowGiveOneJoinFromTheLastLaneToTheFirst)
{
    const RCLaneGroupInfo a = Group(1, 2);
    const RCLaneGroupInfo b = Group(4, 3);
    Route({{{a}, {Group(2, 0, true)}, {Group(3, 0, true)}, {b}}});
    const auto joins = Joins();
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0].first, a.m_vecLaneInfo.back().m_stKey);
    EXPECT_EQ(joins[0].second, b.m_vecLaneInfo.front().m_stKey);
}

TEST_F(IntersectionWalkTest, TheWalkGoesOnAcrossAWayPoint)
{
    const RCLaneGroupInfo a = Group(1, 1);
    const RCLaneGroupInfo b = Group(4, 1);
    Route({{{a}, {Group(2, 0, true)}}, {{Group(3, 0, true)}, {b}}});
    const auto joins = Joins();
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0].first, a.m_vecLaneInfo[0].m_stKey);
    EXPECT_EQ(joins[0].second, b.m_vecLaneInfo[0].m_stKey);
}

TEST_F(IntersectionWalkTest, NoDummyNoJoinAndUnknownSectionsAreSkipped)
{
    RCLaneGroupInfo unknown;
    unknown.m_stKey = ME_LANE_SECTION_KEY(GeoLineKey(1001, 99, 0), 1);
    // Two runs of dummies, the first before any lane: only the second joins.
    const RCLaneGroupInfo a = Group(2, 1);
    const RCLaneGroupInfo b = Group(5, 1);
    Route({{{Group(1, 0, true), a}, {unknown}, {Group(3, 1), Group(4, 0, true)}, {b}}});
    const auto joins = Joins();
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0].second, b.m_vecLaneInfo[0].m_stKey);
    EXPECT_NE(joins[0].first, a.m_vecLaneInfo[0].m_stKey);
}

// ---- Node handles ---------------------------------------------------------------

TEST(NodeHandleTest, AHandleCarriesTheWholeNodeKey)
{
    const ME_NODE_KEY keys[] = {{0, 0, 0}, {557842432, 7, 1}, {-1, 65535, 65535}, {-557842432, 0, 3}};
    for (const ME_NODE_KEY& key : keys)
    {
        const std::int64_t iHandle = PackNodeKey(key);
        EXPECT_EQ(UnpackNodeKey(iHandle), key) << key.m_iTileId;
        EXPECT_EQ(iHandle == 0, key == ME_NODE_KEY()) << key.m_iTileId;
    }
    EXPECT_NE(PackNodeKey({1, 2, 3}), PackNodeKey({1, 3, 2}));
}

}  // namespace
