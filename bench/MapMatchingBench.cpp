// The matcher's cycle on a replayed drive: 10 Hz positions at 15 m/s along
// the demo town's streets (a snake over its three east-west streets, with a
// few metres of lateral wander), matched by MMMapMatching::Run without the
// worker's sleep, on one core. Reports positions per second of CPU time (a
// shared machine stretches wall time) and the p50 and p99 of one cycle (wall
// clock), without a route and with a route of at least 10 km held.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

#include "MapMatching/MMMapMatching.h"
#include "bench/DemoDrive.h"

namespace {

using benchdemo::Drive;
using benchdemo::World;

void ReplayDrive(benchmark::State& state, bool bRoute)
{
    const Drive& drive = World().GetDrive();
    std::unique_ptr<MMMapMatching> pMatcher(new MMMapMatching());
    pMatcher->Initialize(false);
    if (bRoute)
        pMatcher->SetRCResult(&drive.route);
    std::vector<double> vecMicros;
    vecMicros.reserve(drive.positions.size() * 4);
    size_t nMatched = 0;
    size_t nCycles = 0;
    {
        const benchdemo::QuietStdout quiet;
        for (auto _ : state)
        {
            for (const _MM_VEHICLE_POSITION& position : drive.positions)
            {
                const auto start = std::chrono::steady_clock::now();
                pMatcher->SetVehiclePosition(&position);
                const bool bPublished = pMatcher->Run();
                const auto end = std::chrono::steady_clock::now();
                vecMicros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
                nMatched += bPublished ? 1 : 0;
                ++nCycles;
            }
        }
        std::cout.flush();
    }
    state.SetItemsProcessed(static_cast<int64_t>(nCycles));
    std::sort(vecMicros.begin(), vecMicros.end());
    if (!vecMicros.empty())
    {
        state.counters["p50_us"] = vecMicros[vecMicros.size() / 2];
        state.counters["p99_us"] = vecMicros[vecMicros.size() * 99 / 100];
    }
    state.counters["matched_pct"] = nCycles == 0 ? 0.0 : 100.0 * static_cast<double>(nMatched) / nCycles;
    state.counters["positions"] = static_cast<double>(drive.positions.size());
    state.counters["route_km"] = bRoute ? drive.dRouteLength / 1000.0 : 0.0;
}

void BM_MatchDriveNoRoute(benchmark::State& state)
{
    ReplayDrive(state, false);
}

void BM_MatchDriveWithRoute(benchmark::State& state)
{
    ReplayDrive(state, true);
}

BENCHMARK(BM_MatchDriveNoRoute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchDriveWithRoute)->Unit(benchmark::kMillisecond);

}  // namespace
