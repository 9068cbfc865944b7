#pragma once

#include <map>

#include "MapEngine/DMStore.h"
#include "MapEngine/MEMapKey.h"
#include "MapEngine/MEMapLayer.h"

class MELink;
class MENode;

// The layer of a map tile that brings the routing-geometry content into the
// road model and holds the tile's virtual links and nodes: the map tile
// registers every virtual link and node here, and the layer deletes them
// with itself. Shapes, route-link pieces and the ADAS and guidance
// attributes are not brought in yet: those steps do nothing.
class MERoutingGeoLayer : public MEMapLayer
{
public:
    explicit MERoutingGeoLayer(METile* pTile);
    // Deletes every link and node of the layer.
    virtual ~MERoutingGeoLayer();

    // Insert under the object's key (an existing key keeps its object); -1
    // for null, else 0.
    int InsertLink(MELink* pLink);
    int InsertNode(MENode* pNode);

    const std::map<GeoLineKey, MELink*>& GetLinks() const { return m_stLinks.GetData(); }
    const std::map<ME_NODE_KEY, MENode*>& GetNodes() const { return m_stNodes.GetData(); }
    // A virtual link / node of the tile, or null.
    MELink* FindLink(const GeoLineKey& key) const { return m_stLinks.Find(key); }
    MENode* FindNode(const ME_NODE_KEY& key) const { return m_stNodes.Find(key); }

    // Link shapes and route-link pieces. 0.
    int TransformShape();
    // Curvature, slope and lane width, in this order. 0.
    int TransAdasAttr();
    // Each attaches one kind of ADAS record; -1 without a tile or NDS tile, else 0.
    int TransformCurvature();
    int TransformSlope();
    int TransformLaneWidth();
    // Guidance records, then guidance records with ranges. 0.
    int TransGuideAttr();

private:
    MERoutingGeoLayer(const MERoutingGeoLayer&) = delete;
    MERoutingGeoLayer& operator=(const MERoutingGeoLayer&) = delete;

    DMStore<GeoLineKey, MELink> m_stLinks;
    DMStore<ME_NODE_KEY, MENode> m_stNodes;
};
