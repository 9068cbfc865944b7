#pragma once

#include <map>
#include <string>
#include <vector>

#include "Common/CMLine.h"
#include "Common/CMPoint.h"
#include "Common/CMTile.h"
#include "MapEngine/MEMapContent.h"
#include "NDSReader/BuildingBlockInfo.h"
#include "NDSReader/NdsParameterListener.h"
#include "NDSReader/kit/nds/BmdDatabase.h"
#include "NDSReader/kit/nds/LandmarkDatabase.h"
#include "NDSReader/kit/nds/LaneDatabase.h"
#include "NDSReader/kit/nds/ProductDatabase.h"
#include "NDSReader/kit/nds/RootDatabase.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"

class METile;
class NDSLandMarkMarking;
class NDSLandMarkSign;
class NDSLandmarkPole;
class NDSLandmarkTile;
class NDSLandmarkTrafficLight;
class NDSLandmarkWall;
class NDSLaneRange;
class NDSLaneRangeMask;

// Reads the tables of the NDS database set through the schema kit, passing
// its one parameter listener to every read. A process-wide singleton
// (GetSingleton4NDSParser). The start-up reads throw what the kit throws
// (datascript::DataScriptException and its kinds); the tile reads never
// throw.
class NDSParser
{
public:
    NDSParser();
    virtual ~NDSParser();

    // dataModelVersion of the first overallMetadataTable row. Returns 0; -1,
    // version untouched, when the table has no row.
    int ParseOverallMetadataTable(nds::all::RootDatabase& db, unsigned& uiVersion);
    // ndsDbSupplierId and ndsDbSupplierName of the first supplier row.
    // Returns 0; -1, outputs untouched, when the table has no row.
    int ParseDatabaseSupplierTable(nds::all::RootDatabase& db, signed char& cId, std::string& strName);
    // uri of the first productDbTable row. Returns 0; -1, uri untouched, when
    // the table has no row.
    int ParseProductDbTable(nds::all::RootDatabase& db, std::string& strUri);
    // Inserts every building-block row under its id; an id already present
    // keeps its first row. Returns 0.
    int ParseBuildingBlockTable(nds::all::ProductDatabase& db, std::map<short, BuildingBlockInfo>& mapBlocks);
    // Appends (buildingBlockId, uri) of every update-region row in table
    // order. Returns 0.
    int ParseUrBuildingBlockVersionTable(nds::all::ProductDatabase& db,
                                         std::vector<UrBuildingBlockVersionInfo>& vecVersions);

    // One pass of a tile load: reads the tile's rows (selected by its packed
    // tile id) from the database and hands the records the tile container
    // still lacks for the application to its NDSTileImpl. Only the first row
    // of a table is used. True when the database gave a row for the tile;
    // false for a null tile, a closed gate, a closed database or no row.
    // A table whose read fails (a corrupt or truncated BLOB, an SQLite
    // error) is logged with the database, table and tile id and counts as
    // giving no row.
    //
    // Routing: routingTileTable while the routing-tile gate is open; with a
    // row, also routingAuxTileTable (geometry, ADAS and guidance layers, each
    // while its gate is open). True with or without an auxiliary row.
    bool LoadTile(nds::all::RoutingDatabase& db, METile* pTile, MAP_APPLICATION app);
    // Landmark: the five landmark tables while the sign or the marking gate
    // is open; each kind's row is handed over while its own gate is open.
    // False when all five tables are empty for the tile.
    bool LoadTile(nds::all::LandmarkDatabase& db, METile* pTile, MAP_APPLICATION app);
    // BMD: bmdTileTable while the BMD gate is open, with the external
    // routing-tile references when the row has them.
    bool LoadTile(nds::all::BmdDatabase& db, METile* pTile, MAP_APPLICATION app);
    // Lane: laneTileTable while the lane gate is open.
    bool LoadTile(nds::all::LaneDatabase& db, METile* pTile, MAP_APPLICATION app);

    // 3D geometry of the lane and landmark blocks. Points are NDS units (x
    // longitude, y latitude); z is the map's height value, unscaled. A
    // vector's grid step is the tile's box size / 2^numXYBits. Each returns 0.
    // out = the tile's centre plus the vector in grid steps; z = its height.
    int ParseVector3DViaTileCenter(const nds::common::geometry3d::Vector3D& v, CMPoint& out, const CMTile& tile);
    // out = anchor plus the vector in grid steps; z = anchor's z + its height.
    int ParseVector3DViaArchorPoint(const nds::common::geometry3d::Vector3D& v, CMPoint& out, const CMPoint& anchor,
                                    const CMTile& tile);
    // Appends the path's vertices to out (not cleared): the first relative to
    // the tile centre, each further one relative to the one before it.
    int ParsePathVector3D(const nds::common::geometry3d::PathVector3D& path, CMLine& out, const CMTile& tile);
    // A lane range: its type; no range 0, 0; complete 0, 100; a path range its
    // start and end vertex numbers; a percentage range its two positions in
    // whole percent (rounded down); t values 0, 0.
    int ParseLaneRange(const nds::lane::attrdefs::LaneRange& in, NDSLaneRange& out);
    // The lane-group id when the mask names one, then one new range per
    // range of the mask, appended in order.
    int ParseLaneRangeMask(const nds::lane::attrdefs::LaneRangeMask& in, NDSLaneRangeMask& out);

    // Landmark converters: fill the record from the details of the landmark
    // object (the first object of a landmark); coordinates are NDS units in
    // the frame of the landmark tile's tile. A converter reads only the
    // details of its own kind (an object of another kind leaves the record
    // as it is). Each returns 0.
    // Sign: shape; sign type from the meaning when given; bounding box of
    // its outline.
    int ParseSign(const nds::landmark::main::LandmarkObject& obj, NDSLandMarkSign& sign, NDSLandmarkTile& tile);
    // Marking: type; colour when given; bounding box of its outline when
    // given; centre line when given.
    int ParseMarking(const nds::landmark::main::LandmarkObject& obj, NDSLandMarkMarking& marking,
                     NDSLandmarkTile& tile);
    // Traffic light and wall: bounding box of the outline.
    int ParseTrafficLight(const nds::landmark::main::LandmarkObject& obj, NDSLandmarkTrafficLight& light,
                          NDSLandmarkTile& tile);
    int ParseWall(const nds::landmark::main::LandmarkObject& obj, NDSLandmarkWall& wall, NDSLandmarkTile& tile);
    // Pole: ground position and, when given, top position, each measured from
    // the pole's position (set before); diameter, top diameter when given,
    // height, pole type.
    int ParsePole(const nds::landmark::main::LandmarkObject& obj, NDSLandmarkPole& pole, NDSLandmarkTile& tile);

    nds::all::NdsParameterListener& GetParameterListener() { return m_listener; }

private:
    NDSParser(const NDSParser&) = delete;

    // The first row of the table for the tile id into row; false when the
    // table has none or its read failed (logged).
    template <class Table, class Row>
    bool ReadFirstRow(datascript::SqlDatabase& db, Table& table, int iTileId, Row& row);

    NDSParser& operator=(const NDSParser&) = delete;

    nds::all::NdsParameterListener m_listener;
};

// The process-wide parser, created on the first call. DM_Destroy deletes it
// (CMSingleton<NDSParser>::DestroySingletonInstance); a later call builds a
// fresh one.
NDSParser* GetSingleton4NDSParser();
