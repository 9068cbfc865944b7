#pragma once

#include <vector>

#include "Common/CMPoint.h"

// Cubic Bézier curves through four control points c0 .. c3 (degrees), as the
// simulation's lane changes and the map view's lane-group joins sample them.
// The parameter runs the curve backwards: t = 0 gives c3, t = 1 gives c0.
// Every curve point carries the altitude of c0.

// (k·x, k·y) with p's z.
CMPoint PointTimes(double k, const CMPoint& p);
// (a.x + b.x, a.y + b.y) with a's z.
CMPoint PointAdd(const CMPoint& a, const CMPoint& b);
// The curve point at t of the first four control points: with u = 1 - t,
// (t³·c0 + 3·t²·u·c1) + (3·t·u²·c2 + u³·c3). (0, 0, 0) when fewer than four
// control points are given.
CMPoint Bernstein(double t, const std::vector<CMPoint>& controls);
// Appends the curve points at t = i / n for i = 0 .. n (n + 1 points, c3
// first, c0 last) without clearing samples. Appends nothing for n below 1 or
// fewer than four control points.
void CreateBezier(const std::vector<CMPoint>& controls, std::vector<CMPoint>& samples, int n);
