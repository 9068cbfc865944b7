// Lane-level driving over hand-built lane links, all running east at 39.9 N:
// route link 1 with lane L1 (0 .. 30 m), route link 2 with the lanes of the
// middle (30 .. 60 m), route link 3 with lane L3 (60 .. 90 m). The start
// lies at 5 m on L1, the destination at 80 m on L3.
#include <gtest/gtest.h>

#include <memory>

#include <QSignalSpy>

#include "MapView/QEventManage.h"
#include "Common/SimDataPointStore.h"
#include "tests/Simulation/SimTestSupport.h"
#include "tests/support/Geodesy.h"

using namespace simtest;

namespace {

const CMPoint kOrigin(116.3, 39.9, 0);
constexpr double kLaneGap = 3.5;  // metres between neighbouring lanes

// The point x metres east of the origin on row r (r lanes north), altitude z.
CMPoint At(double x, int r, double z)
{
    CMPoint p = North(East(kOrigin, x), kLaneGap * r);
    p.setZ(z);
    return p;
}

ME_LANE_SECTION_KEY Section(unsigned short usLink, unsigned short usGroup)
{
    return ME_LANE_SECTION_KEY(GeoLineKey(kTile, usLink, 0), usGroup);
}

RCLaneGroupInfo Group(const ME_LANE_SECTION_KEY& section, const std::vector<ME_LANE_LINK_KEY>& lanes)
{
    RCLaneGroupInfo group;
    group.m_stKey = section;
    for (const ME_LANE_LINK_KEY& key : lanes)
    {
        RCLaneInfo info;
        info.m_stKey = key;
        group.m_vecLaneInfo.push_back(info);
    }
    return group;
}

bool Same(const CMPoint& a, const CMPoint& b)
{
    return std::fabs(a.getX() - b.getX()) < 1e-10 && std::fabs(a.getY() - b.getY()) < 1e-10;
}

class LaneDriveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.WriteFile("config/hmiconfig.ini", "[Debug]\nSaveSimulationLog=false\n");
        m_pCwd = std::make_unique<testsupport::ScopedWorkingDir>(m_dir.Path());
        m_pConfig = std::make_unique<QConfig>();
        m_L1 = ME_LANE_LINK_KEY(Section(1, 0), 0);
        m_map.AddLane(m_L1, {At(0, 0, 1), At(30, 0, 1)});
    }
    void TearDown() override { PublishRoute({}, {}); }

    // The three-link leg with the given middle link and a last lane on row r.
    void Publish(RCResultLink* pMiddle, int iLastRow)
    {
        m_L3 = ME_LANE_LINK_KEY(Section(3, 0), static_cast<unsigned char>(iLastRow));
        m_map.AddLane(m_L3, {At(60, iLastRow, 2), At(90, iLastRow, 2)});
        RCResultLink* pFirst = RouteLink(1, true);
        pFirst->m_vecLaneGroup.push_back(Group(Section(1, 0), {m_L1}));
        RCResultLink* pLast = RouteLink(3, true);
        pLast->m_vecLaneGroup.push_back(Group(Section(3, 0), {m_L3}));
        m_dest = At(80, iLastRow, 0);
        PublishRoute({{pFirst, pMiddle, pLast}}, {At(5, 0, 0), m_dest});
    }

    std::unique_ptr<TestSimulation> MakeSimulation()
    {
        auto pSim = std::make_unique<TestSimulation>(m_pConfig.get(), m_map);
        const CMPoint start = At(5, 0, 0);
        pSim->setStartPosition(start.getX(), start.getY(), 0, 90);
        pSim->IsHDLevel(true);
        return pSim;
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::ScopedWorkingDir> m_pCwd;
    std::unique_ptr<QConfig> m_pConfig;
    HandMap m_map;
    ME_LANE_LINK_KEY m_L1;
    ME_LANE_LINK_KEY m_L3;
    CMPoint m_dest;
};

// A lane change on a 30 m source lane: 21 curve points from the end of L1 to
// the end of the target lane, handles of 12 m, altitudes of the source lane
// on the first 11 points and of the target lane on the last 10.
TEST_F(LaneDriveTest, ShortLaneChangeHandlesAndSamples)
{
    const ME_LANE_LINK_KEY a(Section(2, 0), 0);
    const ME_LANE_LINK_KEY b(Section(2, 0), 1);
    m_map.AddLane(a, {At(30, 0, 1), At(45, 0, 1), At(60, 0, 1)});
    m_map.AddLane(b, {At(30, 1, 2), At(45, 1, 2), At(60, 1, 2)});
    RCResultLink* pMiddle = RouteLink(2, true);
    pMiddle->m_vecLaneGroup.push_back(Group(Section(2, 0), {a, b}));
    Publish(pMiddle, 1);
    auto pSim = MakeSimulation();
    ASSERT_TRUE(pSim->LoadSimluDataHD());
    const std::vector<CMPoint>& path = pSim->GetLanePath().m_vecShapePointBuf;
    ASSERT_EQ(path.size(), 2u + 21u + 2u);
    EXPECT_TRUE(Same(path[0], At(5, 0, 0)));
    EXPECT_TRUE(Same(path[1], At(30, 0, 0)));
    const std::vector<CMPoint> curve(path.begin() + 2, path.begin() + 23);
    EXPECT_TRUE(Same(curve.front(), At(30, 0, 0)));
    EXPECT_TRUE(Same(curve.back(), At(60, 1, 0)));
    for (int i = 0; i < 21; ++i)
        EXPECT_DOUBLE_EQ(curve[i].getZ(), i < 11 ? 1.0 : 2.0) << "curve point " << i;
    EXPECT_TRUE(Same(path[24], m_dest));
    EXPECT_EQ(g_SimDataPoints.Size(), path.size());

    // The handles from the samples at u = 1/4 and 3/4 of the cubic curve.
    const CMPoint& p0 = curve.front();
    const CMPoint& p3 = curve.back();
    const double a1 = 3 * 0.75 * 0.75 * 0.25, b1 = 3 * 0.75 * 0.25 * 0.25;
    auto rest = [&](const CMPoint& s, double u, bool bX) {
        const double c0 = bX ? p0.getX() : p0.getY();
        const double c3 = bX ? p3.getX() : p3.getY();
        return (bX ? s.getX() : s.getY()) - (1 - u) * (1 - u) * (1 - u) * c0 - u * u * u * c3;
    };
    const double det = a1 * a1 - b1 * b1;
    const double p1x = (rest(curve[5], 0.25, true) * a1 - rest(curve[15], 0.75, true) * b1) / det;
    const double p1y = (rest(curve[5], 0.25, false) * a1 - rest(curve[15], 0.75, false) * b1) / det;
    const double p2x = (rest(curve[15], 0.75, true) * a1 - rest(curve[5], 0.25, true) * b1) / det;
    const double p2y = (rest(curve[15], 0.75, false) * a1 - rest(curve[5], 0.25, false) * b1) / det;
    const std::vector<double> d = testsupport::RunGeographicLib(
        "print(Geodesic.WGS84.Inverse(a[1], a[0], a[3], a[2])[\"s12\"])\n"
        "print(Geodesic.WGS84.Inverse(a[5], a[4], a[7], a[6])[\"s12\"])\n",
        {p0.getX(), p0.getY(), p1x, p1y, p3.getX(), p3.getY(), p2x, p2y});
    ASSERT_EQ(d.size(), 2u);
    EXPECT_NEAR(d[0], 12.0, 0.01);
    EXPECT_NEAR(d[1], 12.0, 0.01);
    EXPECT_NEAR(p1y, p0.getY(), 1e-9);  // along A, due east
}

// One lane per group: whole centre lines between the feet, no curve, no
// piece twice; the drive ends on the destination's foot and empties the
// shared path.
TEST_F(LaneDriveTest, OneLanePerGroupDrivesCentreLines)
{
    const ME_LANE_LINK_KEY a(Section(2, 0), 0);
    m_map.AddLane(a, {At(30, 0, 1), At(60, 0, 1)});
    RCResultLink* pMiddle = RouteLink(2, true);
    pMiddle->m_vecLaneGroup.push_back(Group(Section(2, 0), {a}));
    Publish(pMiddle, 0);
    auto pSim = MakeSimulation();
    ASSERT_TRUE(pSim->LoadSimluDataHD());
    const std::vector<CMPoint> expected = {At(5, 0, 0), At(30, 0, 0), At(30, 0, 0), At(60, 0, 0),
                                           At(60, 0, 0), m_dest};
    const std::vector<CMPoint>& path = pSim->GetLanePath().m_vecShapePointBuf;
    ASSERT_EQ(path.size(), expected.size());
    for (std::size_t i = 0; i < path.size(); ++i)
        EXPECT_TRUE(Same(path[i], expected[i])) << "point " << i;

    int iSteps = 0;
    while (pSim->CalcNextPointHD(700) == 0 && iSteps < 100)
        ++iSteps;
    ASSERT_LT(iSteps, 100);
    ASSERT_FALSE(pSim->fed.empty());
    for (std::size_t i = 1; i < pSim->fed.size(); ++i)
        EXPECT_GT(pSim->fed[i].point.getX(), pSim->fed[i - 1].point.getX()) << "position " << i;
    EXPECT_TRUE(Same(pSim->fed.back().point, m_dest));
    EXPECT_NEAR(pSim->fed.back().fHeading, 90.0, 0.01);
    EXPECT_EQ(g_SimDataPoints.Size(), 0u);
    EXPECT_EQ(pSim->CalcNextPointHD(700), 1);
}

// A lane link missing at the first build: the build stops on its route link
// and resumes there at the next step without appending the pieces it had,
// and forgets the route link once the whole route is built.
TEST_F(LaneDriveTest, ResumedBuildAppendsNoPieceTwice)
{
    const ME_LANE_LINK_KEY a1(Section(2, 0), 0);
    const ME_LANE_LINK_KEY a2(Section(2, 1), 0);
    m_map.AddLane(a1, {At(30, 0, 1), At(45, 0, 1)});
    RCResultLink* pMiddle = RouteLink(2, true);
    pMiddle->m_vecLaneGroup.push_back(Group(Section(2, 0), {a1}));
    pMiddle->m_vecLaneGroup.push_back(Group(Section(2, 1), {a2}));
    Publish(pMiddle, 0);
    auto pSim = MakeSimulation();
    ASSERT_TRUE(pSim->LoadSimluDataHD());
    EXPECT_EQ(pSim->GetLanePath().m_vecShapePointBuf.size(), 4u);
    EXPECT_TRUE(pSim->GetLanePath().m_linkKey.IsInit());

    m_map.AddLane(a2, {At(45, 0, 1), At(60, 0, 1)});
    EXPECT_EQ(pSim->CalcNextPointHD(100), 0);
    const std::vector<CMPoint> expected = {At(5, 0, 0),  At(30, 0, 0), At(30, 0, 0), At(45, 0, 0),
                                           At(45, 0, 0), At(60, 0, 0), At(60, 0, 0), m_dest};
    const std::vector<CMPoint>& path = pSim->GetLanePath().m_vecShapePointBuf;
    ASSERT_EQ(path.size(), expected.size());
    for (std::size_t i = 0; i < path.size(); ++i)
        EXPECT_TRUE(Same(path[i], expected[i])) << "point " << i;
    EXPECT_FALSE(pSim->GetLanePath().m_linkKey.IsInit());
    EXPECT_EQ(g_SimDataPoints.Size(), expected.size());
}

// A route without lane groups in lane mode: an empty path, no position, and
// the run ends with status 5.
TEST_F(LaneDriveTest, RouteWithoutLaneGroupsEndsAtOnce)
{
    PublishRoute({{RouteLink(1, true)}}, {At(5, 0, 0), At(25, 0, 0)});
    QSignalSpy spy(QEventManage::GetInstance(), &QEventManage::PostSimulationStatus);
    auto pSim = MakeSimulation();
    pSim->start();
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(spy.at(0).at(0).toInt(), 5);
    EXPECT_TRUE(pSim->GetLanePath().m_vecShapePointBuf.empty());
    EXPECT_TRUE(pSim->fed.empty());
    EXPECT_EQ(g_SimDataPoints.Size(), 0u);
}

}  // namespace
