/*
 * Turns a scenario name, or a size for the sized scenarios, into a filled MapPlan. Each build
 * starts from the shared tables in a local plan, adds road tiles and then the content that goes
 * with them, and assigns the result to the caller's plan only once the steps have returned 0. The
 * plain, city and levels scenarios differ only in their range check and road network and share one
 * build path. Failures reach the caller as -1.
 */
#include "tools/ndsgen/Scenarios.h"

#include "tools/ndsgen/LaneScenarios.h"
#include "tools/ndsgen/BmdWriter.h"
#include "tools/ndsgen/LandmarkScenarios.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/RoutingGeoBuilder.h"
#include "tools/ndsgen/RuleScenarios.h"

namespace ndsgen {

namespace {

using nds::common::BuildingBlockType;

// The root and product tables and the building blocks every scenario has.
void MakeEmpty(MapPlan& plan)
{
    // Drops whatever the plan held, so the rows pushed below do not pile up on earlier ones.
    plan = MapPlan();
    nds::all::OverallMetadataTableRow metadata;
    metadata.dataModelVersion = DATA_MODEL_VERSION;
    plan.vecOverallMetadata.push_back(metadata);

    nds::all::NdsDatabaseSupplierTableRow supplier;
    supplier.ndsDbSupplierId = SUPPLIER_ID;
    supplier.ndsDbSupplierName = SUPPLIER_NAME;
    plan.vecSuppliers.push_back(supplier);

    nds::all::ProductDbTableRow product;
    product.uri = PRODUCT_FILE_NAME;
    plan.vecProductDbs.push_back(product);

    // Building-block ids equal their type values.
    AddBuildingBlock(plan, 0, "Shared data", BuildingBlockType::SHARED_DATA, "SHARED.NDS");
    AddBuildingBlock(plan, 1, "Basic map display", BuildingBlockType::BASIC_MAP_DISPLAY, "BMD.NDS");
    AddBuildingBlock(plan, 2, "Routing", BuildingBlockType::ROUTING, "ROUTING.NDS");
    AddBuildingBlock(plan, 21, "Landmark", BuildingBlockType::LANDMARK, "LANDMARK.NDS");
}

// The base tile with rows in the routing, BMD and landmark databases.
void AddBaseTile(MapPlan& plan)
{
    TilePlan tile;
    tile.dLon = 116.3;
    tile.dLat = 39.9;
    tile.cLevel = 13;
    tile.vecContents = {BuildingBlockType::ROUTING, BuildingBlockType::BASIC_MAP_DISPLAY,
                        BuildingBlockType::LANDMARK};
    plan.vecTiles.push_back(tile);
}

// The routing tiles of the network (RoadNetwork.h).
int AddRoads(const RoadNetwork& network, MapPlan& plan)
{
    std::string strError;
    // The error text ends here; MakeScenario goes by the code alone.
    return BuildRoutingTiles(network, plan, nullptr, strError);
}

// The map lines of the network's links and a few more (BmdWriter.h).
int AddBmd(const RoadNetwork& network, MapPlan& plan)
{
    std::string strError;
    return BuildBmdTiles(network, plan, strError);
}

}  // namespace

std::vector<std::string> ScenarioNames()
{
    // Must match the branches of MakeScenario: the program's usage text prints this list, and a
    // name without a branch there gives -1.
    return {"empty", "small", "grid", "full", "hostile", "demo", "plain", "city", "levels", "levels30"};
}

int MakeScenario(const std::string& strName, MapPlan& plan)
{
    MapPlan made;
    MakeEmpty(made);
    int result = 0;
    // Nothing to add, but the branch is needed: without it the name would reach the final else and
    // be refused.
    if (strName == "empty")
    {
    }
    else if (strName == "small")
    {
        AddBaseTile(made);
        result = AddRoads(SmallRoadNetwork(), made);
        // The first nonzero result sticks: the conditional evaluates only the operand it picks, so
        // later steps do not run on a plan whose earlier step failed.
        result = result != 0 ? result : AddBmd(SmallRoadNetwork(), made);
        result = result != 0 ? result : AddRoutingGeometry(SmallRoadNetwork(), made, false);
    }
    else if (strName == "grid")
    {
        result = AddRoads(GridRoadNetwork(), made);
        result = result != 0 ? result : AddRoutingGeometry(GridRoadNetwork(), made, false);
    }
    else if (strName == "full")
    {
        // Every content kind the reader understands, on the grid's roads.
        AddBuildingBlock(made, 18, "Lane", BuildingBlockType::LANE, "LANE.NDS");
        result = AddRoads(GridRoadNetwork(), made);
        std::string strRuleError;
        // The rules step needs the routing tiles AddRoads has just put in the plan, so it is
        // skipped when that failed.
        if (result == 0)
            result = AddFullRules(made, strRuleError);
        result = result != 0 ? result : AddGridLanes(made);
        // From here on the network is RuleRoadNetwork, not the grid the roads began with, so that
        // map lines and geometry belong to the roads as they stand with the rules.
        result = result != 0 ? result : AddBmd(RuleRoadNetwork(), made);
        // The last argument is true just for "full" and "demo", the scenarios documented as having
        // the ADAS and guidance layers.
        result = result != 0 ? result : AddRoutingGeometry(RuleRoadNetwork(), made, true);
        result = result != 0 ? result : AddGridLandmarks(made);
    }
    else if (strName == "hostile")
    {
        std::string strError;
        result = AddHostileRouting(made, strError);
        result = result != 0 ? result : AddHostileLanes(made);
        result = result != 0 ? result : AddHostileRoutingGeometry(made);
    }
    else if (strName == "plain")
    {
        // The sized scenarios build a plan of their own and fill the caller's directly; the local
        // one is dropped.
        return MakePlainScenario(PLAIN_TILES_PER_SIDE, plan);
    }
    else if (strName == "city")
    {
        return MakeCityScenario(CITY_SIZE, plan);
    }
    else if (strName == "levels" || strName == "levels30")
    {
        return MakeLevelsScenario(strName == "levels" ? LEVELS_SPAN_KM : 30, plan);
    }
    else if (strName == "demo")
    {
        AddBaseTile(made);
        result = AddRoads(DemoRoadNetwork(), made);
        result = result != 0 ? result : AddDemoLanes(made);
        result = result != 0 ? result : AddBmd(DemoRoadNetwork(), made);
        result = result != 0 ? result : AddRoutingGeometry(DemoRoadNetwork(), made, true);
        result = result != 0 ? result : AddDemoLandmarks(made);
    }
    else
    {
        return -1;
    }
    // A failed step gives the same -1 as an unknown name, whatever code the step returned.
    if (result != 0)
        return -1;
    plan = made;
    return 0;
}

namespace {

// "empty" plus the network's routing tiles and geometry; plan untouched on
// failure.
int MakeRoadScenario(const RoadNetwork& network, MapPlan& plan)
{
    MapPlan made;
    MakeEmpty(made);
    int result = AddRoads(network, made);
    // Takes the same network object as the road tiles, so both describe the same links.
    result = result != 0 ? result : AddRoutingGeometry(network, made, false);
    if (result != 0)
        return -1;
    plan = std::move(made);
    return 0;
}

}  // namespace

bool CheckPlainScenario(int iTilesPerSide, int iLinksPerTile, std::string& strError)
{
    if (iTilesPerSide < 1 || iTilesPerSide > MAX_PLAIN_TILES_PER_SIDE)
    {
        strError = "tiles per side " + std::to_string(iTilesPerSide) + " outside 1 .. " +
                   std::to_string(MAX_PLAIN_TILES_PER_SIDE);
        return false;
    }
    if (iLinksPerTile < MIN_PLAIN_LINKS_PER_TILE || iLinksPerTile > MAX_PLAIN_LINKS_PER_TILE)
    {
        strError = "links per tile " + std::to_string(iLinksPerTile) + " outside " +
                   std::to_string(MIN_PLAIN_LINKS_PER_TILE) + " .. " + std::to_string(MAX_PLAIN_LINKS_PER_TILE);
        return false;
    }
    // Both factors can be in range and the product still too large: 100 x 100 tiles of 400 links
    // make exactly 4000000 and pass, while 401 links make 4010000 and fail.
    const long long llLinks = static_cast<long long>(iTilesPerSide) * iTilesPerSide * iLinksPerTile;
    if (llLinks > MAX_PLAIN_LINKS)
    {
        strError = std::to_string(iTilesPerSide) + " x " + std::to_string(iTilesPerSide) + " tiles of " +
                   std::to_string(iLinksPerTile) + " links make " + std::to_string(llLinks) + " links, more than " +
                   std::to_string(MAX_PLAIN_LINKS);
        return false;
    }
    return true;
}

int MakePlainScenario(int iTilesPerSide, MapPlan& plan, int iLinksPerTile)
{
    std::string strError;
    // Checked before the network is generated, so a refused size costs nothing; a caller that
    // wants the reason calls CheckPlainScenario itself.
    if (!CheckPlainScenario(iTilesPerSide, iLinksPerTile, strError))
        return -1;
    return MakeRoadScenario(PlainRoadNetwork(iTilesPerSide, iLinksPerTile), plan);
}

int MakeCityScenario(int iSize, MapPlan& plan)
{
    if (iSize < 2 || iSize > MAX_CITY_SIZE)
        return -1;
    return MakeRoadScenario(CityRoadNetwork(iSize), plan);
}

}  // namespace ndsgen

namespace ndsgen {

int MakeLevelsScenario(int iSpanKm, MapPlan& plan)
{
    // The scenario names pass 60 or 30 km, so this range matters only to direct callers.
    if (iSpanKm < 1 || iSpanKm > MAX_LEVELS_SPAN_KM)
        return -1;
    return MakeRoadScenario(LevelRoadNetwork(iSpanKm), plan);
}

}  // namespace ndsgen
