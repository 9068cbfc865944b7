#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "MapModel/DMOwnedStore.h"
#include "MapModel/DMPooledStore.h"
#include "MapModel/MEMapContent.h"
#include "NDSReader/NDSAttrIntermediateDownLink.h"
#include "NDSReader/NDSBuildingBlock.h"
#include "NDSReader/NDSDownLinkRef.h"
#include "NDSReader/NDSKeys.h"
#include "NDSReader/NDSLink.h"
#include "NDSReader/NDSLinkToTile.h"
#include "NDSReader/NDSNode.h"
#include "NDSReader/NDSRoadFixedAttr.h"
#include "NDSReader/NDSRuleTurnAttr.h"
#include "NDSReader/NDSUpLinkRef.h"
#include "NDSReader/kit/nds/AttributeLayer.h"
#include "NDSReader/kit/nds/RoutingTile.h"

// The routing building block of one tile: reads the kit's RoutingTile record
// into links, simple intersections (nodes), crossed-tile records, up-link and
// down-link references, fixed road attribute sets and the turn rules of its
// attribute maps, kept in keyed stores that own their records. Each content
// is read once per tile, for the first application that wants it. No lock of
// its own.
class NDSRoutingTile : public NDSBuildingBlock
{
public:
    typedef std::map<unsigned short, int> ExternalTileMap;

    explicit NDSRoutingTile(NDSTileImpl* pTile);
    // Free, then the stores.
    virtual ~NDSRoutingTile();

    // Keeps a copy of the raw record (replacing one held before). 0.
    int SetRawData4RoutingTile(nds::routing::main::RoutingTile tile);
    // The raw record, null when none is held.
    nds::routing::main::RoutingTile* GetRawData4RoutingTile() { return m_pRawTile.get(); }
    // A raw record is held, or was held and released once read.
    bool HasRawData() const { return m_pRawTile != nullptr || m_bRawReleased; }

    // Reads the contents the application wants that no application has had
    // read yet; hands links and nodes to the container. Always 0.
    //
    // The raw record is released as soon as nothing can be read from it any
    // more: every content it carries (links always; nodes, fixed road
    // attribute sets and turn rules when it has their lists) has been read,
    // for whichever applications, and, when its attribute maps hold
    // intermediate down links, ParseIntermediateDownLinkAttrs has read them.
    // The load gate stays closed then (the tile is not read again for a
    // later application, which finds every content read already), and the
    // records read from it stay.
    int Parse(MAP_APPLICATION app);

    // True while no raw record is held nor was released once read, and the
    // application wants links.
    bool IsLoadRoutingTile(MAP_APPLICATION app) const;
    // True when the content is not yet read and the application wants it.
    bool IsParse(MAP_APPLICATION app, MAP_CONTENT content) const;

    // Records by key, or null. Links, nodes and fixed attribute sets are
    // numbered from 0 in their tile: entry i is looked for at position i first.
    NDSLink* FindLink(const LinkKey& key) const { return m_stLinks.FindAt(key, key.m_usIndex); }
    NDSNode* FindNode(const NodeKey& key) const { return m_stNodes.FindAt(key, key.m_usIndex); }
    NDSLinkToTile* FindLinkToTile(const LinkKey& key) const { return m_stLinkToTiles.Find(key); }
    NDSRoadFixedAttr* FindRoadFixedAttr(const RoadFixedAttrKey& key) const
    {
        return m_stFixedAttrs.FindAt(key, key.m_usIndex);
    }
    NDSRuleTurnAttr* FindRuleTurnAttr(const RuleTurnAttrKey& key) const { return m_stRules.Find(key); }
    NDSUpLinkRef* FindUpLinkAttr(const LinkKey& key) const { return m_stUpLinks.Find(key); }
    NDSDownLinkRef* FindDownLinkAttr(const LinkKey& key) const { return m_stDownLinks.Find(key); }
    NDSAttrIntermediateDownLink* FindIntermediateDownLinkAttr(const LinkKey& key) const
    {
        return m_stIntermediateDownLinks.Find(key);
    }

    // The whole stores, read-only.
    const DMFlatMap<LinkKey, NDSLink*>& GetRoutingLinks() const { return m_stLinks.GetData(); }
    const DMFlatMap<NodeKey, NDSNode*>& GetRoutingNodes() const { return m_stNodes.GetData(); }
    const DMFlatMap<RoadFixedAttrKey, NDSRoadFixedAttr*>& GetFixedAttrs() const { return m_stFixedAttrs.GetData(); }
    const DMFlatMap<RuleTurnAttrKey, NDSRuleTurnAttr*>& GetRuleTurnAttrs() const { return m_stRules.GetData(); }
    const DMFlatMap<LinkKey, NDSLinkToTile*>& GetLinkToTiles() const { return m_stLinkToTiles.GetData(); }
    const DMFlatMap<LinkKey, NDSUpLinkRef*>& GetUpLinks() const { return m_stUpLinks.GetData(); }
    const DMFlatMap<LinkKey, NDSDownLinkRef*>& GetDownLinks() const { return m_stDownLinks.GetData(); }
    // External tile index (as used by this tile's external link references)
    // -> packed tile id.
    const ExternalTileMap& GetExternalTiles() const { return m_mapExternalTiles; }

    // True when the link has a crossed-tiles record (a route link crossing tiles).
    bool IsRouteLink(const LinkKey& key) const { return m_stLinkToTiles.Find(key) != nullptr; }
    // Without a crossed-tiles record -1, iTile untouched; otherwise iTile =
    // the record's last tile id (0 for an empty list) and 0.
    int GetEndTileId(const LinkKey& key, int& iTile) const;

    // Deletes every record of every store, empties the stores and releases
    // the raw records; the load gate opens again. 0. The parsed words stay:
    // nothing is read again.
    int Free();

    // Turns the intermediate down links (code 1040) of the attribute maps
    // into records of their own (FindIntermediateDownLinkAttr), one per link,
    // the links of several entries appended in reading order. Parse does not
    // call it: the rule pass merges the same links into the down-link
    // references instead. -1 without attribute maps, else 0 (also once the
    // raw record, which had attribute maps, was released: they held no
    // intermediate down links, or this reading had run).
    int ParseIntermediateDownLinkAttrs();

    unsigned int GetParsedContents() const { return m_uiParsedContents; }
    unsigned int GetParsedApplications() const { return m_uiParsedApps; }

private:
    NDSRoutingTile(const NDSRoutingTile&) = delete;
    NDSRoutingTile& operator=(const NDSRoutingTile&) = delete;

    // The readers; each returns -1 when the raw record lacks its list, else 0.
    int ParseExternalTileIdList();
    int ParseLinks();
    int ParseLink2TileList();
    int ParseUpLinks();
    int ParseDownLinks();
    int ParseNodes();
    int ParseFixedRoadAttributes();
    // Turn rules of the attribute maps into the rule store, merging the
    // intermediate down links into the down-link references on the way
    // (NDSRoutingRules.cpp).
    int ParseRuleTurnAttrs();
    // Lengthens the down-link reference of the link by the intermediate
    // down links of one entry.
    void MergeIntermediateDownLinks(unsigned short usLinkId, const std::vector<DownLink>& vecLinks);
    // The links of an intermediate down-link value whose external tile index
    // is in the external tile-id list; counts the others in skipped.
    std::vector<DownLink> IntermediateDownLinksOf(
        const nds::common::flexattr::attrdefs::RouteIntermediateDownLinkElement& element, std::size_t& skipped) const;

    // The packed tile id of an external tile index; false when the index is
    // not in the external tile-id list.
    bool MapExternalTile(unsigned short usIndex, int& iTile) const;
    // Releases the raw record when nothing can be read from it any more (see Parse).
    void ReleaseRawWhenRead();

    unsigned int m_uiParsedContents;
    unsigned int m_uiParsedApps;
    ExternalTileMap m_mapExternalTiles;
    DMPooledStore<LinkKey, NDSLink> m_stLinks;
    DMPooledStore<NodeKey, NDSNode> m_stNodes;
    DMFlatOwnedStore<LinkKey, NDSLinkToTile> m_stLinkToTiles;
    DMFlatOwnedStore<LinkKey, NDSUpLinkRef> m_stUpLinks;
    DMFlatOwnedStore<LinkKey, NDSDownLinkRef> m_stDownLinks;
    DMFlatOwnedStore<RoadFixedAttrKey, NDSRoadFixedAttr> m_stFixedAttrs;
    DMFlatOwnedStore<RuleTurnAttrKey, NDSRuleTurnAttr> m_stRules;
    DMFlatOwnedStore<LinkKey, NDSAttrIntermediateDownLink> m_stIntermediateDownLinks;
    std::unique_ptr<nds::routing::main::RoutingTile> m_pRawTile;
    // The raw record was released once read: the load gate stays closed.
    bool m_bRawReleased = false;
    // The released record had attribute maps.
    bool m_bReleasedWithMaps = false;
    // The rule pass met intermediate down links in the attribute maps, and
    // ParseIntermediateDownLinkAttrs has read them.
    bool m_bMapsHoldIntermediate = false;
    bool m_bIntermediateRead = false;
    // A raw attribute layer slot; nothing fills it.
    std::unique_ptr<nds::common::flexattr::attrmaps::AttributeLayer> m_pRawAttributeLayer;
};
