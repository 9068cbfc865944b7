// Legs on the generated city map against an independent shortest-path
// solver (networkx through /usr/bin/python3).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CMPoint.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "RouteCalculation/RCBiDirAStarAlgImp.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tests/support/TempDir.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

using nds::common::Direction;

// One road link reduced to what both solvers need: the node names for the reference graph and the
// key for the search. dLength is measured straight between the two end nodes.
struct CityLink
{
    std::string strFrom;
    std::string strTo;
    Direction eDirection;
    RC_LINK_KEY key;
    double dLength;
};

// Draws 50 pairs of different links, writes the road network as a plain edge list for the
// reference solver, then runs both search variants between the link midpoints and compares
// lengths. A pair keeps its index k throughout: in the node names, the midpoints and the reference
// lines.
TEST(RCAStarCityTest, FiftyLegsMatchDijkstraOnTheCityMap)
{
    testsupport::NdsTestMap map("city");
    const ndsgen::RoadNetwork network = ndsgen::CityRoadNetwork(ndsgen::CITY_SIZE);
    const ndsgen::RoadNetworkIds ids = testsupport::PlacedIds(network);
    std::map<std::string, CMPoint> points;
    for (const ndsgen::RoadNode& node : network.vecNodes)
        points[node.strName] = CMPoint(node.dLon, node.dLat);
    std::vector<CityLink> links;
    for (const ndsgen::RoadLink& link : network.vecLinks)
    {
        const ndsgen::RoadElementId& id = ids.mapLinks.at(link.strName);
        links.push_back({link.strFrom, link.strTo, link.attributes.sharedAttr.travelDirection,
                         RC_LINK_KEY(GeoLineKey(id.iTileId, id.usIndex, 0), true),
                         points[link.strFrom].Distance(points[link.strTo])});
    }
    // A two-way link satisfies both this test and the next one; a one-way link satisfies just one
    // of them.
    auto along = [](const CityLink& l) { return l.eDirection != Direction::IN_NEGATIVE_DIRECTION; };
    auto against = [](const CityLink& l) {
        return l.eDirection == Direction::IN_NEGATIVE_DIRECTION || l.eDirection == Direction::IN_BOTH_DIRECTIONS;
    };

    // The fixed seed repeats the same pairs from run to run, so a failing k can be looked up
    // again.
    std::mt19937 random(26);
    std::uniform_int_distribution<std::size_t> pick(0, links.size() - 1);
    struct Pair
    {
        std::size_t s;
        std::size_t t;
    };
    std::vector<Pair> pairs;
    while (pairs.size() < 50)
    {
        const Pair p{pick(random), pick(random)};
        // Start and destination on one link are left out because the graph below has no edge from
        // an S node straight to a T node. The same pair may still be drawn twice.
        if (p.s != p.t)
            pairs.push_back(p);
    }

    // The graph as the search counts: a leg leaves its two-way start link
    // backwards only after counting the part ahead of the start too.
    testsupport::TempDir dir;
    // The stream's default precision keeps six significant digits, so 1234.567 is written as
    // 1234.57; the 2.0 tolerance at the end absorbs such rounding.
    std::ostringstream edges;
    std::ostringstream queries;
    for (std::size_t i = 0; i < links.size(); ++i)
    {
        if (along(links[i]))
            edges << links[i].strFrom << " " << links[i].strTo << " " << links[i].dLength << "\n";
        if (against(links[i]))
            edges << links[i].strTo << " " << links[i].strFrom << " " << links[i].dLength << "\n";
    }
    // Two points per pair, start first: pair k has its start at 2k and its destination at 2k + 1.
    std::vector<CMPoint> mids;
    for (std::size_t k = 0; k < pairs.size(); ++k)
    {
        const CityLink& s = links[pairs[k].s];
        const CityLink& t = links[pairs[k].t];
        const CMPoint ps((points[s.strFrom].getX() + points[s.strTo].getX()) / 2,
                         (points[s.strFrom].getY() + points[s.strTo].getY()) / 2);
        const CMPoint pt((points[t.strFrom].getX() + points[t.strTo].getX()) / 2,
                         (points[t.strFrom].getY() + points[t.strTo].getY()) / 2);
        // Each pair gets its own two nodes in the one shared graph. S nodes have only outgoing
        // edges and T nodes only incoming ones, so they open no shortcut for the other pairs.
        const std::string S = "S" + std::to_string(k);
        const std::string T = "T" + std::to_string(k);
        const double toEnd = ps.Distance(points[s.strTo]);
        const double toStart = ps.Distance(points[s.strFrom]);
        if (along(s) && against(s))
        {
            edges << S << " " << s.strTo << " " << toEnd << "\n";
            // For a two-way link of 100 m the midpoint is 50 m from both ends: leaving towards
            // strTo costs 50, towards strFrom 50 + 50 = 100.
            edges << S << " " << s.strFrom << " " << toEnd + toStart << "\n";
        }
        else if (along(s))
            edges << S << " " << s.strTo << " " << toEnd << "\n";
        else
            edges << S << " " << s.strFrom << " " << toStart << "\n";
        // The destination is entered in the permitted direction and costs just the part up to its
        // midpoint; a two-way link can be entered from either end.
        if (along(t))
            edges << t.strFrom << " " << T << " " << pt.Distance(points[t.strFrom]) << "\n";
        if (against(t))
            edges << t.strTo << " " << T << " " << pt.Distance(points[t.strTo]) << "\n";
        queries << S << " " << T << "\n";
        mids.push_back(ps);
        mids.push_back(pt);
    }
    const std::string strEdges = dir.WriteFile("edges.txt", edges.str());
    const std::string strQueries = dir.WriteFile("queries.txt", queries.str());
    const std::string strOut = dir.Path() + "/lengths.txt";
    // The shell sends the script's output to a file, and the single quotes keep paths with spaces
    // whole.
    const std::string strCommand = std::string("/usr/bin/python3 ") + TAVRIN_TEST_SOURCE_DIR + "/rc_dijkstra.py '" +
                                   strEdges + "' '" + strQueries + "' > '" + strOut + "'";
    ASSERT_EQ(std::system(strCommand.c_str()), 0);
    std::ifstream in(strOut);
    std::vector<std::string> reference;
    for (std::string line; std::getline(in, line);)
        reference.push_back(line);
    // One line per query, in query order, is what lets reference[k] stand for pair k.
    ASSERT_EQ(reference.size(), pairs.size());

    ASSERT_EQ(GetSingleton4DataManager()->Initialize(), 0);
    for (std::size_t k = 0; k < pairs.size(); ++k)
    {
        // No path exists in the reference graph, so there is no length to compare and the pair is
        // skipped.
        if (reference[k] == "inf")
            continue;
        const double dExpected = std::stod(reference[k]);
        auto place = [&](const CityLink& l, const CMPoint& point, unsigned int uiType) {
            RCPlace p;
            p.m_uiType = uiType;
            p.m_stLinkKey = l.key;
            // The stored key was built with direction true; here it becomes false for a link open
            // only against its own direction.
            p.m_stLinkKey.m_bDir = along(l);
            p.m_stPoint = point;
            p.m_fHeading = 361.0f;
            return p;
        };
        const RCPlace start = place(links[pairs[k].s], mids[2 * k], RC_PLACE_START);
        const RCPlace dest = place(links[pairs[k].t], mids[2 * k + 1], RC_PLACE_DEST);
        // Both variants get the same two places and the same expected length, with a fresh search
        // object and leg for each run.
        for (const RCAlg eAlg : {RC_ALG_FORWARD, RC_ALG_BIDIRECTIONAL})
        {
            RCBiDirAStarAlgImp alg(eAlg, 13);
            RCCond cond;
            RCResult leg;
            bool bFound = false;
            {
                // The capture lives only in this block, so it is gone before the checks below
                // report. The leg is read after UnLoadMap and must therefore not depend on the
                // loaded map.
                testsupport::OutputCapture quiet;
                alg.Init({start, dest}, cond, false);
                bFound = alg.RoutePlan(&leg);
                alg.UnLoadMap();
            }
            ASSERT_TRUE(bFound) << k << " alg " << eAlg;
            // A leg of five links needs at least four settled entries.
            EXPECT_GE(alg.GetLastSettledCount(), leg.m_vecLink.size() - 1) << k;
            ASSERT_FALSE(leg.m_vecLink.empty());
            EXPECT_EQ(leg.m_vecLink.front()->m_iPlaceRole, RC_LINK_ROLE_START) << k;
            EXPECT_EQ(leg.m_vecLink.back()->m_iPlaceRole, RC_LINK_ROLE_DEST) << k;
            double dDriven = 0.0;
            for (std::size_t i = 0; i < leg.m_vecLink.size(); ++i)
            {
                const RCResultLink* pLink = leg.m_vecLink[i];
                dDriven += pLink->m_fLength;
                if (i > 0)
                {
                    // No link may follow itself, as it would if the link where two halves meet
                    // were added from both.
                    EXPECT_FALSE(leg.m_vecLink[i - 1]->m_stKey == pLink->m_stKey) << k;
                }
            }
            // The leg's own total must agree with the sum of its links before that sum is held
            // against the reference.
            EXPECT_NEAR(leg.m_dLength, dDriven, 0.01) << k;
            // The bidirectional search keeps the cheapest meeting of its
            // halves: as short as the forward search's leg.
            EXPECT_NEAR(dDriven, dExpected, 2.0) << k << " alg " << eAlg;
        }
    }
    DM_Destroy();
}

}  // namespace
