// Link-level routing on the generated city map (size 700 by default, about a
// million links; TAVRIN_BENCH_CITY_SIZE overrides it, TAVRIN_BENCH_PAIRS the
// number of random pairs, 1000 by default): the same random link pairs
// planned FORWARD and BIDIRECTIONAL by the route search (distance criterion,
// no heading), and side by side in the same run by the Boost Graph Library's
// astar_search on the same junction graph with the same link lengths and the
// same straight-line estimate, and on the graph the route search walks (a
// vertex per link and direction of travel). Reports p50/p99 query time,
// nodes settled per query and the time per node settled. RouteSearch plans
// the pairs as they come, its road graph built lazily by the queries
// themselves (cold in the first repetition); RouteSearchWarm plans them again
// once the graph they need is built (the steady state of a program that keeps
// its graph). The map is written once into a temporary directory, and its
// generation time and size are reported on standard error.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMPath.h"
#include "Common/CMPoint.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "RouteCalculation/RCBiDirAStarAlgImp.h"
#include "RouteCalculation/RCRouteGraph.h"
#include "tools/ndsgen/MapPlan.h"
#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"
#include "bench/QuietStdout.h"

namespace {

using nds::common::Direction;

int EnvInt(const char* szName, int iDefault)
{
    const char* szValue = std::getenv(szName);
    return szValue != nullptr && std::atoi(szValue) > 0 ? std::atoi(szValue) : iDefault;
}

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, double>>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

struct Query
{
    RCPlace start;
    RCPlace dest;
    Vertex source = 0;  // the junction the start link leads to
    Vertex target = 0;  // the junction the destination link leaves
    Vertex sourceLink = 0;  // the start link in its direction (directed-link graph)
    Vertex targetLink = 0;  // the destination link in its direction
};

// The city map on disk, its junction graph and the random queries.
class CityWorld
{
public:
    CityWorld()
    {
        const int iSize = EnvInt("TAVRIN_BENCH_CITY_SIZE", 700);
        char szTemplate[] = "/tmp/tavrin-bench-city.XXXXXX";
        if (mkdtemp(szTemplate) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_strDir = szTemplate;

        const auto begin = std::chrono::steady_clock::now();
        ndsgen::MapPlan plan;
        std::string strError;
        if (ndsgen::MakeCityScenario(iSize, plan) != 0 || ndsgen::WriteMap(plan, m_strDir + "/map", strError) != 0)
            throw std::runtime_error("city map not written: " + strError);
        const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::uintmax_t uiBytes = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_strDir))
            if (entry.is_regular_file())
                uiBytes += entry.file_size();

        const ndsgen::RoadNetwork network = ndsgen::CityRoadNetwork(iSize);
        ndsgen::MapPlan scratch;
        ndsgen::RoadNetworkIds ids;
        if (ndsgen::BuildRoutingTiles(network, scratch, &ids, strError) != 0)
            throw std::runtime_error("city network refused: " + strError);
        std::fprintf(stderr, "city %d: %zu links, generated in %.1f s, %.0f MB on disk\n", iSize,
                     network.vecLinks.size(), dSeconds, static_cast<double>(uiBytes) / 1e6);

        std::map<std::string, Vertex> vertexOf;
        for (const ndsgen::RoadNode& node : network.vecNodes)
        {
            vertexOf[node.strName] = m_vecPoints.size();
            m_vecPoints.emplace_back(node.dLon, node.dLat);
        }
        m_graph = Graph(m_vecPoints.size());
        struct Link
        {
            Vertex from;
            Vertex to;
            bool bAlong;
            bool bAgainst;
            RC_LINK_KEY key;
        };
        std::vector<Link> links;
        for (const ndsgen::RoadLink& link : network.vecLinks)
        {
            const ndsgen::RoadElementId& id = ids.mapLinks.at(link.strName);
            const Direction eDirection = link.attributes.sharedAttr.travelDirection;
            Link l{vertexOf.at(link.strFrom), vertexOf.at(link.strTo), eDirection != Direction::IN_NEGATIVE_DIRECTION,
                   eDirection == Direction::IN_NEGATIVE_DIRECTION || eDirection == Direction::IN_BOTH_DIRECTIONS,
                   RC_LINK_KEY(GeoLineKey(id.iTileId, id.usIndex, 0), true)};
            const double dLength = m_vecPoints[l.from].Distance(m_vecPoints[l.to]);
            if (l.bAlong)
                boost::add_edge(l.from, l.to, dLength, m_graph);
            if (l.bAgainst)
                boost::add_edge(l.to, l.from, dLength, m_graph);
            links.push_back(l);
        }
        BuildDirectedLinkGraph(links);

        // Random pairs of links, each driven in a direction it is open in,
        // the places at the links' middles.
        std::mt19937 random(26);
        std::uniform_int_distribution<std::size_t> pick(0, links.size() - 1);
        const auto pickedFrom = [&links](const Link& l) { return static_cast<std::size_t>(&l - links.data()); };
        const int iPairs = EnvInt("TAVRIN_BENCH_PAIRS", 1000);
        while (static_cast<int>(m_vecQueries.size()) < iPairs)
        {
            const Link& s = links[pick(random)];
            const Link& t = links[pick(random)];
            if (s.key == t.key)
                continue;
            auto place = [&](const Link& l, unsigned int uiType) {
                RCPlace p;
                p.m_uiType = uiType;
                p.m_stLinkKey = l.key;
                p.m_stLinkKey.m_bDir = l.bAlong;
                p.m_stPoint = CMPoint((m_vecPoints[l.from].getX() + m_vecPoints[l.to].getX()) / 2,
                                      (m_vecPoints[l.from].getY() + m_vecPoints[l.to].getY()) / 2);
                p.m_fHeading = 361.0f;
                return p;
            };
            Query q;
            q.start = place(s, RC_PLACE_START);
            q.dest = place(t, RC_PLACE_DEST);
            q.source = s.bAlong ? s.to : s.from;
            q.target = t.bAlong ? t.from : t.to;
            q.sourceLink = DirectedLink(pickedFrom(s), s.bAlong);
            q.targetLink = DirectedLink(pickedFrom(t), t.bAlong);
            m_vecQueries.push_back(q);
        }

        // The searches keep the whole city's road graph from query to query,
        // as RouteCacheLinks = 1000000 keeps a million-link map.
        RCRouteGraph::SetLinkBound(network.vecLinks.size() + network.vecLinks.size() / 10);
        DM_Destroy();
        SetExePath(m_strDir.c_str());
        if (GetSingleton4DataManager()->Initialize() != 0)
            throw std::runtime_error("data manager did not start on the city map");
    }

    ~CityWorld()
    {
        DM_Destroy();
        std::error_code error;
        std::filesystem::remove_all(m_strDir, error);
    }

    const Graph& GetGraph() const { return m_graph; }
    // The graph the route search walks: a vertex per link and direction of
    // travel, an edge to every link and direction the drive can take at the
    // link's far end (turning back onto its own link only at a dead end),
    // weighted by the length of the link taken; each vertex placed at the
    // link's far end.
    const Graph& GetLinkGraph() const { return m_linkGraph; }
    const std::vector<CMPoint>& GetLinkPoints() const { return m_vecLinkPoints; }
    const std::vector<CMPoint>& GetPoints() const { return m_vecPoints; }
    const std::vector<Query>& GetQueries() const { return m_vecQueries; }

private:
    template <class Link>
    void BuildDirectedLinkGraph(const std::vector<Link>& links)
    {
        // Directed links leaving each junction.
        std::vector<std::vector<Vertex>> leaving(m_vecPoints.size());
        std::vector<double> lengths(links.size() * 2, 0.0);
        std::vector<Vertex> farEnd(links.size() * 2, 0);
        m_vecLinkPoints.assign(links.size() * 2, CMPoint());
        for (std::size_t i = 0; i < links.size(); ++i)
        {
            const Link& l = links[i];
            const double dLength = m_vecPoints[l.from].Distance(m_vecPoints[l.to]);
            lengths[2 * i] = lengths[2 * i + 1] = dLength;
            farEnd[2 * i] = l.to;
            farEnd[2 * i + 1] = l.from;
            m_vecLinkPoints[2 * i] = m_vecPoints[l.to];
            m_vecLinkPoints[2 * i + 1] = m_vecPoints[l.from];
            if (l.bAlong)
                leaving[l.from].push_back(2 * i);
            if (l.bAgainst)
                leaving[l.to].push_back(2 * i + 1);
        }
        m_linkGraph = Graph(links.size() * 2);
        for (std::size_t d = 0; d < links.size() * 2; ++d)
        {
            const Link& l = links[d / 2];
            if (!((d % 2 == 0) ? l.bAlong : l.bAgainst))
                continue;
            bool bOther = false;
            for (Vertex e : leaving[farEnd[d]])
            {
                if (e / 2 == d / 2)
                    continue;
                boost::add_edge(d, e, lengths[e], m_linkGraph);
                bOther = true;
            }
            const Vertex back = d ^ 1u;
            if (!bOther && ((back % 2 == 0) ? l.bAlong : l.bAgainst))
                boost::add_edge(d, back, lengths[back], m_linkGraph);
        }
    }
    static Vertex DirectedLink(std::size_t uiLink, bool bAlong) { return 2 * uiLink + (bAlong ? 0 : 1); }

    std::string m_strDir;
    Graph m_graph;
    Graph m_linkGraph;
    std::vector<CMPoint> m_vecLinkPoints;
    std::vector<CMPoint> m_vecPoints;
    std::vector<Query> m_vecQueries;
};

CityWorld& World()
{
    static CityWorld world;
    return world;
}


// A fingerprint of the routes found (their links and directions in order,
// summed over the queries of one benchmark, small enough to print whole),
// so that two builds' runs show whether they found the same routes.
double g_dRouteFingerprint = 0.0;

void Report(benchmark::State& state, std::vector<double>& vecMs, std::vector<double>& vecSettled, std::size_t nFound)
{
    if (vecMs.empty())
        return;
    double dMs = 0.0;
    double dSettled = 0.0;
    for (std::size_t i = 0; i < vecMs.size(); ++i)
    {
        dMs += vecMs[i];
        dSettled += vecSettled[i];
    }
    // Time per node settled over every query.
    state.counters["us_per_settled"] = dSettled > 0.0 ? 1000.0 * dMs / dSettled : 0.0;
    std::sort(vecMs.begin(), vecMs.end());
    std::sort(vecSettled.begin(), vecSettled.end());
    state.counters["p50_ms"] = vecMs[vecMs.size() / 2];
    state.counters["p99_ms"] = vecMs[vecMs.size() * 99 / 100];
    state.counters["settled_p50"] = vecSettled[vecSettled.size() / 2];
    state.counters["settled_p99"] = vecSettled[vecSettled.size() * 99 / 100];
    state.counters["found_pct"] = 100.0 * static_cast<double>(nFound) / static_cast<double>(vecMs.size());
}

// Plans every query with the algorithm, adding each one's time and settled
// nodes to the lists.
std::size_t PlanAll(RCAlg eAlg, std::vector<double>& vecMs, std::vector<double>& vecSettled)
{
    const benchdemo::QuietStdout quiet;
    std::size_t nFound = 0;
    for (const Query& q : World().GetQueries())
    {
        const auto begin = std::chrono::steady_clock::now();
        RCBiDirAStarAlgImp alg(eAlg, 13);
        RCCond cond;
        RCResult leg;
        alg.Init({q.start, q.dest}, cond, false);
        const bool bFound = alg.RoutePlan(&leg);
        alg.UnLoadMap();
        std::uint64_t uiHash = 1469598103934665603ull;
        for (const RCResultLink* pLink : leg.m_vecLink)
        {
            const GeoLineKey& key = pLink->m_stKey.m_stKey;
            for (std::uint64_t v : {static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.m_iTileId)),
                                    static_cast<std::uint64_t>(key.m_usIndex), static_cast<std::uint64_t>(key.m_usOrdinal),
                                    static_cast<std::uint64_t>(pLink->m_stKey.m_bDir)})
                uiHash = (uiHash ^ v) * 1099511628211ull;
        }
        g_dRouteFingerprint += static_cast<double>(uiHash % 499);
        vecMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        vecSettled.push_back(static_cast<double>(alg.GetLastSettledCount()));
        nFound += bFound ? 1 : 0;
    }
    return nFound;
}

// Plans every query once per iteration and reports; bWarm plans them all
// once before, untimed.
void RunSearches(benchmark::State& state, bool bWarm)
{
    const RCAlg eAlg = static_cast<RCAlg>(state.range(0));
    if (bWarm)
    {
        std::vector<double> vecUnused;
        std::vector<double> vecAlsoUnused;
        PlanAll(eAlg, vecUnused, vecAlsoUnused);
    }
    g_dRouteFingerprint = 0.0;
    std::vector<double> vecMs;
    std::vector<double> vecSettled;
    std::size_t nFound = 0;
    for (auto _ : state)
        nFound += PlanAll(eAlg, vecMs, vecSettled);
    Report(state, vecMs, vecSettled, nFound);
    state.counters["routes_fp"] = g_dRouteFingerprint;
}

// As the queries come: the road graph is built by the searches as they
// first reach its junctions (the first run of the program; later
// repetitions find it built).
void RouteSearch(benchmark::State& state)
{
    RunSearches(state, false);
}
BENCHMARK(RouteSearch)->Arg(RC_ALG_FORWARD)->Arg(RC_ALG_BIDIRECTIONAL)->Iterations(1)->Unit(benchmark::kMillisecond);

// Warm: the same queries once more after an untimed pass has built the road
// graph they need, as in a program that keeps its graph from plan to plan.
void RouteSearchWarm(benchmark::State& state)
{
    RunSearches(state, true);
}
BENCHMARK(RouteSearchWarm)
    ->Arg(RC_ALG_FORWARD)
    ->Arg(RC_ALG_BIDIRECTIONAL)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

struct GoalReached
{
};

// Stops the search when the target is taken from the queue; counts the
// vertices taken.
class GoalVisitor : public boost::default_astar_visitor
{
public:
    GoalVisitor(Vertex target, std::size_t& rSettled) : m_target(target), m_rSettled(rSettled) {}
    void examine_vertex(Vertex v, const Graph&)
    {
        ++m_rSettled;
        if (v == m_target)
            throw GoalReached();
    }

private:
    Vertex m_target;
    std::size_t& m_rSettled;
};

// The route search's estimate: the fast straight-line distance to the goal.
class StraightLine : public boost::astar_heuristic<Graph, double>
{
public:
    StraightLine(const std::vector<CMPoint>& points, Vertex target) : m_points(points), m_goal(points[target]) {}
    double operator()(Vertex v) const { return CalManhattanDisFast(m_points[v], m_goal); }

private:
    const std::vector<CMPoint>& m_points;
    CMPoint m_goal;
};

// The library's A* from the source to the target of every query, on the
// graph with its vertices' points.
void LibraryAStar(benchmark::State& state, const Graph& graph, const std::vector<CMPoint>& points,
                  Vertex Query::*source, Vertex Query::*target)
{
    const std::size_t nVertices = boost::num_vertices(graph);
    std::vector<Vertex> predecessors(nVertices);
    std::vector<double> distances(nVertices);
    std::vector<double> costs(nVertices);
    std::vector<double> vecMs;
    std::vector<double> vecSettled;
    std::size_t nFound = 0;
    for (auto _ : state)
    {
        for (const Query& q : World().GetQueries())
        {
            const auto begin = std::chrono::steady_clock::now();
            std::size_t nSettled = 0;
            bool bFound = false;
            try
            {
                boost::astar_search(graph, q.*source, StraightLine(points, q.*target),
                                    boost::predecessor_map(predecessors.data())
                                        .distance_map(distances.data())
                                        .rank_map(costs.data())
                                        .visitor(GoalVisitor(q.*target, nSettled)));
            }
            catch (const GoalReached&)
            {
                bFound = true;
            }
            vecMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
            vecSettled.push_back(static_cast<double>(nSettled));
            nFound += bFound ? 1 : 0;
        }
    }
    Report(state, vecMs, vecSettled, nFound);
}

// The junction graph: from the junction the start link leads to, to the one
// the destination link leaves.
void BoostAStar(benchmark::State& state)
{
    LibraryAStar(state, World().GetGraph(), World().GetPoints(), &Query::source, &Query::target);
}
BENCHMARK(BoostAStar)->Iterations(1)->Unit(benchmark::kMillisecond);

// The graph the route search walks (GetLinkGraph): from the start link to
// the destination link.
void BoostAStarDirectedLinks(benchmark::State& state)
{
    LibraryAStar(state, World().GetLinkGraph(), World().GetLinkPoints(), &Query::sourceLink, &Query::targetLink);
}
BENCHMARK(BoostAStarDirectedLinks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
