/*
 * Turns the NDS link and node records of a tile into the links and nodes of the road model, then
 * joins them and hands them their attributes. Transform makes the objects in this layer's stores,
 * which free them, and also files plain pointers to them in the tile's own maps. BuildTopology,
 * TransFixedAttr and TransformRule only look up objects that exist already, so they have an effect
 * only after Transform. Keys found in the tile or in this layer keep their first object.
 */
#include "MapEngine/MERoutingLayer.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/MERule.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSGeoLine.h"
#include "NDSReader/NDSLink.h"
#include "NDSReader/NDSNode.h"
#include "NDSReader/NDSRoadFixedAttr.h"
#include "NDSReader/NDSRuleTurnAttr.h"
#include "NDSReader/NDSTileImpl.h"

namespace {

ME_NODE_KEY MakeNodeKey(int iTile, unsigned short usIndex, unsigned short usOrdinal)
{
    ME_NODE_KEY key;
    key.m_iTileId = iTile;
    key.m_usIndex = usIndex;
    key.m_usOrdinal = usOrdinal;
    return key;
}

}  // namespace

MERoutingLayer::MERoutingLayer(METile* pTile) : MEMapLayer(pTile) {}

// The tile's maps hold plain pointers to these links and nodes, so nothing may follow those
// pointers once the layer is gone.
MERoutingLayer::~MERoutingLayer()
{
    m_stLinks.Free();
    m_stNodes.Free();
    m_stRules.Free();
}

int MERoutingLayer::InsertLink(std::unique_ptr<MELink> pLink)
{
    return KeepLink(std::move(pLink)) == nullptr ? -1 : 0;
}

int MERoutingLayer::InsertNode(std::unique_ptr<MENode> pNode)
{
    return KeepNode(std::move(pNode)) == nullptr ? -1 : 0;
}

MELink* MERoutingLayer::KeepLink(std::unique_ptr<MELink> pLink)
{
    // The key is copied before the call because the order in which arguments are evaluated would
    // not guarantee reading it ahead of the move. A null pointer gets a default key and leaves the
    // refusal to Keep.
    const GeoLineKey key = pLink ? pLink->GetKey() : GeoLineKey();
    return m_stLinks.Keep(key, std::move(pLink));
}

MENode* MERoutingLayer::KeepNode(std::unique_ptr<MENode> pNode)
{
    const ME_NODE_KEY key = pNode ? pNode->GetKey() : ME_NODE_KEY();
    return m_stNodes.Keep(key, std::move(pNode));
}

// Neither step joins links to nodes; BuildTopology does that once both sets exist.
int MERoutingLayer::Transform(MAP_APPLICATION /*app*/)
{
    TransformLink();
    TransformNode();
    return 0;
}

int MERoutingLayer::TransformLink()
{
    NDSTileImpl* pImpl = GetTileImpl();
    if (pImpl == nullptr)
        return 0;
    const DMFlatMap<LinkKey, NDSLink*>& ndsLinks = pImpl->GetLinks();
    m_stLinks.Reserve(ndsLinks.size());
    // The tile's map may already hold entries, so its present size is added to the number of NDS
    // links, the most this pass can file.
    m_pTile->m_stLinks.GetData().reserve(m_pTile->m_stLinks.GetData().size() + ndsLinks.size());
    // The route links (those with a crossed-tiles record) share the links'
    // key order: one walk along them answers IsRouteLink for every link.
    const DMFlatMap<LinkKey, NDSLinkToTile*>& routeLinks = pImpl->GetLinkToTiles();
    auto route = routeLinks.begin();
    for (const auto& entry : ndsLinks)
    {
        NDSLink* pNdsLink = entry.second;
        if (pNdsLink == nullptr)
            continue;
        const LinkKey& lk = entry.first;
        // The walk moves forward only, which works because both maps ascend by key. With links 2,
        // 3, 5 and route records 3, 7, link 2 stops at 3 and is no route link, link 3 matches, and
        // link 5 moves on to 7 and does not match.
        while (route != routeLinks.end() && route->first < lk)
            ++route;
        const bool bRoute = route != routeLinks.end() && !(lk < route->first) && route->second != nullptr;
        const GeoLineKey key(lk.m_iTileId, lk.m_usIndex, 0);
        // A key the tile holds already keeps its first link; none is made.
        if (m_pTile->FindLink(key) != nullptr)
            continue;
        MELink* pLink = m_stLinks.Make(key);
        if (pLink == nullptr)
        {
            // The layer can hold a link the tile does not know, since InsertLink files it here
            // only. That link is entered in the tile's map as it stands, with none of its fields
            // set again.
            m_pTile->m_stLinks.Insert(key, m_stLinks.Find(key));
            continue;
        }
        pLink->SetTile(m_pTile);
        pLink->SetNDSLink(pNdsLink);
        pLink->SetKey(key);
        pLink->SetRoutLink(bRoute);
        pLink->SetInternalLink(lk.m_iTileId == m_pTile->GetKey());
        // Centimetres become metres: 12345 gives 123.45.
        pLink->SetLength(static_cast<float>(pNdsLink->GetLength()) / 100.0f);
        m_pTile->m_stLinks.Insert(key, pLink);
    }
    return 0;
}

int MERoutingLayer::TransformNode()
{
    NDSTileImpl* pImpl = GetTileImpl();
    if (pImpl == nullptr)
        return 0;
    m_stNodes.Reserve(pImpl->GetNodes().size());
    m_pTile->m_stNodes.GetData().reserve(m_pTile->m_stNodes.GetData().size() + pImpl->GetNodes().size());
    for (const auto& entry : pImpl->GetNodes())
    {
        NDSNode* pNdsNode = entry.second;
        if (pNdsNode == nullptr)
            continue;
        // Nodes made from intersections take ordinal 0, and the lookups in BuildTopology's sister
        // methods TransformRule and FindNodeWithInLink rely on the same value.
        const ME_NODE_KEY key = MakeNodeKey(entry.first.m_iTileId, entry.first.m_usIndex, 0);
        if (m_pTile->FindNode(key) != nullptr)
            continue;
        MENode* pNode = m_stNodes.Make(key);
        if (pNode == nullptr)
        {
            m_pTile->m_stNodes.Insert(key, m_stNodes.Find(key));
            continue;
        }
        pNode->SetTile(m_pTile);
        pNode->SetNDSNode(pNdsNode);
        pNode->SetKey(key);
        pNode->SetPosition(pNdsNode->GetPosition());
        m_pTile->m_stNodes.Insert(key, pNode);
    }
    return 0;
}

// Works from the nodes outwards: a link coming into a node ends there and a link going out starts
// there. If several nodes name the same link for the same end, the last one visited stays.
int MERoutingLayer::BuildTopology()
{
    if (m_pTile == nullptr)
        return 0;
    const int iTile = m_pTile->GetKey();
    for (const auto& entry : m_stNodes.GetData())
    {
        MENode* pNode = entry.second;
        const NDSNode* pNdsNode = pNode->GetNDSNode();
        if (pNdsNode == nullptr)
            continue;
        for (const LinkKey& lk : pNdsNode->GetIncomingLinks())
        {
            // A node on the tile's edge can name links of neighbouring tiles; those are not joined
            // here.
            if (lk.m_iTileId != iTile)
                continue;
            MELink* pLink = FindLink(GeoLineKey(lk.m_iTileId, lk.m_usIndex, 0));
            // A route link ends at its last piece, which the map tile finds.
            if (pLink != nullptr && pLink->IsBaseLink())
                pLink->SetEndNode(pNode);
        }
        for (const LinkKey& lk : pNdsNode->GetOutgoingLinks())
        {
            if (lk.m_iTileId != iTile)
                continue;
            MELink* pLink = FindLink(GeoLineKey(lk.m_iTileId, lk.m_usIndex, 0));
            // A route link is accepted here, unlike above, because its start is known from the
            // node without its pieces.
            if (pLink != nullptr)
                pLink->SetStartNode(pNode);
        }
    }
    return 0;
}

int MERoutingLayer::TransFixedAttr()
{
    NDSTileImpl* pImpl = GetTileImpl();
    if (pImpl == nullptr)
        return 0;
    const int iImplTile = pImpl->GetKey();
    const bool bLevel13 = m_pTile->GetLevel() == 13;
    // The walk covers the tile's links, not just this layer's, so virtual pieces get their
    // attributes too, provided they were filed before this call.
    for (const auto& entry : m_pTile->GetLinks())
    {
        MELink* pLink = entry.second;
        if (pLink == nullptr || pLink->GetAttribute(ROAD_FIXED_ATTR) != nullptr)
            continue;
        RoadFixedAttrKey key;
        if (!pLink->IsVirtual())
        {
            const NDSLink* pNdsLink = pLink->GetNDSLink();
            if (pNdsLink == nullptr)
                continue;
            // The index counts within this tile's attribute sets, so the key takes the tile of the
            // NDS records and not the one in the link's key.
            key = RoadFixedAttrKey(iImplTile, pNdsLink->GetFixedRoadAttrIndex());
        }
        else
        {
            // On other levels a virtual link gets no set here and its road class, flags and travel
            // direction stay as they were.
            if (!bLevel13)
                continue;
            const NDSGeoLine* pGeoLine = pImpl->FindGeoLine(pLink->GetKey());
            if (pGeoLine == nullptr)
                continue;
            key = RoadFixedAttrKey(iImplTile, pGeoLine->GetFixedRoadAttrIndex());
        }
        NDSRoadFixedAttr* pAttr = pImpl->FindRoadFixedAttr(key);
        if (pAttr == nullptr)
            continue;
        // Both calls are needed: the first files the record for GetAttribute, which also makes a
        // repeated pass skip the link, and the second copies the values that the link's plain
        // accessors read.
        pLink->InsertAttribute(pAttr);
        pLink->SetFixedRoadAttr(*pAttr);
    }
    return 0;
}

int MERoutingLayer::TransformRule()
{
    const NDSTileImpl* pImpl = GetTileImpl();
    if (pImpl == nullptr)
        return 0;
    return TransformRule(pImpl->GetRuleTurnAttr());
}

int MERoutingLayer::TransformRule(const RuleTurnAttrMap& rules)
{
    for (const auto& entry : rules)
    {
        NDSRuleTurnAttr* pRule = entry.second;
        const RuleTurnAttrKey& key = entry.first;
        if (pRule == nullptr)
            continue;
        // 0xFFFF marks an unused part of the key. A link index wins over an intersection index:
        // link 12 with intersection 5 goes to link 12 only, and a key with neither is passed over.
        // A link keeps its first rule record, whereas a node takes the latest.
        if (key.m_usLinkId != 0xFFFF)
        {
            MELink* pLink = FindLink(GeoLineKey(key.m_iTileId, key.m_usLinkId, 0));
            if (pLink != nullptr)
                pLink->InsertAttribute(pRule);
        }
        else if (key.m_usIntersectionIndex != 0xFFFF)
        {
            MENode* pNode = FindNode(MakeNodeKey(key.m_iTileId, key.m_usIntersectionIndex, 0));
            if (pNode != nullptr)
                pNode->SetTransitionAttr(pRule);
        }
    }
    return 0;
}

MENode* MERoutingLayer::FindNodeWithInLink(const GeoLineKey& key) const
{
    const NDSTileImpl* pImpl = GetTileImpl();
    if (pImpl == nullptr)
        return nullptr;
    // The third part of the key is dropped, so every piece of a route link leads to the node where
    // the whole link ends.
    const LinkKey wanted(key.m_iTileId, key.m_usIndex);
    // This is a linear search through the nodes and their incoming lists, ending at the first
    // match in key order.
    for (const auto& entry : m_stNodes.GetData())
    {
        const MENode* pNode = entry.second;
        if (pNode == nullptr || pNode->IsVirtual())
            continue;
        const NDSNode* pNdsNode = pImpl->FindNode(NodeKey(entry.first.m_iTileId, entry.first.m_usIndex));
        if (pNdsNode == nullptr)
            continue;
        const std::vector<LinkKey>& incoming = pNdsNode->GetIncomingLinks();
        if (std::find(incoming.begin(), incoming.end(), wanted) != incoming.end())
            return FindNode(MakeNodeKey(pNdsNode->GetKey().m_iTileId, pNdsNode->GetKey().m_usIndex, 0));
    }
    return nullptr;
}
