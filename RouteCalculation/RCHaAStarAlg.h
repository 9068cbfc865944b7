#pragma once

#include <map>
#include <vector>

#include "Common/CMPoint.h"
#include "MapModel/MEMapKey.h"
#include "RouteCalculation/RCBaseAlg.h"
#include "RouteCalculation/RCHaNode.h"
#include "RouteCalculation/RCResult.h"

class MELaneLink;
class MELink;
class OGRPoint;
class RCZEVRADataAccess;

// The lane-level search: a best-first search over lane links from the lane
// of a leg's start place to the lane of its destination, entering only lanes
// of road links that lie on the leg's link-level route (the whole route).
// Costs are metres: a lane's length, plus 20 for every lane moved sideways
// by a lane change; the estimate is 0. The path found is written into the
// same leg as lane groups and lanes of its route links.
//
// Lane indexes count from the curb (0) to the left; a change to the left
// goes to index + 1, to the right to index - 1. The outgoing lanes of a
// lane node are taken in lane-link key order.
//
// Nodes live from their creation to ClearUsedData; the open and close
// tables and the lane index hold plain pointers into the node list. One
// thread at a time.
class RCHaAStarAlg : public RCBaseAlg
{
public:
    // Metres added per lane moved sideways by a lane change.
    static constexpr double kLaneChangeCost = 20.0;

    RCHaAStarAlg();
    // ClearUsedData, then UnLoadMap.
    ~RCHaAStarAlg() override;

    unsigned char RCSearch(RCBaseNode*& node) override;
    // Empties both tables and the lane index, frees every node and releases
    // the map access.
    void ClearUsedData() override;
    bool IsArrivedDest(RCBaseNode* pNode) override;
    void insertOpenNode(RCBaseNode* pNode) override;
    void getBackwardAdjacentLinks(RCBaseNode* pNode, std::vector<RCBaseNode*>& out) override;
    RCBaseNode* checkOpenAndClose(RCBaseNode* pNode) override;
    float CalLocalCostOfNode(const RCBaseNode* pPrevious, RCBaseNode* pNode) override;
    // The node's length (metres, also stored in it): the piece of its lane
    // that the route drives, measured along the lane's centre line from the
    // start place's foot on a start lane and to the destination's foot on a
    // lane where the route may arrive; the whole lane otherwise.
    float CalRCLinkLength(RCBaseNode* pNode) override;
    float CalcPartOptCost(RCBaseNode* pNode) override;
    float CalcPartEstCost(RCBaseNode* pNode) override;
    float CalcAllEstCost(RCBaseNode* pNode) override;
    void adjustNodeCostAndForword(RCBaseNode* pTarget, const RCBaseNode* pSource) override;
    void moveToClosed(RCBaseNode* pNode) override;

    // Prepares the search from places[0] to places[1]: the start lane (or,
    // for a start inside a complex intersection, its dummy lanes), the
    // lanes reachable by lane changes, the opposite carriageway's leftmost
    // lane where the road may be left over the centre line, and the
    // destination refined the same way. False with fewer than two places or
    // no start lane. The criterion is kept; the bool is not read.
    virtual bool Init(const std::vector<RCPlace>& places, const RCCond& cond, bool bFlag);

    // A new level-13 map access moved to the point (degrees). The caller
    // owns it.
    static RCZEVRADataAccess* CreateMapDataAccess(const CMPoint& point);
    // A new node, owned by the search.
    RCHaNode* createRCHaNodeByMemPool();
    // The node of the lane link of the key (null when the map access does
    // not find it), costed, with the forward node.
    RCHaNode* CreateRCHaNodeByLaneKey(const ME_LANE_LINK_KEY& key, const RCHaNode* pForward);
    // The node of the lane link (null for null), costed, with the forward
    // node.
    RCHaNode* CreateRCHaNodeByLaneLink(const MELaneLink* pLaneLink, const RCHaNode* pForward);
    // Opens the lanes reachable by lane changes from the node's lane, each
    // with the given forward node. Nothing for a dummy lane.
    void insertOtherLanes(const RCHaNode* pNode, const RCHaNode* pForward);
    // True when the lane's road link (ordinal 0) is a link of the whole
    // route, in either direction; false without a whole route.
    bool IsLaneLinkInPrimRoute(const MELaneLink* pLaneLink) const;
    // True when the node's road is open both ways and the leftmost lane of
    // its first lane section (not a dummy) allows a change to the left.
    bool IsNeedOppositeSearch(const RCHaNode* pNode) const;

    // The link-level route the lanes must lie on; not owned, it must stay
    // unchanged until the search ends. Null: no lane is expanded.
    void SetWholeRouteRst(const RCResult* pLeg);
    // Deletes the map access.
    void UnLoadMap();

    // Writes the lane path ending at the node into the leg (see the class
    // comment): lane groups and lanes of its links, their lengths and
    // offsets, the leg's length and places; links after the last lane's
    // link are removed.
    void getResult(RCHaNode* pNode, RCResult& leg) const;
    // The leg's link of the lane's road link in the lane section's
    // direction, or null.
    RCResultLink* findLinkFromRCResultLinks(const MELaneLink* pLaneLink, const RCResult& leg) const;
    // The link's lane group of the section key into pGroup; false (pGroup
    // null) when it has none.
    bool findLaneGroupFromRCResultLink(const RCResultLink* pLink, const ME_LANE_SECTION_KEY& key,
                                       RCLaneGroupInfo*& pGroup) const;
    // Adds the node's lane to the leg (appended to its group, or put at the
    // group's front when bAppend is false); a link the leg lacks is made and
    // put at the leg's front. The route link of the lane; null without a
    // lane link.
    RCResultLink* AddRCLaneResult(const RCHaNode* pNode, RCResult& leg, bool bAppend) const;

    // Matches a place inside a complex intersection again, onto the dummy
    // lanes within 10 m of its point (links of the box of half side 0.00089
    // degrees around it): the nearest becomes the place's lane link, link
    // and matched point (and lends the point its height); the others within
    // 10 m become its candidates. Only a start place's heading counts. False,
    // the place unchanged, without lane data, without a map access or when
    // no dummy lane lies within 10 m.
    static bool MatchPlaceInCrossing(RCPlace& place, RCZEVRADataAccess* pAccess);
    // The same on the given links (no lane-data check).
    static bool MatchPlaceInLinks(RCPlace& place, const std::map<GeoLineKey, MELink*>& links);
    // q's height := interpolated along a-b by spherical distance; a segment
    // whose ends coincide gives a's height.
    static void CalcAltitude(const OGRPoint& a, const OGRPoint& b, OGRPoint& q);

    // The node the lane index holds for the key, or null (tests and
    // measurements).
    RCHaNode* FindLaneNode(const ME_LANE_LINK_KEY& key) const;
    const RCPlace& GetStartPlace() const { return m_stStartPlace; }
    const RCPlace& GetDestPlace() const { return m_stDestPlace; }
    // Sets the places without a map (tests of the costs and the result).
    void SetPlaces(const RCPlace& start, const RCPlace& dest)
    {
        m_stStartPlace = start;
        m_stDestPlace = dest;
    }
    std::size_t GetNodeCount() const { return m_vecNodes.size(); }

private:
    // Whether the node's lane is one the route may start on: a node the
    // search starts from (the start lane, the lanes changed into right at
    // the start, the start's candidate lanes), or the start's lane or a
    // candidate lane.
    bool IsStartLane(const RCHaNode* pNode) const;
    // Whether the route may arrive on the node's lane: the destination's
    // lane or a candidate lane, or a lane of the destination lane's road
    // link that may be left over the centre line.
    bool IsDestLane(const RCHaNode* pNode) const;
    // A lane-change node into lane j of the section from the node before it
    // in the walk.
    RCHaNode* MakeChangeNode(MELaneLink* pLane, const RCHaNode* pForward, RCBaseNode* pChangedFrom, double dCost);
    // Calls visit(lane, previous node, cost) for every lane reachable by
    // lane changes from pFrom's lane, left then right, and chains them.
    template <class Visit>
    void WalkLaneChanges(const MELaneLink* pFrom, RCHaNode* pFromNode, Visit visit);

    std::map<ME_LANE_LINK_KEY, RCBaseNode*> m_mapLaneIndex;
    std::vector<RCBaseNode*> m_vecNodes;
    RCZEVRADataAccess* m_pAccess;
    const std::vector<RCResultLink*>* m_pWholeRoute;
};
