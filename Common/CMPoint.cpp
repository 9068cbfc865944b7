/*
 * Comparison, unit conversion and rectangle building for a point held in OGR's x, y and z. The
 * coordinate range alone tells degrees from NDS units, and the raw IsValidCoord test decides it
 * for GetSRSType, WGS2NDS and Distance. Distance calculations are delegated to the geometry
 * functions and to CMLine.
 */
#include "Common/CMPoint.h"

#include <cmath>

#include "Common/CMGeoCalc.h"
#include "Common/CMLine.h"
#include "Common/CMRect.h"

CMPoint::CMPoint() : OGRPoint(0.0, 0.0)
{
}

CMPoint::CMPoint(double x, double y) : OGRPoint(x, y)
{
}

CMPoint::CMPoint(double x, double y, double z) : OGRPoint(x, y, z)
{
}

CMPoint::CMPoint(const CMPoint& other) : OGRPoint(other)
{
}

CMPoint::CMPoint(const OGRPoint& other) : OGRPoint(other.getX(), other.getY())
{
    setZ(other.getZ());
}

CMPoint::~CMPoint() = default;

CMPoint& CMPoint::operator=(const CMPoint& other)
{
    if (this != &other)
    {
        setX(other.getX());
        setY(other.getY());
        setZ(other.getZ());
    }
    return *this;
}

bool CMPoint::operator==(const CMPoint& other) const
{
    return std::fabs(getX() - other.getX()) < 1e-8 && std::fabs(getY() - other.getY()) < 1e-8 &&
           std::fabs(getZ() - other.getZ()) < 1e-8;
}

// A tolerance here would not be transitive and would break the strict weak ordering that sorted
// containers need. Points with x 100 and 100.000000005, otherwise alike, are therefore equal under
// operator== and still ordered here.
bool CMPoint::operator<(const CMPoint& other) const
{
    if (getX() != other.getX())
        return getX() < other.getX();
    if (getY() != other.getY())
        return getY() < other.getY();
    return getZ() < other.getZ();
}

CMPoint& CMPoint::operator+=(const CMSize& size)
{
    setX(getX() + size.Width());
    setY(getY() + size.Height());
    return *this;
}

// Comparisons with NaN are false, so a NaN point reports NDS units and WGS2NDS leaves it alone.
int CMPoint::GetSRSType() const
{
    return IsValidCoord(getX(), getY()) ? CM_SRS_WGS : CM_SRS_NDS;
}

void CMPoint::WGS2NDS()
{
    // Degrees outside the valid box also read as NDS units and stay as they are. Inside it, (90,
    // 45) becomes about (1073741824, 536870912).
    if (IsNdsSrs())
        return;
    setX(getX() * CM_NDS_PER_DEGREE);
    setY(getY() * CM_NDS_PER_DEGREE);
}

void CMPoint::NDS2WGS()
{
    setX(getX() / CM_NDS_PER_DEGREE);
    setY(getY() / CM_NDS_PER_DEGREE);
}

double CMPoint::Distance(const CMPoint& other) const
{
    if (!IsValidCoord(*this) || !IsValidCoord(other))
        return -1;
    // The casts make overload resolution see OGRPoint arguments; the shared kernels have separate
    // tests for coinciding points in the OGR and CMPoint forms.
    return CalcSphericalDistance(static_cast<const OGRPoint&>(*this), static_cast<const OGRPoint&>(other));
}

double CMPoint::Distance(const CMLine& line) const
{
    return line.Distance(*this);
}

CMRect CMPoint::GetRectViaCenter(const CMSize& size) const
{
    OGREnvelope env;
    // Half the size goes to each side: a width of 4 around x = 100 spans 98 to 102.
    env.MinX = getX() - size.Width() / 2;
    env.MaxX = getX() + size.Width() / 2;
    env.MinY = getY() - size.Height() / 2;
    env.MaxY = getY() + size.Height() / 2;
    return CMRect(env);
}

CMRect CMPoint::GetRectViaLeftButtomCorner(const CMSize& size) const
{
    OGREnvelope env;
    env.MinX = getX();
    env.MaxX = getX() + size.Width();
    env.MinY = getY();
    env.MaxY = getY() + size.Height();
    return CMRect(env);
}

bool IsValidCoord(const OGRPoint& point)
{
    return IsValidCoord(point.getX(), point.getY());
}

bool IsValidCoord(const CMPoint& point)
{
    return IsValidCoord(point.getX(), point.getY());
}

// Each coordinate is read before it is overwritten, so in and out may be the same point.
void NDS2WGS(const CMPoint& in, CMPoint& out)
{
    out.setX(in.getX() / CM_NDS_PER_DEGREE);
    out.setY(in.getY() / CM_NDS_PER_DEGREE);
}

// Unlike the member WGS2NDS, this multiplies unconditionally, so converting a result again scales
// it twice.
void WGS2NDS(const CMPoint& in, CMPoint& out)
{
    out.setX(in.getX() * CM_NDS_PER_DEGREE);
    out.setY(in.getY() * CM_NDS_PER_DEGREE);
}
