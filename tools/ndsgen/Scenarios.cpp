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
void MakeEmpty(MapSpec& spec)
{
    spec = MapSpec();
    nds::all::OverallMetadataTableRow metadata;
    metadata.dataModelVersion = DATA_MODEL_VERSION;
    spec.vecOverallMetadata.push_back(metadata);

    nds::all::NdsDatabaseSupplierTableRow supplier;
    supplier.ndsDbSupplierId = SUPPLIER_ID;
    supplier.ndsDbSupplierName = SUPPLIER_NAME;
    spec.vecSuppliers.push_back(supplier);

    nds::all::ProductDbTableRow product;
    product.uri = PRODUCT_FILE_NAME;
    spec.vecProductDbs.push_back(product);

    // Building-block ids equal their type values.
    AddBuildingBlock(spec, 0, "Shared data", BuildingBlockType::SHARED_DATA, "SHARED.NDS");
    AddBuildingBlock(spec, 1, "Basic map display", BuildingBlockType::BASIC_MAP_DISPLAY, "BMD.NDS");
    AddBuildingBlock(spec, 2, "Routing", BuildingBlockType::ROUTING, "ROUTING.NDS");
    AddBuildingBlock(spec, 21, "Landmark", BuildingBlockType::LANDMARK, "LANDMARK.NDS");
}

// The base tile with rows in the routing, BMD and landmark databases.
void AddBaseTile(MapSpec& spec)
{
    TileSpec tile;
    tile.dLon = 116.3;
    tile.dLat = 39.9;
    tile.cLevel = 13;
    tile.vecContents = {BuildingBlockType::ROUTING, BuildingBlockType::BASIC_MAP_DISPLAY,
                        BuildingBlockType::LANDMARK};
    spec.vecTiles.push_back(tile);
}

// The routing tiles of the network (RoadNetwork.h).
int AddRoads(const RoadNetwork& network, MapSpec& spec)
{
    std::string strError;
    return BuildRoutingTiles(network, spec, nullptr, strError);
}

// The map lines of the network's links and a few more (BmdWriter.h).
int AddBmd(const RoadNetwork& network, MapSpec& spec)
{
    std::string strError;
    return BuildBmdTiles(network, spec, strError);
}

}  // namespace

std::vector<std::string> ScenarioNames()
{
    return {"empty", "small", "grid", "full", "hostile", "demo"};
}

int MakeScenario(const std::string& strName, MapSpec& spec)
{
    MapSpec made;
    MakeEmpty(made);
    int result = 0;
    if (strName == "empty")
    {
    }
    else if (strName == "small")
    {
        AddBaseTile(made);
        result = AddRoads(SmallRoadNetwork(), made);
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
        if (result == 0)
            result = AddFullRules(made, strRuleError);
        result = result != 0 ? result : AddGridLanes(made);
        result = result != 0 ? result : AddBmd(RuleRoadNetwork(), made);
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
    if (result != 0)
        return -1;
    spec = made;
    return 0;
}

}  // namespace ndsgen
