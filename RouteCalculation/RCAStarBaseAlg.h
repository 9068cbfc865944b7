#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include <memory>

#include "RouteCalculation/RCBaseAlg.h"
#include "RouteCalculation/RCCrossNode.h"
#include "RouteCalculation/RCNodeIndex.h"
#include "RouteCalculation/RCRouteGraph.h"

class MELink;
class MENode;
class RCZEVRADataAccess;

// The A* search over the road links of one NDS level. A node is one link
// travelled in one direction. A forward search runs from the leg's start
// place, a backward one from its destination against the direction of
// travel (its start and destination places are then the leg's swapped).
//
// Cost of a node: the time (criteria 0 and 3, seconds) or the length (any
// other criterion, metres) of its link, the start and destination links
// counting their used part only. Before the conversion to time, metres are
// added for turns (criterion 0: +10 above 60 degrees, +15 from 90, +20 from
// 120; a node pays for the turn onto its link going forwards, for the turn
// off its link onto its predecessor going backwards) and, under every
// criterion, +50 for entering the start link more than 120 degrees against
// the vehicle's heading (no heading: no penalty). The
// estimate is the fast planar distance to the destination point, as time at
// 120 km/h under the time criteria.
//
// A link is travelled only in a direction it is open in: along its
// digitisation unless it is open against it only (travel direction 2),
// against it when it is open both ways or against it only.
//
// Nodes live from Init to ClearUsedData; the open and close tables and the
// node index hold plain pointers into the node list. The map is read
// through the level's road graph (RCRouteGraph), which keeps the scenes and
// what the searches learnt of the junctions from plan to plan.
class RCAStarBaseAlg : public RCBaseAlg
{
public:
    explicit RCAStarBaseAlg(unsigned char ucLevel);
    // ClearUsedData, then UnLoadMap.
    ~RCAStarBaseAlg() override;

    unsigned char RCSearch(RCBaseNode*& node) override;
    void ClearUsedData() override;
    bool IsArrivedDest(RCBaseNode* pNode) override;
    void insertOpenNode(RCBaseNode* pNode) override;
    void getBackwardAdjacentLinks(RCBaseNode* pNode, std::vector<RCBaseNode*>& out) override;
    RCBaseNode* checkOpenAndClose(RCBaseNode* pNode) override;
    float CalLocalCostOfNode(const RCBaseNode* pPrevious, RCBaseNode* pNode) override;
    float CalRCLinkLength(RCBaseNode* pNode) override;
    float CalcPartOptCost(RCBaseNode* pNode) override;
    float CalcPartEstCost(RCBaseNode* pNode) override;
    double TransferCostByRCCond(const RCBaseNode* pNode, double dValue) override;
    float CalcAllEstCost(RCBaseNode* pNode) override;
    void adjustNodeCostAndForword(RCBaseNode* pTarget, const RCBaseNode* pSource) override;
    void moveToClosed(RCBaseNode* pNode) override;
    // The base's, with the memory the step will read asked for ahead.
    RCBaseNode* getOpenBestNode() override;

    // Start nodes from places[0] towards places[1] (swapped in a backward
    // search). False with no place or when the start link is not found; the
    // open table is then empty. The bool is not read.
    virtual bool Init(const std::vector<RCPlace>& places, const RCCond& cond, bool bFlag);
    // Seeds this coarser search from the close table of a finer one through
    // up links; true when more than one node was seeded.
    virtual bool Init(RCAStarBaseAlg* pLower);
    // Lets go of the map: the scenes and the road graph stay with the
    // graph for later plans.
    virtual void UnLoadMap();
    // The next Init searches this graph (both sides of a two-sided plan
    // share one, so that each can look up the other's nodes).
    void SetRouteGraph(const std::shared_ptr<RCRouteGraph>& pGraph);
    const std::shared_ptr<RCRouteGraph>& GetRouteGraph() const { return m_pGraph; }

    // Appends the links of the path that ends at the node to the leg, in
    // driving order, with offsets, head and tail points and place roles; the
    // leg's length becomes the sum of their lengths.
    void getResult(RCCrossNode* pNode, RCResult& leg) const;
    // The path that ends at the node, in driving order: followed back
    // through the forward nodes while they lie on level ucLevel (0: on any
    // level), up to and including a node on the start place's link (s) in
    // the start's direction; a backward path ends at its first node on the
    // destination place's link (t).
    static std::vector<const RCCrossNode*> PathInDrivingOrder(const RCCrossNode* pNode, RCSearchDir eDir,
                                                              const RCPlace& s, const RCPlace& t,
                                                              unsigned char ucLevel);

    RCZEVRADataAccess* CreateMapDataAccess(int iTileId);
    RCCrossNode* createRCNodeByMemPool();
    RCBaseNode* createRCNode(MELink* pLink, bool bDir, RCZEVRADataAccess* pAccess);
    MENode* GetMeNodeOfRCCrossNode(const RCCrossNode* pNode) const;
    // Where the search goes on after the link travelled in bDir.
    MENode* GetMeNodeOfRCLink(RCZEVRADataAccess* pAccess, const MELink* pLink, bool bDir) const;
    // Whether the leg's start and destination lie on the start link with
    // the destination ahead the way the link is open.
    bool IsDestPlaceRightAheadStartPlace(const MELink* pStartLink, RCZEVRADataAccess* pAccess) const;
    // Metres along the link from the leg's start place to its destination
    // place (both on the link, the feet of their points on its line) driving
    // it bDir (true: along its digitisation); -1 when the destination lies
    // behind the start that way or the link's ends are not known.
    double MetresAheadOnLink(const MELink* pLink, RCZEVRADataAccess* pAccess, bool bDir) const;
    // Whether a node on the link the leg's start and destination share
    // drives it towards the destination (also when the link's ends are not
    // known).
    bool DrivesTowardsDest(const RCCrossNode* pNode) const;
    // Whether a node on a place's link drives all of it: on a map with
    // lanes, a node the search reached from another (no seed) whose way
    // neither starts at nor arrives at a place there, as on the way to turn
    // back at a dead end beyond the place.
    bool DrivesWholePlaceLink(const RCCrossNode* pNode) const;
    bool IsNeedOppositeSearch(const RCCrossNode* pNode) const;
    bool IsArrivedDestOfOppositeDir(RCBaseNode* pNode) { return IsNeedOppositeSearch(static_cast<RCCrossNode*>(pNode)); }

    static RCResultLink* CreateRCResultLinkByRCLink(const MELink* pLink);
    static RCResultLink* CreateRCResultLinkByRCLinkKey(const RC_LINK_KEY& key);

    bool IsDestRightAhead() const { return m_bDestRightAhead; }
    // With the flag set a node arrives only when the search takes it from
    // the open table, never when it is generated: a two-sided plan weighs
    // every way of arriving against the meetings of its sides, and an
    // arrival on generation would leave the other successors of the node
    // being expanded out of the open table. Off after construction; kept by
    // ClearUsedData.
    void SetArriveOnExpansion(bool bOn) { m_bArriveOnExpansion = bOn; }
    // With the flag set (the two sides of a plan searching towards each
    // other) a node's key is not its cost plus the estimate to the search's
    // goal but its cost plus a potential both sides share: half the estimate
    // to the leg's destination less half the estimate from the leg's start,
    // both taken where the node's forward cost ends (where the drive leaves
    // its link, or the destination place on the destination link), scaled
    // down a little; the backward side counts its cost from there (its own
    // link's travel left out) and the potential negated.
    // Either side's keys then grow along every path it extends, and a route
    // through any node open on both sides costs at least the sum of the two
    // cheapest keys. Off after construction; kept by ClearUsedData.
    void SetBalancedKeys(bool bOn) { m_bBalancedKeys = bOn; }
    // The other half of a two-sided search, whose node index every step
    // looks into for meetings (null: none).
    void SetPartner(const RCAStarBaseAlg* pPartner) { m_pPartner = pPartner; }
    bool HasBalancedKeys() const { return m_bBalancedKeys; }
    // The successors made by the last step, kept or not (valid until the
    // next step).
    const std::vector<RCBaseNode*>& GetLastCandidates() const { return m_vecCandidates; }
    unsigned char GetLevel() const { return m_ucLevel; }
    const RCPlace& GetStartPlace() const { return m_stStartPlace; }
    const RCPlace& GetDestPlace() const { return m_stDestPlace; }
    const RCCond& GetRCCond() const { return m_stCond; }
    // Nodes created so far (for measurements).
    std::size_t GetNodeCount() const { return m_vecNodes.size(); }
    // The node index (for measurements).
    const RCNodeIndex& GetNodeIndex() const { return m_stIndex; }

protected:
    // The leg's start and destination (the search's places, swapped back in
    // a backward search).
    void LegPlaces(RCPlace& start, RCPlace& dest) const;
    // Where the drive leaves the node's link (degrees): the node's position
    // going forwards, the link's other end going backwards (the node's
    // position when that end is not known).
    CMPoint DrivingExit(const RCCrossNode* pNode) const;

    bool m_bDestRightAhead;
    bool m_bArriveOnExpansion = false;
    bool m_bBalancedKeys = false;
    const RCAStarBaseAlg* m_pPartner = nullptr;
    // The shared potential of the node (the forward side's sign); see
    // SetBalancedKeys.
    double BalancedPotential(const RCCrossNode* pNode) const;
    unsigned char m_ucLevel;
    // The road graph of the search's level: the one handed over with
    // SetRouteGraph, else the level's current graph from Init on.
    RCRouteGraph& Graph();
    // The node's link record in the graph, made on first use (the graph is
    // taken then); null for a node without link.
    const RCGraphLink* NumberOf(RCCrossNode* pNode);
    // Slot of the node's link and direction in the node index (its link
    // numbered first when it has no number yet); RCNodeIndex::kNoSlot for a
    // node without link.
    std::size_t SlotOf(RCCrossNode* pNode);

    std::shared_ptr<RCRouteGraph> m_pGraph;
    bool m_bGraphHandedOver = false;
    // Open and closed nodes by link number and direction: the lookup of
    // every candidate. Its pages cover the slots the search has set, however
    // many links the graph has numbered; the entries of the search's nodes
    // are cleared with them.
    RCNodeIndex m_stIndex;
    // The search's nodes in the order it made them, in memory blocks kept
    // from plan to plan (handed on to later searches when this one goes).
    std::vector<RCBaseNode*> m_vecNodes;
    std::vector<void*> m_vecBlocks;
    // Nodes of candidates a step refused (turned away by a rule, or a link
    // held already): nothing points to them, so the next nodes are made in
    // their place (still warm in the cache) before new memory is taken.
    std::vector<RCCrossNode*> m_vecSpare;
    // Link records of a search without a graph (kept until cleared), and
    // the ways of getBackwardAdjacentLinks there.
    std::deque<RCGraphLink> m_deqOwnLinks;
    std::vector<RCGraphWay> m_vecWays;
    // Scenes of the graph the search has used, by tile (not owned).
    std::map<std::int32_t, RCZEVRADataAccess*> m_mapDataAccess;
};
