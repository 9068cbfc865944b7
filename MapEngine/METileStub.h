#pragma once

#include <map>
#include <set>

#include "Common/CMRect.h"
#include "MapEngine/CMReferencedPointer.h"
#include "MapEngine/MELaneLayer.h"
#include "MapModel/MEMapContent.h"
#include "MapModel/MEMapKey.h"

class DMMapScene;
class MELaneLink;
class MELaneNode;
class MELink;
class MENode;
class METile;
class NDSTileImpl;

// One scene's handle on a shared map tile. The stub holds one reference on
// its METile: the first stub of a tile makes the count, every further stub
// is a copy of an existing one and adds one, and the last stub deleted
// deletes the tile with its NDSTileImpl. Stubs are created and deleted only
// by the data manager (a scene's tile source) under its mutex (the count is
// a plain integer).
class METileStub
{
public:
    // Takes the tile into a new holder (count 1). MAP_APP_NONE, no scene.
    explicit METileStub(METile* pTile);
    // Shares the other stub's tile and adds one reference (a null other
    // gives a stub without a tile). MAP_APP_NONE, no scene.
    explicit METileStub(METileStub* pOther);
    // Releases the reference; the last one deletes the tile.
    ~METileStub();

    // The shared tile (GetTileImpl and GetMeTile give the same METile).
    METile* GetTileImpl() const { return m_refTile.GetReferencedObject(); }
    METile* GetMeTile() const { return m_refTile.GetReferencedObject(); }
    // The tile's parsed NDS records; null without a tile.
    NDSTileImpl* GetNdsTile() const;
    // The packed tile id of the tile; 0 without a tile.
    int GetKey() const;
    // The tile's box in NDS units (an empty box without a tile).
    CMRect GetBox() const;
    // How many stubs share the tile (this one included).
    unsigned int GetReferenceCount() const { return m_refTile.GetReferenceCount(); }

    // The tile's links and nodes, and the object with a key or null.
    const DMFlatMap<GeoLineKey, MELink*>& GetLinks() const;
    const DMFlatMap<ME_NODE_KEY, MENode*>& GetNodes() const;
    MELink* FindLink(const GeoLineKey& key) const;
    MENode* FindNode(const ME_NODE_KEY& key) const;
    // The tile's lane model (null maps without a tile), and the object with
    // a key or null.
    const MELaneLayer::LaneSectionMap* GetLaneSections() const;
    const MELaneLayer::LaneLinkMap* GetLaneLinks() const;
    const MELaneLayer::LaneNodeMap* GetLaneNodes() const;
    const MELaneLayer::LaneBoundaryMap* GetLaneBoundaries() const;
    const MELaneLayer::GridLinkMap* GetGridLinks() const;
    const MELaneLayer::GridBoundaryMap* GetGridBoundaries() const;
    MELaneSection* FindLaneSection(const ME_LANE_SECTION_KEY& key) const;
    MELaneLink* FindLaneLink(const ME_LANE_LINK_KEY& key) const;
    MELaneNode* FindLaneNode(unsigned int connectorId) const;
    MELaneBoundary* FindLaneBoundary(const ME_LANE_LINK_KEY& key) const;
    MEGridLink* FindGridLink(const ME_GRID_LINK_KEY& key) const;
    MEGridBoundary* FindGridBoundary(const ME_GRID_LINK_KEY& key) const;
    // No content transformed yet / NDS tile loaded for no application;
    // both true without a tile.
    bool Empty() const;
    bool NdsEmpty() const;

    // The application of the scene the stub serves.
    void SetMapAppication(MAP_APPLICATION app) { m_eApplication = app; }
    MAP_APPLICATION GetMapAppication() const { return m_eApplication; }
    // The scene that holds the stub, null until set.
    void SetMapScene(DMMapScene* pScene) { m_pMapScene = pScene; }
    DMMapScene* GetMapScene() const { return m_pMapScene; }
    // The scene's stub for the tile id (window, else external), or null;
    // null without a scene.
    METileStub* FindTile(int iTileId) const;
    // The routing-layer node at which the link (key tile, key index) ends.
    MENode* FindNodeWithInLink(const GeoLineKey& key) const;

    // Loading across tile borders. These run under the scene mutex (they
    // take it themselves) and need the stub's scene: without one they load
    // nothing and give -1, since a stub loaded for no scene would never be
    // returned.
    //
    // Tiles the scene holds are loaded and transformed for app as well
    // (DMTileSource::LoadAdditionalData); the others are loaded through the
    // scene's tile source and join the scene as external tiles. Ids the map
    // lacks are skipped. 0 (also for an empty set).
    int LoadExternalTiles(MAP_APPLICATION app, const std::set<int>& ids);
    // The tiles of the links entering and leaving the NDS node of the node
    // that the scene lacks. -1 for null or when this tile has no NDS node
    // under the node's key.
    int LoadConnnectedExternalTiles(MAP_APPLICATION app, const MENode* pNode);
    // The tiles the route link (key tile, key index) crosses after this one,
    // as this tile's crossed-tiles record lists them: the last one only when
    // bLastOnly. -1 for null; 0 (nothing loaded) without a record.
    int LoadConnnectedExternalTiles(MAP_APPLICATION app, const MELink* pLink, bool bLastOnly);
    // tiles = this tile and every crossed tile of the link that the scene
    // holds after loading them, by tile id. -1 for null (tiles cleared), else 0.
    int CollectAllCrossedTiles(const MELink* pLink, std::map<int, METile*>& tiles, MAP_APPLICATION app);

    // Connectivity, called by the scene with its application.
    // Links ending at (in) and starting at (out) the node, and both (all),
    // added to the sets. Route calculation reads a real node's NDS node and
    // loads the tiles of its links; any other application (and a virtual
    // node in route calculation) takes the links of the node's tile and, for
    // a virtual node, searches the route link's other tiles for the pieces
    // before and after it. -1 for null, else 0.
    int GetLinksConnectedOneNode(const MENode* pNode, std::set<MELink*>& inLinks, std::set<MELink*>& outLinks,
                                 std::set<MELink*>& allLinks, MAP_APPLICATION app);
    // Both outputs null first; then the link's start and end node. Route
    // calculation follows a missing or virtual end node to the node of the
    // link's last tile that lists the link as incoming, else of any tile it
    // crosses; null when none of them has it. The link's own end node stays
    // when the link has no end tile or the scene cannot hold that tile. -1
    // for null, else 0.
    int GetNodesConnectedOneLink(const MELink* pLink, MENode*& pStart, MENode*& pEnd, MAP_APPLICATION app);
    // Lane links ending at (in) and starting at (out) the lane node, and both
    // (all), added to the sets. When in or out is still empty afterwards,
    // the node's partner of the same connector id is looked for in the
    // neighbour tile across the edge nearest to the node, then in the first
    // of the eight neighbours (tile-id order) that has it; tiles the scene
    // lacks are loaded as external tiles. A node without connector (key 0)
    // has no partner. -1 for null, else 0.
    int GetLinksConnectedOneNode(const MELaneNode* pNode, std::set<MELaneLink*>& inLinks,
                                 std::set<MELaneLink*>& outLinks, std::set<MELaneLink*>& allLinks,
                                 MAP_APPLICATION app);
    // Both outputs null first; then the lane link's start and end node. -1
    // for null, else 0.
    int GetNodesConnectedOneLink(const MELaneLink* pLink, MELaneNode*& pStart, MELaneNode*& pEnd,
                                 MAP_APPLICATION app);
    // 0 for a base link; for a route link, over this tile and its crossed
    // tiles (loaded for MAP_APP_LINK_DIFF), the highest ordinal k such that
    // the pieces (key tile, key index, 0 .. k) all exist; -1 when piece 0 is
    // in none, or for null.
    int GetLinkDiffId(const MELink* pLink, MAP_APPLICATION app);

private:
    METileStub(const METileStub&) = delete;
    METileStub& operator=(const METileStub&) = delete;

    // The general form's search for a virtual node: the pieces before and
    // after it in the other tiles of its route link, for the sets still empty.
    void FindPiecesAcrossTiles(const MENode* pNode, std::set<MELink*>& inLinks, std::set<MELink*>& outLinks,
                               MAP_APPLICATION app);

    // The lane node's partner across the tile edges (see
    // GetLinksConnectedOneNode) adds its lanes to the sets.
    void FindLaneNodeAcrossTiles(const MELaneNode* pNode, std::set<MELaneLink*>& inLinks,
                                 std::set<MELaneLink*>& outLinks, MAP_APPLICATION app);

    CMReferencedPointer<METile> m_refTile;
    MAP_APPLICATION m_eApplication;
    DMMapScene* m_pMapScene;
};
