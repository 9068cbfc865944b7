// The matcher's cycle on a replayed drive: 10 Hz positions at 15 m/s along
// the demo town's streets (a snake over its three east-west streets, with a
// few metres of lateral wander), matched by MMMapMatching::Run without the
// worker's sleep, on one core. Reports positions per second of CPU time (a
// shared machine stretches wall time) and the p50 and p99 of one cycle (wall
// clock), without a route and with a route of at least 10 km held.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMPath.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

const double kStepM = 1.5;        // 15 m/s at 10 Hz
const size_t kPositions = 12000;  // per replay
const double kRouteM = 10000.0;

struct Drive
{
    std::vector<_MM_VEHICLE_POSITION> positions;
    RC_ROUT_CALCULATION_RESULT route;  // owns its legs
    double dRouteLength = 0;
};

// The demo map in a temporary executable directory, opened by the data
// manager; the drive along its town streets.
class DemoWorld
{
public:
    DemoWorld()
    {
        char szDir[] = "/tmp/tavrin-mmbench.XXXXXX";
        m_strDir = mkdtemp(szDir) != nullptr ? szDir : "/tmp/tavrin-mmbench";
        ndsgen::MapPlan plan;
        std::string strError;
        if (ndsgen::MakeScenario("demo", plan) != 0 || ndsgen::WriteMap(plan, m_strDir + "/map", strError) != 0)
            std::fprintf(stderr, "cannot write the demo map: %s\n", strError.c_str());
        std::filesystem::create_directories(m_strDir + "/config");
        std::FILE* pConfig = std::fopen((m_strDir + "/config/mmconfig.ini").c_str(), "w");
        if (pConfig != nullptr)
            std::fclose(pConfig);
        SetExePath(m_strDir.c_str());
        DM_Initialize();
        MakeDrive();
    }
    ~DemoWorld()
    {
        m_drive.route.clear();
        DM_Destroy();
        std::error_code ec;
        std::filesystem::remove_all(m_strDir, ec);
    }
    const Drive& GetDrive() const { return m_drive; }

private:
    void MakeDrive()
    {
        const ndsgen::RoadNetwork network = ndsgen::DemoRoadNetwork();
        ndsgen::MapPlan scratch;
        ndsgen::RoadNetworkIds ids;
        std::string strError;
        ndsgen::BuildRoutingTiles(network, scratch, &ids, strError);
        auto nodeAt = [&](const std::string& name) {
            for (const ndsgen::RoadNode& node : network.vecNodes)
            {
                if (node.strName == name)
                    return CMPoint(node.dLon, node.dLat);
            }
            return CMPoint();
        };
        // The snake: row 0 east, row 1 west, row 2 east, down column 3, row
        // 0 west back to the start.
        const std::vector<std::string> path = {"T00", "T10", "T20", "T30", "T31", "T21", "T11", "T01", "T02",
                                               "T12", "T22", "T32", "T31", "T30", "T20", "T10", "T00"};
        RCResult* pLeg = new RCResult();
        double dTravel = 0;
        size_t i = 0;
        while (m_drive.positions.size() < kPositions)
        {
            const std::string from = path[i % (path.size() - 1)];
            const std::string to = path[i % (path.size() - 1) + 1];
            ++i;
            const CMPoint a = nodeAt(from);
            const CMPoint b = nodeAt(to);
            const double dLength = a.Distance(b);
            const float fHeading = static_cast<float>(ToNDSAngle(CalcAngle(a, b)));
            if (m_drive.dRouteLength < kRouteM)
            {
                const ndsgen::RoadElementId& id = ids.mapLinks[from + to];
                RCResultLink* pLink = new RCResultLink();
                pLink->m_stKey = RC_LINK_KEY(GeoLineKey(id.iTileId, id.usIndex, 0), true);
                pLink->m_fOffset = static_cast<float>(m_drive.dRouteLength);
                pLink->m_fLength = static_cast<float>(dLength);
                pLeg->m_vecLink.push_back(pLink);
                m_drive.dRouteLength += dLength;
            }
            for (; dTravel < dLength && m_drive.positions.size() < kPositions; dTravel += kStepM)
            {
                const double t = dTravel / dLength;
                CMPoint onRoad(a.getX() + (b.getX() - a.getX()) * t, a.getY() + (b.getY() - a.getY()) * t);
                // Up to 3 m to either side, slowly.
                const double dWander = 3.0 * std::sin(static_cast<double>(m_drive.positions.size()) / 40.0);
                const double dLeft = CalcAngle(a, b) + (dWander >= 0 ? 90.0 : -90.0);
                const CMPoint point = GetNextPoint(onRoad, dLeft, std::fabs(dWander));
                _MM_VEHICLE_POSITION position;
                position.m_stPoint = point;
                position.m_stOriPoint = point;
                position.m_fSpeed = 15;
                position.m_fHeading = fHeading;
                position.m_iStatus = 4;
                m_drive.positions.push_back(position);
            }
            dTravel -= dLength;
        }
        pLeg->m_dLength = m_drive.dRouteLength;
        m_drive.route.m_vecResult.push_back(pLeg);
        m_drive.route.m_dLength = m_drive.dRouteLength;
        m_drive.route.m_uiStatus = RC_STATUS_SUCCESS;
    }

    std::string m_strDir;
    Drive m_drive;
};

DemoWorld& World()
{
    static DemoWorld s_world;
    return s_world;
}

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
    // Scene moves print a line each; keep them off the figures.
    std::fflush(stdout);
    const int iSavedOut = dup(STDOUT_FILENO);
    const int iNull = open("/dev/null", O_WRONLY);
    if (iNull >= 0)
        dup2(iNull, STDOUT_FILENO);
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
    std::fflush(stdout);
    if (iSavedOut >= 0)
        dup2(iSavedOut, STDOUT_FILENO);
    if (iNull >= 0)
        close(iNull);
    if (iSavedOut >= 0)
        close(iSavedOut);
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
