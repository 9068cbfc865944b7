#pragma once

// A program directory beside which the engine (or the program) runs, made
// from the build's bin directory. The includer defines TAVRIN_BIN_DIR.

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

// The shipped settings and logging file, the map-update broker on a closed
// port, and the demo map (a link to the build's) when bMap, else an empty
// map folder.
inline void MakeProgramRoot(const TempDir& dir, bool bMap)
{
    namespace fs = std::filesystem;
    fs::copy(std::string(TAVRIN_BIN_DIR) + "/config", dir / "config", fs::copy_options::recursive);
    fs::copy_file(std::string(TAVRIN_BIN_DIR) + "/logconfig.property", dir / "logconfig.property");
    dir.WriteFile("config/mapsync.ini", "BrokerHost = 127.0.0.1\nBrokerPort = 1\n");
    if (bMap)
        fs::create_directory_symlink(std::string(TAVRIN_BIN_DIR) + "/map", dir / "map");
    else
        fs::create_directory(dir / "map");
}

}  // namespace testsupport
