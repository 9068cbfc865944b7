#pragma once

#include <map>
#include <string>
#include <vector>

#include "NDSReader/BuildingBlockInfo.h"
#include "NDSReader/kit/nds/BmdDatabase.h"
#include "NDSReader/kit/nds/LandmarkDatabase.h"
#include "NDSReader/kit/nds/LaneDatabase.h"
#include "NDSReader/kit/nds/ProductDatabase.h"
#include "NDSReader/kit/nds/RootDatabase.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"
#include "NDSReader/kit/nds/SharedDatabase.h"

#include "MapModel/MEMapContent.h"

class METile;
class NDSParser;

// The map loader: opens the NDS database set once at start-up (the root
// database, the product database it names and the building-block databases
// the product lists), all read-only. The data manager owns the one loader.
class MALMapLoader
{
public:
    // Takes the parser singleton; every database starts closed.
    MALMapLoader();
    // Closes the databases in reverse order of their declaration.
    virtual ~MALMapLoader();

    // Opens the database set whose root database is strPath (the caller
    // passes GetMapPath() + "/ROOT.NDS"). The product database is
    // GetMapPath() + "/" + the root's product uri, each building block
    // GetMapPath() + "/PRODUCT/" + its update-region uri, opened by the
    // type of its building-block row. Never throws: a database that cannot
    // be opened or read, a path that names no regular file (a FIFO would
    // block the open), a building-block file with none of its type's tile
    // tables (an empty file, say: an empty lane file leaves lane mode off), a
    // uri that is not a plain file name (absolute, with a "/" or a "..") and
    // a second building block of a type already open are logged (one line
    // each) and skipped, and the rest of the set still opens. Failed tile
    // reads of the map before are logged anew. Returns 0.
    int Initailize(const std::string& strPath);

    // True when the lane database is open: the map carries lane-level data.
    bool IsContainsHAD() const;
    // True for every tile id.
    bool IsExitTile(int iTileId) const;

    // Loads the tile for the application: runs the routing, landmark, BMD and
    // lane passes of the parser (each whatever the others gave) and marks the
    // tile's container loaded for the application. A tile already loaded for
    // the application is not read again (true). True when the tile had been
    // loaded for some application before or any pass gave a row; false for
    // a null tile (or one without a container) and for a tile that no
    // database holds. Never throws: a failed table read is logged and counts
    // as no row.
    bool LoadTile(METile* pTile, MAP_APPLICATION app);

    // One read transaction per open tile database around a batch of
    // LoadTile calls (the data manager's load of a tile set): the batch's
    // reads share one snapshot, and statements and the knowledge of tables
    // without rows are reused. End the batch before anything writes the map
    // (a map update): between batches no snapshot is held. Calls nest.
    void BeginReadBatch();
    void EndReadBatch();
    class ReadBatch
    {
    public:
        explicit ReadBatch(MALMapLoader& loader) : m_loader(loader) { m_loader.BeginReadBatch(); }
        ~ReadBatch() { m_loader.EndReadBatch(); }
        ReadBatch(const ReadBatch&) = delete;
        ReadBatch& operator=(const ReadBatch&) = delete;

    private:
        MALMapLoader& m_loader;
    };

    const std::string& GetRootPath() const { return m_strRootPath; }
    unsigned GetDataModelVersion() const { return m_uiDataModelVersion; }
    signed char GetSupplierId() const { return m_cSupplierId; }
    const std::string& GetSupplierName() const { return m_strSupplierName; }
    const std::string& GetProductDbUri() const { return m_strProductDbUri; }
    const std::map<short, BuildingBlockInfo>& GetBuildingBlocks() const { return m_mapBuildingBlocks; }
    const std::vector<UrBuildingBlockVersionInfo>& GetUrBuildingBlockVersions() const
    {
        return m_vecUrBuildingBlockVersions;
    }

    nds::all::RootDatabase& GetRootDatabase() { return m_rootDb; }
    nds::all::ProductDatabase& GetProductDatabase() { return m_productDb; }
    nds::all::SharedDatabase& GetSharedDatabase() { return m_sharedDb; }
    nds::all::RoutingDatabase& GetRoutingDatabase() { return m_routingDb; }
    nds::all::BmdDatabase& GetBmdDatabase() { return m_bmdDb; }
    nds::all::LandmarkDatabase& GetLandmarkDatabase() { return m_landmarkDb; }
    nds::all::LaneDatabase& GetLaneDatabase() { return m_laneDb; }

private:
    MALMapLoader(const MALMapLoader&) = delete;
    MALMapLoader& operator=(const MALMapLoader&) = delete;

    // Opens one building block's database by its type; logs and skips.
    void OpenBuildingBlock(const BuildingBlockInfo& block, const UrBuildingBlockVersionInfo& version,
                           const std::string& strMapPath);

    NDSParser* m_pParser;
    std::string m_strRootPath;
    nds::all::RootDatabase m_rootDb;
    nds::all::ProductDatabase m_productDb;
    nds::all::SharedDatabase m_sharedDb;
    nds::all::RoutingDatabase m_routingDb;
    nds::all::BmdDatabase m_bmdDb;
    nds::all::LandmarkDatabase m_landmarkDb;
    nds::all::LaneDatabase m_laneDb;
    unsigned m_uiDataModelVersion;
    signed char m_cSupplierId;
    std::string m_strSupplierName;
    std::string m_strProductDbUri;
    std::map<short, BuildingBlockInfo> m_mapBuildingBlocks;
    std::vector<UrBuildingBlockVersionInfo> m_vecUrBuildingBlockVersions;
};
