#pragma once

#include <string>

#include "NDSReader/kit/nds/BuildingBlockType.h"

// One row of the product's building-block table.
struct BuildingBlockInfo
{
    short sBuildingBlockId = 0;
    std::string strName;
    nds::common::BuildingBlockType eType = nds::common::BuildingBlockType::SHARED_DATA;
};

// One row of the product's update-region building-block version table: the
// database file of a building block, a file name below the product directory.
struct UrBuildingBlockVersionInfo
{
    short sBuildingBlockId = 0;
    std::string strUri;
};
