/*
 * Registers one building-block file in a plan by appending matching entries to three of its
 * vectors, so the product tables and the files written agree on id, type and uri.
 */
#include "tools/ndsgen/MapPlan.h"

namespace ndsgen {

void AddBuildingBlock(MapPlan& plan, short sId, const std::string& strName, nds::common::BuildingBlockType eType,
                      const std::string& strFileName)
{
    nds::all::BuildingBlockTableRow block;
    block.buildingBlockId = sId;
    block.buildingBlockName = strName;
    block.buildingBlockType = eType;
    plan.vecBuildingBlocks.push_back(block);

    nds::all::UrBuildingBlockVersionTableRow version;
    version.urId = 1;
    version.versionId = 1;
    version.buildingBlockId = sId;
    version.uri = std::string(PRODUCT_FOLDER) + "/" + strFileName;
    plan.vecUrVersions.push_back(version);

    // The path is the uri itself, so table and file name match.
    plan.vecFiles.push_back(BuildingBlockFile{version.uri, eType});
}

}  // namespace ndsgen
