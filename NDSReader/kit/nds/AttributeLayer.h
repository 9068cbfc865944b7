#pragma once

namespace nds {
namespace common {
namespace flexattr {
namespace attrmaps {

// A flexible-attribute layer of one tile: the ADAS and guidance layers of
// routingAuxTileTable. Its fields are listed once in visit() (BlobCodec.h,
// FORMAT.md); fields join the list together with the readers that use them.
struct AttributeLayer
{
    template <class Visitor>
    void visit(Visitor& /*v*/)
    {
    }
};

}  // namespace attrmaps
}  // namespace flexattr
}  // namespace common
}  // namespace nds
