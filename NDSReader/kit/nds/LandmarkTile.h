#pragma once

namespace nds {
namespace landmark {
namespace main {

// The landmarks of one kind in one tile (landmark*TileTable.landmarkTile).
// Its fields are listed once in visit() (BlobCodec.h, FORMAT.md); fields
// join the list together with the readers that use them.
struct LandmarkTile
{
    template <class Visitor>
    void visit(Visitor& /*v*/)
    {
    }
};

}  // namespace main
}  // namespace landmark
}  // namespace nds
