#pragma once

#include <map>
#include <set>

#include "Common/CMPoint.h"
#include "Common/CMRect.h"
#include "MapModel/MEMapKey.h"
#include "RouteCalculation/IRCDataAccess.h"

class CMTile;
class DMMapScene;
class MELaneLink;
class MELaneNode;
class RCResult;

// A route search's access to the map model: one scene of the route
// application (MAP_APP_RC) at one NDS level, with a zero viewport, so each
// move loads the one tile around the point; links across the tile border
// are loaded on demand by the queries. Every operation tolerates a missing
// scene: lookups give null, false or -1 and loads do nothing. Used by the
// thread of the search that made it; the scene's queries take the map
// model's scene lock.
class RCZEVRADataAccess : public IRCDataAccess
{
public:
    // Allocates the scene; no tile is loaded yet.
    explicit RCZEVRADataAccess(unsigned char ucLevel);
    // FreeMap.
    ~RCZEVRADataAccess() override;

    // The scene's link of the key's tile id and link index (piece 0); every
    // piece and both directions of a link give the same link. Null without
    // a scene or when the link is not loaded.
    MELink* GetLinkByKey(const RC_LINK_KEY& key) override;
    // See IRCDataAccess. False without a scene or node.
    bool GetConnectLinksOfNode(const MENode* pNode, std::set<MELink*>& inLinks, std::set<MELink*>& outLinks) override;
    // The link's start and end node; true only when both were found.
    bool GetConnectNodesOfLink(const MELink* pLink, MENode*& pStart, MENode*& pEnd);
    // The lane link of the key, or null.
    MELaneLink* GetLaneLinkByKey(const ME_LANE_LINK_KEY& key);
    // Links whose shape meets the box (degrees); -1 without a scene, else 0.
    int GetLinksInBox(const CMRect& box, std::map<GeoLineKey, MELink*>& links);
    // Lane twins of the two road queries: true when both lane nodes were
    // found; true when the lane node has at least one lane link.
    bool GetNodesConnectedOneLink(const MELaneLink* pLink, MELaneNode*& pStart, MELaneNode*& pEnd);
    bool GetLinksConnectedOneNode(const MELaneNode* pNode, std::set<MELaneLink*>& inLinks,
                                  std::set<MELaneLink*>& outLinks);

    // Moves the scene to the point (degrees or NDS units).
    void LoadMapAroundPt(const CMPoint& point);
    // Moves the scene to the centre of the tile.
    void LoadMapByTile(const CMTile& tile);
    // Releases the scene's tiles; the scene stays.
    void UnLoadMap();
    // Frees the scene; afterwards every query fails.
    void FreeMap();

    // Fills the diff id of every link of the leg still unknown (callers
    // pass 0 and -1; the two ints have no effect).
    void CalcLinkDiffId(RCResult* pLeg, int iFirst, int iLast);
    // Gives head and tail points (degrees) to the links of the leg that
    // have none (head x below 0.1): the link's start and end node along its
    // direction of travel. A link not loaded makes the scene load its tile
    // once; a link still missing keeps its points.
    void CalHeadTailCoordOfLink(RCResult* pLeg);

    // Default speed (km/h) of a link without an average speed, by priority
    // road class and link type; 40 for a null link.
    static float CalAvgSpeedOfLink(const MELink* pLink);

    unsigned char GetLevel() const { return m_ucLevel; }
    DMMapScene* GetMapScene() const { return m_pScene; }

private:
    RCZEVRADataAccess(const RCZEVRADataAccess&) = delete;
    RCZEVRADataAccess& operator=(const RCZEVRADataAccess&) = delete;

    unsigned char m_ucLevel;
    DMMapScene* m_pScene;
};
