/*
 * Collects the left and right boundary lines of a route link's lane links into a map keyed by lane
 * link, whole or cut at a start or destination. GetLaneGroup first turns a place into the key of
 * the nearest lane group. The route functions then walk the link's groups in order, comparing keys
 * to choose between skipping, cutting and copying whole. Cuts project the place onto each boundary
 * separately and pass the foot to FillBoundary, which appends the wanted points. The map is the
 * shared result, and an entry already in it is left untouched, so the order of the walk decides
 * which version of a repeated lane link survives.
 */
#include "MapView/RouteBoundaryCut.h"

#include <cstdio>
#include <string>

#include "Common/CMGeoCalc.h"
#include "Common/log/CMTracer.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"

namespace {

// Gives null both for a key the table lacks and for a null pointer stored under the key, so
// callers need one check for either case.
const MELaneLink* FindLane(const MELaneLayer::LaneLinkMap& laneLinks, const ME_LANE_LINK_KEY& key)
{
    const MELaneLayer::LaneLinkMap::const_iterator it = laneLinks.find(key);
    return it != laneLinks.end() ? it->second : nullptr;
}

// The shape of the group's first boundary line; null for a missing group
// and for a group without lines.
const CMLine* FirstBoundary(const MELaneBoundaryGroup* pGroup)
{
    // The order of the tests matters: front() may be called only on a non-empty list, and its
    // pointer is followed only after the null test.
    if (pGroup == nullptr || pGroup->GetLaneBoundaries().empty() || pGroup->GetLaneBoundaries().front() == nullptr)
        return nullptr;
    return &pGroup->GetLaneBoundaries().front()->GetShape();
}

// Writes that the lane link lacks its boundary on a side ("right" or
// "left"); nothing for a dummy lane link.
void ReportMissing(const MELaneLink& lane, const char* szSide)
{
    if (lane.IsDummy())
        return;
    const ME_LANE_LINK_KEY key = lane.GetKey();
    const GeoLineKey& link = key.m_stSectionKey.m_stLinkKey;
    std::fprintf(stderr, ">>>>>>>>> TAVRIN debug >>>>>>>> DrawRoute  Boundary %s none  %d-%d-%d-%d-%d  \n", szSide,
                 link.m_iTileId, link.m_usIndex, link.m_usOrdinal, key.m_stSectionKey.m_usLaneGroupId, key.m_ucIndex);
}

// The index is not checked here; the FillBoundary loops keep it between 0 and the last point.
void AddVertex(const CMLine& line, int i, CMLine& out)
{
    out.addPoint(line.getX(i), line.getY(i), line.getZ(i));
}

void AddPoint(const CMPoint& point, CMLine& out)
{
    out.addPoint(point.getX(), point.getY(), point.getZ());
}

// The lane link's two boundary lines whole. Lines are copied straight into
// a new entry (the first entry under a key stays).
void TakeWhole(const MELaneLayer::LaneLinkMap& laneLinks, const RCLaneInfo& lane, HMI_BOUNDARY_MAP& boundaries)
{
    const MELaneLink* pLane = FindLane(laneLinks, lane.m_stKey);
    if (pLane == nullptr)
        return;
    const CMLine* pRight = FirstBoundary(pLane->GetRightBoundaryGroup());
    const CMLine* pLeft = FirstBoundary(pLane->GetLeftBoundaryGroup());
    // Both sides are tested before returning, so a lane link lacking both is reported twice,
    // unlike in TakeCut.
    if (pRight == nullptr)
        ReportMissing(*pLane, "right");
    if (pLeft == nullptr)
        ReportMissing(*pLane, "left");
    // Leaving before try_emplace keeps half-filled entries out of the map: a lane link with one
    // side missing gets no entry at all.
    if (pRight == nullptr || pLeft == nullptr)
        return;
    const auto entry = boundaries.try_emplace(pLane->GetKey());
    if (entry.second)
    {
        entry.first->second.m_lineRight = *pRight;
        entry.first->second.m_lineLeft = *pLeft;
    }
}

// The lane link's two boundary lines, each cut by fill(shape, out side)
// into a new entry; the left side is not examined when the right one is
// missing.
template <class Fill>
void TakeCut(const MELaneLayer::LaneLinkMap& laneLinks, const RCLaneInfo& lane, const Fill& fill,
             HMI_BOUNDARY_MAP& boundaries)
{
    const MELaneLink* pLane = FindLane(laneLinks, lane.m_stKey);
    if (pLane == nullptr)
        return;
    const CMLine* pRight = FirstBoundary(pLane->GetRightBoundaryGroup());
    if (pRight == nullptr)
    {
        ReportMissing(*pLane, "right");
        return;
    }
    const CMLine* pLeft = FirstBoundary(pLane->GetLeftBoundaryGroup());
    if (pLeft == nullptr)
    {
        ReportMissing(*pLane, "left");
        return;
    }
    // The entry is made before the cut, so a cut that appends nothing still leaves the lane link
    // in the map, with an empty line on that side.
    const auto entry = boundaries.try_emplace(pLane->GetKey());
    if (entry.second)
    {
        // Filling is limited to new entries because FillBoundary appends; run on an existing
        // entry, it would join a second stretch onto the line already there.
        fill(*pRight, entry.first->second.m_lineRight);
        fill(*pLeft, entry.first->second.m_lineLeft);
    }
}

// The segment of the line nearest to the place and the foot on it (the
// place itself for a line of fewer than two points).
unsigned int FootOn(const CMLine& line, const CMPoint& place, CMPoint& foot)
{
    // Set before the call so that the foot holds a defined position even if the projection does
    // not write one.
    foot = place;
    return static_cast<unsigned int>(line.ProjectEx(place, foot));
}

void TakeGroupWhole(const MELaneLayer::LaneLinkMap& laneLinks, const RCLaneGroupInfo& group,
                    HMI_BOUNDARY_MAP& boundaries)
{
    for (const RCLaneInfo& lane : group.m_vecLaneInfo)
        TakeWhole(laneLinks, lane, boundaries);
}

// Every lane link of the group cut at one place: mode 0 keeps the part
// after the feet, mode 1 the part before them.
void TakeGroupCutAt(const MELaneLayer::LaneLinkMap& laneLinks, const RCLaneGroupInfo& group, const CMPoint& place,
                    signed char mode, HMI_BOUNDARY_MAP& boundaries)
{
    // Each boundary gets its own segment and foot, since the two sides of a lane may have
    // different point counts. The same place can fall on segment 1 of the right line and segment 3
    // of the left.
    const auto fill = [&place, mode](const CMLine& shape, CMLine& out) {
        CMPoint foot;
        const unsigned int s = FootOn(shape, place, foot);
        FillBoundary(shape, s, foot, out, mode);
    };
    for (const RCLaneInfo& lane : group.m_vecLaneInfo)
        TakeCut(laneLinks, lane, fill, boundaries);
}

// Every lane link of the group cut between two places.
void TakeGroupCutBetween(const MELaneLayer::LaneLinkMap& laneLinks, const RCLaneGroupInfo& group,
                         const CMPoint& startPoint, const CMPoint& destinationPoint, HMI_BOUNDARY_MAP& boundaries)
{
    // Both feet are found on the same shape, so the two segment numbers index one line and can be
    // compared in FillBoundary.
    const auto fill = [&startPoint, &destinationPoint](const CMLine& shape, CMLine& out) {
        CMPoint footA;
        CMPoint footB;
        const unsigned int sA = FootOn(shape, startPoint, footA);
        const unsigned int sB = FootOn(shape, destinationPoint, footB);
        FillBoundary(shape, sA, sB, footA, footB, out);
    };
    for (const RCLaneInfo& lane : group.m_vecLaneInfo)
        TakeCut(laneLinks, lane, fill, boundaries);
}

}  // namespace

// Scans the lanes of all groups and remembers the group of the best one so far. The distance is
// taken to centre lines, while the later cuts project onto the boundaries.
ME_LANE_SECTION_KEY GetLaneGroup(const MELaneLayer::LaneLinkMap& laneLinks, const CMPoint& point,
                                 const RCResultLink& routeLink)
{
    ME_LANE_SECTION_KEY result;
    double dBest = 2147483647.0;
    for (const RCLaneGroupInfo& group : routeLink.m_vecLaneGroup)
    {
        for (const RCLaneInfo& lane : group.m_vecLaneInfo)
        {
            const MELaneLink* pLane = FindLane(laneLinks, lane.m_stKey);
            // A centre line without a segment has no foot to measure to.
            if (pLane == nullptr || pLane->GetCenterLine().getNumPoints() < 2)
                continue;
            CMPoint foot;
            pLane->GetCenterLine().ProjectEx(point, foot);
            const double dDistance = CalcSphericalDistance(point, foot);
            // The strict comparison lets the earlier group keep a tie: with distances 4.0, 2.5 and
            // 2.5 metres, the second lane's group is returned.
            if (dDistance < dBest)
            {
                dBest = dDistance;
                result = group.m_stKey;
            }
        }
    }
    return result;
}

ME_LANE_SECTION_KEY GetLaneGroup(const DMMapScene& scene, const CMPoint& point, const RCResultLink& routeLink)
{
    return GetLaneGroup(scene.GetLaneLinks(), point, routeLink);
}

void FillBoundary(const CMLine& line, unsigned int s, const CMPoint& foot, CMLine& out, signed char mode)
{
    const unsigned long long n = static_cast<unsigned long long>(line.getNumPoints());
    // Widened to 64 bits before adding one. With a 32-bit unsigned int, s = 4294967295 would
    // otherwise wrap to 0 and the whole line would count as lying beyond the foot; here it becomes
    // 4294967296 and fails the test against n.
    const unsigned long long next = static_cast<unsigned long long>(s) + 1;
    if (mode == 0)
    {
        // For a line of 5 points, s = 1 gives the foot and points 2, 3, 4; s = 4 gives nothing,
        // not even the foot.
        if (next >= n)
            return;
        AddPoint(foot, out);
        for (unsigned long long i = next; i < n; ++i)
            AddVertex(line, static_cast<int>(i), out);
    }
    else if (mode == 1)
    {
        // For 5 points and s = 1 this gives points 0 and 1, then the foot. The test against n
        // stops an oversized s at the last point, and the foot is still appended after it.
        for (unsigned long long i = 0; i < next && i < n; ++i)
            AddVertex(line, static_cast<int>(i), out);
        AddPoint(foot, out);
    }
}

void FillBoundary(const CMLine& line, unsigned int sA, unsigned int sB, const CMPoint& footA, const CMPoint& footB,
                  CMLine& out)
{
    const unsigned long long n = static_cast<unsigned long long>(line.getNumPoints());
    const unsigned long long nextA = static_cast<unsigned long long>(sA) + 1;
    // Checked before anything is appended, so a rejected cut leaves the output as it was. For 5
    // points, sA may be at most 3 and sB at most 4.
    if (nextA >= n || sB >= n)
        return;
    AddPoint(footA, out);
    // With sA = 1 and sB = 3 the result is footA, points 2 and 3, footB. When sB is equal to or
    // less than sA the loop does not run and the two feet alone form the line, in the order start,
    // destination.
    for (unsigned long long i = nextA; i <= sB; ++i)
        AddVertex(line, static_cast<int>(i), out);
    AddPoint(footB, out);
}

void BuildSimuBoundary(const MELaneLayer::LaneLinkMap& laneLinks, const RCResultLink& routeLink,
                       HMI_BOUNDARY_MAP& boundaries)
{
    for (const RCLaneGroupInfo& group : routeLink.m_vecLaneGroup)
    {
        if (group.m_vecLaneInfo.empty())
        {
            // Opened and closed at once: the trace's two lines mark the group.
            CMTracer trace("error RCResultLink >>>> RCLaneGroupInfo >>>> vecLanes " +
                           std::to_string(group.m_vecLaneInfo.size()));
        }
        // Also reached for an empty group, where it has no lanes to visit and adds nothing.
        TakeGroupWhole(laneLinks, group, boundaries);
    }
}

void BuildSimuBoundary(const DMMapScene& scene, const RCResultLink& routeLink, HMI_BOUNDARY_MAP& boundaries)
{
    BuildSimuBoundary(scene.GetLaneLinks(), routeLink, boundaries);
}

void CutFirstRouteVectorHD(const MELaneLayer::LaneLinkMap& laneLinks, const CMPoint& startPoint,
                           const RCResultLink& routeLink, HMI_BOUNDARY_MAP& boundaries)
{
    // The key comes from one of this link's own groups unless no lane link gave a usable distance.
    // Then it is the default key, and the loop collects nothing if no group carries it.
    const ME_LANE_SECTION_KEY start = GetLaneGroup(laneLinks, startPoint, routeLink);
    bool bStarted = false;
    for (const RCLaneGroupInfo& group : routeLink.m_vecLaneGroup)
    {
        if (group.m_stKey == start)
        {
            bStarted = true;
            TakeGroupCutAt(laneLinks, group, startPoint, 0, boundaries);
        }
        else if (bStarted)
        {
            // Groups ahead of the start never get here, as the flag is set only on reaching the
            // start's group. Because that group is handled first, a lane link listed again later
            // keeps its cut lines.
            TakeGroupWhole(laneLinks, group, boundaries);
        }
    }
}

void CutFirstRouteVectorHD(const DMMapScene& scene, const CMPoint& startPoint, const RCResultLink& routeLink,
                           HMI_BOUNDARY_MAP& boundaries)
{
    CutFirstRouteVectorHD(scene.GetLaneLinks(), startPoint, routeLink, boundaries);
}

void CutLastRouteVectorHD(const MELaneLayer::LaneLinkMap& laneLinks, const CMPoint& destinationPoint,
                          const RCResultLink& routeLink, HMI_BOUNDARY_MAP& boundaries)
{
    const ME_LANE_SECTION_KEY destination = GetLaneGroup(laneLinks, destinationPoint, routeLink);
    for (const RCLaneGroupInfo& group : routeLink.m_vecLaneGroup)
    {
        if (group.m_stKey == destination)
        {
            TakeGroupCutAt(laneLinks, group, destinationPoint, 1, boundaries);
            // Stopping here leaves out the groups behind the destination. For groups A, B, C with
            // the destination in B, A is whole, B is cut and C is not visited.
            return;
        }
        TakeGroupWhole(laneLinks, group, boundaries);
    }
}

void CutLastRouteVectorHD(const DMMapScene& scene, const CMPoint& destinationPoint, const RCResultLink& routeLink,
                          HMI_BOUNDARY_MAP& boundaries)
{
    CutLastRouteVectorHD(scene.GetLaneLinks(), destinationPoint, routeLink, boundaries);
}

// Both keys are settled before the walk, which has two phases: skip up to the start's group, then
// collect until the destination's group ends it. With groups A, B, C, D, a start in B and a
// destination in D, B is cut, C is whole and D is cut.
void CutStartAndEenRouteVectorHD(const MELaneLayer::LaneLinkMap& laneLinks, const CMPoint& startPoint,
                                 const CMPoint& destinationPoint, const RCResultLink& routeLink,
                                 HMI_BOUNDARY_MAP& boundaries)
{
    const ME_LANE_SECTION_KEY start = GetLaneGroup(laneLinks, startPoint, routeLink);
    const ME_LANE_SECTION_KEY destination = GetLaneGroup(laneLinks, destinationPoint, routeLink);
    bool bStarted = false;
    for (const RCLaneGroupInfo& group : routeLink.m_vecLaneGroup)
    {
        if (!bStarted)
        {
            // A destination group ahead of the start's is skipped here like any other, so it
            // cannot end the walk early; with the start in C and the destination in A, C is cut
            // and D is taken whole.
            if (group.m_stKey != start)
                continue;
            bStarted = true;
            // One group holding both places needs a single cut with two feet. Two successive cuts
            // would not combine, since the entries made by the first would block the second and
            // the lines would run on past the destination.
            if (start == destination)
            {
                TakeGroupCutBetween(laneLinks, group, startPoint, destinationPoint, boundaries);
                return;
            }
            TakeGroupCutAt(laneLinks, group, startPoint, 0, boundaries);
        }
        else if (group.m_stKey == destination)
        {
            // Tested only once the start's group has been passed, so this group always differs
            // from the one cut at the start.
            TakeGroupCutAt(laneLinks, group, destinationPoint, 1, boundaries);
            return;
        }
        else
        {
            TakeGroupWhole(laneLinks, group, boundaries);
        }
    }
}

void CutStartAndEenRouteVectorHD(const DMMapScene& scene, const CMPoint& startPoint, const CMPoint& destinationPoint,
                                 const RCResultLink& routeLink, HMI_BOUNDARY_MAP& boundaries)
{
    CutStartAndEenRouteVectorHD(scene.GetLaneLinks(), startPoint, destinationPoint, routeLink, boundaries);
}
