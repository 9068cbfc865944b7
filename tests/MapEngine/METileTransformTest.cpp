/*
 * Checks which steps METile::Transform runs for an application and what the links and nodes hold
 * afterwards. Tests build the same three-link tile, parse and transform it through
 * ParseAndTransform, then read the step bits, the mask of transformed contents or the link and
 * node values. The tile remembers finished contents, so the order of applications matters and a
 * later one adds only what is still open. The lane step also depends on a query installed for the
 * whole METile class, which tests replace for their own duration.
 */
#include "MapEngine/METile.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/MapEngine/RoutingTileBuilder.h"

using metest::RoutingTileBuilder;

namespace {

using nds::routing::main::Direction;
using nds::routing::main::LinkType;

// Sets one bit per step number, so Steps({1, 3}) is 2 + 8 = 10. Numbers must stay below 32, the
// width of the mask, because a larger shift is undefined.
unsigned int Steps(std::initializer_list<unsigned int> steps)
{
    unsigned int bits = 0;
    for (unsigned int step : steps)
        bits |= 1u << step;
    return bits;
}

// Writes the set bits as numbers in rising order, so 10 becomes "1 3 ". Comparing these texts
// instead of the masks makes a failure name the steps. The trailing blank does no harm, as both
// sides pass through here.
std::string StepList(unsigned int bits)
{
    std::string text;
    for (unsigned int step = 0; step < 32; ++step)
        if ((bits & (1u << step)) != 0)
            text += std::to_string(step) + " ";
    return text;
}

// HasLaneData takes no argument, so its answer has to come from state outside it.
bool g_bHasLaneData = false;
bool HasLaneData()
{
    return g_bHasLaneData;
}

// Installs the lane-data answer for one test and removes it afterwards.
class LaneDataAnswer
{
public:
    explicit LaneDataAnswer(bool bHasLaneData)
    {
        g_bHasLaneData = bHasLaneData;
        METile::SetContainsHADQuery(&HasLaneData);
    }
    // Runs also when a failed ASSERT leaves the test early, so the query cannot leak into later
    // tests. Two of these objects must not overlap: the first one destroyed removes the query for
    // both.
    ~LaneDataAnswer() { METile::SetContainsHADQuery(nullptr); }
};

// A B C in a row; AB and BC base links, CD a route link leaving the tile.
RoutingTileBuilder SmallTile()
{
    // Fixed sets, nodes and links are numbered from 0 in the order of the calls. AB therefore uses
    // set 0 (class 1, motorway) and BC set 1 (class 5, ramp). The plan fields are length in
    // centimetres, start angle, end angle and set number.
    RoutingTileBuilder b(metest::Tile13());
    b.FixedSet(1, LinkType::NO_SPECIAL, Direction::IN_BOTH_DIRECTIONS, true)
        .FixedSet(5, LinkType::RAMP, Direction::IN_POSITIVE_DIRECTION)
        .Node("A", -1000, 0)
        .Node("B", 0, 0)
        .Node("C", 1000, 0)
        .Link("AB", "A", "B", {12345, 16, 63, 0})
        .Link("BC", "B", "C", {20000, 0, 32, 1})
        .Link("CD", "C", "", {50000, 8, 8, 0})
        .Crosses("CD", {metest::Tile13() + 1});
    return b;
}

struct FirstTransformCase
{
    MAP_APPLICATION app;
    unsigned int uiSteps;  // without the lane step
};

TEST(METileTransformTest, FirstTransformRunsTheStepsOfTheApplicationsContents)
{
    const std::vector<FirstTransformCase> cases = {
        {MAP_APP_DISPLAY, Steps({1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 15})},
        {MAP_APP_MM, Steps({1, 2, 3, 4, 6, 7, 8, 9, 13})},
        {MAP_APP_RC, Steps({1, 2, 3, 4, 6, 7, 8, 9, 12, 13})},
        {MAP_APP_HP, Steps({1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 15})},
        {MAP_APP_SIMULATION, Steps({1, 2, 3, 4, 6, 8, 9, 13})},
        {MAP_APP_LINK_DIFF, Steps({1, 2, 3, 4, 5, 6, 8, 9, 13})},
        {MAP_APP_RESERVED6, Steps({1, 2, 3, 4, 6, 7, 8, 9, 12, 13})},
        {MAP_APP_NONE, 0},
    };
    for (bool bLaneData : {false, true})
    {
        LaneDataAnswer answer(bLaneData);
        for (const FirstTransformCase& c : cases)
        {
            // A new tile per case, because finished contents are remembered and would drop steps
            // from the next case.
            std::unique_ptr<METile> tile = SmallTile().Build();
            EXPECT_EQ(0, metest::ParseAndTransform(*tile, c.app));
            const bool bLane = (GetMapContentFlags(c.app) & (1u << MAP_CONTENT_LANE)) != 0;
            // Step 14 needs both the lane bit in the mask and a query that answers true.
            // Simulation wants lanes, so it gains the step in the second round of the outer loop
            // and lacks it in the first.
            const unsigned int expected = c.uiSteps | (bLane && bLaneData ? Steps({14}) : 0u);
            EXPECT_EQ(StepList(expected), StepList(tile->GetLastTransformSteps()))
                << "app " << c.app << (bLaneData ? " with" : " without") << " lane data";
            // The same mask is expected in both rounds: contents are marked as done whether or not
            // lane data exists.
            EXPECT_EQ(GetMapContentFlags(c.app), tile->GetTransformedContents()) << "app " << c.app;
            EXPECT_TRUE(tile->HasTransform(c.app));
        }
    }
}

struct LaterTransformCase
{
    MAP_APPLICATION first;
    MAP_APPLICATION second;
    unsigned int uiSteps;
};

TEST(METileTransformTest, LaterApplicationRunsOnlyTheStepsOfContentsNoEarlierOneWanted)
{
    LaneDataAnswer answer(true);
    // A step can run again for a new content: display after HP repeats 6 and 8, which HP had
    // already run. Step 15 is not repeated there, yet it does run for display after map matching,
    // which had not needed it.
    const std::vector<LaterTransformCase> cases = {
        {MAP_APP_MM, MAP_APP_HP, Steps({10, 11, 15})},
        {MAP_APP_MM, MAP_APP_MM, 0},
        {MAP_APP_MM, MAP_APP_RC, Steps({12})},
        {MAP_APP_MM, MAP_APP_DISPLAY, Steps({5, 6, 8, 15})},
        {MAP_APP_SIMULATION, MAP_APP_MM, Steps({7, 13})},
        {MAP_APP_HP, MAP_APP_DISPLAY, Steps({5, 6, 8})},
        {MAP_APP_RC, MAP_APP_RESERVED6, 0},
        {MAP_APP_DISPLAY, MAP_APP_LINK_DIFF, 0},
    };
    for (const LaterTransformCase& c : cases)
    {
        std::unique_ptr<METile> tile = SmallTile().Build();
        metest::ParseAndTransform(*tile, c.first);
        const unsigned int contentsBefore = tile->GetTransformedContents();
        EXPECT_EQ(0, metest::ParseAndTransform(*tile, c.second));
        EXPECT_EQ(StepList(c.uiSteps), StepList(tile->GetLastTransformSteps()))
            << "app " << c.first << " then " << c.second;
        // Marks only accumulate: the second application adds its bits and clears none of the
        // first.
        EXPECT_EQ(contentsBefore | GetMapContentFlags(c.second), tile->GetTransformedContents());
        EXPECT_TRUE(tile->HasTransform(c.first));
        EXPECT_TRUE(tile->HasTransform(c.second));
    }
}

TEST(METileTransformTest, SecondTransformForTheSameApplicationChangesNothing)
{
    std::unique_ptr<METile> tile = SmallTile().Build();
    ASSERT_EQ(0, metest::ParseAndTransform(*tile, MAP_APP_MM));
    const size_t links = tile->GetLinks().size();
    const size_t nodes = tile->GetNodes().size();
    const MENode* pB = tile->FindNode(metest::NodeKeyOf(tile->GetKey(), 1));
    // Index 1 is B, the second node added in SmallTile.
    ASSERT_NE(nullptr, pB);
    // Kept by value, since pB points at the live node and a second conversion would change both
    // sides of the comparison.
    const CMPoint position = *pB->GetPosition();

    EXPECT_EQ(0, tile->Transform(MAP_APP_MM));
    // The step record describes the latest call, so a call with nothing to do resets it to 0
    // instead of keeping the steps of the first.
    EXPECT_EQ(0u, tile->GetLastTransformSteps());
    EXPECT_EQ(links, tile->GetLinks().size());
    EXPECT_EQ(nodes, tile->GetNodes().size());
    // Positions are converted once: a second pass would divide again.
    EXPECT_EQ(position, *pB->GetPosition());
}

TEST(METileTransformTest, LaneContentWithoutLaneDataIsStillMarkedTransformed)
{
    LaneDataAnswer answer(false);
    std::unique_ptr<METile> tile = SmallTile().Build();
    metest::ParseAndTransform(*tile, MAP_APP_SIMULATION);
    // The mark says that the content was dealt with, not that lanes were found. Without it, lanes
    // would stay open for applications that want them.
    EXPECT_TRUE(tile->HasTransform(MAP_CONTENT_LANE));
    EXPECT_FALSE(tile->IsTransform(MAP_APP_MM, MAP_CONTENT_LANE));
}

TEST(METileTransformTest, TileWithoutNdsTileRefusesTransform)
{
    METile tile(static_cast<NDSTileImpl*>(nullptr));
    // The refusal leaves no mark behind, so the application does not count as transformed.
    EXPECT_EQ(-1, tile.Transform(MAP_APP_MM));
    EXPECT_FALSE(tile.HasTransform(MAP_APP_MM));
    EXPECT_TRUE(tile.Empty());
    EXPECT_TRUE(tile.GetLinks().empty());
    EXPECT_TRUE(tile.GetLandmarks().empty());
    EXPECT_TRUE(tile.GetSigns().empty());
    EXPECT_EQ(nullptr, tile.GetLaneSections());
    EXPECT_EQ(nullptr, tile.FindLaneLink(ME_LANE_LINK_KEY()));
    // Unlike Transform, this returns 0 without a container, so its result does not tell whether
    // there is one.
    EXPECT_EQ(0, tile.LoadAdditionalData(MAP_APP_HP));
}

TEST(METileTransformTest, MapMatchingTileCarriesLinksNodesAttributesAndDegrees)
{
    // The builder is kept after Build() because it translates the names into link and node keys.
    RoutingTileBuilder b = SmallTile();
    std::unique_ptr<METile> tile = b.Build();
    ASSERT_EQ(0, metest::ParseAndTransform(*tile, MAP_APP_MM));

    MELink* pAB = tile->FindLink(b.LinkKeyOf("AB"));
    MELink* pBC = tile->FindLink(b.LinkKeyOf("BC"));
    MELink* pCD = tile->FindLink(b.LinkKeyOf("CD"));
    ASSERT_NE(nullptr, pAB);
    ASSERT_NE(nullptr, pBC);
    ASSERT_NE(nullptr, pCD);
    MENode* pA = tile->FindNode(b.NodeKeyOfName("A"));
    MENode* pB = tile->FindNode(b.NodeKeyOfName("B"));
    MENode* pC = tile->FindNode(b.NodeKeyOfName("C"));
    ASSERT_NE(nullptr, pB);

    // Links: flags, NDS length in metres, nodes.
    EXPECT_FALSE(pAB->IsVirtual());
    EXPECT_TRUE(pAB->IsBaseLink());
    EXPECT_TRUE(pAB->IsInternalLink());
    EXPECT_TRUE(pCD->IsRoutLink());
    EXPECT_FLOAT_EQ(123.45f, pAB->GetLength());
    EXPECT_FLOAT_EQ(123.45f, pAB->GetLength4RC());
    EXPECT_EQ(pA, pAB->GetStartNode());
    EXPECT_EQ(pB, pAB->GetEndNode());
    EXPECT_EQ(pB, pBC->GetStartNode());
    EXPECT_EQ(pC, pBC->GetEndNode());
    EXPECT_EQ(pC, pCD->GetStartNode());
    EXPECT_EQ(tile.get(), pAB->GetTile());
    EXPECT_EQ(13, pAB->GetLevel());
    EXPECT_EQ(0, pAB->GetDiffId());

    // Fixed attributes copied from the sets.
    EXPECT_NE(nullptr, pAB->GetFixedRoadAttributeSet());
    EXPECT_EQ(1, pAB->GetPriorityRoadClass());
    EXPECT_EQ(3, pAB->GetTravelDirection());
    // The class 2 here and the tunnel flag below are values that FixedSet gives to each set, so
    // they do not appear in SmallTile.
    EXPECT_EQ(2, pAB->GetFunctionalRoadClass());
    EXPECT_TRUE(pAB->IsMotorway());
    EXPECT_TRUE(pAB->IsTunnel());
    EXPECT_FALSE(pAB->IsBridge());
    EXPECT_EQ(5, pBC->GetPriorityRoadClass());
    EXPECT_EQ(1, pBC->GetLinkType());
    EXPECT_FALSE(pBC->IsMotorway());

    // Internal links take the NDS angles (units of 5.625 degrees).
    EXPECT_FLOAT_EQ(90.0f, pAB->GetStartAngle());
    // The plan's 63 gives 63 * 5.625 = 354.375; likewise 16 gives the 90 above and BC's 32 gives
    // 180.
    EXPECT_FLOAT_EQ(354.375f, pAB->GetEndAngle());
    EXPECT_FLOAT_EQ(180.0f, pBC->GetEndAngle());

    // Average speeds by road class and link type.
    EXPECT_EQ(120, pAB->GetAverageSpeed());
    EXPECT_EQ(40, pBC->GetAverageSpeed());

    // Node positions in degrees, B at the tile centre.
    EXPECT_TRUE(pB->GetPosition()->IsWgsSrs());
    // B has offset (0, 0), so it must meet the centre within 1e-6 degrees, about a tenth of a
    // metre. A lies 1000 steps in negative x, hence the smaller longitude below.
    EXPECT_NEAR(tile->GetCenter().getX(), pB->GetPosition()->getX(), 1e-6);
    EXPECT_NEAR(tile->GetCenter().getY(), pB->GetPosition()->getY(), 1e-6);
    EXPECT_LT(pA->GetPosition()->getX(), pB->GetPosition()->getX());

    // Map matching wants no rules, ADAS or guidance.
    EXPECT_EQ(nullptr, pB->GetTransitionAttr());
    EXPECT_EQ(-2, pAB->GetMaxSpeed());
}

TEST(METileTransformTest, AccessorsGiveDefaultsBeforeTheirStepRan)
{
    // Simulation wants no fixed road attributes: links keep the defaults.
    RoutingTileBuilder b = SmallTile();
    std::unique_ptr<METile> tile = b.Build();
    ASSERT_EQ(0, metest::ParseAndTransform(*tile, MAP_APP_SIMULATION));
    const MELink* pAB = tile->FindLink(b.LinkKeyOf("AB"));
    ASSERT_NE(nullptr, pAB);
    EXPECT_EQ(nullptr, pAB->GetFixedRoadAttributeSet());
    // The default 4 differs from the 3 that set 0 yields, so the check after map matching shows
    // that the value was really filled in.
    EXPECT_EQ(4, pAB->GetTravelDirection());
    EXPECT_EQ(0, pAB->GetPriorityRoadClass());
    EXPECT_FALSE(pAB->IsMotorway());
    EXPECT_FALSE(pAB->IsTunnel());
    EXPECT_EQ(40, pAB->GetAverageSpeed());  // class 0
    EXPECT_EQ(nullptr, pAB->GetTransitionAttr());
    EXPECT_EQ(nullptr, pAB->GetGuideAttribute());
    // -2 stands for a speed limit that has not been filled in, which keeps it apart from a limit
    // of 0.
    EXPECT_EQ(-2, pAB->GetMaxSpeed());
    EXPECT_EQ(-2, pAB->GetMinSpeed());
    EXPECT_EQ(0, pAB->GetLaneNumTotal());
    EXPECT_EQ(0, pAB->GetLaneNumRight());
    EXPECT_EQ(0, pAB->GetLaneNumLeft());
    EXPECT_EQ(nullptr, pAB->GetLinkNumLanesRange());
    EXPECT_EQ(nullptr, pAB->GetLaneMarking());
    EXPECT_EQ(nullptr, pAB->GetShoulderLaneType());
    EXPECT_FALSE(pAB->HasAdasAttr());
    EXPECT_EQ(nullptr, pAB->GetLandmarkSigns());
    EXPECT_TRUE(pAB->GetPositiveLaneSections().empty());

    // Map matching later adds the fixed attributes and the speeds that follow.
    ASSERT_EQ(0, metest::ParseAndTransform(*tile, MAP_APP_MM));
    // pAB was fetched before the second transform: links are completed in place, so pointers to
    // them stay usable. The average speed rises from 40 to 120 once road class 1 replaces the
    // default 0.
    EXPECT_EQ(3, pAB->GetTravelDirection());
    EXPECT_EQ(120, pAB->GetAverageSpeed());
}

}  // namespace
