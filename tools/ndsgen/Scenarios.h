#pragma once

#include <string>
#include <vector>

#include "tools/ndsgen/MapPlan.h"

namespace ndsgen {

// Names of the scenarios MakeScenario knows, in a fixed order.
std::vector<std::string> ScenarioNames();

// Fills plan (replacing its content) with the named scenario; the road
// networks are in RoadScenarios.h, their geometry (every scenario with
// roads), the links' references to their map lines (every scenario with BMD
// tiles) and the attribute layers in RoutingGeoBuilder.h:
// - "empty": the root, product and building-block databases (shared,
//   routing, BMD, landmark) with all their tables and no tile;
// - "small": as "empty" plus one level-13 tile around 116.3 E, 39.9 N with
//   rows in the routing, BMD and landmark databases; its routing tile holds
//   the small road network, its BMD tile the network's map lines;
// - "grid": as "empty" plus the routing tiles of the 5 x 5 tile grid network
//   (links crossing tile borders, a coarser level with up and down links);
// - "full": "grid" plus the grid's map lines (BMD tiles), a lane building
//   block and the ADAS and guidance layers; grows into every content kind
//   the reader understands (rules, ADAS and guidance attributes, BMD lines,
//   lanes, landmarks); its routing tiles and geometry are those of
//   RuleRoadNetwork with the turn rules and intermediate down links of
//   AddFullRules (RuleScenarios.h), its lanes those of the grid
//   (LaneScenarios.h), its landmarks those of AddGridLandmarks
//   (LandmarkScenarios.h);
// - "hostile": "grid" with damaged routing tiles: a connected link and an up
//   link naming external tile indexes outside the external tile-id list,
//   crossed-tile and down-link indexes outside it, repeated link-to-tile and
//   up-link entries, counts above the entries held, and the routing tile of
//   N44's tile cut to 40 bytes; damaged lane tiles (LaneScenarios.h); the
//   grid's geometry and attribute layers with the faults of
//   AddHostileRoutingGeo in N22's tile;
// - "demo": the map placed beside the program: the base tile of "small"
//   with the demo road network (town, motorway, ramps, coarser level), its
//   lanes, map lines and landmarks (AddDemoLandmarks) and the ADAS and
//   guidance layers.
// - "plain": as "empty" plus the routing tiles and geometry of the plain
//   road lattice (PlainRoadNetwork) over PLAIN_TILES_PER_SIDE x
//   PLAIN_TILES_PER_SIDE tiles of about PLAIN_LINKS_PER_TILE (400) links
//   each.
// - "city": as "empty" plus the routing tiles and geometry of the city
//   street grid (CityRoadNetwork) of CITY_SIZE x CITY_SIZE junctions.
// - "levels": as "empty" plus the routing tiles and geometry of two towns
//   LEVELS_SPAN_KM km apart joined by a motorway with links on levels 10, 8
//   and 6 (LevelRoadNetwork); "levels30" the same 30 km apart.
// Returns 0; -1 for an unknown name (plan untouched).
int MakeScenario(const std::string& strName, MapPlan& plan);

// The "plain" scenario over iTilesPerSide x iTilesPerSide tiles (1 ..
// MAX_PLAIN_TILES_PER_SIDE; 50 gives a million links) of about
// iLinksPerTile links each (MIN_PLAIN_LINKS_PER_TILE ..
// MAX_PLAIN_LINKS_PER_TILE; the lattice of PlainRoadNetwork), at most
// MAX_PLAIN_LINKS links in all (tiles times links per tile). Returns 0; -1
// for a size or density outside those ranges (plan untouched). The default
// density writes the same map as the scenario "plain" of that size.
constexpr int PLAIN_TILES_PER_SIDE = 3;
constexpr int MAX_PLAIN_TILES_PER_SIDE = 100;
constexpr int PLAIN_LINKS_PER_TILE = 400;
constexpr int MIN_PLAIN_LINKS_PER_TILE = 4;
constexpr int MAX_PLAIN_LINKS_PER_TILE = 10000;
constexpr long long MAX_PLAIN_LINKS = 4000000;
int MakePlainScenario(int iTilesPerSide, MapPlan& plan, int iLinksPerTile = PLAIN_LINKS_PER_TILE);

// Whether MakePlainScenario takes the size and density; otherwise strError
// says which value is outside its range.
bool CheckPlainScenario(int iTilesPerSide, int iLinksPerTile, std::string& strError);

// The "city" scenario with iSize x iSize junctions (2 .. MAX_CITY_SIZE; 700
// gives about a million links). Returns 0; -1 for a size outside that range
// (plan untouched).
constexpr int CITY_SIZE = 20;
constexpr int MAX_CITY_SIZE = 1000;
int MakeCityScenario(int iSize, MapPlan& plan);

// The "levels" scenario with the towns iSpanKm km apart (1 ..
// MAX_LEVELS_SPAN_KM). Returns 0; -1 for a span outside that range (plan
// untouched).
constexpr int LEVELS_SPAN_KM = 60;
constexpr int MAX_LEVELS_SPAN_KM = 1000;
int MakeLevelsScenario(int iSpanKm, MapPlan& plan);

}  // namespace ndsgen
