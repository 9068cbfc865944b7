#include "MapView/RouteShapeCut.h"

#include "Common/CMGeoCalc.h"
#include "MapEngine/MELink.h"

namespace {

// The link's highest geo-line ordinal; -1 while the diff id is not computed.
int LastOrdinal(const RCResultLink& routeLink)
{
    return routeLink.m_ucDiffId == RC_DIFF_ID_UNKNOWN ? -1 : static_cast<int>(routeLink.m_ucDiffId);
}

// The shape of the link's geo line k, or null when the table lacks it.
const CMLine* GeoLine(const DMMapScene::LinkMap& links, const RCResultLink& routeLink, int k)
{
    GeoLineKey key = routeLink.m_stKey.m_stKey;
    key.m_usOrdinal = static_cast<unsigned short>(k);
    const DMMapScene::LinkMap::const_iterator it = links.find(key);
    if (it == links.end() || it->second == nullptr)
        return nullptr;
    return it->second->GetShapePoints();
}

CMPoint Vertex(const CMLine& line, int i)
{
    return CMPoint(line.getX(i), line.getY(i), line.getZ(i));
}

CMPoint Copy(const CMPoint& point)
{
    return CMPoint(point.getX(), point.getY(), point.getZ());
}

// Merges the line's box, scaled to 1/3,686,400 degree, into the record's.
void MergeBox(const CMLine& line, KSimuData& record)
{
    if (line.getNumPoints() == 0)
        return;
    OGREnvelope box;
    line.getEnvelope(&box);
    box.MinX *= CM_NAVI_PER_DEGREE;
    box.MaxX *= CM_NAVI_PER_DEGREE;
    box.MinY *= CM_NAVI_PER_DEGREE;
    box.MaxY *= CM_NAVI_PER_DEGREE;
    OGREnvelope merged = record.m_rcBound.GetEnvelope();
    merged.Merge(box);
    record.m_rcBound = CMRect(merged);
}

// The same vertex: longitude and latitude in 1/3,686,400 degree, truncated,
// are equal; altitude is not compared.
bool SameVertex(const CMPoint& a, const CMPoint& b)
{
    return static_cast<long long>(a.getX() * CM_NAVI_PER_DEGREE) ==
               static_cast<long long>(b.getX() * CM_NAVI_PER_DEGREE) &&
           static_cast<long long>(a.getY() * CM_NAVI_PER_DEGREE) ==
               static_cast<long long>(b.getY() * CM_NAVI_PER_DEGREE);
}

// Centimetres between two points on the ellipsoid.
double Centimetres(const CMPoint& a, const CMPoint& b)
{
    return 100.0 * CalcSphericalDistance(a, b);
}

// Segment s of a geo line in driving order: its entry vertex is reached
// first, its exit vertex second.
int EntryIndex(int s, bool bForward)
{
    return bForward ? s : s + 1;
}
int ExitIndex(int s, bool bForward)
{
    return bForward ? s + 1 : s;
}
// The first and last vertex index of a geo line in driving order.
int FirstIndex(int n, bool bForward)
{
    return bForward ? 0 : n - 1;
}
int LastIndex(int n, bool bForward)
{
    return bForward ? n - 1 : 0;
}

// Appends the vertices from index `from` to `to`, inclusive, in driving
// order; nothing when `to` lies before `from` in that order.
void AppendVertices(const CMLine& line, int from, int to, bool bForward, std::vector<CMPoint>& out)
{
    if (bForward)
    {
        for (int i = from; i <= to; ++i)
            out.push_back(Vertex(line, i));
    }
    else
    {
        for (int i = from; i >= to; --i)
            out.push_back(Vertex(line, i));
    }
}

void AppendWhole(const CMLine& line, bool bForward, std::vector<CMPoint>& out)
{
    const int n = line.getNumPoints();
    AppendVertices(line, FirstIndex(n, bForward), LastIndex(n, bForward), bForward, out);
}

// Where the polyline begins on the start's segment s: the entry vertex when
// the place is on it, else the foot unless the exit vertex (appended next)
// is the foot already.
void AppendStartPoint(const CMLine& line, int s, bool bForward, const CMPoint& place, const CMPoint& foot,
                      std::vector<CMPoint>& out)
{
    const CMPoint entry = Vertex(line, EntryIndex(s, bForward));
    if (SameVertex(entry, place))
        out.push_back(entry);
    else if (!SameVertex(Vertex(line, ExitIndex(s, bForward)), foot))
        out.push_back(Copy(foot));
}

// Where the polyline ends on the destination's segment e: the exit vertex
// when the place is on it, else the foot unless the entry vertex (appended
// last) is the foot already.
void AppendEndPoint(const CMLine& line, int e, bool bForward, const CMPoint& place, const CMPoint& foot,
                    std::vector<CMPoint>& out)
{
    const CMPoint exit = Vertex(line, ExitIndex(e, bForward));
    if (SameVertex(exit, place))
        out.push_back(exit);
    else if (!SameVertex(Vertex(line, EntryIndex(e, bForward)), foot))
        out.push_back(Copy(foot));
}

// A usable geo line: present with at least two vertices.
const CMLine* UsableGeoLine(const DMMapScene::LinkMap& links, const RCResultLink& routeLink, int k)
{
    const CMLine* pLine = GeoLine(links, routeLink, k);
    return pLine != nullptr && pLine->getNumPoints() >= 2 ? pLine : nullptr;
}

// A segment index that names a segment of a line of n vertices.
bool IsSegment(int s, int n)
{
    return s >= 0 && s < n - 1;
}

}  // namespace

bool Project(const DMMapScene::LinkMap& links, const RCResultLink& routeLink, const CMPoint& place,
             SimPlaceType placeType, CMPoint& foot, double& placeDistance, double& partDistance, short& ordinal,
             short& segment, KSimuData& record)
{
    placeDistance = 0;
    partDistance = 0;
    ordinal = 0;
    segment = 0;
    double dBest = 4294967295.0;
    const int iLast = LastOrdinal(routeLink);
    for (int k = 0; k <= iLast; ++k)
    {
        const CMLine* pLine = GeoLine(links, routeLink, k);
        if (pLine == nullptr)
            continue;
        MergeBox(*pLine, record);
        const int n = pLine->getNumPoints();
        if (n < 2)
            return false;
        CMPoint a = Vertex(*pLine, 0);
        for (int j = 0; j + 1 < n; ++j)
        {
            const CMPoint b = Vertex(*pLine, j + 1);
            CMPoint projected;
            double dDistance = 0;
            ProjectPoint2Line(place, a, b, projected, dDistance);
            if (dDistance < dBest)
            {
                dBest = dDistance;
                foot = projected;
                ordinal = static_cast<short>(k);
                segment = static_cast<short>(j);
            }
            a = b;
        }
    }

    const CMLine* pLine = GeoLine(links, routeLink, ordinal);
    if (pLine != nullptr && IsSegment(segment, pLine->getNumPoints()))
    {
        const bool bForward = routeLink.m_bDir;
        if (placeType == SIM_PLACE_START)
            partDistance = Centimetres(foot, Vertex(*pLine, ExitIndex(segment, bForward)));
        else if (placeType == SIM_PLACE_END)
            partDistance = Centimetres(Vertex(*pLine, EntryIndex(segment, bForward)), foot);
    }
    placeDistance = Centimetres(place, foot);
    return true;
}

bool Project(const DMMapScene& scene, const RCResultLink& routeLink, const CMPoint& place, SimPlaceType placeType,
             CMPoint& foot, double& placeDistance, double& partDistance, short& ordinal, short& segment,
             KSimuData& record)
{
    return Project(scene.GetLinks(), routeLink, place, placeType, foot, placeDistance, partDistance, ordinal, segment,
                   record);
}

void BuildSimuData(const DMMapScene::LinkMap& links, const RCResultLink& routeLink, KSimuData& record)
{
    record.m_linkKey = routeLink.m_stKey.m_stKey;
    record.m_ucLinkDiffId = routeLink.m_ucDiffId;
    const int iLast = LastOrdinal(routeLink);
    const bool bForward = routeLink.m_bDir;
    for (int i = 0; i <= iLast; ++i)
    {
        const CMLine* pLine = GeoLine(links, routeLink, bForward ? i : iLast - i);
        if (pLine == nullptr)
            continue;
        MergeBox(*pLine, record);
        if (pLine->getNumPoints() < 2)
            return;
        AppendWhole(*pLine, bForward, record.m_vecShapePointBuf);
    }
}

void BuildSimuData(const DMMapScene& scene, const RCResultLink& routeLink, KSimuData& record)
{
    BuildSimuData(scene.GetLinks(), routeLink, record);
}

void CutFirstRouteVector(const DMMapScene::LinkMap& links, const CMPoint& startPoint, const RCResultLink& routeLink,
                         KSimuData& record)
{
    CMPoint foot;
    double dPlaceDistance = 0;
    double dPartDistance = 0;
    short p = 0;
    short s = 0;
    if (!Project(links, routeLink, startPoint, SIM_PLACE_START, foot, dPlaceDistance, dPartDistance, p, s, record))
        return;
    const bool bForward = routeLink.m_bDir;
    const int iLast = LastOrdinal(routeLink);
    const int iStep = bForward ? 1 : -1;
    std::vector<CMPoint>& out = record.m_vecShapePointBuf;
    for (int k = p; bForward ? k <= iLast : k >= 0; k += iStep)
    {
        const CMLine* pLine = UsableGeoLine(links, routeLink, k);
        if (pLine == nullptr)
            continue;
        const int n = pLine->getNumPoints();
        if (k != p)
        {
            AppendWhole(*pLine, bForward, out);
            continue;
        }
        if (!IsSegment(s, n))
            return;
        AppendStartPoint(*pLine, s, bForward, startPoint, foot, out);
        AppendVertices(*pLine, ExitIndex(s, bForward), LastIndex(n, bForward), bForward, out);
    }
}

void CutFirstRouteVector(const DMMapScene& scene, const CMPoint& startPoint, const RCResultLink& routeLink,
                         KSimuData& record)
{
    CutFirstRouteVector(scene.GetLinks(), startPoint, routeLink, record);
}

void CutLastRouteVector(const DMMapScene::LinkMap& links, const CMPoint& destinationPoint,
                        const RCResultLink& routeLink, KSimuData& record)
{
    CMPoint foot;
    double dPlaceDistance = 0;
    double dPartDistance = 0;
    short q = 0;
    short e = 0;
    if (!Project(links, routeLink, destinationPoint, SIM_PLACE_END, foot, dPlaceDistance, dPartDistance, q, e,
                 record))
        return;
    const bool bForward = routeLink.m_bDir;
    const int iLast = LastOrdinal(routeLink);
    const int iStep = bForward ? 1 : -1;
    std::vector<CMPoint>& out = record.m_vecShapePointBuf;
    for (int k = bForward ? 0 : iLast; bForward ? k <= q : k >= q; k += iStep)
    {
        const CMLine* pLine = UsableGeoLine(links, routeLink, k);
        if (pLine == nullptr)
            continue;
        const int n = pLine->getNumPoints();
        if (k != q)
        {
            // A backward geo line leaves out its vertex 0: the next one
            // begins there.
            if (bForward)
                AppendWhole(*pLine, bForward, out);
            else
                AppendVertices(*pLine, n - 1, 1, false, out);
            continue;
        }
        if (!IsSegment(e, n))
            return;
        AppendVertices(*pLine, FirstIndex(n, bForward), EntryIndex(e, bForward), bForward, out);
        AppendEndPoint(*pLine, e, bForward, destinationPoint, foot, out);
    }
}

void CutLastRouteVector(const DMMapScene& scene, const CMPoint& destinationPoint, const RCResultLink& routeLink,
                        KSimuData& record)
{
    CutLastRouteVector(scene.GetLinks(), destinationPoint, routeLink, record);
}

void CutStartAndEenRouteVector(const DMMapScene::LinkMap& links, const CMPoint& startPoint,
                               const CMPoint& destinationPoint, const RCResultLink& routeLink, KSimuData& record)
{
    CMPoint startFoot;
    CMPoint destFoot;
    double dPlaceDistance = 0;
    double dPartDistance = 0;
    short p = 0;
    short s = 0;
    short q = 0;
    short e = 0;
    if (!Project(links, routeLink, startPoint, SIM_PLACE_START, startFoot, dPlaceDistance, dPartDistance, p, s,
                 record))
        return;
    if (!Project(links, routeLink, destinationPoint, SIM_PLACE_END, destFoot, dPlaceDistance, dPartDistance, q, e,
                 record))
        return;
    const bool bForward = routeLink.m_bDir;
    const int iLast = LastOrdinal(routeLink);
    const int iStep = bForward ? 1 : -1;
    std::vector<CMPoint>& out = record.m_vecShapePointBuf;
    for (int k = p; bForward ? k <= iLast : k >= 0; k += iStep)
    {
        const CMLine* pLine = UsableGeoLine(links, routeLink, k);
        if (pLine != nullptr)
        {
            const int n = pLine->getNumPoints();
            if (k == p)
            {
                if (!IsSegment(s, n))
                    return;
                AppendStartPoint(*pLine, s, bForward, startPoint, startFoot, out);
                if (q == p)
                {
                    if (!IsSegment(e, n))
                        return;
                    AppendVertices(*pLine, ExitIndex(s, bForward), EntryIndex(e, bForward), bForward, out);
                    AppendEndPoint(*pLine, e, bForward, destinationPoint, destFoot, out);
                    return;
                }
                AppendVertices(*pLine, ExitIndex(s, bForward), LastIndex(n, bForward), bForward, out);
            }
            else if (k == q)
            {
                if (!IsSegment(e, n))
                    return;
                AppendVertices(*pLine, FirstIndex(n, bForward), EntryIndex(e, bForward), bForward, out);
                AppendEndPoint(*pLine, e, bForward, destinationPoint, destFoot, out);
                return;
            }
            else
            {
                AppendWhole(*pLine, bForward, out);
            }
        }
        if (k == q)
            return;
    }
}

void CutStartAndEenRouteVector(const DMMapScene& scene, const CMPoint& startPoint, const CMPoint& destinationPoint,
                               const RCResultLink& routeLink, KSimuData& record)
{
    CutStartAndEenRouteVector(scene.GetLinks(), startPoint, destinationPoint, routeLink, record);
}
