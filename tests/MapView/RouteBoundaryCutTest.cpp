// Lane boundaries of a route link, over hand-built lane links: three lane
// groups G1, G2, G3 one after the other running east, 0.001 degree each,
// every lane's right boundary 0.00002 degree south of its centre line and
// its left one as far north, three points each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapView/RouteBoundaryCut.h"
#include "tests/support/OutputCapture.h"

using testsupport::OutputCapture;

namespace {

constexpr int kBoundaryTile = 545259520;
constexpr double kBoundaryLat = 39.9;
constexpr double kHalfWidth = 0.00002;

// Keys nest: a lane key is built from its group's key, and that from this link key. Lane 0 of G1
// therefore prints as 545259520-3-0-1-0 in the messages checked below.
const GeoLineKey kLink(kBoundaryTile, 3, 0);

ME_LANE_SECTION_KEY Group(unsigned short usId)
{
    return ME_LANE_SECTION_KEY(kLink, usId);
}
ME_LANE_LINK_KEY Lane(unsigned short usGroup, unsigned char ucIndex)
{
    return ME_LANE_LINK_KEY(Group(usGroup), ucIndex);
}
// West end of group g (1, 2, 3) and the lateral offset of lane i.
double West(unsigned short usGroup)
{
    // Groups count from 1. G2 starts at 116.301, which is also where G1 ends, so neighbouring
    // groups share a joint.
    return 116.300 + 0.001 * (usGroup - 1);
}
double Middle(unsigned char ucIndex)
{
    // Lanes lie 0.0001 degree apart, five half widths: lane 0's left boundary is at 39.90002 and
    // lane 1's right one at 39.90008, so the two lanes do not touch.
    return kBoundaryLat + 0.0001 * ucIndex;
}

CMLine Line(double dWest, double dLat)
{
    CMLine line;
    for (int i = 0; i < 3; ++i)
        line.addPoint(dWest + 0.0005 * i, dLat, i);
    return line;
}

// Lane links by key, as a scene's lane table holds them.
class Lanes
{
public:
    // NO_RIGHT and NO_LEFT leave one side without a group, NONE both. EMPTY_LEFT gives the left
    // side a group that holds no boundary, which a check for a null group alone would miss.
    enum Sides { BOTH, NO_RIGHT, NO_LEFT, NONE, EMPTY_LEFT };

    void Add(const ME_LANE_LINK_KEY& key, Sides sides = BOTH, bool bDummy = false)
    {
        m_vecLanes.push_back(std::make_unique<MELaneLink>(key));
        MELaneLink& lane = *m_vecLanes.back();
        const double dWest = West(key.m_stSectionKey.m_usLaneGroupId);
        const double dMiddle = Middle(key.m_ucIndex);
        for (int i = 0; i < 3; ++i)
            lane.GetCenterLine().addPoint(dWest + 0.0005 * i, dMiddle, i);
        if (sides == BOTH || sides == NO_LEFT)
            lane.SetRightBoundaryGroup(MakeGroup(key, Line(dWest, dMiddle - kHalfWidth)));
        if (sides == BOTH || sides == NO_RIGHT)
            lane.SetLeftBoundaryGroup(MakeGroup(key, Line(dWest, dMiddle + kHalfWidth)));
        if (sides == EMPTY_LEFT)
        {
            lane.SetRightBoundaryGroup(MakeGroup(key, Line(dWest, dMiddle - kHalfWidth)));
            m_vecGroups.push_back(std::make_unique<MELaneBoundaryGroup>(key));
            lane.SetLeftBoundaryGroup(m_vecGroups.back().get());
        }
        if (bDummy)
            lane.SetLaneSection(&m_dummySection);  // validity range (0, 0)
        // The map gets a plain pointer; the lane link is owned through m_vecLanes and stays at its
        // address when the vector grows.
        m_mapLanes[key] = &lane;
    }
    const MELaneLayer::LaneLinkMap& Map() const { return m_mapLanes; }

private:
    // The lane link gets a raw pointer to the group, and the group one to the boundary, so both
    // are kept in the vectors and live as long as this object. The caller does not own the result.
    MELaneBoundaryGroup* MakeGroup(const ME_LANE_LINK_KEY& key, const CMLine& shape)
    {
        m_vecBoundaries.push_back(std::make_unique<MELaneBoundary>(key));
        m_vecBoundaries.back()->GetShape() = shape;
        m_vecGroups.push_back(std::make_unique<MELaneBoundaryGroup>(key));
        m_vecGroups.back()->AppendLaneBoundary(m_vecBoundaries.back().get());
        return m_vecGroups.back().get();
    }

    MELaneSection m_dummySection;
    std::vector<std::unique_ptr<MELaneLink>> m_vecLanes;
    std::vector<std::unique_ptr<MELaneBoundaryGroup>> m_vecGroups;
    std::vector<std::unique_ptr<MELaneBoundary>> m_vecBoundaries;
    MELaneLayer::LaneLinkMap m_mapLanes;
};

// G1 and G3 with lane 0, G2 with lanes 0 and 1.
RCResultLink ThreeGroups()
{
    // The route side holds keys only; the lane links themselves come from the lane table passed
    // beside it, so both must use the same keys.
    RCResultLink link;
    link.m_stKey = RC_LINK_KEY(kLink, true);
    for (unsigned short g = 1; g <= 3; ++g)
    {
        RCLaneGroupInfo group;
        group.m_stKey = Group(g);
        group.m_vecLaneInfo.push_back(RCLaneInfo{Lane(g, 0)});
        if (g == 2)
            group.m_vecLaneInfo.push_back(RCLaneInfo{Lane(g, 1)});
        link.m_vecLaneGroup.push_back(group);
    }
    return link;
}

// Keeps the map's own order, so comparing with a list also checks the order of the lanes.
std::vector<ME_LANE_LINK_KEY> Keys(const HMI_BOUNDARY_MAP& boundaries)
{
    std::vector<ME_LANE_LINK_KEY> keys;
    for (const auto& entry : boundaries)
        keys.push_back(entry.first);
    return keys;
}

std::vector<double> Xs(const CMLine& line)
{
    std::vector<double> xs;
    for (int i = 0; i < line.getNumPoints(); ++i)
        xs.push_back(line.getX(i));
    return xs;
}

// The size check comes first because the loop indexes both lists. The tolerance allows for
// rounding in sums such as 116.300 + 0.001.
void ExpectXs(const CMLine& line, const std::vector<double>& expected)
{
    const std::vector<double> xs = Xs(line);
    ASSERT_EQ(xs.size(), expected.size());
    for (std::size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], expected[i], 1e-12) << i;
}

class RouteBoundaryCutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (unsigned short g = 1; g <= 3; ++g)
            m_lanes.Add(Lane(g, 0));
        m_lanes.Add(Lane(2, 1));
    }
    // A place north of lane 0's centre line at that longitude.
    static CMPoint At(double dLon) { return CMPoint(dLon, kBoundaryLat + 0.00001); }

    Lanes m_lanes;
    // Built anew for each test, so a test may change it.
    RCResultLink m_link = ThreeGroups();
};

TEST_F(RouteBoundaryCutTest, WholeGroupsTakeBothFullBoundaries)
{
    HMI_BOUNDARY_MAP boundaries;
    BuildSimuBoundary(m_lanes.Map(), m_link, boundaries);
    ASSERT_EQ(Keys(boundaries), (std::vector<ME_LANE_LINK_KEY>{Lane(1, 0), Lane(2, 0), Lane(2, 1), Lane(3, 0)}));
    const HMI_BOUNDARY& lane = boundaries.at(Lane(2, 1));
    ExpectXs(lane.m_lineRight, {116.301, 116.3015, 116.302});
    ExpectXs(lane.m_lineLeft, {116.301, 116.3015, 116.302});
    EXPECT_DOUBLE_EQ(lane.m_lineRight.getY(0), Middle(1) - kHalfWidth);
    EXPECT_DOUBLE_EQ(lane.m_lineLeft.getY(2), Middle(1) + kHalfWidth);
}

TEST_F(RouteBoundaryCutTest, GetLaneGroupFindsTheNearestCentreLine)
{
    EXPECT_EQ(GetLaneGroup(m_lanes.Map(), At(116.3004), m_link), Group(1));
    EXPECT_EQ(GetLaneGroup(m_lanes.Map(), At(116.3017), m_link), Group(2));
    EXPECT_EQ(GetLaneGroup(m_lanes.Map(), CMPoint(116.3017, Middle(1)), m_link), Group(2));
    // The place lies east of G3's end at 116.303, beside no centre line, and still gets the
    // nearest group.
    EXPECT_EQ(GetLaneGroup(m_lanes.Map(), At(116.3100), m_link), Group(3));
    // On the joint of G1 and G2 both are as near: the first group wins.
    EXPECT_EQ(GetLaneGroup(m_lanes.Map(), At(116.301), m_link), Group(1));
}

TEST_F(RouteBoundaryCutTest, CutFirstStartsInTheStartsGroup)
{
    HMI_BOUNDARY_MAP boundaries;
    // The foot of 116.3012 falls on G2's first segment, 116.301 to 116.3015: it replaces the first
    // point and the other two stay. G1 is dropped, and G3 follows whole.
    CutFirstRouteVectorHD(m_lanes.Map(), At(116.3012), m_link, boundaries);
    ASSERT_EQ(Keys(boundaries), (std::vector<ME_LANE_LINK_KEY>{Lane(2, 0), Lane(2, 1), Lane(3, 0)}));
    ExpectXs(boundaries.at(Lane(2, 0)).m_lineRight, {116.3012, 116.3015, 116.302});
    ExpectXs(boundaries.at(Lane(2, 1)).m_lineLeft, {116.3012, 116.3015, 116.302});
    ExpectXs(boundaries.at(Lane(3, 0)).m_lineLeft, {116.302, 116.3025, 116.303});
}

TEST_F(RouteBoundaryCutTest, CutLastEndsInTheDestinationsGroup)
{
    HMI_BOUNDARY_MAP boundaries;
    // 116.3017 falls on G2's second segment, so the first two points stay and the foot ends the
    // line. G3 lies beyond the destination and is left out.
    CutLastRouteVectorHD(m_lanes.Map(), At(116.3017), m_link, boundaries);
    ASSERT_EQ(Keys(boundaries), (std::vector<ME_LANE_LINK_KEY>{Lane(1, 0), Lane(2, 0), Lane(2, 1)}));
    ExpectXs(boundaries.at(Lane(1, 0)).m_lineRight, {116.300, 116.3005, 116.301});
    ExpectXs(boundaries.at(Lane(2, 0)).m_lineRight, {116.301, 116.3015, 116.3017});
}

TEST_F(RouteBoundaryCutTest, StartAndDestinationInOneGroupCutBetweenTheFeet)
{
    HMI_BOUNDARY_MAP boundaries;
    // The feet lie on G2's first and second segment, so only the middle point 116.3015 stays
    // between them. The groups before and after are dropped.
    CutStartAndEenRouteVectorHD(m_lanes.Map(), At(116.3012), At(116.3018), m_link, boundaries);
    ASSERT_EQ(Keys(boundaries), (std::vector<ME_LANE_LINK_KEY>{Lane(2, 0), Lane(2, 1)}));
    const HMI_BOUNDARY& lane = boundaries.at(Lane(2, 0));
    ExpectXs(lane.m_lineRight, {116.3012, 116.3015, 116.3018});
    ExpectXs(lane.m_lineLeft, {116.3012, 116.3015, 116.3018});
    // Each boundary has feet of its own.
    EXPECT_DOUBLE_EQ(lane.m_lineRight.getY(0), kBoundaryLat - kHalfWidth);
    EXPECT_DOUBLE_EQ(lane.m_lineLeft.getY(0), kBoundaryLat + kHalfWidth);
}

TEST_F(RouteBoundaryCutTest, CutStartAndEndAcrossGroups)
{
    HMI_BOUNDARY_MAP across;
    // The start cuts G1, the destination cuts G3, and G2 between them stays whole. 116.3022 lies
    // on G3's first segment, so only one point precedes the foot.
    CutStartAndEenRouteVectorHD(m_lanes.Map(), At(116.3004), At(116.3022), m_link, across);
    ASSERT_EQ(Keys(across), (std::vector<ME_LANE_LINK_KEY>{Lane(1, 0), Lane(2, 0), Lane(2, 1), Lane(3, 0)}));
    ExpectXs(across.at(Lane(1, 0)).m_lineRight, {116.3004, 116.3005, 116.301});
    ExpectXs(across.at(Lane(2, 1)).m_lineRight, {116.301, 116.3015, 116.302});
    ExpectXs(across.at(Lane(3, 0)).m_lineRight, {116.302, 116.3022});

    // The destination's group comes before the start's: the start's group
    // cut at the start, every later group whole.
    HMI_BOUNDARY_MAP behind;
    CutStartAndEenRouteVectorHD(m_lanes.Map(), At(116.3017), At(116.3004), m_link, behind);
    ASSERT_EQ(Keys(behind), (std::vector<ME_LANE_LINK_KEY>{Lane(2, 0), Lane(2, 1), Lane(3, 0)}));
    // 116.3017 is on the second segment, so only the foot and the end point remain.
    ExpectXs(behind.at(Lane(2, 0)).m_lineRight, {116.3017, 116.302});
    ExpectXs(behind.at(Lane(3, 0)).m_lineRight, {116.302, 116.3025, 116.303});
}

TEST_F(RouteBoundaryCutTest, WithoutLaneLinksNothingIsCollected)
{
    // The route still names its lanes, but the table is empty: the group search returns a default
    // key and the cuts leave their maps empty.
    const Lanes none;
    EXPECT_EQ(GetLaneGroup(none.Map(), At(116.3012), m_link), ME_LANE_SECTION_KEY());
    HMI_BOUNDARY_MAP first;
    CutFirstRouteVectorHD(none.Map(), At(116.3012), m_link, first);
    HMI_BOUNDARY_MAP last;
    CutLastRouteVectorHD(none.Map(), At(116.3012), m_link, last);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(last.empty());
}

// What a lane link without a boundary group writes and whether it is
// collected, taken whole and cut.
struct MissingCase
{
    const char* name;
    Lanes::Sides sides;
    bool bDummy;
    bool bCut;
    bool bRightLine;
    bool bLeftLine;
};

TEST_F(RouteBoundaryCutTest, AMissingBoundaryIsReportedAndNotCollected)
{
    // A dummy lane without a right boundary is passed over in silence. With neither side present,
    // taking the lane whole reports both sides, while the cut reports only the right one. An empty
    // left group is reported like a missing one.
    const std::vector<MissingCase> cases = {
        {"dummy without right", Lanes::NO_RIGHT, true, false, false, false},
        {"dummy without right, cut", Lanes::NO_RIGHT, true, true, false, false},
        {"none, whole", Lanes::NONE, false, false, true, true},
        {"none, cut", Lanes::NONE, false, true, true, false},
        {"no left, whole", Lanes::NO_LEFT, false, false, false, true},
        {"no left, cut", Lanes::NO_LEFT, false, true, false, true},
        {"empty left group, cut", Lanes::EMPTY_LEFT, false, true, false, true},
    };
    for (const MissingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Lanes lanes;
        // Only lane 0 of G1 is in the table though the route names four lanes; the other three are
        // absent and write nothing, so the expected text is about this lane alone.
        lanes.Add(Lane(1, 0), c.sides, c.bDummy);
        HMI_BOUNDARY_MAP boundaries;
        OutputCapture err(OutputCapture::STDERR);
        if (c.bCut)
            CutFirstRouteVectorHD(lanes.Map(), At(116.3004), m_link, boundaries);
        else
            BuildSimuBoundary(lanes.Map(), m_link, boundaries);
        const std::string strErr = err.Stop();
        EXPECT_TRUE(boundaries.empty());
        std::string strExpected;
        if (c.bRightLine)
            strExpected += ">>>>>>>>> TAVRIN debug >>>>>>>> DrawRoute  Boundary right none  545259520-3-0-1-0  \n";
        // The right side is reported before the left when both are missing.
        if (c.bLeftLine)
            strExpected += ">>>>>>>>> TAVRIN debug >>>>>>>> DrawRoute  Boundary left none  545259520-3-0-1-0  \n";
        EXPECT_EQ(strErr, strExpected);
    }
}

TEST_F(RouteBoundaryCutTest, AGroupWithoutLanesIsTraced)
{
    // G2 stays in the route with an empty lane list. It is traced, adds no boundary and does not
    // keep G3 from being collected.
    m_link.m_vecLaneGroup[1].m_vecLaneInfo.clear();
    HMI_BOUNDARY_MAP boundaries;
    OutputCapture out;
    BuildSimuBoundary(m_lanes.Map(), m_link, boundaries);
    const std::string strOut = out.Stop();
    // The opening line must stand at the very start of the output. The closing one is matched only
    // up to the tick count, which can differ from run to run.
    EXPECT_EQ(strOut.find("error RCResultLink >>>> RCLaneGroupInfo >>>> vecLanes 0>>>\n"), 0u) << strOut;
    EXPECT_NE(strOut.find("error RCResultLink >>>> RCLaneGroupInfo >>>> vecLanes 0<<< (TickCount:"),
              std::string::npos);
    EXPECT_EQ(Keys(boundaries), (std::vector<ME_LANE_LINK_KEY>{Lane(1, 0), Lane(3, 0)}));
}

// s is the index of the segment the foot lies on; mode 0 keeps what comes after the foot and mode
// 1 what comes before.
struct FillCase
{
    const char* name;
    unsigned int s;
    signed char mode;
    std::vector<double> expected;  // x of the points; the foot is at 9
};

TEST(FillBoundaryTest, OneFootKeepsThePartBeyondOrBefore)
{
    CMLine line;
    for (int i = 0; i < 4; ++i)
        line.addPoint(i, 0, 0);
    const CMPoint foot(9, 0, 0);
    // Four points make segments 0 to 2. After the foot come the points from s + 1 on: s 2 gives 9,
    // 3. Before it stand points 0 to s: s 1 gives 0, 1, 9. With s too large, mode 0 gives nothing,
    // even for the largest unsigned value, where s + 1 wraps to 0, while mode 1 keeps the whole
    // line and adds the foot.
    const std::vector<FillCase> cases = {
        {"after, last segment", 2, 0, {9, 3}},
        {"after, segment 0", 0, 0, {9, 1, 2, 3}},
        {"after, beyond the line", 3, 0, {}},
        {"after, far beyond", 0xFFFFFFFFu, 0, {}},
        {"before, segment 0", 0, 1, {0, 9}},
        {"before, segment 1", 1, 1, {0, 1, 9}},
        {"before, beyond the line", 70, 1, {0, 1, 2, 3, 9}},
        {"other mode", 1, 2, {}},
    };
    for (const FillCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMLine out;
        FillBoundary(line, c.s, foot, out, c.mode);
        EXPECT_EQ(Xs(out), c.expected);
    }
}

TEST(FillBoundaryTest, TwoFeetKeepThePartBetween)
{
    CMLine line;
    for (int i = 0; i < 4; ++i)
        line.addPoint(i, 0, 0);
    const CMPoint footA(8, 0, 0);
    const CMPoint footB(9, 0, 0);
    struct Case
    {
        unsigned int sA;
        unsigned int sB;
        std::vector<double> expected;
    };
    // Between the feet stand points sA + 1 to sB: 0 and 2 give 8, 1, 2, 9. On one segment, or with
    // sA above sB, there are none and only the feet remain, A first. The last three cases have an
    // index beyond segment 2 and give an empty line.
    const std::vector<Case> cases = {
        {0, 2, {8, 1, 2, 9}}, {1, 1, {8, 9}}, {2, 0, {8, 9}}, {3, 3, {}}, {0, 4, {}}, {0xFFFFFFFFu, 1, {}}};
    for (const Case& c : cases)
    {
        CMLine out;
        FillBoundary(line, c.sA, c.sB, footA, footB, out);
        EXPECT_EQ(Xs(out), c.expected) << c.sA << " " << c.sB;
    }
}

}  // namespace
