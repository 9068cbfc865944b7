#pragma once

#include <cstdint>
#include <tuple>
#include <variant>

namespace nds {
namespace common {

// A road geo line of the same tile (its position in the tile's roadGeoLine
// list) and the direction in which the reference runs along it.
struct InternalDirectedRoadGeoLineReference
{
    bool positiveLinkDirection = false;
    std::uint16_t roadGeoLineId = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("positiveLinkDirection", positiveLinkDirection);
        v("roadGeoLineId", roadGeoLineId);
    }
    bool operator==(const InternalDirectedRoadGeoLineReference& o) const
    {
        return std::tie(positiveLinkDirection, roadGeoLineId) == std::tie(o.positiveLinkDirection, o.roadGeoLineId);
    }
};

// A road geo line of another tile, within that tile.
struct TileExternalRoadGeoLineReference
{
    bool positiveLinkDirection = false;
    std::uint16_t roadGeoLineId = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("positiveLinkDirection", positiveLinkDirection);
        v("roadGeoLineId", roadGeoLineId);
    }
    bool operator==(const TileExternalRoadGeoLineReference& o) const
    {
        return std::tie(positiveLinkDirection, roadGeoLineId) == std::tie(o.positiveLinkDirection, o.roadGeoLineId);
    }
};

// A road geo line of another tile: the tile as an index into the referring
// tile's external tile-id list, then the line in that tile.
struct ExternalDirectedRoadGeoLineReference
{
    std::uint16_t extTileIdx = 0;
    TileExternalRoadGeoLineReference tileExternalRoadGeoLineReference;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("extTileIdx", extTileIdx);
        v("tileExternalRoadGeoLineReference", tileExternalRoadGeoLineReference);
    }
    bool operator==(const ExternalDirectedRoadGeoLineReference& o) const
    {
        return std::tie(extTileIdx, tileExternalRoadGeoLineReference) ==
               std::tie(o.extTileIdx, o.tileExternalRoadGeoLineReference);
    }
};

// A road geo line reference that is either internal or external, as the NDS
// choice on isExternalRoadGeoLineReference. Encoded as a variant (index 0
// internal, 1 external).
struct RoadGeoLineReferenceChoice
{
    std::variant<InternalDirectedRoadGeoLineReference, ExternalDirectedRoadGeoLineReference> reference;

    bool isExternalRoadGeoLineReference() const { return reference.index() == 1; }
    // The alternative held, or null when the other one is.
    const InternalDirectedRoadGeoLineReference* internalDirectedRoadGeoLineReference() const
    {
        return std::get_if<0>(&reference);
    }
    const ExternalDirectedRoadGeoLineReference* externalDirectedRoadGeoLineReference() const
    {
        return std::get_if<1>(&reference);
    }

    static RoadGeoLineReferenceChoice Internal(std::uint16_t roadGeoLineId, bool positive)
    {
        RoadGeoLineReferenceChoice c;
        c.reference = InternalDirectedRoadGeoLineReference{positive, roadGeoLineId};
        return c;
    }
    static RoadGeoLineReferenceChoice External(std::uint16_t extTileIdx, std::uint16_t roadGeoLineId, bool positive)
    {
        RoadGeoLineReferenceChoice c;
        c.reference =
            ExternalDirectedRoadGeoLineReference{extTileIdx, TileExternalRoadGeoLineReference{positive, roadGeoLineId}};
        return c;
    }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("reference", reference);
    }
    bool operator==(const RoadGeoLineReferenceChoice& o) const { return reference == o.reference; }
};

}  // namespace common
}  // namespace nds
