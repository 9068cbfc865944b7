/*
 * Exercises the polyline class: projecting a point onto it, offsets and lengths in metres,
 * distance, heights, conversion from NDS units to degrees, and copying. ProjectEx yields the
 * segment index and the foot point, while Project yields the offset along the line to that foot.
 * Lines with fewer than two vertices and NaN points leave the output point untouched, which the
 * tests show by filling it with marker values first. Metre results presume coordinates in degrees,
 * so an NDS line needs NDS2WGS before them.
 */
#include "Common/CMGeoCalc.h"
#include "Common/CMLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace {

// The L-shaped line (116, 39) -> (116.01, 39) -> (116.01, 39.01).
class CMLineLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        line.addPoint(116.0, 39.0);
        line.addPoint(116.01, 39.0);
        line.addPoint(116.01, 39.01);
    }

    // Rebuilt for each test by SetUp: segment 0 runs east, segment 1 north, and both share the
    // vertex (116.01, 39).
    CMLine line;
};

TEST_F(CMLineLTest, ProjectionPicksSegmentAndClamps)
{
    struct Case
    {
        double x, y;
        int segment;
        double qx, qy;
    };
    const Case cases[] = {
        {116.005, 38.999, 0, 116.005, 39.0},   // onto the interior of segment 0
        {116.02, 38.99, 0, 116.01, 39.0},      // shared vertex: tie goes to the first
        {116.02, 39.02, 1, 116.01, 39.01},     // past the end: the last vertex
        {115.9, 38.9, 0, 116.0, 39.0},         // before the start: the first vertex
        {116.011, 39.004, 1, 116.01, 39.004},  // onto segment 1
    };
    for (const Case& c : cases)
    {
        CMPoint q;
        EXPECT_EQ(c.segment, line.ProjectEx(CMPoint(c.x, c.y), q)) << c.x << ", " << c.y;
        EXPECT_NEAR(c.qx, q.getX(), 1e-12) << c.x << ", " << c.y;
        EXPECT_NEAR(c.qy, q.getY(), 1e-12) << c.x << ", " << c.y;
    }
}

TEST_F(CMLineLTest, OffsetsAlongTheLine)
{
    CMPoint q;
    const double mid = line.Project(CMPoint(116.005, 38.999), q);
    // The offset runs from the first vertex to the foot point, not to the point that was passed
    // in.
    EXPECT_NEAR(CalcSphericalDistance(CMPoint(116.0, 39.0), CMPoint(116.005, 39.0)), mid, 1e-9);

    const double end = line.Project(CMPoint(116.02, 39.02), q);
    EXPECT_NEAR(line.GetLength(), end, 0.01);
    EXPECT_NEAR(866.2637 + 1110.1657 - 0.0, line.GetLength(), 1.0);

    EXPECT_EQ(0.0f, line.GetOffset(0));
    // The line has vertices 0 to 2. An index past the end gives 0, the same as the first vertex,
    // so the result does not reveal a bad index.
    EXPECT_EQ(0.0f, line.GetOffset(3));
    EXPECT_EQ(0.0f, line.GetOffset(100));
    // GetOffset returns float, so the expected double is narrowed the same way before the exact
    // comparison.
    EXPECT_EQ(static_cast<float>(CalcSphericalDistance(OGRPoint(116.0, 39.0), OGRPoint(116.01, 39.0))),
              line.GetOffset(1));
    EXPECT_NEAR(line.GetLength(), line.GetOffset(2), 0.001);
}

TEST_F(CMLineLTest, DistanceToThePoint)
{
    const CMPoint p(116.005, 38.999);
    const double d = line.Distance(p);
    EXPECT_NEAR(CalcSphericalDistance(p, CMPoint(116.005, 39.0)), d, 1e-9);
    // 0.001 degrees of latitude is about 111 m.
    EXPECT_NEAR(111.0, d, 0.5);
    EXPECT_DOUBLE_EQ(d, p.Distance(line));
}

TEST_F(CMLineLTest, ProjectionInterpolatesZ)
{
    CMLine hilly;
    hilly.addPoint(116.0, 39.0, 100.0);
    hilly.addPoint(116.01, 39.0, 200.0);
    CMPoint q;
    hilly.ProjectEx(CMPoint(116.0025, 39.001), q);
    // The foot is a quarter of the way along: 100 + 0.25 * 100 = 125.
    EXPECT_NEAR(125.0, q.getZ(), 1e-6);

    // Height by distance along the chosen segment.
    CMPoint h;
    // Writes the foot point as well as its height, here halfway between 100 and 200.
    CalcAltitude(hilly, CMPoint(116.005, 38.999), h);
    EXPECT_NEAR(116.005, h.getX(), 1e-12);
    EXPECT_NEAR(150.0, h.getZ(), 0.01);
}

TEST(CMLineTest, ShortLinesHaveNoLengthAndLeaveTheOutputAlone)
{
    CMLine empty;
    EXPECT_EQ(CM_SRS_NONE, empty.GetSRSType());
    EXPECT_EQ(0.0, empty.GetLength());
    EXPECT_EQ(0.0f, empty.GetOffset(0));
    EXPECT_EQ(0, empty.NDS2WGS());
    // -1 marks a line without vertices, as 0 would mean that the point lies on it.
    EXPECT_EQ(-1.0, empty.Distance(CMPoint(116, 39)));

    CMLine single;
    single.addPoint(116.0, 39.0, 5.0);
    EXPECT_EQ(CM_SRS_WGS, single.GetSRSType());
    EXPECT_EQ(0.0, single.GetLength());
    // One vertex is enough for a distance, although projecting needs two.
    EXPECT_NEAR(866.2637, single.Distance(CMPoint(116.01, 39.0)), 0.001);

    for (const CMLine* line : {&empty, &single})
    {
        CMPoint q(1, 2, 3);
        // 0 is also a valid segment index and a valid offset, so callers cannot tell from the
        // return value that nothing was projected; only the untouched q shows it.
        EXPECT_EQ(0, line->ProjectEx(CMPoint(116.01, 39.0), q));
        EXPECT_EQ(0.0, line->Project(CMPoint(116.01, 39.0), q));
        CalcAltitude(*line, CMPoint(116.01, 39.0), q);
        EXPECT_TRUE(q == CMPoint(1, 2, 3));
    }
}

TEST(CMLineTest, IdenticalVerticesProjectEverythingOntoThem)
{
    CMLine line;
    line.addPoint(116.0, 39.0, 10.0);
    line.addPoint(116.0, 39.0, 20.0);
    CMPoint q;
    EXPECT_EQ(0, line.ProjectEx(CMPoint(116.3, 39.2), q));
    EXPECT_EQ(116.0, q.getX());
    EXPECT_EQ(39.0, q.getY());
    EXPECT_EQ(0.0, line.GetLength());

    // A zero-length segment gives the first vertex's height, not NaN.
    CalcAltitude(line, CMPoint(116.3, 39.2), q);
    EXPECT_EQ(10.0, q.getZ());
}

TEST(CMLineTest, NanPointIsHandledWithoutOutput)
{
    CMLine line;
    line.addPoint(116.0, 39.0);
    line.addPoint(116.01, 39.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CMPoint q(7, 8, 9);
    EXPECT_EQ(0, line.ProjectEx(CMPoint(nan, 39.0), q));
    EXPECT_EQ(0.0, line.Project(CMPoint(116.0, nan), q));
    CalcAltitude(line, CMPoint(nan, nan), q);
    EXPECT_TRUE(q == CMPoint(7, 8, 9));
    // The distance passes NaN on instead of using the -1 of an empty line, and since NaN fails
    // every ordering test, a check for a negative result misses it.
    EXPECT_TRUE(std::isnan(line.Distance(CMPoint(nan, 39.0))));
}

TEST(CMLineTest, Nds2WgsDecidesFromTheFirstVertex)
{
    CMLine nds;
    nds.addPoint(116.0 * CM_NDS_PER_DEGREE, 39.0 * CM_NDS_PER_DEGREE, 4.0);
    nds.addPoint(116.01 * CM_NDS_PER_DEGREE, 39.0 * CM_NDS_PER_DEGREE, 6.0);
    EXPECT_TRUE(nds.IsNdsSrs());
    EXPECT_EQ(0, nds.NDS2WGS());
    EXPECT_TRUE(nds.IsWgsSrs());
    EXPECT_DOUBLE_EQ(116.01, nds.getX(1));
    EXPECT_DOUBLE_EQ(39.0, nds.getY(1));
    EXPECT_EQ(6.0, nds.getZ(1));
    nds.NDS2WGS();  // already degrees: unchanged
    EXPECT_DOUBLE_EQ(116.01, nds.getX(1));

    // The first vertex is already in degrees, so the whole line counts as converted and the second
    // vertex keeps its NDS value.
    CMLine mixed;
    mixed.addPoint(116.0, 39.0);
    mixed.addPoint(116.01 * CM_NDS_PER_DEGREE, 39.0 * CM_NDS_PER_DEGREE);
    mixed.NDS2WGS();
    EXPECT_DOUBLE_EQ(116.01 * CM_NDS_PER_DEGREE, mixed.getX(1));
}

TEST(CMLineTest, NdsLineOffsetCountsMinusOnePerStep)
{
    CMLine nds;
    for (int i = 0; i < 4; ++i)
        nds.addPoint((116.0 + 0.01 * i) * CM_NDS_PER_DEGREE, 39.0 * CM_NDS_PER_DEGREE);
    CMPoint q;
    // 116.025 lies above segment 2, which runs from 116.02 to 116.03.
    const CMPoint p(116.025 * CM_NDS_PER_DEGREE, 39.001 * CM_NDS_PER_DEGREE);
    EXPECT_EQ(2, nds.ProjectEx(p, q));
    // In NDS units each piece adds -1 instead of metres: segments 0 and 1 and the part up to the
    // foot make -3. The segment index above is still right.
    EXPECT_EQ(-3.0, nds.Project(p, q));
}

TEST(CMLineTest, CopiesAreDeepAndMovingKeepsTheSource)
{
    CMLine a;
    a.addPoint(116.0, 39.0);
    a.addPoint(116.01, 39.0);
    CMLine b(a);
    b.setPoint(0, 117.0, 40.0);
    EXPECT_EQ(116.0, a.getX(0));

    CMLine c(std::move(a));
    EXPECT_EQ(2, c.getNumPoints());
    // Moving behaves like copying here, so code must not count on the source being emptied.
    EXPECT_EQ(2, a.getNumPoints());  // NOLINT: the source keeps its vertices

    CMLine d;
    d = b;
    EXPECT_EQ(117.0, d.getX(0));
    d.setPoint(1, 0.0, 0.0);
    EXPECT_EQ(116.01, b.getX(1));
}

}  // namespace
