// The whole engine on the demo town, as the program runs it: start-up to the
// first horizon output (the first ADASIS v2 POSITION line the horizon
// provider logs for a planned route), and the process's CPU time per
// simulated second while positions arrive at 10 Hz along the route (map
// matching, the route service's checks, the horizon, the display module);
// and the idle engine's CPU time per second without CAN and with CAN used
// and a bus open (a socket pair standing in for SocketCAN), where only the
// workers' own waiting costs anything. Real time: each measured second is a second.
// A route that is not planned, or no horizon output within 50 positions
// (about 5 s), ends the run as an error with no counters.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMCommon.h"
#include "Common/CMGeoCalc.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/log/CMLog.h"
#include "MapDisplay/MEInterface.h"
#include "MapMatching/MMInterface.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCResult.h"
#include "bench/QuietStdout.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RoadScenarios.h"

namespace
{
namespace fs = std::filesystem;

std::string g_strExeFile;

// A program directory with the shipped settings, the demo map, the ADASIS
// v2 horizon and the broker port closed.
std::string MakeRoot()
{
    char szDir[] = "/tmp/tavrin-enginebench.XXXXXX";
    const std::string strDir = mkdtemp(szDir) != nullptr ? szDir : "/tmp/tavrin-enginebench";
    fs::copy(std::string(TAVRIN_BIN_DIR) + "/config", strDir + "/config", fs::copy_options::recursive);
    fs::copy_file(std::string(TAVRIN_BIN_DIR) + "/logconfig.property", strDir + "/logconfig.property");
    fs::copy_file(std::string(TAVRIN_BIN_DIR) + "/" + TAVRIN_DBC_NAME, strDir + "/" + TAVRIN_DBC_NAME);
    fs::create_directory_symlink(std::string(TAVRIN_BIN_DIR) + "/map", strDir + "/map");
    std::ofstream(strDir + "/config/mapsync.ini") << "BrokerHost = 127.0.0.1\nBrokerPort = 1\n";
    std::ofstream(strDir + "/config/hpconfig.ini") << "AdasisVersion = 2\n";
    return strDir;
}

CMPoint NodeAt(const ndsgen::RoadNetwork& network, const std::string& strName)
{
    for (const ndsgen::RoadNode& node : network.vecNodes)
        if (node.strName == strName)
            return CMPoint(node.dLon, node.dLat);
    return CMPoint();
}

// Positions at 10 Hz, 12 m/s, east along the town's first street and back.
std::vector<_MM_VEHICLE_POSITION> Drive(const CMPoint& a, const CMPoint& b, size_t nPositions)
{
    std::vector<_MM_VEHICLE_POSITION> positions;
    const double dLength = a.Distance(b);
    for (size_t i = 0; i < nPositions; ++i)
    {
        double dAt = std::fmod(1.2 * static_cast<double>(i), 2 * dLength);
        const bool bBack = dAt > dLength;
        if (bBack)
            dAt = 2 * dLength - dAt;
        const double t = dAt / dLength;
        _MM_VEHICLE_POSITION position;
        position.m_stPoint = CMPoint(a.getX() + (b.getX() - a.getX()) * t, a.getY() + (b.getY() - a.getY()) * t);
        position.m_stOriPoint = position.m_stPoint;
        position.m_fHeading = static_cast<float>(ToNDSAngle(bBack ? CalcAngle(b, a) : CalcAngle(a, b)));
        position.m_fSpeed = 12;
        position.m_iStatus = 4;
        positions.push_back(position);
    }
    return positions;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The size of the first POSITION log under strDir/log, 0 when none.
std::uintmax_t PositionLogSize(const std::string& strDir)
{
    std::error_code error;
    for (fs::directory_iterator it(strDir + "/log", error), end; !error && it != end; it.increment(error))
    {
        const fs::path log = it->path() / "position.log";
        if (fs::exists(log, error))
            return fs::file_size(log, error);
    }
    return 0;
}

// Enters the program directory as the program does (relative log files land
// beside it), starts its logging and points the engine's start at it; the
// directory that was current before.
fs::path EnterProgramDirectory(const std::string& strDir)
{
    const fs::path previous = fs::current_path();
    fs::current_path(strDir);
    InitLog4cplus(strDir + "/logconfig.property");
    g_strExeFile = strDir + "/TAVRIN_SDK";
    MEModuleCalls calls = MEDefaultModuleCalls();
    calls.CM_Initialize = [] { return CM_InitializeFor(g_strExeFile); };
    ME_SetModuleCalls(&calls);
    return previous;
}

void Engine(benchmark::State& state)
{
    const std::string strDir = MakeRoot();
    const fs::path previous = EnterProgramDirectory(strDir);

    const ndsgen::RoadNetwork network = ndsgen::DemoRoadNetwork();
    const CMPoint a = NodeAt(network, "T00");
    const CMPoint b = NodeAt(network, "T30");
    const int iSeconds = static_cast<int>(state.range(0));
    const std::vector<_MM_VEHICLE_POSITION> positions = Drive(a, b, static_cast<size_t>(iSeconds) * 10 + 50);
    double dStartMs = 0, dCpuPerSecond = 0;
    bool bFailed = false;
    for (auto _ : state)
    {
        const benchdemo::QuietStdout quiet;
        const auto tStart = std::chrono::steady_clock::now();
        ME_Initialize();
        std::vector<RCPlace> places(2);
        places[0].m_uiType = RC_PLACE_START;
        places[0].m_stPoint = a;
        places[0].m_fHeading = 361.0f;
        places[1].m_uiType = RC_PLACE_DEST;
        places[1].m_stPoint = b;
        RCCond cond;
        cond.m_uiCond = RC_COND_RECOMMEND;
        const int iStatus = RC_PlanRoute(places, cond);
        // Positions until the first horizon output, then the measured run.
        size_t i = 0;
        auto feed = [&] {
            _MM_VEHICLE_POSITION position = positions[i % positions.size()];
            position.m_llTimestamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count();
            MM_SetVehiclePosition(&position);
            ++i;
        };
        auto tNext = tStart;
        while (PositionLogSize(strDir) == 0 && i < 50)
        {
            feed();
            for (int k = 0; k < 100 && PositionLogSize(strDir) == 0; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        dStartMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tStart).count();
        // A failed plan or a horizon that never came is no start-up time.
        std::string strFailure;
        if (iStatus != RC_STATUS_SUCCESS)
            strFailure = "route not planned (status " + std::to_string(iStatus) + ")";
        else if (PositionLogSize(strDir) == 0)
            strFailure = "no horizon output after " + std::to_string(i) + " positions";
        if (!strFailure.empty())
        {
            ME_Destroy();
            bFailed = true;
            state.SkipWithError(strFailure.c_str());
            break;
        }
        const double dCpu0 = CpuSeconds();
        tNext = std::chrono::steady_clock::now();
        for (int k = 0; k < iSeconds * 10; ++k)
        {
            feed();
            tNext += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(tNext);
        }
        dCpuPerSecond = (CpuSeconds() - dCpu0) / iSeconds;
        ME_Destroy();
    }
    ME_SetModuleCalls(nullptr);
    ShutdownLogger();
    if (!bFailed)
    {
        state.counters["startup_to_first_horizon_ms"] = dStartMs;
        state.counters["cpu_pct_of_one_core"] = 100.0 * dCpuPerSecond;
    }
    fs::current_path(previous);
    std::error_code error;
    fs::remove_all(strDir, error);
}
BENCHMARK(Engine)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The idle engine, no route and no position, with CAN unused (second
// argument 0) or used (1: CanUsed=1 and the bus open on one end of a socket
// pair, so that the CAN sender runs): the workers wait. CPU share of one
// core over the measured seconds (the first argument); the difference of
// the two is what the CAN side costs.
void EngineIdle(benchmark::State& state)
{
    const std::string strDir = MakeRoot();
    const bool bCan = state.range(1) != 0;
    if (bCan)
    {
        std::ifstream shipped(strDir + "/config/hmiconfig.ini");
        const std::string strSettings((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
        std::ofstream(strDir + "/config/hmiconfig.ini") << strSettings << "\nCanUsed=1\n";
    }
    const fs::path previous = EnterProgramDirectory(strDir);
    const int iSeconds = static_cast<int>(state.range(0));
    double dCpuPerSecond = 0;
    for (auto _ : state)
    {
        const benchdemo::QuietStdout quiet;
        int fds[2] = {-1, -1};
        if (bCan && socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0)
        {
            state.SkipWithError("no socket pair");
            break;
        }
        ME_Initialize();
        if (bCan)
            GetSingleton4CommonCan()->zevra_AttachCAN(fds[0]);  // the engine closes it
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double dCpu0 = CpuSeconds();
        const auto tStart = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(iSeconds));
        dCpuPerSecond = (CpuSeconds() - dCpu0) /
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
        ME_Destroy();
        if (bCan)
            close(fds[1]);
    }
    ME_SetModuleCalls(nullptr);
    ShutdownLogger();
    state.counters["cpu_pct_of_one_core"] = 100.0 * dCpuPerSecond;
    fs::current_path(previous);
    std::error_code error;
    fs::remove_all(strDir, error);
}
BENCHMARK(EngineIdle)
    ->ArgNames({"seconds", "can"})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
