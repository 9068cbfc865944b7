// Distances, headings and walking along the drive check's polylines.
#include "tools/drivecheck/DrivePath.h"

#include <algorithm>
#include <cmath>

namespace drivecheck {

namespace {

constexpr double kA = 6378137.0;               // WGS84 semi-major axis, metres
constexpr double kF = 1.0 / 298.257223563;     // WGS84 flattening
constexpr double kE2 = kF * (2.0 - kF);        // first eccentricity squared
constexpr double kRad = 3.14159265358979323846 / 180.0;

// Metres east and north from a to b.
void EastNorth(const GeoPoint& a, const GeoPoint& b, double& dEast, double& dNorth)
{
    // One mean latitude serves both radii, so swapping a and b only flips the signs of the two
    // results.
    const double dPhi = 0.5 * (a.dLat + b.dLat) * kRad;
    const double s = std::sin(dPhi);
    const double w = std::sqrt(1.0 - kE2 * s * s);
    const double dN = kA / w;                           // prime vertical radius
    const double dM = kA * (1.0 - kE2) / (w * w * w);   // meridional radius
    dEast = dN * std::cos(dPhi) * (b.dLon - a.dLon) * kRad;
    dNorth = dM * (b.dLat - a.dLat) * kRad;
}

// Exact comparison with no tolerance: points differing in the last bit count as two vertices.
bool Same(const GeoPoint& a, const GeoPoint& b)
{
    return a.dLon == b.dLon && a.dLat == b.dLat;
}

}  // namespace

double SegmentMetres(const GeoPoint& a, const GeoPoint& b)
{
    double dEast = 0, dNorth = 0;
    EastNorth(a, b, dEast, dNorth);
    return std::hypot(dEast, dNorth);
}

double SegmentHeading(const GeoPoint& a, const GeoPoint& b)
{
    double dEast = 0, dNorth = 0;
    EastNorth(a, b, dEast, dNorth);
    // East goes first, so the angle runs clockwise from north: due east gives 90, due west gives
    // -90 and becomes 270 below. Equal points give 0.
    double dHeading = std::atan2(dEast, dNorth) / kRad;
    if (dHeading < 0)
        dHeading += 360.0;
    return dHeading;
}

DrivePath::DrivePath(const std::vector<GeoPoint>& vecPoints)
{
    Append(vecPoints);
}

void DrivePath::Append(const std::vector<GeoPoint>& vecPoints)
{
    for (const GeoPoint& point : vecPoints)
    {
        if (!m_vecPoints.empty() && Same(m_vecPoints.back(), point))
            continue;
        // The distance is pushed before the point because back() must still be the previous vertex
        // here. Both vectors grow together, so one index serves both.
        m_vecDistance.push_back(m_vecPoints.empty() ? 0.0
                                                    : m_vecDistance.back() + SegmentMetres(m_vecPoints.back(), point));
        m_vecPoints.push_back(point);
    }
}

GeoPoint DrivePath::PointAt(double dDistance, double* pHeading) const
{
    // The heading is left unwritten here, so a caller should initialise it.
    if (m_vecPoints.empty())
        return GeoPoint();
    if (m_vecPoints.size() == 1)
    {
        if (pHeading != nullptr)
            *pHeading = 0;
        return m_vecPoints.front();
    }
    dDistance = std::max(0.0, std::min(dDistance, Length()));
    // The segment i .. i + 1 holding the distance.
    size_t i = static_cast<size_t>(std::upper_bound(m_vecDistance.begin(), m_vecDistance.end(), dDistance) -
                                   m_vecDistance.begin());
    // upper_bound finds the first vertex beyond the distance, so one step back starts the segment.
    // With vertices at 0, 100 and 250, distance 100 gives 2, then 1: a vertex belongs to the
    // segment it starts.
    i = i == 0 ? 0 : i - 1;
    // At the full length, 250, the step back gives 2, which starts no segment; this makes it 1 and
    // k becomes 1.
    i = std::min(i, m_vecPoints.size() - 2);
    const GeoPoint& a = m_vecPoints[i];
    const GeoPoint& b = m_vecPoints[i + 1];
    const double dSegment = m_vecDistance[i + 1] - m_vecDistance[i];
    const double k = dSegment > 0 ? (dDistance - m_vecDistance[i]) / dSegment : 0.0;
    if (pHeading != nullptr)
        *pHeading = SegmentHeading(a, b);
    return GeoPoint{a.dLon + k * (b.dLon - a.dLon), a.dLat + k * (b.dLat - a.dLat)};
}

double DrivePath::Project(const GeoPoint& point, int iFirst, int iLast) const
{
    const int nPoints = static_cast<int>(m_vecPoints.size());
    if (nPoints < 2)
        return -1;
    if (iLast < 0 || iLast >= nPoints)
        iLast = nPoints - 1;
    // Keeps at least one segment in range when iLast is 1 or more; an iLast of 0 leaves none and
    // returns -1.
    iFirst = std::max(0, std::min(iFirst, iLast - 1));
    double dBest = -1, dBestGap = 0;
    for (int i = iFirst; i < iLast; ++i)
    {
        const GeoPoint& a = m_vecPoints[i];
        const GeoPoint& b = m_vecPoints[i + 1];
        double ux = 0, uy = 0, px = 0, py = 0;
        EastNorth(a, b, ux, uy);
        EastNorth(a, point, px, py);
        const double dLen2 = ux * ux + uy * uy;
        // Clamping keeps the foot on the segment: 120 m along a 100 m segment gives t = 1, its
        // end.
        const double t = dLen2 > 0 ? std::max(0.0, std::min(1.0, (px * ux + py * uy) / dLen2)) : 0.0;
        const double dGap = std::hypot(px - t * ux, py - t * uy);
        // A negative dBest means no segment measured yet. On equal gaps the earlier segment wins.
        if (dBest < 0 || dGap < dBestGap)
        {
            dBestGap = dGap;
            dBest = m_vecDistance[i] + t * std::sqrt(dLen2);
        }
    }
    return dBest;
}

DrivePath DrivePath::Cut(double dFrom, double dTo) const
{
    std::vector<GeoPoint> vecPoints{PointAt(dFrom)};
    // Strict bounds leave out vertices exactly at the cuts, which PointAt supplies. Distances in
    // the new path restart at 0, and equal cuts collapse to a single point.
    for (size_t i = 0; i < m_vecPoints.size(); ++i)
    {
        if (m_vecDistance[i] > dFrom && m_vecDistance[i] < dTo)
            vecPoints.push_back(m_vecPoints[i]);
    }
    vecPoints.push_back(PointAt(dTo));
    return DrivePath(vecPoints);
}

}  // namespace drivecheck
