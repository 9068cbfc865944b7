#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "NDSReader/kit/nds/AttributeMap.h"
#include "NDSReader/kit/nds/ExternalTileIdList.h"
#include "NDSReader/kit/nds/LinkReference.h"
#include "NDSReader/kit/nds/RoadAttributes.h"

namespace nds {
namespace routing {
namespace main {

// The road-attribute kinds the routing tile shares with the other building
// blocks (RoadAttributes.h).
using AttributeSource = nds::common::AttrSource;
using LinkType = nds::common::LinkType;
using Direction = nds::common::Direction;
using SharedRoadAttributes = nds::common::SharedRoadAttributes;
using ExternalTileIdList = nds::common::ExternalTileIdList;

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
    // The flexible attributes of the tile's links and simple intersections:
    // turn rules and intermediate down links.
    std::optional<nds::common::flexattr::attrmaps::AttributeMapList> attributeMaps;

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
        v("attributeMaps", attributeMaps);
    }
};

}  // namespace main
}  // namespace routing
}  // namespace nds
