#pragma once

#include "NDSReader/kit/nds/AttributeLayer.h"

namespace nds {
namespace landmark {
namespace main {

// The landmarks of one kind in one tile (landmark*TileTable.landmarkTile):
// a flexible-attribute layer whose values are landmark lists, lane range
// masks and sign positions. Its fields are listed once in visit()
// (BlobCodec.h, FORMAT.md).
struct LandmarkTile
{
    nds::common::flexattr::attrmaps::AttributeLayer landmarkLayer;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("landmarkLayer", landmarkLayer);
    }
    bool operator==(const LandmarkTile& o) const { return landmarkLayer == o.landmarkLayer; }
};

}  // namespace main
}  // namespace landmark
}  // namespace nds
