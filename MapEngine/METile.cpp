/*
 * Builds the road model of one map tile and answers lookups in it. The layers take the objects,
 * while m_stLinks and m_stNodes are sorted views of pointers into them; InsertLink and InsertNode
 * feed both. Transform runs the steps an application still needs in a fixed order: objects,
 * topology, unit conversion, then the values derived from them. The steps share the views, so a
 * batch has to be merged before a later step walks them. Two flag words record finished contents
 * and applications, and the steps read them while a transform is running, so they change at its
 * end.
 */
#include "MapEngine/METile.h"

#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "Common/CMBits.h"
#include "Common/CMGeoCalc.h"
#include "Common/CMLine.h"
#include "MapEngine/MEBmdLayer.h"
#include "MapEngine/MELandmarkLayer.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/MERoutingGeoLayer.h"
#include "MapEngine/MERoutingLayer.h"
#include "NDSReader/NDSGeoLine.h"
#include "NDSReader/NDSLink.h"
#include "NDSReader/NDSLinkToTile.h"
#include "NDSReader/NDSNode.h"
#include "NDSReader/NDSTileImpl.h"

namespace {

// Lets the constructor initialise its CMTile base from a pointer that may be null: without a
// container the tile becomes CMTile(0).
CMTile TileOf(const NDSTileImpl* pTileImpl)
{
    return pTileImpl == nullptr ? CMTile(0) : static_cast<const CMTile&>(*pTileImpl);
}

// What the landmark getters give without an NDS tile.
template <class Map>
const Map& EmptyMap()
{
    // One empty map per map type, made on first use and alive until the program ends, so the
    // returned reference does not dangle.
    static const Map s_empty;
    return s_empty;
}

// Shared by all tiles and atomic, so that one thread can replace the query while another reads it.
std::atomic<METile::ContainsHADQuery> g_pfnContainsHAD(&DM_IsContainsHAD);

// Metres of a link's shape over which its start and end angles are taken.
const double ANGLE_SPAN = 15.0;

// NDS 6-bit angles: 360 / 64 degrees per unit.
const float NDS_ANGLE_UNIT = 5.625f;

ME_NODE_KEY MakeNodeKey(int iTile, unsigned short usIndex, unsigned short usOrdinal)
{
    ME_NODE_KEY key;
    key.m_iTileId = iTile;
    key.m_usIndex = usIndex;
    key.m_usOrdinal = usOrdinal;
    return key;
}

// Start and end angle of a link from its shape in degrees: headings of the
// first and the last 15 m in UTM metres, or of the chord for a shape of 15 m
// or less (CalcEndAngles projects only the vertices near the ends). Shapes
// of fewer than two points, or not in degrees, keep their angles.
void CalcShapeAngles(MELink& link)
{
    const CMLine& shape = *link.GetShapePoints();
    if (shape.getNumPoints() < 2 || !shape.IsWgsSrs())
        return;
    double dStart = 0.0;
    double dEnd = 0.0;
    // The results go into locals first, so a failed calculation leaves both angles of the link as
    // they were.
    if (!CalcEndAngles(shape, ANGLE_SPAN, dStart, dEnd))
        return;
    link.SetStartAngle(static_cast<float>(dStart));
    link.SetEndAngle(static_cast<float>(dEnd));
}

// Converts every vertex of the line that still reads as NDS units to
// degrees; vertices already in degrees stay. True when one was converted.
bool ConvertNdsVertices(CMLine& line)
{
    bool bConverted = false;
    for (int i = 0; i < line.getNumPoints(); ++i)
    {
        const double x = line.getX(i);
        const double y = line.getY(i);
        if (IsValidCoord(x, y))
            continue;
        // A line with heights goes through the overload that takes z, and its height is passed on
        // unscaled; x and y alone are divided.
        if (line.getCoordinateDimension() == 3)
            line.setPoint(i, x / CM_NDS_PER_DEGREE, y / CM_NDS_PER_DEGREE, line.getZ(i));
        else
            line.setPoint(i, x / CM_NDS_PER_DEGREE, y / CM_NDS_PER_DEGREE);
        bConverted = true;
    }
    return bConverted;
}

// The order of the tests matters. Class 10 gives 0 whatever the link type, then a link type other
// than 0 gives 40, and the class decides for the rest: class 1 with type 0 gives 120, class 1 with
// type 2 gives 40, class 10 with type 2 gives 0.
unsigned char AverageSpeedOf(int iRoadClass, int iLinkType)
{
    if (iRoadClass == 10)
        return 0;
    if (iLinkType != 0)
        return 40;
    switch (iRoadClass)
    {
        case 1:
            return 120;
        case 2:
        case 3:
        case 4:
            return 80;
        case 5:
        case 6:
            return 60;
        default:
            return 40;
    }
}

}  // namespace

METile::METile(NDSTileImpl* pTileImpl)
    : CMTile(TileOf(pTileImpl)),
      m_uiTransformedContents(0),
      m_uiTransformedApps(0),
      m_uiLastSteps(0),
      m_refTileImpl(pTileImpl)
{
    // The layers are made in the body, once the base, the flag words and the holder are set,
    // because each of them is handed this tile.
    m_pRoutingLayer.reset(new MERoutingLayer(this));
    m_pRoutingGeoLayer.reset(new MERoutingGeoLayer(this));
    m_pBmdLayer.reset(new MEBmdLayer(this));
    m_pLaneLayer.reset(new MELaneLayer(this));
    m_pLandmarkLayer.reset(new MELandmarkLayer(this));
}

// Makes a container for the number and hands it to the other constructor, which passes it to
// m_refTileImpl; no pointer to it is kept here.
METile::METile(int iTileId) : METile(new NDSTileImpl(iTileId)) {}

METile::~METile()
{
    // The layers go first, while the holder and the views still exist. From here on the view
    // entries of a deleted layer dangle, so nothing that runs during the teardown may follow them.
    m_pRoutingLayer.reset();
    m_pRoutingGeoLayer.reset();
    m_pBmdLayer.reset();
    m_pLaneLayer.reset();
    m_pLandmarkLayer.reset();
    // The holder and then the stores go with the members.
}

// Registration and lookup.

int METile::InsertLink(std::unique_ptr<MELink> pLink)
{
    if (!pLink)
        return -1;
    // The key is read before the move, since pLink is null once a layer has taken the object.
    const GeoLineKey key = pLink->GetKey();
    // The layer decides (keep or delete); the tile's view takes what it kept
    // unless the view holds an entry under the key already (Insert keeps it).
    MELink* pKept = pLink->IsVirtual() ? m_pRoutingGeoLayer->KeepLink(std::move(pLink))
                                       : m_pRoutingLayer->KeepLink(std::move(pLink));
    // In a batch the object is in its layer at once, but the view gets it at EndBatch. Until then
    // FindKeptLink can find it, because it asks the layers.
    if (m_bBatch)
        m_vecBatchLinks.emplace_back(key, pKept);
    else
        m_stLinks.Insert(key, pKept);
    // Also 0 when the key was taken and the new object was dropped, so a caller must look the link
    // up again instead of using an old raw pointer.
    return 0;
}

int METile::InsertNode(std::unique_ptr<MENode> pNode)
{
    if (!pNode)
        return -1;
    // Read before the move, as in InsertLink.
    const ME_NODE_KEY key = pNode->GetKey();
    // Virtual nodes go to the geo layer, which is why BuildTopology4RouteLink looks for piece
    // boundaries there.
    MENode* pKept = pNode->IsVirtual() ? m_pRoutingGeoLayer->KeepNode(std::move(pNode))
                                       : m_pRoutingLayer->KeepNode(std::move(pNode));
    if (m_bBatch)
        m_vecBatchNodes.emplace_back(key, pKept);
    else
        m_stNodes.Insert(key, pKept);
    return 0;
}

namespace {

// Merges the waiting entries into the view: sorted once (stably, the first
// of a key in front), an entry of the view keeping its key.
template <class Map, class Pending>
void MergeBatch(Map& view, Pending& pending)
{
    if (pending.empty())
        return;
    view.insert(pending.begin(), pending.end());
    // Swapping with an empty temporary gives the memory of the waiting list back; clear() would
    // keep its capacity.
    Pending().swap(pending);
}

}  // namespace

void METile::BeginBatch()
{
    // This is a flag and not a counter: batches do not nest, and the first EndBatch ends the
    // batch.
    m_bBatch = true;
}

void METile::EndBatch()
{
    // Inserts made after this line go straight into the views again. Steps that walk the views
    // must come after the merge below, or they miss the objects of the batch.
    m_bBatch = false;
    MergeBatch(m_stLinks.GetData(), m_vecBatchLinks);
    MergeBatch(m_stNodes.GetData(), m_vecBatchNodes);
}

MELink* METile::FindKeptLink(const GeoLineKey& key) const
{
    // The geo layer is asked first, so a virtual link wins over a link of the routing layer under
    // the same key.
    if (MELink* pLink = m_pRoutingGeoLayer->FindLink(key))
        return pLink;
    return m_pRoutingLayer->FindLink(key);
}

MENode* METile::FindKeptNode(const ME_NODE_KEY& key) const
{
    if (MENode* pNode = m_pRoutingGeoLayer->FindNode(key))
        return pNode;
    return m_pRoutingLayer->FindNode(key);
}

const DMFlatMap<RuleTurnAttrKey, MERule*>& METile::GetRules() const
{
    return m_pRoutingLayer->GetRules();
}

MERule* METile::FindRule(const RuleTurnAttrKey& key) const
{
    return m_pRoutingLayer->FindRule(key);
}

MENode* METile::FindNodeWithInLink(const GeoLineKey& key) const
{
    return m_pRoutingLayer->FindNodeWithInLink(key);
}

MELink* METile::GetReferenceLink(unsigned short linkId, unsigned short roadGeoLineId) const
{
    // The value 0xFFFF means that an id is not given. A given link id decides alone: link 12 is
    // looked up as (tile, 12, 0), and when that is missing the result is null without trying the
    // geo line.
    if (linkId != 0xFFFF)
        return FindLink(GeoLineKey(GetKey(), linkId, 0));
    if (roadGeoLineId == 0xFFFF)
        return nullptr;
    const NDSTileImpl* pImpl = GetTileImpl();
    const NDSGeoLine* pGeoLine = pImpl == nullptr ? nullptr : pImpl->FindGeoLine(roadGeoLineId);
    // A geo line brings its own key, whose ordinal need not be 0, so the key is taken from the
    // record instead of being built here.
    return pGeoLine == nullptr ? nullptr : FindLink(pGeoLine->GetKey());
}

MELink* METile::GetReferenceLink(const AdasAttrKey& key) const
{
    return GetReferenceLink(key.m_usLinkId, key.m_usRoadGeoLineId);
}

void METile::CollectGeoLine4RouteLink(const GeoLineKey& key, std::map<GeoLineKey, MELink*>& out) const
{
    out.clear();
    const DMFlatMap<GeoLineKey, MELink*>& links = m_stLinks.GetData();
    // The ordinal of the given key is ignored. Keys sort by tile, index and ordinal, so starting
    // at ordinal 0 reaches every piece in one run: for (T, 5, 3) the walk covers (T, 5, 0), (T, 5,
    // 1) and so on, and stops at (T, 6, 0).
    for (auto it = links.lower_bound(GeoLineKey(key.m_iTileId, key.m_usIndex, 0));
         it != links.end() && it->first.m_iTileId == key.m_iTileId && it->first.m_usIndex == key.m_usIndex; ++it)
    {
        if (it->second != nullptr && it->second->IsRoutLink())
            out.insert(*it);
    }
}

int METile::CollectCrossAllTiles(const GeoLineKey& key, std::vector<int>& tiles) const
{
    // The list is appended to and not cleared, unlike in CollectGeoLine4RouteLink. This tile comes
    // first, even when the key names another tile.
    tiles.push_back(GetKey());
    const NDSTileImpl* pImpl = GetTileImpl();
    const NDSLinkToTile* pCross =
        pImpl == nullptr ? nullptr : pImpl->FindLinkToTile(LinkKey(key.m_iTileId, key.m_usIndex));
    if (pCross != nullptr)
        tiles.insert(tiles.end(), pCross->GetTileList().begin(), pCross->GetTileList().end());
    return 0;
}

// Lane model.

const MELaneLayer::LaneSectionMap* METile::GetLaneSections() const
{
    // The lane lookups from here on forward to the lane layer. Transform runs that layer's step
    // only when IsContainsHAD() is true.
    return m_pLaneLayer->GetLaneSections();
}

const MELaneLayer::LaneLinkMap* METile::GetLaneLinks() const
{
    return m_pLaneLayer->GetLaneLinks();
}

const MELaneLayer::LaneNodeMap* METile::GetLaneNodes() const
{
    return m_pLaneLayer->GetLaneNodes();
}

const MELaneLayer::LaneBoundaryMap* METile::GetLaneBoundaries() const
{
    return m_pLaneLayer->GetLaneBoundaries();
}

const MELaneLayer::GridLinkMap* METile::GetGridLinks() const
{
    return m_pLaneLayer->GetGridLinks();
}

const MELaneLayer::GridBoundaryMap* METile::GetGridBoundaries() const
{
    return m_pLaneLayer->GetGridBoundaries();
}

MELaneSection* METile::FindLaneSection(const ME_LANE_SECTION_KEY& key) const
{
    return m_pLaneLayer->FindLaneSection(key);
}

MELaneSection* METile::FindLaneSection(unsigned short laneGroupId) const
{
    return m_pLaneLayer->FindLaneSection(laneGroupId);
}

MELaneLink* METile::FindLaneLink(const ME_LANE_LINK_KEY& key) const
{
    return m_pLaneLayer->FindLaneLink(key);
}

MELaneNode* METile::FindLaneNode(unsigned int connectorId) const
{
    return m_pLaneLayer->FindLaneNode(connectorId);
}

MELaneBoundary* METile::FindLaneBoundary(const ME_LANE_LINK_KEY& key) const
{
    return m_pLaneLayer->FindLaneBoundary(key);
}

MEGridLink* METile::FindGridLink(const ME_GRID_LINK_KEY& key) const
{
    return m_pLaneLayer->FindGridLink(key);
}

MEGridBoundary* METile::FindGridBoundary(const ME_GRID_LINK_KEY& key) const
{
    return m_pLaneLayer->FindGridBoundary(key);
}

// Landmarks.

const DMFlatMap<LandmarkKey, NDSLandMarkMarking*>& METile::GetLandmarks() const
{
    // The landmark getters read the NDS container directly and not the landmark layer, so their
    // content does not depend on the landmark step of Transform.
    const NDSTileImpl* pImpl = GetTileImpl();
    return pImpl == nullptr ? EmptyMap<DMFlatMap<LandmarkKey, NDSLandMarkMarking*>>() : pImpl->GetLandmarks();
}

const DMFlatMap<LandmarkKey, NDSLandMarkSign*>& METile::GetSigns() const
{
    const NDSTileImpl* pImpl = GetTileImpl();
    return pImpl == nullptr ? EmptyMap<DMFlatMap<LandmarkKey, NDSLandMarkSign*>>() : pImpl->GetSigns();
}

const DMFlatMap<TileFeatureIndex, NDSLandmarkTrafficLight*>& METile::GetTrafficLights() const
{
    const NDSTileImpl* pImpl = GetTileImpl();
    return pImpl == nullptr ? EmptyMap<DMFlatMap<TileFeatureIndex, NDSLandmarkTrafficLight*>>()
                            : pImpl->GetTrafficLights();
}

const DMFlatMap<TileFeatureIndex, NDSLandmarkPole*>& METile::GetPoles() const
{
    const NDSTileImpl* pImpl = GetTileImpl();
    return pImpl == nullptr ? EmptyMap<DMFlatMap<TileFeatureIndex, NDSLandmarkPole*>>() : pImpl->GetPoles();
}

const DMFlatMap<TileFeatureIndex, NDSLandmarkWall*>& METile::GetWalls() const
{
    const NDSTileImpl* pImpl = GetTileImpl();
    return pImpl == nullptr ? EmptyMap<DMFlatMap<TileFeatureIndex, NDSLandmarkWall*>>() : pImpl->GetWalls();
}

// State.

bool METile::HasLoad() const
{
    const NDSTileImpl* pTileImpl = GetTileImpl();
    return pTileImpl != nullptr && pTileImpl->HasLoad();
}

bool METile::HasLoad(MAP_APPLICATION app) const
{
    const NDSTileImpl* pTileImpl = GetTileImpl();
    return pTileImpl != nullptr && pTileImpl->HasLoad(app);
}

bool METile::NdsEmpty() const
{
    // Also true for a tile without a container, because HasLoad() is false then.
    return !HasLoad();
}

bool METile::HasTransform(MAP_APPLICATION app) const
{
    return GetFlag(m_uiTransformedApps, app);
}

bool METile::HasTransform(MAP_CONTENT content) const
{
    // The bit is set when a Transform that covers the content has finished; while that call is
    // still running it reads as not done.
    return GetBit<unsigned int>(m_uiTransformedContents, static_cast<unsigned char>(content));
}

bool METile::IsTransform(MAP_APPLICATION app, MAP_CONTENT content) const
{
    // True means the work is still to do: the application needs the content and no finished
    // Transform has covered it. Once the bit is set the answer is false for every application.
    const unsigned char bit = static_cast<unsigned char>(content);
    if (GetBit<unsigned int>(m_uiTransformedContents, bit))
        return false;
    return GetBit<unsigned int>(GetMapContentFlags(app), bit);
}

void METile::SetContainsHADQuery(ContainsHADQuery query)
{
    // A null query is allowed and makes IsContainsHAD() false.
    g_pfnContainsHAD.store(query);
}

bool METile::IsContainsHAD()
{
    // Loaded once, so the null test and the call use the same pointer even if SetContainsHADQuery
    // replaces it in between.
    const ContainsHADQuery query = g_pfnContainsHAD.load();
    return query != nullptr && query();
}

// Building.

int METile::Transform(MAP_APPLICATION app)
{
    if (GetTileImpl() == nullptr)
        return -1;
    // Cleared before the early return, so a repeated call for a finished application reports that
    // no step ran. The -1 return above leaves the former value.
    m_uiLastSteps = 0;
    if (GetFlag(m_uiTransformedApps, app))
        return 0;

    // The contents new to the tile, fixed for the whole call: the word
    // changes only at the end.
    const bool bLink = IsTransform(app, MAP_CONTENT_LINK);
    const bool bNode = IsTransform(app, MAP_CONTENT_NODE);
    const bool bFixed = IsTransform(app, MAP_CONTENT_FIXED_ROAD_ATTR);
    const bool bGeoLine = IsTransform(app, MAP_CONTENT_GEO_LINE);
    const bool bAdas = IsTransform(app, MAP_CONTENT_ADAS_ATTR);
    const bool bGuide = IsTransform(app, MAP_CONTENT_GUIDANCE_ATTR);
    const bool bRule = IsTransform(app, MAP_CONTENT_RULE_ATTR);
    const bool bLandmark = IsTransform(app, MAP_CONTENT_LANDMARK);
    const bool bBmd = IsTransform(app, MAP_CONTENT_BMD);
    const bool bLane = IsTransform(app, MAP_CONTENT_LANE);

    unsigned int steps = 0;
    // Step n sets bit n, and bit 0 stays unused: a run of steps 1, 2 and 3 alone gives 2 + 4 + 8 =
    // 14.
    auto ran = [&steps](unsigned int step) { steps |= 1u << step; };

    if (bLink)
    {
        m_pRoutingLayer->TransformLink();
        ran(1);
    }
    if (bNode)
    {
        m_pRoutingLayer->TransformNode();
        ran(2);
    }
    if (bLink && bNode)
    {
        // This has to come before step 6, which gives a virtual node to every link end that is
        // still empty; ends that real nodes can fill must be set by then.
        BuildTopology4BaseLink();
        ran(3);
    }
    // The steps that make objects register them in batches: the views take
    // each step's objects at its end, sorted once.
    if (bGeoLine)
    {
        BeginBatch();
        m_pRoutingGeoLayer->TransformShape();
        EndBatch();
        ran(4);
    }
    if (bBmd)
    {
        BeginBatch();
        m_pBmdLayer->Transform(app);
        EndBatch();
        ran(5);
    }
    if (bGeoLine || bBmd)
    {
        // The batches of steps 4 and 5 are closed by now, because this step walks the link view.
        // Its own batch collects the virtual nodes it makes.
        BeginBatch();
        BuildTopology4RouteLink();
        EndBatch();
        ran(6);
    }
    if (bFixed)
    {
        m_pRoutingLayer->TransFixedAttr();
        ran(7);
    }
    if (bNode || bGeoLine || bBmd)
    {
        // Runs after step 6, whose new nodes copy their positions from the shapes as they are at
        // that time; the node pass in here covers those nodes too.
        NDS2WGS(app);
        ran(8);
    }
    if (bGeoLine)
    {
        // Needs the conversion of step 8, since CalcShapeAngles skips shapes that are not in
        // degrees.
        CalcLinkStartEndAngle();
        ran(9);
    }
    if (bAdas)
    {
        m_pRoutingGeoLayer->TransAdasAttr();
        // A lane model built by an earlier transform kept the lane block's
        // curvature and slope stores for this step: nothing reads them now.
        if (HasTransform(MAP_CONTENT_LANE))
            GetTileImpl()->FreeLaneTile();
        ran(10);
    }
    if (bGuide)
    {
        m_pRoutingGeoLayer->TransGuideAttr();
        ran(11);
    }
    if (bRule)
    {
        m_pRoutingLayer->TransformRule();
        ran(12);
    }
    if (bFixed || bLink || bGeoLine)
    {
        // Follows the fixed attribute step, as the speed is chosen from the link's road class and
        // link type.
        CalcAverageSpeed();
        ran(13);
    }
    if (bLane && IsContainsHAD())
    {
        m_pLaneLayer->Transform(app);
        ran(14);
    }
    if (bLandmark)
    {
        m_pLandmarkLayer->Transform(app);
        ran(15);
    }

    // The views are complete until the next application: no room kept
    // beyond their entries.
    m_stLinks.GetData().shrink_to_fit();
    m_stNodes.GetData().shrink_to_fit();
    // Must stay behind the last step. NDS2WGS asks IsTransform again, and with these bits set
    // earlier it would find nothing new and convert nothing.
    m_uiTransformedContents |= GetMapContentFlags(app);
    SetFlag(m_uiTransformedApps, app);
    m_uiLastSteps = steps;
    return 0;
}

int METile::LoadAdditionalData(MAP_APPLICATION app)
{
    // The manager takes a map of tiles by number, so this tile is passed as a map of one. Its
    // result is not looked at here.
    std::map<int, METile*> tiles;
    tiles[GetKey()] = this;
    GetSingleton4DataManager()->LoadAdditionalData(app, tiles);
    return 0;
}

int METile::BuildTopology4BaseLink()
{
    return m_pRoutingLayer->BuildTopology();
}

int METile::BuildTopology4RouteLink()
{
    if (GetLevel() != 13)
        return 0;

    // Route links end at the last piece this tile holds of them (the last
    // entry CollectGeoLine4RouteLink would give). One walk along the links
    // finds that piece for every (tile, index) that has one; a link whose
    // entry (tile, index, 0) is a base link has none.
    struct RouteEnd
    {
        int iTile;
        unsigned short usIndex;
        MELink* pLast;
    };
    std::vector<RouteEnd> ends;
    const DMFlatMap<GeoLineKey, MELink*>& links = m_stLinks.GetData();
    for (auto it = links.begin(); it != links.end();)
    {
        const int iTile = it->first.m_iTileId;
        const unsigned short usIndex = it->first.m_usIndex;
        // Ordinal 0 sorts first within its (tile, index) run, so looking at the first entry is
        // enough to judge the whole run.
        const bool bBase = it->first.m_usOrdinal == 0 && it->second != nullptr && it->second->IsBaseLink();
        MELink* pLast = nullptr;
        for (; it != links.end() && it->first.m_iTileId == iTile && it->first.m_usIndex == usIndex; ++it)
        {
            // Ordinals rise along the run, so the last assignment wins: with route pieces 0, 1 and
            // 2 of (T, 5), pLast ends as piece 2.
            if (!bBase && it->second != nullptr && it->second->IsRoutLink())
                pLast = it->second;
        }
        // The entries are added in the order of the link view, so ends is sorted by tile and
        // index, as the binary search below requires.
        if (pLast != nullptr)
            ends.push_back(RouteEnd{iTile, usIndex, pLast});
    }
    // The tile's own links with an end, by index: most incoming links are
    // base links of the tile and need no search.
    const int iOwnTile = GetKey();
    std::vector<bool> ownEnds;
    for (const RouteEnd& end : ends)
    {
        if (end.iTile != iOwnTile)
            continue;
        // The flags are addressed by link index, so index 5 needs a size of at least 6. Indexes
        // beyond the size count as having no end.
        if (ownEnds.size() <= end.usIndex)
            ownEnds.resize(end.usIndex + std::size_t(1), false);
        ownEnds[end.usIndex] = true;
    }
    // Must order exactly as ends is sorted: tile first, then index. There is no ordinal, as each
    // link has one entry.
    const auto endBefore = [](const RouteEnd& end, const LinkKey& lk) {
        return end.iTile < lk.m_iTileId || (end.iTile == lk.m_iTileId && end.usIndex < lk.m_usIndex);
    };
    for (const auto& entry : m_stNodes.GetData())
    {
        if (ends.empty())
            break;
        MENode* pNode = entry.second;
        const NDSNode* pNdsNode = pNode == nullptr ? nullptr : pNode->GetNDSNode();
        if (pNdsNode == nullptr)
            continue;
        for (const LinkKey& lk : pNdsNode->GetIncomingLinks())
        {
            // A link of this tile without a flag cannot be in ends. Links of other tiles have no
            // flags and go to the search.
            if (lk.m_iTileId == iOwnTile && (lk.m_usIndex >= ownEnds.size() || !ownEnds[lk.m_usIndex]))
                continue;
            const auto it = std::lower_bound(ends.begin(), ends.end(), lk, endBefore);
            // lower_bound gives the first entry not less than the key, which may belong to another
            // link, hence the comparison. A link that comes in to a node ends there, so the node
            // becomes the end of its last piece. This must precede the loop below, which fills
            // ends that are still null.
            if (it != ends.end() && it->iTile == lk.m_iTileId && it->usIndex == lk.m_usIndex)
                it->pLast->SetEndNode(pNode);
        }
    }

    // Every missing end gets the virtual node of its piece boundary: pieces
    // k and k + 1 share (tile, index, k + 1).
    for (const auto& entry : m_stLinks.GetData())
    {
        MELink* pLink = entry.second;
        if (pLink == nullptr)
            continue;
        const GeoLineKey& key = entry.first;
        const CMLine& shape = *pLink->GetShapePoints();
        for (int end = 0; end < 2; ++end)
        {
            const bool bStart = end == 0;
            if ((bStart ? pLink->GetStartNode() : pLink->GetEndNode()) != nullptr)
                continue;
            // Piece (T, 5, 1) starts at node (T, 5, 1) and ends at (T, 5, 2). Piece (T, 5, 2)
            // starts at that same key, so both pieces get one node.
            const ME_NODE_KEY nodeKey = MakeNodeKey(key.m_iTileId, key.m_usIndex,
                                                    static_cast<unsigned short>(key.m_usOrdinal + (bStart ? 0 : 1)));
            // Asked of the geo layer and not of the view: nodes made in the current batch are not
            // in the view yet, and a real node is keyed (tile, index, 0) too and could be taken
            // for a boundary.
            MENode* pNode = m_pRoutingGeoLayer->FindNode(nodeKey);
            if (pNode == nullptr)
            {
                std::unique_ptr<MENode> pNew(new MENode());
                pNew->SetTile(this);
                pNew->SetVirtual(true);
                pNew->SetKey(nodeKey);
                const int n = shape.getNumPoints();
                // A link without points still gets its node, which then has no position set here.
                if (n > 0)
                {
                    OGRPoint point;
                    shape.getPoint(bStart ? 0 : n - 1, &point);
                    pNew->SetPosition(CMPoint(point.getX(), point.getY()));
                }
                InsertNode(std::move(pNew));
                // Fetched again because InsertNode took the object and returns just a status; the
                // layer's pointer is the one to link to.
                pNode = m_pRoutingGeoLayer->FindNode(nodeKey);
            }
            if (bStart)
                pLink->SetStartNode(pNode);
            else
                pLink->SetEndNode(pNode);
        }
    }
    return 0;
}

int METile::NDS2WGS(MAP_APPLICATION app)
{
    // These repeat the questions Transform asked and get the same answers, because the content
    // word has not changed yet.
    const bool bGeoLine = IsTransform(app, MAP_CONTENT_GEO_LINE);
    const bool bNode = IsTransform(app, MAP_CONTENT_NODE);
    const bool bBmd = IsTransform(app, MAP_CONTENT_BMD);
    const bool bLevel13 = GetLevel() == 13;

    if (bGeoLine)
    {
        for (const auto& entry : m_stLinks.GetData())
        {
            MELink* pLink = entry.second;
            if (pLink == nullptr)
                continue;
            // The shape is converted before its length is taken, so the length comes from the
            // converted points.
            pLink->NDS2WGS();
            // At level 13 the length is set on the first piece of a route link alone: (T, 5, 0)
            // gets one here, while (T, 5, 1) and base links keep what they have. On other levels
            // each link gets its own.
            if (!bLevel13 || (pLink->IsRoutLink() && entry.first.m_usOrdinal == 0))
                pLink->SetLength(static_cast<float>(pLink->GetShapePoints()->GetLength()));
        }
    }
    else if (bBmd)
    {
        // A display pass on a tile whose shapes are in degrees already: bring
        // what it added in NDS units (the points of route links that had no
        // shape, its own map-line links) into degrees, and give its links
        // what the skipped steps give the others: lengths, angles and speeds.
        for (const auto& entry : m_stLinks.GetData())
        {
            MELink* pLink = entry.second;
            // The condition does the conversion as well as the test. A link with no vertex left in
            // NDS units is passed over and keeps its length, angles and speed.
            if (pLink == nullptr || !ConvertNdsVertices(*pLink->GetShapePoints()))
                continue;
            if (!bLevel13 || (pLink->IsRoutLink() && entry.first.m_usOrdinal == 0))
                pLink->SetLength(static_cast<float>(pLink->GetShapePoints()->GetLength()));
            // Internal links with an NDS record take their angles from that record, as in
            // CalcLinkStartEndAngle, so the shape must not overwrite them. Their speed stays as
            // well.
            if (pLink->IsInternalLink() && pLink->GetNDSLink() != nullptr)
                continue;
            CalcShapeAngles(*pLink);
            pLink->SetAverageSpeed(AverageSpeedOf(pLink->GetPriorityRoadClass(), pLink->GetLinkType()));
        }
    }

    if (bNode || bGeoLine || bBmd)
    {
        for (const auto& entry : m_stNodes.GetData())
        {
            if (entry.second != nullptr)
                entry.second->NDS2WGS();
        }
    }
    return 0;
}

int METile::CalcLinkStartEndAngle()
{
    for (const auto& entry : m_stLinks.GetData())
    {
        MELink* pLink = entry.second;
        if (pLink == nullptr)
            continue;
        const NDSLink* pNdsLink = pLink->GetNDSLink();
        if (pLink->IsInternalLink() && pNdsLink != nullptr)
        {
            // The record counts in steps of 5.625 degrees: 16 becomes 90 degrees and 63 becomes
            // 354.375.
            pLink->SetStartAngle(static_cast<float>(pNdsLink->GetStartAngle()) * NDS_ANGLE_UNIT);
            pLink->SetEndAngle(static_cast<float>(pNdsLink->GetEndAngle()) * NDS_ANGLE_UNIT);
            continue;
        }
        // Links without an NDS record, or not internal, are measured from their shape; one whose
        // shape cannot be measured keeps its angles.
        CalcShapeAngles(*pLink);
    }
    return 0;
}

int METile::CalcAverageSpeed()
{
    // Every link in the view is set again, including those of earlier transforms, so a speed
    // follows road attributes that arrive with a later application.
    for (const auto& entry : m_stLinks.GetData())
    {
        MELink* pLink = entry.second;
        if (pLink != nullptr)
            pLink->SetAverageSpeed(AverageSpeedOf(pLink->GetPriorityRoadClass(), pLink->GetLinkType()));
    }
    return 0;
}
