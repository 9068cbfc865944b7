#pragma once

#include <string>
#include <vector>

#include "NDSReader/kit/nds/BmdDatabase.h"
#include "tools/ndsgen/MapPlan.h"
#include "tools/ndsgen/RoadNetwork.h"

namespace ndsgen {

// Map lines every BMD tile of BuildBmdTiles holds beyond one line per link:
// a footpath and a service road that no route link uses, the second
// starting where the first ends.
constexpr int BMD_EXTRA_LINES = 2;

// Adds the basic-map-display tiles of the network to plan.mapBmdTiles (a
// tile already there is replaced). Each tile that holds links (the tile of
// their start node, as in the routing tiles) gets:
// - the line attribute list: the distinct display attributes of its links
//   in link order, then those of the extra lines;
// - line-feature class list 0: one map line per link of the tile, its map
//   line id being the link's position in the tile's link list, drawn from
//   the start node through a point bent to the right of the chord to the end
//   node (node positions as the routing tile gives them); a link with
//   EXPLICIT attributes gets an EXPLICIT line;
// - line-feature class list 1: the same lines again (a reader keeps the
//   first list's line of a position) followed by the BMD_EXTRA_LINES extra
//   lines, which thus get the ids after the links';
// - external routing tile references: the tiles other than its own where
//   its links end, in link order.
// Returns 0; -1 with the reason in strError when BuildRoutingTiles refuses
// the network (plan.mapBmdTiles is then unchanged).
int BuildBmdTiles(const RoadNetwork& network, MapPlan& plan, std::string& strError);

// Writes bmdTileTable of a new BMD database: a row for every tile of
// plan.mapBmdTiles and every id of vecTileIds (a row without lines and with
// an empty external reference list where the plan has no record), in id
// order. Throws the kit's exceptions.
void WriteBmdTables(nds::all::BmdDatabase& db, const std::vector<int>& vecTileIds, const MapPlan& plan);

}  // namespace ndsgen
