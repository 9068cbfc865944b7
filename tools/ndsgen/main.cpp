// ndsgen: writes an NDS-like database set of a named scenario.
//
//   ndsgen --scenario NAME --out DIR
//
// Exit status 0 when written, 1 when the map cannot be written, 2 for a
// wrong command line.
#include <cstdio>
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
    std::fprintf(stderr, "usage: ndsgen --scenario NAME --out DIR\nscenarios: %s\n", names.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string strScenario;
    std::string strOut;
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--scenario") == 0 && hasValue)
            strScenario = argv[++i];
        else if (std::strcmp(argv[i], "--out") == 0 && hasValue)
            strOut = argv[++i];
        else
            return Usage();
    }
    if (strScenario.empty() || strOut.empty())
        return Usage();

    ndsgen::MapPlan plan;
    if (ndsgen::MakeScenario(strScenario, plan) != 0)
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
