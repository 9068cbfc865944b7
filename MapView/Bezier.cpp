/*
 * Samples a cubic curve by scaling the four control points, adding them in pairs and joining the
 * pairs; the left operand of each sum hands on its altitude.
 */
#include "MapView/Bezier.h"

CMPoint PointTimes(double k, const CMPoint& p)
{
    return CMPoint(p.getX() * k, p.getY() * k, p.getZ());
}

CMPoint PointAdd(const CMPoint& a, const CMPoint& b)
{
    return CMPoint(a.getX() + b.getX(), a.getY() + b.getY(), a.getZ());
}

CMPoint Bernstein(double t, const std::vector<CMPoint>& controls)
{
    if (controls.size() < 4)
        return CMPoint(0, 0, 0);
    const double u = 1.0 - t;
    const CMPoint first = PointAdd(PointTimes(t * t * t, controls[0]), PointTimes(3 * t * t * u, controls[1]));
    const CMPoint second = PointAdd(PointTimes(3 * t * u * u, controls[2]), PointTimes(u * u * u, controls[3]));
    // At t = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125, which sum to 1.
    return PointAdd(first, second);
}

void CreateBezier(const std::vector<CMPoint>& controls, std::vector<CMPoint>& samples, int n)
{
    if (n < 1 || controls.size() < 4)
        return;
    for (int i = 0; i <= n; ++i)
        samples.push_back(Bernstein(static_cast<double>(i) / static_cast<double>(n), controls));
}
