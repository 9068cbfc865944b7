#pragma once

#include <vector>

#include "NDSReader/kit/nds/RoutingDatabase.h"
#include "tools/ndsgen/MapPlan.h"

namespace ndsgen {

// Writes the routing tables of a new routing database: a routingTileTable
// row for every tile of plan.mapRoutingTiles and every id of vecTileIds (an
// empty routing tile where the plan has no record), in id order, each with a
// routingAuxTileTable row carrying the plan's geometry tile and attribute
// layers (empty ones where it has none); then cuts the BLOBs
// of plan.mapRoutingBlobSizes. Throws the kit's exceptions.
void WriteRoutingTables(nds::all::RoutingDatabase& db, const std::vector<int>& vecTileIds, const MapPlan& plan);

}  // namespace ndsgen
