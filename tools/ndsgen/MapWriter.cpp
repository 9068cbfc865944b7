/*
 * Turns a map plan into a set of SQLite files: the root database, the product database and one
 * database per entry of vecFiles. WriteMap first lets Validate check the plan and give the tiles
 * their packed ids, then runs WriteDatabase for one file after another with a callback that fills
 * the tables; WriteBuildingBlock picks that callback by block type. The files grow under temporary
 * names and are renamed only after the last one is closed, so an error during writing leaves the
 * files of an existing map as they were.
 */
#include "tools/ndsgen/MapWriter.h"

#include "NDSReader/kit/nds/MapPath.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>

#include "Common/CMPoint.h"
#include "Common/CMTile.h"
#include "NDSReader/kit/datascript/BlobCodec.h"
#include "NDSReader/kit/datascript/DataScriptException.h"
#include "NDSReader/kit/nds/BmdDatabase.h"
#include "NDSReader/kit/nds/LandmarkDatabase.h"
#include "NDSReader/kit/nds/LaneDatabase.h"
#include "NDSReader/kit/nds/ProductDatabase.h"
#include "NDSReader/kit/nds/RootDatabase.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"
#include "NDSReader/kit/nds/SharedDatabase.h"
#include "tools/ndsgen/LaneWriter.h"
#include "tools/ndsgen/BmdWriter.h"
#include "tools/ndsgen/LandmarkWriter.h"
#include "tools/ndsgen/RoutingWriter.h"

namespace fs = std::filesystem;

namespace ndsgen {

namespace {

using nds::common::BuildingBlockType;

// Marks our files: "TVNS" as the SQLite application id, the BLOB format
// version as the user version.
constexpr const char* APPLICATION_ID_PRAGMA = "PRAGMA application_id = 1414942291";

// A tile of the plan with its packed id. pPlan points into MapPlan::vecTiles, so the plan must
// outlive it and its vector must not change meanwhile.
struct PlacedTile
{
    int iTileId;
    const TilePlan* pPlan;
};

bool HasContent(const TilePlan& tile, BuildingBlockType eType)
{
    return std::find(tile.vecContents.begin(), tile.vecContents.end(), eType) != tile.vecContents.end();
}

// The ids keep the order of vecTiles, not numeric order; they are distinct because Validate
// refuses a second tile with the same id.
std::vector<int> TileIdsWith(const std::vector<PlacedTile>& tiles, BuildingBlockType eType)
{
    std::vector<int> ids;
    for (const PlacedTile& tile : tiles)
    {
        if (HasContent(*tile.pPlan, eType))
            ids.push_back(tile.iTileId);
    }
    return ids;
}

// Creates strTempPath afresh with the settings every file shares, lets fill
// create and fill the tables in one transaction and closes the file.
template <class Db>
void WriteDatabase(const std::string& strTempPath, const std::function<void(Db&)>& fill)
{
    std::error_code ec;
    // The error code overload keeps a missing file from throwing; there is normally nothing to
    // remove.
    fs::remove(strTempPath, ec);
    // SQLite finds a rollback journal by the database's name, so one left by an interrupted run
    // could otherwise be applied to the new file.
    fs::remove(strTempPath + "-journal", ec);
    Db db;
    db.open(strTempPath, datascript::DB_ACCESS_CREATE);
    // Has to come before the first write: SQLite fixes the page size when the file gets its first
    // page, and setting the application id below is already a write.
    db.executeUpdate("PRAGMA page_size = 4096");
    db.executeUpdate("PRAGMA journal_mode = DELETE");
    db.executeUpdate(APPLICATION_ID_PRAGMA);
    db.executeUpdate("PRAGMA user_version = " + std::to_string(datascript::BLOB_FORMAT_VERSION));
    db.executeUpdate("BEGIN");
    db.createSchema();
    // An exception from here skips COMMIT and goes up to WriteMap, which deletes the temporary
    // file.
    fill(db);
    db.executeUpdate("COMMIT");
    db.close();
}

// Writes one building-block database with the tiles that list eType among their contents. Two
// files of the same type get the same tiles, since the choice depends on the type alone.
void WriteBuildingBlock(const std::string& strTempPath, BuildingBlockType eType, const std::vector<PlacedTile>& tiles,
                        const MapPlan& plan)
{
    const std::vector<int> ids = TileIdsWith(tiles, eType);
    switch (eType)
    {
    case BuildingBlockType::ROUTING:
        WriteDatabase<nds::all::RoutingDatabase>(
            strTempPath, [&](nds::all::RoutingDatabase& db) { WriteRoutingTables(db, ids, plan); });
        break;
    case BuildingBlockType::BASIC_MAP_DISPLAY:
        WriteDatabase<nds::all::BmdDatabase>(
            strTempPath, [&](nds::all::BmdDatabase& db) { WriteBmdTables(db, ids, plan); });
        break;
    case BuildingBlockType::LANDMARK:
        WriteDatabase<nds::all::LandmarkDatabase>(
            strTempPath, [&](nds::all::LandmarkDatabase& db) { WriteLandmarkTables(db, ids, plan); });
        break;
    case BuildingBlockType::LANE:
        WriteDatabase<nds::all::LaneDatabase>(strTempPath, [&](nds::all::LaneDatabase& db) {
            WriteLaneTables(db, ids, plan);
        });
        break;
    default:
        // Shared data and kinds the reader does not read: no tables.
        WriteDatabase<nds::all::SharedDatabase>(strTempPath, [](nds::all::SharedDatabase&) {});
        break;
    }
}

// Checks the plan and places its tiles. Returns false with the reason.
bool Validate(const MapPlan& plan, std::vector<PlacedTile>& tiles, std::string& strError)
{
    if (!nds::IsSafeMapPath(plan.strProductFileName))
    {
        strError = "product database file name \"" + plan.strProductFileName + "\" is not a path inside the map";
        return false;
    }
    std::set<std::string> names;
    for (const BuildingBlockFile& file : plan.vecFiles)
    {
        if (!nds::IsSafeMapPath(file.strFileName))
        {
            strError = "building-block file name \"" + file.strFileName + "\" is not a path inside the map";
            return false;
        }
        // Two equal names would share one temporary path, and the second database would replace
        // the first.
        if (!names.insert(file.strFileName).second)
        {
            strError = "building-block file name \"" + file.strFileName + "\" is given twice";
            return false;
        }
    }
    for (const auto& entry : plan.mapRoutingTiles)
    {
        const signed char level = GetLevelViaTileId(entry.first);
        CMPoint centre = CMTile(entry.first).Center();
        centre.NDS2WGS();
        // An id counts as a tile only if it survives a round trip: the centre computed from it
        // must lie in a tile with the same id at the same level. That comparison needs the centre
        // in NDS units, the range check needs it in degrees, hence the converted copy.
        if (GetTileIdViaCoord(CMTile(entry.first).Center(), level) != entry.first || !IsValidCoord(centre))
        {
            strError = "routing tile " + std::to_string(entry.first) +
                       " is no tile inside longitude 73.66 .. 135.05, latitude 3.86 .. 53.55";
            return false;
        }
    }
    if (!ValidateLaneTiles(plan, strError))
        return false;
    std::set<int> ids;
    for (const TilePlan& tile : plan.vecTiles)
    {
        if (!IsValidCoord(tile.dLon, tile.dLat))
        {
            strError = "tile point (" + std::to_string(tile.dLon) + ", " + std::to_string(tile.dLat) +
                       ") is outside longitude 73.66 .. 135.05, latitude 3.86 .. 53.55";
            return false;
        }
        // The level is checked before GetTileId uses it. In the message std::to_string promotes
        // the signed char to int, so it prints as a number.
        if (tile.cLevel < 0 || tile.cLevel > 15)
        {
            strError = "tile level " + std::to_string(tile.cLevel) + " is outside 0 .. 15";
            return false;
        }
        CMPoint point(tile.dLon, tile.dLat);
        point.WGS2NDS();
        const int id = point.GetTileId(tile.cLevel);
        // Two different points inside one tile at one level give the same id and are refused here,
        // as the id identifies the tile's row.
        if (!ids.insert(id).second)
        {
            strError = "two tiles with id " + std::to_string(id);
            return false;
        }
        // The loop variable is a reference, so this is the address of the plan's own element and
        // not of a copy.
        tiles.push_back(PlacedTile{id, &tile});
    }
    return true;
}

}  // namespace

int WriteMap(const MapPlan& plan, const std::string& strDir, std::string& strError)
{
    std::vector<PlacedTile> tiles;
    if (!Validate(plan, tiles, strError))
        return -1;

    // Final path -> temporary path, renamed once every file is complete.
    std::vector<std::pair<std::string, std::string>> files;
    // Notes the path before the database is opened, so that the cleanup below also finds a
    // half-written file. The name is returned by value, because a reference into the vector would
    // dangle once it grows.
    auto tempFor = [&files](const std::string& strFinal) {
        files.emplace_back(strFinal, strFinal + ".tmp");
        return files.back().second;
    };
    try
    {
        const fs::path dir(strDir);
        fs::create_directories(dir / PRODUCT_DIRECTORY);

        WriteDatabase<nds::all::RootDatabase>(tempFor((dir / ROOT_FILE_NAME).string()),
                                              [&](nds::all::RootDatabase& db) {
                                                  db.getOverallMetadataTable().write(plan.vecOverallMetadata);
                                                  db.getNdsDatabaseSupplierTable().write(plan.vecSuppliers);
                                                  db.getProductDbTable().write(plan.vecProductDbs);
                                              });
        WriteDatabase<nds::all::ProductDatabase>(tempFor((dir / plan.strProductFileName).string()),
                                                 [&](nds::all::ProductDatabase& db) {
                                                     db.getBuildingBlockTable().write(plan.vecBuildingBlocks);
                                                     db.getUrBuildingBlockVersionTable().write(plan.vecUrVersions);
                                                 });
        for (const BuildingBlockFile& file : plan.vecFiles)
        {
            const fs::path path = dir / PRODUCT_DIRECTORY / file.strFileName;
            // The file name may contain a folder, as "TAVRIN/ROUTING.NDS" does, which has to exist
            // before SQLite can create the file.
            fs::create_directories(path.parent_path());
            WriteBuildingBlock(tempFor(path.string()), file.eType, tiles, plan);
        }

        // Up to here only temporary files were written. The rename replaces a file of the same
        // name.
        for (const auto& file : files)
            fs::rename(file.second, file.first);
    }
    catch (const std::exception& e)
    {
        strError = e.what();
        // The detail text exists only in the SQLite exception, so the type is looked up at run
        // time; other exceptions give just what().
        if (const auto* pSqlite = dynamic_cast<const datascript::SqliteException*>(&e))
            strError += " (" + pSqlite->GetDetail() + ")";
        // Errors of the cleanup are ignored, so strError keeps the reason of the failure itself.
        // Removing a path that was already renamed or never created does nothing.
        std::error_code ec;
        for (const auto& file : files)
        {
            fs::remove(file.second, ec);
            fs::remove(file.second + "-journal", ec);
        }
        return -1;
    }
    return 0;
}

}  // namespace ndsgen
