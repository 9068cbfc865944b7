#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Common/CMTile.h"
#include "MapEngine/CMReferencedPointer.h"
#include "MapEngine/MELaneLayer.h"
#include "MapModel/DMStore.h"
#include "MapModel/MEMapContent.h"
#include "MapModel/MEMapKey.h"
#include "NDSReader/AdasAttrKey.h"
#include "NDSReader/LandmarkKey.h"
#include "NDSReader/NDSKeys.h"

class MEBmdLayer;
class MELandmarkLayer;
class MELink;
class MENode;
class MERoutingGeoLayer;
class MERoutingLayer;
class MERule;
class NDSLandMarkMarking;
class NDSLandMarkSign;
class NDSLandmarkPole;
class NDSLandmarkTrafficLight;
class NDSLandmarkWall;
class NDSTileImpl;

// The map model of one NDS tile, shared by every scene that shows the tile:
// its links and nodes (views; the routing layer owns the real ones, the
// geo-line layer the virtual ones), five layers, the flag words of the
// contents and applications it has been transformed for, and its parsed NDS
// records, held through a reference-counted holder. Transform builds the
// model lazily: for each application only the contents no earlier transform
// built. Positions and shapes are NDS units until the conversion step and
// degrees after it; lengths metres, angles degrees clockwise from north,
// speeds km/h. No lock of its own.
class METile : public CMTile
{
public:
    // Takes the container into a new holder (count 1); the tile's CMTile is a
    // copy of the container's (tile id 0 for a null container). Both flag
    // words 0. Creates the layers: routing, geo line, BMD, lane, landmark.
    explicit METile(NDSTileImpl* pTileImpl);
    // A tile with a new, empty container for the packed tile id.
    explicit METile(int iTileId);
    // Deletes the layers (routing, geo line, BMD, lane, landmark, and with
    // them every link, node and lane object), releases the holder (deleting
    // the container when it is the last), then the stores.
    ~METile();

    // The tile's parsed NDS records (null when built without).
    NDSTileImpl* GetTileImpl() const { return m_refTileImpl.GetReferencedObject(); }

    // Registration, the one way an object comes into the tile: -1 for null;
    // otherwise the object is handed, a non-virtual one to the routing layer,
    // a virtual one to the geo-line layer, which keeps it under its key (the
    // first object under a key stays, a later one is deleted there) and owns
    // it from then on; the tile's view takes the kept object unless it holds
    // one under the key already. 0. Inside a step of Transform that makes
    // objects (pieces, map-line links, virtual nodes) the views take them
    // at the end of the step, sorted once, instead of one sorted insertion
    // each; FindLink and FindNode find them meanwhile, GetLinks and GetNodes
    // do not.
    int InsertLink(std::unique_ptr<MELink> pLink);
    int InsertNode(std::unique_ptr<MENode> pNode);

    // Every link and node of the tile, real and virtual, in key order.
    const DMFlatMap<GeoLineKey, MELink*>& GetLinks() const { return m_stLinks.GetData(); }
    const DMFlatMap<ME_NODE_KEY, MENode*>& GetNodes() const { return m_stNodes.GetData(); }
    // The routing layer's rule views (the transform makes none).
    const DMFlatMap<RuleTurnAttrKey, MERule*>& GetRules() const;
    // The object with that key, or null (looked for at the position of its
    // index first: a tile without pieces holds link or node i there).
    MELink* FindLink(const GeoLineKey& key) const
    {
        MELink* pLink = m_stLinks.FindAt(key, key.m_usIndex);
        return pLink != nullptr || !m_bBatch ? pLink : FindKeptLink(key);
    }
    MENode* FindNode(const ME_NODE_KEY& key) const
    {
        MENode* pNode = m_stNodes.FindAt(key, key.m_usIndex);
        return pNode != nullptr || !m_bBatch ? pNode : FindKeptNode(key);
    }
    MERule* FindRule(const RuleTurnAttrKey& key) const;
    // The routing-layer node whose NDS node lists the link (key tile, key
    // index) as incoming; null when none does.
    MENode* FindNodeWithInLink(const GeoLineKey& key) const;

    // The link an attribute record names: link (this tile, linkId, 0) when
    // linkId is not 0xFFFF; else the link keyed like the road geo line at
    // position roadGeoLineId of the NDS tile; null when both are 0xFFFF or
    // nothing matches.
    MELink* GetReferenceLink(unsigned short linkId, unsigned short roadGeoLineId) const;
    MELink* GetReferenceLink(const AdasAttrKey& key) const;
    // out = the pieces of the route link (key tile, key index) that this tile
    // holds (route-link flag set), by ordinal; cleared first.
    void CollectGeoLine4RouteLink(const GeoLineKey& key, std::map<GeoLineKey, MELink*>& out) const;
    // Appends this tile's id, then the tiles the link (key tile, key index)
    // crosses when the NDS tile has such a record. The vector is not cleared. 0.
    int CollectCrossAllTiles(const GeoLineKey& key, std::vector<int>& tiles) const;

    // Lane model, through the lane layer; null while there is none.
    const MELaneLayer::LaneSectionMap* GetLaneSections() const;
    const MELaneLayer::LaneLinkMap* GetLaneLinks() const;
    const MELaneLayer::LaneNodeMap* GetLaneNodes() const;
    const MELaneLayer::LaneBoundaryMap* GetLaneBoundaries() const;
    const MELaneLayer::GridLinkMap* GetGridLinks() const;
    const MELaneLayer::GridBoundaryMap* GetGridBoundaries() const;
    MELaneSection* FindLaneSection(const ME_LANE_SECTION_KEY& key) const;
    MELaneSection* FindLaneSection(unsigned short laneGroupId) const;
    MELaneLink* FindLaneLink(const ME_LANE_LINK_KEY& key) const;
    MELaneNode* FindLaneNode(unsigned int connectorId) const;
    MELaneBoundary* FindLaneBoundary(const ME_LANE_LINK_KEY& key) const;
    MEGridLink* FindGridLink(const ME_GRID_LINK_KEY& key) const;
    MEGridBoundary* FindGridBoundary(const ME_GRID_LINK_KEY& key) const;

    // Landmarks straight from the NDS tile (GetLandmarks gives the road
    // markings); empty without an NDS tile.
    const DMFlatMap<LandmarkKey, NDSLandMarkMarking*>& GetLandmarks() const;
    const DMFlatMap<LandmarkKey, NDSLandMarkSign*>& GetSigns() const;
    const DMFlatMap<TileFeatureIndex, NDSLandmarkTrafficLight*>& GetTrafficLights() const;
    const DMFlatMap<TileFeatureIndex, NDSLandmarkPole*>& GetPoles() const;
    const DMFlatMap<TileFeatureIndex, NDSLandmarkWall*>& GetWalls() const;

    // The layers (always present).
    MERoutingLayer* GetRoutingLayer() const { return m_pRoutingLayer.get(); }
    MERoutingGeoLayer* GetRoutingGeoLayer() const { return m_pRoutingGeoLayer.get(); }
    MEBmdLayer* GetBmdLayer() const { return m_pBmdLayer.get(); }
    MELaneLayer* GetLaneLayer() const { return m_pLaneLayer.get(); }
    MELandmarkLayer* GetLandmarkLayer() const { return m_pLandmarkLayer.get(); }

    // The NDS tile's loaded flags; NdsEmpty: loaded for no application (also
    // without an NDS tile).
    bool HasLoad() const;
    bool HasLoad(MAP_APPLICATION app) const;
    bool NdsEmpty() const;

    // Bit of the transformed-applications / transformed-contents word.
    bool HasTransform(MAP_APPLICATION app) const;
    bool HasTransform(MAP_CONTENT content) const;
    // No content transformed yet.
    bool Empty() const { return m_uiTransformedContents == 0; }
    // False when the content is transformed already; else whether the
    // application's content mask holds it.
    bool IsTransform(MAP_APPLICATION app, MAP_CONTENT content) const;

    unsigned int GetTransformedContents() const { return m_uiTransformedContents; }
    unsigned int GetTransformedApplications() const { return m_uiTransformedApps; }

    // Builds, in the fixed order of its steps, the contents the application
    // wants that no earlier transform built, then marks them and the
    // application transformed. -1 without an NDS tile, else 0 (also when the
    // application was transformed before: nothing runs then).
    int Transform(MAP_APPLICATION app);
    // Bit n (1 .. 15) set for each step the latest Transform call ran; 0
    // after a call that ran none.
    unsigned int GetLastTransformSteps() const { return m_uiLastSteps; }

    // Has the data manager load, parse and transform this tile for another
    // application (DMDataManager::LoadAdditionalData; the caller holds the
    // scene mutex). 0.
    int LoadAdditionalData(MAP_APPLICATION app);

    // The building steps, each 0.
    // Start and end nodes of the tile's own links (routing layer BuildTopology).
    int BuildTopology4BaseLink();
    // Level 13 only: ends of route-link pieces at real nodes, then a virtual
    // node for every missing start or end node (pieces k and k + 1 share it).
    int BuildTopology4RouteLink();
    // Shapes (when geo lines are new) and node positions (when nodes or geo
    // lines are new) to degrees; lengths from the shapes where they replace
    // the NDS length.
    int NDS2WGS(MAP_APPLICATION app);
    // Start and end angles: NDS angles x 5.625 for internal links, from the
    // shape's first and last 15 m (UTM) for the others.
    int CalcLinkStartEndAngle();
    // Average speeds (km/h) by priority road class and link type.
    int CalcAverageSpeed();

    // Whether the map has lane data, asked before the lane step: the data
    // manager's answer (DM_IsContainsHAD) unless another query is installed
    // (tests); a null query answers false. Process-wide.
    typedef bool (*ContainsHADQuery)();
    static void SetContainsHADQuery(ContainsHADQuery query);
    static bool IsContainsHAD();

private:
    METile(const METile&) = delete;
    METile& operator=(const METile&) = delete;
    // Files the links and nodes it makes in its own blocks straight in the views.
    friend class MERoutingLayer;

    // A batch of registrations: from BeginBatch on, the objects the layers
    // keep wait beside the views; EndBatch sorts them by key (stably: the
    // first registered under a key stays first) and merges them into the
    // views in one pass, an entry held before keeping its key.
    void BeginBatch();
    void EndBatch();
    // During a batch, a link or node registered but not yet in the view: the
    // object a layer keeps under the key.
    MELink* FindKeptLink(const GeoLineKey& key) const;
    MENode* FindKeptNode(const ME_NODE_KEY& key) const;

    // Destruction order is set in the destructor: layers, holder, stores.
    DMFlatStore<GeoLineKey, MELink> m_stLinks;
    DMFlatStore<ME_NODE_KEY, MENode> m_stNodes;
    unsigned int m_uiTransformedContents;
    unsigned int m_uiTransformedApps;
    unsigned int m_uiLastSteps;
    bool m_bBatch = false;
    std::vector<std::pair<GeoLineKey, MELink*>> m_vecBatchLinks;
    std::vector<std::pair<ME_NODE_KEY, MENode*>> m_vecBatchNodes;
    CMReferencedPointer<NDSTileImpl> m_refTileImpl;
    std::unique_ptr<MERoutingLayer> m_pRoutingLayer;
    std::unique_ptr<MERoutingGeoLayer> m_pRoutingGeoLayer;
    std::unique_ptr<MEBmdLayer> m_pBmdLayer;
    std::unique_ptr<MELaneLayer> m_pLaneLayer;
    std::unique_ptr<MELandmarkLayer> m_pLandmarkLayer;
};
