#pragma once

namespace nds {
namespace routing {
namespace main {

// Link shapes and road geo lines of one tile (routingAuxTileTable.ndsData).
// Its fields are listed once in visit() (BlobCodec.h, FORMAT.md); fields
// join the list together with the readers that use them.
struct RoutingGeoTile
{
    template <class Visitor>
    void visit(Visitor& /*v*/)
    {
    }
};

}  // namespace main
}  // namespace routing
}  // namespace nds
