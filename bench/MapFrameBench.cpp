// The 2D map view's frame. MapFrame: one whole frame of an 800 x 600 view at
// lane level over the demo town (lane boundaries, stop lines, traffic
// lights), rendered and read back, 200 frames; the p95_ms counter is the
// 95th percentile of the frame times. RoadCacheFill: the road cache filled
// from one level-13 tile of the city map (every link of the tile converted
// and joined). Run under an X display (xvfb-run) for the software GL.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>

#include "Common/CMCommon.h"
#include "Common/CMPath.h"
#include "Common/CMPoint.h"
#include "Common/CMTile.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "MapMatching/MMInterface.h"
#include "MapView/QConfig.h"
#include "MapView/QNaviWidget.h"
#include "tools/ndsgen/MapPlan.h"
#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/Scenarios.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 200;

// A map of the scenario written into a temporary directory that is also the
// working directory (the view's settings and pictures), the engine's map
// side open on it. One map per process.
class BenchMap
{
public:
    explicit BenchMap(const std::string& strScenario)
    {
        char szTemplate[] = "/tmp/tavrin-bench.XXXXXX";
        if (mkdtemp(szTemplate) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_strDir = szTemplate;
        ndsgen::MapPlan plan;
        std::string strError;
        if (ndsgen::MakeScenario(strScenario, plan) != 0 || ndsgen::WriteMap(plan, m_strDir + "/map", strError) != 0)
            throw std::runtime_error("cannot write the " + strScenario + " map: " + strError);
        const char* szRes = std::getenv("TAVRIN_BENCH_RES_DIR");
        fs::create_symlink(szRes != nullptr ? szRes : TAVRIN_BENCH_RES_DIR, m_strDir + "/res");
        fs::create_directories(m_strDir + "/config");
        fs::current_path(m_strDir);
        CM_InitializeFor(m_strDir + "/TAVRIN_SDK");
        DM_Initialize();
        MD_Initialize();
    }
    ~BenchMap()
    {
        MD_Destroy();
        MM_Destroy();
        DM_Destroy();
        CM_Destroy();
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }

private:
    std::string m_strDir;
};

std::string StartSettings(double dLon, double dLat)
{
    return "[InitPosition]\nLon=" + std::to_string(dLon * CM_NAVI_PER_DEGREE) +
           "\nLat=" + std::to_string(dLat * CM_NAVI_PER_DEGREE) + "\nAlt=0\nHeading=0\n";
}

void WriteSettings(const std::string& strText)
{
    FILE* pFile = std::fopen("config/hmiconfig.ini", "w");
    if (pFile == nullptr)
        throw std::runtime_error("cannot write the settings");
    std::fputs(strText.c_str(), pFile);
    std::fclose(pFile);
}

void MapFrame(benchmark::State& state)
{
    BenchMap map("demo");
    MM_SetPositionModel(false);
    WriteSettings(StartSettings(116.31, 39.91));
    QConfig config;
    QNaviWidget view(&config);
    view.LoadMap();
    view.PostShowMarkingStatus(true);
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();
    while (!view.IsHDLevel())
        view.ZoomStep(120, 400, 300);
    view.SetCenter(116.31 * CM_NAVI_PER_DEGREE, 39.91 * CM_NAVI_PER_DEGREE, 0);
    view.SetRedrawNeeded(true);
    view.grabFramebuffer();  // loads the scene

    std::vector<double> times;
    times.reserve(kFrames);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        QImage image = view.grabFramebuffer();
        benchmark::DoNotOptimize(image.constBits());
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
    {
        state.counters["p95_ms"] = times[static_cast<size_t>(0.95 * (times.size() - 1))];
        state.counters["max_ms"] = times.back();
    }
}
BENCHMARK(MapFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void RoadCacheFill(benchmark::State& state)
{
    BenchMap map("city");
    WriteSettings(StartSettings(116.31, 39.91));
    QConfig config;
    QNaviWidget view(&config);
    view.LoadMap();
    DMMapScene* pScene = view.GetScene();
    CMPoint centre(116.31, 39.91);
    OGREnvelope env;
    env.MinX = 116.29;
    env.MaxX = 116.33;
    env.MinY = 39.89;
    env.MaxY = 39.93;
    CMRect box(env);
    pScene->SetLevel(13);
    MD_SetViewport(box);
    MD_MoveTo(centre);
    // The scene's tile with the most links.
    int iTile = 0;
    const METile* pTile = nullptr;
    for (const auto& tile : pScene->GetTiles())
    {
        const METile* pCandidate = tile.second != nullptr ? tile.second->GetMeTile() : nullptr;
        if (pCandidate != nullptr && (pTile == nullptr || pCandidate->GetLinks().size() > pTile->GetLinks().size()))
        {
            iTile = tile.first;
            pTile = pCandidate;
        }
    }
    if (pTile == nullptr)
    {
        state.SkipWithError("no tile in the city scene");
        return;
    }
    size_t nPolylines = 0;
    for (auto _ : state)
    {
        view.DeleteMapTileRoads(true);
        view.FillTileRoads(iTile, pTile);
        nPolylines = 0;
        for (const auto& entry : view.GetRoadCache().at(iTile))
            nPolylines += entry.second->links.size();
        benchmark::DoNotOptimize(nPolylines);
    }
    state.counters["links"] = static_cast<double>(pTile->GetLinks().size());
    state.counters["polylines"] = static_cast<double>(nPolylines);
}
BENCHMARK(RoadCacheFill)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
