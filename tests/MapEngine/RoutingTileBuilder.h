#pragma once

// Hand-built routing tiles for the map-model tests: named nodes at grid
// offsets from the tile centre, links between them (the node lists follow
// from the links), fixed road attribute sets, crossed-tile records and
// down-link references. Build() hands a parsed-ready NDSTileImpl to a new
// METile.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/CMPoint.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSTileImpl.h"
#include "NDSReader/kit/nds/RoutingTile.h"

namespace metest {

// Packed id of the tile of the level that holds the point (degrees).
inline int TileIdAt(double dLon, double dLat, signed char level)
{
    CMPoint p(dLon, dLat);
    p.WGS2NDS();
    return p.GetTileId(level);
}

// The level-13 and level-10 tiles of the tests, around 116.3 E, 39.9 N.
inline int Tile13()
{
    return TileIdAt(116.3, 39.9, 13);
}
inline int Tile10()
{
    return TileIdAt(116.3, 39.9, 10);
}
inline int Tile8()
{
    return TileIdAt(116.3, 39.9, 8);
}

inline ME_NODE_KEY NodeKeyOf(int iTile, unsigned short usIndex, unsigned short usOrdinal = 0)
{
    ME_NODE_KEY key;
    key.m_iTileId = iTile;
    key.m_usIndex = usIndex;
    key.m_usOrdinal = usOrdinal;
    return key;
}

struct LinkPlan
{
    std::uint32_t uiLengthCm = 10000;
    std::uint8_t ucStartAngle = 0;
    std::uint8_t ucEndAngle = 0;
    std::uint16_t usFixedSet = 0;
};

class RoutingTileBuilder
{
public:
    explicit RoutingTileBuilder(int iTileId) : m_iTileId(iTileId)
    {
        m_raw.simpleIntersection.emplace();
        m_raw.externalTileIdList.emplace();
    }

    int TileId() const { return m_iTileId; }
    nds::routing::main::RoutingTile& Raw() { return m_raw; }

    // A node at (dx, dy) grid steps from the tile centre.
    RoutingTileBuilder& Node(const std::string& name, int dx = 0, int dy = 0)
    {
        nds::routing::main::SimpleIntersection node;
        node.position.dx = dx;
        node.position.dy = dy;
        m_nodes[name] = static_cast<std::uint16_t>(m_raw.simpleIntersection->size());
        m_raw.simpleIntersection->push_back(node);
        return *this;
    }

    // A link of this tile from one node to another ("" for none: the link
    // then starts or ends outside the tile's node lists).
    RoutingTileBuilder& Link(const std::string& name, const std::string& from, const std::string& to,
                             const LinkPlan& plan = LinkPlan())
    {
        nds::routing::main::Link link;
        link.length = plan.uiLengthCm;
        link.startAngle = plan.ucStartAngle;
        link.endAngle = plan.ucEndAngle;
        link.attrInfo.fixedRoadAttributeSetListIndex = plan.usFixedSet;
        const std::uint16_t id = static_cast<std::uint16_t>(m_raw.links.link.size());
        m_links[name] = id;
        m_raw.links.link.push_back(link);
        if (!from.empty())
            Connected(from).push_back(nds::common::LinkReferenceChoice::Internal(id, true));
        if (!to.empty())
            Connected(to).push_back(nds::common::LinkReferenceChoice::Internal(id, false));
        return *this;
    }

    // A link of another tile that ends at (incoming) or starts at the node.
    RoutingTileBuilder& ExternalLink(const std::string& node, int iOtherTile, std::uint16_t linkId, bool bIncoming)
    {
        Connected(node).push_back(nds::common::LinkReferenceChoice::External(ExtIndex(iOtherTile), linkId, !bIncoming));
        return *this;
    }

    // The link crosses into these tiles (a route link).
    RoutingTileBuilder& Crosses(const std::string& link, const std::vector<int>& tiles)
    {
        if (!m_raw.link2TileList)
            m_raw.link2TileList.emplace();
        nds::routing::main::Link2TileRef ref;
        ref.linkId = LinkId(link);
        for (int iTile : tiles)
            ref.extTileColl.push_back(ExtIndex(iTile));
        ref.numExtTileIds = static_cast<std::uint16_t>(ref.extTileColl.size());
        m_raw.link2TileList->tileRef.push_back(ref);
        m_raw.link2TileList->numLinks = static_cast<std::uint16_t>(m_raw.link2TileList->tileRef.size());
        return *this;
    }

    // A fixed road attribute set; its index is the order of the calls.
    RoutingTileBuilder& FixedSet(std::uint8_t ucRoadClass, nds::routing::main::LinkType type,
                                 nds::routing::main::Direction direction, bool bMotorway = false)
    {
        if (!m_raw.fixedRoadAttributeSetList)
            m_raw.fixedRoadAttributeSetList.emplace();
        nds::routing::main::FixedRoadAttributeSet set;
        set.sharedAttr.priorityRoadClass = ucRoadClass;
        set.sharedAttr.linkType = type;
        set.sharedAttr.travelDirection = direction;
        set.sharedAttr.tunnel = true;
        set.routingAttr.functionalRoadClass = 2;
        set.routingAttr.motorway = bMotorway;
        m_raw.fixedRoadAttributeSetList->push_back(set);
        return *this;
    }

    // Down links of link i (element i of the down-link list; earlier
    // elements are added empty).
    RoutingTileBuilder& DownLinks(std::uint16_t linkIndex, const std::vector<DownLink>& links)
    {
        if (!m_raw.routeDownLinks)
            m_raw.routeDownLinks.emplace();
        auto& elements = m_raw.routeDownLinks->routeDownLinkElement;
        if (elements.size() <= linkIndex)
            elements.resize(linkIndex + 1u);
        for (const DownLink& d : links)
        {
            nds::common::ExternalLinkReference ref;
            ref.extTileIdx = ExtIndex(d.m_iTileId);
            ref.tileExternalLinkReference.linkId = d.m_usLinkId;
            ref.tileExternalLinkReference.positiveLinkDirection = d.m_ucPositiveDirection != 0;
            elements[linkIndex].toLink.push_back(ref);
        }
        elements[linkIndex].numRefs = static_cast<std::uint16_t>(elements[linkIndex].toLink.size());
        m_raw.routeDownLinks->numRouteLinks = static_cast<std::uint16_t>(elements.size());
        return *this;
    }

    std::uint16_t LinkId(const std::string& name) const { return Find(m_links, name); }
    std::uint16_t NodeId(const std::string& name) const { return Find(m_nodes, name); }
    GeoLineKey LinkKeyOf(const std::string& name, unsigned short ordinal = 0) const
    {
        return GeoLineKey(m_iTileId, LinkId(name), ordinal);
    }
    ME_NODE_KEY NodeKeyOfName(const std::string& name) const { return NodeKeyOf(m_iTileId, NodeId(name)); }

    // A map tile over a container that holds the raw tile, not yet parsed.
    std::unique_ptr<METile> Build() const
    {
        NDSTileImpl* pImpl = new NDSTileImpl(m_iTileId);
        pImpl->SetRawData4RoutingTile(m_raw);
        return std::unique_ptr<METile>(new METile(pImpl));
    }

private:
    std::vector<nds::common::LinkReferenceChoice>& Connected(const std::string& node)
    {
        return (*m_raw.simpleIntersection)[NodeId(node)].connectedLinks;
    }

    std::uint16_t ExtIndex(int iTile)
    {
        std::vector<std::int32_t>& ids = m_raw.externalTileIdList->tileId;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == iTile)
                return static_cast<std::uint16_t>(i);
        ids.push_back(iTile);
        return static_cast<std::uint16_t>(ids.size() - 1);
    }

    static std::uint16_t Find(const std::map<std::string, std::uint16_t>& names, const std::string& name)
    {
        auto it = names.find(name);
        if (it == names.end())
            throw std::invalid_argument("unknown name " + name);
        return it->second;
    }

    int m_iTileId;
    nds::routing::main::RoutingTile m_raw;
    std::map<std::string, std::uint16_t> m_nodes;
    std::map<std::string, std::uint16_t> m_links;
};

// Parses the tile's container for the application and transforms the tile.
inline int ParseAndTransform(METile& tile, MAP_APPLICATION app)
{
    tile.GetTileImpl()->Parse(app);
    return tile.Transform(app);
}

}  // namespace metest
