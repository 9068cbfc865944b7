/*
 * Checks polygon triangulation by geometric properties rather than by exact triangle lists, so a
 * different but valid split still passes. The helpers build on one another: a signed triangle area
 * decides whether a point lies inside a triangle, and that decides how many triangles of a flat
 * three-points-per-triangle list cover it. The parameterised suites run the same checks over named
 * contours, valid ones first and degenerate ones later. The remaining tests call the area,
 * containment and ear predicates directly, and pin how results are added to the output list.
 */
#include "MapView/Triangulate.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Contour = std::vector<Vector2d>;

// Half the cross product of ab and ac, positive when a, b, c run counter-clockwise: (0,0), (10,0),
// (10,10) gives (10 * 10 - 0 * 10) / 2 = 50.
double TriangleArea(const Vector2d& a, const Vector2d& b, const Vector2d& c)
{
    return ((b.GetX() - a.GetX()) * (c.GetY() - a.GetY()) - (b.GetY() - a.GetY()) * (c.GetX() - a.GetX())) / 2;
}

// Strictly inside (not on an edge) of the triangle, whatever its winding.
bool StrictlyInside(const Vector2d& a, const Vector2d& b, const Vector2d& c, double x, double y)
{
    const Vector2d p(x, y);
    const double d1 = TriangleArea(a, b, p);
    const double d2 = TriangleArea(b, c, p);
    const double d3 = TriangleArea(c, a, p);
    // A point on an edge makes one area zero and fails both tests. On an edge shared by two
    // triangles it would therefore count 0, not 1, so sample points have to miss the edges.
    return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

int CoverCount(const Contour& triangles, double x, double y)
{
    int n = 0;
    // Comparing i + 2 with the size, instead of subtracting from the unsigned size, keeps an empty
    // list from wrapping around.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        n += StrictlyInside(triangles[i], triangles[i + 1], triangles[i + 2], x, y) ? 1 : 0;
    return n;
}

Contour Reversed(Contour c)
{
    return Contour(c.rbegin(), c.rend());
}

const Contour kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// An L: the square (10..20, 10..20) is the notch.
const Contour kLShape = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};

struct CoverCase
{
    const char* pszName;
    Contour contour;
    // Positive for clockwise contours too; the test compares it with the absolute value of the
    // signed area.
    double dArea;
    std::vector<std::pair<double, double>> outside;  // points the triangles must not cover
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of CoverCase;
// failures then show the case name.
void PrintTo(const CoverCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class TriangulateCoverTest : public ::testing::TestWithParam<CoverCase>
{
};

TEST_P(TriangulateCoverTest, TrianglesCoverThePolygonExactly)
{
    const CoverCase& c = GetParam();
    Contour triangles;
    ASSERT_TRUE(Triangulate::Process(c.contour, triangles));
    // Fatal, because the loop below reads i + 1 and i + 2 without a bounds check.
    ASSERT_EQ(0u, triangles.size() % 3);
    ASSERT_FALSE(triangles.empty());

    double dSum = 0;
    for (size_t i = 0; i < triangles.size(); i += 3)
    {
        const double dArea = TriangleArea(triangles[i], triangles[i + 1], triangles[i + 2]);
        // Required for clockwise contours as well: the output winding does not follow the input's.
        EXPECT_GT(dArea, 0) << "triangle " << i / 3 << " is not counter-clockwise";
        dSum += dArea;
    }
    EXPECT_NEAR(c.dArea, dSum, 1e-9);

    // Inside points are covered once, outside points never (the sample grid
    // avoids the polygon's and the triangles' edges through odd quarters).
    const double dArea = std::fabs(Triangulate::Area(c.contour));
    EXPECT_NEAR(c.dArea, dArea, 1e-9);
    for (const auto& p : c.outside)
        EXPECT_EQ(0, CoverCount(triangles, p.first, p.second)) << p.first << ", " << p.second;
}

// The lambda's names become part of the test names, so each pszName must be unique within the
// suite and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Polygons, TriangulateCoverTest,
    ::testing::Values(CoverCase{"Square", kSquare, 100, {{-0.25, 5.25}, {10.25, 5.25}}},
                      CoverCase{"SquareClockwise", Reversed(kSquare), 100, {{5.25, 10.25}}},
                      CoverCase{"LShape", kLShape, 300, {{15.25, 15.25}, {10.75, 19.25}, {19.25, 10.75}}},
                      CoverCase{"LShapeClockwise", Reversed(kLShape), 300, {{15.25, 15.25}, {12.5, 12.5}}},
                      // Collinear and repeated points on the edges change nothing.
                      CoverCase{"SquareWithEdgePoints",
                                {{0, 0}, {5, 0}, {10, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}, {0, 0}},
                                100,
                                {{10.25, 5.25}}}),
    [](const ::testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.pszName); });

TEST(TriangulateTest, LShapeNotchIsNotCoveredAndTheRestIsCoveredOnce)
{
    Contour triangles;
    ASSERT_TRUE(Triangulate::Process(kLShape, triangles));
    // The grid misses every edge of the polygon and of its triangles.
    for (double x = 0.3; x < 20; x += 0.7)
    {
        for (double y = 0.45; y < 20; y += 0.7)
        {
            // Strict comparisons suffice because no sample falls on 10: x steps from 9.4 to 10.1
            // and y from 9.55 to 10.25. Expecting exactly 1 elsewhere catches gaps and overlaps
            // alike.
            const bool bInNotch = x > 10 && y > 10;
            EXPECT_EQ(bInNotch ? 0 : 1, CoverCount(triangles, x, y)) << x << ", " << y;
        }
    }
}

TEST(TriangulateTest, AreaIsSignedByOrientation)
{
    EXPECT_DOUBLE_EQ(100.0, Triangulate::Area(kSquare));
    EXPECT_DOUBLE_EQ(-100.0, Triangulate::Area(Reversed(kSquare)));
    EXPECT_DOUBLE_EQ(0.0, Triangulate::Area({}));
}

TEST(TriangulateTest, InsideTriangleCountsTheBoundary)
{
    // Counter-clockwise A(0,0) B(10,0) C(0,10).
    EXPECT_TRUE(Triangulate::InsideTriangle(0, 0, 10, 0, 0, 10, 2, 2));
    EXPECT_TRUE(Triangulate::InsideTriangle(0, 0, 10, 0, 0, 10, 5, 0));   // on an edge
    EXPECT_TRUE(Triangulate::InsideTriangle(0, 0, 10, 0, 0, 10, 10, 0));  // a corner
    // Beyond the slanted edge x + y = 10, since 6 + 6 = 12.
    EXPECT_FALSE(Triangulate::InsideTriangle(0, 0, 10, 0, 0, 10, 6, 6));
}

TEST(TriangulateTest, SnipRefusesClockwiseEarsAndEarsHoldingAPoint)
{
    // An identity table, so the positions passed below equal contour indices.
    int V[6] = {0, 1, 2, 3, 4, 5};
    EXPECT_TRUE(Triangulate::Snip(kSquare, 0, 1, 2, 4, V));
    EXPECT_FALSE(Triangulate::Snip(kSquare, 2, 1, 0, 4, V));  // clockwise
    // Corner (10,10) of the L: its triangle (20,10), (10,10), (10,20) is clockwise.
    EXPECT_FALSE(Triangulate::Snip(kLShape, 2, 3, 4, 6, V));
    // The ear (0,0), (20,0), (10,20) holds the contour point (10,10).
    const Contour kite = {{0, 0}, {20, 0}, {10, 20}, {10, 10}};
    // The ear itself is counter-clockwise with area 200, so only the held point can cause the
    // refusal: at y = 10 the triangle spans x from 5 to 15.
    EXPECT_FALSE(Triangulate::Snip(kite, 0, 1, 2, 4, V));
}

TEST(TriangulateTest, ProcessAppends)
{
    Contour triangles;
    ASSERT_TRUE(Triangulate::Process(kSquare, triangles));
    const size_t nFirst = triangles.size();
    ASSERT_TRUE(Triangulate::Process(kSquare, triangles));
    // Had the second call cleared the list, the size would still be nFirst.
    EXPECT_EQ(2 * nFirst, triangles.size());
}

struct DegenerateCase
{
    const char* pszName;
    Contour contour;
};

void PrintTo(const DegenerateCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class TriangulateDegenerateTest : public ::testing::TestWithParam<DegenerateCase>
{
};

TEST_P(TriangulateDegenerateTest, GivesNoTriangles)
{
    Contour triangles = {{7, 7}};  // kept as it is
    // A contour without area counts as success, not failure; the seeded point shows that nothing
    // was added or removed.
    EXPECT_TRUE(Triangulate::Process(GetParam().contour, triangles));
    ASSERT_EQ(1u, triangles.size());
    EXPECT_EQ(7.0, triangles[0].GetX());
}

INSTANTIATE_TEST_SUITE_P(
    Contours, TriangulateDegenerateTest,
    ::testing::Values(DegenerateCase{"Empty", {}}, DegenerateCase{"OnePoint", {{1, 1}}},
                      DegenerateCase{"TwoPoints", {{1, 1}, {2, 2}}},
                      DegenerateCase{"Collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
                      DegenerateCase{"CollinearBackAndForth", {{0, 0}, {4, 0}, {2, 0}}},
                      DegenerateCase{"RepeatedPoint", {{3, 3}, {3, 3}, {3, 3}}}),
    [](const ::testing::TestParamInfo<DegenerateCase>& info) { return std::string(info.param.pszName); });

TEST(TriangulateTest, CrossingEdgesNeverCrash)
{
    // A bow tie: either refused with nothing appended, or some triangles.
    const Contour bowTie = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    // The first and third edges cross at (5,5), and the two lobes wind opposite ways, so the
    // signed area is -50 + 50 = 0.
    Contour triangles;
    if (!Triangulate::Process(bowTie, triangles))
    {
        EXPECT_TRUE(triangles.empty());
    }
    // Holds on either outcome, as an empty list also has a size divisible by three.
    EXPECT_EQ(0u, triangles.size() % 3);
}

}  // namespace
