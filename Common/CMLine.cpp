/*
 * Projection, length and unit conversion for polylines, working directly on OGR's vertex arrays.
 * ProjectImpl picks the nearest segment in the plane of the coordinates, without scaling longitude
 * by latitude; Project, ProjectEx and CalcAltitude start from its result, and Distance goes
 * through Project. Metres are computed only after that choice.
 */
#include "Common/CMLine.h"

#include "Common/CMGeoCalc.h"
#include "Common/CMGeoCalcInternal.h"

using namespace cmgeo_detail;

CMLine::CMLine(const CMLine& other) : OGRLineString(other)
{
}

// The cast to a const reference selects OGRLineString's copy constructor.
CMLine::CMLine(CMLine&& other) : OGRLineString(static_cast<const OGRLineString&>(other))
{
}

CMLine& CMLine::operator=(const CMLine& other)
{
    OGRLineString::operator=(other);
    return *this;
}

CMLine::~CMLine() = default;

int CMLine::GetSRSType() const
{
    if (nPointCount <= 0)
        return CM_SRS_NONE;
    return IsValidCoord(paoPoints[0].x, paoPoints[0].y) ? CM_SRS_WGS : CM_SRS_NDS;
}

int CMLine::NDS2WGS()
{
    if (IsWgsSrs())
        return 0;
    // The unit is tested once, before the loop: after the first pass vertex 0 can read as degrees,
    // so a test per vertex would stop the conversion partway.
    for (int i = 0; i < nPointCount; ++i)
    {
        paoPoints[i].x /= CM_NDS_PER_DEGREE;
        paoPoints[i].y /= CM_NDS_PER_DEGREE;
    }
    return 0;
}

bool CMLine::ProjectImpl(const CMPoint& p, CMPoint& q, int& index) const
{
    index = 0;
    if (nPointCount < 2)
        return false;
    const double px = p.getX();
    const double py = p.getY();
    double best = 2147483647.0;
    bool bFound = false;
    double bestX = 0, bestY = 0, bestZ = 0;
    for (int i = 0; i + 1 < nPointCount; ++i)
    {
        const OGRRawPoint& a = paoPoints[i];
        const OGRRawPoint& b = paoPoints[i + 1];
        double qx, qy, ratio, d;
        ProjectRaw(px, py, a.x, a.y, b.x, b.y, qx, qy, ratio, d);
        // A NaN distance fails this comparison, so a NaN point leaves bFound false. A zero-length
        // segment is harmless: ProjectRaw clamps it to its start before dividing.
        if (d < best)
        {
            best = d;
            index = i;
            bFound = true;
            bestX = qx;
            bestY = qy;
            const double az = VertexZ(i);
            // Ratio is 0 or 1 at the clamped ends; heights 10 and 20 with ratio 0.25 give 12.5.
            bestZ = az + ratio * (VertexZ(i + 1) - az);
        }
    }
    if (!bFound)
        return false;
    // q is written only here, after p was read into px and py, so both may be the same object.
    q.setX(bestX);
    q.setY(bestY);
    q.setZ(bestZ);
    return true;
}

int CMLine::ProjectEx(const CMPoint& p, CMPoint& q) const
{
    int index = 0;
    ProjectImpl(p, q, index);
    return index;
}

namespace {
// CMPoint::Distance on raw coordinates: -1 outside the valid box.
double PointDistance(double ax, double ay, double bx, double by)
{
    if (!IsValidCoord(ax, ay) || !IsValidCoord(bx, by))
        return -1;
    return DistanceOgrForm(ax, ay, bx, by);
}
}  // namespace

double CMLine::Project(const CMPoint& p, CMPoint& q) const
{
    int k = 0;
    if (!ProjectImpl(p, q, k))
        return 0;
    // Whole segments before k are summed, then the part from vertex k to q: for k = 2, that is
    // 0-1, 1-2 and 2-q.
    double offset = 0;
    for (int j = 0; j < k; ++j)
        offset += PointDistance(paoPoints[j].x, paoPoints[j].y, paoPoints[j + 1].x, paoPoints[j + 1].y);
    offset += PointDistance(paoPoints[k].x, paoPoints[k].y, q.getX(), q.getY());
    return offset;
}

double CMLine::Distance(const CMPoint& p) const
{
    if (nPointCount <= 0)
        return -1;
    // Starting q at vertex 0 gives a line of one vertex its answer, because Project then leaves q
    // untouched.
    CMPoint q(paoPoints[0].x, paoPoints[0].y);
    Project(p, q);
    return CalcSphericalDistance(p, q);
}

float CMLine::GetOffset(unsigned short n) const
{
    if (n == 0 || n >= nPointCount)
        return 0.0f;
    // The sum is rounded to float after each segment, so it can differ from the double sum of
    // GetLength over the same segments.
    float fSum = 0.0f;
    for (int i = 0; i < n; ++i)
        fSum = static_cast<float>(static_cast<double>(fSum) +
                                  DistanceOgrForm(paoPoints[i].x, paoPoints[i].y, paoPoints[i + 1].x,
                                                  paoPoints[i + 1].y));
    return fSum;
}

double CMLine::GetLength() const
{
    double dSum = 0;
    for (int i = 0; i + 1 < nPointCount; ++i)
        dSum += DistanceOgrForm(paoPoints[i].x, paoPoints[i].y, paoPoints[i + 1].x, paoPoints[i + 1].y);
    return dSum;
}

void CalcAltitude(const CMLine& line, const CMPoint& p, CMPoint& q)
{
    int k = 0;
    if (!line.ProjectImpl(p, q, k))
        return;
    // Vertex k + 1 exists because ProjectImpl succeeded. The overload for two end points then sets
    // the height of q.
    const CMPoint a(line.getX(k), line.getY(k), line.getZ(k));
    const CMPoint b(line.getX(k + 1), line.getY(k + 1), line.getZ(k + 1));
    CalcAltitude(a, b, q);
}
