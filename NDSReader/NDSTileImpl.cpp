/*
 * Forwards the calls on one map tile to five block objects and decides which of them parse for a
 * given application. Raw records are moved into their block first; Parse then runs the blocks and
 * merges the application's content mask into a tile-wide word, so a later application parses just
 * what is new to it. Lookups go straight to the owning block and give null, false, -1 or a shared
 * empty map without one. The link and node views are the exception: they alias the routing block's
 * stores until foreign entries force a copy.
 */
#include "NDSReader/NDSTileImpl.h"

#include <utility>

#include "Common/CMBits.h"
#include "NDSReader/NDSBmdTile.h"
#include "NDSReader/NDSLandmarkTile.h"
#include "NDSReader/NDSLaneTile.h"
#include "NDSReader/NDSRoutingGeoTile.h"
#include "NDSReader/NDSRoutingTile.h"

namespace {

// What the getters give for a missing block.
template <class Map>
const Map& EmptyMap()
{
    // One empty map per map type, shared by all tiles. Being static, it outlives the call, so the
    // getters can return a reference to it where a local map would leave that reference dangling.
    static const Map s_empty;
    return s_empty;
}

}  // namespace

// The base class and the three flag words are set before the body runs, so a block given this
// pointer already finds them valid. Blocks further down the list are still null at that moment.
// The constructor and destructor have to be defined here, where the block types are complete; the
// header just forward-declares them.
NDSTileImpl::NDSTileImpl(int iTileId) : CMTile(iTileId), m_uiParsedContents(0), m_uiLoadedApps(0), m_uiParsedApps(0)
{
    m_pRoutingTile.reset(new NDSRoutingTile(this));
    m_pRoutingGeoTile.reset(new NDSRoutingGeoTile(this));
    m_pLandmarkTile.reset(new NDSLandmarkTile(this));
    m_pBmdTile.reset(new NDSBmdTile(this));
    m_pLaneTile.reset(new NDSLaneTile(this));
}

// Resetting the blocks in the body fixes their order, routing first and lane last, instead of
// leaving it to the reverse order of declaration. It also happens while the views and flag words
// still exist. A unique_ptr is already null while reset deletes its object, so a lookup made
// during that deletion takes the null branch of its getter.
NDSTileImpl::~NDSTileImpl()
{
    m_pRoutingTile.reset();
    m_pRoutingGeoTile.reset();
    m_pLandmarkTile.reset();
    m_pBmdTile.reset();
    m_pLaneTile.reset();
}

// Raw records.

int NDSTileImpl::SetRawData4RoutingTile(nds::routing::main::RoutingTile tile)
{
    // The by-value parameter belongs to this call, so it is moved on and not copied a second time.
    // The setters and load gates use their block without a null check: they rely on the
    // constructor having made it and on the destructor alone resetting it.
    return m_pRoutingTile->SetRawData4RoutingTile(std::move(tile));
}

int NDSTileImpl::SetRawData4RoutingGeoTile(nds::routing::main::RoutingGeoTile tile)
{
    return m_pRoutingGeoTile->SetRawData4RoutingGeoTile(std::move(tile));
}

int NDSTileImpl::SetRawData4AdasAttributeLayer(nds::common::flexattr::attrmaps::AttributeLayer layer)
{
    // The ADAS and guidance layers share one type and both go to the routing-geometry block, so
    // the method called is what tells them apart.
    return m_pRoutingGeoTile->SetRawData4AdasAttributeLayer(std::move(layer));
}

int NDSTileImpl::SetRawData4GuideAttributeLayer(nds::common::flexattr::attrmaps::AttributeLayer layer)
{
    return m_pRoutingGeoTile->SetRawData4GuideAttributeLayer(std::move(layer));
}

int NDSTileImpl::SetRawData4BmdTile(nds::bmd::main::BmdTile tile)
{
    return m_pBmdTile->SetRawData4BmdTile(std::move(tile));
}

int NDSTileImpl::SetRawData4BmdExtRoutingTileReferences(nds::bmd::main::ExtRoutingTileReferences refs)
{
    return m_pBmdTile->SetRawData4BmdExtRoutingTileReferences(std::move(refs));
}

int NDSTileImpl::SetRawData4LandmarkSignTile(nds::landmark::main::LandmarkTile tile)
{
    // All five landmark setters take the same LandmarkTile type. Handing signs to the pole setter
    // would compile, so the loader must match method and record itself.
    return m_pLandmarkTile->SetRawData4LandmarkSignTile(std::move(tile));
}

int NDSTileImpl::SetRawData4LandmarkMarkingTile(nds::landmark::main::LandmarkTile tile)
{
    return m_pLandmarkTile->SetRawData4LandmarkMarkingTile(std::move(tile));
}

int NDSTileImpl::SetRawData4LandmarkTrafficLightTile(nds::landmark::main::LandmarkTile tile)
{
    return m_pLandmarkTile->SetRawData4LandmarkTrafficLightTile(std::move(tile));
}

int NDSTileImpl::SetRawData4LandmarkPoleTile(nds::landmark::main::LandmarkTile tile)
{
    return m_pLandmarkTile->SetRawData4LandmarkPoleTile(std::move(tile));
}

int NDSTileImpl::SetRawData4LandmarkWallTile(nds::landmark::main::LandmarkTile tile)
{
    return m_pLandmarkTile->SetRawData4LandmarkWallTile(std::move(tile));
}

int NDSTileImpl::SetRawData4LaneTile(nds::lane::main::LaneTile tile)
{
    return m_pLaneTile->SetRawData4LaneTile(std::move(tile));
}

// Load gates.

bool NDSTileImpl::IsLoadRoutingTile(MAP_APPLICATION app) const
{
    return m_pRoutingTile->IsLoadRoutingTile(app);
}

bool NDSTileImpl::IsLoadRoutingAuxTile(MAP_APPLICATION app) const
{
    return m_pRoutingGeoTile->IsLoadRoutingAuxTile(app);
}

bool NDSTileImpl::IsLoadADAS(MAP_APPLICATION app) const
{
    return m_pRoutingGeoTile->IsLoadADAS(app);
}

bool NDSTileImpl::IsLoadGuidance(MAP_APPLICATION app) const
{
    return m_pRoutingGeoTile->IsLoadGuidance(app);
}

bool NDSTileImpl::IsLoadBmdTile(MAP_APPLICATION app) const
{
    return m_pBmdTile->IsLoadBmdTile(app);
}

bool NDSTileImpl::IsLoadLandmarkSignTile(MAP_APPLICATION app) const
{
    return m_pLandmarkTile->IsLoadSignTile(app);
}

bool NDSTileImpl::IsLoadLandmarkMarkingTile(MAP_APPLICATION app) const
{
    return m_pLandmarkTile->IsLoadMarkingTile(app);
}

bool NDSTileImpl::IsLoadLandmarkTrafficLightTile(MAP_APPLICATION app) const
{
    return m_pLandmarkTile->IsLoadLandmarkTrafficLightTile(app);
}

bool NDSTileImpl::IsLoadLandmarkPoleTile(MAP_APPLICATION app) const
{
    return m_pLandmarkTile->IsLoadLandmarkPoleTile(app);
}

bool NDSTileImpl::IsLoadLandmarkWallTile(MAP_APPLICATION app) const
{
    return m_pLandmarkTile->IsLoadLandmarkWallTile(app);
}

bool NDSTileImpl::IsLoadLandmarkTile(MAP_APPLICATION app) const
{
    // Lights, poles and walls are not part of this answer: an application that wants poles alone
    // gets false here and has to be asked through the pole gate.
    return IsLoadLandmarkSignTile(app) || IsLoadLandmarkMarkingTile(app);
}

bool NDSTileImpl::IsLoadLaneTile(MAP_APPLICATION app) const
{
    return m_pLaneTile->IsLoadLaneTile(app);
}

// Flags.

bool NDSTileImpl::HasLoad(MAP_APPLICATION app) const
{
    return GetFlag(m_uiLoadedApps, app);
}

void NDSTileImpl::SetLoad(MAP_APPLICATION app)
{
    // No method of this class clears the bit again. After Free the tile therefore still reports
    // HasLoad, and Empty stays false.
    SetFlag(m_uiLoadedApps, app);
}

bool NDSTileImpl::IsParse(MAP_APPLICATION app, MAP_CONTENT content) const
{
    const unsigned char bit = static_cast<unsigned char>(content);
    // The parsed word is shared by all applications, so it is tested first: landmarks parsed for
    // one application give false for every other one, whatever its mask holds.
    if (GetBit<unsigned int>(m_uiParsedContents, bit))
        return false;
    return GetBit<unsigned int>(GetMapContentFlags(app), bit);
}

// Parsing and release.

int NDSTileImpl::Parse(MAP_APPLICATION app)
{
    // This test also holds after Free, which leaves the flag set: a second call for the same
    // application returns 0 without touching a block.
    if (GetFlag(m_uiParsedApps, app))
        return 0;
    // Routing goes first, so the links and nodes it reads can be reached through the tile while
    // the blocks below parse.
    if (m_pRoutingTile->HasRawData())
        m_pRoutingTile->Parse(app);
    m_pRoutingGeoTile->Parse(app);
    // The landmark and BMD blocks are converted once per tile: their raw
    // records go right after (the routing and routing-geometry blocks
    // release theirs themselves once every content they carry is read; the
    // lane block's goes once the lane layer has built its model).
    if (IsParse(app, MAP_CONTENT_LANDMARK))
    {
        m_pLandmarkTile->Parse(app);
        m_pLandmarkTile->ReleaseRaw();
    }
    if (IsParse(app, MAP_CONTENT_BMD))
    {
        m_pBmdTile->Parse(app);
        m_pBmdTile->ReleaseRaw();
    }
    if (IsParse(app, MAP_CONTENT_LANE))
        m_pLaneTile->Parse(app);
    // This must come after the blocks: IsParse reads the word, and merging earlier would make the
    // three tests above fail. If a first application wants links and landmarks, both are marked; a
    // second wanting landmarks and BMD then runs BMD alone of the three tested blocks. The whole
    // mask is merged whatever raw data was present, so the raw records have to be set before
    // Parse.
    m_uiParsedContents |= GetMapContentFlags(app);
    SetFlag(m_uiParsedApps, app);
    return 0;
}

// Record pointers obtained earlier from the lookups must not be used after this call, since the
// blocks release the records behind them.
int NDSTileImpl::Free()
{
    FreeRoutingTie();
    FreeRoutingAuxTile();
    m_pLandmarkTile->Free();
    FreeBMDTile();
    // The default argument applies here, so the curvature and slope stores go as well.
    FreeLaneTile();
    return 0;
}

int NDSTileImpl::FreeRoutingTie()
{
    // The views point at the routing block's records: empty them first.
    m_stLinks.Clear();
    m_stNodes.Clear();
    // With the flags down, GetLinks and GetNodes return the routing block's stores again. Left up,
    // they would make a later InsertLink of that store fill a separate copy instead of leaving the
    // view as an alias.
    m_bOwnLinkView = false;
    m_bOwnNodeView = false;
    return m_pRoutingTile->Free();
}

int NDSTileImpl::FreeRoutingAuxTile()
{
    return m_pRoutingGeoTile->Free();
}

int NDSTileImpl::FreeBMDTile()
{
    return m_pBmdTile->Free();
}

int NDSTileImpl::FreeLaneTile(bool bKeepCurvatureSlope)
{
    m_pLaneTile->Free(bKeepCurvatureSlope);
    return 0;
}

namespace {

// Adds entries to a view that may still be the routing block's store
// itself: that store adds nothing; anything else makes the view a copy of
// the store first.
template <class Map>
void AddToView(Map& view, bool& bOwnView, const Map& store, const Map& entries)
{
    // While the view is not its own, the getters return the store itself, so entries added to the
    // store show up with no call here. Identity is tested by address, not by content: an equal map
    // at another address still triggers the copy.
    if (!bOwnView)
    {
        if (&entries == &store)
            return;
        // The copy comes before the insert so that the store's entries win. With a store of keys A
        // and B and entries B and C, the view ends up with A and B from the store and C from the
        // entries. From then on, additions to the store reach the view only when they are inserted
        // again.
        view = store;
        bOwnView = true;
    }
    view.insert(entries.begin(), entries.end());
}

}  // namespace

void NDSTileImpl::InsertLink(const DMFlatMap<LinkKey, NDSLink*>& links)
{
    AddToView(m_stLinks.GetData(), m_bOwnLinkView, GetRoutingLinks(), links);
}

void NDSTileImpl::InsertNode(const DMFlatMap<NodeKey, NDSNode*>& nodes)
{
    AddToView(m_stNodes.GetData(), m_bOwnNodeView, GetRoutingNodes(), nodes);
}

const DMFlatMap<LinkKey, NDSLink*>& NDSTileImpl::GetLinks() const
{
    // The first foreign insert changes which map is returned. A reference taken before it stays on
    // the routing store and does not show the added links, so fetch it again after InsertLink.
    return m_bOwnLinkView ? m_stLinks.GetData() : GetRoutingLinks();
}

const DMFlatMap<NodeKey, NDSNode*>& NDSTileImpl::GetNodes() const
{
    return m_bOwnNodeView ? m_stNodes.GetData() : GetRoutingNodes();
}

// Routing block.

NDSLink* NDSTileImpl::FindLink(const LinkKey& key) const
{
    // This searches the routing block, not the view: a link added through InsertLink from
    // elsewhere appears in GetLinks but is not found here.
    return m_pRoutingTile ? m_pRoutingTile->FindLink(key) : nullptr;
}

NDSNode* NDSTileImpl::FindNode(const NodeKey& key) const
{
    return m_pRoutingTile ? m_pRoutingTile->FindNode(key) : nullptr;
}

NDSRoadFixedAttr* NDSTileImpl::FindRoadFixedAttr(const RoadFixedAttrKey& key) const
{
    return m_pRoutingTile ? m_pRoutingTile->FindRoadFixedAttr(key) : nullptr;
}

NDSRuleTurnAttr* NDSTileImpl::FindRuleTurnAttr(const RuleTurnAttrKey& key) const
{
    return m_pRoutingTile ? m_pRoutingTile->FindRuleTurnAttr(key) : nullptr;
}

NDSUpLinkRef* NDSTileImpl::FindUpLinkAttr(const LinkKey& key) const
{
    return m_pRoutingTile ? m_pRoutingTile->FindUpLinkAttr(key) : nullptr;
}

NDSDownLinkRef* NDSTileImpl::FindDownLinkAttr(const LinkKey& key) const
{
    return m_pRoutingTile ? m_pRoutingTile->FindDownLinkAttr(key) : nullptr;
}

NDSAttrIntermediateDownLink* NDSTileImpl::FindIntermediateDownLinkAttr(const LinkKey& key) const
{
    return m_pRoutingTile ? m_pRoutingTile->FindIntermediateDownLinkAttr(key) : nullptr;
}

NDSLinkToTile* NDSTileImpl::FindLinkToTile(const LinkKey& key) const
{
    return m_pRoutingTile ? m_pRoutingTile->FindLinkToTile(key) : nullptr;
}

bool NDSTileImpl::IsRouteLink(const LinkKey& key) const
{
    return m_pRoutingTile && m_pRoutingTile->IsRouteLink(key);
}

const DMFlatMap<LinkKey, NDSLinkToTile*>& NDSTileImpl::GetLinkToTiles() const
{
    return m_pRoutingTile ? m_pRoutingTile->GetLinkToTiles() : EmptyMap<DMFlatMap<LinkKey, NDSLinkToTile*>>();
}

int NDSTileImpl::GetEndTileId(const LinkKey& key, int& iTileId) const
{
    // Without a routing block the result is the same as for a link that is not a route link: -1,
    // with iTileId left as it was.
    return m_pRoutingTile ? m_pRoutingTile->GetEndTileId(key, iTileId) : -1;
}

const DMFlatMap<LinkKey, NDSLink*>& NDSTileImpl::GetRoutingLinks() const
{
    return m_pRoutingTile ? m_pRoutingTile->GetRoutingLinks() : EmptyMap<DMFlatMap<LinkKey, NDSLink*>>();
}

const DMFlatMap<NodeKey, NDSNode*>& NDSTileImpl::GetRoutingNodes() const
{
    return m_pRoutingTile ? m_pRoutingTile->GetRoutingNodes() : EmptyMap<DMFlatMap<NodeKey, NDSNode*>>();
}

const DMFlatMap<RoadFixedAttrKey, NDSRoadFixedAttr*>& NDSTileImpl::GetFixedAttr() const
{
    return m_pRoutingTile ? m_pRoutingTile->GetFixedAttrs()
                          : EmptyMap<DMFlatMap<RoadFixedAttrKey, NDSRoadFixedAttr*>>();
}

const DMFlatMap<RuleTurnAttrKey, NDSRuleTurnAttr*>& NDSTileImpl::GetRuleTurnAttr() const
{
    return m_pRoutingTile ? m_pRoutingTile->GetRuleTurnAttrs()
                          : EmptyMap<DMFlatMap<RuleTurnAttrKey, NDSRuleTurnAttr*>>();
}

const std::map<unsigned short, int>& NDSTileImpl::GetExternalTiles() const
{
    return m_pRoutingTile ? m_pRoutingTile->GetExternalTiles() : EmptyMap<std::map<unsigned short, int>>();
}

// Routing-geometry block.

NDSGeoLine* NDSTileImpl::FindGeoLine(const GeoLineKey& key) const
{
    return m_pRoutingGeoTile ? m_pRoutingGeoTile->FindGeoLine(key) : nullptr;
}

NDSGeoLine* NDSTileImpl::FindGeoLine(unsigned short usRoadGeoLineId) const
{
    return m_pRoutingGeoTile ? m_pRoutingGeoTile->FindGeoLine(usRoadGeoLineId) : nullptr;
}

NDSGuideAttr* NDSTileImpl::FindGuideAttr(const AdasAttrKey& key) const
{
    return m_pRoutingGeoTile ? m_pRoutingGeoTile->FindGuideAttr(key) : nullptr;
}

NDSGuideAttrFts* NDSTileImpl::FindGuideAttrFts(const AdasAttrKey& key) const
{
    return m_pRoutingGeoTile ? m_pRoutingGeoTile->FindGuideAttrFts(key) : nullptr;
}

NDSLinktoMapLineRef* NDSTileImpl::FindLinkToMapLine(const LinkKey& key) const
{
    return m_pRoutingGeoTile ? m_pRoutingGeoTile->FindLinkToMapLine(key) : nullptr;
}

const DMFlatMap<LinkKey, NDSLink*>& NDSTileImpl::GetGeoLinks() const
{
    // These links belong to the geometry block and are separate from GetRoutingLinks, although key
    // and record types are the same. GetLinks does not include them unless they are passed to
    // InsertLink.
    return m_pRoutingGeoTile ? m_pRoutingGeoTile->GetGeoLinks() : EmptyMap<DMFlatMap<LinkKey, NDSLink*>>();
}

const DMFlatMap<NodeKey, NDSNode*>& NDSTileImpl::GetGeoNodes() const
{
    return m_pRoutingGeoTile ? m_pRoutingGeoTile->GetGeoNodes() : EmptyMap<DMFlatMap<NodeKey, NDSNode*>>();
}

const DMFlatMap<GeoLineKey, NDSGeoLine*>& NDSTileImpl::GetGeoLines() const
{
    return m_pRoutingGeoTile ? m_pRoutingGeoTile->GetGeoLines() : EmptyMap<DMFlatMap<GeoLineKey, NDSGeoLine*>>();
}

const DMFlatMap<LinkKey, NDSLinktoMapLineRef*>& NDSTileImpl::GetRouteLinkMapLineReferenceList() const
{
    return m_pRoutingGeoTile ? m_pRoutingGeoTile->GetRouteLinkMapLineReferenceList()
                             : EmptyMap<DMFlatMap<LinkKey, NDSLinktoMapLineRef*>>();
}

const DMFlatMap<AdasAttrKey, NDSGuideAttr*>& NDSTileImpl::GetGuideAttr() const
{
    return m_pRoutingGeoTile ? m_pRoutingGeoTile->GetGuideAttr() : EmptyMap<DMFlatMap<AdasAttrKey, NDSGuideAttr*>>();
}

const DMFlatMap<AdasAttrKey, NDSGuideAttrFts*>& NDSTileImpl::GetGuideAttrFts() const
{
    return m_pRoutingGeoTile ? m_pRoutingGeoTile->GetGuideAttrFts()
                             : EmptyMap<DMFlatMap<AdasAttrKey, NDSGuideAttrFts*>>();
}

const NDSTileImpl::AttributeVectorMap* NDSTileImpl::GetLaneWidths() const
{
    // Lane widths come from the routing-geometry block, not the lane block, so FreeLaneTile leaves
    // them alone. The pointer refers to the block's own map and lasts no longer than the block.
    return m_pRoutingGeoTile ? &m_pRoutingGeoTile->GetLaneWidths() : nullptr;
}

// BMD block.

NDSMapline* NDSTileImpl::FindMapline(const LinkKey& key) const
{
    return m_pBmdTile ? m_pBmdTile->FindMapline(key) : nullptr;
}

NDSMaplineAttr* NDSTileImpl::FindMaplineAttr(const RoadFixedAttrKey& key) const
{
    return m_pBmdTile ? m_pBmdTile->FindMaplineAttr(key) : nullptr;
}

const DMFlatMap<LinkKey, NDSMapline*>& NDSTileImpl::GetMaplines() const
{
    return m_pBmdTile ? m_pBmdTile->GetMaplines() : EmptyMap<DMFlatMap<LinkKey, NDSMapline*>>();
}

// Landmark block.

NDSLandMarkSign* NDSTileImpl::FindLandMarkSign(const LandmarkKey& key) const
{
    return m_pLandmarkTile ? m_pLandmarkTile->FindLandMarkSign(key) : nullptr;
}

NDSLandMarkMarking* NDSTileImpl::FindLandMarkMarking(const LandmarkKey& key) const
{
    return m_pLandmarkTile ? m_pLandmarkTile->FindLandMarkMarking(key) : nullptr;
}

const DMFlatMap<LandmarkKey, NDSLandMarkMarking*>& NDSTileImpl::GetLandmarks() const
{
    return m_pLandmarkTile ? m_pLandmarkTile->GetLandmarks() : EmptyMap<DMFlatMap<LandmarkKey, NDSLandMarkMarking*>>();
}

const DMFlatMap<LandmarkKey, NDSLandMarkSign*>& NDSTileImpl::GetSigns() const
{
    return m_pLandmarkTile ? m_pLandmarkTile->GetSigns() : EmptyMap<DMFlatMap<LandmarkKey, NDSLandMarkSign*>>();
}

const DMFlatMap<TileFeatureIndex, NDSLandmarkTrafficLight*>& NDSTileImpl::GetTrafficLights() const
{
    // Lights, poles and walls are keyed by TileFeatureIndex, unlike signs and markings with their
    // LandmarkKey, and the tile offers no single-record lookup for them.
    return m_pLandmarkTile ? m_pLandmarkTile->GetTrafficLights()
                           : EmptyMap<DMFlatMap<TileFeatureIndex, NDSLandmarkTrafficLight*>>();
}

const DMFlatMap<TileFeatureIndex, NDSLandmarkPole*>& NDSTileImpl::GetPoles() const
{
    return m_pLandmarkTile ? m_pLandmarkTile->GetPoles() : EmptyMap<DMFlatMap<TileFeatureIndex, NDSLandmarkPole*>>();
}

const DMFlatMap<TileFeatureIndex, NDSLandmarkWall*>& NDSTileImpl::GetWalls() const
{
    return m_pLandmarkTile ? m_pLandmarkTile->GetWalls() : EmptyMap<DMFlatMap<TileFeatureIndex, NDSLandmarkWall*>>();
}

// Lane block.

NDSLaneGroup* NDSTileImpl::FindLaneGroup(unsigned short usId) const
{
    return m_pLaneTile ? m_pLaneTile->FindLaneGroup(usId) : nullptr;
}

const DMFlatMap<unsigned short, NDSLaneGroup*>* NDSTileImpl::GetLaneGroups() const
{
    // Null means there is no lane block; a block without groups gives a pointer to an empty map.
    // Callers have to check for null before they walk it.
    return m_pLaneTile ? &m_pLaneTile->GetLaneGroups() : nullptr;
}

const NDSTileImpl::AttributeVectorMap* NDSTileImpl::GetLaneMarkings() const
{
    return m_pLaneTile ? &m_pLaneTile->GetLaneMarkings() : nullptr;
}

const NDSTileImpl::AttributeVectorMap* NDSTileImpl::GetDummyLaneLinks() const
{
    return m_pLaneTile ? &m_pLaneTile->GetDummyLaneLinks() : nullptr;
}

const NDSTileImpl::AttributeVectorMap* NDSTileImpl::GetCurvatures(bool bContainsHAD) const
{
    // The flag alone picks the block, with no fallback: when it is true and the lane stores are
    // empty, for instance after FreeLaneTile without bKeepCurvatureSlope, the geometry block's
    // curvatures are not consulted.
    if (bContainsHAD)
        return m_pLaneTile ? &m_pLaneTile->GetCurvatures() : nullptr;
    return m_pRoutingGeoTile ? &m_pRoutingGeoTile->GetCurvatures() : nullptr;
}

const NDSTileImpl::AttributeVectorMap* NDSTileImpl::GetSlops(bool bContainsHAD) const
{
    // Use the same flag value as for GetCurvatures; otherwise slopes and curvatures of one tile
    // come from different blocks.
    if (bContainsHAD)
        return m_pLaneTile ? &m_pLaneTile->GetSlops() : nullptr;
    return m_pRoutingGeoTile ? &m_pRoutingGeoTile->GetSlops() : nullptr;
}
