#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

#include "NDSReader/kit/nds/Coordinates.h"
#include "NDSReader/kit/nds/RoadAttributes.h"

namespace nds {
namespace routing {
namespace main {

// What the shape entry of a link says about it. Other values are kept as
// they are.
enum class ShapePointType : std::uint8_t
{
    BASE_LINK_NO_GEOMETRY = 0,
    BASE_LINK_WITH_GEOMETRY = 1,
    ROUTE_LINK = 2
};

// The shape points of a base link: offsets from its start node through its
// intermediate points (the end node is not among them).
struct ShapePoints
{
    nds::common::CoordXYDiff coord;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("coord", coord);
    }
    bool operator==(const ShapePoints& o) const { return coord == o.coord; }
};

// The shape entry of one link of the routing tile (entry i is link i).
// shapePoints is given for BASE_LINK_WITH_GEOMETRY; a reader takes it only
// then, and only when present.
struct ShapePointInfo
{
    ShapePointType shapePointType = ShapePointType::BASE_LINK_NO_GEOMETRY;
    std::optional<ShapePoints> shapePoints;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("shapePointType", shapePointType);
        v("shapePoints", shapePoints);
    }
    bool operator==(const ShapePointInfo& o) const
    {
        return std::tie(shapePointType, shapePoints) == std::tie(o.shapePointType, o.shapePoints);
    }
};

// The shapes of the routing tile's links, in link order.
struct RoadShapes
{
    std::vector<ShapePointInfo> shapePointInfo;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("shapePointInfo", shapePointInfo);
    }
    bool operator==(const RoadShapes& o) const { return shapePointInfo == o.shapePointInfo; }
};

// A link of another tile: the tile as an index into the routing tile's
// external tile-id list, then the link's id in that tile.
struct ExternalLinkId
{
    std::uint16_t extTileIdx = 0;
    std::uint16_t linkId = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("extTileIdx", extTileIdx);
        v("linkId", linkId);
    }
    bool operator==(const ExternalLinkId& o) const
    {
        return std::tie(extTileIdx, linkId) == std::tie(o.extTileIdx, o.linkId);
    }
};

// A link without direction, of this tile (internalLinkId) or of another
// (externalLinkId), as the NDS choice on isExternalLinkId. Encoded as a
// variant (index 0 internal, 1 external).
struct LinkIdReferenceChoice
{
    std::variant<std::uint16_t, ExternalLinkId> reference;

    bool isExternalLinkId() const { return reference.index() == 1; }
    // The alternative held, or null when the other one is.
    const std::uint16_t* internalLinkId() const { return std::get_if<0>(&reference); }
    const ExternalLinkId* externalLinkId() const { return std::get_if<1>(&reference); }

    static LinkIdReferenceChoice Internal(std::uint16_t linkId)
    {
        LinkIdReferenceChoice c;
        c.reference.emplace<0>(linkId);
        return c;
    }
    static LinkIdReferenceChoice External(std::uint16_t extTileIdx, std::uint16_t linkId)
    {
        LinkIdReferenceChoice c;
        c.reference = ExternalLinkId{extTileIdx, linkId};
        return c;
    }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("reference", reference);
    }
    bool operator==(const LinkIdReferenceChoice& o) const { return reference == o.reference; }
};

// The route link a road geo line is a piece of.
struct RouteLinkFeatureId
{
    LinkIdReferenceChoice linkReferenceChoice;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("linkReferenceChoice", linkReferenceChoice);
    }
    bool operator==(const RouteLinkFeatureId& o) const { return linkReferenceChoice == o.linkReferenceChoice; }
};

// The attributes of a road geo line, as the NDS choice on attrSource: an
// index into the routing tile's fixed road attribute set list (INDEXED,
// variant index 0) or explicit attributes (EXPLICIT, index 1).
struct RoadGeoLineAttrInfo
{
    std::variant<std::uint16_t, nds::common::ExplicitAttributes> info;

    nds::common::AttrSource attrSource() const { return static_cast<nds::common::AttrSource>(info.index()); }
    // The index, or null for explicit attributes.
    const std::uint16_t* fixedRoadAttributeSetListIndex() const { return std::get_if<0>(&info); }

    static RoadGeoLineAttrInfo Indexed(std::uint16_t fixedRoadAttributeSetListIndex)
    {
        RoadGeoLineAttrInfo a;
        a.info.emplace<0>(fixedRoadAttributeSetListIndex);
        return a;
    }
    static RoadGeoLineAttrInfo Explicit()
    {
        RoadGeoLineAttrInfo a;
        a.info.emplace<1>();
        return a;
    }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("info", info);
    }
    bool operator==(const RoadGeoLineAttrInfo& o) const { return info == o.info; }
};

// One piece of a route link: the link, the piece's ordinal along it, its
// shape and attributes, and its length (centimetres, as stored).
struct RoadGeoLine
{
    RouteLinkFeatureId routeLinkFeatureId;
    std::uint16_t ordinalNumber = 0;
    nds::common::CoordXYDiffWithStart shapes;
    RoadGeoLineAttrInfo attrInfo;
    std::int32_t length = 0;

    nds::common::AttrSource attrSource() const { return attrInfo.attrSource(); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("routeLinkFeatureId", routeLinkFeatureId);
        v("ordinalNumber", ordinalNumber);
        v("shapes", shapes);
        v("attrInfo", attrInfo);
        v("length", length);
    }
    bool operator==(const RoadGeoLine& o) const
    {
        return std::tie(routeLinkFeatureId, ordinalNumber, shapes, attrInfo, length) ==
               std::tie(o.routeLinkFeatureId, o.ordinalNumber, o.shapes, o.attrInfo, o.length);
    }
};

// The road geo lines of the tile; a road geo line id is a position here.
struct RoadGeoLineList
{
    std::vector<RoadGeoLine> roadGeoLine;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("roadGeoLine", roadGeoLine);
    }
    bool operator==(const RoadGeoLineList& o) const { return roadGeoLine == o.roadGeoLine; }
};

// How a map-line reference is read: whether the map line lies in another
// tile (then extTileIdx names it) and whether the route link runs along the
// map line's digitised direction.
struct MapLineReferenceMode
{
    bool extTileReferenceOfRouteLink = false;
    bool forwardSegmentSeq = false;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("extTileReferenceOfRouteLink", extTileReferenceOfRouteLink);
        v("forwardSegmentSeq", forwardSegmentSeq);
    }
    bool operator==(const MapLineReferenceMode& o) const
    {
        return std::tie(extTileReferenceOfRouteLink, forwardSegmentSeq) ==
               std::tie(o.extTileReferenceOfRouteLink, o.forwardSegmentSeq);
    }
};

// A basic-map-display map line that draws (part of) a route link. extTileIdx
// (an index into the routing tile's external tile-id list) counts only when
// referenceMode.extTileReferenceOfRouteLink is set; otherwise the map line
// is in this tile. mapLineLength as stored.
struct MapLineReference
{
    MapLineReferenceMode referenceMode;
    std::uint16_t extTileIdx = 0;
    std::uint16_t roadMapLineId = 0;
    std::int32_t mapLineLength = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("referenceMode", referenceMode);
        v("extTileIdx", extTileIdx);
        v("roadMapLineId", roadMapLineId);
        v("mapLineLength", mapLineLength);
    }
    bool operator==(const MapLineReference& o) const
    {
        return std::tie(referenceMode, extTileIdx, roadMapLineId, mapLineLength) ==
               std::tie(o.referenceMode, o.extTileIdx, o.roadMapLineId, o.mapLineLength);
    }
};

// The map lines of one route link. numMapLineReferences is the count the
// map gives; a reader bounds it by the list.
struct MapLineReferenceCollection
{
    std::uint16_t numMapLineReferences = 0;
    std::vector<MapLineReference> mapLineReference;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numMapLineReferences", numMapLineReferences);
        v("mapLineReference", mapLineReference);
    }
    bool operator==(const MapLineReferenceCollection& o) const
    {
        return std::tie(numMapLineReferences, mapLineReference) == std::tie(o.numMapLineReferences, o.mapLineReference);
    }
};

// The map lines of the tile's route links: collection i belongs to route
// link i. numLinks is the count the map gives; a reader bounds it by the
// list.
struct RouteLinkMapLineReferenceList
{
    std::uint16_t numLinks = 0;
    std::vector<MapLineReferenceCollection> routeLinkMapLineReference;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numLinks", numLinks);
        v("routeLinkMapLineReference", routeLinkMapLineReference);
    }
    bool operator==(const RouteLinkMapLineReferenceList& o) const
    {
        return std::tie(numLinks, routeLinkMapLineReference) == std::tie(o.numLinks, o.routeLinkMapLineReference);
    }
};

// Link shapes and road geo lines of one tile (routingAuxTileTable.ndsData),
// and the map lines that draw its route links. Its fields are listed once in
// visit() (BlobCodec.h, FORMAT.md).
struct RoutingGeoTile
{
    std::optional<RoadShapes> roadShapes;
    RoadGeoLineList roadGeoLine;
    std::optional<RouteLinkMapLineReferenceList> routeLinkMapLineReferenceList;

    bool hasRoadShapes() const { return roadShapes.has_value(); }
    bool hasRouteLinkMapLineReferenceList() const { return routeLinkMapLineReferenceList.has_value(); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("roadShapes", roadShapes);
        v("roadGeoLine", roadGeoLine);
        v("routeLinkMapLineReferenceList", routeLinkMapLineReferenceList);
    }
    bool operator==(const RoutingGeoTile& o) const
    {
        return std::tie(roadShapes, roadGeoLine, routeLinkMapLineReferenceList) ==
               std::tie(o.roadShapes, o.roadGeoLine, o.routeLinkMapLineReferenceList);
    }
};

}  // namespace main
}  // namespace routing
}  // namespace nds
