#pragma once

#include <optional>
#include <tuple>

#include "NDSReader/kit/nds/AttributeMap.h"
#include "NDSReader/kit/nds/ExternalTileIdList.h"

namespace nds {
namespace lane {
namespace main {

// The lane building block of one tile (laneTileTable.ndsData): the tiles its
// external references name and its attribute maps (lane groups and the
// attributes of lanes). Its fields are listed once in visit() (BlobCodec.h,
// FORMAT.md).
struct LaneTile
{
    std::optional<nds::common::ExternalTileIdList> externalTileIdList;
    std::optional<nds::common::flexattr::attrmaps::AttributeMapList> attributeMaps;

    bool hasExternalTileIdList() const { return externalTileIdList.has_value(); }
    bool hasAttributeMaps() const { return attributeMaps.has_value(); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("externalTileIdList", externalTileIdList);
        v("attributeMaps", attributeMaps);
    }
    bool operator==(const LaneTile& o) const
    {
        return std::tie(externalTileIdList, attributeMaps) == std::tie(o.externalTileIdList, o.attributeMaps);
    }
};

}  // namespace main
}  // namespace lane
}  // namespace nds
