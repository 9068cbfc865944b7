// The line a drive check follows: a polyline in degrees with distances and
// headings on the WGS84 ellipsoid, walked at a steady speed.
#pragma once

#include <cstddef>
#include <vector>

namespace drivecheck {

struct GeoPoint
{
    double dLon = 0;  // degrees
    double dLat = 0;  // degrees
};

// Metres between two nearby points and the heading from a to b (degrees
// clockwise from north, 0 .. 360), with the ellipsoid's radii of curvature
// at their mean latitude: exact to well below a millimetre over the few
// hundred metres of a map segment.
double SegmentMetres(const GeoPoint& a, const GeoPoint& b);
double SegmentHeading(const GeoPoint& a, const GeoPoint& b);

// A polyline with the distance of every vertex from its first, metres.
// Consecutive equal vertices are kept once.
class DrivePath
{
public:
    DrivePath() = default;
    explicit DrivePath(const std::vector<GeoPoint>& vecPoints);

    // Appends the points, dropping one equal to the last point held.
    void Append(const std::vector<GeoPoint>& vecPoints);

    const std::vector<GeoPoint>& Points() const { return m_vecPoints; }
    double Length() const { return m_vecDistance.empty() ? 0 : m_vecDistance.back(); }
    bool Empty() const { return m_vecPoints.size() < 2; }
    // Metres from the first vertex to vertex i.
    double DistanceOf(size_t i) const { return m_vecDistance[i]; }

    // The point dDistance metres along the line (clamped to its ends) and
    // the heading of the segment it lies on (the last segment at the end).
    GeoPoint PointAt(double dDistance, double* pHeading = nullptr) const;

    // Metres along the line to the foot of the point on the segments
    // iFirst .. iLast - 1 (vertex indexes; -1 for the last vertex); -1 for a
    // line of fewer than two points.
    double Project(const GeoPoint& point, int iFirst = 0, int iLast = -1) const;

    // The piece between the two distances along the line (dFrom <= dTo).
    DrivePath Cut(double dFrom, double dTo) const;

private:
    std::vector<GeoPoint> m_vecPoints;
    std::vector<double> m_vecDistance;
};

}  // namespace drivecheck
