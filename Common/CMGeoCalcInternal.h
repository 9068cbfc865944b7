#pragma once

// Internal to the geometry of the common library: the raw-double kernels that
// CMGeoCalc and CMLine share, kept inline so the hot loops of map matching
// and the horizon build no OGR objects. Other modules use CMGeoCalc.h.

#include <cmath>

namespace cmgeo_detail {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kPiF = 3.1415927410125732;  // pi in single precision
constexpr double kEquatorialRadiusM = 6378.13720703125 * 1000;
constexpr double kFlattening = 0.003352810664747481;

// Andoyer's distance on the WGS84 ellipsoid between two points in degrees,
// metres. Undefined (NaN) for identical points: callers test equality first.
inline double AndoyerDistance(double ax, double ay, double bx, double by)
{
    const double phi1 = ay * kDegToRad;
    const double phi2 = by * kDegToRad;
    const double lambda1 = -ax * kDegToRad;
    const double lambda2 = -bx * kDegToRad;
    const double F = (phi1 + phi2) / 2;
    const double G = (phi1 - phi2) / 2;
    const double L = (lambda1 - lambda2) / 2;
    const double sinG = std::sin(G), cosG = std::cos(G);
    const double sinF = std::sin(F), cosF = std::cos(F);
    const double sinL = std::sin(L), cosL = std::cos(L);
    const double sinG2 = sinG * sinG, cosG2 = cosG * cosG;
    const double sinF2 = sinF * sinF, cosF2 = cosF * cosF;
    const double sinL2 = sinL * sinL, cosL2 = cosL * cosL;
    const double S = sinG2 * cosL2 + cosF2 * sinL2;
    const double C = cosG2 * cosL2 + sinF2 * sinL2;
    const double omega = std::atan2(std::sqrt(S), std::sqrt(C));
    const double R = std::sqrt(S * C) / omega;
    const double H1 = (3 * R - 1) / (2 * C);
    const double H2 = (3 * R + 1) / (2 * S);
    const double D = 2 * omega * kEquatorialRadiusM;
    return D * (1 + kFlattening * H1 * sinF2 * cosG2 - kFlattening * H2 * cosF2 * sinG2);
}

// Equal at 1e-7 degree resolution: the truncations toward zero of 1e7 x v agree.
inline bool SameCell1e7(double a, double b)
{
    return std::trunc(a * 1e7) == std::trunc(b * 1e7);
}

// Distance of the OGR-point form: 0 inside one 1e-7 degree cell.
inline double DistanceOgrForm(double ax, double ay, double bx, double by)
{
    if (SameCell1e7(ax, bx) && SameCell1e7(ay, by))
        return 0;
    return AndoyerDistance(ax, ay, bx, by);
}

// Distance of the CMPoint form: 0 when both coordinates differ by less than 1e-7.
inline double DistanceCmForm(double ax, double ay, double bx, double by)
{
    if (std::fabs(ax - bx) < 1e-7 && std::fabs(ay - by) < 1e-7)
        return 0;
    return AndoyerDistance(ax, ay, bx, by);
}

// Where a clamped projection fell.
enum ProjectCase
{
    kAtStart,
    kAtEnd,
    kInside,
};

// Clamped projection of p on segment a-b in the plane of the coordinates.
// Writes the projected x and y and, inside the segment, the ratio t / L2 along
// it; returns where it fell. d gets the planar distance p-q.
inline ProjectCase ProjectRaw(double px, double py, double ax, double ay, double bx, double by,
                              double& qx, double& qy, double& ratio, double& d)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double t = dx * (px - ax) + dy * (py - ay);
    ProjectCase where;
    if (t <= 0)
    {
        qx = ax;
        qy = ay;
        ratio = 0;
        where = kAtStart;
    }
    else
    {
        const double l2 = dx * dx + dy * dy;
        if (t > l2)
        {
            qx = bx;
            qy = by;
            ratio = 1;
            where = kAtEnd;
        }
        else
        {
            ratio = t / l2;
            qx = ax + ratio * dx;
            qy = ay + ratio * dy;
            where = kInside;
        }
    }
    d = std::sqrt((qx - px) * (qx - px) + (qy - py) * (qy - py));
    return where;
}

}  // namespace cmgeo_detail
