/*
 * Registers one building-block file in a MapSpec: a block row, a version row and a file entry,
 * tied together by the shared id, type and uri.
 */
#include "tools/ndsgen/MapSpec.h"

namespace ndsgen {

void AddBuildingBlock(MapSpec& spec, short sId, const std::string& strName, nds::common::BuildingBlockType eType,
                      const std::string& strFileName)
{
    nds::all::BuildingBlockTableRow block;
    block.buildingBlockId = sId;
    block.buildingBlockName = strName;
    block.buildingBlockType = eType;
    spec.vecBuildingBlocks.push_back(block);

    // The version row refers to the block row through buildingBlockId, so both take sId.
    nds::all::UrBuildingBlockVersionTableRow version;
    version.urId = 1;
    version.versionId = 1;
    version.buildingBlockId = sId;
    version.uri = std::string(PRODUCT_FOLDER) + "/" + strFileName;
    spec.vecUrVersions.push_back(version);

    spec.vecFiles.push_back(BuildingBlockFile{version.uri, eType});
}

}  // namespace ndsgen
