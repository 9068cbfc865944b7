#include "RouteCalculation/RCAStarBaseAlg.h"
#include "RouteCalculation/RCBiDirAStarAlgImp.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Common/CMTile.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "RouteCalculation/RCZEVRADataAccess.h"
#include "tests/RouteCalculation/RCMemoryLink.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/OutputCapture.h"

using testsupport::OutputCapture;
using testsupport::RoadMapBuilder;

namespace {

// The directed key of the named link (its direction as named).
RC_LINK_KEY DirectedKeyOf(const testsupport::RoadMapBuilder& builder, const std::string& strLink)
{
    const testsupport::DirectedLink directed = builder.DirectedLinkOf(strLink);
    return RC_LINK_KEY(GeoLineKey(directed.key.m_iTileId, directed.key.m_usIndex, 0), directed.bPositive);
}

// A place dOffset metres along the named link, without a heading.
RCPlace PlaceAlong(const testsupport::RoadMapBuilder& builder, const std::string& strLink, double dOffset, unsigned int uiType)
{
    RCPlace place;
    place.m_uiType = uiType;
    place.m_stLinkKey = DirectedKeyOf(builder, strLink);
    const testsupport::LonLat point = builder.PointAlong(strLink, dOffset);
    place.m_stPoint = CMPoint(point.dLon, point.dLat);
    place.m_stMatchedPoint = place.m_stPoint;
    place.m_fHeading = 361.0f;
    return place;
}

// A built map with the data manager up for each test, and places and keys
// named by link.
template <class Fixture>
class PlacedMapSuite : public testsupport::BuiltMapSuite<Fixture>
{
protected:
    using Base = testsupport::BuiltMapSuite<Fixture>;
    void SetUp() override { ASSERT_EQ(GetSingleton4DataManager()->Initialize(), 0); }
    void TearDown() override { DM_Destroy(); }

    static RCPlace Place(const std::string& strLink, double dOffset, unsigned int uiType)
    {
        return PlaceAlong(*Base::s_builder, strLink, dOffset, uiType);
    }
    static RC_LINK_KEY KeyOf(const std::string& strLink)
    {
        return DirectedKeyOf(*Base::s_builder, strLink);
    }
};

// The search with its places set directly, for the cost rules alone.
class CostProbe : public RCAStarBaseAlg
{
public:
    CostProbe(unsigned int uiCond, const RCPlace& start) : RCAStarBaseAlg(13)
    {
        m_stCond.m_uiCond = uiCond;
        m_stStartPlace = start;
        m_stDestPlace.m_stLinkKey = RC_LINK_KEY(GeoLineKey(9, 999, 0), true);
    }
};

RCPlace PlaceOn(const GeoLineKey& key, float fHeading)
{
    RCPlace place;
    place.m_stLinkKey = RC_LINK_KEY(key, true);
    place.m_stPoint = CMPoint(116.3, 39.9);
    place.m_fHeading = fHeading;
    return place;
}

TEST(RCAStarCostTest, LengthTimeAndDefaultSpeed)
{
    MemoryLink plain(1, 500.0f, 0.0f, 0.0f);
    MemoryLink noSpeed(2, 500.0f, 0.0f, 0.0f, 0);
    noSpeed.link.SetPriorityRoadClass(1);
    noSpeed.link.SetLinkType(0);
    const RCPlace elsewhere = PlaceOn(GeoLineKey(9, 500, 0), 361.0f);

    CostProbe distance(RC_COND_DISTANCE, elsewhere);
    EXPECT_FLOAT_EQ(distance.CalLocalCostOfNode(nullptr, &plain.node), 500.0f);
    CostProbe time(RC_COND_TIME, elsewhere);
    EXPECT_FLOAT_EQ(time.CalLocalCostOfNode(nullptr, &plain.node), 36.0f);
    EXPECT_FLOAT_EQ(time.CalLocalCostOfNode(nullptr, &noSpeed.node), 15.0f);
    // Any other criterion counts metres.
    CostProbe other(7, elsewhere);
    EXPECT_FLOAT_EQ(other.CalLocalCostOfNode(nullptr, &plain.node), 500.0f);
}

TEST(RCAStarCostTest, TurnPenaltiesAreMetresBeforeTheConversion)
{
    struct Case
    {
        float fTurn;
        float fPenalty;
    };
    const Case cases[] = {{0.0f, 0.0f}, {60.0f, 0.0f}, {61.0f, 10.0f}, {90.0f, 15.0f},
                          {100.0f, 15.0f}, {120.0f, 20.0f}, {180.0f, 20.0f}};
    const RCPlace elsewhere = PlaceOn(GeoLineKey(9, 500, 0), 361.0f);
    for (const Case& c : cases)
    {
        MemoryLink from(1, 100.0f, 0.0f, 10.0f);
        MemoryLink to(2, 500.0f, 10.0f + c.fTurn, 0.0f);
        CostProbe recommend(RC_COND_RECOMMEND, elsewhere);
        EXPECT_NEAR(recommend.CalLocalCostOfNode(&from.node, &to.node), (500.0 + c.fPenalty) / (50.0 / 3.6), 1e-3)
            << c.fTurn;
        CostProbe time(RC_COND_TIME, elsewhere);
        EXPECT_FLOAT_EQ(time.CalLocalCostOfNode(&from.node, &to.node), 36.0f) << c.fTurn;
        // Going backwards the search reaches "from" after "to": the node
        // pays for the same turn, off its own link.
        CostProbe backward(RC_COND_RECOMMEND, elsewhere);
        backward.SetSearchDirection(RC_SEARCH_BACKWARD);
        EXPECT_NEAR(backward.CalLocalCostOfNode(&to.node, &from.node), (100.0 + c.fPenalty) / (50.0 / 3.6), 1e-3)
            << c.fTurn << " backward";
        // Travelled against their digitisation: exit and entry turn round.
        from.node.SetRCDir(false);
        to.node.SetRCDir(false);
        from.link.SetStartAngle(190.0f);
        to.link.SetEndAngle(190.0f + c.fTurn);
        EXPECT_NEAR(recommend.CalLocalCostOfNode(&from.node, &to.node), (500.0 + c.fPenalty) / (50.0 / 3.6), 1e-3)
            << c.fTurn << " reversed";
    }
}

TEST(RCAStarCostTest, StartAgainstTheHeadingAddsFiftyMetresUnderEveryCriterion)
{
    struct Case
    {
        float fHeading;
        float fPenalty;
    };
    // The start link is entered heading 90; the used part is 0 m (the node
    // lies at the start point).
    const Case cases[] = {{90.0f, 0.0f}, {210.0f, 0.0f}, {211.0f, 50.0f}, {270.0f, 50.0f},
                          {361.0f, 0.0f}, {450.0f, 0.0f}};
    for (const Case& c : cases)
    {
        MemoryLink start(1, 100.0f, 90.0f, 90.0f);
        const RCPlace place = PlaceOn(start.link.GetKey(), c.fHeading);
        CostProbe distance(RC_COND_DISTANCE, place);
        EXPECT_NEAR(distance.CalLocalCostOfNode(nullptr, &start.node), c.fPenalty, 1e-3) << c.fHeading;
        CostProbe time(RC_COND_TIME, place);
        EXPECT_NEAR(time.CalLocalCostOfNode(nullptr, &start.node), c.fPenalty / (50.0f / 3.6f), 1e-3) << c.fHeading;
        CostProbe recommend(RC_COND_RECOMMEND, place);
        EXPECT_NEAR(recommend.CalLocalCostOfNode(nullptr, &start.node), c.fPenalty / (50.0f / 3.6f), 1e-3)
            << c.fHeading;
    }
}

// A small town, 100 m a cell. BE is one-way from E to B (open against its
// digitisation only); GH one-way from G to H; at C the turn from BC into
// CF is forbidden.
class RCAStarMapTest : public testsupport::BuiltMapSuite<RCAStarMapTest>
{
public:
    static void Build(RoadMapBuilder& b)
    {
        b.Sketch(R"(
            A--B--C--G--H
            |  |  |
            D--E--F
        )",
                 100.0, testsupport::GridLonLat(0, 0, 0.3, 0.6));
        b.OneWay("EB");
        b.OneWay("GH");
        b.NoTurn("B-C-F");
    }

protected:
    void SetUp() override
    {
        ASSERT_EQ(GetSingleton4DataManager()->Initialize(), 0);
        m_pAccess = std::make_unique<RCZEVRADataAccess>(13);
        OutputCapture quiet;
        m_pAccess->LoadMapByTile(CMTile(s_builder->TileOf("B")));
    }
    void TearDown() override
    {
        m_pAccess.reset();
        DM_Destroy();
    }

    // A place dOffset metres along the named link (its direction as named).
    static RCPlace Place(const std::string& strLink, double dOffset, unsigned int uiType)
    {
        return PlaceAlong(*s_builder, strLink, dOffset, uiType);
    }
    static RC_LINK_KEY KeyOf(const std::string& strLink)
    {
        return DirectedKeyOf(*s_builder, strLink);
    }
    // Plans one leg; false without route.
    static bool Plan(RCAlg eAlg, const RCPlace& start, const RCPlace& dest, RCResult& leg,
                     unsigned int uiCond = RC_COND_DISTANCE)
    {
        RCBiDirAStarAlgImp alg(eAlg, 13);
        RCCond cond;
        cond.m_uiCond = uiCond;
        leg.m_stStart = start;
        leg.m_stDest = dest;
        leg.m_stCond = cond;
        OutputCapture quiet;
        EXPECT_TRUE(alg.Init({start, dest}, cond, false));
        const bool bFound = alg.RoutePlan(&leg);
        alg.UnLoadMap();
        return bFound;
    }
    // The directed links of the leg.
    std::vector<RC_LINK_KEY> Keys(const RCResult& leg) const
    {
        std::vector<RC_LINK_KEY> keys;
        for (const RCResultLink* pLink : leg.m_vecLink)
            keys.push_back(pLink->m_stKey);
        return keys;
    }
    // Checks what every leg must hold: consecutive links meet (the end of
    // one in its direction of travel is the start of the next; the two-way
    // start link may come twice, the second time reversed), roles, offsets
    // and length: the sum of the links. Returns the sum of the links.
    double ExpectWellFormed(const RCResult& leg, const std::string& strWhat)
    {
        EXPECT_FALSE(leg.m_vecLink.empty()) << strWhat;
        if (leg.m_vecLink.empty())
            return 0.0;
        double dOffset = 0.0;
        for (std::size_t i = 0; i < leg.m_vecLink.size(); ++i)
        {
            const RCResultLink* pLink = leg.m_vecLink[i];
            EXPECT_EQ(pLink->m_bDir, pLink->m_stKey.m_bDir) << strWhat << " link " << i;
            EXPECT_NEAR(pLink->m_fOffset, dOffset, 0.01) << strWhat << " link " << i;
            dOffset += pLink->m_fLength;
            if (i == 0)
                continue;
            const RCResultLink* pPrevious = leg.m_vecLink[i - 1];
            EXPECT_FALSE(pPrevious->m_stKey == pLink->m_stKey) << strWhat << " link " << i << " repeated";
            if (pPrevious->m_stKey.m_stKey == pLink->m_stKey.m_stKey)
            {
                EXPECT_EQ(i, 1u) << strWhat << " only the start link may come twice";
                continue;
            }
            EXPECT_EQ(TravelEnd(pPrevious->m_stKey), TravelStart(pLink->m_stKey)) << strWhat << " link " << i;
        }
        EXPECT_NEAR(leg.m_dLength, dOffset, 0.01) << strWhat;
        const RCResultLink* pFirst = leg.m_vecLink.front();
        const RCResultLink* pLast = leg.m_vecLink.back();
        if (leg.m_vecLink.size() == 1)
            EXPECT_EQ(pFirst->m_iPlaceRole, RC_LINK_ROLE_START) << strWhat;
        else
        {
            EXPECT_EQ(pFirst->m_iPlaceRole, RC_LINK_ROLE_START) << strWhat;
            EXPECT_EQ(pLast->m_iPlaceRole, RC_LINK_ROLE_DEST) << strWhat;
        }
        return dOffset;
    }
    MENode* TravelEnd(const RC_LINK_KEY& key) { return Ends(key, key.m_bDir); }
    MENode* TravelStart(const RC_LINK_KEY& key) { return Ends(key, !key.m_bDir); }
    MENode* Ends(const RC_LINK_KEY& key, bool bEnd)
    {
        MELink* pLink = m_pAccess->GetLinkByKey(key);
        EXPECT_NE(pLink, nullptr);
        MENode* pStart = nullptr;
        MENode* pEnd = nullptr;
        m_pAccess->GetConnectNodesOfLink(pLink, pStart, pEnd);
        return bEnd ? pEnd : pStart;
    }

    std::unique_ptr<RCZEVRADataAccess> m_pAccess;
};

// A map access whose every node has the given links ending and starting at
// it.
class FixedJunctionAccess : public RCZEVRADataAccess
{
public:
    FixedJunctionAccess(std::set<MELink*> ending, std::set<MELink*> starting)
        : RCZEVRADataAccess(13), m_ending(std::move(ending)), m_starting(std::move(starting))
    {
    }
    bool GetConnectLinksOfNode(const MENode*, std::set<MELink*>& inLinks, std::set<MELink*>& outLinks) override
    {
        inLinks = m_ending;
        outLinks = m_starting;
        return true;
    }

private:
    std::set<MELink*> m_ending;
    std::set<MELink*> m_starting;
};

TEST_F(RCAStarMapTest, SuccessorsOfAJunctionComeInKeyOrderWhateverTheirAddresses)
{
    // Two-way links in memory whose addresses run against their keys: the
    // junction's sets hold them by address.
    MELink links[4];
    const unsigned short indexes[4] = {40, 30, 20, 10};
    for (int i = 0; i < 4; ++i)
    {
        links[i].SetKey(GeoLineKey(9, indexes[i], 0));
        links[i].SetTravelDirection(3);
        links[i].SetLength(100.0f);
    }
    FixedJunctionAccess access({&links[0], &links[2]}, {&links[1], &links[3]});
    MELink own;
    own.SetKey(GeoLineKey(9, 99, 0));
    own.SetTravelDirection(3);
    MENode junction;
    for (const RCSearchDir eDir : {RC_SEARCH_FORWARD, RC_SEARCH_BACKWARD})
    {
        RCCrossNode node;
        node.SetMapDataAccess(&access);
        node.SetCurLink(&own);
        node.SetCurLinkID(RC_LINK_KEY(own.GetKey(), true));
        node.SetRCNode(&junction);
        RCAStarBaseAlg search(13);
        search.SetSearchDirection(eDir);
        std::vector<RCBaseNode*> out;
        search.getBackwardAdjacentLinks(&node, out);
        std::vector<unsigned short> order;
        for (const RCBaseNode* pCandidate : out)
            order.push_back(static_cast<const RCCrossNode*>(pCandidate)->GetCurLinkKey().m_stKey.m_usIndex);
        // The links starting here first, then those ending here.
        EXPECT_EQ(order, (std::vector<unsigned short>{10, 30, 20, 40})) << (eDir == RC_SEARCH_FORWARD ? "forward" : "backward");
    }
}

const RCAlg kBothAlgs[] = {RC_ALG_FORWARD, RC_ALG_BIDIRECTIONAL};

std::string AlgName(RCAlg eAlg)
{
    return eAlg == RC_ALG_FORWARD ? "forward" : "bidirectional";
}

TEST_F(RCAStarMapTest, ALegIsConnectedWithRolesOffsetsAndTheShortestLength)
{
    struct Case
    {
        const char* szStart;
        const char* szDest;
        std::vector<const char*> links;  // the expected route
        double dLength;                  // metres
    };
    // Places 100 m into their links as named; the links across are 300 m,
    // the links down 200 m. A leg that turns round on its two-way start
    // link lists it twice and counts the part behind the start on top.
    const Case cases[] = {
        {"AB", "GH", {"AB", "BC", "CG", "GH"}, 200 + 300 + 300 + 100},
        {"DE", "BC", {"DE", "EB", "BC"}, 200 + 200 + 100},
        // Not along BE (one way against it) and not C into F (forbidden).
        {"AB", "EF", {"AB", "BA", "AD", "DE", "EF"}, 200 + 100 + 200 + 300 + 100},
        // G leads only into the one-way dead end GH.
        {"CG", "AD", {"CG", "GC", "CB", "BA", "AD"}, 200 + 100 + 300 + 300 + 100},
    };
    for (const Case& c : cases)
    {
        const std::string strWhat = std::string(c.szStart) + " to " + c.szDest;
        RCResult forward;
        ASSERT_TRUE(Plan(RC_ALG_FORWARD, Place(c.szStart, 100.0, RC_PLACE_START), Place(c.szDest, 100.0, RC_PLACE_DEST),
                         forward))
            << strWhat;
        ExpectWellFormed(forward, "forward " + strWhat);
        std::vector<RC_LINK_KEY> expected;
        for (const char* szLink : c.links)
            expected.push_back(KeyOf(szLink));
        EXPECT_EQ(Keys(forward), expected) << strWhat;
        EXPECT_NEAR(forward.m_dLength, c.dLength, 1.0) << strWhat;
        EXPECT_EQ(forward.m_stCond.m_uiCond, RC_COND_DISTANCE) << strWhat;
        EXPECT_EQ(forward.m_stDest.m_uiType, RC_PLACE_DEST) << strWhat;

        // The cheapest meeting of the two halves: as short as the forward
        // search's leg, the turn on the start link counted alike.
        RCResult both;
        ASSERT_TRUE(Plan(RC_ALG_BIDIRECTIONAL, Place(c.szStart, 100.0, RC_PLACE_START),
                         Place(c.szDest, 100.0, RC_PLACE_DEST), both))
            << strWhat;
        const double dDriven = ExpectWellFormed(both, "bidirectional " + strWhat);
        EXPECT_NEAR(dDriven, c.dLength, 1.0) << strWhat;
        EXPECT_EQ(both.m_stCond.m_uiCond, RC_COND_DISTANCE) << strWhat;
        EXPECT_EQ(both.m_stStart.m_uiType, RC_PLACE_START) << strWhat;
    }
}

TEST_F(RCAStarMapTest, AOneWayAgainstItsDigitisationIsUsedThatWayOnly)
{
    const MELink* pBE = m_pAccess->GetLinkByKey(KeyOf("BE"));
    ASSERT_NE(pBE, nullptr);
    EXPECT_EQ(pBE->GetTravelDirection(), 2);
    for (const RCAlg eAlg : kBothAlgs)
    {
        // From E up to B: BE against its digitisation.
        RCResult up;
        ASSERT_TRUE(Plan(eAlg, Place("DE", 250.0, RC_PLACE_START), Place("BA", 50.0, RC_PLACE_DEST), up));
        ExpectWellFormed(up, AlgName(eAlg) + " up");
        const std::vector<RC_LINK_KEY> upKeys = Keys(up);
        EXPECT_EQ(upKeys, (std::vector<RC_LINK_KEY>{KeyOf("DE"), KeyOf("EB"), KeyOf("BA")})) << AlgName(eAlg);

        // From B down to E: never along BE.
        RCResult down;
        ASSERT_TRUE(Plan(eAlg, Place("AB", 250.0, RC_PLACE_START), Place("DE", 250.0, RC_PLACE_DEST), down));
        ExpectWellFormed(down, AlgName(eAlg) + " down");
        for (const RC_LINK_KEY& key : Keys(down))
            EXPECT_FALSE(key == KeyOf("BE")) << AlgName(eAlg);

        // Starting on BE itself: the start node runs against it.
        RCResult onIt;
        ASSERT_TRUE(Plan(eAlg, Place("EB", 150.0, RC_PLACE_START), Place("BC", 100.0, RC_PLACE_DEST), onIt));
        ExpectWellFormed(onIt, AlgName(eAlg) + " on it");
        EXPECT_EQ(Keys(onIt), (std::vector<RC_LINK_KEY>{KeyOf("EB"), KeyOf("BC")})) << AlgName(eAlg);
    }
}

TEST_F(RCAStarMapTest, AOneWayLinkDrivenAgainstItsDigitisationCountsItsPartAtStartAndDestination)
{
    // Places matched without a heading come along their link's
    // digitisation; on BE, open from E to B only, the leg drives it the
    // other way and counts the part it drives there.
    struct Case
    {
        const char* szStart;
        double dStart;  // metres along the link as named
        const char* szDest;
        double dDest;
        std::vector<const char*> links;
        double dLength;
    };
    const Case cases[] = {
        // 50 m of EB to B, then 100 m of BC.
        {"EB", 150.0, "BC", 100.0, {"EB", "BC"}, 50 + 100},
        // Round the turn on CG (200 + 100 m), down CF and back along FE to
        // E, then 150 m up EB.
        {"CG", 100.0, "EB", 150.0, {"CG", "GC", "CF", "FE", "EB"}, 200 + 100 + 200 + 300 + 150},
    };
    for (const Case& c : cases)
    {
        RCPlace start = Place(c.szStart, c.dStart, RC_PLACE_START);
        RCPlace dest = Place(c.szDest, c.dDest, RC_PLACE_DEST);
        start.m_stLinkKey.m_bDir = true;
        dest.m_stLinkKey.m_bDir = true;
        std::vector<RC_LINK_KEY> expected;
        for (const char* szLink : c.links)
            expected.push_back(KeyOf(szLink));
        for (const RCAlg eAlg : kBothAlgs)
        {
            const std::string strWhat = AlgName(eAlg) + " " + c.szStart + " to " + c.szDest;
            RCResult leg;
            ASSERT_TRUE(Plan(eAlg, start, dest, leg)) << strWhat;
            ExpectWellFormed(leg, strWhat);
            EXPECT_EQ(Keys(leg), expected) << strWhat;
            EXPECT_NEAR(leg.m_dLength, c.dLength, 1.0) << strWhat;
        }
    }
}

TEST_F(RCAStarMapTest, ATurnBanHoldsForwardAndBidirectional)
{
    // From BC to CF the short way turns at C into CF, which is forbidden;
    // BE is one way upwards, so both searches turn round and go by A, D, E
    // and F.
    for (const RCAlg eAlg : kBothAlgs)
    {
        RCResult leg;
        ASSERT_TRUE(Plan(eAlg, Place("BC", 100.0, RC_PLACE_START), Place("FC", 50.0, RC_PLACE_DEST), leg));
        ExpectWellFormed(leg, AlgName(eAlg));
        const std::vector<RC_LINK_KEY> keys = Keys(leg);

        for (std::size_t i = 1; i < keys.size(); ++i)
            EXPECT_FALSE(keys[i - 1] == KeyOf("BC") && keys[i] == KeyOf("CF")) << AlgName(eAlg);
        EXPECT_EQ(keys.back(), KeyOf("FC")) << AlgName(eAlg) << ": entered from F";
    }
    // The reverse turn is free.
    for (const RCAlg eAlg : kBothAlgs)
    {
        RCResult leg;
        ASSERT_TRUE(Plan(eAlg, Place("FC", 100.0, RC_PLACE_START), Place("CB", 100.0, RC_PLACE_DEST), leg));
        EXPECT_EQ(Keys(leg), (std::vector<RC_LINK_KEY>{KeyOf("FC"), KeyOf("CB")})) << AlgName(eAlg);
    }
}

TEST_F(RCAStarMapTest, BadInput)
{
    for (const RCAlg eAlg : kBothAlgs)
    {
        // A start link the tile does not hold: Init true, no route.
        RCPlace missing = Place("AB", 100.0, RC_PLACE_START);
        missing.m_stLinkKey.m_stKey.m_usIndex = 999;
        RCResult none;
        EXPECT_FALSE(Plan(eAlg, missing, Place("BC", 100.0, RC_PLACE_DEST), none)) << AlgName(eAlg);
        EXPECT_TRUE(none.m_vecLink.empty());

        // Invalid coordinates: no crash, whatever is found.
        RCPlace nowhere = Place("AB", 100.0, RC_PLACE_START);
        nowhere.m_stPoint = CMPoint(1000.0, -1000.0);
        RCResult odd;
        Plan(eAlg, nowhere, Place("BC", 100.0, RC_PLACE_DEST), odd);
    }
    // The destination behind the start on one one-way link: the forward
    // search alone finds nothing.
    RCResult behind;
    EXPECT_FALSE(Plan(RC_ALG_FORWARD, Place("GH", 250.0, RC_PLACE_START), Place("GH", 50.0, RC_PLACE_DEST), behind));
    // Ahead of it: one link, both roles.
    RCResult ahead;
    ASSERT_TRUE(Plan(RC_ALG_FORWARD, Place("GH", 50.0, RC_PLACE_START), Place("GH", 250.0, RC_PLACE_DEST), ahead));
    ASSERT_EQ(ahead.m_vecLink.size(), 1u);
    EXPECT_EQ(ahead.m_vecLink[0]->m_iPlaceRole, RC_LINK_ROLE_BOTH);
}

TEST_F(RCAStarMapTest, ALegWithinOneLinkIsAsLongAsFromItsStartToItsDestination)
{
    // Start and destination on one link, the destination ahead: the leg is
    // that link from the one place to the other (it counted the start's part
    // up to the link's end).
    struct Case
    {
        const char* szLink;  // named the way the leg drives it
        double dStart;       // metres along the link as named
        double dDest;
        bool bMatchedDir;  // the places' direction as matched
    };
    const Case cases[] = {
        {"GH", 50.0, 250.0, true},   // one way along its digitisation
        {"AB", 50.0, 250.0, true},   // two-way, along its digitisation
        {"BA", 50.0, 250.0, false},  // two-way, against it
        {"EB", 50.0, 150.0, true},   // one way against its digitisation, matched along it
    };
    for (const Case& c : cases)
    {
        RCPlace start = Place(c.szLink, c.dStart, RC_PLACE_START);
        RCPlace dest = Place(c.szLink, c.dDest, RC_PLACE_DEST);
        start.m_stLinkKey.m_bDir = c.bMatchedDir;
        dest.m_stLinkKey.m_bDir = c.bMatchedDir;
        for (const RCAlg eAlg : kBothAlgs)
        {
            const std::string strWhat = AlgName(eAlg) + " on " + c.szLink;
            RCResult leg;
            ASSERT_TRUE(Plan(eAlg, start, dest, leg)) << strWhat;
            ASSERT_EQ(leg.m_vecLink.size(), 1u) << strWhat;
            const RCResultLink& link = *leg.m_vecLink[0];
            EXPECT_EQ(link.m_stKey, KeyOf(c.szLink)) << strWhat;
            EXPECT_EQ(link.m_iPlaceRole, RC_LINK_ROLE_BOTH) << strWhat;
            EXPECT_EQ(link.m_fOffset, 0.0f) << strWhat;
            EXPECT_NEAR(link.m_fLength, c.dDest - c.dStart, 1.0) << strWhat;
            EXPECT_NEAR(leg.m_dLength, link.m_fLength, 1e-6) << strWhat;
        }
    }
}

TEST_F(RCAStarMapTest, TheJoinedLegHoldsTheMeetingLinkOnce)
{
    RCResult forward;
    RCResult both;
    ASSERT_TRUE(Plan(RC_ALG_FORWARD, Place("AB", 100.0, RC_PLACE_START), Place("GH", 100.0, RC_PLACE_DEST), forward));
    ASSERT_TRUE(Plan(RC_ALG_BIDIRECTIONAL, Place("AB", 100.0, RC_PLACE_START), Place("GH", 100.0, RC_PLACE_DEST), both));
    const double dDriven = ExpectWellFormed(both, "bidirectional");
    EXPECT_EQ(Keys(both), Keys(forward));
    EXPECT_NEAR(dDriven, forward.m_dLength, 1.0);
    // The meeting link counts once in the leg's length too.
    EXPECT_NEAR(both.m_dLength, forward.m_dLength, 0.01);
}

TEST_F(RCAStarMapTest, EveryTwoSidedLegIsAsShortAsTheForwardOne)
{
    // Every pair of places 30 m into the town's links, each way a link is
    // open, planned both ways and under both criteria.
    const char* const ways[] = {"AB", "BA", "BC", "CB", "CG", "GC", "GH", "AD", "DA",
                                "EB", "CF", "FC", "DE", "ED", "EF", "FE"};
    for (const unsigned int uiCond : {RC_COND_DISTANCE, RC_COND_TIME})
    {
        for (const std::string strStart : ways)
        {
            for (const std::string strDest : ways)
            {
                // Legs within one link have tests of their own.
                if (strStart == strDest || (strStart[0] == strDest[1] && strStart[1] == strDest[0]))
                    continue;
                const std::string strWhat = strStart + " to " + strDest + " criterion " + std::to_string(uiCond);
                const RCPlace start = Place(strStart, 30.0, RC_PLACE_START);
                const RCPlace dest = Place(strDest, 30.0, RC_PLACE_DEST);
                RCResult forward;
                RCResult both;
                const bool bForward = Plan(RC_ALG_FORWARD, start, dest, forward, uiCond);
                ASSERT_EQ(Plan(RC_ALG_BIDIRECTIONAL, start, dest, both, uiCond), bForward) << strWhat;
                if (!bForward)
                    continue;
                ExpectWellFormed(both, "bidirectional " + strWhat);
                EXPECT_NEAR(both.m_dLength, forward.m_dLength, 0.01) << strWhat;
            }
        }
    }
}

// A slow street from A straight to E and a fast bypass round by F and G:
// the bypass is longer and quicker. The two sides first meet on the street
// (the link both open at their first step), and that route must give way
// to the bypass met later.
class RCBypassTest : public PlacedMapSuite<RCBypassTest>
{
public:
    static void Build(RoadMapBuilder& b)
    {
        b.Sketch(R"(
            X--A------------E--Y
               |            |
               F------------G
        )",
                 20.0, testsupport::GridLonLat(0, 0, 0.3, 0.6));
        // 40 km/h on the street, 120 on the bypass (the speeds of their
        // road classes).
        b.RoadClass("AE", 8).RoadClass("AF", 1).RoadClass("FG", 1).RoadClass("GE", 1);
    }
};

TEST_F(RCBypassTest, AFirstMeetingOnTheSlowStreetGivesWayToTheQuickerBypass)
{
    struct Case
    {
        const char* szStart;
        const char* szDest;
        std::vector<const char*> links;
    };
    const Case cases[] = {
        {"XA", "EY", {"XA", "AF", "FG", "GE", "EY"}},
        {"YE", "AX", {"YE", "EG", "GF", "FA", "AX"}},
    };
    for (const Case& c : cases)
    {
        const std::string strWhat = std::string(c.szStart) + " to " + c.szDest;
        const RCPlace start = Place(c.szStart, 30.0, RC_PLACE_START);
        const RCPlace dest = Place(c.szDest, 30.0, RC_PLACE_DEST);
        std::vector<RC_LINK_KEY> expected;
        for (const char* szLink : c.links)
            expected.push_back(KeyOf(szLink));
        RCCond cond;
        cond.m_uiCond = RC_COND_TIME;

        // Step by step: the first route held is the street, the last the
        // bypass, which is quicker by more than ten seconds.
        double dFirst = -1.0;
        double dLast = -1.0;
        {
            OutputCapture quiet;
            RCBiDirAStarAlgImp alg(RC_ALG_BIDIRECTIONAL, 13);
            ASSERT_TRUE(alg.Init({start, dest}, cond, false)) << strWhat;
            RCBaseNode* pForward = nullptr;
            RCBaseNode* pBackward = nullptr;
            unsigned char ucResult = RC_STEP_CONTINUE;
            while (ucResult == RC_STEP_CONTINUE)
            {
                ucResult = alg.RCSearch(pForward, pBackward);
                if (dFirst < 0.0 && alg.HasMeeting())
                    dFirst = alg.GetMeetingCost();
            }
            ASSERT_EQ(ucResult, RC_STEP_ARRIVED) << strWhat;
            dLast = alg.GetMeetingCost();
            alg.ClearUsedData();
        }
        EXPECT_GT(dFirst, dLast + 10.0) << strWhat;

        for (const RCAlg eAlg : kBothAlgs)
        {
            RCResult leg;
            {
                OutputCapture quiet;
                RCBiDirAStarAlgImp alg(eAlg, 13);
                leg.m_stCond = cond;
                ASSERT_TRUE(alg.Init({start, dest}, cond, false)) << strWhat;
                ASSERT_TRUE(alg.RoutePlan(&leg)) << AlgName(eAlg) << " " << strWhat;
                alg.UnLoadMap();
            }
            std::vector<RC_LINK_KEY> keys;
            for (const RCResultLink* pLink : leg.m_vecLink)
                keys.push_back(pLink->m_stKey);
            EXPECT_EQ(keys, expected) << AlgName(eAlg) << " " << strWhat;
            // 30 m to A, the bypass, then 30 m from E.
            EXPECT_NEAR(leg.m_dLength, 30 + 40 + 260 + 40 + 30, 1.0) << AlgName(eAlg) << " " << strWhat;
        }
    }
}

// The one-way street AB into B, where the turn on to C is banned; the
// two-way spur BD ends at D.
class RCDeadEndTest : public PlacedMapSuite<RCDeadEndTest>
{
public:
    static void Build(RoadMapBuilder& b)
    {
        b.Sketch(R"(
            A-----B-----C
                  |
                  |
                  D
        )",
                 20.0, testsupport::GridLonLat(0, 0, 0.3, 0.6));
        b.OneWay("AB");
        b.NoTurn("A-B-C");
    }
};

TEST_F(RCDeadEndTest, TheSearchTurnsBackAtADeadEndOnly)
{
    // From AB to BC the only way is down the spur, round at D and back up
    // to B: 60 + 60 + 60 + 50 m. From C to AB there is none: AB is one way
    // into B, and no U-turn at D leads onto it.
    for (const RCAlg eAlg : kBothAlgs)
    {
        const std::string strWhat = AlgName(eAlg);
        RCCond cond;
        cond.m_uiCond = RC_COND_DISTANCE;
        RCResult leg;
        RCResult none;
        {
            OutputCapture quiet;
            RCBiDirAStarAlgImp alg(eAlg, 13);
            ASSERT_TRUE(alg.Init({Place("AB", 60.0, RC_PLACE_START), Place("BC", 50.0, RC_PLACE_DEST)}, cond, false));
            ASSERT_TRUE(alg.RoutePlan(&leg)) << strWhat;
            RCBiDirAStarAlgImp back(eAlg, 13);
            ASSERT_TRUE(back.Init({Place("CB", 60.0, RC_PLACE_START), Place("AB", 50.0, RC_PLACE_DEST)}, cond, false));
            EXPECT_FALSE(back.RoutePlan(&none)) << strWhat;
        }
        std::vector<RC_LINK_KEY> keys;
        double dSum = 0.0;
        for (const RCResultLink* pLink : leg.m_vecLink)
        {
            keys.push_back(pLink->m_stKey);
            dSum += pLink->m_fLength;
        }
        EXPECT_EQ(keys, (std::vector<RC_LINK_KEY>{KeyOf("AB"), KeyOf("BD"), KeyOf("DB"), KeyOf("BC")})) << strWhat;
        EXPECT_NEAR(leg.m_dLength, 60.0 + 60.0 + 60.0 + 50.0, 1.0) << strWhat;
        EXPECT_NEAR(leg.m_dLength, dSum, 0.01) << strWhat;
    }
}

}  // namespace
