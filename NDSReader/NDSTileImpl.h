#pragma once

#include <map>
#include <memory>

#include "Common/CMTile.h"
#include "MapModel/DMAttribute.h"
#include "MapModel/DMStore.h"
#include "MapModel/MEMapContent.h"
#include "MapModel/MEMapKey.h"
#include "NDSReader/AdasAttrKey.h"
#include "NDSReader/LandmarkKey.h"
#include "NDSReader/NDSKeys.h"
#include "NDSReader/kit/nds/AttributeLayer.h"
#include "NDSReader/kit/nds/BmdTile.h"
#include "NDSReader/kit/nds/ExtRoutingTileReferences.h"
#include "NDSReader/kit/nds/LandmarkTile.h"
#include "NDSReader/kit/nds/LaneTile.h"
#include "NDSReader/kit/nds/RoutingGeoTile.h"
#include "NDSReader/kit/nds/RoutingTile.h"

class NDSAttrIntermediateDownLink;
class NDSBmdTile;
class NDSDownLinkRef;
class NDSGeoLine;
class NDSGuideAttr;
class NDSGuideAttrFts;
class NDSLandMarkMarking;
class NDSLandMarkSign;
class NDSLandmarkPole;
class NDSLandmarkTile;
class NDSLandmarkTrafficLight;
class NDSLandmarkWall;
class NDSLaneGroup;
class NDSLaneTile;
class NDSLink;
class NDSLinkToTile;
class NDSLinktoMapLineRef;
class NDSMapline;
class NDSMaplineAttr;
class NDSNode;
class NDSRoadFixedAttr;
class NDSRoutingGeoTile;
class NDSRoutingTile;
class NDSRuleTurnAttr;
class NDSUpLinkRef;

// Everything the map reader knows about one tile: its five building-block
// parsers (routing, routing geometry, landmark, BMD, lane) with their raw and
// parsed records, and three flag words: the applications the tile was loaded
// and parsed for and the contents already parsed. The loader hands it raw
// records, Parse turns them into the system's records, and the map model
// reads them through the lookups. No lock: the data manager and the scene
// operations serialise all access.
class NDSTileImpl : public CMTile
{
public:
    typedef std::map<AdasAttrKey, DMAttributeVector*> AttributeVectorMap;

    // All three words 0; the five blocks are created empty.
    explicit NDSTileImpl(int iTileId);
    // Deletes the blocks (with their records and raw data), then the stores.
    ~NDSTileImpl();

    // Raw records from the loader, moved into their block (pass an rvalue to
    // avoid a copy). 0.
    int SetRawData4RoutingTile(nds::routing::main::RoutingTile tile);
    int SetRawData4RoutingGeoTile(nds::routing::main::RoutingGeoTile tile);
    int SetRawData4AdasAttributeLayer(nds::common::flexattr::attrmaps::AttributeLayer layer);
    int SetRawData4GuideAttributeLayer(nds::common::flexattr::attrmaps::AttributeLayer layer);
    int SetRawData4BmdTile(nds::bmd::main::BmdTile tile);
    int SetRawData4BmdExtRoutingTileReferences(nds::bmd::main::ExtRoutingTileReferences refs);
    int SetRawData4LandmarkSignTile(nds::landmark::main::LandmarkTile tile);
    int SetRawData4LandmarkMarkingTile(nds::landmark::main::LandmarkTile tile);
    int SetRawData4LandmarkTrafficLightTile(nds::landmark::main::LandmarkTile tile);
    int SetRawData4LandmarkPoleTile(nds::landmark::main::LandmarkTile tile);
    int SetRawData4LandmarkWallTile(nds::landmark::main::LandmarkTile tile);
    int SetRawData4LaneTile(nds::lane::main::LaneTile tile);

    // Load gates: true while the block's raw record is absent (and was not
    // released once parsed) and the application's content mask holds the
    // content bit of the gate. The routing, routing-geometry, ADAS and
    // guidance gates all ask for links.
    bool IsLoadRoutingTile(MAP_APPLICATION app) const;
    bool IsLoadRoutingAuxTile(MAP_APPLICATION app) const;
    bool IsLoadADAS(MAP_APPLICATION app) const;
    bool IsLoadGuidance(MAP_APPLICATION app) const;
    bool IsLoadBmdTile(MAP_APPLICATION app) const;
    bool IsLoadLandmarkSignTile(MAP_APPLICATION app) const;
    bool IsLoadLandmarkMarkingTile(MAP_APPLICATION app) const;
    bool IsLoadLandmarkTrafficLightTile(MAP_APPLICATION app) const;
    bool IsLoadLandmarkPoleTile(MAP_APPLICATION app) const;
    bool IsLoadLandmarkWallTile(MAP_APPLICATION app) const;
    // The sign gate or the marking gate.
    bool IsLoadLandmarkTile(MAP_APPLICATION app) const;
    bool IsLoadLaneTile(MAP_APPLICATION app) const;

    // Loaded for some application / for this one; Empty: for none.
    bool HasLoad() const { return m_uiLoadedApps != 0; }
    bool HasLoad(MAP_APPLICATION app) const;
    bool Empty() const { return m_uiLoadedApps == 0; }
    // Marks the tile loaded for the application (the loader, after its passes).
    void SetLoad(MAP_APPLICATION app);
    // False when the content is parsed already; else whether the
    // application's content mask holds it.
    bool IsParse(MAP_APPLICATION app, MAP_CONTENT content) const;

    unsigned int GetParsedContents() const { return m_uiParsedContents; }
    unsigned int GetLoadedApplications() const { return m_uiLoadedApps; }
    unsigned int GetParsedApplications() const { return m_uiParsedApps; }

    // Parses, once per application, the contents it wants that no
    // application had parsed. 0.
    //
    // Raw records are released as soon as nothing can be parsed from them
    // any more (every content a record carries has been parsed, for
    // whichever applications); their load gates then stay closed, so a later
    // application neither reads the rows again nor finds anything left to
    // parse in them, and gets the records parsed before. The model points
    // into those records, never into raw ones. The lane record is the
    // exception that the lane layer releases itself (FreeLaneTile), its
    // gate opening again.
    int Parse(MAP_APPLICATION app);

    // Releases the parsed and raw records of all five blocks and empties the
    // link and node views. The flag words stay: nothing is parsed again. 0.
    int Free();
    // Free of one block; the routing one also empties the link and node
    // views. The block's result (0).
    int FreeRoutingTie();
    int FreeRoutingAuxTile();
    int FreeBMDTile();
    // Free of the lane block (the lane layer calls it once it has built its
    // model); with bKeepCurvatureSlope its curvature and slope stores stay
    // for the road links' ADAS step of a later transform. 0.
    int FreeLaneTile(bool bKeepCurvatureSlope = false);

    // Adds every entry to the link or node view; a key already present keeps
    // its entry. The routing block calls them after reading links or nodes.
    void InsertLink(const DMFlatMap<LinkKey, NDSLink*>& links);
    void InsertNode(const DMFlatMap<NodeKey, NDSNode*>& nodes);
    // The views (records owned by the routing block). While only the routing
    // block's own stores were handed in, a view is that store itself.
    const DMFlatMap<LinkKey, NDSLink*>& GetLinks() const;
    const DMFlatMap<NodeKey, NDSNode*>& GetNodes() const;

    // The blocks (always present).
    NDSRoutingTile* GetRoutingTile() const { return m_pRoutingTile.get(); }
    NDSRoutingGeoTile* GetRoutingGeoTile() const { return m_pRoutingGeoTile.get(); }
    NDSLandmarkTile* GetLandmarkTile() const { return m_pLandmarkTile.get(); }
    NDSBmdTile* GetBmdTile() const { return m_pBmdTile.get(); }
    NDSLaneTile* GetLaneTile() const { return m_pLaneTile.get(); }

    // Routing block: records by key, or null.
    NDSLink* FindLink(const LinkKey& key) const;
    NDSNode* FindNode(const NodeKey& key) const;
    NDSRoadFixedAttr* FindRoadFixedAttr(const RoadFixedAttrKey& key) const;
    NDSRuleTurnAttr* FindRuleTurnAttr(const RuleTurnAttrKey& key) const;
    NDSUpLinkRef* FindUpLinkAttr(const LinkKey& key) const;
    NDSDownLinkRef* FindDownLinkAttr(const LinkKey& key) const;
    NDSAttrIntermediateDownLink* FindIntermediateDownLinkAttr(const LinkKey& key) const;
    NDSLinkToTile* FindLinkToTile(const LinkKey& key) const;
    // Whether the link has a crossed-tiles record.
    bool IsRouteLink(const LinkKey& key) const;
    // The crossed-tiles records by link (empty without a routing block): the
    // route links, for a walk in key order.
    const DMFlatMap<LinkKey, NDSLinkToTile*>& GetLinkToTiles() const;
    // The last crossed tile of a route link into iTileId and 0; -1, iTileId
    // untouched, when the link is not a route link.
    int GetEndTileId(const LinkKey& key, int& iTileId) const;
    // Routing block: its stores and its external tile index -> packed tile id.
    const DMFlatMap<LinkKey, NDSLink*>& GetRoutingLinks() const;
    const DMFlatMap<NodeKey, NDSNode*>& GetRoutingNodes() const;
    const DMFlatMap<RoadFixedAttrKey, NDSRoadFixedAttr*>& GetFixedAttr() const;
    const DMFlatMap<RuleTurnAttrKey, NDSRuleTurnAttr*>& GetRuleTurnAttr() const;
    const std::map<unsigned short, int>& GetExternalTiles() const;

    // Routing-geometry block: records by key, or null.
    NDSGeoLine* FindGeoLine(const GeoLineKey& key) const;
    NDSGeoLine* FindGeoLine(unsigned short usRoadGeoLineId) const;
    NDSGuideAttr* FindGuideAttr(const AdasAttrKey& key) const;
    NDSGuideAttrFts* FindGuideAttrFts(const AdasAttrKey& key) const;
    NDSLinktoMapLineRef* FindLinkToMapLine(const LinkKey& key) const;
    // Routing-geometry block: its stores.
    const DMFlatMap<LinkKey, NDSLink*>& GetGeoLinks() const;
    const DMFlatMap<NodeKey, NDSNode*>& GetGeoNodes() const;
    const DMFlatMap<GeoLineKey, NDSGeoLine*>& GetGeoLines() const;
    const DMFlatMap<LinkKey, NDSLinktoMapLineRef*>& GetRouteLinkMapLineReferenceList() const;
    const DMFlatMap<AdasAttrKey, NDSGuideAttr*>& GetGuideAttr() const;
    const DMFlatMap<AdasAttrKey, NDSGuideAttrFts*>& GetGuideAttrFts() const;
    // Lane-width attributes; null without a routing-geometry block.
    const AttributeVectorMap* GetLaneWidths() const;

    // BMD block: map line and map-line attribute set by key, or null; the
    // map lines.
    NDSMapline* FindMapline(const LinkKey& key) const;
    NDSMaplineAttr* FindMaplineAttr(const RoadFixedAttrKey& key) const;
    const DMFlatMap<LinkKey, NDSMapline*>& GetMaplines() const;

    // Landmark block: sign and road marking by key, or null; the stores
    // (GetLandmarks gives the road markings).
    NDSLandMarkSign* FindLandMarkSign(const LandmarkKey& key) const;
    NDSLandMarkMarking* FindLandMarkMarking(const LandmarkKey& key) const;
    const DMFlatMap<LandmarkKey, NDSLandMarkMarking*>& GetLandmarks() const;
    const DMFlatMap<LandmarkKey, NDSLandMarkSign*>& GetSigns() const;
    const DMFlatMap<TileFeatureIndex, NDSLandmarkTrafficLight*>& GetTrafficLights() const;
    const DMFlatMap<TileFeatureIndex, NDSLandmarkPole*>& GetPoles() const;
    const DMFlatMap<TileFeatureIndex, NDSLandmarkWall*>& GetWalls() const;

    // Lane block: lane group by id, or null; the stores, null without a lane
    // block.
    NDSLaneGroup* FindLaneGroup(unsigned short usId) const;
    const DMFlatMap<unsigned short, NDSLaneGroup*>* GetLaneGroups() const;
    const AttributeVectorMap* GetLaneMarkings() const;
    const AttributeVectorMap* GetDummyLaneLinks() const;

    // Curvature and slope attributes: the lane block's when the map carries
    // lane data (bContainsHAD, the data manager's DM_IsContainsHAD), else the
    // routing-geometry block's; null when that block is missing.
    const AttributeVectorMap* GetCurvatures(bool bContainsHAD) const;
    const AttributeVectorMap* GetSlops(bool bContainsHAD) const;

private:
    NDSTileImpl(const NDSTileImpl&) = delete;
    NDSTileImpl& operator=(const NDSTileImpl&) = delete;

    // Views of their own, used once entries other than the routing block's
    // stores came in (m_bOwnLinkView / m_bOwnNodeView).
    DMFlatStore<LinkKey, NDSLink> m_stLinks;
    DMFlatStore<NodeKey, NDSNode> m_stNodes;
    bool m_bOwnLinkView = false;
    bool m_bOwnNodeView = false;
    unsigned int m_uiParsedContents;
    unsigned int m_uiLoadedApps;
    unsigned int m_uiParsedApps;
    std::unique_ptr<NDSLaneTile> m_pLaneTile;
    std::unique_ptr<NDSRoutingTile> m_pRoutingTile;
    std::unique_ptr<NDSRoutingGeoTile> m_pRoutingGeoTile;
    std::unique_ptr<NDSLandmarkTile> m_pLandmarkTile;
    std::unique_ptr<NDSBmdTile> m_pBmdTile;
};
