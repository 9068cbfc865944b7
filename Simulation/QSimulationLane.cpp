// Lane-level driving: the route's lane links joined into one path, with a
// cubic Bézier curve where the route changes lanes inside a lane group, and
// the vehicle stepping along that path.
#include "Common/CMGeoCalc.h"
#include "MapEngine/MELaneLink.h"
#include "MapView/Bezier.h"
#include "MapView/RouteBoundaryCut.h"
#include "Common/SimDataPointStore.h"
#include "Simulation/QSimulation.h"

namespace {

CMPoint Vertex(const CMLine& line, int i)
{
    return CMPoint(line.getX(i), line.getY(i), line.getZ(i));
}

// Metres along the line from vertex from to vertex to (to > from).
double LineLength(const CMLine& line, int from, int to)
{
    // Stays 0 when to is not past from, and a to beyond the last vertex stops at that vertex.
    // CalcBezier relies on the 0 when a place already lies at the end of a lane.
    double dSum = 0;
    for (int i = from; i < to && i + 1 < line.getNumPoints(); ++i)
        dSum += CalcSphericalDistance(Vertex(line, i), Vertex(line, i + 1));
    return dSum;
}

constexpr double kLongChange = 50.0;  // metres: lane changes of at least this length use fixed handles
// The float 0.4 widened to double, so very slightly above 0.4. Times the length of the change it
// gives the handle length: 30 m gives about 12 m, and from 50 m upwards it stays at about 20 m.
const double kHandleFactor = static_cast<double>(0.4f);

}  // namespace

// The path buffer and the global store receive the same points in the same order, so new path code
// should append through here. CalcNextPointHD empties only the global store at the end of the
// drive.
void QSimulation::AppendPathPoint(const CMPoint& point)
{
    m_stLaneData.m_vecShapePointBuf.push_back(point);
    g_SimDataPoints.Append(point);
}

// Null stands for an unknown key, an empty table entry or a centre line with fewer than two
// vertices. Callers lean on the last case: they read vertices 0, 1, n - 2 and n - 1 without a
// check of their own.
MELaneLink* QSimulation::LaneLink(const ME_LANE_LINK_KEY& key) const
{
    const MELaneLayer::LaneLinkMap& lanes = GetLaneLinkTable();
    const auto it = lanes.find(key);
    if (it == lanes.end() || it->second == nullptr || it->second->GetCenterLine().getNumPoints() < 2)
        return nullptr;
    return it->second;
}

// Adds the whole centre line. The lane is looked up before anything is appended, so a false return
// leaves the path as it was and the same piece can be tried again by a later build.
bool QSimulation::FindLaneLink(ME_LANE_LINK_KEY key)
{
    MELaneLink* pLane = LaneLink(key);
    if (pLane == nullptr)
        return false;
    const CMLine& line = pLane->GetCenterLine();
    for (int i = 0; i < line.getNumPoints(); ++i)
        AppendPathPoint(Vertex(line, i));
    return true;
}

// Adds the part of one lane after p (kind 0) or before p (other kinds). k is taken as the vertex
// just before p. With 5 vertices and k = 1, kind 0 gives p, 2, 3, 4 and the other kind gives 0, 1,
// p.
bool QSimulation::FindLaneLink(ME_LANE_LINK_KEY key, unsigned int k, CMPoint& p, int kind)
{
    MELaneLink* pLane = LaneLink(key);
    if (pLane == nullptr)
        return false;
    const CMLine& line = pLane->GetCenterLine();
    const int n = line.getNumPoints();
    if (kind == 0)
    {
        AppendPathPoint(p);
        for (int i = static_cast<int>(k) + 1; i < n; ++i)
            AppendPathPoint(Vertex(line, i));
    }
    else
    {
        for (int i = 0; i <= static_cast<int>(k) && i < n; ++i)
            AppendPathPoint(Vertex(line, i));
        AppendPathPoint(p);
    }
    return true;
}

// Adds the stretch between two places on the same lane. k1 = 1 and k2 = 3 give p1, 2, 3, p2; when
// k2 is not above k1 the loop adds nothing and the path gets just p1 and p2.
bool QSimulation::FindLaneLink(ME_LANE_LINK_KEY key, unsigned int k1, CMPoint& p1, unsigned int k2, CMPoint& p2)
{
    MELaneLink* pLane = LaneLink(key);
    if (pLane == nullptr)
        return false;
    const CMLine& line = pLane->GetCenterLine();
    AppendPathPoint(p1);
    for (int i = static_cast<int>(k1) + 1; i <= static_cast<int>(k2) && i < line.getNumPoints(); ++i)
        AppendPathPoint(Vertex(line, i));
    AppendPathPoint(p2);
    return true;
}

// Returns the last vertex that can be reached from iFirst without going over dLimit metres. With
// vertices every 20 m and a limit of 50, the sum passes the limit at 60, so the result is vertex
// 2. A first segment longer than the limit gives iFirst itself, and a line that is too short gives
// its last vertex.
int QSimulation::FindLaneLinkLengthIndex(MELaneLink* pLink, double dLimit, int iFirst)
{
    const CMLine& line = pLink->GetCenterLine();
    const int n = line.getNumPoints();
    double dSum = 0;
    for (int i = iFirst < 0 ? 0 : iFirst; i + 1 < n; ++i)
    {
        dSum += CalcSphericalDistance(Vertex(line, i), Vertex(line, i + 1));
        if (dSum > dLimit)
            return i;
    }
    return n - 1;
}

// Keeps x and y and takes only the altitude from the lane's centre line, so a curve point between
// two lanes stays where the curve put it but lies at road height.
CMPoint QSimulation::CalcAlt(CMPoint& point, MELaneLink* pLink)
{
    CMPoint foot = point;
    CalcAltitude(pLink->GetCenterLine(), point, foot);
    return CMPoint(point.getX(), point.getY(), foot.getZ());
}

// Appends the curve that leaves p0 towards q0 and arrives at p3 coming from q3. q0 and q3 only
// give directions, so they must differ from p0 and p3 for the handles to follow the lanes. p3 and
// q3 are passed by value because a long change replaces them.
void QSimulation::AppendBezier(const MELaneLink& a, const MELaneLink& b, const CMPoint& p0, const CMPoint& q0,
                               CMPoint p3, CMPoint q3, double dLength, unsigned int uiFirst, int& j)
{
    double dHandle = kHandleFactor * dLength;
    // A j of -1 tells the caller that the curve runs right up to the p3 it passed in, so no
    // vertices of lane b have to follow.
    j = -1;
    MELaneLink* pB = const_cast<MELaneLink*>(&b);
    MELaneLink* pA = const_cast<MELaneLink*>(&a);
    if (dLength >= kLongChange)
    {
        dHandle = kHandleFactor * kLongChange;
        const CMLine& lineB = b.GetCenterLine();
        // A long change ends early: the curve aims at the last vertex of lane b within 50 m of
        // vertex uiFirst, and j tells the caller where to go on along the lane.
        j = FindLaneLinkLengthIndex(pB, kLongChange, static_cast<int>(uiFirst));
        if (j <= 0)
        {
            j = 0;
            p3 = Vertex(lineB, 1);
            q3 = Vertex(lineB, 0);
        }
        else
        {
            p3 = Vertex(lineB, j);
            q3 = Vertex(lineB, j - 1);
        }
    }
    // The first handle points forward along lane a and the second points back along lane b, so the
    // curve joins both lanes without a kink.
    const CMPoint p1 = GetNextPoint(p0, CalcAngle(p0, q0), dHandle);
    const CMPoint p2 = GetNextPoint(p3, CalcAngle(p3, q3), dHandle);
    std::vector<CMPoint> samples;
    CreateBezier({p0, p1, p2, p3}, samples, 20);
    int iAppended = 0;
    // The samples are read from back to front, so the last one enters the path first. The first 11
    // points appended take their altitude from lane a and the others from lane b.
    for (auto it = samples.rbegin(); it != samples.rend(); ++it, ++iAppended)
    {
        CMPoint sample = *it;
        AppendPathPoint(CalcAlt(sample, iAppended < 11 ? pA : pB));
    }
}

// Only the first and last lanes of the group shape the curve; lanes crossed in between are not
// looked up. When this returns false, pA or pB may be null and must not be used.
bool QSimulation::LaneChangeEnds(const std::vector<RCLaneInfo>& lanes, MELaneLink*& pA, MELaneLink*& pB) const
{
    if (lanes.size() < 2)
        return false;
    pA = LaneLink(lanes.front().m_stKey);
    pB = LaneLink(lanes.back().m_stKey);
    return pA != nullptr && pB != nullptr;
}

// Changes lanes over the whole group, from the start of the first lane to the end of the last. The
// length of the first lane decides between a curve over the full distance and a shorter one
// followed by the rest of the last lane.
bool QSimulation::CalcBezier(std::vector<RCLaneInfo>& lanes)
{
    MELaneLink* pA = nullptr;
    MELaneLink* pB = nullptr;
    if (!LaneChangeEnds(lanes, pA, pB))
        return false;
    const CMLine& lineA = pA->GetCenterLine();
    const CMLine& lineB = pB->GetCenterLine();
    const int nB = lineB.getNumPoints();
    int j = -1;
    AppendBezier(*pA, *pB, Vertex(lineA, 0), Vertex(lineA, 1), Vertex(lineB, nB - 1), Vertex(lineB, nB - 2),
                 pA->GetLength(), 0, j);
    // With j = -1 the loop does not run, as the curve has already reached the end of lane B.
    for (int i = j; i >= 0 && i < nB; ++i)
        AppendPathPoint(Vertex(lineB, i));
    return true;
}

// Changes lanes in a group that holds one of the leg's places. For kind 0, p lies on the first
// lane and the piece runs from p to the end of the last lane; otherwise p lies on the last lane
// and the piece runs from the start of the first lane to p.
bool QSimulation::CalcBezier(std::vector<RCLaneInfo>& lanes, unsigned int k, CMPoint& p, int kind)
{
    MELaneLink* pA = nullptr;
    MELaneLink* pB = nullptr;
    if (!LaneChangeEnds(lanes, pA, pB))
        return false;
    const CMLine& lineA = pA->GetCenterLine();
    const CMLine& lineB = pB->GetCenterLine();
    const int nA = lineA.getNumPoints();
    const int nB = lineB.getNumPoints();
    const int ik = static_cast<int>(k);
    int j = -1;
    if (kind == 0)
    {
        const int iNext = ik + 1 < nA ? ik + 1 : nA - 1;
        const CMPoint q0 = Vertex(lineA, iNext);
        // What is left of lane A after p decides how long the change is. With vertices every 30 m
        // up to 90 m and p 10 m along, that is 20 + 60 = 80 m, a long change.
        const double dLength = CalcSphericalDistance(p, q0) + LineLength(lineA, iNext, nA - 1);
        AppendBezier(*pA, *pB, p, q0, Vertex(lineB, nB - 1), Vertex(lineB, nB - 2), dLength, 0, j);
        for (int i = j; i >= 0 && i < nB; ++i)
            AppendPathPoint(Vertex(lineB, i));
    }
    else
    {
        const int iK = ik < nB ? ik : nB - 1;
        const CMPoint q3 = Vertex(lineB, iK);
        const double dLength = LineLength(lineB, 0, iK) + CalcSphericalDistance(q3, p);
        AppendBezier(*pA, *pB, Vertex(lineA, 0), Vertex(lineA, 1), p, q3, dLength, 0, j);
        // With j = -1 the curve already ends on p. Otherwise it stopped at vertex j, and the
        // vertices up to iK and then p complete the piece.
        if (j > 0 && j < iK)
        {
            for (int i = j; i <= iK; ++i)
                AppendPathPoint(Vertex(lineB, i));
            AppendPathPoint(p);
        }
    }
    return true;
}

// Changes lanes in a group that holds both start and destination. The straight distance from p1 to
// p2 decides whether the change is long, since both ends are cut.
bool QSimulation::CalcBezier(std::vector<RCLaneInfo>& lanes, unsigned int k1, CMPoint& p1, unsigned int k2,
                             CMPoint& p2)
{
    MELaneLink* pA = nullptr;
    MELaneLink* pB = nullptr;
    if (!LaneChangeEnds(lanes, pA, pB))
        return false;
    const CMLine& lineA = pA->GetCenterLine();
    const CMLine& lineB = pB->GetCenterLine();
    const int nA = lineA.getNumPoints();
    const int nB = lineB.getNumPoints();
    const int iNext = static_cast<int>(k1) + 1 < nA ? static_cast<int>(k1) + 1 : nA - 1;
    const int iK2 = static_cast<int>(k2) < nB ? static_cast<int>(k2) : nB - 1;
    int j = -1;
    AppendBezier(*pA, *pB, p1, Vertex(lineA, iNext), p2, Vertex(lineB, iK2), CalcSphericalDistance(p1, p2), k1, j);
    if (j > 0 && j < iK2)
    {
        for (int i = j; i <= iK2; ++i)
            AppendPathPoint(Vertex(lineB, i));
        AppendPathPoint(p2);
    }
    return true;
}

// Tells whether the next piece of the link is already in the path from an earlier build, and
// counts it as passed. With m_uiResumeSkip = 2 the first two pieces are skipped and the third is
// built.
bool QSimulation::SkipPiece()
{
    if (m_uiPiecesOnLink < m_uiResumeSkip)
    {
        ++m_uiPiecesOnLink;
        return true;
    }
    return false;
}

bool QSimulation::AppendLaneGroup(RCLaneGroupInfo& group)
{
    // Empty groups return before SkipPiece and are not counted. A resumed build must count the
    // same way as the one that stopped, or it would repeat or lose a piece.
    if (group.m_vecLaneInfo.empty())
        return true;
    if (SkipPiece())
        return true;
    const bool bDone =
        group.m_vecLaneInfo.size() == 1 ? FindLaneLink(group.m_vecLaneInfo.front().m_stKey) : CalcBezier(group.m_vecLaneInfo);
    // Only a finished piece counts, so a group that failed is the first one built on resuming.
    if (bDone)
        ++m_uiPiecesOnLink;
    return bDone;
}

// Adds the group that holds a start (kind 0) or a destination (other kinds), cut at the foot of
// the place on its lane.
bool QSimulation::AppendPlacePiece(RCLaneGroupInfo& group, const CMPoint& place, int kind)
{
    std::vector<RCLaneInfo>& lanes = group.m_vecLaneInfo;
    if (lanes.empty() || SkipPiece())
        return true;
    // A start lies on the first lane, a destination on the last.
    const ME_LANE_LINK_KEY key = kind == 0 ? lanes.front().m_stKey : lanes.back().m_stKey;
    MELaneLink* pLane = LaneLink(key);
    if (pLane == nullptr)
        return false;
    CMPoint p = place;
    const unsigned int k = static_cast<unsigned int>(pLane->GetCenterLine().ProjectEx(place, p));
    // What the piece itself returns does not change the outcome.
    if (lanes.size() == 1)
        FindLaneLink(key, k, p, kind);
    else
        CalcBezier(lanes, k, p, kind);
    ++m_uiPiecesOnLink;
    return true;
}

// Groups before the one holding the start are left out, and those after it are added whole. If no
// group of the link matches, nothing is added and the result is still true.
bool QSimulation::CalcStartPosition(RCResultLink* pLink, CMPoint& start)
{
    const ME_LANE_SECTION_KEY g = GetLaneGroup(GetLaneLinkTable(), start, *pLink);
    bool bFound = false;
    for (RCLaneGroupInfo& group : pLink->m_vecLaneGroup)
    {
        if (!bFound)
        {
            if (!(group.m_stKey == g))
                continue;
            bFound = true;
            if (!AppendPlacePiece(group, start, 0))
                return false;
        }
        else if (!AppendLaneGroup(group))
        {
            return false;
        }
    }
    return true;
}

// Groups before the destination's are added whole, and those behind it are dropped by the early
// return. If no group matches, the whole link is added.
bool QSimulation::CalcEndPosition(RCResultLink* pLink, CMPoint& dest)
{
    const ME_LANE_SECTION_KEY g = GetLaneGroup(GetLaneLinkTable(), dest, *pLink);
    for (RCLaneGroupInfo& group : pLink->m_vecLaneGroup)
    {
        if (!(group.m_stKey == g))
        {
            if (!AppendLaneGroup(group))
                return false;
            continue;
        }
        return AppendPlacePiece(group, dest, 1);
    }
    return true;
}

// Handles a leg that lies on a single link, so the path has to be cut at both ends.
bool QSimulation::CalcSameLinkPosition(RCResultLink* pLink, CMPoint& start, CMPoint& dest)
{
    const ME_LANE_SECTION_KEY gs = GetLaneGroup(GetLaneLinkTable(), start, *pLink);
    const ME_LANE_SECTION_KEY gd = GetLaneGroup(GetLaneLinkTable(), dest, *pLink);
    bool bStarted = false;
    for (RCLaneGroupInfo& group : pLink->m_vecLaneGroup)
    {
        std::vector<RCLaneInfo>& lanes = group.m_vecLaneInfo;
        if (!bStarted)
        {
            if (!(group.m_stKey == gs))
                continue;
            // Both places in one group make a single piece with two cuts; building a start piece
            // and an end piece would drive the group twice.
            if (gs == gd)
            {
                if (lanes.empty() || SkipPiece())
                    return true;
                MELaneLink* pA = LaneLink(lanes.front().m_stKey);
                MELaneLink* pB = LaneLink(lanes.back().m_stKey);
                if (pA == nullptr || pB == nullptr)
                    return false;
                CMPoint p1 = start;
                CMPoint p2 = dest;
                const unsigned int k1 = static_cast<unsigned int>(pA->GetCenterLine().ProjectEx(start, p1));
                const unsigned int k2 = static_cast<unsigned int>(pB->GetCenterLine().ProjectEx(dest, p2));
                if (lanes.size() == 1)
                    FindLaneLink(lanes.front().m_stKey, k1, p1, k2, p2);
                else
                    CalcBezier(lanes, k1, p1, k2, p2);
                ++m_uiPiecesOnLink;
                return true;
            }
            bStarted = true;
            if (!AppendPlacePiece(group, start, 0))
                return false;
            continue;
        }
        if (group.m_stKey == gd)
            return AppendPlacePiece(group, dest, 1);
        if (!AppendLaneGroup(group))
            return false;
    }
    return true;
}

// The stored key marks the build as unfinished: CalcNextPointHD sees it and calls LoadSimluDataHD
// again.
void QSimulation::SaveLastRCLink(RCResultLink* pLink)
{
    m_stLaneData.m_linkKey = pLink->m_stKey.m_stKey;
    m_stLaneData.m_bDirection = pLink->m_stKey.m_bDir ? 1 : 0;
}

// Builds the path leg by leg, where leg i runs from place i to place i + 1. It only appends and
// does not clear the path, so a call that neither resumes nor starts from an empty path would add
// the route twice. Stopping at a missing lane still returns true; false means there is no route.
bool QSimulation::LoadSimluDataHD()
{
    if (m_stSimuData.m_vecShapePointBuf.empty())
        m_stSimuData.m_vecShapePointBuf.resize(2);
    if (!m_stRoute.IsExistRoute())
        return false;

    // A build that stopped at a missing lane link resumes at that route link,
    // passing over the pieces it had already appended there.
    const bool bResume = m_stLaneData.m_linkKey.IsInit();
    for (std::size_t uiLeg = 0; uiLeg < m_stRoute.m_vecResult.size(); ++uiLeg)
    {
        RCResult* pLeg = m_stRoute.m_vecResult[uiLeg];
        if (pLeg == nullptr || (bResume && uiLeg < m_uiResumeLeg))
            continue;
        CMPoint start = uiLeg < m_stRoute.m_vecPlace.size() ? m_stRoute.m_vecPlace[uiLeg].m_stPoint : CMPoint();
        CMPoint dest =
            uiLeg + 1 < m_stRoute.m_vecPlace.size() ? m_stRoute.m_vecPlace[uiLeg + 1].m_stPoint : CMPoint();
        for (std::size_t uiLink = 0; uiLink < pLeg->m_vecLink.size(); ++uiLink)
        {
            RCResultLink* pLink = pLeg->m_vecLink[uiLink];
            if (pLink == nullptr)
                continue;
            const bool bResumeHere = bResume && uiLeg == m_uiResumeLeg && uiLink == m_uiResumeLink;
            if (bResume && uiLeg == m_uiResumeLeg && uiLink < m_uiResumeLink)
                continue;
            // The skip count belongs to the link where the build stopped. Kept for later links, it
            // would drop their first pieces.
            if (!bResumeHere)
                m_uiResumeSkip = 0;
            m_uiPiecesOnLink = 0;
            bool bDone = true;
            // The single-link case must come first, because that link is both first and last and
            // would otherwise be cut only at the start.
            if (pLeg->m_vecLink.size() == 1)
                bDone = CalcSameLinkPosition(pLink, start, dest);
            else if (uiLink == 0)
                bDone = CalcStartPosition(pLink, start);
            else if (uiLink + 1 == pLeg->m_vecLink.size())
                bDone = CalcEndPosition(pLink, dest);
            else
            {
                for (RCLaneGroupInfo& group : pLink->m_vecLaneGroup)
                {
                    if (!AppendLaneGroup(group))
                    {
                        bDone = false;
                        break;
                    }
                }
            }
            if (!bDone)
            {
                // The pieces finished so far become the skip count. If the third of four groups
                // fails, 2 is saved and the next build goes straight to the third.
                SaveLastRCLink(pLink);
                m_uiResumeLeg = uiLeg;
                m_uiResumeLink = uiLink;
                m_uiResumeSkip = m_uiPiecesOnLink;
                return true;
            }
        }
    }
    // The whole route is built: nothing left to resume.
    m_stLaneData.m_linkKey = GeoLineKey();
    m_stLaneData.m_bDirection = 1;
    m_uiResumeLeg = 0;
    m_uiResumeLink = 0;
    m_uiResumeSkip = 0;
    return true;
}

// Finds the path segment nearest to point; on a tie the earlier one wins. travelled and remaining
// are whole centimetres, cut off rather than rounded, so 12.345 m becomes 1234. With fewer than
// two points the result is 0, both distances are 0 and foot is left alone.
int QSimulation::ProjectEx(std::vector<CMPoint>& points, CMPoint& point, CMPoint& foot, int& travelled,
                           int& remaining)
{
    int iIndex = 0;
    double dBest = 2147483647.0;
    travelled = 0;
    remaining = 0;
    for (std::size_t s = 0; s + 1 < points.size(); ++s)
    {
        CMPoint q;
        double d = 0;
        ProjectPoint2Line(point, points[s], points[s + 1], q, d);
        if (d < dBest)
        {
            dBest = d;
            iIndex = static_cast<int>(s);
            foot = q;
            travelled = static_cast<int>(100.0 * CalcSphericalDistance(points[s], q));
            remaining = static_cast<int>(100.0 * CalcSphericalDistance(q, points[s + 1]));
        }
    }
    return iIndex;
}

bool QSimulation::FindLaneRouteResult(CMPoint& point, int& index)
{
    CMPoint foot = point;
    int iTravelled = 0;
    int iRemaining = 0;
    index = ProjectEx(m_stLaneData.m_vecShapePointBuf, point, foot, iTravelled, iRemaining);
    // Keeping both distances lets CalcNextPointHD go on from the foot instead of from the start of
    // the segment.
    m_iLaneSegTravelled = iTravelled;
    m_iLaneSegRemaining = iRemaining;
    return true;
}

// Moves the vehicle step centimetres along the path. It returns 0 while driving and 1 when the
// path is used up, empty or has a single point.
int QSimulation::CalcNextPointHD(int step)
{
    // An unfinished build is tried again on each step, so the path can grow while the vehicle is
    // driving.
    if (m_stLaneData.m_linkKey.IsInit())
        LoadSimluDataHD();
    int i = m_iLaneSegIndex;
    if (m_bRelocate)
    {
        if (m_stLaneData.m_vecShapePointBuf.empty())
            LoadSimluDataHD();
        CMPoint current = m_stSimuData.m_vecShapePointBuf.empty() ? CMPoint() : m_stSimuData.m_vecShapePointBuf[0];
        FindLaneRouteResult(current, i);
        m_iLaneSegIndex = i;
        m_bRelocate = false;
    }
    std::vector<CMPoint>& path = m_stLaneData.m_vecShapePointBuf;
    const int iCount = static_cast<int>(path.size());
    if (i >= iCount - 1)
        return 1;
    if (m_stSimuData.m_vecShapePointBuf.size() < 2)
        m_stSimuData.m_vecShapePointBuf.resize(2);

    bool bNewSegment = false;
    for (int j = i; j + 1 < iCount; ++j)
    {
        // Pieces can meet in the same point. Such a segment has no length and no direction, so it
        // is passed over without using up any of the step.
        if (path[j].getX() == path[j + 1].getX() && path[j].getY() == path[j + 1].getY() &&
            path[j].getZ() == path[j + 1].getZ())
            continue;
        const int iLength = static_cast<int>(100.0 * CalcSphericalDistance(path[j], path[j + 1]));
        m_iLaneSegLength = iLength;
        // State 1 marks a fresh start, where the first segment counts in full. It then becomes 3,
        // so later calls go on with the remainder that was saved.
        if (bNewSegment || m_stSegIndexHD.m_sState == 1)
        {
            m_iLaneSegRemaining = iLength;
            bNewSegment = false;
            if (m_stSegIndexHD.m_sState == 1)
                m_stSegIndexHD.m_sState = 3;
        }
        // A step that exactly fills the segment moves on to the next one, with 0 left to travel
        // there.
        if (m_iLaneSegRemaining > step)
        {
            m_iLaneSegTravelled += step;
            m_iLaneSegRemaining = iLength - m_iLaneSegTravelled;
            CMPoint position;
            CalcPosition(path[j], path[j + 1], position, iLength, m_iLaneSegTravelled);
            m_iLaneSegIndex = j;
            m_stSegIndexHD.m_sSegment = static_cast<std::int16_t>(j);
            m_stSimuData.m_vecShapePointBuf[0] = position;
            m_stSimuData.m_dDriveLength += step;
            return 0;
        }
        // The unused step carries over: with 300 cm remaining and a step of 500, the vehicle ends
        // 200 cm into the next segment.
        step -= m_iLaneSegRemaining;
        m_iLaneSegTravelled = 0;
        m_iLaneSegRemaining = 0;
        bNewSegment = true;
    }

    // The path is used up: the last point, headed from the last point before
    // it that differs from it.
    int iFrom = iCount - 2;
    while (iFrom > 0 && path[iFrom].getX() == path[iCount - 1].getX() && path[iFrom].getY() == path[iCount - 1].getY())
        --iFrom;
    CMPoint last;
    // Length 1 and part 1 give a fraction of 1, which puts the vehicle on the last point and still
    // reports a heading.
    CalcPosition(path[iFrom], path[iCount - 1], last, 1, 1);
    m_iLaneSegIndex = iCount - 1;
    m_stSimuData.m_vecShapePointBuf[0] = last;
    g_SimDataPoints.Clear();
    return 1;
}
