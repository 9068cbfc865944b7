// The lane objects on their own: sections and their order on a road link,
// lane change through boundary groups, lane nodes, attributes and the
// landmark lists of lane links.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSSlope.h"

namespace {

const GeoLineKey kLink(100, 5, 0);

// The caller keeps ownership. Road links and lanes only get plain pointers, so the unique_ptr must
// stay alive while they use the section.
std::unique_ptr<MELaneSection> Section(const GeoLineKey& link, unsigned short group, bool positive,
                                       unsigned short start, unsigned short end)
{
    auto section = std::make_unique<MELaneSection>();
    section->SetKey(ME_LANE_SECTION_KEY(link, group));
    section->SetPositiveLinkDirection(positive);
    section->SetNDSValidityRange(NDSValidityRange(start, end));
    return section;
}

TEST(MELaneSectionTest, DefaultsAndLaneLookup)
{
    MELaneSection section;
    EXPECT_EQ(section.GetATC(), LANE_GROUP);
    EXPECT_TRUE(section.GetPositiveLinkDirection());
    EXPECT_EQ(section.GetLink(), nullptr);
    EXPECT_EQ(section.GetTile(), nullptr);

    MELaneLink a, b, c;
    for (MELaneLink* p : {&a, &b, &c})
        section.AppendLaneLink(p);
    EXPECT_EQ(section.GetLaneLink(2), &c);
    EXPECT_EQ(section.GetLaneLink(3), nullptr);
    EXPECT_EQ(section.GetLaneLink(255), nullptr);
}

TEST(MELaneSectionTest, DummyWhenTheValidityRangeIsEmpty)
{
    // What counts is start equal to end, not a start of zero: 12..12 is as empty as 0..0, while
    // 3..4 is already a real section.
    const struct
    {
        unsigned short start, end;
        bool dummy;
    } cases[] = {{12, 12, true}, {0, 0, true}, {0, 40, false}, {3, 4, false}};
    for (const auto& c : cases)
    {
        auto section = Section(kLink, 1, true, c.start, c.end);
        MELaneLink lane;
        lane.SetLaneSection(section.get());
        EXPECT_EQ(section->IsDummy(), c.dummy) << c.start << ".." << c.end;
        EXPECT_EQ(lane.IsDummy(), c.dummy) << c.start << ".." << c.end;
    }
    // The lane takes its answer from its section, so a lane that has none is not a dummy.
    EXPECT_FALSE(MELaneLink().IsDummy());
}

// The road link files sections by direction and keeps each list in section
// order: validity start, then end, whatever the lane-group ids; equal ones
// in insertion order.
TEST(MELaneSectionTest, RoadLinkKeepsItsSectionListsSorted)
{
    MELink link;
    auto late = Section(kLink, 1, true, 20, 30);
    auto early = Section(kLink, 9, true, 0, 10);
    auto earlyLonger = Section(kLink, 2, true, 0, 15);
    auto twin = Section(kLink, 3, true, 20, 30);
    auto opposite = Section(kLink, 4, false, 5, 6);
    // The ranges go in as 20..30, 0..10, 0..15, 20..30 and must come out as 0..10, 0..15, 20..30,
    // 20..30. Group 9 ends up first, and twin stays behind late because it arrived later.
    for (MELaneSection* p : {late.get(), early.get(), earlyLonger.get(), twin.get(), opposite.get()})
        EXPECT_EQ(link.InsertLaneSection(p), 0);
    EXPECT_EQ(link.InsertLaneSection(nullptr), 0);

    EXPECT_EQ(link.GetPositiveLaneSections(),
              (std::vector<MELaneSection*>{early.get(), earlyLonger.get(), late.get(), twin.get()}));
    EXPECT_EQ(link.GetOppositeLaneSections(), std::vector<MELaneSection*>{opposite.get()});
}

TEST(MELaneSectionTest, OrderComparesRoadLinkThenDirectionThenRange)
{
    auto base = Section(kLink, 7, true, 5, 9);
    // The lane-group id is not compared.
    EXPECT_FALSE(*Section(kLink, 1, true, 5, 9) < *base);
    // Neither is less than the other, so a sort treats the two as equivalent although their groups
    // are 1 and 7.
    EXPECT_FALSE(*base < *Section(kLink, 1, true, 5, 9));
    EXPECT_TRUE(*Section(GeoLineKey(100, 4, 9), 9, true, 50, 60) < *base);
    EXPECT_TRUE(*Section(kLink, 9, false, 50, 60) < *base);
    EXPECT_TRUE(*Section(kLink, 9, true, 5, 8) < *base);
    // The start is compared before the end: 6 is greater than 5, so the smaller end 0 does not
    // matter.
    EXPECT_FALSE(*Section(kLink, 9, true, 6, 0) < *base);
    MELaneSectionPointerLess less;
    // Null sorts before a section, and two nulls are equivalent; otherwise the comparator would
    // break the strict weak ordering that standard sorting needs.
    EXPECT_TRUE(less(nullptr, base.get()));
    EXPECT_FALSE(less(base.get(), nullptr));
    EXPECT_FALSE(less(nullptr, nullptr));
}

// Boundary lines made of elements (open to the curb side, open to the
// middle side).
struct Line
{
    std::vector<std::pair<bool, bool>> elements;
};

// Owns the groups, lines and elements it builds, because they refer to each other by plain
// pointers. The vectors hold unique_ptrs, so growing one leaves earlier objects at their address.
// The fixture must outlive the lanes that use its groups.
class LaneChangeFixture
{
public:
    MELaneBoundaryGroup* Group(const std::vector<Line>& lines)
    {
        m_groups.push_back(std::make_unique<MELaneBoundaryGroup>());
        for (const Line& line : lines)
        {
            m_lines.push_back(std::make_unique<MELaneBoundary>());
            for (const auto& flags : line.elements)
            {
                m_elements.push_back(std::make_unique<MEGridBoundary>());
                m_elements.back()->SetOpenToCurbSide(flags.first);
                m_elements.back()->SetOpenToMiddleSide(flags.second);
                m_lines.back()->AppendGridBoundary(m_elements.back().get());
            }
            m_groups.back()->AppendLaneBoundary(m_lines.back().get());
        }
        return m_groups.back().get();
    }

private:
    std::vector<std::unique_ptr<MELaneBoundaryGroup>> m_groups;
    std::vector<std::unique_ptr<MELaneBoundary>> m_lines;
    std::vector<std::unique_ptr<MEGridBoundary>> m_elements;
};

TEST(MELaneLinkTest, LaneChangeFollowsTheBoundaryGroups)
{
    LaneChangeFixture f;
    const Line closed{{{false, false}}};
    const Line openToCurb{{{false, false}, {true, false}}};
    const Line openToMiddle{{{false, true}}};
    const Line empty{};
    // A side is open when each line of the group has at least one element open to that side. A
    // group without lines therefore passes, and a line without elements blocks. openToCurb passes
    // through its second element alone; with closed beside it, one line has no open element and
    // the change is refused. Without a group the answer is no.
    const struct
    {
        const char* name;
        MELaneBoundaryGroup* group;  // used on both sides
        bool right, left;
    } cases[] = {
        {"no groups", nullptr, false, false},
        {"group without lines", f.Group({}), true, true},
        {"one line, one element open to the curb", f.Group({openToCurb}), true, false},
        {"open line beside a closed one", f.Group({openToCurb, closed}), false, false},
        {"line without elements", f.Group({empty}), false, false},
        {"open to the middle", f.Group({openToMiddle}), false, true},
    };
    for (const auto& c : cases)
    {
        MELaneLink lane;
        lane.SetRightBoundaryGroup(c.group);
        lane.SetLeftBoundaryGroup(c.group);
        // The right change reads the curb flag, the left change the middle flag. Both sides hold
        // the same group here, so mixed-up flags would show in the one-sided cases.
        EXPECT_EQ(lane.CanRightChangeLane(), c.right) << c.name;
        EXPECT_EQ(lane.IsOpenToCurbSide(), c.right) << c.name;
        EXPECT_EQ(lane.CanLeftChangeLane(), c.left) << c.name;
        EXPECT_EQ(lane.IsOpenToMiddleSide(), c.left) << c.name;
    }
    // Each side asks its own group.
    MELaneLink lane;
    // With the groups swapped, the left change would read the closed line and the last check would
    // fail.
    lane.SetRightBoundaryGroup(f.Group({closed}));
    lane.SetLeftBoundaryGroup(f.Group({openToMiddle}));
    EXPECT_FALSE(lane.CanRightChangeLane());
    EXPECT_TRUE(lane.CanLeftChangeLane());
}

TEST(MELaneNodeTest, InsertLaneLink)
{
    MELaneNode node(42);
    MELaneLink a, b;
    EXPECT_EQ(node.InsertLaneLink(nullptr, true), -1);
    EXPECT_TRUE(node.GetInLinks().empty());
    EXPECT_EQ(node.InsertLaneLink(&a, true), 0);
    EXPECT_EQ(node.InsertLaneLink(&b, false), 0);
    EXPECT_EQ(node.GetInLinks(), std::vector<MELaneLink*>{&a});
    EXPECT_EQ(node.GetOutLinks(), std::vector<MELaneLink*>{&b});
    EXPECT_EQ(node.GetKey(), 42u);
    EXPECT_EQ(node.GetTile(), nullptr);
}

TEST(MELaneLinkTest, FirstAttributeOfACodeStays)
{
    MELaneLink lane;
    NDSCurvature first, second;
    NDSSlope slope;
    EXPECT_EQ(lane.InsertAttribute(nullptr), -1);
    EXPECT_EQ(lane.InsertAttribute(&first), 0);
    // The second curvature is turned away without an error: the call still returns 0, so a caller
    // cannot tell from it whether the record was stored.
    EXPECT_EQ(lane.InsertAttribute(&second), 0);
    EXPECT_EQ(lane.GetCurvature(), &first);
    EXPECT_EQ(lane.GetSlop(), nullptr);
    lane.InsertAttribute(&slope);
    EXPECT_EQ(lane.GetSlop(), &slope);
    EXPECT_EQ(lane.GetAttribute(CURVATURE), &first);
}

// A lane link on a section of a road link.
struct LaneOnLink
{
    // A lane finds the road link through its section, and the section lists the lanes. The object
    // holds pointers into itself, so it must not be copied or moved.
    LaneOnLink()
    {
        section.SetLink(&link);
        for (MELaneLink& lane : lanes)
        {
            lane.SetLaneSection(&section);
            section.AppendLaneLink(&lane);
        }
    }
    MELink link;
    MELaneSection section;
    MELaneLink lanes[3];
};

TEST(MELaneLinkTest, LandmarksGoToTheLaneAndOnceToItsRoadLink)
{
    // Each insertion goes to the lane's own list and then through the section to the road link.
    // sign1 reaches the road link three times but is listed once, so with sign2 that list ends at
    // two entries.
    LaneOnLink f;
    NDSLandMarkSign sign1, sign2;
    NDSLandmarkPole pole;
    // sign1 covers all three lanes, sign2 only lane 0.
    for (MELaneLink& lane : f.lanes)
        EXPECT_EQ(lane.InsertAttributeElement(&sign1), 0);
    f.lanes[0].InsertAttributeElement(&sign2);
    f.lanes[1].InsertAttributeElement(&pole);

    ASSERT_NE(f.lanes[0].GetLandmarkSigns(), nullptr);
    EXPECT_EQ(*f.lanes[0].GetLandmarkSigns(), (std::vector<NDSLandMarkSign*>{&sign1, &sign2}));
    EXPECT_EQ(f.lanes[0].GetLandmarkSigns()->GetATC(), LANDMARK_SIGN);
    EXPECT_EQ(*f.lanes[2].GetLandmarkSigns(), std::vector<NDSLandMarkSign*>{&sign1});
    // A list exists only once a landmark of its kind has arrived: lane 0 got no pole, so callers
    // see null and not an empty list.
    EXPECT_EQ(f.lanes[0].GetLandmarkPoles(), nullptr);
    EXPECT_EQ(*f.lanes[1].GetLandmarkPoles(), std::vector<NDSLandmarkPole*>{&pole});

    ASSERT_NE(f.link.GetLandmarkSigns(), nullptr);
    EXPECT_EQ(*f.link.GetLandmarkSigns(), (std::vector<NDSLandMarkSign*>{&sign1, &sign2}));
    EXPECT_EQ(*f.link.GetLandmarkPoles(), std::vector<NDSLandmarkPole*>{&pole});
    // Inserting again changes nothing.
    f.lanes[0].InsertAttributeElement(&sign1);
    EXPECT_EQ(*f.lanes[0].GetLandmarkSigns(), (std::vector<NDSLandMarkSign*>{&sign1, &sign2}));
    EXPECT_EQ(f.link.GetLandmarkSigns()->size(), 2u);
}

TEST(MELaneLinkTest, LandmarkKeptOnTheLaneOnlyWhenNotHandedOn)
{
    LaneOnLink f;
    NDSLandMarkSign sign;
    // Passing false stops the hand-over: the lane still lists the sign, but the road link does not
    // even get an empty list.
    EXPECT_EQ(f.lanes[0].InsertAttributeElement(&sign, false), 0);
    EXPECT_EQ(*f.lanes[0].GetLandmarkSigns(), std::vector<NDSLandMarkSign*>{&sign});
    EXPECT_EQ(f.link.GetLandmarkSigns(), nullptr);
}

TEST(MELaneLinkTest, OtherRecordsAreNoLandmarks)
{
    LaneOnLink f;
    NDSCurvature curvature;
    // A landmark code on a record of another kind.
    NDSCurvature disguised;
    // The code alone is not enough: the record must also be of the class that belongs to it, or it
    // would be read as a sign it is not.
    disguised.SetATC(LANDMARK_SIGN);
    EXPECT_EQ(f.lanes[0].InsertAttributeElement(&curvature), 0);
    EXPECT_EQ(f.lanes[0].InsertAttributeElement(&disguised), 0);
    // Null returns 0 here, unlike InsertAttribute, which answers -1.
    EXPECT_EQ(f.lanes[0].InsertAttributeElement(nullptr), 0);
    EXPECT_TRUE(f.lanes[0].GetAttributes().empty());
    EXPECT_TRUE(f.link.GetAttributes().empty());

    // A lane without section keeps its landmark and hands nothing on.
    MELaneLink alone;
    NDSLandMarkSign sign;
    // Without a section there is no way to a road link, so the hand-over has to be skipped.
    alone.InsertAttributeElement(&sign);
    EXPECT_NE(alone.GetLandmarkSigns(), nullptr);
    EXPECT_EQ(alone.GetLink(), nullptr);
    EXPECT_EQ(alone.GetTile(), nullptr);
}

}  // namespace
