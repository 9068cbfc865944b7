// A route request through RC_PlanRoute, as the window makes it, on the
// generated city street grid of 100 x 100 junctions (about 20 km a side):
// legs whose places lie about 1, 5 and 20 km apart in a straight line, on
// level 13 only (no level climbing), bidirectional search, shortest route.
// Wall time of the whole request (matching both places, the search,
// publication and unloading) and the nodes the two searches settle; the
// window's thread asks for under 100 ms at 5 km.
//
// BM_ShortPlanOnHeldGraph: a 2 km request on the city of 700 x 700 junctions
// (about a million links) under the shipped settings but for
// RouteCacheLinks = 1000000 (the road graph held whole), made again and
// again once the graph has numbered only its own links (arg 0) and once a
// first plan across the city has numbered most of the map before it (arg 1);
// the second reports its time as a ratio to the first's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Common/CMPath.h"
#include "Common/CMPoint.h"
#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "RouteCalculation/RCBiDirAStarAlgImp.h"
#include "RouteCalculation/RCConfig.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCRouteCalculation.h"
#include "RouteCalculation/RCRouteGraph.h"
#include "bench/QuietStdout.h"
#include "tools/ndsgen/MapPlan.h"
#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

constexpr int kCitySize = 100;
const char* const kCityConfig = "RCAlgType = 1\nUpLevelEnable = 0\n";
constexpr int kBigCitySize = 700;
const char* const kBigCityConfig = "RCAlgType = 1\nUpLevelEnable = 1\nRouteCacheLinks = 1000000\n";

// A link of the map driven one way (true: along its digitisation).
struct LinkWay
{
    int iTileId;
    unsigned short usIndex;
    bool bDir;
};

// The city map of size x size junctions in a temporary executable
// directory with the route settings given, with the matcher (no worker) and
// the route service up.
class CityWorld
{
public:
    CityWorld(int iSize, const std::string& strRcConfig) : m_iSize(iSize), m_network(ndsgen::CityRoadNetwork(iSize))
    {
        char szDir[] = "/tmp/tavrin-rcbench.XXXXXX";
        m_strDir = mkdtemp(szDir) != nullptr ? szDir : "/tmp/tavrin-rcbench";
        ndsgen::MapPlan plan;
        std::string strError;
        if (ndsgen::MakeCityScenario(iSize, plan) != 0 || ndsgen::WriteMap(plan, m_strDir + "/map", strError) != 0)
            std::fprintf(stderr, "cannot write the city map: %s\n", strError.c_str());
        std::filesystem::create_directories(m_strDir + "/config");
        WriteFile("config/mmconfig.ini", "");
        WriteFile("config/rcconfig.ini", strRcConfig);
        // The road graph's bound comes from the settings read once a
        // process: a later world's is handed over directly.
        RCConfig config;
        config.LoadConfig(m_strDir + "/config/rcconfig.ini");
        RCRouteGraph::SetLinkBound(static_cast<std::size_t>(config.GetRouteCacheLinks()));
        SetExePath(m_strDir.c_str());
        const benchdemo::QuietStdout quiet;
        DM_Initialize();
        GetSingleton4MapMatching()->Initialize(false);
        RC_Initialize();
    }
    ~CityWorld()
    {
        RC_Destroy();
        MM_Destroy();
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
        DM_Destroy();
        RCRouteGraph::SetLinkBound(0);
        std::error_code ec;
        std::filesystem::remove_all(m_strDir, ec);
    }

    int Size() const { return m_iSize; }

    // The middle of the eastward street leaving junction (x, y).
    CMPoint StreetMiddle(int x, int y) const
    {
        const CMPoint a = Junction(x, y);
        const CMPoint b = Junction(x + 1, y);
        return CMPoint((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
    }
    // A leg from (5, 5) north-east to the street middle nearest dMetres away.
    std::vector<RCPlace> Leg(double dMetres) const
    {
        const CMPoint start = StreetMiddle(5, 5);
        CMPoint dest = start;
        double dBest = 1e18;
        for (int k = 6; k < m_iSize - 1; ++k)
        {
            const CMPoint candidate = StreetMiddle(k, k);
            const double dGap = std::fabs(candidate.Distance(start) - dMetres);
            if (dGap < dBest)
            {
                dBest = dGap;
                dest = candidate;
            }
        }
        return {Place(start, 361.0f, RC_PLACE_START), Place(dest, 361.0f, RC_PLACE_DEST)};
    }
    // A leg between two links, each place at its link's middle heading the
    // way it is driven.
    std::vector<RCPlace> Leg(const LinkWay& from, const LinkWay& to)
    {
        return {OnLink(from, RC_PLACE_START), OnLink(to, RC_PLACE_DEST)};
    }

private:
    static RCPlace Place(const CMPoint& point, float fHeading, unsigned int uiType)
    {
        RCPlace place;
        place.m_uiType = uiType;
        place.m_stPoint = point;
        place.m_fHeading = fHeading;
        return place;
    }
    RCPlace OnLink(const LinkWay& way, unsigned int uiType)
    {
        if (m_mapLinks.empty())
        {
            ndsgen::MapPlan scratch;
            ndsgen::RoadNetworkIds ids;
            std::string strError;
            if (ndsgen::BuildRoutingTiles(m_network, scratch, &ids, strError) != 0)
                throw std::runtime_error("city network refused: " + strError);
            for (const ndsgen::RoadLink& link : m_network.vecLinks)
            {
                const ndsgen::RoadElementId& id = ids.mapLinks.at(link.strName);
                m_mapLinks[{id.iTileId, id.usIndex}] = &link;
            }
        }
        const auto it = m_mapLinks.find({way.iTileId, way.usIndex});
        if (it == m_mapLinks.end())
            throw std::runtime_error("no such city link");
        const CMPoint a = Junction(it->second->strFrom);
        const CMPoint b = Junction(it->second->strTo);
        // Degrees clockwise from north along the digitisation (the streets
        // run east-west and north-south).
        const double dEast = (b.getX() - a.getX()) * std::cos(a.getY() * M_PI / 180.0);
        const double dAlong = std::atan2(dEast, b.getY() - a.getY()) * 180.0 / M_PI;
        const double dHeading = std::fmod(dAlong + (way.bDir ? 360.0 : 540.0), 360.0);
        return Place(CMPoint((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2), static_cast<float>(dHeading),
                     uiType);
    }

    CMPoint Junction(int x, int y) const { return Junction("C" + std::to_string(x) + "_" + std::to_string(y)); }
    CMPoint Junction(const std::string& strName) const
    {
        for (const ndsgen::RoadNode& node : m_network.vecNodes)
        {
            if (node.strName == strName)
                return CMPoint(node.dLon, node.dLat);
        }
        return CMPoint();
    }
    void WriteFile(const std::string& strRelative, const std::string& strText) const
    {
        std::FILE* pFile = std::fopen((m_strDir + "/" + strRelative).c_str(), "w");
        if (pFile == nullptr)
            return;
        std::fputs(strText.c_str(), pFile);
        std::fclose(pFile);
    }

    int m_iSize;
    ndsgen::RoadNetwork m_network;
    std::string m_strDir;
    // The network's links by tile and index, filled on first use.
    std::map<std::pair<int, int>, const ndsgen::RoadLink*> m_mapLinks;
};

// The city of the size, made when asked for (the one made before goes: the
// map, matcher and service are one a process).
CityWorld& World(int iSize, const char* szRcConfig)
{
    static std::unique_ptr<CityWorld> s_pWorld;
    if (s_pWorld == nullptr || s_pWorld->Size() != iSize)
    {
        s_pWorld.reset();
        s_pWorld = std::make_unique<CityWorld>(iSize, szRcConfig);
    }
    return *s_pWorld;
}

// Nodes the bidirectional search settles on the leg between the matched
// places.
size_t NodesSettled(const std::vector<RCPlace>& places)
{
    RCBiDirAStarAlgImp alg(RC_ALG_BIDIRECTIONAL, 13);
    RCCond cond;
    RCResult leg;
    alg.Init(places, cond, true);
    alg.RoutePlan(&leg);
    alg.UnLoadMap();
    return alg.GetLastSettledCount();
}

void BM_PlanRoute(benchmark::State& state)
{
    CityWorld& world = World(kCitySize, kCityConfig);
    const double dMetres = static_cast<double>(state.range(0));
    const std::vector<RCPlace> leg = world.Leg(dMetres);
    int iStatus = -1;
    {
        const benchdemo::QuietStdout quiet;
        for (auto _ : state)
        {
            std::vector<RCPlace> places = leg;
            RCCond cond;
            iStatus = RC_PlanRoute(places, cond);
        }
    }
    const std::vector<RCPlace> matched = GetSingleton4RouteCalculation()->GetRCPlaces();
    size_t nSettled = 0;
    {
        const benchdemo::QuietStdout quiet;
        nSettled = NodesSettled(matched);
    }
    state.counters["status"] = iStatus;
    state.counters["straight_km"] = leg[0].m_stPoint.Distance(leg[1].m_stPoint) / 1000.0;
    state.counters["nodes_settled"] = static_cast<double>(nSettled);
    if (iStatus != RC_STATUS_SUCCESS)
        state.SkipWithError("no route planned");
}
BENCHMARK(BM_PlanRoute)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whether the service matched the places of its last request onto the
// links asked for (the matcher gives a link open one way its digitised
// direction whichever way it is open; the search drives it the way it is
// open).
bool MatchedAsAsked(const std::vector<LinkWay>& ways)
{
    const std::vector<RCPlace> places = GetSingleton4RouteCalculation()->GetRCPlaces();
    if (places.size() != ways.size())
        return false;
    for (std::size_t i = 0; i < ways.size(); ++i)
    {
        const RC_LINK_KEY& key = places[i].m_stLinkKey;
        if (key.m_stKey.m_iTileId != ways[i].iTileId || key.m_stKey.m_usIndex != ways[i].usIndex)
            return false;
    }
    return true;
}

// The short request's mean time on a graph of its own links, for the ratio.
double g_dShortOnOwnGraphMs = 0.0;

void BM_ShortPlanOnHeldGraph(benchmark::State& state)
{
    const bool bAfterLong = state.range(0) != 0;
    const LinkWay longFrom{557473040, 101, false};
    const LinkWay longTo{557475297, 235, true};
    const LinkWay shortFrom{557467634, 112, true};
    const LinkWay shortTo{557467632, 140, true};
    CityWorld& world = World(kBigCitySize, kBigCityConfig);
    const std::vector<RCPlace> longLeg = world.Leg(longFrom, longTo);
    const std::vector<RCPlace> shortLeg = world.Leg(shortFrom, shortTo);
    RCCond cond;
    cond.m_uiCond = RC_COND_DISTANCE;
    int iStatus = RC_STATUS_SUCCESS;
    bool bMatched = true;
    double dMs = 0.0;
    {
        const benchdemo::QuietStdout quiet;
        // A new graph; the first plan numbers its links.
        RCRouteGraph::DropAll();
        if (bAfterLong)
        {
            std::vector<RCPlace> places = longLeg;
            iStatus = RC_PlanRoute(places, cond);
            bMatched = MatchedAsAsked({longFrom, longTo});
        }
        // Untimed: the short request's own tiles and matching windows.
        std::vector<RCPlace> places = shortLeg;
        if (iStatus == RC_STATUS_SUCCESS)
            iStatus = RC_PlanRoute(places, cond);
        for (auto _ : state)
        {
            places = shortLeg;
            const auto begin = std::chrono::steady_clock::now();
            iStatus = RC_PlanRoute(places, cond);
            dMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        }
        bMatched = bMatched && MatchedAsAsked({shortFrom, shortTo});
    }
    dMs /= static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (!bAfterLong)
        g_dShortOnOwnGraphMs = dMs;
    else if (g_dShortOnOwnGraphMs > 0.0)
        state.counters["x_own_graph"] = dMs / g_dShortOnOwnGraphMs;
    state.counters["graph_links"] = static_cast<double>(RCRouteGraph::Acquire(13)->GetLinkCount());
    state.counters["straight_km"] = shortLeg[0].m_stPoint.Distance(shortLeg[1].m_stPoint) / 1000.0;
    state.counters["status"] = iStatus;
    if (iStatus != RC_STATUS_SUCCESS || !bMatched)
        state.SkipWithError(bMatched ? "no route planned" : "a place matched elsewhere");
}
BENCHMARK(BM_ShortPlanOnHeldGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
