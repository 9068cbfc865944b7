#pragma once

namespace nds {
namespace lane {
namespace main {

// The lane building block of one tile (laneTileTable.ndsData).
// Its fields are listed once in visit() (BlobCodec.h, FORMAT.md); fields
// join the list together with the readers that use them.
struct LaneTile
{
    template <class Visitor>
    void visit(Visitor& /*v*/)
    {
    }
};

}  // namespace main
}  // namespace lane
}  // namespace nds
