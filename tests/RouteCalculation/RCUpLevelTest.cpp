// Level climbing on the generated "levels" maps: two towns joined by a
// motorway that also lies on levels 10, 8 and 6.
#include "RouteCalculation/RCBiDirAStarWithUpLevelAlgImp.h"
#include "RouteCalculation/RCUpwardLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/CMTile.h"
#include "Common/log/CMLog.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELink.h"
#include "NDSReader/NDSDownLinkRef.h"
#include "RouteCalculation/RCConfig.h"
#include "RouteCalculation/RCZEVRADataAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tests/support/TempDir.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

using testsupport::OutputCapture;

// Settings as "config/rcconfig.ini" would give them.
RCConfig UpLevelConfigOf(const std::string& strText)
{
    testsupport::TempDir dir;
    RCConfig config;
    EXPECT_EQ(config.LoadConfig(dir.WriteFile("rcconfig.ini", strText)), 0);
    return config;
}

// A network of the generator by name: keys, end nodes and points.
class NamedNetwork
{
public:
    explicit NamedNetwork(const ndsgen::RoadNetwork& network)
        : m_network(network), m_ids(testsupport::PlacedIds(network))
    {
        for (const ndsgen::RoadNode& node : m_network.vecNodes)
            m_points[node.strName] = CMPoint(node.dLon, node.dLat);
        for (const ndsgen::RoadLink& link : m_network.vecLinks)
        {
            m_links[link.strName] = &link;
            const ndsgen::RoadElementId& id = m_ids.mapLinks.at(link.strName);
            m_names[GeoLineKey(id.iTileId, id.usIndex, 0)] = link.strName;
        }
    }

    RC_LINK_KEY Key(const std::string& strLink, bool bDir = true) const
    {
        const ndsgen::RoadElementId& id = m_ids.mapLinks.at(strLink);
        return RC_LINK_KEY(GeoLineKey(id.iTileId, id.usIndex, 0), bDir);
    }
    // "" for a key of no link.
    std::string Name(const GeoLineKey& key) const
    {
        GeoLineKey base = key;
        base.m_usOrdinal = 0;
        auto it = m_names.find(base);
        return it != m_names.end() ? it->second : std::string();
    }
    const ndsgen::RoadLink& Link(const std::string& strLink) const { return *m_links.at(strLink); }
    const CMPoint& Point(const std::string& strNode) const { return m_points.at(strNode); }
    // The place in the middle of a link, matched to it along its direction.
    RCPlace PlaceOn(const std::string& strLink, unsigned int uiType) const
    {
        const ndsgen::RoadLink& link = Link(strLink);
        RCPlace place;
        place.m_uiType = uiType;
        place.m_stLinkKey = Key(strLink);
        const CMPoint& a = Point(link.strFrom);
        const CMPoint& b = Point(link.strTo);
        place.m_stPoint = CMPoint((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
        place.m_stMatchedPoint = place.m_stPoint;
        place.m_fHeading = 361.0f;
        return place;
    }

private:
    ndsgen::RoadNetwork m_network;
    ndsgen::RoadNetworkIds m_ids;
    std::map<std::string, CMPoint> m_points;
    std::map<std::string, const ndsgen::RoadLink*> m_links;
    std::map<GeoLineKey, std::string> m_names;
};

// One plan of the climbing search; what it printed.
struct Plan
{
    bool bFound = false;
    std::string strOutput;
    std::unique_ptr<RCResult> pLeg{new RCResult()};
};

Plan PlanLeg(RCBiDirAStarWithUpLevelAlgImp& alg, const RCPlace& start, const RCPlace& dest,
             unsigned int uiCond = RC_COND_DISTANCE)
{
    Plan plan;
    RCCond cond;
    cond.m_uiCond = uiCond;
    OutputCapture capture;
    alg.Init({start, dest}, cond, false);
    plan.bFound = alg.RoutePlan(plan.pLeg.get());
    alg.UnLoadMap();
    plan.strOutput = capture.Stop();
    return plan;
}

std::vector<std::string> UpLevelLines(const std::string& strOutput)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while ((pos = strOutput.find("UpLevel:", pos)) != std::string::npos)
    {
        const std::size_t end = strOutput.find('\n', pos);
        lines.push_back(strOutput.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

// The links of the leg by name, "~" in front of one driven against its
// digitisation.
std::vector<std::string> Names(const NamedNetwork& net, const RCResult& leg)
{
    std::vector<std::string> names;
    for (const RCResultLink* pLink : leg.m_vecLink)
        names.push_back((pLink->m_bDir ? "" : "~") + net.Name(pLink->m_stKey.m_stKey));
    return names;
}

// A route of level-13 links of the map, each entered where the one before
// it is left, each with its own length and the offset where the one before
// it ends; the leg as long as its links together.
void ExpectDrivableLevel13(const NamedNetwork& net, const RCResult& leg)
{
    ASSERT_FALSE(leg.m_vecLink.empty());
    double dSum = 0.0;
    for (const RCResultLink* pLink : leg.m_vecLink)
        dSum += pLink->m_fLength;
    EXPECT_NEAR(leg.m_dLength, dSum, std::max(0.01, 1e-6 * dSum));
    std::string strExit;
    for (std::size_t i = 0; i < leg.m_vecLink.size(); ++i)
    {
        const RCResultLink* pLink = leg.m_vecLink[i];
        SCOPED_TRACE("link " + std::to_string(i));
        ASSERT_EQ(GetLevelViaTileId(pLink->m_stKey.m_stKey.m_iTileId), 13);
        const std::string strName = net.Name(pLink->m_stKey.m_stKey);
        ASSERT_FALSE(strName.empty());
        EXPECT_EQ(pLink->m_bDir, pLink->m_stKey.m_bDir);
        const ndsgen::RoadLink& link = net.Link(strName);
        const std::string strEnter = pLink->m_bDir ? link.strFrom : link.strTo;
        if (i > 0)
        {
            EXPECT_EQ(strEnter, strExit) << strName;
            const RCResultLink* pBefore = leg.m_vecLink[i - 1];
            EXPECT_NEAR(pLink->m_fOffset, pBefore->m_fOffset + pBefore->m_fLength, 0.01) << strName;
        }
        strExit = pLink->m_bDir ? link.strTo : link.strFrom;
        const double dFull = net.Point(link.strFrom).Distance(net.Point(link.strTo));
        // Links of a place count their used part.
        const GeoLineKey& own = pLink->m_stKey.m_stKey;
        auto onPlace = [&own](const RCPlace& place) {
            return own.m_iTileId == place.m_stLinkKey.m_stKey.m_iTileId &&
                   own.m_usIndex == place.m_stLinkKey.m_stKey.m_usIndex;
        };
        if (!onPlace(leg.m_stStart) && !onPlace(leg.m_stDest))
            EXPECT_NEAR(pLink->m_fLength, dFull, 1.0) << strName;
        else
            EXPECT_TRUE(pLink->m_fLength > 0.0f && pLink->m_fLength < dFull + 1.0) << strName;
    }
    EXPECT_EQ(leg.m_vecLink.front()->m_iPlaceRole, RC_LINK_ROLE_START);
    EXPECT_EQ(leg.m_vecLink.back()->m_iPlaceRole, RC_LINK_ROLE_DEST);
}

// How far a level-13 bidirectional search gets: stepped until its two
// close tables together hold more than uiLimit nodes or it ends.
struct Stepped
{
    bool bOverLimit = false;
    std::size_t nClosed = 0;
    GeoLineKey forward;  // the forward side's current link then
};

Stepped StepLevel13(const RCPlace& start, const RCPlace& dest, std::size_t nLimit)
{
    Stepped stepped;
    RCBiDirAStarAlgImp search(RC_ALG_BIDIRECTIONAL, 13);
    OutputCapture quiet;
    search.Init({start, dest}, RCCond(), false);
    RCBaseNode* pForward = nullptr;
    RCBaseNode* pBackward = nullptr;
    while (search.RCSearch(pForward, pBackward) == RC_STEP_CONTINUE)
    {
        stepped.nClosed = search.GetForwardAStar()->GetCloseTable().size() +
                          search.GetBackwardAStar()->GetCloseTable().size();
        if (stepped.nClosed > nLimit)
        {
            stepped.bOverLimit = true;
            stepped.forward = static_cast<RCCrossNode*>(search.GetForwardAStar()->GetCurRCNode())->GetCurLinkKey().m_stKey;
            break;
        }
    }
    if (!stepped.bOverLimit)
        stepped.nClosed = search.GetForwardAStar()->GetCloseTable().size() +
                          search.GetBackwardAStar()->GetCloseTable().size();
    search.ClearUsedData();
    return stepped;
}

// The level-13 motorway links from M0 eastwards, as the route drives them
// (the link from the last one north included).
std::vector<std::string> MotorwayNames(const std::vector<std::string>& route)
{
    std::vector<std::string> names;
    for (const std::string& name : route)
    {
        const std::string bare = name[0] == '~' ? name.substr(1) : name;
        if (bare[0] == 'M')
            names.push_back(name);
    }
    return names;
}

// The level-13 motorway of the 60 km map west to east as a route drives it:
// the stretch digitised west comes inverted.
std::vector<std::string> ExpectedMotorway()
{
    std::vector<std::string> names;
    for (int k = 0; k < 268; ++k)
    {
        const bool bWest = k >= 64 && k < 128;
        names.push_back(bWest ? "~M" + std::to_string(k + 1) + "M" + std::to_string(k)
                              : "M" + std::to_string(k) + "M" + std::to_string(k + 1));
    }
    names.push_back("M268VB1");
    return names;
}

// The levels network of iSpanKm without its level-8 and level-6 links and
// with the level-10 link X40X41 standing for nothing: a level-10 search
// cannot cross it.
ndsgen::RoadNetwork BrokenLevel10Network(int iSpanKm)
{
    ndsgen::RoadNetwork network = ndsgen::LevelRoadNetwork(iSpanKm);
    std::vector<ndsgen::RoadLink> kept;
    for (ndsgen::RoadLink& link : network.vecLinks)
    {
        if (link.strName[0] == 'Y' || link.strName[0] == 'Z')
            continue;
        if (link.strName == "X40X41")
            link.vecDownLinks.clear();
        kept.push_back(link);
    }
    network.vecLinks = kept;
    std::vector<ndsgen::RoadNode> nodes;
    for (const ndsgen::RoadNode& node : network.vecNodes)
    {
        if (node.cLevel != 8 && node.cLevel != 6)
            nodes.push_back(node);
    }
    network.vecNodes = nodes;
    return network;
}

// A levels map loaded through the data manager for a whole suite.
class LevelMapSuite : public ::testing::Test
{
protected:
    static void Load(const ndsgen::RoadNetwork& network, const std::string& strScenario)
    {
        s_net = new NamedNetwork(network);
        if (!strScenario.empty())
        {
            s_map = new testsupport::NdsTestMap(strScenario);
        }
        else
        {
            testsupport::RoadMapBuilder builder(network);
            s_map = builder.Write().release();
        }
        ASSERT_EQ(GetSingleton4DataManager()->Initialize(), 0);
    }
    static void TearDownTestSuite()
    {
        DM_Destroy();
        delete s_map;
        delete s_net;
        s_map = nullptr;
        s_net = nullptr;
    }
    void TearDown() override { EXPECT_TRUE(g_mapRCBiDirAStarImp.empty()); }

    // From the east edge of town A to the west edge of town B.
    static RCPlace TownStart() { return s_net->PlaceOn("A10_5A10_6", RC_PLACE_START); }
    static RCPlace TownDest() { return s_net->PlaceOn("B0_5B0_6", RC_PLACE_DEST); }

    static inline NamedNetwork* s_net = nullptr;
    static inline testsupport::NdsTestMap* s_map = nullptr;
};

class Levels60 : public LevelMapSuite
{
protected:
    static void SetUpTestSuite() { Load(ndsgen::LevelRoadNetwork(ndsgen::LEVELS_SPAN_KM), "levels"); }
};

class Levels30 : public LevelMapSuite
{
protected:
    static void SetUpTestSuite() { Load(ndsgen::LevelRoadNetwork(30), "levels30"); }
};

class BrokenLevel10 : public LevelMapSuite
{
protected:
    static void SetUpTestSuite() { Load(BrokenLevel10Network(ndsgen::LEVELS_SPAN_KM), ""); }
};

TEST(RCUpwardLevelTest, CloseLimitsPerLevel)
{
    struct Case
    {
        const char* szCount;
        unsigned int ui13, ui10, ui8;
    };
    // Above 65535 the count is clamped (65536 taken as 16 bits would be 0).
    const Case cases[] = {{"1000", 1000, 100, 20}, {"300", 300, 60, 12}, {"65536", 65535, 100, 20},
                          {"70000", 65535, 100, 20}, {"4", 4, 0, 0}, {"-5", 0, 0, 0}};
    for (const Case& c : cases)
    {
        RCUpwardLevel manager(UpLevelConfigOf(std::string("CloseNodeCnt = ") + c.szCount + "\n"));
        EXPECT_EQ(manager.GetCloseLimit(13), c.ui13) << c.szCount;
        EXPECT_EQ(manager.GetCloseLimit(10), c.ui10) << c.szCount;
        EXPECT_EQ(manager.GetCloseLimit(8), c.ui8) << c.szCount;
        EXPECT_EQ(manager.GetCloseLimit(6), ~0u) << c.szCount;
    }
    EXPECT_EQ(RCUpwardLevel::GetLevelOrder(), (std::vector<unsigned char>{13, 10, 8, 6, 4}));
}

TEST(RCUpwardLevelTest, WholeLinkListDropsRepeatsAndCoarseEnds)
{
    const int iTile13 = testsupport::GridTileId(0, 0);
    const int iTile10 = CMTile(iTile13).Center().GetTileId(10);
    const RC_LINK_KEY a(GeoLineKey(iTile13, 1, 0), true);
    const RC_LINK_KEY b(GeoLineKey(iTile13, 2, 0), false);
    const RC_LINK_KEY coarse(GeoLineKey(iTile10, 7, 0), true);
    struct Case
    {
        std::vector<RC_LINK_KEY> keys;
        unsigned char ucTarget;
        std::vector<RC_LINK_KEY> expected;
    };
    const Case cases[] = {
        {{a, a, b}, 13, {a, b}},
        {{a, b, a}, 13, {a, b, a}},
        {{coarse, coarse, a, b}, 13, {a, b}},  // a list that starts on a coarser level
        {{coarse, a, b}, 10, {coarse, a, b}},
        {{}, 13, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<RCResultLink*> links;
        EXPECT_EQ(RCUpwardLevel::GetWholeLinkListOfDownwardLevel(c.keys, links, c.ucTarget), !c.expected.empty());
        ASSERT_EQ(links.size(), c.expected.size());
        for (std::size_t i = 0; i < links.size(); ++i)
        {
            EXPECT_EQ(links[i]->m_stKey, c.expected[i]);
            EXPECT_EQ(links[i]->m_bDir, c.expected[i].m_bDir);
            EXPECT_EQ(links[i]->m_fLength, 0.0f);
            delete links[i];
        }
    }
    EXPECT_EQ(RCUpwardLevel::GetLevelByTileID(iTile10), 10);
    EXPECT_EQ(RCUpwardLevel::GetLevelByTileID(iTile13), 13);
}

// The generated levels read back through the map model: up links of the
// finer links and down links of the coarser ones, both ways of travel.
TEST_F(Levels60, UpAndDownLinksBetweenLevels)
{
    struct Case
    {
        const char* szLink;
        unsigned char ucLevel;
        bool bDir;
        std::vector<std::string> expected;  // level-13 links, "~": against digitisation
    };
    const Case cases[] = {
        {"X0X1", 10, true, {"M0M1", "M1M2", "M2M3", "M3M4"}},
        // Driven against its digitisation: reverse order, inverted.
        {"X0X1", 10, false, {"~M3M4", "~M2M3", "~M1M2", "~M0M1"}},
        // A link digitised west over links digitised west.
        {"X17X16", 10, true, {"M68M67", "M67M66", "M66M65", "M65M64"}},
        {"X17X16", 10, false, {"~M65M64", "~M66M65", "~M67M66", "~M68M67"}},
    };
    for (const Case& c : cases)
    {
        RCZEVRADataAccess access(c.ucLevel);
        const RC_LINK_KEY key = s_net->Key(c.szLink);
        access.LoadMapByTile(CMTile(key.m_stKey.m_iTileId));
        const MELink* pLink = access.GetLinkByKey(key);
        ASSERT_NE(pLink, nullptr) << c.szLink;
        std::vector<RC_LINK_KEY> keys;
        EXPECT_TRUE(RCUpwardLevel::DownwardLink(pLink, c.bDir, keys, false, 13));
        std::vector<std::string> names;
        for (const RC_LINK_KEY& down : keys)
            names.push_back((down.m_bDir ? "" : "~") + s_net->Name(down.m_stKey));
        EXPECT_EQ(names, c.expected) << c.szLink << " " << c.bDir;
    }

    // A level-8 link lists its first and last level-10 link before its 8
    // level-13 links; translated to level 13 it gives the level-13 ones.
    RCZEVRADataAccess access8(8);
    const RC_LINK_KEY y = s_net->Key("Y0Y1");
    access8.LoadMapByTile(CMTile(y.m_stKey.m_iTileId));
    const MELink* pY = access8.GetLinkByKey(y);
    ASSERT_NE(pY, nullptr);
    ASSERT_NE(pY->GetDownLinkReference(), nullptr);
    const std::vector<DownLink>& raw = pY->GetDownLinkReference()->GetDownLinks();
    ASSERT_EQ(raw.size(), 10u);
    EXPECT_EQ(s_net->Name(GeoLineKey(raw[0].m_iTileId, raw[0].m_usLinkId, 0)), "X0X1");
    EXPECT_EQ(s_net->Name(GeoLineKey(raw[1].m_iTileId, raw[1].m_usLinkId, 0)), "X1X2");
    std::vector<RC_LINK_KEY> keys;
    EXPECT_TRUE(RCUpwardLevel::DownwardLink(pY, true, keys, false, 13));
    ASSERT_EQ(keys.size(), 8u);
    EXPECT_EQ(s_net->Name(keys.front().m_stKey), "M0M1");
    EXPECT_EQ(s_net->Name(keys.back().m_stKey), "M7M8");
    // Not coarser than the target: the link itself.
    keys.clear();
    EXPECT_TRUE(RCUpwardLevel::DownwardLink(pY, false, keys, false, 8));
    EXPECT_EQ(keys, (std::vector<RC_LINK_KEY>{RC_LINK_KEY(y.m_stKey, false)}));

    // Up links: a level-13 motorway link to its level-10 link, the first
    // level-10 link of a level-8 link to it; a town street has none.
    RCZEVRADataAccess access13(13);
    const RC_LINK_KEY m = s_net->Key("M5M6");
    access13.LoadMapByTile(CMTile(m.m_stKey.m_iTileId));
    UpLink up;
    ASSERT_TRUE(RCUpwardLevel::UpwardLink(access13.GetLinkByKey(m), up));
    EXPECT_EQ(s_net->Name(GeoLineKey(up.m_iTileId, up.m_usLinkId, 0)), "X1X2");
    EXPECT_EQ(up.m_ucPositiveDirection, 1);
    const RC_LINK_KEY street = s_net->Key("A0_0A1_0");
    access13.LoadMapByTile(CMTile(street.m_stKey.m_iTileId));
    EXPECT_FALSE(RCUpwardLevel::UpwardLink(access13.GetLinkByKey(street), up));
    EXPECT_FALSE(RCUpwardLevel::UpwardLink(nullptr, up));
}

TEST_F(Levels60, FifteenKmLegNeverClimbs)
{
    // Along the motorway.
    const RCPlace start = s_net->PlaceOn("M3M4", RC_PLACE_START);
    const RCPlace dest = s_net->PlaceOn("M63M64", RC_PLACE_DEST);
    ASSERT_NEAR(start.m_stPoint.Distance(dest.m_stPoint), 15000.0, 500.0);
    const std::string strCount = "CloseNodeCnt = 40\n";
    RCBiDirAStarWithUpLevelAlgImp alg(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf(strCount));
    const Plan plan = PlanLeg(alg, start, dest);
    ASSERT_TRUE(plan.bFound);
    EXPECT_EQ(plan.strOutput.find("UpLevel:"), std::string::npos);
    ExpectDrivableLevel13(*s_net, *plan.pLeg);

    // Only the distance holds it back.
    RCBiDirAStarWithUpLevelAlgImp closer(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf(strCount + "Distance = 14000\n"));
    const Plan climbed = PlanLeg(closer, start, dest);
    ASSERT_TRUE(climbed.bFound);
    EXPECT_FALSE(UpLevelLines(climbed.strOutput).empty());
    EXPECT_EQ(Names(*s_net, *climbed.pLeg), Names(*s_net, *plan.pLeg));
}

TEST_F(Levels60, HeadsAndTailsAreThoseOfTheLevel13Search)
{
    // A short leg along the motorway, met in the middle: the backward half
    // brings the destination's link, whose head is where the route leaves it
    // (the destination), as the level-13 search gives it.
    const RCPlace start = s_net->PlaceOn("M3M4", RC_PLACE_START);
    const RCPlace dest = s_net->PlaceOn("M13M14", RC_PLACE_DEST);
    RCBiDirAStarWithUpLevelAlgImp alg(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf(""));
    const Plan plan = PlanLeg(alg, start, dest);
    ASSERT_TRUE(plan.bFound);
    EXPECT_TRUE(UpLevelLines(plan.strOutput).empty());

    RCBiDirAStarAlgImp flat(RC_ALG_BIDIRECTIONAL, 13);
    RCResult level13;
    {
        OutputCapture quiet;
        RCCond cond;
        cond.m_uiCond = RC_COND_DISTANCE;
        ASSERT_TRUE(flat.Init({start, dest}, cond, false));
        ASSERT_TRUE(flat.RoutePlan(&level13));
        flat.UnLoadMap();
    }
    const RCResult& leg = *plan.pLeg;
    ASSERT_EQ(Names(*s_net, leg), Names(*s_net, level13));
    for (std::size_t i = 0; i < leg.m_vecLink.size(); ++i)
    {
        SCOPED_TRACE(s_net->Name(leg.m_vecLink[i]->m_stKey.m_stKey));
        EXPECT_LT(leg.m_vecLink[i]->m_stHead.Distance(level13.m_vecLink[i]->m_stHead), 0.01);
        EXPECT_LT(leg.m_vecLink[i]->m_stTail.Distance(level13.m_vecLink[i]->m_stTail), 0.01);
    }
    EXPECT_LT(leg.m_vecLink.back()->m_stHead.Distance(dest.m_stPoint), 0.01);
    EXPECT_LT(leg.m_vecLink.front()->m_stHead.Distance(start.m_stPoint), 0.01);
}

TEST_F(Levels60, SixtyKmLegClimbsRightAfterTheCloseTablesPassTheLimit)
{
    const Stepped stepped = StepLevel13(TownStart(), TownDest(), 1000);
    ASSERT_TRUE(stepped.bOverLimit);
    // One close per side and step.
    EXPECT_EQ(stepped.nClosed, 1002u);

    RCBiDirAStarWithUpLevelAlgImp alg(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf(""));
    const Plan plan = PlanLeg(alg, TownStart(), TownDest());
    ASSERT_TRUE(plan.bFound);
    const std::vector<std::string> lines = UpLevelLines(plan.strOutput);
    ASSERT_EQ(lines.size(), 1u) << plan.strOutput;
    EXPECT_EQ(lines[0], "UpLevel:10LinkKey:" + std::to_string(stepped.forward.m_iTileId) + "-" +
                            std::to_string(stepped.forward.m_usIndex));

    // One more node allowed: the climb comes one step later.
    const Stepped later = StepLevel13(TownStart(), TownDest(), 1002);
    RCBiDirAStarWithUpLevelAlgImp alg1002(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf("CloseNodeCnt=1002\n"));
    const Plan plan1002 = PlanLeg(alg1002, TownStart(), TownDest());
    ASSERT_EQ(UpLevelLines(plan1002.strOutput).size(), 1u);
    EXPECT_EQ(UpLevelLines(plan1002.strOutput)[0], "UpLevel:10LinkKey:" + std::to_string(later.forward.m_iTileId) +
                                                       "-" + std::to_string(later.forward.m_usIndex));
    EXPECT_NE(later.forward, stepped.forward);
}

TEST_F(Levels60, RouteFoundOnLevel10IsTheLevel13RouteLinkByLink)
{
    RCBiDirAStarWithUpLevelAlgImp alg(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf(""));
    const Plan plan = PlanLeg(alg, TownStart(), TownDest());
    ASSERT_TRUE(plan.bFound);
    ASSERT_EQ(UpLevelLines(plan.strOutput).size(), 1u);
    ExpectDrivableLevel13(*s_net, *plan.pLeg);

    // The same leg without climbing.
    RCBiDirAStarWithUpLevelAlgImp flat(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf("Distance = 1000000\n"));
    const Plan level13 = PlanLeg(flat, TownStart(), TownDest());
    ASSERT_TRUE(level13.bFound);
    EXPECT_TRUE(UpLevelLines(level13.strOutput).empty());
    const std::vector<std::string> climbed = Names(*s_net, *plan.pLeg);
    EXPECT_EQ(climbed, Names(*s_net, *level13.pLeg));
    EXPECT_NEAR(plan.pLeg->m_vecLink.back()->m_fOffset, level13.pLeg->m_vecLink.back()->m_fOffset, 1.0);

    // Every motorway link once, west to east; the stretch digitised west
    // (under the level-10 links X17X16 .. X32X31, driven against them)
    // comes reversed and inverted.
    EXPECT_EQ(MotorwayNames(climbed), ExpectedMotorway());
    EXPECT_EQ(plan.pLeg->m_stStart.m_stLinkKey, TownStart().m_stLinkKey);
    EXPECT_EQ(plan.pLeg->m_stDest.m_stLinkKey, TownDest().m_stLinkKey);
    // Head and tail points along the direction of travel on the motorway.
    for (const RCResultLink* pLink : plan.pLeg->m_vecLink)
    {
        const std::string name = s_net->Name(pLink->m_stKey.m_stKey);
        if (name[0] != 'M')
            continue;
        const ndsgen::RoadLink& link = s_net->Link(name);
        const CMPoint& enter = s_net->Point(pLink->m_bDir ? link.strFrom : link.strTo);
        const CMPoint& leave = s_net->Point(pLink->m_bDir ? link.strTo : link.strFrom);
        const bool bForwardOrder = pLink->m_stHead.Distance(enter) < 1.0 && pLink->m_stTail.Distance(leave) < 1.0;
        const bool bBackwardOrder = pLink->m_stHead.Distance(leave) < 1.0 && pLink->m_stTail.Distance(enter) < 1.0;
        EXPECT_TRUE(bForwardOrder || bBackwardOrder) << name;
    }
    // The destination's link, from the backward side, is left at the
    // destination.
    EXPECT_LT(plan.pLeg->m_vecLink.back()->m_stHead.Distance(TownDest().m_stPoint), 0.01);
}

TEST_F(Levels60, ClimbsThroughLevels10And8To6)
{
    RCBiDirAStarWithUpLevelAlgImp alg(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf("CloseNodeCnt = 100\n"));
    const Plan plan = PlanLeg(alg, TownStart(), TownDest());
    ASSERT_TRUE(plan.bFound);
    const std::vector<std::string> lines = UpLevelLines(plan.strOutput);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("UpLevel:10LinkKey:", 0), 0u);
    EXPECT_EQ(lines[1].rfind("UpLevel:8LinkKey:", 0), 0u);
    EXPECT_EQ(lines[2].rfind("UpLevel:6LinkKey:", 0), 0u);
    ExpectDrivableLevel13(*s_net, *plan.pLeg);
    EXPECT_EQ(MotorwayNames(Names(*s_net, *plan.pLeg)), ExpectedMotorway());
}

TEST_F(Levels60, NoClimbWithoutABackwardSide)
{
    RCBiDirAStarWithUpLevelAlgImp alg(RC_ALG_FORWARD, 13, UpLevelConfigOf(""));
    const Plan plan = PlanLeg(alg, TownStart(), TownDest());
    ASSERT_TRUE(plan.bFound);
    EXPECT_TRUE(UpLevelLines(plan.strOutput).empty());
    ExpectDrivableLevel13(*s_net, *plan.pLeg);
}

TEST_F(Levels60, InvalidPointsStayOnLevel13)
{
    RCPlace start = TownStart();
    start.m_stPoint = CMPoint(0.0, 0.0);
    RCBiDirAStarWithUpLevelAlgImp alg(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf(""));
    const Plan plan = PlanLeg(alg, start, TownDest());
    EXPECT_TRUE(UpLevelLines(plan.strOutput).empty());
}

TEST_F(Levels60, NoClimbWhileTheUpperLevelCannotBeSeeded)
{
    // Every step asks to climb, but the seeding needs motorway links closed
    // on both sides: until then the plan stays on level 13.
    RCBiDirAStarWithUpLevelAlgImp alg(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf("CloseNodeCnt = 0\n"));
    const Plan plan = PlanLeg(alg, TownStart(), TownDest());
    ASSERT_TRUE(plan.bFound);
    const std::vector<std::string> lines = UpLevelLines(plan.strOutput);
    ASSERT_FALSE(lines.empty());
    const std::string strKey = lines[0].substr(std::string("UpLevel:10LinkKey:").size());
    const std::size_t dash = strKey.find('-');
    const GeoLineKey where(std::stoi(strKey.substr(0, dash)), static_cast<unsigned short>(std::stoi(strKey.substr(dash + 1))), 0);
    EXPECT_EQ(s_net->Name(where)[0], 'M') << lines[0];
    ExpectDrivableLevel13(*s_net, *plan.pLeg);
}

TEST_F(Levels60, SkippedSeedingsNeverDelayTheClimb)
{
    // Level 10 seeded after every step of a level-13 search, however
    // hopeless: the first step at which it succeeds.
    GeoLineKey firstSeeded;
    {
        RCBiDirAStarAlgImp search(RC_ALG_BIDIRECTIONAL, 13);
        OutputCapture quiet;
        search.Init({TownStart(), TownDest()}, RCCond(), false);
        RCBaseNode* pForward = nullptr;
        RCBaseNode* pBackward = nullptr;
        while (search.RCSearch(pForward, pBackward) == RC_STEP_CONTINUE && !search.HasMeeting())
        {
            RCBiDirAStarAlgImp upper(RC_ALG_BIDIRECTIONAL, 10);
            const bool bSeeded = upper.Init(&search);
            upper.ClearUsedData();
            if (bSeeded)
            {
                firstSeeded =
                    static_cast<RCCrossNode*>(search.GetForwardAStar()->GetCurRCNode())->GetCurLinkKey().m_stKey;
                break;
            }
        }
        search.ClearUsedData();
    }
    ASSERT_NE(firstSeeded, GeoLineKey());

    // A plan that asks to climb at every step (and skips the seedings that
    // cannot succeed) climbs at that very step, in a second plan too.
    RCBiDirAStarWithUpLevelAlgImp alg(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf("CloseNodeCnt = 0\n"));
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE("plan " + std::to_string(i));
        const Plan plan = PlanLeg(alg, TownStart(), TownDest());
        ASSERT_TRUE(plan.bFound);
        const std::vector<std::string> lines = UpLevelLines(plan.strOutput);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "UpLevel:10LinkKey:" + std::to_string(firstSeeded.m_iTileId) + "-" +
                                std::to_string(firstSeeded.m_usIndex));
    }
}

TEST_F(Levels30, SearchDisClimbsOnceTheForwardNodeIsFarEnoughAlongItsChain)
{
    // The count alone never climbs here.
    const std::string strNoCount = "CloseNodeCnt = 65535\n";
    {
        RCBiDirAStarWithUpLevelAlgImp alg(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf(strNoCount));
        const Plan plan = PlanLeg(alg, TownStart(), TownDest());
        ASSERT_TRUE(plan.bFound);
        EXPECT_TRUE(UpLevelLines(plan.strOutput).empty());
    }
    {
        RCBiDirAStarWithUpLevelAlgImp alg(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf(strNoCount + "SearchDis = 5000\n"));
        const Plan plan = PlanLeg(alg, TownStart(), TownDest());
        ASSERT_TRUE(plan.bFound);
        // Level 10 is as far along: on to level 8.
        const std::vector<std::string> lines = UpLevelLines(plan.strOutput);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind("UpLevel:10LinkKey:", 0), 0u);
        ExpectDrivableLevel13(*s_net, *plan.pLeg);
    }

    // The test itself, step by step on a level-13 search: true from the
    // first step whose forward node lies more than 5000 m along its chain.
    RCUpwardLevel manager(UpLevelConfigOf(strNoCount + "SearchDis = 5000\n"));
    RCBiDirAStarAlgImp* pSearch = new RCBiDirAStarAlgImp(RC_ALG_BIDIRECTIONAL, 13);
    manager.AddBirAStarImp(pSearch);
    {
        OutputCapture quiet;
        pSearch->Init({TownStart(), TownDest()}, RCCond(), false);
    }
    RCBaseNode* pForward = nullptr;
    RCBaseNode* pBackward = nullptr;
    bool bSeenFar = false;
    while (pSearch->RCSearch(pForward, pBackward) == RC_STEP_CONTINUE)
    {
        const double dAlong = RCUpwardLevel::ChainOffset(pSearch->GetForwardAStar()->GetCurRCNode());
        ASSERT_EQ(manager.IsNeedUpwardLevel(), dAlong > 5000.0) << dAlong;
        bSeenFar = bSeenFar || dAlong > 5000.0;
    }
    EXPECT_TRUE(bSeenFar);
    manager.ClearUsedData();
}

TEST_F(BrokenLevel10, ExhaustedLevel10FallsBackAndTheNextPlanClimbsAgain)
{
    RCBiDirAStarWithUpLevelAlgImp alg(RC_ALG_BIDIRECTIONAL, 13, UpLevelConfigOf(""));
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE("plan " + std::to_string(i));
        testsupport::LogCapture log(GetSubLogger("RC"));
        const Plan plan = PlanLeg(alg, TownStart(), TownDest());
        ASSERT_TRUE(plan.bFound);
        // One climb, then back on level 13 for good.
        EXPECT_EQ(UpLevelLines(plan.strOutput).size(), 1u) << plan.strOutput;
        EXPECT_EQ(alg.GetCeiling(), 13);
        EXPECT_NE(log.Joined().find("has no down links; not used"), std::string::npos) << log.Joined();
        ExpectDrivableLevel13(*s_net, *plan.pLeg);
        EXPECT_EQ(MotorwayNames(Names(*s_net, *plan.pLeg)), ExpectedMotorway());
    }
}

}  // namespace
