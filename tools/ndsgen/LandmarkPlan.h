#pragma once

#include <optional>

#include "NDSReader/kit/nds/LandmarkTile.h"

namespace ndsgen {

// The landmark tiles of one map tile, one per kind. A kind without a tile
// gets no row in its table, unless the map tile is a tile of the plan with
// LANDMARK content (then every table has a row, an empty tile where none is
// given here).
struct LandmarkTiles
{
    std::optional<nds::landmark::main::LandmarkTile> sign;
    std::optional<nds::landmark::main::LandmarkTile> marking;
    std::optional<nds::landmark::main::LandmarkTile> trafficLight;
    std::optional<nds::landmark::main::LandmarkTile> pole;
    std::optional<nds::landmark::main::LandmarkTile> wall;
};

}  // namespace ndsgen
