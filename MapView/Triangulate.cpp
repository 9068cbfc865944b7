/*
 * Cuts a polygon contour into counter-clockwise triangles by clipping ears. Process drops
 * redundant vertices through Simplify, takes the orientation from the sign of Area, and then walks
 * a shrinking ring of indices into the simplified points. Snip decides with Cross and
 * InsideTriangle whether a corner can go. Nothing is kept between calls; the ring and the points
 * are locals of Process.
 */
#include "MapView/Triangulate.h"

#include <cmath>

namespace {

// The smallest doubled area of a triangle accepted as an ear.
constexpr double EAR_EPSILON = static_cast<float>(1e-10);

// Twice the signed area of abc: positive when c lies left of the line from a to b, zero when the
// three are in line. (0,0), (1,0), (0,1) gives 1 * 1 - 0 * 0 = 1.
double Cross(const Vector2d& a, const Vector2d& b, const Vector2d& c)
{
    return (b.GetX() - a.GetX()) * (c.GetY() - a.GetY()) - (b.GetY() - a.GetY()) * (c.GetX() - a.GetX());
}

bool SamePoint(const Vector2d& a, const Vector2d& b)
{
    return a.GetX() == b.GetX() && a.GetY() == b.GetY();
}

// The contour without repeated neighbours and without vertices that lie on
// the straight line through their neighbours: neither changes the covered
// area, and both would leave ears of no area behind.
std::vector<Vector2d> Simplify(const std::vector<Vector2d>& contour)
{
    std::vector<Vector2d> points;
    points.reserve(contour.size());
    for (const Vector2d& p : contour)
    {
        if (points.empty() || !SamePoint(points.back(), p))
            points.push_back(p);
    }
    while (points.size() > 1 && SamePoint(points.front(), points.back()))
        points.pop_back();

    // Removing a vertex gives its neighbours a new neighbour, so one that passed before may now be
    // in line; passes repeat until one removes nothing. (0,0), (1,0), (2,0) shrinks to two points,
    // which Process takes as nothing to fill.
    bool bChanged = true;
    while (bChanged && points.size() >= 3)
    {
        bChanged = false;
        for (size_t i = 0; i < points.size() && points.size() >= 3; ++i)
        {
            const size_t prev = (i + points.size() - 1) % points.size();
            const size_t next = (i + 1) % points.size();
            if (Cross(points[prev], points[i], points[next]) == 0.0)
            {
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
                bChanged = true;
                // The next vertex has moved into slot i and must be tested too. At i = 0 the
                // unsigned index wraps, and the loop's ++i brings it back to 0.
                --i;
            }
        }
    }
    return points;
}

}  // namespace

double Triangulate::Area(const std::vector<Vector2d>& contour)
{
    const size_t n = contour.size();
    double dArea = 0.0;
    for (size_t p = n - 1, q = 0; q < n; p = q++)
        dArea += contour[p].GetX() * contour[q].GetY() - contour[q].GetX() * contour[p].GetY();
    return dArea * 0.5;
}

bool Triangulate::InsideTriangle(double Ax, double Ay, double Bx, double By, double Cx, double Cy, double Px,
                                 double Py)
{
    // Each value is negative when P lies on the outer side of one edge. Zero counts as inside, so
    // Snip also refuses an ear that another vertex merely touches.
    const double dA = (Cx - Bx) * (Py - By) - (Cy - By) * (Px - Bx);
    const double dB = (Ax - Cx) * (Py - Cy) - (Ay - Cy) * (Px - Cx);
    const double dC = (Bx - Ax) * (Py - Ay) - (By - Ay) * (Px - Ax);
    return dA >= 0.0 && dB >= 0.0 && dC >= 0.0;
}

bool Triangulate::Snip(const std::vector<Vector2d>& contour, int u, int v, int w, int n, int* V)
{
    const Vector2d& a = contour[V[u]];
    const Vector2d& b = contour[V[v]];
    const Vector2d& c = contour[V[w]];
    // In a counter-clockwise ring a reflex corner gives a negative value and a flat one nearly
    // zero, so one test refuses both.
    if (Cross(a, b, c) < EAR_EPSILON)
        return false;
    for (int p = 0; p < n; ++p)
    {
        if (p == u || p == v || p == w)
            continue;
        const Vector2d& q = contour[V[p]];
        if (InsideTriangle(a.GetX(), a.GetY(), b.GetX(), b.GetY(), c.GetX(), c.GetY(), q.GetX(), q.GetY()))
            return false;
    }
    return true;
}

bool Triangulate::Process(const std::vector<Vector2d>& contour, std::vector<Vector2d>& result)
{
    const std::vector<Vector2d> points = Simplify(contour);
    const int n = static_cast<int>(points.size());
    if (n < 3)
        return true;

    // Walk the points counter-clockwise.
    std::vector<int> V(n);
    const bool bCounterClockwise = Area(points) > 0.0;
    for (int i = 0; i < n; ++i)
        V[i] = bCounterClockwise ? i : n - 1 - i;

    const size_t nFirst = result.size();
    int nv = n;
    int nCount = 2 * nv;  // a full pass without an ear means no ear is left
    for (int v = nv - 1; nv > 2;)
    {
        if (nCount-- <= 0)
        {
            // What is left has no ear: either a sliver of no area (the
            // polygon is covered) or crossing edges.
            std::vector<Vector2d> rest;
            for (int i = 0; i < nv; ++i)
                rest.push_back(points[V[i]]);
            const double dRest = std::fabs(Area(rest));
            if (dRest <= EAR_EPSILON || dRest <= 1e-12 * std::fabs(Area(points)))
                return true;
            // Drops this call's triangles and keeps those the caller already had in result.
            result.resize(nFirst);
            return false;
        }
        // v starts at nv - 1, so the first corner tried is nv - 1, 0, 1. After a cut at the ring's
        // end v equals the new nv, hence the wrap of u.
        int u = v;
        if (u >= nv)
            u = 0;
        v = u + 1;
        if (v >= nv)
            v = 0;
        int w = v + 1;
        if (w >= nv)
            w = 0;
        if (Snip(points, u, v, w, nv, V.data()))
        {
            result.push_back(points[V[u]]);
            result.push_back(points[V[v]]);
            result.push_back(points[V[w]]);
            for (int s = v, t = v + 1; t < nv; ++s, ++t)
                V[s] = V[t];
            --nv;
            nCount = 2 * nv;
        }
    }
    return true;
}
