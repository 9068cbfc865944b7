#pragma once

#include <cstdint>
#include <variant>

#include "NDSReader/kit/nds/Coordinates.h"

namespace nds {
namespace common {

// A link of the same tile: its position in the tile's link list and the
// direction in which the reference runs along it.
struct InternalLinkReference
{
    bool positiveLinkDirection = false;
    std::uint16_t linkId = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("positiveLinkDirection", positiveLinkDirection);
        v("linkId", linkId);
    }
};

// A link of another tile, within that tile.
struct TileExternalLinkReference
{
    bool positiveLinkDirection = false;
    std::uint16_t linkId = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("positiveLinkDirection", positiveLinkDirection);
        v("linkId", linkId);
    }
};

// A link of another tile: the tile as an index into the referring tile's
// external tile-id list, then the link in that tile.
struct ExternalLinkReference
{
    std::uint16_t extTileIdx = 0;
    TileExternalLinkReference tileExternalLinkReference;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("extTileIdx", extTileIdx);
        v("tileExternalLinkReference", tileExternalLinkReference);
    }
};

// A link reference that is either internal or external, as the NDS choice
// on isExternalLinkReference. Encoded as a variant (index 0 internal, 1 external).
struct LinkReferenceChoice
{
    std::variant<InternalLinkReference, ExternalLinkReference> reference;

    bool isExternalLinkReference() const { return reference.index() == 1; }
    // Valid only for the alternative that isExternalLinkReference() names.
    const InternalLinkReference& internalLinkReference() const { return std::get<0>(reference); }
    const ExternalLinkReference& externalLinkReference() const { return std::get<1>(reference); }
    // The direction flag of whichever alternative is held.
    bool positiveLinkDirection() const
    {
        return isExternalLinkReference() ? externalLinkReference().tileExternalLinkReference.positiveLinkDirection
                                         : internalLinkReference().positiveLinkDirection;
    }

    static LinkReferenceChoice Internal(std::uint16_t linkId, bool positive)
    {
        LinkReferenceChoice c;
        c.reference = InternalLinkReference{positive, linkId};
        return c;
    }
    static LinkReferenceChoice External(std::uint16_t extTileIdx, std::uint16_t linkId, bool positive)
    {
        LinkReferenceChoice c;
        c.reference = ExternalLinkReference{extTileIdx, TileExternalLinkReference{positive, linkId}};
        return c;
    }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("reference", reference);
    }
};

// A position inside a tile: whole grid steps from the tile's centre (one step
// is the tile's box size / 2^coordWidth; see GetCoordViaOffset).
using Position2D = CoordXYOffset;

}  // namespace common
}  // namespace nds
