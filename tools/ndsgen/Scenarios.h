#pragma once

#include <string>
#include <vector>

#include "tools/ndsgen/MapSpec.h"

namespace ndsgen {

// Names of the scenarios MakeScenario knows, in a fixed order.
std::vector<std::string> ScenarioNames();

// Fills spec (replacing its content) with the named scenario:
// - "empty": the root, product and building-block databases (shared,
//   routing, BMD, landmark) with all their tables and no tile;
// - "small": as "empty" plus one level-13 tile around 116.3 E, 39.9 N with
//   rows in the routing, BMD and landmark databases;
// - "demo": the map placed beside the program (for now "small").
// Returns 0; -1 for an unknown name (spec untouched).
int MakeScenario(const std::string& strName, MapSpec& spec);

}  // namespace ndsgen
