#pragma once

#include <cstdint>
#include <vector>

namespace nds {
namespace bmd {
namespace main {

// Routing tiles that a BMD tile's map lines refer to (bmdTileTable.extRoutingTileRefs):
// packed tile ids, named by their position in the list. Its fields are
// listed once in visit() (BlobCodec.h, FORMAT.md).
struct ExtRoutingTileReferences
{
    std::vector<std::int32_t> extTileIds;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("extTileIds", extTileIds);
    }
    bool operator==(const ExtRoutingTileReferences& o) const { return extTileIds == o.extTileIds; }
};

}  // namespace main
}  // namespace bmd
}  // namespace nds
