// One active pass of the horizon provider on the demo town, without the
// worker's sleep, on one core: the hand-over of a new matching result, the
// take-over in the pass, the scene move (mostly within the same tiles, as a
// vehicle at 15 m/s does between passes) and the dispatch to the ADASIS v2
// and v3 builders, with a route of at least 10 km held. A second benchmark
// hands a new copy of the route in every pass (the deep copies of a new
// route). Reports the p50 and p99 of one pass (wall clock) in microseconds.
//
// The ADASIS v2 horizon alone (version 2): building it for a new 10 km route
// (the first pass of the route: list to 2000 m ahead, its frames queued), and
// one steady pass along the drive with positions matched beforehand by the
// real matcher (the vehicle located, the list extended, the locations that
// came within reach sent, POSITION).
//
// The ADASIS v3 provider alone, on the same route with a lane group (the
// street's lanes, the route in lane 0) on every link: a new path (the route
// model built, MakePath) plus the first cycle, with the envelopes and bytes
// they send; and one steady cycle along the matched drive (position,
// vehicle position, and the profile control and profiles when the window
// moves on). Envelopes are serialised as the publisher would, not sent.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HorizonProvider/HPHorizonProvider.h"
#include "HorizonProvider/HPRouteV3.h"
#include "HorizonProvider/HProvider_V3.h"
#include "HorizonProvider/ProcMessage.h"
#include "Common/CMTile.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMInterface.h"
#include "bench/DemoDrive.h"

namespace {

using benchdemo::Drive;
using benchdemo::World;

// The DBC file and hpconfig.ini with the given version in the demo world.
void Configure(unsigned int uiVersion)
{
    std::filesystem::copy_file(TAVRIN_DBC_FILE, World().Dir() + "/" + HP_DBC_FILE_NAME,
                               std::filesystem::copy_options::overwrite_existing);
    std::FILE* pConfig = std::fopen((World().Dir() + "/config/hpconfig.ini").c_str(), "w");
    if (pConfig != nullptr)
    {
        std::fprintf(pConfig, "AdasisVersion = %u\n", uiVersion);
        std::fclose(pConfig);
    }
}

void Passes(benchmark::State& state, bool bNewRouteEveryPass)
{
    const Drive& drive = World().GetDrive();
    // Version 1 on a map with lane data: both builders are called.
    Configure(1);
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

// The route with its places: from the first position to the end of its
// last link.
RC_ROUT_CALCULATION_RESULT* PlacedRoute()
{
    const Drive& drive = World().GetDrive();
    RC_ROUT_CALCULATION_RESULT* pRoute = drive.route.clone();
    pRoute->m_vecResult.front()->m_stStart.m_stPoint = drive.positions.front().m_stPoint;
    pRoute->m_vecResult.front()->m_stDest.m_uiType = RC_PLACE_DEST;
    return pRoute;
}

// The first positions of the drive matched by the real matcher.
const std::vector<_MM_MAP_MATCHING_RESULT>& MatchedDrive()
{
    static std::vector<_MM_MAP_MATCHING_RESULT> s_results;
    if (s_results.empty())
    {
        const benchdemo::QuietStdout quiet;
        MM_Initialize();
        const Drive& drive = World().GetDrive();
        for (size_t i = 0; i < std::min<size_t>(drive.positions.size(), 6000); ++i)
            s_results.push_back(MM_MapMatching(drive.positions[i].m_stPoint, drive.positions[i].m_fHeading, 13, false));
        MM_Destroy();
    }
    return s_results;
}

void BM_V2NewRouteHorizon(benchmark::State& state)
{
    Configure(2);
    const _MM_MAP_MATCHING_RESULT start = MatchedDrive().front();
    std::vector<double> vecMicros;
    size_t nFrames = 0;
    size_t nLocations = 0;
    {
        const benchdemo::QuietStdout quiet;
        std::unique_ptr<RC_ROUT_CALCULATION_RESULT> pRoute(PlacedRoute());
        std::unique_ptr<HPHorizonProvider> pProvider(new HPHorizonProvider());
        pProvider->Initialize(false);
        ProcMessage* pQueue = GetSingleton4ProcMessage();
        for (auto _ : state)
        {
            const auto begin = std::chrono::steady_clock::now();
            pProvider->UpdateRouteCalculationResult(pRoute.get());
            pProvider->UpdateMapMatchingResult(&start);
            pProvider->Run();
            const auto end = std::chrono::steady_clock::now();
            vecMicros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
            // Queued (a frame or two may have left already), held, and the
            // invalid STUB and POSITION sent directly.
            nFrames = pQueue->GetQueueSize() + pProvider->GetHeldFrames().size() + 2;
            nLocations = pProvider->GetLocations().size();
            pQueue->ClearQueue();
        }
        pRoute->clear();
    }
    std::sort(vecMicros.begin(), vecMicros.end());
    if (!vecMicros.empty())
        state.counters["p50_us"] = vecMicros[vecMicros.size() / 2];
    state.counters["frames"] = static_cast<double>(nFrames);
    state.counters["locations"] = static_cast<double>(nLocations);
}

void BM_V2SteadyPass(benchmark::State& state)
{
    Configure(2);
    const std::vector<_MM_MAP_MATCHING_RESULT>& results = MatchedDrive();
    std::vector<double> vecMicros;
    vecMicros.reserve(results.size() * 4);
    {
        const benchdemo::QuietStdout quiet;
        std::unique_ptr<RC_ROUT_CALCULATION_RESULT> pRoute(PlacedRoute());
        std::unique_ptr<HPHorizonProvider> pProvider(new HPHorizonProvider());
        pProvider->Initialize(false);
        ProcMessage* pQueue = GetSingleton4ProcMessage();
        for (auto _ : state)
        {
            pProvider->UpdateRouteCalculationResult(pRoute.get());
            pProvider->UpdateMapMatchingResult(&results.front());
            pProvider->Run();
            for (size_t i = 1; i < results.size(); ++i)
            {
                const auto begin = std::chrono::steady_clock::now();
                pProvider->UpdateMapMatchingResult(&results[i]);
                pProvider->Run();
                const auto end = std::chrono::steady_clock::now();
                vecMicros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
                if (pQueue->GetQueueSize() > 10000)
                    pQueue->ClearQueue();
            }
            pQueue->ClearQueue();
        }
        pRoute->clear();
    }
    std::sort(vecMicros.begin(), vecMicros.end());
    if (!vecMicros.empty())
    {
        state.counters["p50_us"] = vecMicros[vecMicros.size() / 2];
        state.counters["p99_us"] = vecMicros[vecMicros.size() * 99 / 100];
    }
    state.SetItemsProcessed(static_cast<int64_t>(vecMicros.size()));
}

// PlacedRoute with one lane group per link that has lanes in its direction
// of travel: the link's first lane section, the route in lane 0, the
// group's offset and length those of the link.
RC_ROUT_CALCULATION_RESULT* LaneRoute()
{
    RC_ROUT_CALCULATION_RESULT* pRoute = PlacedRoute();
    const benchdemo::QuietStdout quiet;
    DMMapScene* pScene = DM_AllocMapScene(MAP_APP_HP, 13, CMSize(4 * GetTileWidth(13), 4 * GetTileHeight(13)));
    // The scene spans the whole town.
    pScene->MoveTo(World().GetDrive().positions.front().m_stPoint);
    for (RCResultLink* pLink : pRoute->m_vecResult.front()->m_vecLink)
    {
        const MELink* pMapLink = pScene->FindLink(pLink->m_stKey.m_stKey);
        if (pMapLink == nullptr || pMapLink->GetPositiveLaneSections().empty())
            continue;
        const MELaneSection* pSection = pMapLink->GetPositiveLaneSections().front();
        if (pSection->GetLaneLinks().empty())
            continue;
        RCLaneGroupInfo group;
        group.m_stKey = pSection->GetKey();
        group.m_fOffset = pLink->m_fOffset;
        group.m_fLength = pLink->m_fLength;
        RCLaneInfo lane;
        lane.m_stKey = pSection->GetLaneLinks().front()->GetKey();
        lane.m_fLength = pLink->m_fLength;
        group.m_vecLaneInfo.push_back(lane);
        pLink->m_vecLaneGroup.push_back(group);
        pLink->m_ucDiffId = 0;  // one geo-line piece
        const CMLine* pShape = pMapLink->GetShapePoints();
        if (pShape->getNumPoints() > 0)
        {
            pLink->m_stHead = CMPoint(pShape->getX(0), pShape->getY(0));
            pLink->m_stTail = CMPoint(pShape->getX(pShape->getNumPoints() - 1), pShape->getY(pShape->getNumPoints() - 1));
        }
        pRoute->m_bLaneData = true;
    }
    DM_FreeMapScene(pScene);
    return pRoute;
}

// Counts the envelopes and their serialised bytes.
struct EnvelopeCount
{
    size_t nEnvelopes = 0;
    size_t nBytes = 0;
    std::string strBytes;
    void operator()(const adasis_v3::v3_MessageOnBus& envelope)
    {
        envelope.SerializeToString(&strBytes);
        ++nEnvelopes;
        nBytes += strBytes.size();
    }
};

void BM_V3NewPathAndFirstCycle(benchmark::State& state)
{
    const std::vector<_MM_MAP_MATCHING_RESULT>& results = MatchedDrive();
    std::vector<double> vecMicros;
    EnvelopeCount count;
    size_t nGroups = 0;
    {
        const benchdemo::QuietStdout quiet;
        std::unique_ptr<RC_ROUT_CALCULATION_RESULT> pRoute(LaneRoute());
        HProvider_V3 provider([&count](const adasis_v3::v3_MessageOnBus& envelope) { count(envelope); });
        for (auto _ : state)
        {
            count.nEnvelopes = 0;
            count.nBytes = 0;
            const auto begin = std::chrono::steady_clock::now();
            provider.Step(*pRoute, true, results.front());
            provider.Step(*pRoute, false, results.front());
            const auto end = std::chrono::steady_clock::now();
            vecMicros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        }
        std::map<unsigned, HPLaneGroupInfo> groups;
        provider.GetPathLaneGroup(groups);
        nGroups = groups.size();
        pRoute->clear();
        DeleteSingleton4HPRouteV3();
    }
    std::sort(vecMicros.begin(), vecMicros.end());
    if (!vecMicros.empty())
        state.counters["p50_us"] = vecMicros[vecMicros.size() / 2];
    state.counters["envelopes"] = static_cast<double>(count.nEnvelopes);
    state.counters["bytes"] = static_cast<double>(count.nBytes);
    state.counters["lane_groups"] = static_cast<double>(nGroups);
}

void BM_V3SteadyCycle(benchmark::State& state)
{
    const std::vector<_MM_MAP_MATCHING_RESULT>& results = MatchedDrive();
    std::vector<double> vecMicros;
    vecMicros.reserve(results.size() * 4);
    EnvelopeCount count;
    size_t nCycles = 0;
    {
        const benchdemo::QuietStdout quiet;
        std::unique_ptr<RC_ROUT_CALCULATION_RESULT> pRoute(LaneRoute());
        HProvider_V3 provider([&count](const adasis_v3::v3_MessageOnBus& envelope) { count(envelope); });
        for (auto _ : state)
        {
            provider.Step(*pRoute, true, results.front());
            count.nEnvelopes = 0;
            count.nBytes = 0;
            for (size_t i = 0; i < results.size(); ++i)
            {
                const auto begin = std::chrono::steady_clock::now();
                provider.Step(*pRoute, false, results[i]);
                const auto end = std::chrono::steady_clock::now();
                vecMicros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
            }
            nCycles = results.size();
        }
        pRoute->clear();
        DeleteSingleton4HPRouteV3();
    }
    std::sort(vecMicros.begin(), vecMicros.end());
    if (!vecMicros.empty())
    {
        state.counters["p50_us"] = vecMicros[vecMicros.size() / 2];
        state.counters["p99_us"] = vecMicros[vecMicros.size() * 99 / 100];
    }
    if (nCycles != 0)
    {
        state.counters["envelopes_per_cycle"] = static_cast<double>(count.nEnvelopes) / static_cast<double>(nCycles);
        state.counters["bytes_per_cycle"] = static_cast<double>(count.nBytes) / static_cast<double>(nCycles);
    }
    state.SetItemsProcessed(static_cast<int64_t>(vecMicros.size()));
}

BENCHMARK(BM_ActivePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_V2NewRouteHorizon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_V2SteadyPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActivePassWithNewRoute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_V3NewPathAndFirstCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_V3SteadyCycle)->Unit(benchmark::kMillisecond);

}  // namespace
