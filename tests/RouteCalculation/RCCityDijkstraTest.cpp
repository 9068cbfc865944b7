// Legs between random link pairs (see PairsFor) on the generated city maps
// of 30 x 30 and 100 x 100 junctions held against Dijkstra in networkx (through
// /usr/bin/python3): the forward and the bidirectional search and the route
// service, by distance and by time, the bidirectional search also with the
// recommended criterion's turn penalties; and every leg's length against
// its links. Also the memory of a short leg's node index once the road graph
// has numbered the whole city.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMPoint.h"
#include "Common/CMTile.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "RouteCalculation/RCBiDirAStarAlgImp.h"
#include "RouteCalculation/RCRouteGraph.h"
#include "RouteCalculation/RCZEVRADataAccess.h"
#include "tests/RouteCalculation/RCServiceTestSupport.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace rccity {

// Legs a suite plans: TAVRIN_RC_CITY_PAIRS when set (300 for the full
// check), else 80 on the smaller city and 2 on the larger one: a leg
// there settles some ten thousand nodes and, planned every way the suite
// plans it, takes some seconds under the sanitizers.
std::size_t PairsFor(int iSize)
{
    const char* szPairs = std::getenv("TAVRIN_RC_CITY_PAIRS");
    if (szPairs != nullptr && std::atoi(szPairs) > 0)
        return static_cast<std::size_t>(std::atoi(szPairs));
    return iSize < 100 ? 80 : 2;
}

// A link as the map holds it.
struct MapLink
{
    std::string strFrom;
    std::string strTo;
    GeoLineKey key;
    int iTravel = TRAVEL_BOTH;
    double dLength = 0;  // metres, from the stored centimetres
    double dSpeed = 0;   // km/h the router takes: the link's or its class's default
    CMPoint from;        // node positions
    CMPoint to;
    float fStartAngle = 0;  // degrees clockwise from north at its ends, along it
    float fEndAngle = 0;
    bool Along() const { return iTravel != TRAVEL_AGAINST && iTravel != TRAVEL_NONE; }
    bool Against() const { return iTravel == TRAVEL_AGAINST || iTravel == TRAVEL_BOTH || iTravel == TRAVEL_UNSET; }
};

// Metres the recommended route adds for the turn from one link into the
// next (each driven along its digitisation or not).
double TurnMetres(const MapLink& from, bool bFromDir, const MapLink& to, bool bToDir)
{
    const float fExit = bFromDir ? from.fEndAngle : std::fmod(from.fStartAngle + 180.0f, 360.0f);
    const float fEntry = bToDir ? to.fStartAngle : std::fmod(to.fEndAngle + 180.0f, 360.0f);
    const float fTurn = CalcAngleDiff(fExit, fEntry);
    return fTurn >= 120.0f ? 20.0 : fTurn >= 90.0f ? 15.0 : fTurn > 60.0f ? 10.0 : 0.0;
}

// One random leg: places at the middles of two links, and what Dijkstra
// gives for it under each criterion (negative: no path).
struct Leg
{
    std::size_t s = 0;
    std::size_t t = 0;
    CMPoint start;
    CMPoint dest;
    double dMetres = -1;
    double dSeconds = -1;
    double dRecommended = -1;  // seconds with the turn penalties
    // The most the forward search may add: the destination link's part
    // driven, either way (it stops when the destination link is generated).
    double dDestMetres = 0;
    double dDestSeconds = 0;
};

// The city map of a suite with its links read back through the map model,
// the random legs and their Dijkstra answers.
class CityWorld
{
public:
    explicit CityWorld(int iSize)
        : m_map("city", [iSize](ndsgen::MapPlan& plan) {
              plan = ndsgen::MapPlan();
              if (ndsgen::MakeCityScenario(iSize, plan) != 0)
                  throw std::runtime_error("no city scenario of size " + std::to_string(iSize));
          })
    {
        // The service's defaults, but no climbing: the city has no coarser
        // level, and the climb would be tried again at every step.
        m_map.Dir().WriteFile("config/rcconfig.ini", "RCAlgType = 1\nUpLevelEnable = 1\nDistance = 1000000\n");
        if (DM_Initialize() != 0)
            throw std::runtime_error("the data manager did not start on the city map");
        const ndsgen::RoadNetwork network = ndsgen::CityRoadNetwork(iSize);
        HoldTiles(network);
        ReadLinks(network);
        PickLegs(PairsFor(iSize));
        SolveLegs();
    }
    ~CityWorld()
    {
        DM_FreeMapScene(m_pHeld);
        DM_Destroy();
    }

    const std::vector<Leg>& Legs() const { return m_vecLegs; }
    std::size_t LinkCount() const { return m_vecLinks.size(); }
    const MapLink& Link(std::size_t i) const { return m_vecLinks[i]; }
    static CMPoint Middle(const MapLink& link)
    {
        return CMPoint((link.from.getX() + link.to.getX()) / 2, (link.from.getY() + link.to.getY()) / 2);
    }
    // The index of the link with the key (ordinal 0); -1 for none.
    long Find(const GeoLineKey& key) const
    {
        auto it = m_mapIndex.find(GeoLineKey(key.m_iTileId, key.m_usIndex, 0));
        return it != m_mapIndex.end() ? static_cast<long>(it->second) : -1;
    }
    RCPlace Place(std::size_t iLink, const CMPoint& point, unsigned int uiType) const
    {
        RCPlace place;
        place.m_uiType = uiType;
        // As the one-shot match gives a place without heading.
        place.m_stLinkKey = RC_LINK_KEY(m_vecLinks[iLink].key, true);
        place.m_stPoint = point;
        place.m_stMatchedPoint = point;
        place.m_fHeading = 361.0f;
        return place;
    }

private:
    // Keeps every tile of the city in the data manager's cache for the
    // suite, so that a plan's scene shares them instead of reading them
    // again.
    void HoldTiles(const ndsgen::RoadNetwork& network)
    {
        double dWest = 180;
        double dEast = -180;
        double dSouth = 90;
        double dNorth = -90;
        for (const ndsgen::RoadNode& node : network.vecNodes)
        {
            dWest = std::min(dWest, node.dLon);
            dEast = std::max(dEast, node.dLon);
            dSouth = std::min(dSouth, node.dLat);
            dNorth = std::max(dNorth, node.dLat);
        }
        m_pHeld = DM_AllocMapScene(MAP_APP_RC, 13, CMSize(dEast - dWest + 0.05, dNorth - dSouth + 0.05));
        testsupport::OutputCapture quiet;
        m_pHeld->MoveTo(CMPoint((dWest + dEast) / 2, (dSouth + dNorth) / 2));
    }

    void ReadLinks(const ndsgen::RoadNetwork& network)
    {
        const ndsgen::RoadNetworkIds ids = testsupport::PlacedIds(network);
        std::map<int, std::vector<std::size_t>> byTile;
        for (const ndsgen::RoadLink& road : network.vecLinks)
        {
            const ndsgen::RoadElementId& id = ids.mapLinks.at(road.strName);
            MapLink link;
            link.strFrom = road.strFrom;
            link.strTo = road.strTo;
            link.key = GeoLineKey(id.iTileId, id.usIndex, 0);
            m_mapIndex[link.key] = m_vecLinks.size();
            byTile[id.iTileId].push_back(m_vecLinks.size());
            m_vecLinks.push_back(link);
        }
        for (const auto& tile : byTile)
        {
            RCZEVRADataAccess access(13);
            access.LoadMapByTile(CMTile(tile.first));
            for (const std::size_t i : tile.second)
            {
                MapLink& link = m_vecLinks[i];
                const MELink* pLink = access.GetLinkByKey(RC_LINK_KEY(link.key, true));
                MENode* pFrom = nullptr;
                MENode* pTo = nullptr;
                if (pLink == nullptr || !access.GetConnectNodesOfLink(pLink, pFrom, pTo))
                    throw std::runtime_error("city link " + link.strFrom + link.strTo + " not on the map");
                link.iTravel = pLink->GetTravelDirection();
                link.dLength = pLink->GetLength4RC();
                link.dSpeed = pLink->GetAverageSpeed() >= 0.1 ? pLink->GetAverageSpeed()
                                                               : RCZEVRADataAccess::CalAvgSpeedOfLink(pLink);
                link.from = *pFrom->GetPosition();
                link.to = *pTo->GetPosition();
                link.fStartAngle = pLink->GetStartAngle();
                link.fEndAngle = pLink->GetEndAngle();
            }
        }
    }

    void PickLegs(std::size_t nPairs)
    {
        std::mt19937 random(60);
        std::uniform_int_distribution<std::size_t> pick(0, m_vecLinks.size() - 1);
        while (m_vecLegs.size() < nPairs)
        {
            Leg leg;
            leg.s = pick(random);
            leg.t = pick(random);
            if (leg.s == leg.t)
                continue;
            leg.start = Middle(m_vecLinks[leg.s]);
            leg.dest = Middle(m_vecLinks[leg.t]);
            m_vecLegs.push_back(leg);
        }
    }

    // The junction graph with the legs' places as nodes of their own, the
    // places' links counting the parts the route drives as the search
    // counts them: from a two-way start link the way against it turns on
    // the link first (the part ahead counts too); a destination link is
    // reached either way it is open.
    void SolveLegs()
    {
        std::ostringstream metres;
        std::ostringstream seconds;
        std::ostringstream queries;
        auto edge = [&](const std::string& a, const std::string& b, double dMetres, const MapLink& on) {
            metres << a << " " << b << " " << dMetres << "\n";
            seconds << a << " " << b << " " << dMetres / (on.dSpeed / 3.6) << "\n";
        };
        metres.precision(12);
        seconds.precision(12);
        for (const MapLink& link : m_vecLinks)
        {
            if (link.Along())
                edge(link.strFrom, link.strTo, link.dLength, link);
            if (link.Against())
                edge(link.strTo, link.strFrom, link.dLength, link);
        }
        for (std::size_t k = 0; k < m_vecLegs.size(); ++k)
        {
            Leg& leg = m_vecLegs[k];
            const MapLink& s = m_vecLinks[leg.s];
            const MapLink& t = m_vecLinks[leg.t];
            const std::string S = "S" + std::to_string(k);
            const std::string T = "T" + std::to_string(k);
            const double dAhead = s.to.Distance(leg.start);
            const double dBehind = s.from.Distance(leg.start);
            if (s.Along())
                edge(S, s.strTo, dAhead, s);
            if (s.Against())
                edge(S, s.strFrom, s.Along() ? dAhead + dBehind : dBehind, s);
            const double dAlong = t.dLength - t.to.Distance(leg.dest);
            const double dAgainst = t.dLength - t.from.Distance(leg.dest);
            if (t.Along())
                edge(t.strFrom, T, dAlong, t);
            if (t.Against())
                edge(t.strTo, T, dAgainst, t);
            leg.dDestMetres = std::max(t.Along() ? dAlong : 0.0, t.Against() ? dAgainst : 0.0);
            leg.dDestSeconds = leg.dDestMetres / (t.dSpeed / 3.6);
            queries << S << " " << T << "\n";
        }
        const std::vector<double> vecMetres = Dijkstra(metres.str(), queries.str());
        const std::vector<double> vecSeconds = Dijkstra(seconds.str(), queries.str());
        const std::vector<double> vecRecommended = Dijkstra(RecommendedGraph(), queries.str());
        for (std::size_t k = 0; k < m_vecLegs.size(); ++k)
        {
            m_vecLegs[k].dMetres = vecMetres.at(k);
            m_vecLegs[k].dSeconds = vecSeconds.at(k);
            m_vecLegs[k].dRecommended = vecRecommended.at(k);
        }
    }

    // The recommended criterion over directed links ("<link>+" along its
    // digitisation, "<link>-" against it): an edge from one directed link to
    // the next at their junction costs the next link's time with the turn's
    // metres; the start link's seeds and the destination link's part as the
    // search counts them.
    std::string RecommendedGraph() const
    {
        // Directed links by the junction where the drive enters them and by
        // the one where it leaves them.
        std::map<std::string, std::vector<std::pair<std::size_t, bool>>> leaving;
        std::map<std::string, std::vector<std::pair<std::size_t, bool>>> arriving;
        for (std::size_t i = 0; i < m_vecLinks.size(); ++i)
        {
            if (m_vecLinks[i].Along())
            {
                leaving[m_vecLinks[i].strFrom].emplace_back(i, true);
                arriving[m_vecLinks[i].strTo].emplace_back(i, true);
            }
            if (m_vecLinks[i].Against())
            {
                leaving[m_vecLinks[i].strTo].emplace_back(i, false);
                arriving[m_vecLinks[i].strFrom].emplace_back(i, false);
            }
        }
        auto name = [](std::size_t i, bool bDir) { return "L" + std::to_string(i) + (bDir ? "+" : "-"); };
        auto seconds = [](double dMetres, const MapLink& on) { return dMetres / (on.dSpeed / 3.6); };
        std::ostringstream out;
        out.precision(12);
        for (std::size_t i = 0; i < m_vecLinks.size(); ++i)
        {
            const MapLink& a = m_vecLinks[i];
            for (const bool bDir : {true, false})
            {
                if (!(bDir ? a.Along() : a.Against()))
                    continue;
                for (const auto& next : leaving[bDir ? a.strTo : a.strFrom])
                {
                    const MapLink& b = m_vecLinks[next.first];
                    if (next.first == i)
                        continue;
                    out << name(i, bDir) << " " << name(next.first, next.second) << " "
                        << seconds(b.dLength + TurnMetres(a, bDir, b, next.second), b) << "\n";
                }
            }
        }
        for (std::size_t k = 0; k < m_vecLegs.size(); ++k)
        {
            const Leg& leg = m_vecLegs[k];
            const MapLink& s = m_vecLinks[leg.s];
            const MapLink& t = m_vecLinks[leg.t];
            const std::string S = "S" + std::to_string(k);
            const std::string T = "T" + std::to_string(k);
            const double dAhead = s.to.Distance(leg.start);
            const double dBehind = s.from.Distance(leg.start);
            if (s.Along())
                out << S << " " << name(leg.s, true) << " " << seconds(dAhead, s) << "\n";
            if (s.Against())
            {
                const double dTurned = s.Along() ? dAhead + TurnMetres(s, true, s, false) + dBehind : dBehind;
                out << S << " " << name(leg.s, false) << " " << seconds(dTurned, s) << "\n";
            }
            for (const bool bDir : {true, false})
            {
                if (!(bDir ? t.Along() : t.Against()))
                    continue;
                const double dPart = t.dLength - (bDir ? t.to : t.from).Distance(leg.dest);
                for (const auto& before : arriving[bDir ? t.strFrom : t.strTo])
                {
                    if (before.first == leg.t)
                        continue;
                    const MapLink& a = m_vecLinks[before.first];
                    out << name(before.first, before.second) << " " << T << " "
                        << seconds(dPart + TurnMetres(a, before.second, t, bDir), t) << "\n";
                }
            }
        }
        return out.str();
    }

    std::vector<double> Dijkstra(const std::string& strEdges, const std::string& strQueries) const
    {
        const std::string strEdgeFile = m_map.Dir().WriteFile("edges.txt", strEdges);
        const std::string strQueryFile = m_map.Dir().WriteFile("queries.txt", strQueries);
        const std::string strOut = m_map.Dir().Path() + "/lengths.txt";
        const std::string strCommand = std::string("/usr/bin/python3 ") + TAVRIN_TEST_SOURCE_DIR + "/rc_dijkstra.py '" +
                                       strEdgeFile + "' '" + strQueryFile + "' > '" + strOut + "'";
        if (std::system(strCommand.c_str()) != 0)
            throw std::runtime_error("networkx's Dijkstra did not run");
        std::ifstream in(strOut);
        std::vector<double> values;
        for (std::string line; std::getline(in, line);)
            values.push_back(line == "inf" ? -1.0 : std::stod(line));
        if (values.size() != m_vecLegs.size())
            throw std::runtime_error("Dijkstra answered " + std::to_string(values.size()) + " legs");
        return values;
    }

    testsupport::NdsTestMap m_map;
    DMMapScene* m_pHeld = nullptr;
    std::vector<MapLink> m_vecLinks;
    std::map<GeoLineKey, std::size_t> m_mapIndex;
    std::vector<Leg> m_vecLegs;
};

// How a planned leg compares with Dijkstra.
enum class Bound
{
    EXACT,          // as cheap as Dijkstra's path
    UP_TO_DEST_PART  // no dearer than that by more than the destination link's part
};

// Checks a planned leg: a drivable chain of the map's links from the start
// link to the destination link, each driven a way it is open; its length the
// sum of its links in record order; its cost by the criterion bounded by
// Dijkstra's.
void ExpectLeg(const CityWorld& world, const Leg& leg, const RCResult& route, unsigned int uiCond, Bound eBound,
               const std::string& strWhat)
{
    ASSERT_FALSE(route.m_vecLink.empty()) << strWhat;
    double dSum = 0;
    double dMetres = 0;
    double dSeconds = 0;
    double dRecommended = 0;
    const MapLink* pBefore = nullptr;
    bool bBeforeDir = true;
    std::string strEnd;
    for (std::size_t i = 0; i < route.m_vecLink.size(); ++i)
    {
        const RCResultLink* pLink = route.m_vecLink[i];
        const long iLink = world.Find(pLink->m_stKey.m_stKey);
        ASSERT_GE(iLink, 0) << strWhat << " link " << i << " not on the map";
        const MapLink& link = world.Link(static_cast<std::size_t>(iLink));
        ASSERT_TRUE(pLink->m_bDir ? link.Along() : link.Against()) << strWhat << " link " << i << " driven shut";
        const std::string strEnter = pLink->m_bDir ? link.strFrom : link.strTo;
        // Only the start link may come twice in a row, turned round on.
        if (i > 0 && !(i == 1 && static_cast<std::size_t>(iLink) == leg.s))
        {
            ASSERT_EQ(strEnter, strEnd) << strWhat << " link " << i << " does not follow";
        }
        strEnd = pLink->m_bDir ? link.strTo : link.strFrom;
        EXPECT_GT(pLink->m_fLength, 0.0f) << strWhat << " link " << i;
        dSum += pLink->m_fLength;
        dMetres += pLink->m_fLength;
        dSeconds += pLink->m_fLength / (link.dSpeed / 3.6);
        const double dTurn = pBefore != nullptr ? TurnMetres(*pBefore, bBeforeDir, link, pLink->m_bDir) : 0.0;
        dRecommended += (pLink->m_fLength + dTurn) / (link.dSpeed / 3.6);
        pBefore = &link;
        bBeforeDir = pLink->m_bDir;
    }
    EXPECT_EQ(world.Find(route.m_vecLink.front()->m_stKey.m_stKey), static_cast<long>(leg.s)) << strWhat;
    EXPECT_EQ(world.Find(route.m_vecLink.back()->m_stKey.m_stKey), static_cast<long>(leg.t)) << strWhat;
    EXPECT_NEAR(route.m_dLength, dSum, std::max(0.01, 1e-6 * dSum)) << strWhat << ": length against its links";

    const bool bTime = uiCond != RC_COND_DISTANCE;
    const double dCost = uiCond == RC_COND_RECOMMEND ? dRecommended : bTime ? dSeconds : dMetres;
    const double dBest = uiCond == RC_COND_RECOMMEND ? leg.dRecommended : bTime ? leg.dSeconds : leg.dMetres;
    const double dTolerance = bTime ? 0.001 : std::max(0.05, 2e-6 * dBest);
    EXPECT_GE(dCost, dBest - dTolerance) << strWhat << ": cheaper than the shortest";
    const double dAllowed = eBound == Bound::EXACT ? 0.0 : (bTime ? leg.dDestSeconds : leg.dDestMetres);
    EXPECT_LE(dCost, dBest + dAllowed + dTolerance) << strWhat;
}

std::string What(const char* szHow, unsigned int uiCond, std::size_t k)
{
    const char* szBy = uiCond == RC_COND_TIME ? " by time" : uiCond == RC_COND_RECOMMEND ? " recommended" : " by distance";
    return std::string(szHow) + szBy + ", leg " + std::to_string(k);
}

// One way of planning under one criterion.
struct Variant
{
    const char* szHow;  // "forward", "bidirectional" or "service"
    unsigned int uiCond;
};

// The leg planned by the link-level search of the variant; false without a
// route.
bool PlanBySearch(const CityWorld& world, const Leg& leg, const Variant& variant, RCResult& route)
{
    RCBiDirAStarAlgImp alg(std::string(variant.szHow) == "forward" ? RC_ALG_FORWARD : RC_ALG_BIDIRECTIONAL, 13);
    RCCond cond;
    cond.m_uiCond = variant.uiCond;
    testsupport::OutputCapture quiet;
    alg.Init({world.Place(leg.s, leg.start, RC_PLACE_START), world.Place(leg.t, leg.dest, RC_PLACE_DEST)}, cond, true);
    const bool bFound = alg.RoutePlan(&route);
    alg.UnLoadMap();
    return bFound;
}

// Every leg of the suite planned each way, held against Dijkstra: the
// forward search, which stops when it generates the destination link, no
// dearer than the shortest by more than that link's part; the
// bidirectional search (also under the recommended criterion, with the
// turn penalties) and RC_PlanRoute (bidirectional, through the climbing
// search; the places matched from their points) as cheap as the shortest.
void ExpectLegs(const CityWorld& world)
{
    const Variant variants[] = {{"forward", RC_COND_DISTANCE},       {"forward", RC_COND_TIME},
                                {"bidirectional", RC_COND_DISTANCE}, {"bidirectional", RC_COND_TIME},
                                {"bidirectional", RC_COND_RECOMMEND}, {"service", RC_COND_DISTANCE},
                                {"service", RC_COND_TIME}};
    rctest::ServiceOnMap service;
    service.Start();
    for (const Variant& variant : variants)
    {
        const bool bService = std::string(variant.szHow) == "service";
        for (std::size_t k = 0; k < world.Legs().size(); ++k)
        {
            const Leg& leg = world.Legs()[k];
            const std::string strWhat = What(variant.szHow, variant.uiCond, k);
            if (!bService)
            {
                RCResult route;
                const bool bFound = PlanBySearch(world, leg, variant, route);
                ASSERT_EQ(bFound, leg.dMetres >= 0) << strWhat;
                if (bFound)
                    ExpectLeg(world, leg, route, variant.uiCond,
                              std::string(variant.szHow) == "forward" ? Bound::UP_TO_DEST_PART : Bound::EXACT, strWhat);
                continue;
            }
            std::vector<RCPlace> places(2);
            places[0].m_uiType = RC_PLACE_START;
            places[0].m_stPoint = leg.start;
            places[0].m_fHeading = 361.0f;
            places[1].m_uiType = RC_PLACE_DEST;
            places[1].m_stPoint = leg.dest;
            places[1].m_fHeading = 361.0f;
            RCCond cond;
            cond.m_uiCond = variant.uiCond;
            int iStatus = RC_STATUS_FAILED;
            {
                testsupport::OutputCapture quiet;
                iStatus = RC_PlanRoute(places, cond);
            }
            ASSERT_EQ(iStatus, leg.dMetres >= 0 ? RC_STATUS_SUCCESS : RC_STATUS_FAILED) << strWhat;
            if (iStatus != RC_STATUS_SUCCESS)
                continue;
            std::lock_guard<std::mutex> guard(service.m_route.m_mtx);
            const RC_ROUT_CALCULATION_RESULT& result = service.m_route.m_stRoute;
            ASSERT_EQ(result.m_vecResult.size(), 1u) << strWhat;
            EXPECT_NEAR(result.m_dLength, result.m_vecResult[0]->m_dLength, 1e-9) << strWhat;
            ExpectLeg(world, leg, *result.m_vecResult[0], variant.uiCond, Bound::EXACT, strWhat);
        }
    }
    service.Stop();
}

// A suite on the city of N x N junctions, its map and Dijkstra's answers
// made once.
template <int N>
class CitySuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_world = new CityWorld(N); }
    static void TearDownTestSuite()
    {
        delete s_world;
        s_world = nullptr;
    }
    static inline CityWorld* s_world = nullptr;
};

class City30 : public CitySuite<30>
{
};
class City100 : public CitySuite<100>
{
};

TEST_F(City30, LegsAreTheShortestAndFastestAndAsLongAsTheirLinks)
{
    ExpectLegs(*s_world);
}

TEST_F(City100, LegsAreTheShortestAndFastestAndAsLongAsTheirLinks)
{
    ExpectLegs(*s_world);
}

// The road graph numbers links for good in the order it meets them: here the
// whole city first, a short leg's links last with the highest numbers. Each
// side of the leg's search holds index pages where its nodes lie, not a slot
// for every link and direction numbered before.
TEST_F(City100, AShortLegsNodeIndexHoldsThePagesOfItsNodesOnly)
{
    const CityWorld& world = *s_world;
    const std::shared_ptr<RCRouteGraph> pGraph = RCRouteGraph::Acquire(13);
    const std::size_t n = world.LinkCount();
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_NE(pGraph->RecordOf(world.Link(i).key), nullptr) << i;
    // The last two streets of the last column, end to end.
    const std::size_t s = n - 2;
    const std::size_t t = n - 1;
    ASSERT_EQ(world.Link(s).strTo, world.Link(t).strFrom);
    RCBiDirAStarAlgImp alg(RC_ALG_BIDIRECTIONAL, 13);
    RCResult route;
    bool bFound = false;
    {
        testsupport::OutputCapture quiet;
        alg.Init({world.Place(s, CityWorld::Middle(world.Link(s)), RC_PLACE_START),
                  world.Place(t, CityWorld::Middle(world.Link(t)), RC_PLACE_DEST)},
                 RCCond(), true);
        bFound = alg.RoutePlan(&route);
        alg.UnLoadMap();
    }
    ASSERT_TRUE(bFound);
    EXPECT_EQ(route.m_vecLink.size(), 2u);
    const std::size_t nSlotPerLink = 2 * n * sizeof(RCBaseNode*);
    for (const RCAStarBaseAlg* pSide : {alg.GetForwardAStar(), alg.GetBackwardAStar()})
    {
        const RCNodeIndex& index = pSide->GetNodeIndex();
        EXPECT_GE(index.GetPageCount(), 1u);
        EXPECT_LE(index.GetPageCount(), 4u);
        EXPECT_LT(index.GetBytes(), nSlotPerLink / 16);
    }
}

}  // namespace rccity
