#pragma once

// Tile fixtures over generated maps for the tile-loading and data-manager
// tests (header only; the test links the map engine): tile ids of the small
// map, tweaks that add tiles or the lane block, an RBU update of the routing
// database that adds one tile, and the raw records a tile container holds.

#include <filesystem>
#include <string>

#include "Common/CMPoint.h"
#include "NDSReader/NDSBmdTile.h"
#include "NDSReader/NDSLandmarkTile.h"
#include "NDSReader/NDSLaneTile.h"
#include "NDSReader/NDSRoutingGeoTile.h"
#include "NDSReader/NDSRoutingTile.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/SqliteFixture.h"

namespace testsupport {

inline int TileIdAt(double dLon, double dLat)
{
    CMPoint point(dLon, dLat);
    point.WGS2NDS();
    return point.GetTileId(13);
}

// The small map's tile (routing, BMD and landmark rows), a tile the
// landmark-only tweak adds, and a tile no database holds.
inline int MapTile()
{
    return TileIdAt(116.3, 39.9);
}
inline int LandmarkOnlyTile()
{
    return TileIdAt(116.35, 39.9);
}
inline int EmptyTile()
{
    return TileIdAt(116.4, 39.9);
}

inline void AddLandmarkOnlyTile(ndsgen::MapPlan& plan)
{
    ndsgen::TilePlan tile;
    tile.dLon = 116.35;
    tile.dLat = 39.9;
    tile.vecContents = {nds::common::BuildingBlockType::LANDMARK};
    plan.vecTiles.push_back(tile);
}

inline void AddLane(ndsgen::MapPlan& plan)
{
    ndsgen::AddBuildingBlock(plan, 18, "Lane", nds::common::BuildingBlockType::LANE, "LANE.NDS");
    plan.vecTiles[0].vecContents.push_back(nds::common::BuildingBlockType::LANE);
}

// SQL that gives tile iTo copies of tile iFrom's routing rows.
inline std::string CopyRoutingRowsSql(int iFrom, int iTo)
{
    const std::string from = std::to_string(iFrom);
    const std::string to = std::to_string(iTo);
    return "INSERT INTO routingTileTable SELECT " + to + ", ndsData FROM routingTileTable WHERE id = " + from +
           "; INSERT INTO routingAuxTileTable SELECT " + to +
           ", ndsData, adasAttributeLayer, guidanceAttributeLayer FROM routingAuxTileTable WHERE id = " + from + ";";
}

// Writes into strUpdateDir the RBU update database of the map's routing
// database, named like the file it updates (PRODUCT/TAVRIN/ROUTING.NDS),
// that gives the empty tile copies of the map tile's routing rows. Returns
// the update database's path.
inline std::string WriteRoutingUpdate(const NdsTestMap& map, const std::string& strUpdateDir)
{
    namespace fs = std::filesystem;
    const std::string strOld = map.BuildingBlockPath("ROUTING.NDS");
    const std::string strNew = map.ExeDir() + "/ROUTING.new.NDS";
    fs::copy_file(strOld, strNew, fs::copy_options::overwrite_existing);
    ExecSql(strNew, CopyRoutingRowsSql(MapTile(), EmptyTile()));
    const std::string strUpdate = strUpdateDir + "/PRODUCT/TAVRIN/ROUTING.NDS";
    fs::create_directories(fs::path(strUpdate).parent_path());
    MakeRbuDiff(strOld, strNew, strUpdate);
    fs::remove(strNew);
    return strUpdate;
}

// Which raw records a tile container holds, as letters: r(outing)
// g(eometry) a(DAS) u(guidance) b(md) e(xternal refs) s(ign) m(arking)
// t(raffic light) p(ole) w(all) l(ane).
inline std::string RawSet(NDSTileImpl& impl)
{
    std::string raw;
    raw += impl.GetRoutingTile()->GetRawData4RoutingTile() ? "r" : "";
    raw += impl.GetRoutingGeoTile()->GetRawData4GeoTile() ? "g" : "";
    raw += impl.GetRoutingGeoTile()->GetRawData4AdasAttr() ? "a" : "";
    raw += impl.GetRoutingGeoTile()->GetRawData4GuideAttr() ? "u" : "";
    raw += impl.GetBmdTile()->GetRawData4BmdTile() ? "b" : "";
    raw += impl.GetBmdTile()->GetRawData4ExtRoutingTileReferences() ? "e" : "";
    raw += impl.GetLandmarkTile()->GetRawData4LandmarkSignTile() ? "s" : "";
    raw += impl.GetLandmarkTile()->GetRawData4LandmarkMarkingTile() ? "m" : "";
    raw += impl.GetLandmarkTile()->GetRawData4LandmarkTrafficLightTile() ? "t" : "";
    raw += impl.GetLandmarkTile()->GetRawData4LandmarkPoleTile() ? "p" : "";
    raw += impl.GetLandmarkTile()->GetRawData4LandmarkWallTile() ? "w" : "";
    raw += impl.GetLaneTile()->GetRawData4LaneTile() ? "l" : "";
    return raw;
}

}  // namespace testsupport
