/*
 * Tells the link searches whether they may go from the current link to a candidate. The candidate
 * itself is checked first, then, if restrictions are enabled, the simple rules of the junction
 * between the two, then the complex rules the candidate carries about the links already on the
 * path. A simple rule's bit mask is turned into a list of forbidden link pairs, which is kept per
 * junction under a mutex. A rule applies only when its terms cover motor vehicles and the present
 * minute, so the time is judged at the check and not stored as a result.
 */
#include "RouteCalculation/RCRules.h"

#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

#include "Common/CMSingleton.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "RouteCalculation/RCConfig.h"
#include "RouteCalculation/RCCrossNode.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCZEVRADataAccess.h"

namespace {

// NDS link types that are never routable.
constexpr int LINK_TYPE_PEDESTRIAN_ZONE = 8;
constexpr int LINK_TYPE_PEDESTRIAN = 9;
constexpr int PRIORITY_ROAD_CLASS_NOT_ROUTABLE = 10;

// Vehicle-type flags of a rule's terms.
constexpr unsigned char VEHICLE_MOTORIZED = 0x01;
constexpr unsigned char VEHICLE_INCLUSIVE = 0x80;

// Bits of a transition mask.
constexpr unsigned int MASK_BITS = 64;

bool SameLink(const GeoLineKey& a, int iTileId, unsigned short usIndex)
{
    // Only tile and index count; two keys that differ in nothing but the ordinal match.
    return a.m_iTileId == iTileId && a.m_usIndex == usIndex;
}

}  // namespace

// Depends on the link alone, not on turn, time or settings, which lets RCRouteGraph::Describe
// store the answer in a link's record.
bool RCRules::IsNeverRoutable(const MELink& link)
{
    return link.GetLinkType() == LINK_TYPE_PEDESTRIAN_ZONE || link.GetLinkType() == LINK_TYPE_PEDESTRIAN ||
           link.GetPriorityRoadClass() == PRIORITY_ROAD_CLASS_NOT_ROUTABLE ||
           link.GetTravelDirection() == TRAVEL_NONE;
}

RCRules::RCRules() : m_clock(&RCRules::SystemMinuteOfDay) {}

RCRules::~RCRules() = default;

bool RCRules::IsRestrictionEnabled() const
{
    const RCConfig* pConfig = m_pConfig != nullptr ? m_pConfig : GetRCConfig();
    return pConfig->GetRestrictionEnableFlag();
}

bool RCRules::IsRestrictedByRules(const RCCrossNode* pCandidate, const RCCrossNode* pCurrent, RCSearchDir eDir)
{
    if (pCandidate == nullptr || pCandidate->GetCurLink() == nullptr)
        return false;
    // Tested before the restriction switch is read, so such a link stays refused with restrictions
    // turned off.
    const bool bRestricted = IsNeverRoutable(*pCandidate->GetCurLink());
    if (bRestricted || !IsRestrictionEnabled())
        return bRestricted;
    if (pCurrent == nullptr)
        return false;

    // The junction between the two links.
    const MENode* pJunction = pCurrent->GetRCNode();
    Transitions computed;
    const Transitions* pTransitions = &computed;
    if (pJunction != nullptr && pJunction->GetTransitionAttr() != nullptr)
    {
        const Transitions* pCached = FindCached(pJunction->GetKey());
        if (pCached != nullptr)
        {
            pTransitions = pCached;
        }
        else if (pCurrent->GetMapDataAccess() != nullptr)
        {
            std::set<MELink*> ending;
            std::set<MELink*> starting;
            pCurrent->GetMapDataAccess()->GetConnectLinksOfNode(pJunction, ending, starting);
            computed = GetNodeTopoProhibited(pJunction, ending, starting);
        }
    }
    return IsSimpleTurnRestriction(pCandidate, pCurrent, *pTransitions, eDir) ||
           IsComplexTurnRestriction(pCandidate, pCurrent, eDir);
}

const RCRules::Transitions* RCRules::FindCached(const ME_NODE_KEY& key) const
{
    CMAutoMutex guard(m_mtxCache);
    const auto it = m_mapCache.find(key);
    // The pointer is used after the mutex is released. That works because map entries do not move
    // when others are added; code that erases or changes an entry would break it.
    return it == m_mapCache.end() ? nullptr : &it->second;
}

RCRules::Transitions RCRules::GetNodeTopoProhibited(const MENode* pNode, const std::set<MELink*>& ending,
                                                    const std::set<MELink*>& starting)
{
    if (pNode == nullptr)
        return Transitions();
    if (const Transitions* pCached = FindCached(pNode->GetKey()))
        return *pCached;
    // A node without rules is answered here and not cached; a node whose rules forbid nothing is
    // cached with an empty list.
    if (pNode->GetTransitionAttr() == nullptr)
        return Transitions();
    Transitions transitions = ComputeTransitions(pNode, ending, starting);
    CMAutoMutex guard(m_mtxCache);
    // Another thread may have cached the node meanwhile: the first entry
    // stays (both were computed from the same junction).
    return m_mapCache.emplace(pNode->GetKey(), std::move(transitions)).first->second;
}

RCRules::Transitions RCRules::ComputeTransitions(const MENode* pNode, const std::set<MELink*>& ending,
                                                 const std::set<MELink*>& starting)
{
    // The links around the junction by the bearing in which they leave it
    // (degrees clockwise from north); of links leaving in the same bearing
    // the first entered stays, links ending here first.
    std::map<float, const MELink*> byBearing;
    // The end angle points into the junction, so half a turn is added to get the bearing away from
    // it: 90 becomes 270, and 200 becomes 380, which fmod brings back to 20.
    for (const MELink* pLink : ending)
    {
        if (pLink != nullptr)
            byBearing.emplace(std::fmod(pLink->GetEndAngle() + 180.0f, 360.0f), pLink);
    }
    for (const MELink* pLink : starting)
    {
        if (pLink != nullptr)
            byBearing.emplace(pLink->GetStartAngle(), pLink);
    }
    std::vector<GeoLineKey> keys;
    for (const auto& entry : byBearing)
        keys.push_back(entry.second->GetKey());

    Transitions transitions;
    for (const RULESimple& rule : pNode->GetTransitionAttr()->GetRuleSimpleVec())
    {
        // Bit i * n + j allows link i into link j. A mask holds the moves of
        // at most eight links; moves past bit 63 count as allowed.
        unsigned int c = 0;
        for (const GeoLineKey& from : keys)
        {
            for (const GeoLineKey& to : keys)
            {
                // A cleared bit forbids the move. With three links by rising bearing, link 1 into
                // link 2 is bit 1 * 3 + 2 = 5. With nine links, link 7 into link 1 is bit 64; the
                // bound check comes first because shifting a 64-bit mask that far is undefined.
                if (c < MASK_BITS && ((rule.m_ullMask >> c) & 1ull) == 0)
                    transitions.emplace(from, MELinkProhibited{to, rule.m_stTerms});
                ++c;
            }
        }
    }
    return transitions;
}

bool RCRules::IsSimpleTurnRestriction(const RCCrossNode* pCandidate, const RCCrossNode* pCurrent,
                                      const Transitions& transitions, RCSearchDir eDir) const
{
    // A backward search grows from the destination, so the candidate is driven before the current
    // link and the pair is swapped.
    if (eDir == RC_SEARCH_BACKWARD)
        return IsPathProhibited(pCandidate, pCurrent, transitions);
    return IsPathProhibited(pCurrent, pCandidate, transitions);
}

bool RCRules::IsPathProhibited(const RCCrossNode* pFrom, const RCCrossNode* pTo, const Transitions& transitions) const
{
    if (transitions.empty() || pFrom == nullptr || pTo == nullptr)
        return false;
    const GeoLineKey to = pTo->GetCurLinkKey().m_stKey;
    const auto range = transitions.equal_range(pFrom->GetCurLinkKey().m_stKey);
    for (auto it = range.first; it != range.second; ++it)
    {
        const MELinkProhibited& prohibited = it->second;
        if (SameLink(prohibited.m_stToLinkKey, to.m_iTileId, to.m_usIndex) &&
            IsMotorVehicleRestricted(prohibited.m_stTerms) && IsCurTimeRestricted(prohibited.m_stTerms))
            return true;
    }
    return false;
}

bool RCRules::IsComplexTurnRestriction(const RCCrossNode* pCandidate, const RCCrossNode* pCurrent,
                                       RCSearchDir eDir) const
{
    return IsComplexTurnRestricted(pCandidate, pCurrent, eDir);
}

bool RCRules::IsComplexTurnRestricted(const RCCrossNode* pCandidate, const RCCrossNode* pCurrent, RCSearchDir) const
{
    if (pCandidate == nullptr || pCandidate->GetRuleComplexVec().empty())
        return false;
    for (const RULEComplex& rule : pCandidate->GetRuleComplexVec())
    {
        // Without this an empty list would count as matched and forbid the candidate whenever the
        // rule's terms apply.
        if (rule.m_vecToLinks.empty())
            continue;
        // Entry k against the k-th node back from current (entry 0: current).
        const RCBaseNode* pNode = pCurrent;
        bool bMatched = true;
        for (const RULEComplexToLinks& link : rule.m_vecToLinks)
        {
            // If the walk reaches a null node before the rule's list ends, the cast gives null as
            // well and the rule does not match. A rule listing B, then A needs the current node on
            // B and the next one back on A.
            const RCCrossNode* pCross = dynamic_cast<const RCCrossNode*>(pNode);
            if (pCross == nullptr || !SameLink(pCross->GetCurLinkKey().m_stKey, link.m_iTileId, link.m_usLinkId))
            {
                bMatched = false;
                break;
            }
            pNode = pCross->GetForwardRCNode();
        }
        if (bMatched && IsMotorVehicleRestricted(rule.m_stTerms) && IsCurTimeRestricted(rule.m_stTerms))
            return true;
    }
    return false;
}

bool RCRules::IsMotorVehicleRestricted(const RULETerms& terms)
{
    // Both bits are required: 0x81 restricts, while 0x01 or 0x80 alone does not.
    return (terms.m_ucVehicleTypes & VEHICLE_MOTORIZED) != 0 && (terms.m_ucVehicleTypes & VEHICLE_INCLUSIVE) != 0;
}

bool RCRules::IsCurTimeRestricted(const RULETerms& terms) const
{
    if (terms.m_ucTimeInclusive == 0)
        return false;
    return IsTimeInRange(terms, m_clock ? m_clock() : SystemMinuteOfDay());
}

bool RCRules::IsTimeInRange(const RULETerms& terms, int iMinuteOfDay)
{
    // A negative minute means the clock failed, and then no time rule applies.
    if (terms.m_ucTimeInclusive == 0 || iMinuteOfDay < 0)
        return false;
    // Minutes since midnight, with the end left out: 7:00 to 9:00 is 420 to 540, and 540 itself is
    // free. A rule from 22:30 to 6:00 has start 1350 above end 360, so 1400 and 100 match while
    // 720 does not.
    const int start = terms.m_ucStartHour * 60 + terms.m_ucStartMinute;
    const int end = terms.m_ucEndHour * 60 + terms.m_ucEndMinute;
    if (start <= end)
        return start <= iMinuteOfDay && iMinuteOfDay < end;
    // Over midnight.
    return iMinuteOfDay >= start || iMinuteOfDay < end;
}

void RCRules::SetLocalClock(const LocalClock& clock)
{
    m_clock = clock;
}

std::size_t RCRules::GetCachedNodeCount() const
{
    CMAutoMutex guard(m_mtxCache);
    return m_mapCache.size();
}

int RCRules::SystemMinuteOfDay()
{
    const std::time_t now = std::time(nullptr);
    // localtime_r writes into this variable and not into a buffer shared between threads.
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return -1;
    return local.tm_hour * 60 + local.tm_min;
}

RCRules* GetSingleton4RCRules()
{
    return CMSingleton<RCRules>::GetSingletonInstance();
}
