#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "NDSReader/kit/nds/LinkReference.h"

namespace nds {
namespace routing {
namespace main {

// Where a link's road attributes are: an index into the tile's fixed road
// attribute set list, or in the link itself.
enum class AttributeSource : std::uint8_t
{
    INDEXED = 0,
    EXPLICIT = 1
};

// NDS LinkType (4 bits). Other values may occur and are kept as they are.
enum class LinkType : std::uint8_t
{
    NO_SPECIAL = 0,
    RAMP = 1,
    ROUNDABOUT = 2,
    PARALLEL = 3,
    SERVICE_ROAD = 4,
    MAIN_ROAD = 5,
    SQUARE = 6,
    PEDESTRIAN_ZONE = 8,
    PEDESTRIAN = 9,
    ROUNDABOUT_INTERIOR = 10,
    SLIP_ROAD = 11,
    SPECIAL_TRAFFIC_FIGURE = 12,
    BOUNDARY = 13
};

// NDS Direction (2 bits): travel direction, toll.
enum class Direction : std::uint8_t
{
    IN_NO_DIRECTION = 0,
    IN_POSITIVE_DIRECTION = 1,
    IN_NEGATIVE_DIRECTION = 2,
    IN_BOTH_DIRECTIONS = 3
};

// The attribute information of a link. For an INDEXED link the index of its
// set in fixedRoadAttributeSetList; an EXPLICIT link's value is not read.
struct LinkAttributeInfo
{
    std::uint16_t fixedRoadAttributeSetListIndex = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("fixedRoadAttributeSetListIndex", fixedRoadAttributeSetListIndex);
    }
};

// One link of the tile; its position in the link list is its link id.
struct Link
{
    AttributeSource attrSource = AttributeSource::INDEXED;
    LinkAttributeInfo attrInfo;
    std::uint32_t length = 0;        // centimetres
    std::uint8_t averageSpeed = 0;   // km/h
    std::uint8_t startAngle = 0;     // 6 bits, 360/64 degrees clockwise from north
    std::uint8_t endAngle = 0;       // same unit

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("attrSource", attrSource);
        v("attrInfo", attrInfo);
        v("length", length);
        v("averageSpeed", averageSpeed);
        v("startAngle", startAngle);
        v("endAngle", endAngle);
    }
};

struct LinkList
{
    std::vector<Link> link;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("link", link);
    }
};

// A simple intersection: its position in the tile and the links that start
// (positiveLinkDirection true) or end (false) at it.
struct SimpleIntersection
{
    nds::common::Position2D position;
    std::vector<nds::common::LinkReferenceChoice> connectedLinks;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("position", position);
        v("connectedLinks", connectedLinks);
    }
};

// The packed ids of the tiles this tile's external references name; the
// position in the list is the external tile index.
struct ExternalTileIdList
{
    std::vector<std::int32_t> tileId;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("tileId", tileId);
    }
};

// The tiles a route link crosses, as external tile indexes.
struct Link2TileRef
{
    std::uint16_t linkId = 0;
    std::uint16_t numExtTileIds = 0;
    std::vector<std::uint16_t> extTileColl;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("linkId", linkId);
        v("numExtTileIds", numExtTileIds);
        v("extTileColl", extTileColl);
    }
};

struct Link2TileList
{
    std::uint16_t numLinks = 0;
    std::vector<Link2TileRef> tileRef;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numLinks", numLinks);
        v("tileRef", tileRef);
    }
};

// A link of this tile and the link of the next coarser level it belongs to.
struct RouteUpLinkRef
{
    nds::common::InternalLinkReference fromLink;
    nds::common::ExternalLinkReference toLink;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("fromLink", fromLink);
        v("toLink", toLink);
    }
};

struct RouteUpLinkList
{
    std::uint16_t numRefs = 0;
    std::vector<RouteUpLinkRef> routeUpLinkRef;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numRefs", numRefs);
        v("routeUpLinkRef", routeUpLinkRef);
    }
};

// The links of finer levels that one link of this tile stands for.
struct RouteDownLinkElement
{
    std::uint16_t numRefs = 0;
    std::vector<nds::common::ExternalLinkReference> toLink;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numRefs", numRefs);
        v("toLink", toLink);
    }
};

// Element i belongs to link i of the tile.
struct RouteDownLinkList
{
    std::uint16_t numRouteLinks = 0;
    std::vector<RouteDownLinkElement> routeDownLinkElement;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numRouteLinks", numRouteLinks);
        v("routeDownLinkElement", routeDownLinkElement);
    }
};

// Road attributes shared by the routing and the display building blocks.
struct SharedRoadAttributes
{
    std::uint8_t priorityRoadClass = 0;  // 4 bits
    LinkType linkType = LinkType::NO_SPECIAL;
    Direction travelDirection = Direction::IN_BOTH_DIRECTIONS;
    bool ferry = false;
    bool tunnel = false;
    bool bridge = false;
    Direction toll = Direction::IN_NO_DIRECTION;
    bool controlledAccess = false;
    bool serviceArea = false;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("priorityRoadClass", priorityRoadClass);
        v("linkType", linkType);
        v("travelDirection", travelDirection);
        v("ferry", ferry);
        v("tunnel", tunnel);
        v("bridge", bridge);
        v("toll", toll);
        v("controlledAccess", controlledAccess);
        v("serviceArea", serviceArea);
    }
};

// Road attributes of the routing building block only.
struct RoutingRoadAttributes
{
    std::uint8_t functionalRoadClass = 0;  // 3 bits
    bool urban = false;
    bool complexIntersection = false;
    bool pluralJunction = false;
    bool motorway = false;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("functionalRoadClass", functionalRoadClass);
        v("urban", urban);
        v("complexIntersection", complexIntersection);
        v("pluralJunction", pluralJunction);
        v("motorway", motorway);
    }
};

struct FixedRoadAttributeSet
{
    SharedRoadAttributes sharedAttr;
    RoutingRoadAttributes routingAttr;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("sharedAttr", sharedAttr);
        v("routingAttr", routingAttr);
    }
};

// The routing building block of one tile (routingTileTable.ndsData).
// Its fields are listed once in visit() (BlobCodec.h, FORMAT.md); fields
// join the list together with the readers that use them.
struct RoutingTile
{
    LinkList links;
    std::optional<std::vector<SimpleIntersection>> simpleIntersection;
    std::optional<ExternalTileIdList> externalTileIdList;
    std::optional<Link2TileList> link2TileList;
    std::optional<RouteUpLinkList> routeUpLinks;
    std::optional<RouteDownLinkList> routeDownLinks;
    std::optional<std::vector<FixedRoadAttributeSet>> fixedRoadAttributeSetList;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("links", links);
        v("simpleIntersection", simpleIntersection);
        v("externalTileIdList", externalTileIdList);
        v("link2TileList", link2TileList);
        v("routeUpLinks", routeUpLinks);
        v("routeDownLinks", routeDownLinks);
        v("fixedRoadAttributeSetList", fixedRoadAttributeSetList);
    }
};

}  // namespace main
}  // namespace routing
}  // namespace nds
