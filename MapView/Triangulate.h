#pragma once

#include <vector>

#include "MapView/QMapTypes.h"

// Turns simple polygons into triangles for OpenGL, which fills only convex
// primitives. A contour is a sequence of points in order, the first point not
// repeated at the end; either orientation.
class Triangulate
{
public:
    // Appends the triangles of the contour to result (three points per
    // triangle; result is not cleared) by ear clipping. The triangles cover
    // the polygon exactly and each is counter-clockwise. A contour with fewer
    // than three distinct points or with no area appends nothing and returns
    // true. When the clipping runs out of ears before the end (a contour whose
    // edges cross), it appends nothing and returns false.
    static bool Process(const std::vector<Vector2d>& contour, std::vector<Vector2d>& result);

    // Signed area (shoelace), positive for a counter-clockwise contour.
    static double Area(const std::vector<Vector2d>& contour);

    // True when P lies inside the counter-clockwise triangle ABC or on its
    // boundary.
    static bool InsideTriangle(double Ax, double Ay, double Bx, double By, double Cx, double Cy, double Px,
                               double Py);

    // True when the corner V[u], V[v], V[w] of the contour is an ear: the
    // triangle turns counter-clockwise by a margin and no other of the n
    // points V[0 .. n-1] lies inside it.
    static bool Snip(const std::vector<Vector2d>& contour, int u, int v, int w, int n, int* V);
};
