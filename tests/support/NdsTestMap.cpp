/*
 * Builds generated map databases for tests and finds points of the demo road network. A scenario
 * fills a plan, the optional tweak edits it, and only then is the set written, so a tweak can
 * change anything the writer reads from the plan. A nonzero result of either generator step
 * becomes an exception.
 */
#include "tests/support/NdsTestMap.h"
#include "tests/support/DemoPlaces.h"

#include <filesystem>
#include <stdexcept>

#include "Common/CMPath.h"
#include <gtest/gtest.h>

#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace fs = std::filesystem;

namespace testsupport {

void WriteNdsMap(const std::string& strDir, const std::string& strScenario, const NdsTestMap::Tweak& tweak)
{
    ndsgen::MapPlan plan;
    if (ndsgen::MakeScenario(strScenario, plan) != 0)
        throw std::runtime_error("unknown map scenario " + strScenario);
    if (tweak)
        tweak(plan);
    std::string strError;
    if (ndsgen::WriteMap(plan, strDir, strError) != 0)
        throw std::runtime_error("cannot write the map: " + strError);
}

NdsTestMap::NdsTestMap(const std::string& strScenario, const Tweak& tweak)
{
    // Writing comes first: if it throws, the process's executable directory has not been changed.
    WriteNdsMap(MapDir(), strScenario, tweak);
    SetExePath(m_dir.Path().c_str());
}

std::map<std::string, std::string> SnapshotFiles(const std::string& strDir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(strDir))
    {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), strDir).string()] = ReadFileText(entry.path().string());
    }
    return files;
}

CMPoint DemoNodePoint(const std::string& strNode)
{
    for (const ndsgen::RoadNode& node : ndsgen::DemoRoadNetwork().vecNodes)
    {
        if (node.strName == strNode)
            return CMPoint(node.dLon, node.dLat);
    }
    // Marks the running test as failed but does not stop it; the caller goes on with a default
    // point.
    ADD_FAILURE() << "no node " << strNode;
    return CMPoint();
}

CMPoint DemoPointBetween(const std::string& strFrom, const std::string& strTo, double k)
{
    const CMPoint a = DemoNodePoint(strFrom);
    const CMPoint b = DemoNodePoint(strTo);
    // Linear in degrees: k = 0 gives strFrom, 1 gives strTo.
    return CMPoint(a.getX() + k * (b.getX() - a.getX()), a.getY() + k * (b.getY() - a.getY()));
}

}  // namespace testsupport
