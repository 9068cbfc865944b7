#pragma once

#include <cstdint>
#include <vector>

namespace nds {
namespace common {

// The other tiles a tile refers to: an external reference names a tile by
// its position in tileId (extTileIdx), the entry holds its packed tile id.
struct ExternalTileIdList
{
    std::vector<std::int32_t> tileId;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("tileId", tileId);
    }
    bool operator==(const ExternalTileIdList& o) const { return tileId == o.tileId; }
};

}  // namespace common
}  // namespace nds
