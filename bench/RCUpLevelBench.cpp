// Level climbing: one leg from town to town on the generated levels maps
// (towns 20, 60 and 150 km apart, LevelRoadNetwork), planned with climbing
// (the default settings) and without (Distance beyond the leg).
//
// Counters per benchmark: settled (nodes closed over all levels by one
// plan), links (level-13 links of the route), climbs (UpLevel lines of one
// plan) and peak_rss_mb (the process's peak resident set so far).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "Common/CMPath.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "RouteCalculation/RCBiDirAStarWithUpLevelAlgImp.h"
#include "RouteCalculation/RCConfig.h"
#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace fs = std::filesystem;

namespace {

// A levels map in a temporary executable directory with the two places of
// its town-to-town leg.
class LevelBenchMap
{
public:
    explicit LevelBenchMap(int iSpanKm)
    {
        char szTemplate[] = "/tmp/tavrin-bench.XXXXXX";
        if (mkdtemp(szTemplate) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_strDir = szTemplate;
        ndsgen::MapPlan plan;
        std::string strError;
        if (ndsgen::MakeLevelsScenario(iSpanKm, plan) != 0 || ndsgen::WriteMap(plan, m_strDir + "/map", strError) != 0)
            throw std::runtime_error("cannot write the levels map: " + strError);
        const ndsgen::RoadNetwork network = ndsgen::LevelRoadNetwork(iSpanKm);
        ndsgen::MapPlan scratch;
        ndsgen::RoadNetworkIds ids;
        if (ndsgen::BuildRoutingTiles(network, scratch, &ids, strError) != 0)
            throw std::runtime_error(strError);
        m_start = Place(network, ids, "A10_5A10_6", RC_PLACE_START);
        m_dest = Place(network, ids, "B0_5B0_6", RC_PLACE_DEST);
    }
    ~LevelBenchMap()
    {
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }

    const std::string& Dir() const { return m_strDir; }
    const RCPlace& Start() const { return m_start; }
    const RCPlace& Dest() const { return m_dest; }

private:
    // The middle of the named link, matched to it.
    static RCPlace Place(const ndsgen::RoadNetwork& network, const ndsgen::RoadNetworkIds& ids,
                         const std::string& strLink, unsigned int uiType)
    {
        std::map<std::string, CMPoint> points;
        for (const ndsgen::RoadNode& node : network.vecNodes)
            points[node.strName] = CMPoint(node.dLon, node.dLat);
        for (const ndsgen::RoadLink& link : network.vecLinks)
        {
            if (link.strName != strLink)
                continue;
            RCPlace place;
            place.m_uiType = uiType;
            const ndsgen::RoadElementId& id = ids.mapLinks.at(strLink);
            place.m_stLinkKey = RC_LINK_KEY(GeoLineKey(id.iTileId, id.usIndex, 0), true);
            const CMPoint& a = points.at(link.strFrom);
            const CMPoint& b = points.at(link.strTo);
            place.m_stPoint = CMPoint((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
            place.m_stMatchedPoint = place.m_stPoint;
            place.m_fHeading = 361.0f;
            return place;
        }
        throw std::runtime_error("no link " + strLink);
    }

    std::string m_strDir;
    RCPlace m_start;
    RCPlace m_dest;
};

// The map the data manager has open; maps are written once per run.
LevelBenchMap& UseMap(int iSpanKm)
{
    static std::map<int, std::unique_ptr<LevelBenchMap>> s_maps;
    static int s_iOpen = 0;
    std::unique_ptr<LevelBenchMap>& pMap = s_maps[iSpanKm];
    if (!pMap)
        pMap = std::make_unique<LevelBenchMap>(iSpanKm);
    if (s_iOpen != iSpanKm)
    {
        DM_Destroy();
        SetExePath(pMap->Dir().c_str());
        GetSingleton4DataManager()->Initialize();
        s_iOpen = iSpanKm;
    }
    return *pMap;
}

RCConfig ConfigOf(const std::string& strText)
{
    const std::string strPath = "/tmp/tavrin-bench-rcconfig-" + std::to_string(getpid()) + ".ini";
    std::ofstream(strPath) << strText;
    RCConfig config;
    config.LoadConfig(strPath);
    std::remove(strPath.c_str());
    return config;
}

// Standard output (the plan's trace and UpLevel lines) goes to a file while
// it lives; Text gives what was written.
class CapturedStdout
{
public:
    CapturedStdout() : m_strPath("/tmp/tavrin-bench-stdout-" + std::to_string(getpid()))
    {
        std::fflush(stdout);
        m_iSaved = dup(1);
        const int fd = open(m_strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        close(fd);
    }
    ~CapturedStdout()
    {
        std::fflush(stdout);
        std::cout.flush();
        dup2(m_iSaved, 1);
        close(m_iSaved);
        std::remove(m_strPath.c_str());
    }
    std::string Text() const
    {
        std::fflush(stdout);
        std::cout.flush();
        std::ifstream in(m_strPath);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_strPath;
    int m_iSaved = -1;
};

std::size_t Count(const std::string& strText, const std::string& strWord)
{
    std::size_t n = 0;
    for (std::size_t pos = strText.find(strWord); pos != std::string::npos; pos = strText.find(strWord, pos + 1))
        ++n;
    return n;
}

double PeakRssMb()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Arguments: span (km), climbing (1) or not (0).
void BM_TownToTown(benchmark::State& state)
{
    LevelBenchMap& map = UseMap(static_cast<int>(state.range(0)));
    const bool bClimb = state.range(1) != 0;
    RCBiDirAStarWithUpLevelAlgImp alg(RC_ALG_BIDIRECTIONAL, 13, ConfigOf(bClimb ? "" : "Distance = 100000000\n"));
    std::size_t nSettled = 0;
    std::size_t nLinks = 0;
    std::size_t nClimbs = 0;
    bool bFound = true;
    {
        CapturedStdout quiet;
        for (auto _ : state)
        {
            RCResult leg;
            alg.Init({map.Start(), map.Dest()}, RCCond(), false);
            bFound = alg.RoutePlan(&leg) && bFound;
            alg.UnLoadMap();
            nSettled = alg.GetLastSettledCount();
            nLinks = leg.m_vecLink.size();
        }
        nClimbs = Count(quiet.Text(), "UpLevel:") / static_cast<std::size_t>(state.iterations());
    }
    if (!bFound)
        state.SkipWithError("no route");
    state.counters["settled"] = static_cast<double>(nSettled);
    state.counters["links"] = static_cast<double>(nLinks);
    state.counters["climbs"] = static_cast<double>(nClimbs);
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_TownToTown)
    ->ArgNames({"km", "climb"})
    ->ArgsProduct({{20, 60, 150}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
