// Route links cut into driving-order polylines, over hand-built geo lines:
// a route link of two geo lines A (ordinal 0) and B (ordinal 1) running
// east, A3 and B0 the same point.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "MapEngine/MELink.h"
#include "MapView/RouteShapeCut.h"
#include "tests/support/Geodesy.h"

namespace {

constexpr int kTile = 545259520;
constexpr unsigned short kLinkIndex = 7;
constexpr double kLat = 39.9;

// Vertex i of the geo lines: A0 .. A3 at 116.300 .. 116.303, B0 .. B3 at
// 116.303 .. 116.306; the altitude tells the vertices apart.
CMPoint A(int i)
{
    return CMPoint(116.300 + 0.001 * i, kLat, 10 + i);
}
CMPoint B(int i)
{
    return CMPoint(116.303 + 0.001 * i, kLat, 20 + i);
}

// Geo lines by key, as a scene's link table holds them.
class GeoLines
{
public:
    void Add(unsigned short usOrdinal, const std::vector<CMPoint>& points)
    {
        m_vecLinks.push_back(std::make_unique<MELink>());
        MELink& link = *m_vecLinks.back();
        link.SetKey(GeoLineKey(kTile, kLinkIndex, usOrdinal));
        for (const CMPoint& p : points)
            link.GetShapePoints()->addPoint(p.getX(), p.getY(), p.getZ());
        m_mapLinks[link.GetKey()] = &link;
    }
    const DMMapScene::LinkMap& Links() const { return m_mapLinks; }

private:
    std::vector<std::unique_ptr<MELink>> m_vecLinks;
    DMMapScene::LinkMap m_mapLinks;
};

RCResultLink RouteLink(bool bForward, unsigned char ucDiffId = 1)
{
    RCResultLink link;
    link.m_stKey = RC_LINK_KEY(GeoLineKey(kTile, kLinkIndex, 0), bForward);
    link.m_bDir = bForward;
    link.m_ucDiffId = ucDiffId;
    return link;
}

std::string Text(const std::vector<CMPoint>& points)
{
    std::ostringstream out;
    out.precision(10);
    for (const CMPoint& p : points)
        out << "(" << p.getX() << " " << p.getY() << " " << p.getZ() << ") ";
    return out.str();
}

// Same points in the same order: x and y within 1e-10 degree, z within 1e-9.
void ExpectPoints(const std::vector<CMPoint>& actual, const std::vector<CMPoint>& expected)
{
    ASSERT_EQ(actual.size(), expected.size()) << "got " << Text(actual) << "\nwant " << Text(expected);
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].getX(), expected[i].getX(), 1e-10) << "point " << i;
        EXPECT_NEAR(actual[i].getY(), expected[i].getY(), 1e-10) << "point " << i;
        EXPECT_NEAR(actual[i].getZ(), expected[i].getZ(), 1e-9) << "point " << i;
    }
}

// The foot of a place north or south of the line between vertices p and q
// (the line runs east along kLat): the place's longitude, z interpolated.
CMPoint FootBetween(const CMPoint& p, const CMPoint& q, double dLon)
{
    const double r = (dLon - p.getX()) / (q.getX() - p.getX());
    return CMPoint(dLon, kLat, p.getZ() + r * (q.getZ() - p.getZ()));
}

class RouteShapeCutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_lines.Add(0, {A(0), A(1), A(2), A(3)});
        m_lines.Add(1, {B(0), B(1), B(2), B(3)});
    }
    GeoLines m_lines;
};

TEST_F(RouteShapeCutTest, BuildSimuDataTakesTheGeoLinesInDrivingOrder)
{
    KSimuData forward;
    BuildSimuData(m_lines.Links(), RouteLink(true), forward);
    ExpectPoints(forward.m_vecShapePointBuf, {A(0), A(1), A(2), A(3), B(0), B(1), B(2), B(3)});
    EXPECT_EQ(forward.m_linkKey, GeoLineKey(kTile, kLinkIndex, 0));
    EXPECT_EQ(forward.m_ucLinkDiffId, 1);
    EXPECT_DOUBLE_EQ(forward.m_rcBound.Left(), A(0).getX() * CM_NAVI_PER_DEGREE);
    EXPECT_DOUBLE_EQ(forward.m_rcBound.Right(), B(3).getX() * CM_NAVI_PER_DEGREE);
    EXPECT_DOUBLE_EQ(forward.m_rcBound.Buttom(), kLat * CM_NAVI_PER_DEGREE);
    EXPECT_DOUBLE_EQ(forward.m_rcBound.Top(), kLat * CM_NAVI_PER_DEGREE);

    KSimuData backward;
    BuildSimuData(m_lines.Links(), RouteLink(false), backward);
    ExpectPoints(backward.m_vecShapePointBuf, {B(3), B(2), B(1), B(0), A(3), A(2), A(1), A(0)});
    EXPECT_EQ(backward.m_rcBound, forward.m_rcBound);
}

// Diff ids are unsigned: 255 alone means "not computed".
TEST_F(RouteShapeCutTest, DiffIdsAboveOneHundredTwentySevenAreDrawnAndTwoFiftyFiveIsNot)
{
    KSimuData high;
    BuildSimuData(m_lines.Links(), RouteLink(true, 200), high);  // ordinals 2 .. 200 absent: skipped
    ExpectPoints(high.m_vecShapePointBuf, {A(0), A(1), A(2), A(3), B(0), B(1), B(2), B(3)});

    KSimuData unknown;
    BuildSimuData(m_lines.Links(), RouteLink(true, RC_DIFF_ID_UNKNOWN), unknown);
    EXPECT_EQ(unknown.GetShapePointCount(), 0u);
    EXPECT_FALSE(unknown.m_rcBound.IsInit());

    KSimuData cut;
    CutFirstRouteVector(m_lines.Links(), A(2), RouteLink(false, 200), cut);
    ExpectPoints(cut.m_vecShapePointBuf, {A(2), A(1), A(0)});
}

struct StartCase
{
    const char* name;
    bool bForward;
    CMPoint start;
    std::vector<CMPoint> expected;
};

TEST_F(RouteShapeCutTest, CutFirstBeginsAtTheStartsFoot)
{
    const double dMid = 116.3015;
    const std::vector<StartCase> cases = {
        // On vertex A2: the foot is A2 on segment 1, stood for by A2 itself.
        {"on A2", true, A(2), {A(2), A(3), B(0), B(1), B(2), B(3)}},
        {"before A0", true, CMPoint(116.2995, kLat + 0.0001), {A(0), A(1), A(2), A(3), B(0), B(1), B(2), B(3)}},
        {"inside A1-A2", true, CMPoint(dMid, kLat + 0.0001),
         {FootBetween(A(1), A(2), dMid), A(2), A(3), B(0), B(1), B(2), B(3)}},
        {"backward inside A1-A2", false, CMPoint(dMid, kLat - 0.0001), {FootBetween(A(1), A(2), dMid), A(1), A(0)}},
        // Backward, on A2: the entry vertex of segment 1 is A2 itself.
        {"backward on A2", false, A(2), {A(2), A(1), A(0)}},
        {"backward beyond B3", false, CMPoint(116.307, kLat), {B(3), B(2), B(1), B(0), A(3), A(2), A(1), A(0)}},
    };
    for (const StartCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KSimuData record;
        CutFirstRouteVector(m_lines.Links(), c.start, RouteLink(c.bForward), record);
        ExpectPoints(record.m_vecShapePointBuf, c.expected);
        EXPECT_TRUE(record.m_rcBound.IsInit());
    }
}

TEST_F(RouteShapeCutTest, CutLastEndsAtTheDestinationsFoot)
{
    const double dMid = 116.3015;
    const std::vector<StartCase> cases = {
        {"inside A1-A2", true, CMPoint(dMid, kLat + 0.0001), {A(0), A(1), FootBetween(A(1), A(2), dMid)}},
        {"on B1", true, B(1), {A(0), A(1), A(2), A(3), B(0), B(1)}},
        // Backward, on geo line 0: geo line 1 from its last vertex down to
        // vertex 1, geo line 0 from its last vertex down to s + 1, the foot.
        {"backward inside A1-A2", false, CMPoint(dMid, kLat - 0.0001),
         {B(3), B(2), B(1), A(3), A(2), FootBetween(A(1), A(2), dMid)}},
        {"backward beyond A0", false, CMPoint(116.2995, kLat), {B(3), B(2), B(1), A(3), A(2), A(1), A(0)}},
    };
    for (const StartCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KSimuData record;
        CutLastRouteVector(m_lines.Links(), c.start, RouteLink(c.bForward), record);
        ExpectPoints(record.m_vecShapePointBuf, c.expected);
    }
}

struct LegCase
{
    const char* name;
    bool bForward;
    double dStartLon;
    double dDestLon;
    std::vector<CMPoint> expected;
};

TEST_F(RouteShapeCutTest, CutStartAndEndRunsFromFootToFoot)
{
    const auto foot = [](double dLon) {
        return dLon < 116.303 ? FootBetween(A(int((dLon - 116.300) * 1000)), A(int((dLon - 116.300) * 1000) + 1), dLon)
                              : FootBetween(B(int((dLon - 116.303) * 1000)), B(int((dLon - 116.303) * 1000) + 1), dLon);
    };
    const std::vector<LegCase> cases = {
        {"one segment", true, 116.3012, 116.3018, {foot(116.3012), foot(116.3018)}},
        {"later geo line", true, 116.3012, 116.3045, {foot(116.3012), A(2), A(3), B(0), B(1), foot(116.3045)}},
        // The destination's geo line lies behind: to the link's end.
        {"destination behind", true, 116.3045, 116.3012, {foot(116.3045), B(2), B(3)}},
        {"backward", false, 116.3055, 116.3005,
         {foot(116.3055), B(2), B(1), B(0), A(3), A(2), A(1), foot(116.3005)}},
        {"backward one segment", false, 116.3018, 116.3012, {foot(116.3018), foot(116.3012)}},
    };
    for (const LegCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KSimuData record;
        CutStartAndEenRouteVector(m_lines.Links(), CMPoint(c.dStartLon, kLat + 0.0001),
                                  CMPoint(c.dDestLon, kLat - 0.0001), RouteLink(c.bForward), record);
        ExpectPoints(record.m_vecShapePointBuf, c.expected);
    }
}

TEST_F(RouteShapeCutTest, AGeoLineOfOnePointStopsTheWalk)
{
    GeoLines broken;
    broken.Add(0, {A(0), A(1), A(2), A(3)});
    broken.Add(1, {B(1)});
    broken.Add(2, {B(2), B(3)});
    const RCResultLink link = RouteLink(true, 2);

    CMPoint foot(1, 2, 3);
    double dPlace = -1;
    double dPart = -1;
    short ordinal = -1;
    short segment = -1;
    KSimuData projected;
    EXPECT_FALSE(Project(broken.Links(), link, A(1), SIM_PLACE_START, foot, dPlace, dPart, ordinal, segment,
                         projected));
    // Geo line 0 was searched before geo line 1 broke the walk.
    EXPECT_EQ(ordinal, 0);
    EXPECT_EQ(segment, 0);
    EXPECT_DOUBLE_EQ(projected.m_rcBound.Right(), B(1).getX() * CM_NAVI_PER_DEGREE);

    KSimuData whole;
    BuildSimuData(broken.Links(), link, whole);
    ExpectPoints(whole.m_vecShapePointBuf, {A(0), A(1), A(2), A(3)});

    KSimuData first;
    CutFirstRouteVector(broken.Links(), A(1), link, first);
    KSimuData last;
    CutLastRouteVector(broken.Links(), B(3), link, last);
    KSimuData leg;
    CutStartAndEenRouteVector(broken.Links(), A(1), B(3), link, leg);
    EXPECT_EQ(first.GetShapePointCount() + last.GetShapePointCount() + leg.GetShapePointCount(), 0u);
}

TEST_F(RouteShapeCutTest, ProjectWithoutGeoLinesLeavesTheFoot)
{
    GeoLines none;
    CMPoint foot = A(1);
    double dPlace = -1;
    double dPart = -1;
    short ordinal = -1;
    short segment = -1;
    KSimuData record;
    EXPECT_TRUE(Project(none.Links(), RouteLink(true), A(2), SIM_PLACE_END, foot, dPlace, dPart, ordinal, segment,
                        record));
    ExpectPoints({foot}, {A(1)});
    EXPECT_EQ(ordinal, 0);
    EXPECT_EQ(segment, 0);
    EXPECT_DOUBLE_EQ(dPart, 0);
    EXPECT_NEAR(dPlace, 100 * CalcSphericalDistance(A(1), A(2)), 1e-9);
    EXPECT_FALSE(record.m_rcBound.IsInit());
}

// Metres between pairs of points by GeographicLib, the oracle for the
// ellipsoidal distances.
std::vector<double> GeodesicInverse(const std::vector<std::pair<CMPoint, CMPoint>>& pairs)
{
    std::vector<double> args;
    for (const auto& pair : pairs)
        args.insert(args.end(), {pair.first.getX(), pair.first.getY(), pair.second.getX(), pair.second.getY()});
    return testsupport::RunGeographicLib("for i in range(0, len(a), 4):\n"
                                         "    print(repr(Geodesic.WGS84.Inverse(a[i + 1], a[i], a[i + 3], a[i + 2])"
                                         "[\"s12\"]))\n",
                                         args);
}

// partDistance on a diagonal segment of about 100 m: from the foot to the
// exit vertex for a start, from the entry vertex to the foot for a
// destination, within 2 mm of GeographicLib.
TEST(RouteShapeProjectTest, PartDistanceAgreesWithGeographicLib)
{
    const CMPoint v0(116.3, 39.9, 0);
    const CMPoint v1(116.30083, 39.90064, 0);  // about 70 m east, 71 m north
    GeoLines line;
    line.Add(0, {v0, v1});
    struct Case
    {
        bool bForward;
        SimPlaceType type;
        const CMPoint* pFrom;  // the vertex the distance runs from or to
    };
    const std::vector<Case> cases = {
        {true, SIM_PLACE_START, &v1}, {false, SIM_PLACE_START, &v0},
        {true, SIM_PLACE_END, &v0},   {false, SIM_PLACE_END, &v1}};
    const CMPoint place(116.30031, 39.90029);
    std::vector<std::pair<CMPoint, CMPoint>> pairs;
    std::vector<double> parts;
    for (const Case& c : cases)
    {
        CMPoint foot;
        double dPlace = 0;
        double dPart = 0;
        short ordinal = 0;
        short segment = 0;
        KSimuData record;
        ASSERT_TRUE(Project(line.Links(), RouteLink(c.bForward, 0), place, c.type, foot, dPlace, dPart, ordinal,
                            segment, record));
        pairs.emplace_back(foot, *c.pFrom);
        parts.push_back(dPart);
        pairs.emplace_back(place, foot);
        parts.push_back(dPlace);
    }
    const std::vector<double> metres = GeodesicInverse(pairs);
    ASSERT_EQ(metres.size(), pairs.size());
    EXPECT_GT(GeodesicInverse({{v0, v1}}).at(0), 95.0);
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        EXPECT_GT(metres[i], 1.0) << i;
        EXPECT_NEAR(parts[i], 100 * metres[i], 0.2) << i;
    }
}

}  // namespace
