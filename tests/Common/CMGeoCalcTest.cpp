/*
 * Pins the numeric results of the geometry helpers: angles, ellipsoidal and flat distances, steps
 * in a direction, projection onto a segment, height interpolation and conversion between degrees
 * and UTM metres. Points are longitude first, while the raw UTM series takes radians with latitude
 * first. Many helpers exist for both CMPoint and OGRPoint, and the tests run both forms because
 * their edge cases differ. Expected values are mostly fixed figures; the end-heading test instead
 * compares against a slower calculation over the whole line.
 */
#include "Common/CMGeoCalc.h"
#include "Common/CMLine.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

const double kGeoNan = std::numeric_limits<double>::quiet_NaN();

TEST(CMGeoCalcTest, DirectionsCounterClockwiseFromEast)
{
    struct Case
    {
        double x, y, angle;
    };
    // Results stay within 0 to 360, so (1, -1) gives 315 and not -45. The last row has equal
    // points: there is no direction, and the answer is 90.
    const Case cases[] = {
        {1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}, {1, 1, 45}, {1, -1, 315}, {0, 0, 90},
    };
    const CMPoint origin(0, 0);
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.angle, CalcAngle(origin, CMPoint(c.x, c.y))) << c.x << ", " << c.y;
        EXPECT_EQ(c.angle, CalcAngle(OGRPoint(0, 0), OGRPoint(c.x, c.y))) << c.x << ", " << c.y;
    }
    // Rounded to single precision.
    const double a = CalcAngle(CMPoint(116, 39), CMPoint(116.013, 39.007));
    // A double comes back unchanged from a trip through float only if it already held a float
    // value.
    EXPECT_EQ(static_cast<double>(static_cast<float>(a)), a);
    EXPECT_TRUE(std::isnan(CalcAngle(CMPoint(kGeoNan, 0), CMPoint(1, 1))));
}

TEST(CMGeoCalcTest, AngleDifferencesAndHeadings)
{
    struct DiffCase
    {
        float a, b, diff;
    };
    // Inputs may lie outside 0 to 360, and the result is the shorter way round. For 90 and 271 the
    // plain difference is 181, so the answer is 360 - 181 = 179; 720 counts as 0.
    const DiffCase diffs[] = {
        {350, 10, 20}, {10, 350, 20}, {-10, 350, 0}, {720, 30, 30}, {0, 180, 180}, {90, 271, 179},
    };
    for (const DiffCase& c : diffs)
        EXPECT_FLOAT_EQ(c.diff, CalcAngleDiff(c.a, c.b)) << c.a << " vs " << c.b;

    struct HeadingCase
    {
        double direction, heading;
    };
    // A direction runs counterclockwise from east, a heading clockwise from north, so heading = 90
    // - direction, brought into 0 to 360. For 180 that is -90, hence 270. For 1e9 the remainder is
    // 280, and 90 - 280 + 360 = 170.
    const HeadingCase headings[] = {
        {0, 90}, {90, 0}, {180, 270}, {270, 180}, {45, 45}, {359, 91}, {-90, 180}, {1e9, 90 - std::fmod(1e9, 360.0) + 360},
    };
    for (const HeadingCase& c : headings)
        EXPECT_NEAR(c.heading, ToNDSAngle(c.direction), 1e-4) << c.direction;
    // Absurd input ends (no endless loop) and stays in range or NaN.
    const double huge = ToNDSAngle(1e300);
    EXPECT_TRUE(huge >= 0 && huge < 360) << huge;
    EXPECT_TRUE(std::isnan(ToNDSAngle(std::numeric_limits<double>::infinity())));

    EXPECT_EQ(180.0, ConvertAngleNDS2Navi(270));
    EXPECT_EQ(90.0, ConvertAngleNDS2Navi(0));
    // Surplus decimals are cut towards zero, not rounded: 3.99 with no decimals gives 3, and the
    // negative value gives -3.14 where rounding down would give -3.15.
    EXPECT_DOUBLE_EQ(3.14, FormatDouble(3.14159, 2));
    EXPECT_DOUBLE_EQ(-3.14, FormatDouble(-3.14159, 2));
    EXPECT_DOUBLE_EQ(3.0, FormatDouble(3.99, 0));
}

TEST(CMGeoCalcTest, EllipsoidalDistances)
{
    struct Case
    {
        double ax, ay, bx, by, metres;
    };
    // The figures need an ellipsoid. 0.01 degrees north at latitude 39 is 1110.17 m, about 111,017
    // m per degree, against 110,573 m for the degree at the equator; a sphere would give the same
    // length for both.
    const Case cases[] = {
        {116, 39, 116.01, 39, 866.2637},
        {116, 39, 116, 39.01, 1110.1657},
        {0, 0, 0, 1, 110573.1417},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.metres, CalcSphericalDistance(OGRPoint(c.ax, c.ay), OGRPoint(c.bx, c.by)), 0.001);
        EXPECT_NEAR(c.metres, CalcSphericalDistance(CMPoint(c.ax, c.ay), OGRPoint(c.bx, c.by)), 0.001);
        // Symmetric.
        EXPECT_NEAR(c.metres, CalcSphericalDistance(OGRPoint(c.bx, c.by), OGRPoint(c.ax, c.ay)), 0.001);
    }
    EXPECT_EQ(0.0, CalcSphericalDistance(OGRPoint(116, 39), OGRPoint(116, 39)));
    EXPECT_EQ(0.0, CalcSphericalDistance(CMPoint(116, 39), CMPoint(116, 39)));
}

TEST(CMGeoCalcTest, EqualityTestsOfTheTwoDistanceForms)
{
    // OGR form: same 1e-7 degree cell gives 0, neighbouring cells do not.
    EXPECT_EQ(0.0, CalcSphericalDistance(OGRPoint(116.00000001, 39), OGRPoint(116.00000009, 39)));
    // The points are only 2e-8 degrees apart, but in units of 1e-7 they end in 0.9 and 1.1 and so
    // fall into different cells. The CMPoint form below gives 0 for the same pair.
    EXPECT_GT(CalcSphericalDistance(OGRPoint(116.00000009, 39), OGRPoint(116.00000011, 39)), 0.0);
    // CMPoint form: closer than 1e-7 on both axes gives 0.
    EXPECT_EQ(0.0, CalcSphericalDistance(CMPoint(116.00000009, 39), OGRPoint(116.00000011, 39)));
    EXPECT_GT(CalcSphericalDistance(CMPoint(116.0, 39), OGRPoint(116.0000002, 39)), 0.0);
}

TEST(CMGeoCalcTest, FlatDistance)
{
    // Each pair differs along one axis, which pins the scale per axis: about 110,880 m per degree
    // north, and that times cos 39 (0.7771) per degree east. The eastward result is therefore
    // 861.70 m, not the 866.26 m of the ellipsoidal form.
    EXPECT_NEAR(861.70, CalManhattanDisFast(OGRPoint(116, 39), OGRPoint(116.01, 39)), 0.01);
    EXPECT_NEAR(1108.8, CalManhattanDisFast(OGRPoint(116, 39), OGRPoint(116, 39.01)), 0.01);
}

TEST(CMGeoCalcTest, StepsInADirection)
{
    // The angle is counterclockwise from east, as CalcAngle returns it, so 0 steps east and 90
    // north. The height is carried over from the start.
    const CMPoint start(116, 39, 42);
    const CMPoint east = GetNextPoint(start, 0, 1000);
    EXPECT_NEAR(116.0115438, east.getX(), 1e-7);
    EXPECT_NEAR(39.0, east.getY(), 1e-12);
    EXPECT_EQ(42.0, east.getZ());
    const CMPoint north = GetNextPoint(start, 90, 1000);
    EXPECT_NEAR(116.0, north.getX(), 1e-12);
    EXPECT_NEAR(39.0090077, north.getY(), 1e-7);
    // The step comes out about as long as asked.
    EXPECT_NEAR(1000.0, start.Distance(GetNextPoint(start, 33, 1000)), 5.0);

    // Steps this short, zero or negative give the start back; a negative distance does not step
    // backwards.
    for (double tiny : {0.000005, 0.0, -10.0})
        EXPECT_TRUE(GetNextPoint(start, 45, tiny) == start) << tiny;

    const OGRPoint ogr(116, 39, 7);
    const CMPoint fromOgr = GetNextPoint(ogr, 0, 1000);
    EXPECT_NEAR(116.0115438, fromOgr.getX(), 1e-7);
    EXPECT_EQ(7.0, fromOgr.getZ());

    MECalDisParm parm;
    // The defaults were rounded to float before being stored as double, so the expected values
    // take the same route.
    EXPECT_DOUBLE_EQ(static_cast<double>(38.1096f), parm.m_dLonPerMeter);
    EXPECT_DOUBLE_EQ(static_cast<double>(33.2575f), parm.m_dLatPerMeter);
    // A marker value: CalLonLatParam has to leave this field alone while it fills in the scales.
    parm.m_dReserved = 5;
    CalLonLatParam(start, parm);
    EXPECT_EQ(5.0, parm.m_dReserved);
    // After the call the field holds degrees per metre: the 1000 m step east above moved 0.0115438
    // degrees.
    EXPECT_NEAR(0.0115438 / 1000, parm.m_dLonPerMeter, 1e-10);
}

TEST(CMGeoCalcTest, HeightsInterpolateByDistance)
{
    // p lies a quarter of the way along, so its height is 100 + 0.25 * 100 = 125. The OGR case
    // below sits at three quarters and gives 175.
    CMPoint a(116.0, 39.0, 100), b(116.01, 39.0, 200), p(116.0025, 39.0);
    CalcAltitude(a, b, p);
    EXPECT_NEAR(125.0, p.getZ(), 0.01);

    OGRPoint oa(116.0, 39.0, 100), ob(116.01, 39.0, 200), op(116.0075, 39.0);
    CalcAltitude(oa, ob, op);
    EXPECT_NEAR(175.0, op.getZ(), 0.01);

    // Equal ends: the first end's height instead of a division by zero.
    CMPoint same(116.0, 39.0, 300), q(116.5, 39.5);
    CalcAltitude(same, same, q);
    EXPECT_EQ(300.0, q.getZ());
    OGRPoint osame(116.0, 39.0, 300), oq(116.5, 39.5);
    CalcAltitude(osame, osame, oq);
    EXPECT_EQ(300.0, oq.getZ());
}

TEST(CMGeoCalcTest, ClampedSegmentProjection)
{
    // The foot of (1, 2) is a quarter along the segment, so z = 10 + 20 / 4 = 15. Points beyond an
    // end are clamped to that end, and the distance is then measured to it: (-3, 4) to (0, 0) is
    // 5.
    const CMPoint a(0, 0, 10), b(4, 0, 30);
    CMPoint q;
    double d = 0;
    ProjectPoint2Line(CMPoint(1, 2), a, b, q, d);
    EXPECT_TRUE(q == CMPoint(1, 0, 15));
    EXPECT_DOUBLE_EQ(2.0, d);
    ProjectPoint2Line(CMPoint(-3, 4), a, b, q, d);
    EXPECT_TRUE(q == a);
    EXPECT_DOUBLE_EQ(5.0, d);
    ProjectPoint2Line(CMPoint(7, -4), a, b, q, d);
    EXPECT_TRUE(q == b);
    EXPECT_DOUBLE_EQ(5.0, d);
    ProjectPoint2Line(CMPoint(1, 1), a, a, q, d);  // zero-length segment
    EXPECT_TRUE(q == a);

    // OGR form: an interior projection leaves z alone.
    OGRPoint oq(9, 9, 99);
    ProjectPoint2Line(CMPoint(1, 2), OGRPoint(0, 0, 10), OGRPoint(4, 0, 30), oq, d);
    EXPECT_EQ(1.0, oq.getX());
    EXPECT_EQ(0.0, oq.getY());
    EXPECT_EQ(99.0, oq.getZ());
    // A foot clamped to the start does take over a height, here that vertex's 10, unlike the
    // interior case above.
    ProjectPoint2Line(CMPoint(-1, 0), OGRPoint(0, 0, 10), OGRPoint(4, 0, 30), oq, d);
    EXPECT_EQ(10.0, oq.getZ());
}

TEST(CMGeoCalcTest, UtmSeries)
{
    struct Case
    {
        double lat, lon;
        int zone;
        double easting, northing;
    };
    // 117 E is the central meridian of zone 50, so its easting is exactly the false easting of
    // 500,000 m. One degree west the easting drops by about 86,593 m, and the northing grows by
    // about 476 m because parallels curve on the projected plane.
    const Case cases[] = {
        {39, 117, 50, 500000.000, 4316776.583},
        {39, 116, 50, 413407.322, 4317252.164},
    };
    for (const Case& c : cases)
    {
        tagUTMCorr xy;
        LatLonToUTMXY(DegToRad(c.lat), DegToRad(c.lon), c.zone, xy);
        EXPECT_NEAR(c.easting, xy.x, 0.001) << c.lon;
        EXPECT_NEAR(c.northing, xy.y, 0.001) << c.lon;

        tagWGS84Corr back;
        UTMXYToLatLon(xy.x, xy.y, c.zone, false, back);
        // 1e-9 radians is about 6 mm on the ground.
        EXPECT_NEAR(DegToRad(c.lat), back.lat, 1e-9);
        EXPECT_NEAR(DegToRad(c.lon), back.lon, 1e-9);
    }

    // Southern hemisphere: the false northing is added and taken off again.
    tagUTMCorr south;
    LatLonToUTMXY(DegToRad(-33.0), DegToRad(151.0), 56, south);
    // Without the 10,000,000 m added south of the equator y would be negative. The way back needs
    // the hemisphere flag, since y alone does not tell which side it came from.
    EXPECT_GT(south.y, 5000000.0);
    tagWGS84Corr back;
    UTMXYToLatLon(south.x, south.y, 56, true, back);
    EXPECT_NEAR(DegToRad(-33.0), back.lat, 1e-9);

    EXPECT_NEAR(0.0, ArcLengthOfMeridian(0), 1e-9);
    // FootpointLatitude has to undo ArcLengthOfMeridian, so a latitude goes in and the same one
    // comes out.
    EXPECT_NEAR(0.7, FootpointLatitude(ArcLengthOfMeridian(0.7)), 1e-9);
    EXPECT_DOUBLE_EQ(DegToRad(117), UTMCentralMeridian(50));
}

TEST(CMGeoCalcTest, ZoneNumbers)
{
    struct Case
    {
        double lon;
        int zone;
    };
    // Zones are 6 degrees wide and start at -180, so zone = floor((lon + 180) / 6) + 1. For -0.5
    // that is floor(29.92) + 1 = 30; cutting lon / 6 towards zero would put it into zone 31. A
    // longitude on a border belongs to the zone east of it.
    const Case cases[] = {{116, 50}, {-0.5, 30}, {0, 31}, {117, 50}, {-180, 1}, {179.9, 60}};
    for (const Case& c : cases)
    {
        int zone = -1;
        GetUTMZone(c.lon, zone);
        EXPECT_EQ(c.zone, zone) << c.lon;
        EXPECT_EQ(c.zone, GetZoneNum(c.lon, 39)) << c.lon;
    }
    EXPECT_EQ(50, GetZoneNum(OGRPoint(116, 39)));

    // Starting from -1 shows that the 0 for an unusable longitude is really written.
    int zone = -1;
    GetUTMZone(kGeoNan, zone);
    EXPECT_EQ(0, zone);
    EXPECT_EQ(0, GetZoneNum(kGeoNan, 0));
    EXPECT_EQ(0, GetZoneNum(1e300, 0));
}

TEST(CMGeoCalcTest, Wgs2UtmOfPointsAndLines)
{
    EXPECT_EQ(-1, WGS2UTM(nullptr));

    // The geometry is converted in place: degrees go in, metres come out of the same object, and z
    // is kept.
    OGRPoint point(117.0, 39.0, 55.0);
    EXPECT_EQ(0, WGS2UTM(&point));
    EXPECT_NEAR(500000.000, point.getX(), 0.001);
    EXPECT_NEAR(4316776.583, point.getY(), 0.001);
    EXPECT_EQ(55.0, point.getZ());

    // A line across the 120 E zone border stays in the zone of its first vertex.
    CMLine line;
    line.addPoint(119.99, 39.0, 1.0);
    line.addPoint(120.01, 39.0, 2.0);
    EXPECT_EQ(0, WGS2UTM(&line));
    tagUTMCorr first, second;
    LatLonToUTMXY(DegToRad(39.0), DegToRad(119.99), 50, first);
    // 120.01 E belongs to zone 51, but the expected value is computed in zone 50 on purpose. With
    // a zone per vertex the eastings would be about 759 km and 241 km, and the line would be torn
    // apart.
    LatLonToUTMXY(DegToRad(39.0), DegToRad(120.01), 50, second);
    EXPECT_NEAR(first.x, line.getX(0), 1e-6);
    EXPECT_NEAR(second.x, line.getX(1), 1e-6);
    EXPECT_NEAR(second.y, line.getY(1), 1e-6);
    EXPECT_NEAR(1728.0, line.getX(1) - line.getX(0), 5.0);  // neighbours, not zones apart
    EXPECT_EQ(2.0, line.getZ(1));

    CMLine empty;
    EXPECT_EQ(0, WGS2UTM(&empty));
    EXPECT_EQ(0, empty.getNumPoints());

    // Any other geometry is left unchanged.
    OGRLinearRing ring;
    ring.addPoint(117.0, 39.0);
    ring.addPoint(118.0, 39.0);
    // The return value is 0 here too, so 0 does not prove that a conversion took place.
    EXPECT_EQ(0, WGS2UTM(&ring));
    EXPECT_EQ(117.0, ring.getX(0));

    OGRPoint nan(kGeoNan, 39.0);
    EXPECT_EQ(0, WGS2UTM(&nan));  // no crash
}

TEST(CMGeoCalcTest, InitCoordTransSetsTheReferences)
{
    // Fills the global scope rectangle and both spatial references, which the checks below read;
    // they have to come after this call.
    EXPECT_EQ(0, InitCoordTrans());
    EXPECT_EQ(73.66, g_rctScope4CN.Left());
    EXPECT_EQ(135.05, g_rctScope4CN.Right());
    EXPECT_EQ(3.86, g_rctScope4CN.Buttom());
    EXPECT_EQ(53.55, g_rctScope4CN.Top());
    EXPECT_TRUE(g_oSourceSRS.IsGeographic());
    EXPECT_TRUE(g_oTargetSRS.IsProjected());
    int north = 0;
    EXPECT_EQ(50, g_oTargetSRS.GetUTMZone(&north));
    EXPECT_TRUE(north);

    // Longitude first both ways: GDAL agrees with our series on (117 E, 39 N).
    std::unique_ptr<OGRCoordinateTransformation> trans(
        OGRCreateCoordinateTransformation(&g_oSourceSRS, &g_oTargetSRS));
    ASSERT_NE(nullptr, trans);
    // Transform overwrites its arguments, so x and y hold degrees before the call and metres after
    // it.
    double x = 117.0, y = 39.0;
    ASSERT_TRUE(trans->Transform(1, &x, &y));
    EXPECT_NEAR(500000.0, x, 0.01);
    EXPECT_NEAR(4316776.58, y, 0.01);

    EXPECT_EQ(0, InitCoordTrans());  // again: same result
    EXPECT_EQ(50, g_oTargetSRS.GetUTMZone(&north));
}

}  // namespace

namespace {

// The end headings as a whole-shape projection gives them: the line copied,
// every vertex to UTM, the points at 15 m and at L - 15 m along the copy.
void WholeShapeEndAngles(const CMLine& line, double& dStart, double& dEnd)
{
    CMLine utm(line);
    WGS2UTM(&utm);
    OGRPoint s, e, a, b;
    utm.StartPoint(&s);
    utm.EndPoint(&e);
    // Planar length of the projected copy in metres, the measure that Value uses for its
    // positions.
    const double length = utm.get_Length();
    if (length > 15.0)
    {
        utm.Value(15.0, &a);
        utm.Value(length - 15.0, &b);
    }
    else
    {
        // There is no point 15 m in on so short a line, so both headings are taken along the chord
        // from start to end.
        a = e;
        b = s;
    }
    // Both chords follow the drawing direction: away from the start here, into the end below.
    dStart = ToNDSAngle(CalcAngle(s, a));
    dEnd = ToNDSAngle(CalcAngle(b, e));
}

// Headings compared on the circle (359.999 and 0.001 are close).
double HeadingGap(double a, double b)
{
    // For 359.999 and 0.001 the plain difference is 359.998, and the shorter way round is 0.002.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

}  // namespace

TEST(CMGeoCalcTest, EndAnglesProjectOnlyTheEndsAndMatchTheWholeShape)
{
    // Offsets in metres east and north of 116.3 E, 39.9 N.
    struct Case
    {
        const char* szName;
        std::vector<std::pair<double, double>> points;
    };
    std::vector<std::pair<double, double>> winding;
    for (int i = 0; i <= 60; ++i)
        winding.emplace_back(i * 7.0, 25.0 * std::sin(i * 0.4) + (i % 3 == 0 ? 1.5 : 0.0));
    std::vector<std::pair<double, double>> dense;
    // Vertices lie only about half a metre apart near the start, so a 15 m span has to walk over
    // dozens of them.
    for (int i = 0; i <= 400; ++i)
        dense.emplace_back(i * 0.5, 0.02 * i * i / 10.0);
    // The rows aim at places where projecting only the ends could go wrong: lines around and below
    // the 15 m limit, spans that cross or meet vertices, zero-length pieces, and an end in another
    // zone than the start. Equal points give direction 90 and thus heading 0 on both sides.
    const Case cases[] = {
        {"two points, long", {{0, 0}, {120, 80}}},
        {"two points, 10 m", {{0, 0}, {6, -8}}},
        {"two points, 15.001 m", {{0, 0}, {0, 15.001}}},
        {"two points, the same", {{0, 0}, {0, 0}}},
        {"three points, 14 m", {{0, 0}, {5, 5}, {9, 1}}},
        {"many points, winding", winding},
        {"many points, dense", dense},
        {"span ends on a vertex", {{0, 0}, {15, 0}, {15, 20}, {0, 20}}},
        {"repeated vertices", {{0, 0}, {0, 0}, {3, 4}, {3, 4}, {40, 4}, {40, 4}, {40, 50}}},
        {"turning back", {{0, 0}, {30, 0}, {2, 1}, {31, 2}}},
        {"across a zone border", {{-20, 0}, {330000, 30000}, {330010, 30020}}},
    };
    const double dMetresPerDegreeLat = 111000.0;
    // A rough scale is enough: it only shapes the test lines, and both calculations get the same
    // degrees. 330,000 m east becomes about 3.9 degrees, which takes the last row past 120 E.
    const double dMetresPerDegreeLon = 111000.0 * std::cos(39.9 / 180.0 * M_PI);
    for (const Case& c : cases)
    {
        CMLine line;
        for (const auto& p : c.points)
            line.addPoint(116.3 + p.first / dMetresPerDegreeLon, 39.9 + p.second / dMetresPerDegreeLat);
        double dStart = -1.0;
        double dEnd = -1.0;
        ASSERT_TRUE(CalcEndAngles(line, 15.0, dStart, dEnd)) << c.szName;
        double dWantStart = 0.0;
        double dWantEnd = 0.0;
        WholeShapeEndAngles(line, dWantStart, dWantEnd);
        EXPECT_LT(HeadingGap(dStart, dWantStart), 0.01) << c.szName << ": " << dStart << " against " << dWantStart;
        EXPECT_LT(HeadingGap(dEnd, dWantEnd), 0.01) << c.szName << ": " << dEnd << " against " << dWantEnd;
    }

    // Too few points: nothing is written.
    CMLine one;
    one.addPoint(116.3, 39.9);
    double dStart = 7.0;
    double dEnd = 8.0;
    EXPECT_FALSE(CalcEndAngles(one, 15.0, dStart, dEnd));
    EXPECT_FALSE(CalcEndAngles(CMLine(), 15.0, dStart, dEnd));
    EXPECT_EQ(dStart, 7.0);
    EXPECT_EQ(dEnd, 8.0);
}
