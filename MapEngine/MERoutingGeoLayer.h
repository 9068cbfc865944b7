#pragma once

#include <map>
#include <memory>

#include "MapEngine/MEMapLayer.h"
#include "MapModel/DMOwnedStore.h"
#include "MapModel/DMStore.h"
#include "MapModel/MEMapKey.h"

class MELink;
class MENode;
class NDSGeoLine;

// The layer of a map tile that brings the routing-geometry content into the
// road model: it gives every link its shape (NDS units; the tile converts
// them to degrees afterwards), makes a virtual link for every piece of a
// route link the tile has no link for, attaches the ADAS (curvature, slope,
// lane width) and guidance records to the links their keys name, and holds
// the tile's virtual links and nodes: the map tile registers every virtual
// link and node here, and the layer deletes them with itself. Attribute
// records stay the NDS tile's.
class MERoutingGeoLayer : public MEMapLayer
{
public:
    explicit MERoutingGeoLayer(METile* pTile);
    // Deletes every link and node of the layer.
    virtual ~MERoutingGeoLayer();

    // Take the object and keep it under its key; an existing key keeps its
    // object and the new one is deleted here. -1 for null, else 0.
    int InsertLink(std::unique_ptr<MELink> pLink);
    int InsertNode(std::unique_ptr<MENode> pNode);
    // The same taking; the object kept under the key (the new one or the
    // one held before), null for null.
    MELink* KeepLink(std::unique_ptr<MELink> pLink);
    MENode* KeepNode(std::unique_ptr<MENode> pNode);

    const DMFlatMap<GeoLineKey, MELink*>& GetLinks() const { return m_stLinks.GetData(); }
    const DMFlatMap<ME_NODE_KEY, MENode*>& GetNodes() const { return m_stNodes.GetData(); }
    // A virtual link / node of the tile, or null.
    MELink* FindLink(const GeoLineKey& key) const { return m_stLinks.Find(key); }
    MENode* FindNode(const ME_NODE_KEY& key) const { return m_stNodes.Find(key); }

    // Link shapes and route-link pieces, in the key order of the NDS tile's
    // geo lines: base links get start node, steps, end node; route-link
    // pieces the steps from the tile centre, on a virtual link (internal
    // when the route link is this tile's) when the tile has no link with the
    // piece's key. Points are appended to what a shape holds. Base-link
    // shapes without their link are skipped with a log line. 0.
    int TransformShape();
    // Curvature, slope and lane width, in this order. 0.
    int TransAdasAttr();
    // Each attaches one kind of ADAS record to the link its key names (a link
    // keeps the first record of a type code); -1 without a tile or NDS tile,
    // else 0. Curvatures and slopes come from the lane block on a map with
    // lane data.
    int TransformCurvature();
    int TransformSlope();
    int TransformLaneWidth();
    // Guidance records, then guidance records with ranges, each to the link
    // its key names; records naming no link are left. 0.
    int TransGuideAttr();

private:
    // A new virtual link for a route-link piece, registered with the tile.
    MELink* MakePiece(const NDSGeoLine& line);

    MERoutingGeoLayer(const MERoutingGeoLayer&) = delete;
    MERoutingGeoLayer& operator=(const MERoutingGeoLayer&) = delete;

    DMFlatOwnedStore<GeoLineKey, MELink> m_stLinks;
    DMFlatOwnedStore<ME_NODE_KEY, MENode> m_stNodes;
};
