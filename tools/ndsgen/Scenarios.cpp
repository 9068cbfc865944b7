#include "tools/ndsgen/Scenarios.h"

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

void MakeSmall(MapSpec& spec)
{
    MakeEmpty(spec);
    TileSpec tile;
    tile.dLon = 116.3;
    tile.dLat = 39.9;
    tile.cLevel = 13;
    tile.vecContents = {BuildingBlockType::ROUTING, BuildingBlockType::BASIC_MAP_DISPLAY,
                        BuildingBlockType::LANDMARK};
    spec.vecTiles.push_back(tile);
}

}  // namespace

std::vector<std::string> ScenarioNames()
{
    return {"empty", "small", "demo"};
}

int MakeScenario(const std::string& strName, MapSpec& spec)
{
    if (strName == "empty")
        MakeEmpty(spec);
    else if (strName == "small" || strName == "demo")
        MakeSmall(spec);
    else
        return -1;
    return 0;
}

}  // namespace ndsgen
