#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Common/CMMutex.h"
#include "Common/CMPoint.h"
#include "Common/CMRect.h"
#include "Common/CMSize.h"
#include "MapEngine/DMSceneTable.h"
#include "MapEngine/MELaneLayer.h"
#include "MapModel/DMStore.h"
#include "MapModel/MEMapContent.h"
#include "MapModel/MEMapKey.h"

class MELink;
class MENode;
class METile;
class METileStub;
class DMTileSource;
class RCResult;
struct RC_ROUT_CALCULATION_RESULT;

// One client's window onto the tile cache: the whole tiles of one NDS level
// that cover a viewport (degrees) around the point the client moves to. The
// scene holds one stub per window tile, one per external tile that a
// cross-tile query had to load, and tables of the links, nodes and lane
// objects of its window tiles, brought up to date after every move. The
// tables point into the shared tiles and are valid until the next move that
// changes the window, or Free.
//
// Locking: every move, release, box query, connectivity query and diff-id
// computation of any scene runs under the one recursive scene mutex
// ms_mtxAccessMapData, which is always taken before the data manager's
// mutex. Getters and finders take no lock; a client that walks scene data
// while other threads move their scenes holds ms_mtxAccessMapData itself.
// A scene is moved, and its level and viewport set, by its owner only.
//
// Query results: -1 for a null object (or a link not found), -2 for an
// object without a tile, ERR_NOT_IN_SCENE for an object whose tile is
// neither a window nor an external tile of this scene (outputs untouched).
class DMMapScene
{
public:
    typedef std::map<int, METileStub*> TileStubMap;
    typedef std::map<GeoLineKey, MELink*> LinkMap;
    typedef std::map<ME_NODE_KEY, MENode*> NodeMap;
    typedef DMSceneTable<GeoLineKey, MELink> LinkTable;
    typedef DMSceneTable<ME_NODE_KEY, MENode> NodeTable;
    typedef DMSceneTable<ME_LANE_SECTION_KEY, MELaneSection> LaneSectionTable;
    typedef DMSceneTable<ME_LANE_LINK_KEY, MELaneLink> LaneLinkTable;
    typedef DMSceneTable<unsigned int, MELaneNode> LaneNodeTable;
    typedef DMSceneTable<ME_LANE_LINK_KEY, MELaneBoundary> LaneBoundaryTable;
    typedef DMSceneTable<ME_GRID_LINK_KEY, MEGridLink> GridLinkTable;
    typedef DMSceneTable<ME_GRID_LINK_KEY, MEGridBoundary> GridBoundaryTable;

    // The object's tile is not one of the scene's tiles.
    static constexpr int ERR_NOT_IN_SCENE = -3;

    // Serialises tile loads and releases of all scenes; taken before the
    // data manager's mutex, never after it.
    static CMMutex ms_mtxAccessMapData;

    // Stores the client, NDS level and viewport (degrees); empty box, no
    // tile. The scene and its stubs take and return their tiles through
    // pSource; null stands for the process-wide data manager
    // (GetSingleton4DataManager, asked at each call). A source outlives the
    // scenes it feeds.
    DMMapScene(MAP_APPLICATION app, unsigned char level, const CMSize& viewport, DMTileSource* pSource = nullptr);
    // Free, then the tables go.
    ~DMMapScene();

    // Empties the tables, returns the external and then the window stubs to
    // the data manager and makes the box empty; the next MoveTo loads
    // afresh. 0.
    int Free();

    MAP_APPLICATION GetMapApplication() const { return m_eApplication; }
    // Where the scene's tiles come from and go back to (never null).
    DMTileSource* GetTileSource() const;
    signed char GetLevel() const { return m_cLevel; }
    // Takes effect with the next MoveTo (which reloads even when the snapped
    // box is the same, since its tiles are of the other level). 0.
    int SetLevel(signed char level);
    const CMSize& GetViewport() const { return m_szExtention; }
    // Viewport in degrees for the next MoveTo. 0.
    int SetViewport(const CMSize& viewport);
    // Viewport from metres: width / 111000 and height / 111000 degrees. 0.
    int SetViewport(unsigned int width, unsigned int height);

    // Moves the window to the point (degrees, or NDS units when it lies
    // outside the degree box): the viewport around it, snapped outwards to
    // the level's tile grid. A box equal to the current one changes nothing.
    // Otherwise prints the move on standard output, returns the external
    // stubs, takes a stub for every tile of the new window that has data,
    // updates the tables by the tiles that left and entered (the entries of
    // a leaving tile are erased while its old stub still holds it; a tile in
    // both windows is not walked again unless another application's
    // transform has added contents to it since), makes this scene every new
    // stub's scene and then returns the old window stubs (a tile in both
    // windows stays loaded). The tables come out as RestatisticsTiles would
    // build them. 0; -1, nothing changed, when the level is outside 0 .. 15.
    int MoveTo(const CMPoint& point);
    // The window (NDS units) that MoveTo(point) takes for a scene of that
    // viewport (degrees) at that level; an empty box for a level outside
    // 0 .. 15. No lock, nothing loaded.
    static CMRect WindowAt(const CMPoint& point, const CMSize& viewport, signed char level);
    // Brings the tables up to date with the window tiles to which a
    // transform for another application has added contents since their
    // entries came in (as the next move would; a MoveTo to the same window
    // does not look). The window itself stays. True when a tile was tabled
    // again.
    bool UpdateGrownTiles();
    // Does nothing. 0.
    int LoadTiles(std::set<int>& ids);

    // The current window in NDS units (empty before the first move and after Free).
    const CMRect& GetBox() const { return m_rctBox; }
    // Window stubs and external stubs by tile id.
    const TileStubMap& GetTiles() const { return m_stTiles.GetData(); }
    const TileStubMap& GetExternalTiles() const { return m_stExternalTiles.GetData(); }

    // The tables of the window tiles, read like const std::maps (see
    // DMSceneTable; each converts to its std::map type for callers that need
    // one).
    const LinkTable& GetLinks() const { return m_tblLinks; }
    const NodeTable& GetNodes() const { return m_tblNodes; }
    const LaneSectionTable& GetLaneSections() const { return m_tblLaneSections; }
    const LaneLinkTable& GetLaneLinks() const { return m_tblLaneLinks; }
    const LaneNodeTable& GetLaneNodes() const { return m_tblLaneNodes; }
    const LaneBoundaryTable& GetLaneBoundaries() const { return m_tblLaneBoundaries; }
    const GridLinkTable& GetGridLinks() const { return m_tblGridLinks; }
    const GridBoundaryTable& GetGridBoundaries() const { return m_tblGridBoundaries; }

    // Table lookups (no lock): the object, or null.
    MENode* FindNode(const ME_NODE_KEY& key) const { return m_tblNodes.Find(key); }
    MELaneSection* FindLaneSection(const ME_LANE_SECTION_KEY& key) const { return m_tblLaneSections.Find(key); }
    MELaneLink* FindLaneLink(const ME_LANE_LINK_KEY& key) const { return m_tblLaneLinks.Find(key); }
    MELaneNode* FindLaneNode(unsigned int connector) const { return m_tblLaneNodes.Find(connector); }
    MELaneBoundary* FindLaneBoundary(const ME_LANE_LINK_KEY& key) const { return m_tblLaneBoundaries.Find(key); }
    MEGridLink* FindGridLink(const ME_GRID_LINK_KEY& key) const { return m_tblGridLinks.Find(key); }
    MEGridBoundary* FindGridBoundary(const ME_GRID_LINK_KEY& key) const { return m_tblGridBoundaries.Find(key); }

    // The window stub of the tile, else its external stub, else null.
    METileStub* FindTile(int id) const;
    // Enters a stub (whose scene the caller has set) among the external
    // tiles under its tile id. 0; -1 for a null stub or a stub without a
    // tile; -1 when the scene already holds a stub for that tile: the new
    // stub is then returned to the data manager, so no reference is lost.
    // The caller holds ms_mtxAccessMapData.
    int InsertExternalTile(METileStub* pStub);

    // The link of the window tables, or null. In a route-calculation scene a
    // virtual piece gives way to its whole route link (key tile, index, 0):
    // from the tables, else from an external tile, else loaded as an
    // external tile; the piece itself when the whole link is nowhere.
    MELink* FindLink(const GeoLineKey& key);

    // Every link of the window tiles whose shape (degrees) meets the
    // rectangle (degrees; touching counts), by key; out is cleared first.
    // External tiles are not searched. 0.
    int GetLinksInBox(const CMRect& rect, LinkMap& out) const;

    // The links ending at the node (in), starting at it (out) and both (all),
    // added to the sets; the tile stub may load neighbouring tiles as
    // external tiles. -1 null node, -2 node without tile, 0 without looking
    // in a scene other than route calculation when the node's tile is not of
    // level 13, ERR_NOT_IN_SCENE, else the stub's result (0).
    int GetLinksConnectedOneNode(const MENode* pNode, std::set<MELink*>& inLinks, std::set<MELink*>& outLinks,
                                 std::set<MELink*>& allLinks);
    // The link's start and end node (in a route-calculation scene a virtual
    // end is followed to the real node in the link's last tile; the end is
    // null when no loaded tile of the link has that node). Codes as above;
    // the outputs are written only when the stub answers.
    int GetNodesConnectedOneLink(const MELink* pLink, MENode*& pStart, MENode*& pEnd);

    // Lane level, the same codes: the lane links ending at the lane node
    // (in), starting at it (out) and both (all), added to the sets; the
    // stub looks for the node's partner of the same connector id in the
    // neighbouring tiles (loading them as external tiles) when in or out is
    // still empty. A lane link's tile is that of its section's road link.
    int GetLinksConnectedOneNode(const MELaneNode* pNode, std::set<MELaneLink*>& inLinks,
                                 std::set<MELaneLink*>& outLinks, std::set<MELaneLink*>& allLinks);
    // The lane link's start and end lane node.
    int GetNodesConnectedOneLink(const MELaneLink* pLink, MELaneNode*& pStart, MELaneNode*& pEnd);

    // The diff id of a link: 0 for a base link; for a route link the highest
    // ordinal k such that its pieces 0 .. k all exist across its tiles, -1
    // when piece 0 exists in none. -1 null link, -2 link without tile,
    // ERR_NOT_IN_SCENE.
    int GetLinkDiffId(const MELink* pLink);
    // The diff id of the link under the key (FindLink, then the external
    // tiles); when the scene holds no such link it moves to the centre of
    // the key's tile and looks again. -1 when the link is nowhere.
    int GetLinkDiffId(const GeoLineKey& key);
    // For every leg of the result, CalcLinkDiffId of the leg. 0.
    int CalcLinkDiffId(RC_ROUT_CALCULATION_RESULT& result, int, int);
    // Every link of the leg whose diff id is unknown (0xFF) gets the low 8
    // bits of GetLinkDiffId(its key) when that is not negative; a link that
    // is not found keeps 0xFF and is computed again next time. A null leg or
    // link is skipped. 0.
    int CalcLinkDiffId(RCResult* pResult, int, int);

    // Rebuilds the tables from the window stubs (tile-id order; the first
    // object under a key stays, so a key that several window tiles hold
    // shows the object of the smallest tile id) and makes this scene the
    // stubs' scene.
    void RestatisticsTiles();

private:
    DMMapScene(const DMMapScene&) = delete;
    DMMapScene& operator=(const DMMapScene&) = delete;

    // The stub (window, else external) holding exactly this tile; null when
    // the scene has none.
    METileStub* FindStubOf(const METile* pTile) const;
    // The shape of every connectivity query: -1 for a null object, -2 for
    // one without tile, 0 outside route calculation for a tile not of level
    // 13, ERR_NOT_IN_SCENE without a stub; else ask(stub) under the scene
    // mutex.
    template <class Object, class Ask>
    int AskStubOf(const Object* pObject, Ask ask);
    // Returns every stub of the store to the tile source and empties it.
    void ReturnStubs(DMStore<int, METileStub>& stubs);
    // The table update of a move: the entries of the tabled tiles that the
    // window no longer shows (or whose contents grew) go, those of the
    // window tiles not tabled yet come in. Needs the old window's stubs
    // still held (the leaving tiles alive).
    void UpdateTables(const TileStubMap& window);
    // Empties the eight tables and what they know of their tiles.
    void ClearTables();

    // A tile whose entries the tables hold, and its transformed-contents
    // word at the time they came in: a tile whose word has grown since holds
    // objects the tables lack.
    struct TabledTile
    {
        const METile* pTile;
        unsigned int uiContents;
    };

    signed char m_cLevel;
    CMSize m_szExtention;
    CMRect m_rctBox;
    MAP_APPLICATION m_eApplication;
    // Null: the process-wide data manager.
    DMTileSource* m_pTileSource;
    DMStore<int, METileStub> m_stTiles;
    DMStore<int, METileStub> m_stExternalTiles;
    LinkTable m_tblLinks;
    NodeTable m_tblNodes;
    LaneSectionTable m_tblLaneSections;
    LaneLinkTable m_tblLaneLinks;
    LaneNodeTable m_tblLaneNodes;
    LaneBoundaryTable m_tblLaneBoundaries;
    GridLinkTable m_tblGridLinks;
    GridBoundaryTable m_tblGridBoundaries;
    // The tiles whose entries the tables hold, by tile id.
    std::map<int, TabledTile> m_mapTabled;
    // The level the current window's tiles were taken at.
    signed char m_cBoxLevel;
};
