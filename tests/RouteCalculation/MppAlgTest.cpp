/*
 * Checks a path search that has no destination: from a start place it goes on until the path is as
 * long as the search distance or the road ends. The first tests call the cost rules on links built
 * in memory, without a map. The next ones run Init and then RoutePlan on a test map and compare
 * links, lengths and offsets, including starts that cannot be found. The last test starts on every
 * level-13 link of the demo map, in each direction open to travel, and looks for needless turns
 * back.
 */
#include "RouteCalculation/MppAlg.h"
#include "RouteCalculation/MppAlgImp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMTile.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "RouteCalculation/RCZEVRADataAccess.h"
#include "tests/RouteCalculation/RCMemoryLink.h"
#include "tests/RouteCalculation/MppTestMap.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/RoadScenarios.h"

using testsupport::OutputCapture;

namespace {

// The search with its start place set directly, for the cost rules alone.
class MppProbe : public MppAlg
{
public:
    MppProbe(unsigned int uiCond, int iSearchDis, const RCPlace& start) : MppAlg(13, iSearchDis)
    {
        // Sets the condition and the start place that the cost methods work with, so the tests
        // need neither Init nor a map.
        m_stCond.m_uiCond = uiCond;
        m_stStartPlace = start;
    }
};

RCPlace Elsewhere()
{
    RCPlace place;
    // A link key that none of the test links has: no link is taken for the start link, and each
    // counts from its beginning.
    place.m_stLinkKey = RC_LINK_KEY(GeoLineKey(9, 999, 0), true);
    place.m_stPoint = CMPoint(116.3, 39.9);
    place.m_fHeading = 361.0f;
    return place;
}

TEST(MppAlgCostTest, OffsetsRunToTheLinkEndAndOnlyThePartUpToSearchDisCosts)
{
    struct Case
    {
        double dBefore;    // offset length of the predecessor (< 0: none)
        float fLength;     // the link's length
        double dOffset;    // expected offset length
        double dCounted;   // expected metres of cost
    };
    // With 2000 m to search, a link from 1900 m to 2200 m costs 2000 - 1900 = 100 m. Its stored
    // offset is still 2200, because only the cost is cut, not the offset.
    const Case cases[] = {
        {-1.0, 300.0f, 300.0, 300.0},     // a first link within reach
        {-1.0, 2500.0f, 2500.0, 2000.0},  // a first link past SearchDis
        {1500.0, 300.0f, 1800.0, 300.0},
        {1900.0, 300.0f, 2200.0, 100.0},  // only its first 100 m count
        {1700.0, 300.0f, 2000.0, 300.0},  // ends exactly at SearchDis
    };
    for (const Case& c : cases)
    {
        MemoryLink before(1, 100.0f, 90.0f, 90.0f);
        before.node.SetOffsetLength(c.dBefore);
        MemoryLink link(2, c.fLength, 90.0f, 90.0f);
        if (c.dBefore >= 0.0)
            link.node.SetForwardRCNode(&before.node);
        MppProbe distance(RC_COND_DISTANCE, 2000, Elsewhere());
        EXPECT_NEAR(distance.CalLocalCostOfNode(c.dBefore >= 0.0 ? &before.node : nullptr, &link.node), c.dCounted,
                    1e-3)
            << c.dBefore << " + " << c.fLength;
        EXPECT_NEAR(link.node.GetLength(), c.fLength, 1e-3);
        EXPECT_NEAR(link.node.GetOffsetLength(), c.dOffset, 1e-3);
        // Arrival includes the limit itself: 1700 + 300 = 2000 has arrived, 1800 has not.
        EXPECT_EQ(distance.IsArrivedDest(&link.node), c.dOffset >= 2000.0) << c.dBefore << " + " << c.fLength;
        // Time: the counted metres at 50 km/h; the straight turn adds nothing.
        MppProbe recommend(RC_COND_RECOMMEND, 2000, Elsewhere());
        // 50 km/h is 50 / 3.6 = 13.89 m/s, so 300 counted metres cost 21.6 s and 100 cost 7.2 s.
        EXPECT_NEAR(recommend.CalLocalCostOfNode(c.dBefore >= 0.0 ? &before.node : nullptr, &link.node),
                    c.dCounted / (50.0 / 3.6), 1e-3)
            << c.dBefore << " + " << c.fLength;
        EXPECT_FLOAT_EQ(recommend.CalcPartEstCost(&link.node), 0.0f);
    }
}

TEST(MppAlgCostTest, TheStartLinkCountsFromTheStartPointAndTurnsAddTheirPenalty)
{
    MemoryLink start(1, 300.0f, 90.0f, 90.0f);
    RCPlace place = Elsewhere();
    place.m_stLinkKey = RC_LINK_KEY(start.link.GetKey(), true);
    place.m_stPoint = CMPoint(116.299, 39.9);  // about 85 m west of the node
    const double dToEnd = start.node.GetPosition().Distance(place.m_stPoint);
    MppProbe distance(RC_COND_DISTANCE, 2000, place);
    EXPECT_NEAR(distance.CalLocalCostOfNode(nullptr, &start.node), dToEnd, 0.01);

    // A right-angle turn from the start link: +15 m before the conversion.
    MemoryLink side(2, 200.0f, 90.0f, 90.0f);
    side.link.SetStartAngle(180.0f);
    side.node.SetForwardRCNode(&start.node);
    MppProbe recommend(RC_COND_RECOMMEND, 2000, place);
    // Costed first, because the offset of the side link builds on the one this call stores in the
    // start node.
    recommend.CalLocalCostOfNode(nullptr, &start.node);
    // (200 + 15) / 13.89 gives about 15.5 s. The 15 m enter only the cost: the offset below is
    // dToEnd + 200 without them.
    EXPECT_NEAR(recommend.CalLocalCostOfNode(&start.node, &side.node), (200.0 + 15.0) / (50.0 / 3.6), 1e-3);
    EXPECT_NEAR(side.node.GetOffsetLength(), dToEnd + 200.0, 0.01);
}

class MppAlgMapTest : public MppMapSuite<MppAlgMapTest>
{
protected:
    // The start place dOffset metres along the named link, heading east.
    static RCPlace Start(const std::string& strLink, double dOffset)
    {
        RCPlace place;
        place.m_uiType = RC_PLACE_START;
        place.m_stLinkKey = RC_LINK_KEY(LinkOf(strLink), true);
        place.m_stPoint = PointAlong(strLink, dOffset);
        place.m_fHeading = 90.0f;
        return place;
    }
    // False when either step fails, so one assertion on the result covers both. The algorithm
    // object is gone when this returns; the callers go on reading the links of the leg, which must
    // therefore not depend on it.
    static bool Plan(const RCPlace& start, RCResult& leg, int iSearchDis = 2000, unsigned int uiCond = RC_COND_RECOMMEND)
    {
        MppAlgImp alg(13, iSearchDis);
        RCCond cond;
        cond.m_uiCond = uiCond;
        OutputCapture quiet;
        if (!alg.Init({start}, cond, true))
            return false;
        return alg.RoutePlan(&leg);
    }
};

TEST_F(MppAlgMapTest, ThePathGoesStraightOnUntilTheLinkThatReachesSearchDis)
{
    struct Case
    {
        double dStart;                   // metres into AB
        int iSearchDis;
        std::vector<std::string> links;  // the expected path
        double dLength;
    };
    // In the first case 250 m of AB and 1800 m of the links up to GH make 2050, and GH is the link
    // that passes 2000. Starting 200 m later leaves 1850 at the end of GH, so HI is added for
    // 2150. In the last case the 200 m left of AB already exceed 150, and the path is AB alone.
    const Case cases[] = {
        {50.0, 2000, {"AB", "BC", "CD", "DE", "EF", "FG", "GH"}, 2050.0},
        {250.0, 2000, {"AB", "BC", "CD", "DE", "EF", "FG", "GH", "HI"}, 2150.0},
        {100.0, 500, {"AB", "BC", "CD"}, 800.0},
        {100.0, 150, {"AB"}, 200.0},
    };
    for (const Case& c : cases)
    {
        const std::string strWhat = std::to_string(c.dStart) + " m in, " + std::to_string(c.iSearchDis);
        const RCPlace start = Start("AB", c.dStart);
        RCResult leg;
        ASSERT_TRUE(Plan(start, leg, c.iSearchDis)) << strWhat;
        EXPECT_EQ(Keys(leg), KeysOf(c.links)) << strWhat;
        EXPECT_NEAR(leg.m_dLength, c.dLength, 1.0) << strWhat;
        ASSERT_FALSE(leg.m_vecLink.empty());
        EXPECT_GE(leg.m_dLength, c.iSearchDis) << strWhat;
        // Without its last link the path would be shorter than the search distance, so no link too
        // many was added: in the first case 2050 - 2000 = 50 is less than the length of GH.
        EXPECT_LT(leg.m_dLength - c.iSearchDis, leg.m_vecLink.back()->m_fLength) << strWhat;

        float fOffset = 0.0f;
        for (std::size_t i = 0; i < leg.m_vecLink.size(); ++i)
        {
            const RCResultLink* pLink = leg.m_vecLink[i];
            EXPECT_NEAR(pLink->m_fOffset, fOffset, 0.01) << strWhat << " link " << i;
            fOffset += pLink->m_fLength;
            EXPECT_EQ(pLink->m_bDir, pLink->m_stKey.m_bDir);
            // Only the first link carries the start place, entered at it.
            EXPECT_EQ(pLink->m_iPlaceRole, i == 0 ? RC_LINK_ROLE_START : RC_LINK_ROLE_NONE) << strWhat << " link " << i;
            EXPECT_NE(pLink->m_ucDiffId, RC_DIFF_ID_UNKNOWN) << strWhat << " link " << i;
            if (i == 0)
            {
                EXPECT_DOUBLE_EQ(pLink->m_stHead.getX(), start.m_stPoint.getX());
                EXPECT_NEAR(pLink->m_fLength, 300.0 - c.dStart, 0.5);
            }
            else
            {
                EXPECT_DOUBLE_EQ(pLink->m_stHead.getX(), leg.m_vecLink[i - 1]->m_stTail.getX());
            }
        }
    }
}

TEST_F(MppAlgMapTest, ADeadEndEndsThePathWhereTheRoadEnds)
{
    RCResult leg;
    ASSERT_TRUE(Plan(Start("KL", 50.0), leg));
    EXPECT_EQ(Keys(leg), KeysOf({"KL", "LM"}));
    // A path of 550 m falls short of the 2000 m asked for and is still a success: the end of the
    // road simply ends it.
    EXPECT_NEAR(leg.m_dLength, 550.0, 1.0);
    // Under every criterion.
    for (const unsigned int uiCond : {RC_COND_TIME, RC_COND_DISTANCE})
    {
        RCResult other;
        ASSERT_TRUE(Plan(Start("KL", 50.0), other, 2000, uiCond));
        EXPECT_EQ(Keys(other), KeysOf({"KL", "LM"})) << uiCond;
    }
}

TEST_F(MppAlgMapTest, AStartThatCannotBeFoundPlansNothing)
{
    MppAlgImp alg(13, 2000);
    RCPlace missing = Start("AB", 50.0);
    missing.m_stLinkKey.m_stKey.m_usIndex = 999;
    RCCond cond;
    OutputCapture quiet;
    EXPECT_FALSE(alg.Init({missing}, cond, true));
    RCResult leg;
    EXPECT_FALSE(alg.RoutePlan(&leg));
    EXPECT_TRUE(leg.m_vecLink.empty());
    EXPECT_FALSE(alg.Init({}, cond, true));
    EXPECT_FALSE(alg.RoutePlan(&leg));
    // Planning without Init finds nothing either.
    MppAlgImp fresh(13, 2000);
    EXPECT_FALSE(fresh.RoutePlan(&leg));
}

// The demo map, whose town streets are stored as two links, one per
// direction of travel.
class MppDemoTest : public ::testing::Test
{
protected:
    // The map is generated once for all tests of the suite and outlives the data manager, which
    // each test initializes anew in SetUp and destroys in TearDown.
    static void SetUpTestSuite() { s_pMap = new testsupport::NdsTestMap("demo"); }
    static void TearDownTestSuite()
    {
        delete s_pMap;
        s_pMap = nullptr;
    }
    void SetUp() override { ASSERT_EQ(GetSingleton4DataManager()->Initialize(), 0); }
    void TearDown() override { DM_Destroy(); }

    static inline testsupport::NdsTestMap* s_pMap = nullptr;
};

// A level-13 link of the demo map as the map model holds it.
struct DemoLink
{
    std::string strName;
    std::string strFrom;
    std::string strTo;
    GeoLineKey key;
    int iTravel = TRAVEL_BOTH;
    CMPoint from;
    CMPoint to;
    // Against the stored direction a link is open only for the three values listed; along it, for
    // every value but two. An unset direction thus counts as open both ways.
    bool OpenIn(bool bDir) const
    {
        return bDir ? iTravel != TRAVEL_AGAINST && iTravel != TRAVEL_NONE
                    : iTravel == TRAVEL_AGAINST || iTravel == TRAVEL_BOTH || iTravel == TRAVEL_UNSET;
    }
    const std::string& Entry(bool bDir) const { return bDir ? strFrom : strTo; }
    const std::string& Exit(bool bDir) const { return bDir ? strTo : strFrom; }
};

TEST_F(MppDemoTest, APathNeverTurnsBackOntoTheOtherLinkOfItsStreetWhileItCanGoOn)
{
    const ndsgen::RoadNetwork network = ndsgen::DemoRoadNetwork();
    const ndsgen::RoadNetworkIds ids = testsupport::PlacedIds(network);
    std::map<std::string, int> levels;
    for (const ndsgen::RoadNode& node : network.vecNodes)
        levels[node.strName] = node.cLevel;
    std::vector<DemoLink> links;
    std::map<GeoLineKey, std::size_t> byKey;
    for (const ndsgen::RoadLink& road : network.vecLinks)
    {
        // The level of a link is taken from its start node; links of other levels are left out,
        // since the search below runs on level 13.
        if (levels[road.strFrom] != 13)
            continue;
        const ndsgen::RoadElementId& id = ids.mapLinks.at(road.strName);
        DemoLink link;
        link.strName = road.strName;
        link.strFrom = road.strFrom;
        link.strTo = road.strTo;
        link.key = GeoLineKey(id.iTileId, id.usIndex, 0);
        RCZEVRADataAccess access(13);
        access.LoadMapByTile(CMTile(id.iTileId));
        const MELink* pLink = access.GetLinkByKey(RC_LINK_KEY(link.key, true));
        MENode* pFrom = nullptr;
        MENode* pTo = nullptr;
        ASSERT_NE(pLink, nullptr) << road.strName;
        ASSERT_TRUE(access.GetConnectNodesOfLink(pLink, pFrom, pTo)) << road.strName;
        link.iTravel = pLink->GetTravelDirection();
        link.from = *pFrom->GetPosition();
        link.to = *pTo->GetPosition();
        byKey[link.key] = links.size();
        links.push_back(link);
    }
    // True for the twin of a street in either order of its ends, and also for a link compared with
    // itself.
    auto joinsTheSameNodes = [](const DemoLink& a, const DemoLink& b) {
        return (a.strFrom == b.strFrom && a.strTo == b.strTo) || (a.strFrom == b.strTo && a.strTo == b.strFrom);
    };

    int iPaths = 0;
    int iDeadEndTurns = 0;
    for (const DemoLink& link : links)
    {
        for (const bool bDir : {true, false})
        {
            if (!link.OpenIn(bDir))
                continue;
            const std::string strWhat = link.strName + (bDir ? " along" : " against");
            const CMPoint& enter = bDir ? link.from : link.to;
            const CMPoint& leave = bDir ? link.to : link.from;
            RCPlace start;
            start.m_uiType = RC_PLACE_START;
            start.m_stLinkKey = RC_LINK_KEY(link.key, bDir);
            start.m_stPoint = CMPoint((enter.getX() + leave.getX()) / 2, (enter.getY() + leave.getY()) / 2);
            start.m_stMatchedPoint = start.m_stPoint;
            // Turns an angle counted anticlockwise from east into a compass heading: 0 gives 450
            // mod 360 = 90, east, and 90 gives 0, north. Starting from 450 and not 90 keeps the
            // value from going negative for angles up to 360.
            start.m_fHeading = static_cast<float>(std::fmod(450.0 - CalcAngle(enter, leave), 360.0));
            MppAlgImp alg(13, 2000);
            RCCond cond;
            cond.m_uiCond = RC_COND_RECOMMEND;
            RCResult leg;
            {
                // Held only for the two calls, so that messages of the checks below are not
                // captured.
                OutputCapture quiet;
                ASSERT_TRUE(alg.Init({start}, cond, true)) << strWhat;
                ASSERT_TRUE(alg.RoutePlan(&leg)) << strWhat;
            }
            ++iPaths;
            for (std::size_t i = 1; i < leg.m_vecLink.size(); ++i)
            {
                const RCResultLink* pBefore = leg.m_vecLink[i - 1];
                const RCResultLink* pLink = leg.m_vecLink[i];
                if (pBefore->m_stKey.m_stKey == pLink->m_stKey.m_stKey)
                    continue;  // turned round on the start link itself
                // at() throws for a link that is not in the list, so a path onto such a link fails
                // the test instead of being skipped.
                const DemoLink& before = links.at(byKey.at(pBefore->m_stKey.m_stKey));
                const DemoLink& after = links.at(byKey.at(pLink->m_stKey.m_stKey));
                if (!joinsTheSameNodes(before, after))
                    continue;
                // Turned back onto the twin: only where nothing else leaves
                // the junction.
                const std::string& junction = before.Exit(pBefore->m_bDir);
                std::vector<std::string> ways;
                for (const DemoLink& other : links)
                {
                    // Leaves out the link just travelled and its twin, for both join the same two
                    // nodes.
                    if (joinsTheSameNodes(other, before))
                        continue;
                    for (const bool bOther : {true, false})
                    {
                        if (other.OpenIn(bOther) && other.Entry(bOther) == junction)
                            ways.push_back(other.strName);
                    }
                }
                // The message is built only when the check fails, and then ways has an entry, so
                // front() is valid.
                EXPECT_TRUE(ways.empty()) << strWhat << ": back from " << before.strName << " onto " << after.strName
                                          << " at " << junction << ", though " << ways.front() << " leads on";
                ++iDeadEndTurns;
            }
        }
    }
    // Guards against an empty run: if no links were collected, the loops above would check nothing
    // and pass.
    EXPECT_GT(iPaths, 40);
    std::printf("%d paths, %d turns back at a dead end\n", iPaths, iDeadEndTurns);
}

}  // namespace
