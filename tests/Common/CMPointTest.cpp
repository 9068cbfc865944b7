/*
 * Pins down how a point decides which units it holds, and how conversion, comparison and distance
 * behave as a result. No unit is stored: coordinates within 73.66 to 135.05 east and 3.86 to 53.55
 * north read as degrees, and all others as NDS units. Only the member WGS2NDS looks at this before
 * it scales. NDS2WGS and the free functions convert whatever they are given, so their caller has
 * to know the units.
 */
#include "Common/CMPoint.h"
#include "Common/CMRect.h"
#include "Common/CMSize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();

struct SrsCase
{
    double x;
    double y;
    int expected;
};

TEST(CMPointTest, CoordinateSystemFollowsTheValidBox)
{
    const SrsCase cases[] = {
        {73.66, 3.86, CM_SRS_WGS},     // south-west corner included
        {135.05, 53.55, CM_SRS_WGS},   // north-east corner included
        {116.0, 39.0, CM_SRS_WGS},
        {73.65999, 20.0, CM_SRS_NDS},  // just west of the box
        {100.0, 53.56, CM_SRS_NDS},    // just north of it
        {10.0, 50.0, CM_SRS_NDS},      // degrees elsewhere read as NDS units
        {1383933906.49, 465288123.73, CM_SRS_NDS},
        {kNan, 39.0, CM_SRS_NDS},      // NaN fails the test, no crash
        {116.0, kNan, CM_SRS_NDS},
    };
    for (const SrsCase& c : cases)
    {
        const CMPoint p(c.x, c.y);
        EXPECT_EQ(c.expected, p.GetSRSType()) << c.x << ", " << c.y;
        // A coordinate is valid exactly when it reads as degrees, so one expected value drives all
        // the checks.
        EXPECT_EQ(c.expected == CM_SRS_WGS, IsValidCoord(p)) << c.x << ", " << c.y;
        // The cast selects the overload for OGRPoint, which must agree with the one for CMPoint.
        EXPECT_EQ(c.expected == CM_SRS_WGS, IsValidCoord(static_cast<const OGRPoint&>(p)));
        EXPECT_EQ(c.expected == CM_SRS_NDS, p.IsNdsSrs());
        EXPECT_EQ(c.expected == CM_SRS_WGS, p.IsWgsSrs());
    }
}

TEST(CMPointTest, MemberWgs2NdsConvertsOnlyDegrees)
{
    CMPoint p(116.0, 39.0, 12.5);
    p.WGS2NDS();
    // One degree is about 11930464.711 NDS units, and 116 times that gives this x. The height is
    // not scaled.
    EXPECT_NEAR(1383933906.49, p.getX(), 0.01);
    EXPECT_NEAR(465288123.73, p.getY(), 0.01);
    EXPECT_EQ(12.5, p.getZ());

    // Scaled values lie far outside the box, so a second call reads them as NDS units and leaves
    // them alone.
    const CMPoint once(p);
    p.WGS2NDS();  // already NDS units: unchanged
    EXPECT_EQ(once.getX(), p.getX());
    EXPECT_EQ(once.getY(), p.getY());

    CMPoint outside(10.0, 50.0);
    outside.WGS2NDS();  // outside the box it reads as NDS units
    EXPECT_EQ(10.0, outside.getX());
    EXPECT_EQ(50.0, outside.getY());

    p.NDS2WGS();
    EXPECT_NEAR(116.0, p.getX(), 1e-12);
    EXPECT_NEAR(39.0, p.getY(), 1e-12);
    p.NDS2WGS();  // no test: degrees get divided again
    // 116 divided by the factor is about 9.7e-6, which is why the tolerance is so small.
    EXPECT_NEAR(116.0 / CM_NDS_PER_DEGREE, p.getX(), 1e-18);
}

TEST(CMPointTest, FreeConversionsWriteXYOnlyWithoutTest)
{
    CMPoint out(0, 0, 7.0);
    WGS2NDS(CMPoint(10.0, 50.0, 3.0), out);  // converts even outside the box
    EXPECT_DOUBLE_EQ(10.0 * CM_NDS_PER_DEGREE, out.getX());
    EXPECT_DOUBLE_EQ(50.0 * CM_NDS_PER_DEGREE, out.getY());
    // The height of the source, 3.0, is not carried over; the target keeps its own.
    EXPECT_EQ(7.0, out.getZ());

    NDS2WGS(CMPoint(CM_NDS_PER_DEGREE * 116, CM_NDS_PER_DEGREE * 39, 3.0), out);
    EXPECT_DOUBLE_EQ(116.0, out.getX());
    EXPECT_DOUBLE_EQ(39.0, out.getY());
    EXPECT_EQ(7.0, out.getZ());
}

TEST(CMPointTest, ConstructionKeepsOrSetsTheDimension)
{
    const CMPoint plain;
    EXPECT_EQ(0.0, plain.getX());
    EXPECT_EQ(0.0, plain.getY());
    EXPECT_EQ(0.0, plain.getZ());
    // A height of 0 does not make a point 3D. A copy keeps the dimension of its source, whereas a
    // point made from an OGRPoint becomes 3D even if that had only x and y.
    EXPECT_FALSE(plain.Is3D());

    const CMPoint copy(plain);
    EXPECT_FALSE(copy.Is3D());

    const OGRPoint ogr(1.5, 2.5);
    const CMPoint fromOgr(ogr);
    EXPECT_EQ(1.5, fromOgr.getX());
    EXPECT_EQ(2.5, fromOgr.getY());
    EXPECT_TRUE(fromOgr.Is3D());

    CMPoint assigned;
    assigned = CMPoint(3, 4, 5);
    EXPECT_EQ(5.0, assigned.getZ());
    EXPECT_TRUE(assigned.Is3D());
    CMPoint& self = assigned;
    assigned = self;
    EXPECT_EQ(3.0, assigned.getX());
}

TEST(CMPointTest, EqualityToleranceAndExactOrder)
{
    const CMPoint a(116.0, 39.0, 1.0);
    // The tolerance applies to each coordinate by itself and lies between 5e-9 and 2e-8.
    EXPECT_TRUE(a == CMPoint(116.0 + 5e-9, 39.0 - 5e-9, 1.0 + 5e-9));
    EXPECT_FALSE(a == CMPoint(116.0 + 2e-8, 39.0, 1.0));
    EXPECT_FALSE(a == CMPoint(116.0, 39.0, 1.0 + 2e-8));  // z counts
    EXPECT_TRUE(a != CMPoint(116.0, 39.0, 2.0));
    EXPECT_FALSE(CMPoint(kNan, 0) == CMPoint(kNan, 0));

    // The order is exact, not tolerant: a point 1e-9 east sorts after.
    EXPECT_TRUE(a < CMPoint(116.0 + 1e-9, 0, 0));
    // x is compared first, then y, then z: here y decides and the smaller z on the right has no
    // say. As the order is exact, two points can be equal by == and still be separate keys in a
    // sorted container.
    EXPECT_TRUE(CMPoint(1, 2, 3) < CMPoint(1, 3, 0));
    EXPECT_TRUE(CMPoint(1, 2, 3) < CMPoint(1, 2, 4));
    EXPECT_FALSE(CMPoint(1, 2, 3) < CMPoint(1, 2, 3));
}

TEST(CMPointTest, DistanceIsMinusOneOutsideTheBox)
{
    const CMPoint a(116.0, 39.0);
    // The result is in metres: 0.01 degree of longitude is about 1113 m at the equator and shrinks
    // with the latitude.
    EXPECT_NEAR(866.2637, a.Distance(CMPoint(116.01, 39.0)), 0.001);
    // A default point lies at 0, 0, outside the box. One such end is enough for -1, so callers
    // must test for it before they add up or compare distances.
    EXPECT_EQ(-1.0, a.Distance(CMPoint()));             // a default point
    EXPECT_EQ(-1.0, CMPoint(10, 50).Distance(CMPoint(10.01, 50)));
    EXPECT_EQ(-1.0, a.Distance(CMPoint(kNan, 39.0)));
}

TEST(CMPointTest, SizeArithmeticAndRectanglesFromAPoint)
{
    CMSize s(2.0, 3.0);
    s *= 3;
    EXPECT_EQ(6.0, s.Width());
    EXPECT_EQ(9.0, s.Height());
    s.SetDx(1.0);
    s.SetDy(0.5);

    CMPoint p(10.0, 20.0, 4.0);
    // The width goes to x and the height to y: 10 + 1.0 and 20 + 0.5.
    p += s;
    EXPECT_EQ(11.0, p.getX());
    EXPECT_EQ(20.5, p.getY());
    EXPECT_EQ(4.0, p.getZ());

    // Half the size goes to each side of the point: 11 - 1 to 11 + 1, and 20.5 - 0.5 to 20.5 +
    // 0.5.
    const CMRect centred = p.GetRectViaCenter(CMSize(2.0, 1.0));
    EXPECT_EQ(10.0, centred.Left());
    EXPECT_EQ(12.0, centred.Right());
    EXPECT_EQ(20.0, centred.Buttom());
    EXPECT_EQ(21.0, centred.Top());

    // Here the point is the lower left corner, so the whole size goes right and up.
    const CMRect cornered = p.GetRectViaLeftButtomCorner(CMSize(2.0, 1.0));
    EXPECT_EQ(11.0, cornered.Left());
    EXPECT_EQ(13.0, cornered.Right());
    EXPECT_EQ(20.5, cornered.Buttom());
    EXPECT_EQ(21.5, cornered.Top());
}

}  // namespace
