// Cubic Bézier samples.
#include <gtest/gtest.h>

#include <vector>

#include "MapView/Bezier.h"

namespace {

TEST(BezierTest, SamplesRunFromTheLastControlPointToTheFirst)
{
    // The x values are evenly spaced, so the curve's x is linear in t and equals 3 * (1 - t). With
    // 3 steps, sample i has t = i / 3 and x = 3 - i, counting down from the last control point.
    const std::vector<CMPoint> controls = {CMPoint(0, 0, 7), CMPoint(1, 0, 1), CMPoint(2, 0, 2), CMPoint(3, 0, 3)};
    std::vector<CMPoint> samples;
    CreateBezier(controls, samples, 3);
    ASSERT_EQ(samples.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(samples[i].getX(), 3 - i, 1e-12) << i;
        EXPECT_NEAR(samples[i].getY(), 0, 1e-12) << i;
        // Every sample carries the first control point's altitude.
        EXPECT_EQ(samples[i].getZ(), 7) << i;
    }
}

TEST(BezierTest, TheCurveMatchesTheBernsteinFormOnABend)
{
    const std::vector<CMPoint> controls = {CMPoint(116.30, 39.90, 5), CMPoint(116.31, 39.90, 0),
                                           CMPoint(116.31, 39.91, 0), CMPoint(116.32, 39.91, 0)};
    for (double t : {0.0, 0.05, 0.5, 0.95, 1.0})
    {
        const double u = 1 - t;
        // Here t weights the first control point and u the last, the reverse of the common form: t
        // = 0 gives 116.32 and t = 1 gives 116.30. At t = 0.5 the weights are 1/8, 3/8, 3/8 and
        // 1/8, so x is 116.31 and y 39.905.
        const double x = t * t * t * 116.30 + 3 * t * t * u * 116.31 + 3 * t * u * u * 116.31 + u * u * u * 116.32;
        const double y = t * t * t * 39.90 + 3 * t * t * u * 39.90 + 3 * t * u * u * 39.91 + u * u * u * 39.91;
        const CMPoint p = Bernstein(t, controls);
        EXPECT_NEAR(p.getX(), x, 1e-12) << t;
        EXPECT_NEAR(p.getY(), y, 1e-12) << t;
        EXPECT_EQ(p.getZ(), 5) << t;
    }
    // The helpers leave altitude out of the arithmetic: scaling keeps z, and a sum takes z from
    // its left operand, 3 here and not 9.
    EXPECT_EQ(PointTimes(2, CMPoint(1, 2, 3)).getZ(), 3);
    EXPECT_EQ(PointAdd(CMPoint(1, 2, 3), CMPoint(4, 5, 6)).getX(), 5);
    EXPECT_EQ(PointAdd(CMPoint(1, 2, 3), CMPoint(4, 5, 6)).getZ(), 3);
}

TEST(BezierTest, SamplesAreAppendedAndBadInputGivesNone)
{
    const std::vector<CMPoint> controls = {CMPoint(0, 0), CMPoint(1, 1), CMPoint(2, 1), CMPoint(3, 0)};
    std::vector<CMPoint> samples;
    // 20 steps give 21 points, both ends included. The second call adds 21 more without clearing
    // the vector, hence 42.
    CreateBezier(controls, samples, 20);
    CreateBezier(controls, samples, 20);
    EXPECT_EQ(samples.size(), 42u);

    std::vector<CMPoint> none;
    CreateBezier({CMPoint(0, 0), CMPoint(1, 1), CMPoint(2, 2)}, none, 20);
    CreateBezier(controls, none, 0);
    CreateBezier(controls, none, -3);
    EXPECT_TRUE(none.empty());
}

}  // namespace
