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

// A route place and where it projects onto the link.
struct PlaceOnLink
{
    explicit PlaceOnLink(const CMPoint& point) : place(point) {}

    CMPoint place;
    CMPoint foot;
    short ordinal = 0;
    short segment = 0;
};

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

namespace {

// Projects the place (Project) into its foot, ordinal and segment.
bool ProjectPlace(const DMMapScene::LinkMap& links, const RCResultLink& routeLink, SimPlaceType placeType,
                  PlaceOnLink& place, KSimuData& record)
{
    double dPlaceDistance = 0;
    double dPartDistance = 0;
    return Project(links, routeLink, place.place, placeType, place.foot, dPlaceDistance, dPartDistance, place.ordinal,
                   place.segment, record);
}

// On the start's geo line: the start point, then the vertices from the exit
// vertex of its segment to `to`. False, nothing appended, when the segment
// is not one of the line's.
bool AppendFromStart(const CMLine& line, const PlaceOnLink& start, int to, bool bForward, std::vector<CMPoint>& out)
{
    if (!IsSegment(start.segment, line.getNumPoints()))
        return false;
    AppendStartPoint(line, start.segment, bForward, start.place, start.foot, out);
    AppendVertices(line, ExitIndex(start.segment, bForward), to, bForward, out);
    return true;
}

// On the destination's geo line: the vertices from `from` to the entry
// vertex of its segment, then the end point. Nothing when the segment is
// not one of the line's.
void AppendToDestination(const CMLine& line, int from, const PlaceOnLink& destination, bool bForward,
                         std::vector<CMPoint>& out)
{
    if (!IsSegment(destination.segment, line.getNumPoints()))
        return;
    AppendVertices(line, from, EntryIndex(destination.segment, bForward), bForward, out);
    AppendEndPoint(line, destination.segment, bForward, destination.place, destination.foot, out);
}

}  // namespace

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
    PlaceOnLink start(startPoint);
    if (!ProjectPlace(links, routeLink, SIM_PLACE_START, start, record))
        return;
    const bool bForward = routeLink.m_bDir;
    const int iLast = LastOrdinal(routeLink);
    std::vector<CMPoint>& out = record.m_vecShapePointBuf;
    for (int k = start.ordinal; bForward ? k <= iLast : k >= 0; k += bForward ? 1 : -1)
    {
        const CMLine* pLine = UsableGeoLine(links, routeLink, k);
        if (pLine == nullptr)
            continue;
        const int n = pLine->getNumPoints();
        if (k != start.ordinal)
            AppendWhole(*pLine, bForward, out);
        else if (!AppendFromStart(*pLine, start, LastIndex(n, bForward), bForward, out))
            return;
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
    PlaceOnLink destination(destinationPoint);
    if (!ProjectPlace(links, routeLink, SIM_PLACE_END, destination, record))
        return;
    const bool bForward = routeLink.m_bDir;
    const int q = destination.ordinal;
    std::vector<CMPoint>& out = record.m_vecShapePointBuf;
    for (int k = bForward ? 0 : LastOrdinal(routeLink); bForward ? k <= q : k >= q; k += bForward ? 1 : -1)
    {
        const CMLine* pLine = UsableGeoLine(links, routeLink, k);
        if (pLine == nullptr)
            continue;
        const int n = pLine->getNumPoints();
        if (k == q)
            AppendToDestination(*pLine, FirstIndex(n, bForward), destination, bForward, out);
        else if (bForward)
            AppendWhole(*pLine, bForward, out);
        else
            AppendVertices(*pLine, n - 1, 1, false, out);  // vertex 0 begins the next geo line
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
    PlaceOnLink start(startPoint);
    PlaceOnLink destination(destinationPoint);
    if (!ProjectPlace(links, routeLink, SIM_PLACE_START, start, record) ||
        !ProjectPlace(links, routeLink, SIM_PLACE_END, destination, record))
        return;
    const bool bForward = routeLink.m_bDir;
    const int iLast = LastOrdinal(routeLink);
    const int p = start.ordinal;
    const int q = destination.ordinal;
    std::vector<CMPoint>& out = record.m_vecShapePointBuf;
    // The walk ends after the destination's geo line, or at the link's end
    // when that lies behind the start's.
    for (int k = p; bForward ? k <= iLast : k >= 0; k += bForward ? 1 : -1)
    {
        const CMLine* pLine = UsableGeoLine(links, routeLink, k);
        if (pLine != nullptr)
        {
            const int n = pLine->getNumPoints();
            if (k == p && q == p)
            {
                if (IsSegment(start.segment, n) && IsSegment(destination.segment, n))
                {
                    AppendStartPoint(*pLine, start.segment, bForward, start.place, start.foot, out);
                    AppendToDestination(*pLine, ExitIndex(start.segment, bForward), destination, bForward, out);
                }
                return;
            }
            if (k == p)
            {
                if (!AppendFromStart(*pLine, start, LastIndex(n, bForward), bForward, out))
                    return;
            }
            else if (k == q)
            {
                AppendToDestination(*pLine, FirstIndex(n, bForward), destination, bForward, out);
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
