#pragma once

#include <map>
#include <memory>

#include "MapModel/DMAttribute.h"
#include "MapModel/DMAttributeLists.h"
#include "MapModel/DMOwnedStore.h"
#include "MapModel/DMPooledStore.h"
#include "MapModel/DMStore.h"
#include "MapModel/MEMapContent.h"
#include "MapModel/MEMapKey.h"
#include "NDSReader/AdasAttrKey.h"
#include "NDSReader/NDSBuildingBlock.h"
#include "NDSReader/NDSGeoLine.h"
#include "NDSReader/NDSGuideAttr.h"
#include "NDSReader/NDSGuideAttrFts.h"
#include "NDSReader/NDSKeys.h"
#include "NDSReader/NDSLink.h"
#include "NDSReader/NDSLinktoMapLineRef.h"
#include "NDSReader/NDSNode.h"
#include "NDSReader/kit/nds/AttributeLayer.h"
#include "NDSReader/kit/nds/RoutingGeoTile.h"

// The routing-geometry building block of one tile: the raw routing-geometry
// tile and the ADAS and guidance attribute layers of the tile's auxiliary
// row, and the geo lines, map-line references and attribute records made
// from them. Its load gates ask for links (MAP_CONTENT_LINK), so every
// application that loads the routing tile fetches the auxiliary row too;
// Parse converts, content by content, only what no earlier application
// wanted. Geo line steps are NDS units; attribute values and vertex numbers
// stay as the map stores them. Bad counts and references are bounded or
// skipped with a log line.
class NDSRoutingGeoTile : public NDSBuildingBlock
{
public:
    typedef std::map<AdasAttrKey, DMAttributeVector*> AttributeVectorMap;

    explicit NDSRoutingGeoTile(NDSTileImpl* pTile);
    // Free, then the stores.
    virtual ~NDSRoutingGeoTile();

    // Deletes every record, attribute vector (with the records in it) and
    // raw object; the load gates open again. 0.
    int Free();

    // Keep a copy of the raw object (replacing one held before). 0.
    int SetRawData4RoutingGeoTile(nds::routing::main::RoutingGeoTile tile);
    int SetRawData4AdasAttributeLayer(nds::common::flexattr::attrmaps::AttributeLayer layer);
    int SetRawData4GuideAttributeLayer(nds::common::flexattr::attrmaps::AttributeLayer layer);
    // The held objects, null when none is held.
    nds::routing::main::RoutingGeoTile* GetRawData4GeoTile() { return m_pRawGeoTile.get(); }
    nds::common::flexattr::attrmaps::AttributeLayer* GetRawData4AdasAttr() { return m_pRawAdasLayer.get(); }
    nds::common::flexattr::attrmaps::AttributeLayer* GetRawData4GuideAttr() { return m_pRawGuideLayer.get(); }

    // True while the object is not held, nor was released once read, and
    // the application wants links.
    bool IsLoadRoutingAuxTile(MAP_APPLICATION app) const;
    bool IsLoadADAS(MAP_APPLICATION app) const;
    bool IsLoadGuidance(MAP_APPLICATION app) const;
    // True when the content is not yet converted and the application wants it.
    bool IsParse(MAP_APPLICATION app, MAP_CONTENT content) const;

    // Converts what the application needs: geo lines (MAP_CONTENT_GEO_LINE),
    // map-line references (MAP_CONTENT_BMD), the ADAS layer
    // (MAP_CONTENT_ADAS_ATTR) and the guidance layer
    // (MAP_CONTENT_GUIDANCE_ATTR), each when no earlier application had it
    // converted and its raw object is held. 0.
    //
    // Each raw object is released as soon as nothing can be converted from
    // it any more: the geo tile once geo lines and, when it has the list,
    // map-line references are converted; the ADAS layer once ADAS attributes
    // are; the guidance layer once guidance attributes are. Its load gate
    // stays closed then; the records converted from it stay.
    int Parse(MAP_APPLICATION app);
    // The single conversions (Parse calls them). -1 when the raw object they
    // read is not held (map-line references: also when the tile has no
    // map-line reference list), else 0.
    int ParseGeoLines();
    int ParseMapLineReferences();
    int ParseAdasLayer();
    // Guidance records, then guidance records with ranges.
    int ParseGuidanceLayer();

    // The routing link of the tile (through the container), or null.
    NDSLink* FindLink(const LinkKey& key) const;
    NDSGeoLine* FindGeoLine(const GeoLineKey& key) const { return m_stGeoLines.Find(key); }
    // The road geo line at that position of the tile's road geo line list, or
    // null. A road geo line naming an external tile index the routing tile
    // does not list is skipped (logged) and leaves its position empty; a
    // repeated key keeps the first line, which then answers both positions.
    NDSGeoLine* FindGeoLine(unsigned short usRoadGeoLineId) const { return m_stRoadGeoLines.Find(usRoadGeoLineId); }
    NDSLinktoMapLineRef* FindLinkToMapLine(const LinkKey& key) const { return m_stMapLineRefs.Find(key); }
    // Hands the record to the map-line reference store under its key; a key
    // held already keeps its record and the store deletes the new one. -1 for
    // null or a refused record, else 0.
    int InsertLinkToMapLine(std::unique_ptr<NDSLinktoMapLineRef> pRef);
    NDSGuideAttr* FindGuideAttr(const AdasAttrKey& key) const { return m_stGuideAttrs.Find(key); }
    NDSGuideAttrFts* FindGuideAttrFts(const AdasAttrKey& key) const { return m_stGuideAttrFts.Find(key); }

    // The routing tile's external tile index -> packed tile id (through the
    // container; empty without one).
    const std::map<unsigned short, int>& GetExternalTiles() const;

    const DMFlatMap<LinkKey, NDSLink*>& GetGeoLinks() const { return m_stLinks.GetData(); }
    const DMFlatMap<NodeKey, NDSNode*>& GetGeoNodes() const { return m_stNodes.GetData(); }
    const DMFlatMap<GeoLineKey, NDSGeoLine*>& GetGeoLines() const { return m_stGeoLines.GetData(); }
    const DMFlatMap<LinkKey, NDSLinktoMapLineRef*>& GetRouteLinkMapLineReferenceList() const
    {
        return m_stMapLineRefs.GetData();
    }
    const DMFlatMap<AdasAttrKey, NDSGuideAttr*>& GetGuideAttr() const { return m_stGuideAttrs.GetData(); }
    const DMFlatMap<AdasAttrKey, NDSGuideAttrFts*>& GetGuideAttrFts() const { return m_stGuideAttrFts.GetData(); }
    const AttributeVectorMap& GetCurvatures() const { return m_stCurvatures.GetData(); }
    const AttributeVectorMap& GetSlops() const { return m_stSlopes.GetData(); }
    const AttributeVectorMap& GetLaneWidths() const { return m_stLaneWidths.GetData(); }

    // The parsed-contents and parsed-applications words.
    unsigned int GetParsedContents() const { return m_uiParsedContents; }
    unsigned int GetParsedApplications() const { return m_uiParsedApps; }

private:
    NDSRoutingGeoTile(const NDSRoutingGeoTile&) = delete;
    NDSRoutingGeoTile& operator=(const NDSRoutingGeoTile&) = delete;

    unsigned int m_uiParsedContents;
    unsigned int m_uiParsedApps;
    DMFlatStore<LinkKey, NDSLink> m_stLinks;
    DMFlatStore<NodeKey, NDSNode> m_stNodes;
    DMPooledStore<GeoLineKey, NDSGeoLine> m_stGeoLines;
    // The road geo lines again, by position; does not own them.
    DMFlatStore<unsigned short, NDSGeoLine> m_stRoadGeoLines;
    DMFlatOwnedStore<LinkKey, NDSLinktoMapLineRef> m_stMapLineRefs;
    DMFlatOwnedStore<AdasAttrKey, NDSGuideAttr> m_stGuideAttrs;
    DMFlatOwnedStore<AdasAttrKey, NDSGuideAttrFts> m_stGuideAttrFts;
    DMAttributeLists<AdasAttrKey> m_stCurvatures;
    DMAttributeLists<AdasAttrKey> m_stSlopes;
    DMAttributeLists<AdasAttrKey> m_stLaneWidths;
    std::unique_ptr<nds::routing::main::RoutingGeoTile> m_pRawGeoTile;
    std::unique_ptr<nds::common::flexattr::attrmaps::AttributeLayer> m_pRawAdasLayer;
    std::unique_ptr<nds::common::flexattr::attrmaps::AttributeLayer> m_pRawGuideLayer;
    // Raw objects released once read: their load gates stay closed.
    bool m_bGeoTileReleased = false;
    bool m_bAdasLayerReleased = false;
    bool m_bGuideLayerReleased = false;
};
