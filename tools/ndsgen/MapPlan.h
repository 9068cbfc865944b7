#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "NDSReader/kit/nds/AttributeLayer.h"
#include "NDSReader/kit/nds/BuildingBlockType.h"
#include "NDSReader/kit/nds/LaneTile.h"
#include "NDSReader/kit/nds/ProductDatabase.h"
#include "NDSReader/kit/nds/RootDatabase.h"
#include "NDSReader/kit/nds/RoutingGeoTile.h"
#include "NDSReader/kit/nds/RoutingTile.h"
#include "tools/ndsgen/BmdPlan.h"
#include "tools/ndsgen/LandmarkPlan.h"

namespace ndsgen {

// Data model version the generator writes: NDS 2.5.3.1 as one byte per
// number.
constexpr std::uint32_t DATA_MODEL_VERSION = 0x02050301;
// Supplier the generator writes into the root database.
constexpr std::int8_t SUPPLIER_ID = 7;
constexpr const char* SUPPLIER_NAME = "TAVRIN map generator";
// File names of the product database (in the map directory) and of the
// building-block databases (in its PRODUCT directory).
constexpr const char* ROOT_FILE_NAME = "ROOT.NDS";
constexpr const char* PRODUCT_FILE_NAME = "PRODUCT.NDS";
constexpr const char* PRODUCT_DIRECTORY = "PRODUCT";
// The folder of the building-block databases below PRODUCT/; their uris
// name it.
constexpr const char* PRODUCT_FOLDER = "TAVRIN";

// A building-block database file written below PRODUCT/.
struct BuildingBlockFile
{
    std::string strFileName;  // path below PRODUCT/, e.g. "TAVRIN/ROUTING.NDS"
    nds::common::BuildingBlockType eType = nds::common::BuildingBlockType::SHARED_DATA;
};

// One tile of the map: a point inside it (degrees), its level and the kinds
// of building block that hold a row for it.
struct TilePlan
{
    double dLon = 0.0;
    double dLat = 0.0;
    signed char cLevel = 13;
    std::vector<nds::common::BuildingBlockType> vecContents;
};

// Everything the writer puts into a database set. The table rows are
// written as they are, so that a test can give the root and product tables
// any content (duplicate ids, odd uris); the files written are only those
// named by strProductFileName and vecFiles.
struct MapPlan
{
    std::vector<nds::all::OverallMetadataTableRow> vecOverallMetadata;
    std::vector<nds::all::NdsDatabaseSupplierTableRow> vecSuppliers;
    std::vector<nds::all::ProductDbTableRow> vecProductDbs;
    std::string strProductFileName = PRODUCT_FILE_NAME;
    std::vector<nds::all::BuildingBlockTableRow> vecBuildingBlocks;
    std::vector<nds::all::UrBuildingBlockVersionTableRow> vecUrVersions;
    std::vector<BuildingBlockFile> vecFiles;
    std::vector<TilePlan> vecTiles;
    // Routing tiles by packed tile id, written as they are (BuildRoutingTiles
    // fills them from a road network; a scenario may change them after). A
    // tile of vecTiles with ROUTING content and no record here gets an empty
    // routing tile.
    std::map<int, nds::routing::main::RoutingTile> mapRoutingTiles;
    // Damaged maps: the routing tile BLOB of these tiles is cut to that many
    // bytes after it is written.
    std::map<int, std::size_t> mapRoutingBlobSizes;
    // Lane tiles by packed tile id, written as they are (BuildLaneTiles fills
    // them); a tile of vecTiles with LANE content and no record here gets an
    // empty lane tile. Damaged maps: the lane tile BLOB of the tiles of
    // mapLaneBlobSizes is cut to that many bytes.
    std::map<int, nds::lane::main::LaneTile> mapLaneTiles;
    std::map<int, std::size_t> mapLaneBlobSizes;
    // Basic-map-display rows by packed tile id, written as they are
    // (BuildBmdTiles fills them from a road network). A tile of vecTiles with
    // BASIC_MAP_DISPLAY content and no record here gets a row without lines.
    std::map<int, BmdTilePlan> mapBmdTiles;
    // Landmark tiles by packed tile id (LandmarkWriter.h builds them).
    std::map<int, LandmarkTiles> mapLandmarkTiles;
    // The routingAuxTileTable rows by packed tile id, written as they are
    // (RoutingGeoBuilder.h fills them from a road network): the routing
    // geometry, the ADAS layer and the guidance layer. A routing tile
    // without an entry gets an empty geometry tile and empty layers.
    std::map<int, nds::routing::main::RoutingGeoTile> mapRoutingGeoTiles;
    std::map<int, nds::common::flexattr::attrmaps::AttributeLayer> mapAdasLayers;
    std::map<int, nds::common::flexattr::attrmaps::AttributeLayer> mapGuidanceLayers;
};

// Adds a building block to the product: its buildingBlockTable row, its
// urBuildingBlockVersionTable row (update region 1, version 1) and its file
// PRODUCT/TAVRIN/<strFileName>, the uri being "TAVRIN/<strFileName>".
void AddBuildingBlock(MapPlan& plan, short sId, const std::string& strName, nds::common::BuildingBlockType eType,
                      const std::string& strFileName);

}  // namespace ndsgen
