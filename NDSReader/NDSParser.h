#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Common/CMLine.h"
#include "Common/CMPoint.h"
#include "Common/CMTile.h"
#include "MapModel/MEMapContent.h"
#include "NDSReader/BuildingBlockInfo.h"
#include "NDSReader/NdsParameterListener.h"
#include "NDSReader/kit/nds/BmdDatabase.h"
#include "NDSReader/kit/nds/LandmarkDatabase.h"
#include "NDSReader/kit/nds/LaneDatabase.h"
#include "NDSReader/kit/nds/ProductDatabase.h"
#include "NDSReader/kit/nds/RootDatabase.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"

class CMLine;
class CMPoint;
class CMTile;
class METile;
class NDSCurvature;
class NDSLandMarkMarking;
class NDSLandMarkSign;
class NDSLandmarkPole;
class NDSLandmarkTile;
class NDSLandmarkTrafficLight;
class NDSLandmarkWall;
class NDSLaneGroup;
class NDSLaneMarking;
class NDSLaneRange;
class NDSLaneRangeMask;
class NDSLaneTile;
class NDSLaneWidth;
class NDSSlope;
class NDSValidityRange;
struct LANE_GROUP_FEATURE_REFERENCE;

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
    // error) counts as giving no row and is logged with the database, table
    // and tile id, once for each until ForgetReadFailures (a tile that moves
    // in and out of a scene is read again and again).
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

    // The map changed (opened, or updated): every failed table read is
    // logged once more. Safe on any thread.
    void ForgetReadFailures();

    // Converters of the lane building block and of NDS 3D geometry
    // (NDSParserLane.cpp). Each returns 0. Vertex numbers count the shape
    // points of a line from 0; points are NDS coordinates (x, y NDS units,
    // z the height as the map stores it).
    //
    // Start and end vertex numbers of the range.
    int ParseValidityRange(const nds::common::ValidityRange& in, NDSValidityRange& out);
    // Type and values of a lane range: vertex numbers for a path range,
    // percentages 0 .. 100 for a complete or percentage range, 0 .. 0 for
    // no range and t values. A percentage with 0 bits gives 0 (logged).
    int ParseLaneRange(const nds::lane::attrdefs::LaneRange& in, NDSLaneRange& out);
    // The lane-group id when the mask names one, and a new range per range.
    int ParseLaneRangeMask(const nds::lane::attrdefs::LaneRangeMask& in, NDSLaneRangeMask& out);
    // The eight arrow flags.
    int ParseLaneMarking(const nds::common::flexattr::attrdefs::LaneMarking& in, NDSLaneMarking& out);
    // The feature (link or road geo line of the lane tile or of a tile of
    // its external tile list) and the lane-group id. An external tile index
    // the list does not hold leaves the feature at (0, 0xFFFF, 0xFFFF)
    // (logged).
    int ParseLaneGroupFeatureReference(const nds::lane::attrdefs::LaneGroupFeatureReference& in,
                                       struct LANE_GROUP_FEATURE_REFERENCE& out, NDSLaneTile& tile);
    // Fills a new lane group: id, lane links, boundary list and source and
    // destination references; files the boundary groups the lane group
    // defines in the lane tile. Counts above the entries held are bounded
    // and references to external tiles the lane tile does not list are
    // dropped, each with a log line.
    int ParseLaneGroup(const nds::lane::attrdefs::LaneGroup& in, NDSLaneGroup& out, NDSLaneTile& tile);
    // The vector as an offset from the tile's centre, in steps of the tile's
    // box size / 2^numXYBits; z = height.
    int ParseVector3DViaTileCenter(const nds::common::geometry3d::Vector3D& v, CMPoint& out, const CMTile& tile);
    // The vector as an offset from anchor in the same steps; z = anchor's z
    // + height.
    int ParseVector3DViaArchorPoint(const nds::common::geometry3d::Vector3D& v, CMPoint& out, const CMPoint& anchor,
                                    const CMTile& tile);
    // Appends the path's vertices to out (not cleared): the first from the
    // tile's centre, every later one from the vertex before it.
    int ParsePathVector3D(const nds::common::geometry3d::PathVector3D& path, CMLine& out, const CMTile& tile);

    // Profile converters of the ADAS attributes and of the lane attributes
    // (NDSParserAdas.cpp). Each point goes into the record's map under its
    // vertex number with the value the map stores; a vertex number met again
    // keeps its first value; a point whose position gives no vertex number
    // is skipped with a log line. Lane widths: one new map per profile,
    // appended to the lanes, the right exit lanes or the left exit lanes in
    // list order. Return 0.
    static int ParseCurvature(const nds::common::flexattr::attrdefs::CurvaturePointList& list, NDSCurvature& out);
    static int ParseSlope(const nds::common::flexattr::attrdefs::SlopeArray& array, NDSSlope& out);
    static int ParseLaneWidth(const nds::common::flexattr::attrdefs::LaneWidthArray& array, NDSLaneWidth& out);
    // The vertex number (shape point from 0) of a line position: numVx4, or
    // numVx8 when numVx4 is 15, or numVx16 when numVx8 is 255 as well. False
    // when the longer form it calls for is absent; usVertex then holds the
    // longest form the position has (15, or 255).
    static bool GetVertexNumber(const nds::common::LinePosition& position, unsigned short& usVertex);

private:
    NDSParser(const NDSParser&) = delete;

    // The first row of the table for the tile id into row; false when the
    // table has none or its read failed (logged).
    template <class Table, class Row>
    bool ReadFirstRow(datascript::SqlDatabase& db, Table& table, int iTileId, Row& row);

    NDSParser& operator=(const NDSParser&) = delete;

    nds::all::NdsParameterListener m_listener;
    // The failed reads logged since the map changed: (database path, table,
    // tile id). Its own lock: tiles load on the threads that move scenes.
    std::mutex m_mtxReadFailures;
    std::set<std::tuple<std::string, std::string, int>> m_setReadFailures;
};

// The process-wide parser, created on the first call. DM_Destroy deletes it
// (CMSingleton<NDSParser>::DestroySingletonInstance); a later call builds a
// fresh one.
NDSParser* GetSingleton4NDSParser();
