/*
 * Gives a scene its handle on a shared tile: plain reads go straight to the referenced METile,
 * with a neutral answer (null, 0, an empty map) when there is no tile. The connectivity queries go
 * further, because a link, a route-link piece or a lane can continue in another tile: they work
 * out which tile ids matter, have LoadExternalTiles bring them into the scene, then look the
 * objects up through the scene's stubs. Loading and cross-tile lookup need a scene to be set
 * first. The longer queries hold the scene mutex while the loads they call lock it again, so one
 * thread must be able to take it repeatedly.
 */
#include "MapEngine/METileStub.h"

#include <algorithm>
#include <vector>

#include "Common/CMMutex.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/DMTileSource.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSLinkToTile.h"
#include "NDSReader/NDSNode.h"
#include "NDSReader/NDSTileImpl.h"

namespace {

// One static instance per map type, so GetLinks and GetNodes can return a reference that stays
// valid after the call even when the stub has no tile.
template <class Map>
const Map& EmptyMap()
{
    static const Map s_empty;
    return s_empty;
}

// f(tile) for a stub with a tile, else null.
template <class F>
auto OnTile(const METile* pTile, F f) -> decltype(f(*pTile))
{
    // The null must convert to what f returns, so this helper fits callables that return a
    // pointer; the getters that return a value or a reference spell out their own fallback.
    return pTile == nullptr ? nullptr : f(*pTile);
}

}  // namespace

// Starts without a scene and with MAP_APP_NONE. Until a scene is set, FindTile answers null and
// LoadExternalTiles answers -1 for any non-empty request.
METileStub::METileStub(METile* pTile) : m_refTile(pTile), m_eApplication(MAP_APP_NONE), m_pMapScene(nullptr) {}

// Refers to the same tile as pOther but takes over neither its scene nor its application; a null
// pOther gives a stub without a tile.
METileStub::METileStub(METileStub* pOther)
    : m_refTile(pOther != nullptr ? pOther->m_refTile : CMReferencedPointer<METile>(nullptr)),
      m_eApplication(MAP_APP_NONE),
      m_pMapScene(nullptr)
{
}

METileStub::~METileStub() = default;

NDSTileImpl* METileStub::GetNdsTile() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? nullptr : pTile->GetTileImpl();
}

// 0 stands for no tile. The queries below compare this value with tile ids to decide whether an
// object is local.
int METileStub::GetKey() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? 0 : pTile->GetKey();
}

CMRect METileStub::GetBox() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? CMRect() : pTile->GetBox();
}

const DMFlatMap<GeoLineKey, MELink*>& METileStub::GetLinks() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? EmptyMap<DMFlatMap<GeoLineKey, MELink*>>() : pTile->GetLinks();
}

const DMFlatMap<ME_NODE_KEY, MENode*>& METileStub::GetNodes() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? EmptyMap<DMFlatMap<ME_NODE_KEY, MENode*>>() : pTile->GetNodes();
}

MELink* METileStub::FindLink(const GeoLineKey& key) const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? nullptr : pTile->FindLink(key);
}

MENode* METileStub::FindNode(const ME_NODE_KEY& key) const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? nullptr : pTile->FindNode(key);
}

// Unlike GetLinks, the lane getters answer null, both without a tile and when the tile has no lane
// model yet, so a caller must test the result before iterating.
const MELaneLayer::LaneSectionMap* METileStub::GetLaneSections() const
{
    return OnTile(GetMeTile(), [](const METile& t) { return t.GetLaneSections(); });
}

const MELaneLayer::LaneLinkMap* METileStub::GetLaneLinks() const
{
    return OnTile(GetMeTile(), [](const METile& t) { return t.GetLaneLinks(); });
}

const MELaneLayer::LaneNodeMap* METileStub::GetLaneNodes() const
{
    return OnTile(GetMeTile(), [](const METile& t) { return t.GetLaneNodes(); });
}

const MELaneLayer::LaneBoundaryMap* METileStub::GetLaneBoundaries() const
{
    return OnTile(GetMeTile(), [](const METile& t) { return t.GetLaneBoundaries(); });
}

const MELaneLayer::GridLinkMap* METileStub::GetGridLinks() const
{
    return OnTile(GetMeTile(), [](const METile& t) { return t.GetGridLinks(); });
}

const MELaneLayer::GridBoundaryMap* METileStub::GetGridBoundaries() const
{
    return OnTile(GetMeTile(), [](const METile& t) { return t.GetGridBoundaries(); });
}

MELaneSection* METileStub::FindLaneSection(const ME_LANE_SECTION_KEY& key) const
{
    return OnTile(GetMeTile(), [&](const METile& t) { return t.FindLaneSection(key); });
}

MELaneLink* METileStub::FindLaneLink(const ME_LANE_LINK_KEY& key) const
{
    return OnTile(GetMeTile(), [&](const METile& t) { return t.FindLaneLink(key); });
}

MELaneNode* METileStub::FindLaneNode(unsigned int connectorId) const
{
    return OnTile(GetMeTile(), [&](const METile& t) { return t.FindLaneNode(connectorId); });
}

MELaneBoundary* METileStub::FindLaneBoundary(const ME_LANE_LINK_KEY& key) const
{
    return OnTile(GetMeTile(), [&](const METile& t) { return t.FindLaneBoundary(key); });
}

MEGridLink* METileStub::FindGridLink(const ME_GRID_LINK_KEY& key) const
{
    return OnTile(GetMeTile(), [&](const METile& t) { return t.FindGridLink(key); });
}

MEGridBoundary* METileStub::FindGridBoundary(const ME_GRID_LINK_KEY& key) const
{
    return OnTile(GetMeTile(), [&](const METile& t) { return t.FindGridBoundary(key); });
}

bool METileStub::Empty() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr || pTile->Empty();
}

// Asks about the loaded NDS records, while Empty asks about the contents built from them: a tile
// that is loaded but not yet transformed is Empty and not NdsEmpty.
bool METileStub::NdsEmpty() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr || pTile->NdsEmpty();
}

// Null means either no scene or no stub for that id, so code that needs the tile calls
// LoadExternalTiles first and tests the result here afterwards.
METileStub* METileStub::FindTile(int iTileId) const
{
    return m_pMapScene == nullptr ? nullptr : m_pMapScene->FindTile(iTileId);
}

MENode* METileStub::FindNodeWithInLink(const GeoLineKey& key) const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? nullptr : pTile->FindNodeWithInLink(key);
}

// Brings the tiles into the scene for the application. 0 says that the request was carried out,
// not that each tile arrived, so callers look the tiles up again. An empty set is answered before
// the scene is tested and so gives 0 even without a scene.
int METileStub::LoadExternalTiles(MAP_APPLICATION app, const std::set<int>& ids)
{
    if (ids.empty())
        return 0;
    if (m_pMapScene == nullptr)
        return -1;
    // Held from the lookup to the insertion, so that the split into held and missing tiles still
    // applies when the new stubs are filed.
    CMAutoMutex guard(DMMapScene::ms_mtxAccessMapData);
    std::set<int> missing;
    std::map<int, METile*> held;
    for (int iTileId : ids)
    {
        // Sorts the ids into two groups. With ids {10, 11, 12}, where 10 has a tile, 11 has a stub
        // without a tile and 12 is unknown, held gets 10, missing gets 12, and 11 is passed over.
        METileStub* pStub = FindTile(iTileId);
        if (pStub == nullptr)
            missing.insert(iTileId);
        else if (pStub->GetMeTile() != nullptr)
            held.emplace(iTileId, pStub->GetMeTile());
    }
    DMTileSource* pSource = m_pMapScene->GetTileSource();
    // A tile already in the scene may have been built for another application only; this adds what
    // the new application wants instead of loading the tile a second time.
    if (!held.empty())
        pSource->LoadAdditionalData(app, held);
    if (missing.empty())
        return 0;
    std::map<int, METileStub*> loaded;
    pSource->LoadTiles(app, missing, loaded);
    for (const auto& entry : loaded)
    {
        // The scene is set before the stub is inserted, so a stub found through the scene can
        // itself find and load further tiles.
        entry.second->SetMapScene(m_pMapScene);
        m_pMapScene->InsertExternalTile(entry.second);
    }
    return 0;
}

// Loads the tiles of the links that the node's NDS record lists. -1 when the node is null, when
// this tile has no NDS records or when they lack the node. The lookup uses tile and index alone;
// the ordinal plays no part.
int METileStub::LoadConnnectedExternalTiles(MAP_APPLICATION app, const MENode* pNode)
{
    const NDSTileImpl* pImpl = GetNdsTile();
    if (pNode == nullptr || pImpl == nullptr)
        return -1;
    const ME_NODE_KEY key = pNode->GetKey();
    const NDSNode* pNdsNode = pImpl->FindNode(NodeKey(key.m_iTileId, key.m_usIndex));
    if (pNdsNode == nullptr)
        return -1;
    std::set<int> ids;
    for (const std::vector<LinkKey>* pList : {&pNdsNode->GetIncomingLinks(), &pNdsNode->GetOutgoingLinks()})
    {
        for (const LinkKey& linkKey : *pList)
        {
            // The own tile and tiles with a stub in the scene are left out. When all are present
            // the set stays empty and LoadExternalTiles returns at once; several links into one
            // tile give a single id.
            if (linkKey.m_iTileId != GetKey() && FindTile(linkKey.m_iTileId) == nullptr)
                ids.insert(linkKey.m_iTileId);
        }
    }
    return LoadExternalTiles(app, ids);
}

// Loads the tiles the link runs through, or just the last one when the caller is after the link's
// end. A link without a crossing record needs no other tile, which counts as success (0).
int METileStub::LoadConnnectedExternalTiles(MAP_APPLICATION app, const MELink* pLink, bool bLastOnly)
{
    if (pLink == nullptr)
        return -1;
    const NDSTileImpl* pImpl = GetNdsTile();
    const GeoLineKey key = pLink->GetKey();
    const NDSLinkToTile* pCrossed =
        pImpl == nullptr ? nullptr : pImpl->FindLinkToTile(LinkKey(key.m_iTileId, key.m_usIndex));
    if (pCrossed == nullptr || pCrossed->GetTileList().empty())
        return 0;
    std::set<int> ids;
    // The list is known to be non-empty here, so there is a last tile to ask for. Held tiles stay
    // in the set and get their additional data for the application.
    if (bLastOnly)
        ids.insert(pCrossed->GetLastTileKey());
    else
        ids.insert(pCrossed->GetTileList().begin(), pCrossed->GetTileList().end());
    return LoadExternalTiles(app, ids);
}

// Gathers this tile and the crossed tiles that are really there, keyed by tile id, so the order is
// that of the ids and not of travel along the link. The result of the load is not consulted: a
// tile that did not arrive is simply absent. GetNodesConnectedOneLink and GetLinkDiffId hold the
// scene mutex around the call.
int METileStub::CollectAllCrossedTiles(const MELink* pLink, std::map<int, METile*>& tiles, MAP_APPLICATION app)
{
    tiles.clear();
    if (pLink == nullptr)
        return -1;
    if (GetMeTile() != nullptr)
        tiles.emplace(GetKey(), GetMeTile());
    LoadConnnectedExternalTiles(app, pLink, false);
    const NDSTileImpl* pImpl = GetNdsTile();
    const GeoLineKey key = pLink->GetKey();
    const NDSLinkToTile* pCrossed =
        pImpl == nullptr ? nullptr : pImpl->FindLinkToTile(LinkKey(key.m_iTileId, key.m_usIndex));
    if (pCrossed == nullptr)
        return 0;
    for (int iTileId : pCrossed->GetTileList())
    {
        const METileStub* pStub = FindTile(iTileId);
        if (pStub != nullptr && pStub->GetMeTile() != nullptr)
            tiles.emplace(iTileId, pStub->GetMeTile());
    }
    return 0;
}

namespace {

// The link (tile, index, 0) of a connected-link reference: in this stub's
// tile when the reference names it, else in the scene's stub of its tile.
MELink* ReferencedLink(const METileStub& stub, const LinkKey& linkKey)
{
    const GeoLineKey key(linkKey.m_iTileId, linkKey.m_usIndex, 0);
    if (linkKey.m_iTileId == stub.GetKey())
        return stub.FindLink(key);
    const METileStub* pOther = stub.FindTile(linkKey.m_iTileId);
    return pOther == nullptr ? nullptr : pOther->FindLink(key);
}

}  // namespace

// Adds to the sets without clearing them. Pass them in empty: the search across tiles fills a side
// only while its set is empty, so leftovers from an earlier call would suppress it.
int METileStub::GetLinksConnectedOneNode(const MENode* pNode, std::set<MELink*>& inLinks,
                                         std::set<MELink*>& outLinks, std::set<MELink*>& allLinks,
                                         MAP_APPLICATION app)
{
    if (pNode == nullptr)
        return -1;
    CMAutoMutex guard(DMMapScene::ms_mtxAccessMapData);

    if (app == MAP_APP_RC && !pNode->IsVirtual())
    {
        // The intersection's own lists name every link, in whichever tile.
        LoadConnnectedExternalTiles(MAP_APP_RC, pNode);
        const NDSTileImpl* pImpl = GetNdsTile();
        const ME_NODE_KEY key = pNode->GetKey();
        const NDSNode* pNdsNode = pImpl == nullptr ? nullptr : pImpl->FindNode(NodeKey(key.m_iTileId, key.m_usIndex));
        if (pNdsNode != nullptr)
        {
            for (const LinkKey& linkKey : pNdsNode->GetIncomingLinks())
            {
                if (MELink* pLink = ReferencedLink(*this, linkKey))
                    inLinks.insert(pLink);
            }
            for (const LinkKey& linkKey : pNdsNode->GetOutgoingLinks())
            {
                if (MELink* pLink = ReferencedLink(*this, linkKey))
                    outLinks.insert(pLink);
            }
        }
    }
    else
    {
        // The links of the node's own tile.
        const METile* pOwnTile = pNode->GetTile() != nullptr ? pNode->GetTile() : GetMeTile();
        // The node's own tile is preferred because the node may have come from a tile other than
        // this stub's. Every link there is compared by node pointer.
        if (pOwnTile != nullptr)
        {
            for (const auto& entry : pOwnTile->GetLinks())
            {
                MELink* pLink = entry.second;
                if (pLink == nullptr)
                    continue;
                // A link that starts at the node leaves it, one that ends there enters it. A loop
                // does both and lands in both sets, but once in allLinks.
                if (pLink->GetStartNode() == pNode)
                    outLinks.insert(pLink);
                if (pLink->GetEndNode() == pNode)
                    inLinks.insert(pLink);
            }
        }
        // The piece on the other side of a virtual node may be held by another tile, where the
        // scan above can't see it.
        if (pNode->IsVirtual())
            FindPiecesAcrossTiles(pNode, inLinks, outLinks, app);
    }

    allLinks.insert(inLinks.begin(), inLinks.end());
    allLinks.insert(outLinks.begin(), outLinks.end());
    return 0;
}

// Fills the sides that are still empty. It gets the route link's home tile, which has the record
// of crossed tiles, finds this tile's place in that list and walks outwards from there, forward
// for the outgoing piece and backward for the incoming one.
void METileStub::FindPiecesAcrossTiles(const MENode* pNode, std::set<MELink*>& inLinks,
                                       std::set<MELink*>& outLinks, MAP_APPLICATION app)
{
    // A virtual node (T, I, K) joins the pieces K - 1 and K of route link (T, I).
    const ME_NODE_KEY key = pNode->GetKey();
    const int iRouteTile = key.m_iTileId;
    const unsigned short usIndex = key.m_usIndex;
    const unsigned short usOrdinal = key.m_usOrdinal;

    const METile* pRouteTile = nullptr;
    if (iRouteTile == GetKey())
    {
        pRouteTile = GetMeTile();
    }
    else
    {
        LoadExternalTiles(app, {iRouteTile});
        const METileStub* pStub = FindTile(iRouteTile);
        pRouteTile = pStub == nullptr ? nullptr : pStub->GetMeTile();
    }
    if (pRouteTile == nullptr)
        return;

    std::vector<int> tiles;
    // The list starts with the route tile itself, so a link that crosses nothing still gives one
    // entry; the walk then has no step to make.
    pRouteTile->CollectCrossAllTiles(GeoLineKey(iRouteTile, usIndex, 0), tiles);
    const auto itOwn = std::find(tiles.begin(), tiles.end(), GetKey());
    // Without a place in the list there is no point to start walking from.
    if (itOwn == tiles.end())
        return;
    const std::size_t n = tiles.size();
    const std::size_t p = static_cast<std::size_t>(itOwn - tiles.begin());

    // The first tile met, walking the list cyclically from p in one
    // direction, that holds the piece; null when none does.
    auto walk = [&](bool bForward, unsigned short usPiece) -> MELink* {
        const GeoLineKey pieceKey(iRouteTile, usIndex, usPiece);
        for (std::size_t step = 1; step < n; ++step)
        {
            // With n = 3 and p = 1, forward visits positions 2, 0 and backward 0, 2. Adding n
            // before subtracting keeps the unsigned value from wrapping: p = 0, step = 1 gives (0
            // + 3 - 1) % 3 = 2.
            const std::size_t j = bForward ? (p + step) % n : (p + n - step) % n;
            const int iTileId = tiles[j];
            // Loaded one at a time, so tiles beyond the first that has the piece are not
            // requested.
            LoadExternalTiles(app, {iTileId});
            const METileStub* pStub = iTileId == GetKey() ? this : FindTile(iTileId);
            MELink* pPiece = pStub == nullptr ? nullptr : pStub->FindLink(pieceKey);
            if (pPiece != nullptr)
                return pPiece;
        }
        return nullptr;
    };

    // Piece 0 starts the route link: no piece comes before it.
    if (inLinks.empty() && usOrdinal > 0)
    {
        if (MELink* pPiece = walk(false, static_cast<unsigned short>(usOrdinal - 1)))
            inLinks.insert(pPiece);
    }
    // For a virtual node of ordinal 2 the incoming piece is 1 and the outgoing piece is 2. If no
    // tile has the piece, the set stays empty.
    if (outLinks.empty())
    {
        if (MELink* pPiece = walk(true, usOrdinal))
            outLinks.insert(pPiece);
    }
}

// Gives the link's own end nodes, except that for MAP_APP_RC a virtual or missing end is replaced
// by the real node where the whole route link ends. The start node is not resolved this way and
// may be virtual.
int METileStub::GetNodesConnectedOneLink(const MELink* pLink, MENode*& pStart, MENode*& pEnd, MAP_APPLICATION app)
{
    pStart = nullptr;
    pEnd = nullptr;
    if (pLink == nullptr)
        return -1;
    pStart = pLink->GetStartNode();
    pEnd = pLink->GetEndNode();
    if (app != MAP_APP_RC || (pEnd != nullptr && !pEnd->IsVirtual()))
        return 0;

    CMAutoMutex guard(DMMapScene::ms_mtxAccessMapData);
    LoadConnnectedExternalTiles(MAP_APP_RC, pLink, true);
    const NDSTileImpl* pImpl = GetNdsTile();
    const GeoLineKey key = pLink->GetKey();
    int iEndTile = 0;
    // When the end tile is unknown or not in the scene, pEnd keeps the link's own end node; a
    // search that does run replaces it, even with null.
    if (pImpl == nullptr || pImpl->GetEndTileId(LinkKey(key.m_iTileId, key.m_usIndex), iEndTile) != 0)
        return 0;
    const METileStub* pEndStub = iEndTile == GetKey() ? this : FindTile(iEndTile);
    if (pEndStub == nullptr)
        return 0;
    // The match is by tile and index, so the key of any piece finds the node at the end of the
    // route link. If the end tile lacks it, the other crossed tiles are tried in tile-id order.
    MENode* pFound = pEndStub->FindNodeWithInLink(key);
    if (pFound == nullptr)
    {
        std::map<int, METile*> tiles;
        CollectAllCrossedTiles(pLink, tiles, m_eApplication);
        for (const auto& entry : tiles)
        {
            pFound = entry.second->FindNodeWithInLink(key);
            if (pFound != nullptr)
                break;
        }
    }
    // The end tile is there but no loaded tile has the node the link ends
    // at: no end node (its virtual node would name a piece boundary, not a
    // junction a route can turn at).
    pEnd = pFound;
    return 0;
}

int METileStub::GetLinksConnectedOneNode(const MELaneNode* pNode, std::set<MELaneLink*>& inLinks,
                                         std::set<MELaneLink*>& outLinks, std::set<MELaneLink*>& allLinks,
                                         MAP_APPLICATION app)
{
    if (pNode == nullptr)
        return -1;
    CMAutoMutex guard(DMMapScene::ms_mtxAccessMapData);
    // The node's own lists come first; other tiles are asked only if one direction is still empty,
    // which again expects the caller to pass empty sets.
    inLinks.insert(pNode->GetInLinks().begin(), pNode->GetInLinks().end());
    outLinks.insert(pNode->GetOutLinks().begin(), pNode->GetOutLinks().end());
    // A node without connector stands for one lane end only (see the lane
    // layer): no other tile shares it.
    if ((inLinks.empty() || outLinks.empty()) && pNode->GetKey() != 0)
        FindLaneNodeAcrossTiles(pNode, inLinks, outLinks, app);
    allLinks.insert(inLinks.begin(), inLinks.end());
    allLinks.insert(outLinks.begin(), outLinks.end());
    return 0;
}

// A lane cut at a tile border has a node in each tile, and the shared connector id ties the two
// together. The likeliest neighbour is tried alone first, so the others are loaded only if a
// direction is still missing.
void METileStub::FindLaneNodeAcrossTiles(const MELaneNode* pNode, std::set<MELaneLink*>& inLinks,
                                         std::set<MELaneLink*>& outLinks, MAP_APPLICATION app)
{
    const METile* pOwnTile = GetMeTile();
    if (pOwnTile == nullptr)
        return;
    const unsigned int uiConnector = pNode->GetKey();
    // The partner's lanes join the sets; false when the stub's tile has no
    // node of the connector.
    auto takePartner = [&](const METileStub* pStub) {
        // This stub is refused because its node's lanes are in the sets already. A null stub
        // counts as no partner, so a failed load needs no separate check.
        const MELaneNode* pPartner = pStub == nullptr || pStub == this ? nullptr : pStub->FindLaneNode(uiConnector);
        if (pPartner == nullptr)
            return false;
        inLinks.insert(pPartner->GetInLinks().begin(), pPartner->GetInLinks().end());
        outLinks.insert(pPartner->GetOutLinks().begin(), pPartner->GetOutLinks().end());
        return true;
    };

    // The neighbour across the edge nearest to the node.
    const int iEdgeTile = pOwnTile->GetNeighborTileId(pNode->GetPosition());
    if (FindTile(iEdgeTile) == nullptr)
        LoadExternalTiles(app, {iEdgeTile});
    // The result is ignored on purpose: what decides is whether both sets are filled now, since a
    // partner may supply one direction only.
    takePartner(FindTile(iEdgeTile));
    if (!inLinks.empty() && !outLinks.empty())
        return;

    // Then the others of the eight: the first in tile-id order that has the
    // connector. The edge neighbour was asked already; finding its node
    // again would add nothing and end the search.
    std::set<int> neighbours;
    pOwnTile->GetNeighborTiles(neighbours);
    // One request for all of them; tiles already held get the application's data. The loop then
    // ends at the first partner found, even if one direction is still empty.
    LoadExternalTiles(app, neighbours);
    for (int iTileId : neighbours)
    {
        if (iTileId != iEdgeTile && takePartner(FindTile(iTileId)))
            break;
    }
}

// Stays within the link's own tile: the nodes are those stored on the link, and either may be
// null.
int METileStub::GetNodesConnectedOneLink(const MELaneLink* pLink, MELaneNode*& pStart, MELaneNode*& pEnd,
                                         MAP_APPLICATION /*app*/)
{
    pStart = nullptr;
    pEnd = nullptr;
    if (pLink == nullptr)
        return -1;
    pStart = pLink->GetStartNode();
    pEnd = pLink->GetEndNode();
    return 0;
}

// Gives the highest ordinal of the unbroken run of pieces that starts at 0. Pieces 0, 1, 2 and 4
// give 2, because the count stops at the gap. A base link gives 0; -1 means a null link or no
// piece 0 in the tiles at hand.
int METileStub::GetLinkDiffId(const MELink* pLink, MAP_APPLICATION /*app*/)
{
    if (pLink == nullptr)
        return -1;
    if (pLink->IsBaseLink())
        return 0;
    CMAutoMutex guard(DMMapScene::ms_mtxAccessMapData);
    std::map<int, METile*> tiles;
    // The pieces are spread over the tiles the link crosses, so all of these must be gathered
    // before counting.
    CollectAllCrossedTiles(pLink, tiles, MAP_APP_LINK_DIFF);
    const GeoLineKey key = pLink->GetKey();
    // A key met in several tiles counts once; only presence matters.
    auto present = [&](unsigned short usOrdinal) {
        const GeoLineKey piece(key.m_iTileId, key.m_usIndex, usOrdinal);
        for (const auto& entry : tiles)
        {
            if (entry.second->FindLink(piece) != nullptr)
                return true;
        }
        return false;
    };
    int iDiffId = -1;
    // The counter is wider than the ordinal: an unsigned short would wrap from 0xFFFF to 0, and
    // the bound could not end the loop.
    for (unsigned int ordinal = 0; ordinal <= 0xFFFF && present(static_cast<unsigned short>(ordinal)); ++ordinal)
        iDiffId = static_cast<int>(ordinal);
    return iDiffId;
}
