/*
 * Finds the lane whose centre line runs nearest to the vehicle and writes it into a result that
 * link matching has already filled. LaneMatch first gathers lane sections, from the matched link
 * or, while a route is followed, from the links behind it, and then measures the centre lines
 * segment by segment. CalcLaneWidth supplies the width from the boundaries on both sides. Sections
 * gathered from neighbours stay in m_vecLaneSections between calls.
 */
#include <set>

#include "Common/CMGeoCalc.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMMapMatching.h"
#include "RouteCalculation/RCHaAStarAlg.h"

namespace {

// A lane centre line must pass nearer than this (metres).
constexpr double kLaneDis = 20.0;
// The width of a lane missing a boundary on one side (metres).
constexpr double kNoLaneWidth = 1000.0;

void Append(std::vector<MELaneSection*>& to, const std::vector<MELaneSection*>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// Metres from the position to the first line of the group, or -1 when the
// group or its first line is missing.
double DistanceToBoundary(const CMPoint& point, const MELaneBoundaryGroup* pGroup)
{
    if (pGroup == nullptr || pGroup->GetLaneBoundaries().empty() || pGroup->GetLaneBoundaries().front() == nullptr)
        return -1.0;
    CMPoint foot;
    pGroup->GetLaneBoundaries().front()->GetShape().Project(point, foot);
    return CalcSphericalDistance(point, foot);
}

}  // namespace

double MMMapMatching::CalcLaneWidth(const _MM_VEHICLE_POSITION& position, const MELaneLink* pLaneLink)
{
    if (pLaneLink == nullptr)
        return kNoLaneWidth;
    const double dRight = DistanceToBoundary(position.m_stPoint, pLaneLink->GetRightBoundaryGroup());
    const double dLeft = DistanceToBoundary(position.m_stPoint, pLaneLink->GetLeftBoundaryGroup());
    // The sum is the lane's width only while the position lies between the two lines. In a 3.5 m
    // lane, 1.5 + 2.0 gives 3.5; from 1 m outside the right line it is 1.0 + 4.5 = 5.5.
    return dRight >= 0.0 && dLeft >= 0.0 ? dRight + dLeft : kNoLaneWidth;
}

void MMMapMatching::LaneMatch(const _MM_VEHICLE_POSITION& position, MELink* pLink, _MM_MAP_MATCHING_RESULT& result)
{
    if (pLink == nullptr)
        return;
    // The route is read without locking here, because SearchLinkInCondition holds the read lock
    // around the call.
    const bool bFollowing = m_stRouteResult.IsExistRoute() && !m_bSelectPoint.load();
    std::vector<MELaneSection*> candidates;
    if (!pLink->GetPositiveLaneSections().empty())
    {
        if (bFollowing)
        {
            candidates = result.m_bDir ? pLink->GetPositiveLaneSections() : pLink->GetOppositeLaneSections();
        }
        else
        {
            candidates = pLink->GetPositiveLaneSections();
            Append(candidates, pLink->GetOppositeLaneSections());
        }
        m_vecLaneSections.clear();
    }
    else if (!bFollowing)
    {
        return;
    }
    else if (!m_vecLaneSections.empty())
    {
        // The kept list serves later links too, until one with positive sections of its own clears
        // it. It holds bare pointers into the scene, so MoveWorkerScene also clears it when the
        // window changes.
        candidates = m_vecLaneSections;
    }
    else
    {
        // The links behind the vehicle: those ending at the node it came
        // through (against the digitisation, those starting there).
        MENode* pNode = result.m_bDir ? pLink->GetStartNode() : pLink->GetEndNode();
        // A heading above 360 picks the second scene, the same one GetLinksInBox searches for such
        // a position.
        DMMapScene* pScene = position.m_fHeading > 360.0f ? m_pMapScene2 : m_pMapScene;
        std::set<MELink*> ins;
        std::set<MELink*> outs;
        std::set<MELink*> all;
        if (pScene != nullptr && pNode != nullptr)
            pScene->GetLinksConnectedOneNode(pNode, ins, outs, all);
        for (const MELink* pNeighbour : result.m_bDir ? ins : outs)
        {
            if (pNeighbour == nullptr)
                continue;
            // Without a previous match no direction of travel is known, so both sides are taken;
            // otherwise the previous result's direction picks the side.
            if (!m_stPreResult.m_stLinkKey.IsInit())
            {
                Append(candidates, pNeighbour->GetPositiveLaneSections());
                Append(candidates, pNeighbour->GetOppositeLaneSections());
            }
            else
            {
                Append(candidates, m_stPreResult.m_bDir ? pNeighbour->GetPositiveLaneSections()
                                                        : pNeighbour->GetOppositeLaneSections());
            }
        }
        // An empty list is not remembered as an answer: the next call finds it empty and asks the
        // scene again.
        m_vecLaneSections = candidates;
    }

    // One limit is shared by all candidates, so the nearest lane overall wins; of two equally near
    // lanes the first one stays.
    double dBest = kLaneDis;
    for (const MELaneSection* pSection : candidates)
    {
        if (pSection == nullptr)
            continue;
        const std::vector<MELaneLink*>& lanes = pSection->GetLaneLinks();
        for (std::size_t j = 0; j < lanes.size(); ++j)
        {
            const MELaneLink* pLane = lanes[j];
            if (pLane == nullptr)
                continue;
            // The width depends on the lane and not on the segment, so it is worked out once,
            // before the segment loop.
            const double dWidth = CalcLaneWidth(position, pLane);
            const CMLine& line = pLane->GetCenterLine();
            for (int i = 0; i + 1 < line.getNumPoints(); ++i)
            {
                OGRPoint a;
                OGRPoint b;
                line.getPoint(i, &a);
                line.getPoint(i + 1, &b);
                OGRPoint foot;
                double dPlanar = 0.0;
                ProjectPoint2Line(position.m_stPoint, a, b, foot, dPlanar);
                const double d = CalcSphericalDistance(position.m_stPoint, foot);
                RCHaAStarAlg::CalcAltitude(a, b, foot);
                // Written as a negation so that a distance that is no number is dropped as well.
                if (!(d < dBest))
                    continue;
                dBest = d;
                result.m_stLaneSectionKey = pSection->GetKey();
                result.m_stLaneLinkKey = pLane->GetKey();
                // The index is the place in the section's own lane list, with null entries
                // counted.
                result.m_iLaneIndex = static_cast<int>(j);
                result.m_dLaneWidth = dWidth;
                result.m_stLanePoint = CMPoint(foot);
                // Replaces the direction that MeasureLink derived from the heading; it is kept in
                // m_stPreResult and steers the next search among neighbours.
                result.m_bDir = pSection->GetPositiveLinkDirection();
            }
        }
    }
}
