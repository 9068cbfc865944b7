/*
 * Opens the SQLite databases of an NDS map and fills map tiles from them. Initailize goes from the
 * root database to the product database and on to the building blocks listed there;
 * OpenBuildingBlock gives each accepted file to the database member of its type. Steps run through
 * Guarded, so a kit error ends in the log and not at the caller. After that LoadTile lets the
 * parser read a tile from the routing, landmark, display and lane databases, and BeginReadBatch
 * and EndReadBatch bracket a series of such reads.
 */
#include "NDSReader/MALMapLoader.h"

#include "NDSReader/kit/nds/MapPath.h"

#include <exception>
#include <vector>

#include "Common/CMPath.h"
#include "Common/log/CMLog.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSTileImpl.h"
#include "NDSReader/kit/datascript/DataScriptException.h"

namespace {

log4cplus::Logger Logger()
{
    return GetSubLogger("NDSReader");
}

const char* TypeName(nds::common::BuildingBlockType eType)
{
    switch (eType)
    {
    case nds::common::BuildingBlockType::SHARED_DATA:
        return "SHARED_DATA";
    case nds::common::BuildingBlockType::BASIC_MAP_DISPLAY:
        return "BASIC_MAP_DISPLAY";
    case nds::common::BuildingBlockType::ROUTING:
        return "ROUTING";
    case nds::common::BuildingBlockType::LANE:
        return "LANE";
    case nds::common::BuildingBlockType::LANDMARK:
        return "LANDMARK";
    }
    return "unknown";
}

// The tile tables a building block of the type is read through; a file
// with none of them is no building block of that type (an empty file is an
// empty SQLite database).
std::vector<const char*> TileTables(nds::common::BuildingBlockType eType)
{
    // Shared data leaves the switch for the empty list, which OpenBuildingBlock takes as nothing
    // to check. Landmark has five tables because its features are spread over them; one present is
    // enough.
    switch (eType)
    {
    case nds::common::BuildingBlockType::SHARED_DATA:
        break;
    case nds::common::BuildingBlockType::BASIC_MAP_DISPLAY:
        return {nds::all::BmdTileTable::getName()};
    case nds::common::BuildingBlockType::ROUTING:
        return {nds::all::RoutingTileTable::getName()};
    case nds::common::BuildingBlockType::LANE:
        return {nds::all::LaneTileTable::getName()};
    case nds::common::BuildingBlockType::LANDMARK:
        return {nds::all::LandmarkSignTileTable::getName(), nds::all::LandmarkMarkingTileTable::getName(),
                nds::all::LandmarkTrafficLightTileTable::getName(), nds::all::LandmarkPoleTileTable::getName(),
                nds::all::LandmarkWallTileTable::getName()};
    }
    return {};
}

// Adds the detail text an SqliteException carries, when there is one, to the general message. The
// exception must arrive by reference, or the cast could not find the derived type.
std::string Describe(const std::exception& e)
{
    std::string text = e.what();
    if (const auto* pSqlite = dynamic_cast<const datascript::SqliteException*>(&e))
    {
        if (!pSqlite->GetDetail().empty())
            text += " (" + pSqlite->GetDetail() + ")";
    }
    return text;
}

// Runs one step of the start-up; a kit error is logged with what was being
// done and the step counts as failed.
template <class Step>
bool Guarded(const char* szWhat, const std::string& strWhere, Step step)
{
    // Only exceptions derived from std::exception are caught; others pass through. The step writes
    // through captured references, so what it stored before throwing stays stored.
    try
    {
        step();
        return true;
    }
    catch (const std::exception& e)
    {
        LOG4CPLUS_ERROR_FMT(Logger(), "NDS map: %s %s failed: %s", szWhat, strWhere.c_str(), Describe(e).c_str());
        return false;
    }
}

}  // namespace

// The parser comes from a singleton accessor, so the failure record that Initailize clears belongs
// to that one object and not to this loader.
MALMapLoader::MALMapLoader()
    : m_pParser(GetSingleton4NDSParser()), m_uiDataModelVersion(0), m_cSupplierId(0)
{
}

MALMapLoader::~MALMapLoader() = default;

int MALMapLoader::Initailize(const std::string& strPath)
{
    m_strRootPath = strPath;
    // Another map: its damaged rows are news.
    m_pParser->ForgetReadFailures();
    if (!Guarded("opening the root database", strPath,
                 [&] { m_rootDb.open(strPath, datascript::DB_ACCESS_READONLY); }))
        return 0;

    // The results of these three reads are not tested: a table that cannot be read is logged and
    // the start-up goes on with the next. Only a failed open or a refused path ends it early.
    Guarded("reading overallMetadataTable of", strPath,
            [&] { m_pParser->ParseOverallMetadataTable(m_rootDb, m_uiDataModelVersion); });
    Guarded("reading ndsDatabaseSupplierTable of", strPath,
            [&] { m_pParser->ParseDatabaseSupplierTable(m_rootDb, m_cSupplierId, m_strSupplierName); });
    Guarded("reading productDbTable of", strPath,
            [&] { m_pParser->ParseProductDbTable(m_rootDb, m_strProductDbUri); });

    std::string strMapPath;
    GetMapPath(strMapPath);
    // The uri is text read from the map itself, so it is checked before it is joined to the map
    // path.
    if (!nds::IsSafeMapPath(m_strProductDbUri))
    {
        LOG4CPLUS_ERROR_FMT(Logger(), "NDS map: product database uri \"%s\" of %s leaves %s; not opened",
                            m_strProductDbUri.c_str(), strPath.c_str(), strMapPath.c_str());
        return 0;
    }
    const std::string strProductPath = strMapPath + "/" + m_strProductDbUri;
    if (!Guarded("opening the product database", strProductPath,
                 [&] { m_productDb.open(strProductPath, datascript::DB_ACCESS_READONLY); }))
        return 0;

    Guarded("reading buildingBlockTable of", strProductPath,
            [&] { m_pParser->ParseBuildingBlockTable(m_productDb, m_mapBuildingBlocks); });
    Guarded("reading urBuildingBlockVersionTable of", strProductPath,
            [&] { m_pParser->ParseUrBuildingBlockVersionTable(m_productDb, m_vecUrBuildingBlockVersions); });

    // The version rows drive the opening, in their own order. A block without a version row stays
    // closed, and a version row whose block id is unknown is passed over without a log entry.
    for (const UrBuildingBlockVersionInfo& version : m_vecUrBuildingBlockVersions)
    {
        const auto it = m_mapBuildingBlocks.find(version.sBuildingBlockId);
        if (it == m_mapBuildingBlocks.end())
            continue;
        OpenBuildingBlock(it->second, version, strMapPath);
    }
    return 0;
}

void MALMapLoader::OpenBuildingBlock(const BuildingBlockInfo& block, const UrBuildingBlockVersionInfo& version,
                                     const std::string& strMapPath)
{
    datascript::SqlDatabase* pDb = nullptr;
    switch (block.eType)
    {
    case nds::common::BuildingBlockType::SHARED_DATA:
        pDb = &m_sharedDb;
        break;
    case nds::common::BuildingBlockType::BASIC_MAP_DISPLAY:
        pDb = &m_bmdDb;
        break;
    case nds::common::BuildingBlockType::ROUTING:
        pDb = &m_routingDb;
        break;
    case nds::common::BuildingBlockType::LANE:
        pDb = &m_laneDb;
        break;
    case nds::common::BuildingBlockType::LANDMARK:
        pDb = &m_landmarkDb;
        break;
    }
    // A type that matches no case has no database member; the block is skipped silently.
    if (pDb == nullptr)
        return;
    if (!nds::IsSafeMapPath(version.strUri))
    {
        LOG4CPLUS_ERROR_FMT(Logger(),
                            "NDS map: uri \"%s\" of building block %d (%s) leaves %s/PRODUCT; not opened",
                            version.strUri.c_str(), static_cast<int>(block.sBuildingBlockId), TypeName(block.eType),
                            strMapPath.c_str());
        return;
    }
    const std::string strPath = strMapPath + "/PRODUCT/" + version.strUri;
    // There is one member per type and the first accepted file keeps it: of two ROUTING blocks the
    // second is logged and skipped. A file rejected below is closed again, so a later block of the
    // same type can still take its place.
    if (pDb->isOpen())
    {
        LOG4CPLUS_ERROR_FMT(Logger(), "NDS map: a %s database is open already (%s); %s of building block %d skipped",
                            TypeName(block.eType), pDb->getPath().c_str(), strPath.c_str(),
                            static_cast<int>(block.sBuildingBlockId));
        return;
    }
    if (!Guarded("opening the building-block database", strPath,
                 [&] { pDb->open(strPath, datascript::DB_ACCESS_READONLY); }))
        return;
    // A file without the block's tables (an empty file, say) would fail
    // every tile read, and an empty lane database would switch lane mode on.
    const std::vector<const char*> vecTables = TileTables(block.eType);
    // True from the start for a type without listed tables, so such a file is accepted without a
    // look inside.
    bool bHasTable = vecTables.empty();
    const bool bChecked = Guarded("reading the tables of", strPath, [&] {
        for (const char* szTable : vecTables)
            bHasTable = bHasTable || pDb->hasTable(szTable);
    });
    // When the check itself threw, Guarded has already logged the reason; this message is for a
    // file that could be read but holds none of the tables.
    if (bChecked && !bHasTable)
    {
        std::string strTables;
        for (const char* szTable : vecTables)
            strTables += (strTables.empty() ? "" : ", ") + std::string(szTable);
        LOG4CPLUS_ERROR_FMT(Logger(), "NDS map: %s has none of the %s tables (%s); building block %d not opened",
                            strPath.c_str(), TypeName(block.eType), strTables.c_str(),
                            static_cast<int>(block.sBuildingBlockId));
    }
    // Closing in both cases matters because IsContainsHAD and the test for an already open
    // database rely on isOpen alone.
    if (!bChecked || !bHasTable)
        pDb->close();
}

bool MALMapLoader::IsContainsHAD() const
{
    return m_laneDb.isOpen();
}

bool MALMapLoader::IsExitTile(int /*iTileId*/) const
{
    return true;
}

// Covers the four databases LoadTile reads; the shared database is not among them. EndReadBatch is
// the counterpart and ends them in reverse order.
void MALMapLoader::BeginReadBatch()
{
    m_routingDb.beginRead();
    m_landmarkDb.beginRead();
    m_bmdDb.beginRead();
    m_laneDb.beginRead();
}

void MALMapLoader::EndReadBatch()
{
    m_laneDb.endRead();
    m_bmdDb.endRead();
    m_landmarkDb.endRead();
    m_routingDb.endRead();
}

bool MALMapLoader::LoadTile(METile* pTile, MAP_APPLICATION app)
{
    NDSTileImpl* pTileImpl = pTile == nullptr ? nullptr : pTile->GetTileImpl();
    if (pTileImpl == nullptr)
        return false;
    // Taken before SetLoad below marks the tile, so it tells whether an earlier call had loaded
    // it, for whichever application.
    const bool bLoadedBefore = pTileImpl->HasLoad();
    if (pTileImpl->HasLoad(app))
        return true;

    bool bAnyRow = false;
    // The |= operator does not short-circuit, so all four databases are read even when the first
    // already gave a row.
    bAnyRow |= m_pParser->LoadTile(m_routingDb, pTile, app);
    bAnyRow |= m_pParser->LoadTile(m_landmarkDb, pTile, app);
    bAnyRow |= m_pParser->LoadTile(m_bmdDb, pTile, app);
    bAnyRow |= m_pParser->LoadTile(m_laneDb, pTile, app);
    // Marked even when no row was found, so a repeated call for the same application returns early
    // without asking the databases again.
    pTileImpl->SetLoad(app);
    return bLoadedBefore || bAnyRow;
}
