/*
 * Checks flat and 3D bounding boxes as they grow from empty, change units and turn into polygons.
 * An empty box has its minimum at plus infinity and its maximum at minus infinity, so it contains
 * no point, and the first Expand shrinks it onto that point. Bounds count as inside. Conversions
 * scale the bounds without asking which units they are in, so the order of calls is up to the
 * caller.
 */
#include "Common/CMPolygon.h"
#include "Common/CMRect.h"
#include "Common/CMRect3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Takes both x bounds first and then both y bounds, not two corners.
CMRect Box(double minX, double maxX, double minY, double maxY)
{
    OGREnvelope env;
    env.MinX = minX;
    env.MaxX = maxX;
    env.MinY = minY;
    env.MaxY = maxY;
    return CMRect(env);
}

TEST(CMRectTest, CentreAndRadius)
{
    const CMRect r(CMPoint(1, 2), 0.5);
    // The second argument is a distance to each side, so 0.5 gives a box 1.0 wide.
    EXPECT_EQ(0.5, r.Left());
    EXPECT_EQ(1.5, r.Right());
    EXPECT_EQ(1.5, r.Buttom());
    EXPECT_EQ(2.5, r.Top());
    EXPECT_TRUE(r.Center() == CMPoint(1, 2));
    EXPECT_EQ(1.0, r.GetSize().Width());
    EXPECT_EQ(1.0, r.GetSize().Height());
    EXPECT_TRUE(r.LeftButtomCorner() == CMPoint(0.5, 1.5));
    EXPECT_TRUE(r.LeftTopCorner() == CMPoint(0.5, 2.5));
    EXPECT_TRUE(r.RightButtomCorner() == CMPoint(1.5, 1.5));
    EXPECT_TRUE(r.RightTopCorner() == CMPoint(1.5, 2.5));
}

TEST(CMRectTest, EmptyRectangleContainsNothingAndHasInfiniteSize)
{
    CMRect r;
    EXPECT_FALSE(r.IsInit());
    EXPECT_FALSE(r.Contains(CMPoint(0, 0)));
    // Right minus left is minus infinity minus plus infinity, so the size of an empty box is
    // negative, not zero.
    EXPECT_EQ(-kInf, r.Width());
    EXPECT_EQ(-kInf, r.Height());

    r = CMRect(CMPoint(1, 1), 1);
    // Init empties a box that already had bounds.
    r.Init();
    EXPECT_FALSE(r.IsInit());
    EXPECT_FALSE(r.Contains(CMPoint(1, 1)));
}

TEST(CMRectTest, ExpandGrowsFromTheFirstPoint)
{
    CMRect r;
    r.Expand(CMPoint(5, 6));
    // The first point gives a box of no width or height, not one that reaches back to the origin.
    EXPECT_TRUE(r == Box(5, 5, 6, 6));
    r.Expand(CMPoint(3, 10));
    // x lies below the minimum and y above the maximum, so one bound moves on each axis: 5 to 3
    // and 6 to 10.
    EXPECT_TRUE(r == Box(3, 5, 6, 10));
    EXPECT_TRUE(r.Contains(CMPoint(5, 10)));  // bounds included
    EXPECT_TRUE(r.Contains(CMPoint(3, 6)));
    EXPECT_FALSE(r.Contains(CMPoint(5.0001, 10)));
    r.Expand(CMPoint(4, 8));  // inside: unchanged
    EXPECT_TRUE(r == Box(3, 5, 6, 10));
}

TEST(CMRectTest, UnitConversions)
{
    CMRect navi = Box(116, 117, 39, 40);
    navi.WGS2NAVI();
    // One degree is 3686400 of these units: 116 times that is 427622400.
    EXPECT_TRUE(navi == Box(427622400, 431308800, 143769600, 147456000));

    CMRect nds = Box(116, 117, 39, 40);
    nds.WGS2NDS();
    EXPECT_DOUBLE_EQ(116 * CM_NDS_PER_DEGREE, nds.Left());
    EXPECT_DOUBLE_EQ(40 * CM_NDS_PER_DEGREE, nds.Top());
    nds.NDS2WGS();
    EXPECT_DOUBLE_EQ(116.0, nds.Left());
    EXPECT_DOUBLE_EQ(40.0, nds.Top());

    CMRect out;
    WGS2NDS(Box(1, 2, 3, 4), out);
    EXPECT_DOUBLE_EQ(2 * CM_NDS_PER_DEGREE, out.Right());
    // Source and target are the same object here, so the conversion has to work in place.
    NDS2WGS(out, out);
    EXPECT_DOUBLE_EQ(3.0, out.Buttom());

    CMRect empty;
    // Scaling by a positive factor keeps both signs, so an empty box is still empty afterwards.
    empty.WGS2NDS();  // infinities stay infinite
    EXPECT_EQ(kInf, empty.Left());
    EXPECT_EQ(-kInf, empty.Right());
}

TEST(CMRectTest, NanBoundsAreNeverEqual)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is unequal even to itself, so a box with such a bound does not equal an identical one.
    EXPECT_FALSE(Box(nan, 1, 0, 1) == Box(nan, 1, 0, 1));
    EXPECT_TRUE(Box(0, 1, 0, 1) == Box(0, 1, 0, 1));
    EXPECT_FALSE(Box(0, 1, 0, 1) == Box(0, 1, 0, 2));
}

TEST(CMRectTest, PolygonRingGoesRoundTheCorners)
{
    CMPolygon polygon;
    Box(0, 2, 0, 1).GetPolygon(polygon);
    const OGRLinearRing* ring = polygon.getExteriorRing();
    ASSERT_NE(nullptr, ring);
    // The ring starts at the lower left corner, goes up first and so runs clockwise. It repeats
    // the first corner to close, which makes five points for four corners.
    const double expected[5][2] = {{0, 0}, {0, 1}, {2, 1}, {2, 0}, {0, 0}};
    ASSERT_EQ(5, ring->getNumPoints());
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(expected[i][0], ring->getX(i)) << i;
        EXPECT_EQ(expected[i][1], ring->getY(i)) << i;
    }
    EXPECT_EQ(0, polygon.getNumInteriorRings());

    // A second call adds an interior ring; the polygon intersects a point inside.
    Box(0.5, 1, 0.25, 0.5).GetPolygon(polygon);
    EXPECT_EQ(1, polygon.getNumInteriorRings());
    // The point lies within the outer ring and outside the hole, which covers 0.5 to 1 in x.
    OGRPoint inside(1.5, 0.5);
    EXPECT_TRUE(polygon.Intersects(&inside));
}

TEST(CMRect3DTest, ExtentsCentreAndContainment)
{
    CMRect3D box;
    EXPECT_FALSE(box.Contains(CMPoint(0, 0, 0)));
    box.Expand(CMPoint(1, 2, 3));
    EXPECT_EQ(1.0, box.GetMinX());
    EXPECT_EQ(1.0, box.GetMaxX());
    EXPECT_EQ(3.0, box.GetMinZ());
    EXPECT_EQ(3.0, box.GetMaxZ());
    // The box is now 1 to 5 in x, 2 to 4 in y and -1 to 3 in z. The extents and the centre below
    // follow from that: z runs over 4 and its middle is 1.
    box.Expand(CMPoint(5, 4, -1));
    EXPECT_EQ(4.0, box.Length());  // x extent
    EXPECT_EQ(2.0, box.Width());   // y extent
    EXPECT_EQ(4.0, box.High());
    const CMPoint c = box.Center();
    EXPECT_EQ(3.0, c.getX());
    EXPECT_EQ(3.0, c.getY());
    EXPECT_EQ(1.0, c.getZ());
    EXPECT_TRUE(box.Contains(CMPoint(5, 4, 3)));
    EXPECT_FALSE(box.Contains(CMPoint(3, 3, 3.5)));  // above in z
    EXPECT_TRUE(box.GetRect2D() == Box(1, 5, 2, 4));
}

TEST(CMRect3DTest, ConversionsIncludeZ)
{
    OGREnvelope3D env;
    env.MinX = 0;
    env.MaxX = CM_NDS_PER_DEGREE;
    env.MinY = 0;
    env.MaxY = 2 * CM_NDS_PER_DEGREE;
    env.MinZ = 0;
    // One degree in NDS units. The height is scaled by the same factor as x and y, so it becomes
    // 1.0.
    env.MaxZ = 11930464.711111112;
    CMRect3D box(env);
    box.NDS2WGS();
    EXPECT_DOUBLE_EQ(0.0, box.GetMinZ());
    EXPECT_DOUBLE_EQ(1.0, box.GetMaxZ());
    EXPECT_DOUBLE_EQ(2.0, box.GetMaxY());
    box.WGS2NAVI();
    EXPECT_DOUBLE_EQ(CM_NAVI_PER_DEGREE, box.GetMaxZ());
    // The bounds hold navi units at this point, yet they are divided all the same. The next call
    // multiplies by the same factor, so the value comes back.
    box.NDS2WGS();
    box.WGS2NDS();
    EXPECT_DOUBLE_EQ(CM_NAVI_PER_DEGREE, box.GetMaxZ());
}

}  // namespace
