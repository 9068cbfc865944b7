#pragma once

#include <functional>
#include <map>
#include <string>

#include "tests/support/TempDir.h"
#include "tools/ndsgen/MapPlan.h"

namespace testsupport {

// A temporary executable directory whose map/ folder holds a database set
// written in-process by the map generator. The constructor makes that
// directory the process's executable directory (SetExePath), so the map
// path store answers <dir>/map. Build it once per suite where the map is
// only read.
class NdsTestMap
{
public:
    using Tweak = std::function<void(ndsgen::MapPlan&)>;

    // Writes the scenario, first changed by tweak when given. Throws
    // std::runtime_error when the scenario is unknown or cannot be written.
    explicit NdsTestMap(const std::string& strScenario = "small", const Tweak& tweak = Tweak());

    const std::string& ExeDir() const { return m_dir.Path(); }
    // <exe dir>/map and <exe dir>/map/ROOT.NDS.
    std::string MapDir() const { return m_dir / "map"; }
    std::string RootPath() const { return MapDir() + "/ROOT.NDS"; }
    // <exe dir>/map/PRODUCT/TAVRIN/<file name>: where the generator puts
    // the building blocks.
    std::string BuildingBlockPath(const std::string& strFileName) const
    {
        return MapDir() + "/PRODUCT/TAVRIN/" + strFileName;
    }
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
};

// Every regular file below strDir: path relative to strDir -> content.
std::map<std::string, std::string> SnapshotFiles(const std::string& strDir);

// Writes a database set of the scenario (changed by tweak) into strDir.
// Throws std::runtime_error with the generator's reason on failure.
void WriteNdsMap(const std::string& strDir, const std::string& strScenario,
                 const NdsTestMap::Tweak& tweak = NdsTestMap::Tweak());

}  // namespace testsupport
