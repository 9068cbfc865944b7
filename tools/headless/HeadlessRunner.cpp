// tavrin_headless: runs the engine without a window, for tests and
// benchmarks. It starts the engine on a program directory (holding config/
// and map/), feeds vehicle positions to the matcher at 10 Hz (from a file or
// a straight simulated drive), optionally plans a route once the engine is
// up, runs for a number of seconds and stops; optionally several start/stop
// rounds in one process. Not installed.
//
//   tavrin_headless --root DIR [--positions FILE | --drive LON,LAT,HEADING,SPEED]
//                   [--route LON,LAT;LON,LAT[;LON,LAT...]] [--seconds N] [--rounds R]
//
// A positions file holds one position per line: "lon lat [heading [speed]]"
// in degrees, degrees clockwise from north and metres per second; blank lines
// and lines starting with '#' are skipped, a malformed line is reported and
// skipped. A route names its start, via places and destination in degrees;
// it is planned (recommended criterion) right after start-up, and the round
// prints what was published:
//   route R: status S legs L places P length M
// At the end of each round it prints one line:
//   round R: positions P matched M valid V route-changed C stop-ms T threads N rss-kb K threads-before B
// where N is the number of the process's threads once the engine has
// stopped (given up to 2 s to come down to the count before the first
// round, B) and K its resident memory.

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMCommon.h"
#include "Common/CMObservable.h"
#include "Common/log/CMLog.h"
#include "MapDisplay/MDInterface.h"
#include "MapDisplay/MEInterface.h"
#include "MapMatching/MMInterface.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCRouteCalculation.h"

namespace
{
struct Options
{
    std::string strRoot;
    std::string strPositions;
    bool bDrive = false;
    double dLon = 0, dLat = 0, dHeading = 0, dSpeed = 0;
    double dSeconds = 5;
    int iRounds = 1;
    std::vector<CMPoint> vecRoute;  // places of the route to plan; empty: none
};

struct Position
{
    double dLon = 0, dLat = 0, dHeading = 361, dSpeed = 0;
};

// Counts the matching results the matcher publishes.
class MatchCounter : public CMObserver
{
public:
    void Update(CMObservable* pObservable, void* pRecord) override
    {
        if (pObservable == nullptr || pRecord == nullptr || pObservable->GetType() != CM_OBSERVABLE_MM_RESULT)
            return;
        ++m_nMatched;
        if (static_cast<const _MM_MAP_MATCHING_RESULT*>(pRecord)->m_bValid)
            ++m_nValid;
    }
    std::atomic<unsigned int> m_nMatched{0};
    std::atomic<unsigned int> m_nValid{0};
};

// Keeps what the route service publishes last.
class RouteCounter : public CMObserver
{
public:
    void Update(CMObservable* pObservable, void* pRecord) override
    {
        if (pObservable == nullptr || pRecord == nullptr || pObservable->GetType() != CM_OBSERVABLE_RC_RESULT)
            return;
        const auto* pResult = static_cast<const RC_ROUT_CALCULATION_RESULT*>(pRecord);
        m_nLegs = pResult->m_vecResult.size();
        m_nPlaces = pResult->m_vecPlace.size();
        m_dLength = pResult->m_dLength;
    }
    size_t m_nLegs = 0;
    size_t m_nPlaces = 0;
    double m_dLength = 0;
};

std::string g_strExeFile;

void Usage()
{
    std::fprintf(stderr,
                 "usage: tavrin_headless --root DIR [--positions FILE | --drive LON,LAT,HEADING,SPEED]\n"
                 "                       [--route LON,LAT;LON,LAT[;LON,LAT...]] [--seconds N] [--rounds R]\n");
}

// "LON,LAT;LON,LAT[;...]": two places or more, each inside the map's box.
bool ParseRoute(const std::string& strValue, std::vector<CMPoint>& vecPlaces)
{
    vecPlaces.clear();
    std::istringstream places(strValue);
    std::string strPlace;
    while (std::getline(places, strPlace, ';'))
    {
        std::istringstream stream(strPlace);
        double dLon = 0, dLat = 0;
        char cSep = 0;
        if (!(stream >> dLon >> cSep >> dLat) || cSep != ',' || !stream.eof() || !IsValidCoord(dLon, dLat))
            return false;
        vecPlaces.emplace_back(dLon, dLat);
    }
    return vecPlaces.size() >= 2;
}

// Plans the route on the calling thread and prints what was published.
void PlanRoute(const std::vector<CMPoint>& vecRoute, int iRound)
{
    RouteCounter counter;
    RC_SubscribeRCResult(&counter);
    std::vector<RCPlace> vecPlaces;
    for (size_t i = 0; i < vecRoute.size(); ++i)
    {
        RCPlace place;
        place.m_uiType = i == 0 ? RC_PLACE_START : (i + 1 == vecRoute.size() ? RC_PLACE_DEST : RC_PLACE_VIA);
        place.m_stPoint = vecRoute[i];
        place.m_fHeading = 361.0f;
        vecPlaces.push_back(place);
    }
    RCCond cond;
    cond.m_uiCond = RC_COND_RECOMMEND;
    const int iStatus = RC_PlanRoute(vecPlaces, cond);
    GetSingleton4RouteCalculation()->Detach(&counter);
    std::cout.flush();
    std::printf("route %d: status %d legs %zu places %zu length %.2f\n", iRound, iStatus, counter.m_nLegs,
                counter.m_nPlaces, counter.m_dLength);
    std::fflush(stdout);
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string strArg = argv[i];
        if (i + 1 >= argc)
            return false;
        const std::string strValue = argv[++i];
        char* pEnd = nullptr;
        if (strArg == "--root")
            options.strRoot = strValue;
        else if (strArg == "--positions")
            options.strPositions = strValue;
        else if (strArg == "--drive")
        {
            char cSep1 = 0, cSep2 = 0, cSep3 = 0;
            std::istringstream stream(strValue);
            if (!(stream >> options.dLon >> cSep1 >> options.dLat >> cSep2 >> options.dHeading >> cSep3 >>
                  options.dSpeed) ||
                cSep1 != ',' || cSep2 != ',' || cSep3 != ',')
                return false;
            options.bDrive = true;
        }
        else if (strArg == "--route")
        {
            if (!ParseRoute(strValue, options.vecRoute))
                return false;
        }
        else if (strArg == "--seconds")
        {
            options.dSeconds = std::strtod(strValue.c_str(), &pEnd);
            if (*pEnd != '\0' || !(options.dSeconds >= 0) || options.dSeconds > 86400)
                return false;
        }
        else if (strArg == "--rounds")
        {
            options.iRounds = static_cast<int>(std::strtol(strValue.c_str(), &pEnd, 10));
            if (*pEnd != '\0' || options.iRounds < 1 || options.iRounds > 10000)
                return false;
        }
        else
            return false;
    }
    return !options.strRoot.empty() && !(options.bDrive && !options.strPositions.empty());
}

bool ReadPositions(const std::string& strFile, std::vector<Position>& vecPositions)
{
    std::ifstream file(strFile);
    if (!file)
    {
        std::fprintf(stderr, "tavrin_headless: cannot open %s\n", strFile.c_str());
        return false;
    }
    std::string strLine;
    int iLine = 0;
    while (std::getline(file, strLine))
    {
        ++iLine;
        const size_t nFirst = strLine.find_first_not_of(" \t\r");
        if (nFirst == std::string::npos || strLine[nFirst] == '#')
            continue;
        std::istringstream stream(strLine);
        Position position;
        if (!(stream >> position.dLon >> position.dLat) || !std::isfinite(position.dLon) ||
            !std::isfinite(position.dLat))
        {
            std::fprintf(stderr, "tavrin_headless: %s:%d: not a position; skipped\n", strFile.c_str(), iLine);
            continue;
        }
        if (stream >> position.dHeading)
            stream >> position.dSpeed;
        vecPositions.push_back(position);
    }
    return true;
}

// The position of a straight drive after dSeconds.
Position DrivePosition(const Options& options, double dSeconds)
{
    const double kMetresPerDegree = 111319.49;
    const double dDistance = options.dSpeed * dSeconds;
    const double dRad = options.dHeading * M_PI / 180.0;
    Position position;
    position.dLat = options.dLat + dDistance * std::cos(dRad) / kMetresPerDegree;
    position.dLon =
        options.dLon + dDistance * std::sin(dRad) / (kMetresPerDegree * std::cos(options.dLat * M_PI / 180.0));
    position.dHeading = options.dHeading;
    position.dSpeed = options.dSpeed;
    return position;
}

size_t CountThreads()
{
    size_t n = 0;
    if (DIR* pDir = opendir("/proc/self/task"))
    {
        while (dirent* pEntry = readdir(pDir))
            n += pEntry->d_name[0] != '.';
        closedir(pDir);
    }
    return n;
}

long ResidentKB()
{
    long lPages = 0, lResident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> lPages >> lResident;
    return lResident * (sysconf(_SC_PAGESIZE) / 1024);
}

size_t g_nBaseThreads = 0;

int64_t NowMS()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void RunRound(const Options& options, const std::vector<Position>& vecFile, int iRound)
{
    ME_Initialize();
    MatchCounter counter;
    MM_SubscribeMMResult(&counter);
    if (!options.vecRoute.empty())
        PlanRoute(options.vecRoute, iRound);

    const auto tStart = std::chrono::steady_clock::now();
    const int nSteps = static_cast<int>(options.dSeconds * 10);
    unsigned int nFed = 0;
    for (int i = 0; i < nSteps; ++i)
    {
        Position position;
        bool bHave = false;
        if (options.bDrive)
        {
            position = DrivePosition(options, i / 10.0);
            bHave = true;
        }
        else if (static_cast<size_t>(i) < vecFile.size())
        {
            position = vecFile[i];
            bHave = true;
        }
        if (bHave)
        {
            _MM_VEHICLE_POSITION stPosition;
            stPosition.m_stPoint = CMPoint(position.dLon, position.dLat);
            stPosition.m_stOriPoint = stPosition.m_stPoint;
            stPosition.m_fHeading = static_cast<float>(position.dHeading);
            stPosition.m_fSpeed = static_cast<float>(position.dSpeed);
            stPosition.m_llTimestamp = NowMS();
            MM_SetVehiclePosition(&stPosition);
            ++nFed;
        }
        std::this_thread::sleep_until(tStart + std::chrono::milliseconds(100 * (i + 1)));
    }

    const bool bRouteChanged = MD_IsRCResultChanged();
    const auto tStop = std::chrono::steady_clock::now();
    ME_Destroy();
    const long long llStopMS =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStop).count();
    // Threads of libraries (the MQTT client's) end on their own shortly
    // after the engine has let go of them.
    for (int i = 0; i < 200 && CountThreads() > g_nBaseThreads; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("round %d: positions %u matched %u valid %u route-changed %d stop-ms %lld threads %zu rss-kb %ld "
                "threads-before %zu\n",
                iRound, nFed, counter.m_nMatched.load(), counter.m_nValid.load(), bRouteChanged ? 1 : 0, llStopMS,
                CountThreads(), ResidentKB(), g_nBaseThreads);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        Usage();
        return 2;
    }
    std::vector<Position> vecFile;
    if (!options.strPositions.empty() && !ReadPositions(options.strPositions, vecFile))
        return 1;

    // As the program does: the root (made absolute) is the working
    // directory, so that what the logging set-up and the engine write by
    // relative names (log/) lands there; logging first (a missing properties
    // file leaves it unconfigured), and the engine finds config/ and map/
    // beside "its executable", the root.
    std::error_code error;
    const std::filesystem::path root = std::filesystem::absolute(options.strRoot, error).lexically_normal();
    if (error || chdir(root.c_str()) != 0)
    {
        std::fprintf(stderr, "tavrin_headless: no directory %s\n", options.strRoot.c_str());
        return 1;
    }
    options.strRoot = root.string();
    while (options.strRoot.size() > 1 && options.strRoot.back() == '/')
        options.strRoot.pop_back();
    InitLog4cplus(options.strRoot + "/logconfig.property");
    g_strExeFile = options.strRoot + "/TAVRIN_SDK";
    MEModuleCalls calls = MEDefaultModuleCalls();
    calls.CM_Initialize = [] { return CM_InitializeFor(g_strExeFile); };
    ME_SetModuleCalls(&calls);

    g_nBaseThreads = CountThreads();
    for (int i = 1; i <= options.iRounds; ++i)
        RunRound(options, vecFile, i);
    ShutdownLogger();
    return 0;
}
