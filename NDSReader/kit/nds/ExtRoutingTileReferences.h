#pragma once

namespace nds {
namespace bmd {
namespace main {

// Routing tiles that a BMD tile's map lines refer to (bmdTileTable.extRoutingTileRefs).
// Its fields are listed once in visit() (BlobCodec.h, FORMAT.md); fields
// join the list together with the readers that use them.
struct ExtRoutingTileReferences
{
    template <class Visitor>
    void visit(Visitor& /*v*/)
    {
    }
};

}  // namespace main
}  // namespace bmd
}  // namespace nds
