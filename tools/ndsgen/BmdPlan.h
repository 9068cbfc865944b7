#pragma once

#include <optional>

#include "NDSReader/kit/nds/BmdTile.h"
#include "NDSReader/kit/nds/ExtRoutingTileReferences.h"

namespace ndsgen {

// The basic-map-display row of one tile: its map lines and, when set, the
// routing tiles they refer to.
struct BmdTilePlan
{
    nds::bmd::main::BmdTile tile;
    std::optional<nds::bmd::main::ExtRoutingTileReferences> extRoutingTileRefs;
};

}  // namespace ndsgen
