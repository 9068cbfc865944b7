#pragma once

// Runs the headless engine runner (tools/headless) as a child process on a
// program directory and reads what it prints.

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMPoint.h"
#include "tests/support/ProgramRoot.h"
#include "tests/support/TempDir.h"
#include "tools/ndsgen/RoadNetwork.h"

namespace headlessrun
{
struct Round
{
    unsigned int nPositions = 0, nMatched = 0, nValid = 0;
    long long llStopMS = 0;
    unsigned int nThreads = 0;  // after the stop
    long lRssKB = 0;
    unsigned int nThreadsBefore = 0;  // before the first start
};

struct PlannedRoute
{
    int iStatus = -1;
    unsigned int nLegs = 0, nPlaces = 0;
    double dLength = 0;
};

// Runs the runner (in strWorkDir when given) and reads its round lines (and
// route lines, when asked).
inline std::vector<Round> RunRunner(const std::string& strArgs, int& iExit, std::vector<PlannedRoute>* pRoutes = nullptr,
                                    const std::string& strWorkDir = std::string())
{
    const std::string strCommand = (strWorkDir.empty() ? std::string() : "cd '" + strWorkDir + "' && ") +
                                   std::string(HEADLESS_EXE) + " " + strArgs + " 2>/dev/null";
    std::vector<Round> vecRounds;
    FILE* pPipe = popen(strCommand.c_str(), "r");
    if (pPipe == nullptr)
        return vecRounds;
    char szLine[512];
    while (fgets(szLine, sizeof szLine, pPipe) != nullptr)
    {
        PlannedRoute route;
        int iRoute = 0;
        if (pRoutes != nullptr && std::sscanf(szLine, "route %d: status %d legs %u places %u length %lf", &iRoute,
                                              &route.iStatus, &route.nLegs, &route.nPlaces, &route.dLength) == 5)
            pRoutes->push_back(route);
        Round round;
        int iRound = 0, iChanged = 0;
        if (std::sscanf(szLine,
                        "round %d: positions %u matched %u valid %u route-changed %d stop-ms %lld threads %u rss-kb %ld "
                        "threads-before %u",
                        &iRound, &round.nPositions, &round.nMatched, &round.nValid, &iChanged, &round.llStopMS,
                        &round.nThreads, &round.lRssKB, &round.nThreadsBefore) == 9)
            vecRounds.push_back(round);
    }
    const int iStatus = pclose(pPipe);
    iExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    return vecRounds;
}

// A program directory: the shipped settings, the broker port closed, and
// the demo map when bMap.
inline void MakeRoot(const testsupport::TempDir& dir, bool bMap)
{
    testsupport::MakeProgramRoot(dir, bMap);
}

// The length of a polyline of degrees, metres.
inline double PathLength(const std::vector<CMPoint>& path)
{
    double dLength = 0;
    for (size_t i = 1; i < path.size(); ++i)
        dLength += path[i - 1].Distance(path[i]);
    return dLength;
}

// A positions file's text: nPositions positions 0.1 s apart along the path
// at dSpeed m/s (staying at its end once there), heading along the piece.
inline std::string PositionsAlong(const std::vector<CMPoint>& path, double dSpeed, int nPositions)
{
    const double dLength = PathLength(path);
    std::ostringstream drive;
    drive.precision(10);
    size_t nLeg = 1;
    double dDone = 0;  // metres before path[nLeg - 1]
    for (int i = 0; i < nPositions && path.size() >= 2; ++i)
    {
        const double dAt = std::min(dSpeed * i / 10.0, dLength);
        while (nLeg + 1 < path.size() && dAt > dDone + path[nLeg - 1].Distance(path[nLeg]))
        {
            dDone += path[nLeg - 1].Distance(path[nLeg]);
            ++nLeg;
        }
        const CMPoint& a = path[nLeg - 1];
        const CMPoint& b = path[nLeg];
        const double t = std::min(1.0, (dAt - dDone) / a.Distance(b));
        drive << a.getX() + (b.getX() - a.getX()) * t << ' ' << a.getY() + (b.getY() - a.getY()) * t << ' '
              << ToNDSAngle(CalcAngle(a, b)) << ' ' << dSpeed << "\n";
    }
    return drive.str();
}

// A place for --route: "lon,lat".
inline std::string PlaceText(const CMPoint& point)
{
    char szPlace[64];
    std::snprintf(szPlace, sizeof szPlace, "%.9f,%.9f", point.getX(), point.getY());
    return szPlace;
}

inline CMPoint NodeAt(const ndsgen::RoadNetwork& network, const std::string& strName)
{
    for (const ndsgen::RoadNode& node : network.vecNodes)
    {
        if (node.strName == strName)
            return CMPoint(node.dLon, node.dLat);
    }
    return CMPoint();
}
}  // namespace headlessrun
