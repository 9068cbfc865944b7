/*
 * Reads the map databases: metadata and building block tables into plain values, and the rows of
 * one tile into its NDSTileImpl as raw data, which is converted elsewhere. Each LoadTile overload
 * checks that the container wants the content and the database is open, reads through ReadFirstRow
 * and moves the data over. The table readers let exceptions through to the caller, while
 * ReadFirstRow turns them into false and logs each failing combination of database, table and tile
 * once. That memory of failures is shared state under a mutex, and ForgetReadFailures resets it.
 */
#include "NDSReader/NDSParser.h"

#include <exception>

#include "Common/CMSingleton.h"
#include "Common/log/CMLog.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSReadHelpers.h"
#include "NDSReader/NDSTileImpl.h"
#include "NDSReader/kit/datascript/DataScriptException.h"

namespace {

// The container of a tile, or null.
NDSTileImpl* TileImplOf(METile* pTile)
{
    // A missing tile and a tile without a container both come out as null, so the LoadTile
    // overloads need one test before they use pTile.
    return pTile == nullptr ? nullptr : pTile->GetTileImpl();
}

}  // namespace

NDSParser::NDSParser() = default;

NDSParser::~NDSParser() = default;

// Only the first row counts. An empty table gives -1 and leaves uiVersion as it was.
int NDSParser::ParseOverallMetadataTable(nds::all::RootDatabase& db, unsigned& uiVersion)
{
    std::vector<nds::all::OverallMetadataTableRow> rows;
    db.getOverallMetadataTable().read(m_listener, rows);
    if (rows.empty())
        return -1;
    uiVersion = rows.front().dataModelVersion;
    return 0;
}

// Id and name come from the same row; with an empty table neither is touched.
int NDSParser::ParseDatabaseSupplierTable(nds::all::RootDatabase& db, signed char& cId, std::string& strName)
{
    std::vector<nds::all::NdsDatabaseSupplierTableRow> rows;
    db.getNdsDatabaseSupplierTable().read(m_listener, rows);
    if (rows.empty())
        return -1;
    cId = rows.front().ndsDbSupplierId;
    strName = rows.front().ndsDbSupplierName;
    return 0;
}

int NDSParser::ParseProductDbTable(nds::all::RootDatabase& db, std::string& strUri)
{
    std::vector<nds::all::ProductDbTableRow> rows;
    db.getProductDbTable().read(m_listener, rows);
    if (rows.empty())
        return -1;
    strUri = rows.front().uri;
    return 0;
}

int NDSParser::ParseBuildingBlockTable(nds::all::ProductDatabase& db, std::map<short, BuildingBlockInfo>& mapBlocks)
{
    std::vector<nds::all::BuildingBlockTableRow> rows;
    db.getBuildingBlockTable().read(m_listener, rows);
    for (const nds::all::BuildingBlockTableRow& row : rows)
    {
        BuildingBlockInfo info;
        info.sBuildingBlockId = row.buildingBlockId;
        info.strName = row.buildingBlockName;
        info.eType = row.buildingBlockType;
        // emplace keeps the first entry: if id 5 comes twice, or is in the map before the call,
        // the earlier one stays. The map is not cleared here.
        mapBlocks.emplace(info.sBuildingBlockId, info);
    }
    return 0;
}

int NDSParser::ParseUrBuildingBlockVersionTable(nds::all::ProductDatabase& db,
                                                std::vector<UrBuildingBlockVersionInfo>& vecVersions)
{
    std::vector<nds::all::UrBuildingBlockVersionTableRow> rows;
    db.getUrBuildingBlockVersionTable().read(m_listener, rows);
    for (const nds::all::UrBuildingBlockVersionTableRow& row : rows)
    {
        UrBuildingBlockVersionInfo info;
        info.sBuildingBlockId = row.buildingBlockId;
        info.strUri = row.uri;
        // Rows are appended to what the vector already holds, and several rows for one block are
        // all kept.
        vecVersions.push_back(info);
    }
    return 0;
}

// After this call a read failure that was logged before is logged again when it next occurs.
void NDSParser::ForgetReadFailures()
{
    {
        // The inner block ends the lock before ForgetRepairNotes is called, so that call runs
        // without this mutex held.
        std::lock_guard<std::mutex> lock(m_mtxReadFailures);
        m_setReadFailures.clear();
    }
    ForgetRepairNotes();
}

// False means either no row or a failed read, and the caller can't tell which; row is left
// unchanged in both cases.
template <class Table, class Row>
bool NDSParser::ReadFirstRow(datascript::SqlDatabase& db, Table& table, int iTileId, Row& row)
{
    std::vector<Row> rows;
    try
    {
        table.readById(m_listener, iTileId, rows);
    }
    catch (const std::exception& e)
    {
        {
            std::lock_guard<std::mutex> lock(m_mtxReadFailures);
            // emplace reports whether the combination is new. If tile 42 fails twice in one table,
            // the first failure is logged and the second returns here; a failure in another table
            // is still logged. The lock ends before the logging.
            if (!m_setReadFailures.emplace(db.getPath(), Table::getName(), iTileId).second)
                return false;
        }
        std::string strWhat = e.what();
        // Only SQLite exceptions carry a detail text; it is added in brackets when there is one.
        if (const auto* pSqlite = dynamic_cast<const datascript::SqliteException*>(&e))
        {
            if (!pSqlite->GetDetail().empty())
                strWhat += " (" + pSqlite->GetDetail() + ")";
        }
        LOG4CPLUS_ERROR_FMT(GetSubLogger("NDSReader"), "NDS map: reading %s of %s for tile %d failed: %s",
                            Table::getName(), db.getPath().c_str(), iTileId, strWhat.c_str());
        return false;
    }
    if (rows.empty())
        return false;
    // rows is local, so its first row can be moved from instead of copied.
    row = std::move(rows.front());
    return true;
}

bool NDSParser::LoadTile(nds::all::RoutingDatabase& db, METile* pTile, MAP_APPLICATION app)
{
    NDSTileImpl* pTileImpl = TileImplOf(pTile);
    // The null test has to stand first, as the other conditions use the container.
    if (pTileImpl == nullptr || !pTileImpl->IsLoadRoutingTile(app) || !db.isOpen())
        return false;
    const int iTileId = pTile->GetKey();

    nds::all::RoutingTileTableRow routing;
    // The routing row is required, and without it the auxiliary table is not read. The auxiliary
    // row is optional: the result is true even when it is absent.
    if (!ReadFirstRow(db, db.getRoutingTileTable(), iTileId, routing))
        return false;
    pTileImpl->SetRawData4RoutingTile(std::move(routing.ndsData));

    nds::all::RoutingAuxTileTableRow aux;
    if (ReadFirstRow(db, db.getRoutingAuxTileTable(), iTileId, aux))
    {
        // The three parts are decided one by one, so a container that wants only guidance data
        // gets just that.
        if (pTileImpl->IsLoadRoutingAuxTile(app))
            pTileImpl->SetRawData4RoutingGeoTile(std::move(aux.ndsData));
        // The layer column may be null, so it is tested before it is dereferenced.
        if (pTileImpl->IsLoadADAS(app) && !aux.isNullAdasAttributeLayer())
            pTileImpl->SetRawData4AdasAttributeLayer(std::move(*aux.adasAttributeLayer));
        if (pTileImpl->IsLoadGuidance(app) && !aux.isNullGuidanceAttributeLayer())
            pTileImpl->SetRawData4GuideAttributeLayer(std::move(*aux.guidanceAttributeLayer));
    }
    return true;
}

bool NDSParser::LoadTile(nds::all::LandmarkDatabase& db, METile* pTile, MAP_APPLICATION app)
{
    NDSTileImpl* pTileImpl = TileImplOf(pTile);
    if (pTileImpl == nullptr || !pTileImpl->IsLoadLandmarkTile(app) || !db.isOpen())
        return false;
    const int iTileId = pTile->GetKey();

    nds::all::LandmarkSignTileTableRow sign;
    nds::all::LandmarkMarkingTileTableRow marking;
    nds::all::LandmarkTrafficLightTileTableRow trafficLight;
    nds::all::LandmarkPoleTileTableRow pole;
    nds::all::LandmarkWallTileTableRow wall;
    // Each read has its own statement because a chain of || would stop at the first table with a
    // row and leave the others unread.
    const bool bSign = ReadFirstRow(db, db.getLandmarkSignTileTable(), iTileId, sign);
    const bool bMarking = ReadFirstRow(db, db.getLandmarkMarkingTileTable(), iTileId, marking);
    const bool bTrafficLight = ReadFirstRow(db, db.getLandmarkTrafficLightTileTable(), iTileId, trafficLight);
    const bool bPole = ReadFirstRow(db, db.getLandmarkPoleTileTable(), iTileId, pole);
    const bool bWall = ReadFirstRow(db, db.getLandmarkWallTileTable(), iTileId, wall);
    // One row out of five is enough. True therefore means that a row was found, not that the
    // container took it, since each kind is checked again below.
    if (!bSign && !bMarking && !bTrafficLight && !bPole && !bWall)
        return false;

    if (bSign && pTileImpl->IsLoadLandmarkSignTile(app))
        pTileImpl->SetRawData4LandmarkSignTile(std::move(sign.landmarkTile));
    if (bMarking && pTileImpl->IsLoadLandmarkMarkingTile(app))
        pTileImpl->SetRawData4LandmarkMarkingTile(std::move(marking.landmarkTile));
    if (bTrafficLight && pTileImpl->IsLoadLandmarkTrafficLightTile(app))
        pTileImpl->SetRawData4LandmarkTrafficLightTile(std::move(trafficLight.landmarkTile));
    if (bPole && pTileImpl->IsLoadLandmarkPoleTile(app))
        pTileImpl->SetRawData4LandmarkPoleTile(std::move(pole.landmarkTile));
    if (bWall && pTileImpl->IsLoadLandmarkWallTile(app))
        pTileImpl->SetRawData4LandmarkWallTile(std::move(wall.landmarkTile));
    return true;
}

bool NDSParser::LoadTile(nds::all::BmdDatabase& db, METile* pTile, MAP_APPLICATION app)
{
    NDSTileImpl* pTileImpl = TileImplOf(pTile);
    if (pTileImpl == nullptr || !pTileImpl->IsLoadBmdTile(app) || !db.isOpen())
        return false;

    nds::all::BmdTileTableRow bmd;
    if (!ReadFirstRow(db, db.getBmdTileTable(), pTile->GetKey(), bmd))
        return false;
    pTileImpl->SetRawData4BmdTile(std::move(bmd.ndsData));
    // The references are an optional column, and a tile without them still counts as loaded.
    if (!bmd.isNullExtRoutingTileRefs())
        pTileImpl->SetRawData4BmdExtRoutingTileReferences(std::move(*bmd.extRoutingTileRefs));
    return true;
}

bool NDSParser::LoadTile(nds::all::LaneDatabase& db, METile* pTile, MAP_APPLICATION app)
{
    NDSTileImpl* pTileImpl = TileImplOf(pTile);
    // False also covers a container that doesn't want lane data, so it is not by itself a sign of
    // an error.
    if (pTileImpl == nullptr || !pTileImpl->IsLoadLaneTile(app) || !db.isOpen())
        return false;

    nds::all::LaneTileTableRow lane;
    if (!ReadFirstRow(db, db.getLaneTileTable(), pTile->GetKey(), lane))
        return false;
    // Only the raw data is stored here; the lane stores stay as they are until NDSLaneTile::Parse
    // runs.
    pTileImpl->SetRawData4LaneTile(std::move(lane.ndsData));
    return true;
}

NDSParser* GetSingleton4NDSParser()
{
    // A function-local static is set up on the first call, and since C++11 that is done once even
    // when threads race for it.
    static CMSingleton<NDSParser> s_singleton;
    return s_singleton.GetSingletonInstance();
}
