#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "MapModel/MEMapKey.h"

class MELink;
class RCResult;
struct RCResultLink;
class MENode;
class RCZEVRADataAccess;
struct RCGraphJunction;

// A map position kept as plain numbers (degrees).
struct RCGraphPoint
{
    double dX = 0;
    double dY = 0;
    double dZ = 0;
    bool b3D = false;
    // The east-west scale of the searches' distance estimate there
    // (CalManhattanEastScale of dY), taken once.
    double dEastScale = 1;
};

// A road link as the link searches read it: what the successor rules and
// the costs need, copied out of the map model once, beside the model's
// objects it came from. Never changes once numbered, except that its two
// junctions are filled in when a search first reaches them.
struct RCGraphLink
{
    // What every search step reads (the successor rules and the way on)
    // comes first: one cache line.
    MELink* pLink = nullptr;
    MENode* pStart = nullptr;  // null when not found
    MENode* pEnd = nullptr;
    // The scene that found the ends (it holds the link's tiles).
    RCZEVRADataAccess* pAccess = nullptr;
    GeoLineKey stKey;
    std::uint32_t uiNumber = 0;
    unsigned char ucTravel = 0;    // travel direction
    bool bRouteLink = false;
    bool bDownLinks = false;       // stands for finer links
    bool bNeverRoutable = false;   // refused by the routing rules whatever the turn
    // The junctions at the start and at the end; null until built.
    mutable std::atomic<const RCGraphJunction*> apJunction[2] = {{nullptr}, {nullptr}};
    // What the costs read.
    float fLength = 0;             // metres counted by the searches
    float fStartAngle = 0;         // degrees clockwise from north
    double dSpeed = 0;             // km/h of the time criteria
    float fEndAngle = 0;
    RCGraphPoint aEnds[2];         // start and end node positions
};

// One link at a junction: it starts there (driven along its digitisation
// when leaving) or ends there.
struct RCGraphWay
{
    const RCGraphLink* pLink = nullptr;
    // Copied from the link's record: a search looks at every way of a
    // junction but reads the record only of those it takes.
    const MELink* pModelLink = nullptr;
    unsigned char ucTravel = 0;
    bool bStarting = false;
};

// The links at a node: those starting there, then those ending there, each
// group in key order; whether the node carries turn rules.
struct RCGraphJunction
{
    const MENode* pNode = nullptr;
    const RCGraphWay* pFirst = nullptr;
    std::uint32_t uiCount = 0;
    bool bTransitions = false;
};

// The road network of one NDS level as the link searches read it, kept
// across plans: the route scenes the searches start in (one per tile, each
// with the tiles its queries loaded) and, built the first time a search
// reaches them, the links and junctions in flat records. Links are
// numbered densely in the order the graph meets them, so a search indexes
// its nodes by number instead of hashing keys.
//
// Shared by every search of the level (the most probable path task, the
// reroute task and plans from the window run at the same time): records are
// added under the graph's lock and never move or change once published (a
// junction is published through its link's atomic pointer), so a search
// reads built records without locking. A search holds the graph it started
// with until it is cleared; Acquire hands later searches a new graph once
// the map changed (DropAll, called by the map's change hook on a map update
// and before the map closes) or the graph holds more links than the bound,
// and the old one goes, with its scenes, when its last search lets go.
class RCRouteGraph
{
public:
    explicit RCRouteGraph(unsigned char ucLevel);
    // Frees the scenes.
    ~RCRouteGraph();

    // The level's graph for a new search (see the class comment).
    static std::shared_ptr<RCRouteGraph> Acquire(unsigned char ucLevel);
    // The next Acquire of every level starts a new graph.
    static void DropAll();
    // Links a graph may hold before Acquire starts a new one; 0 restores the
    // setting (RouteCacheLinks of the route calculation settings).
    static void SetLinkBound(std::size_t nLinks);
    static std::size_t GetLinkBound();

    // The scene moved to the tile, made the first time and kept; null when
    // the scene could not be made.
    RCZEVRADataAccess* Access(int iTileId);
    // The link's record, made the first time, its ends found through the
    // access (null: the scene of the link's tile).
    const RCGraphLink* Number(MELink* pLink, RCZEVRADataAccess* pAccess);
    // The junction at the node, met at the end of the link (bEnd) or at its
    // start; built the first time by the scene of the node's tile (pAccess
    // only when that scene cannot be made). Null for a null node.
    const RCGraphJunction* JunctionAt(const RCGraphLink& link, bool bEnd, MENode* pNode,
                                      RCZEVRADataAccess* pAccess);
    // Completes a leg through the scenes of its links' tiles: the diff id of
    // every link still unknown, and the head and tail points (degrees) of
    // every link without (head x below 0.1): its start and end node along
    // its direction of travel. A link not found keeps what it has.
    void CompleteLeg(RCResult* pLeg);
    // Length, route-link flag, head and tail of the link from the map; false,
    // the link unchanged, when it is not found.
    bool FillLink(RCResultLink& link);
    // The record of the whole link (ordinal 0) with the key's tile and index,
    // looked up by key; the first time made as Number makes it, from the link
    // the scene of its tile holds. Null when the scene has no such link.
    const RCGraphLink* RecordOf(const GeoLineKey& key);
    // The diff id of the whole link with the key's tile and index as
    // CompleteLeg finds it, kept once found; negative when it is not found.
    int DiffIdOf(const GeoLineKey& key);
    // RecordOf of every key, and DiffIdOf of those whose record is a route
    // link (else -1), with one lock for all those kept already. records and
    // diffIds are resized to the keys.
    void RecordsOf(const std::vector<GeoLineKey>& keys, std::vector<const RCGraphLink*>& records,
                   std::vector<int>& diffIds);

    // A record of the link as the access gives it, not in any graph (for a
    // search without one): number kNoLink.
    static void Describe(MELink* pLink, RCZEVRADataAccess* pAccess, RCGraphLink& out);
    // The links at the node as the access gives them, in the order of a
    // junction: records appended to links, ways (cleared first) pointing at
    // them.
    static void ReadWays(RCZEVRADataAccess* pAccess, const MENode* pNode, std::deque<RCGraphLink>& links,
                         std::vector<RCGraphWay>& ways);

    static constexpr std::uint32_t kNoLink = 0xFFFFFFFFu;

    unsigned char GetLevel() const { return m_ucLevel; }
    std::size_t GetLinkCount() const;
    std::size_t GetJunctionCount() const;
    std::size_t GetSceneCount() const;

private:
    RCRouteGraph(const RCRouteGraph&) = delete;
    RCRouteGraph& operator=(const RCRouteGraph&) = delete;

    // The record of a link described already; under the unique lock.
    const RCGraphLink* AddLink(const RCGraphLink& described);
    // A junction at the node with room for n ways right behind it (a
    // search reads the junction and its first ways in one go), never
    // moving; under the unique lock.
    RCGraphJunction* NewJunction(const MENode* pNode, std::size_t n);

    const unsigned char m_ucLevel;
    mutable std::shared_mutex m_mtx;
    std::map<int, RCZEVRADataAccess*> m_mapScenes;
    std::deque<RCGraphLink> m_deqLinks;
    std::unordered_map<const MELink*, const RCGraphLink*> m_mapLinks;
    // The records of whole links (ordinal 0) by tile and index.
    std::unordered_map<std::uint64_t, const RCGraphLink*> m_mapKeys;
    // Diff ids found, by tile and index.
    std::unordered_map<std::uint64_t, int> m_mapDiffIds;
    std::unordered_map<const MENode*, const RCGraphJunction*> m_mapJunctions;
    // The junctions, each followed by its ways, in pages that never move.
    struct Cell
    {
        alignas(8) unsigned char bytes[24];
    };
    std::vector<std::unique_ptr<Cell[]>> m_vecPages;
    std::size_t m_nPageRoom = 0;
    Cell* m_pPageFree = nullptr;
    std::size_t m_nJunctions = 0;
};
