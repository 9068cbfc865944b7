#pragma once

#include "NDSReader/kit/nds/AttributeMap.h"

namespace nds {
namespace common {
namespace flexattr {
namespace attrmaps {

// A flexible-attribute layer of one tile: the ADAS and guidance layers of
// routingAuxTileTable and the layer of a landmark tile. Its fields are
// listed once in visit() (BlobCodec.h, FORMAT.md).
struct AttributeLayer
{
    AttributeMapList attributeMapList;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("attributeMapList", attributeMapList);
    }
    bool operator==(const AttributeLayer& o) const { return attributeMapList == o.attributeMapList; }
};

}  // namespace attrmaps
}  // namespace flexattr
}  // namespace common
}  // namespace nds
