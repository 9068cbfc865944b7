#pragma once

#include <map>
#include <memory>

#include "MapEngine/MEMapLayer.h"
#include "MapModel/DMOwnedStore.h"
#include "MapModel/DMPooledStore.h"
#include "MapModel/MEMapContent.h"
#include "MapModel/MEMapKey.h"
#include "NDSReader/NDSKeys.h"

class MELink;
class MENode;
class MERule;
class NDSRuleTurnAttr;

// The layer of a map tile that turns the tile's parsed routing block into the
// road model: one link per NDS link, one node per simple intersection, their
// fixed road attributes, turn rules and start and end nodes. It owns the
// tile's non-virtual links and nodes (the map tile registers them here) and
// deletes them with itself. Every step skips what its records miss; nothing
// is reported.
class MERoutingLayer : public MEMapLayer
{
public:
    typedef DMFlatMap<RuleTurnAttrKey, NDSRuleTurnAttr*> RuleTurnAttrMap;

    explicit MERoutingLayer(METile* pTile);
    // Deletes every link, node and rule of the layer.
    virtual ~MERoutingLayer();

    // Take the object and keep it under its key; the first object under a
    // key stays and a later one is deleted here. -1 for null, else 0.
    int InsertLink(std::unique_ptr<MELink> pLink);
    int InsertNode(std::unique_ptr<MENode> pNode);
    // The same taking; the object kept under the key (the new one or the
    // one held before), null for null.
    MELink* KeepLink(std::unique_ptr<MELink> pLink);
    MENode* KeepNode(std::unique_ptr<MENode> pNode);

    const DMFlatMap<GeoLineKey, MELink*>& GetLinks() const { return m_stLinks.GetData(); }
    const DMFlatMap<ME_NODE_KEY, MENode*>& GetNodes() const { return m_stNodes.GetData(); }
    // Rule views; nothing in the transform fills them.
    const DMFlatMap<RuleTurnAttrKey, MERule*>& GetRules() const { return m_stRules.GetData(); }
    // The object or null (the layer's links and nodes follow their NDS
    // numbering: entry i is looked for at position i first).
    MELink* FindLink(const GeoLineKey& key) const { return m_stLinks.FindAt(key, key.m_usIndex); }
    MENode* FindNode(const ME_NODE_KEY& key) const { return m_stNodes.FindAt(key, key.m_usIndex); }
    MERule* FindRule(const RuleTurnAttrKey& key) const { return m_stRules.Find(key); }
    // The node of the layer whose NDS node lists (key tile, key index) among
    // its incoming links (the ordinal is not compared); null when none does.
    MENode* FindNodeWithInLink(const GeoLineKey& key) const;

    // Transform steps, each 0 (also when the tile or its records are missing).
    // One link per NDS link of the container, keyed (tile, index, 0).
    int TransformLink();
    // One node per NDS node, keyed (tile, index, 0), position in NDS units.
    int TransformNode();
    // Fixed road attribute sets onto the tile's links (virtual ones at level
    // 13 only, through their geo line's set index).
    int TransFixedAttr();
    // The container's turn rules onto their links and nodes.
    int TransformRule();
    // The same for the given rule records (the container's by default).
    int TransformRule(const RuleTurnAttrMap& rules);
    // Start and end nodes of the layer's links from the nodes' in and out
    // lists; keys of other tiles are left to the tile stubs.
    int BuildTopology();
    // TransformLink, then TransformNode. 0.
    int Transform(MAP_APPLICATION app);

private:
    MERoutingLayer(const MERoutingLayer&) = delete;
    MERoutingLayer& operator=(const MERoutingLayer&) = delete;

    // The links and nodes TransformLink and TransformNode make come out of
    // the stores' blocks; inserted ones are owned one by one.
    DMPooledStore<GeoLineKey, MELink> m_stLinks;
    DMPooledStore<ME_NODE_KEY, MENode> m_stNodes;
    DMFlatOwnedStore<RuleTurnAttrKey, MERule> m_stRules;
};
