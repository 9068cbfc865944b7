#pragma once

// Runs the headless engine runner (tools/headless) as a child process on a
// program directory and reads what it prints.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
};

struct PlannedRoute
{
    int iStatus = -1;
    unsigned int nLegs = 0, nPlaces = 0;
    double dLength = 0;
};

// Runs the runner and reads its round lines (and route lines, when asked).
inline std::vector<Round> RunRunner(const std::string& strArgs, int& iExit, std::vector<PlannedRoute>* pRoutes = nullptr)
{
    const std::string strCommand = std::string(HEADLESS_EXE) + " " + strArgs + " 2>/dev/null";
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
                        "round %d: positions %u matched %u valid %u route-changed %d stop-ms %lld threads %u rss-kb %ld",
                        &iRound, &round.nPositions, &round.nMatched, &round.nValid, &iChanged, &round.llStopMS,
                        &round.nThreads, &round.lRssKB) == 8)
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
