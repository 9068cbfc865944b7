// A route request through RC_PlanRoute, as the window makes it, on the
// generated city street grid of 100 x 100 junctions (about 20 km a side):
// legs whose places lie about 1, 5 and 20 km apart in a straight line, on
// level 13 only (no level climbing), bidirectional search, shortest route.
// Wall time of the whole request (matching both places, the search,
// publication and unloading) and the nodes the two searches settle; the
// window's thread asks for under 100 ms at 5 km.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/CMPath.h"
#include "Common/CMPoint.h"
#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "RouteCalculation/RCBiDirAStarAlgImp.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCRouteCalculation.h"
#include "bench/QuietStdout.h"
#include "tools/ndsgen/MapPlan.h"
#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

constexpr int kCitySize = 100;

// The city map in a temporary executable directory, with the matcher (no
// worker) and the route service up.
class CityWorld
{
public:
    CityWorld() : m_network(ndsgen::CityRoadNetwork(kCitySize))
    {
        char szDir[] = "/tmp/tavrin-rcbench.XXXXXX";
        m_strDir = mkdtemp(szDir) != nullptr ? szDir : "/tmp/tavrin-rcbench";
        ndsgen::MapPlan plan;
        std::string strError;
        if (ndsgen::MakeCityScenario(kCitySize, plan) != 0 || ndsgen::WriteMap(plan, m_strDir + "/map", strError) != 0)
            std::fprintf(stderr, "cannot write the city map: %s\n", strError.c_str());
        std::filesystem::create_directories(m_strDir + "/config");
        WriteFile("config/mmconfig.ini", "");
        WriteFile("config/rcconfig.ini", "RCAlgType = 1\nUpLevelEnable = 0\n");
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
        std::error_code ec;
        std::filesystem::remove_all(m_strDir, ec);
    }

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
        for (int k = 6; k < kCitySize - 1; ++k)
        {
            const CMPoint candidate = StreetMiddle(k, k);
            const double dGap = std::fabs(candidate.Distance(start) - dMetres);
            if (dGap < dBest)
            {
                dBest = dGap;
                dest = candidate;
            }
        }
        RCPlace from;
        from.m_uiType = RC_PLACE_START;
        from.m_stPoint = start;
        from.m_fHeading = 361.0f;
        RCPlace to;
        to.m_uiType = RC_PLACE_DEST;
        to.m_stPoint = dest;
        to.m_fHeading = 361.0f;
        return {from, to};
    }

private:
    CMPoint Junction(int x, int y) const
    {
        const std::string strName = "C" + std::to_string(x) + "_" + std::to_string(y);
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

    ndsgen::RoadNetwork m_network;
    std::string m_strDir;
};

CityWorld& World()
{
    static CityWorld s_world;
    return s_world;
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
    CityWorld& world = World();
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

}  // namespace
