#pragma once

#include <functional>
#include <map>
#include <set>

#include "Common/CMMutex.h"
#include "MapModel/MEMapKey.h"
#include "NDSReader/NDSRuleTurnAttr.h"
#include "RouteCalculation/RCBaseNode.h"

class MELink;
class MENode;
class RCConfig;
class RCCrossNode;

// A transition a junction's turn rule forbids: the link one may not go to,
// and the conditions under which the rule holds.
struct MELinkProhibited
{
    GeoLineKey m_stToLinkKey;
    RULETerms m_stTerms;
};

// Decides whether a route search may move from one link to the next. Links
// that are never routable (pedestrian and pedestrian-zone links, priority
// road class 10, links open in no direction) are refused always; the simple
// turn rules of the junction (transition masks with their time-of-day and
// vehicle conditions) and complex rules only while RestrictionEnable is set.
//
// A turn is tested in the direction of travel: in a forward search from the
// current link to the candidate, in a backward search from the candidate to
// the current link, so both searches agree on every turn.
//
// The prohibited transitions of a junction are computed on its first query
// and cached by node key for the life of the object; the cache is shared by
// every search thread and used under one lock. Cached entries never change,
// so a test reads its junction's entry after the lock is released.
class RCRules
{
public:
    typedef std::multimap<GeoLineKey, MELinkProhibited> Transitions;
    // The local time as minutes of the day (0 .. 1439); -1 when unknown.
    typedef std::function<int()> LocalClock;

    // The local system clock, RCConfig from GetRCConfig.
    RCRules();
    ~RCRules();

    // True when the search may not go from current to candidate. A
    // candidate without a link is never refused; without current only the
    // never-routable test applies.
    bool IsRestrictedByRules(const RCCrossNode* pCandidate, const RCCrossNode* pCurrent, RCSearchDir eDir);

    // The junction's prohibited transitions, keyed by the link one comes
    // from: computed from its turn-rule attribute and the links ending at
    // it and starting at it, then cached. Empty (and nothing cached) for a
    // null node or a node without turn rules.
    Transitions GetNodeTopoProhibited(const MENode* pNode, const std::set<MELink*>& ending,
                                      const std::set<MELink*>& starting);

    // The simple-rule test of one move in the direction of travel (see the
    // class comment).
    bool IsSimpleTurnRestriction(const RCCrossNode* pCandidate, const RCCrossNode* pCurrent,
                                 const Transitions& transitions, RCSearchDir eDir) const;
    // True when a transition from `from`'s link to `to`'s link (tile id and
    // link index) is forbidden now for motor vehicles.
    bool IsPathProhibited(const RCCrossNode* pFrom, const RCCrossNode* pTo, const Transitions& transitions) const;
    // The complex rules held by the candidate node; false when it holds
    // none (nothing fills them yet).
    bool IsComplexTurnRestriction(const RCCrossNode* pCandidate, const RCCrossNode* pCurrent, RCSearchDir eDir) const;
    bool IsComplexTurnRestricted(const RCCrossNode* pCandidate, const RCCrossNode* pCurrent, RCSearchDir eDir) const;

    // Pedestrian links, class 10 links and links closed both ways: refused
    // whatever the turn.
    static bool IsNeverRoutable(const MELink& link);
    // Whether the map's turn rules apply (the settings' RestrictionEnable).
    bool AreTurnRulesOn() const { return IsRestrictionEnabled(); }

    // The motorized-vehicle flag and the inclusive flag are both set.
    static bool IsMotorVehicleRestricted(const RULETerms& terms);
    // The rule's time range holds now: false when it is not inclusive;
    // else start <= now < end in minutes of the day, a range whose start
    // lies after its end wrapping over midnight.
    bool IsCurTimeRestricted(const RULETerms& terms) const;
    // The same at a given minute of the day; false for a negative minute.
    static bool IsTimeInRange(const RULETerms& terms, int iMinuteOfDay);

    // Test seams: the clock of the time conditions and the settings read
    // (null: GetRCConfig). Set them before searches run.
    void SetLocalClock(const LocalClock& clock);
    void SetConfig(const RCConfig* pConfig) { m_pConfig = pConfig; }

    // Number of junctions cached.
    std::size_t GetCachedNodeCount() const;

    // The local system time as minutes of the day; -1 when unknown.
    static int SystemMinuteOfDay();

private:
    RCRules(const RCRules&) = delete;
    RCRules& operator=(const RCRules&) = delete;

    bool IsRestrictionEnabled() const;
    // The cached entry of the node, or null; the entry stays valid and
    // unchanged for the life of the object.
    const Transitions* FindCached(const ME_NODE_KEY& key) const;
    static Transitions ComputeTransitions(const MENode* pNode, const std::set<MELink*>& ending,
                                          const std::set<MELink*>& starting);

    mutable CMMutex m_mtxCache;
    std::map<ME_NODE_KEY, Transitions> m_mapCache;
    LocalClock m_clock;
    const RCConfig* m_pConfig = nullptr;
};

// The process-wide rules, created on first use and never deleted while the
// process runs.
RCRules* GetSingleton4RCRules();
