#pragma once

namespace nds {
namespace bmd {
namespace main {

// The basic-map-display lines of one tile (bmdTileTable.ndsData).
// Its fields are listed once in visit() (BlobCodec.h, FORMAT.md); fields
// join the list together with the readers that use them.
struct BmdTile
{
    template <class Visitor>
    void visit(Visitor& /*v*/)
    {
    }
};

}  // namespace main
}  // namespace bmd
}  // namespace nds
