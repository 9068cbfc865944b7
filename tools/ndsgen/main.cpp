// ndsgen: writes an NDS-like database set of a named scenario.
//
//   ndsgen --scenario NAME --out DIR [--tiles N] [--density N] [--size N]
//
// --tiles sizes the "plain" scenario: N x N tiles of about 400 links;
// --density sets its links per tile (about N); --size the "city" scenario:
// N x N junctions.
//
// Exit status 0 when written, 1 when the map cannot be written, 2 for a
// wrong command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

int Usage()
{
    std::string names;
    for (const std::string& name : ndsgen::ScenarioNames())
        names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr,
                 "usage: ndsgen --scenario NAME --out DIR [--tiles N (plain: N x N tiles, 1 .. %d)] [--density N "
                 "(plain: about N links per tile, %d .. %d)] [--size N (city: N x N junctions, 2 .. %d)]\n"
                 "scenarios: %s\n",
                 ndsgen::MAX_PLAIN_TILES_PER_SIDE, ndsgen::MIN_PLAIN_LINKS_PER_TILE, ndsgen::MAX_PLAIN_LINKS_PER_TILE,
                 ndsgen::MAX_CITY_SIZE, names.c_str());
    return 2;
}

// A whole decimal number from iMin to iMax; otherwise says so on standard
// error and returns false.
bool ReadCount(const char* szOption, const char* szText, int iMin, int iMax, int& iValue)
{
    char* pEnd = nullptr;
    errno = 0;
    const long value = std::strtol(szText, &pEnd, 10);
    if (pEnd == szText || *pEnd != '\0' || errno != 0 || value < iMin || value > iMax)
    {
        std::fprintf(stderr, "ndsgen: %s takes a whole number from %d to %d, not \"%s\"\n", szOption, iMin, iMax,
                     szText);
        return false;
    }
    iValue = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string strScenario;
    std::string strOut;
    int iTiles = 0;
    int iDensity = 0;
    int iSize = 0;
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--scenario") == 0 && hasValue)
            strScenario = argv[++i];
        else if (std::strcmp(argv[i], "--out") == 0 && hasValue)
            strOut = argv[++i];
        else if (std::strcmp(argv[i], "--tiles") == 0 && hasValue)
        {
            if (!ReadCount("--tiles", argv[++i], 1, ndsgen::MAX_PLAIN_TILES_PER_SIDE, iTiles))
                return Usage();
        }
        else if (std::strcmp(argv[i], "--density") == 0 && hasValue)
        {
            if (!ReadCount("--density", argv[++i], ndsgen::MIN_PLAIN_LINKS_PER_TILE, ndsgen::MAX_PLAIN_LINKS_PER_TILE,
                           iDensity))
                return Usage();
        }
        else if (std::strcmp(argv[i], "--size") == 0 && hasValue)
        {
            if (!ReadCount("--size", argv[++i], 2, ndsgen::MAX_CITY_SIZE, iSize))
                return Usage();
        }
        else
            return Usage();
    }
    if (strScenario.empty() || strOut.empty() || ((iTiles != 0 || iDensity != 0) && strScenario != "plain") ||
        (iSize != 0 && strScenario != "city"))
        return Usage();

    ndsgen::MapPlan plan;
    int made = 0;
    if (iTiles != 0 || iDensity != 0)
    {
        iTiles = iTiles != 0 ? iTiles : ndsgen::PLAIN_TILES_PER_SIDE;
        iDensity = iDensity != 0 ? iDensity : ndsgen::PLAIN_LINKS_PER_TILE;
        std::string strError;
        if (!ndsgen::CheckPlainScenario(iTiles, iDensity, strError))
        {
            std::fprintf(stderr, "ndsgen: %s\n", strError.c_str());
            return Usage();
        }
        made = ndsgen::MakePlainScenario(iTiles, plan, iDensity);
    }
    else if (iSize != 0)
        made = ndsgen::MakeCityScenario(iSize, plan);
    else
        made = ndsgen::MakeScenario(strScenario, plan);
    if (made != 0)
    {
        std::fprintf(stderr, "ndsgen: unknown scenario \"%s\"\n", strScenario.c_str());
        return Usage();
    }
    std::string strError;
    if (ndsgen::WriteMap(plan, strOut, strError) != 0)
    {
        std::fprintf(stderr, "ndsgen: %s\n", strError.c_str());
        return 1;
    }
    return 0;
}
