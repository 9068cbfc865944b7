// One active pass of the horizon provider on the demo town, without the
// worker's sleep, on one core: the hand-over of a new matching result, the
// take-over in the pass, the scene move (mostly within the same tiles, as a
// vehicle at 15 m/s does between passes) and the dispatch to the ADASIS v2
// and v3 builders, with a route of at least 10 km held. A second benchmark
// hands a new copy of the route in every pass (the deep copies of a new
// route). Reports the p50 and p99 of one pass (wall clock) in microseconds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "HorizonProvider/HPHorizonProvider.h"
#include "MapEngine/DMMapScene.h"
#include "bench/DemoDrive.h"

namespace {

using benchdemo::Drive;
using benchdemo::World;

void Passes(benchmark::State& state, bool bNewRouteEveryPass)
{
    const Drive& drive = World().GetDrive();
    std::filesystem::copy_file(TAVRIN_DBC_FILE, World().Dir() + "/" + HP_DBC_FILE_NAME,
                               std::filesystem::copy_options::overwrite_existing);
    // Version 1 on a map with lane data: both builders are called.
    std::FILE* pConfig = std::fopen((World().Dir() + "/config/hpconfig.ini").c_str(), "w");
    if (pConfig != nullptr)
    {
        std::fputs("AdasisVersion = 1\n", pConfig);
        std::fclose(pConfig);
    }
    std::vector<double> vecMicros;
    vecMicros.reserve(drive.positions.size() * 4);
    size_t nPasses = 0;
    size_t nTileMoves = 0;  // passes whose scene move changed the tiles
    {
        const benchdemo::QuietStdout quiet;
        std::unique_ptr<HPHorizonProvider> pProvider(new HPHorizonProvider());
        pProvider->Initialize(false);
        pProvider->UpdateRouteCalculationResult(&drive.route);
        for (auto _ : state)
        {
            for (const _MM_VEHICLE_POSITION& position : drive.positions)
            {
                _MM_MAP_MATCHING_RESULT result;
                result.m_stPoint = position.m_stPoint;
                result.m_stMatchedPoint = position.m_stPoint;
                result.m_fHeading = position.m_fHeading;
                result.m_fSpeed = position.m_fSpeed;
                result.m_bValid = true;
                const CMRect before = pProvider->GetMapScene()->GetBox();
                const auto start = std::chrono::steady_clock::now();
                pProvider->UpdateMapMatchingResult(&result);
                if (bNewRouteEveryPass)
                    pProvider->UpdateRouteCalculationResult(&drive.route);
                pProvider->Run();
                const auto end = std::chrono::steady_clock::now();
                vecMicros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
                ++nPasses;
                nTileMoves += pProvider->GetMapScene()->GetBox() == before ? 0 : 1;
            }
        }
        state.counters["active_passes"] = static_cast<double>(pProvider->GetPassTrace().ulActivePasses);
    }
    state.SetItemsProcessed(static_cast<int64_t>(nPasses));
    std::sort(vecMicros.begin(), vecMicros.end());
    if (!vecMicros.empty())
    {
        state.counters["p50_us"] = vecMicros[vecMicros.size() / 2];
        state.counters["p99_us"] = vecMicros[vecMicros.size() * 99 / 100];
    }
    state.counters["tile_moves"] = static_cast<double>(nTileMoves);
    state.counters["route_km"] = drive.dRouteLength / 1000.0;
}

void BM_ActivePass(benchmark::State& state)
{
    Passes(state, false);
}

void BM_ActivePassWithNewRoute(benchmark::State& state)
{
    Passes(state, true);
}

BENCHMARK(BM_ActivePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActivePassWithNewRoute)->Unit(benchmark::kMillisecond);

}  // namespace
