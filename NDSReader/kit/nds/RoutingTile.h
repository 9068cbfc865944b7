#pragma once

namespace nds {
namespace routing {
namespace main {

// The routing building block of one tile (routingTileTable.ndsData).
// Its fields are listed once in visit() (BlobCodec.h, FORMAT.md); fields
// join the list together with the readers that use them.
struct RoutingTile
{
    template <class Visitor>
    void visit(Visitor& /*v*/)
    {
    }
};

}  // namespace main
}  // namespace routing
}  // namespace nds
