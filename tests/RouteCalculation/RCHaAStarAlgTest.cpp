// The lane-level search on lane models held in memory: place matching in
// complex intersections, the costs of lane changes, the lane path search and
// the lanes it writes into a leg.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <map>
#include <memory>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "RouteCalculation/RCHaAStarAlg.h"
#include "RouteCalculation/RCHaAStarAlgImp.h"
#include "tests/support/LaneModelFixture.h"

namespace {

using testsupport::LaneModelFixture;

CMPoint At(double dEast, double dNorth, double dZ = 0.0)
{
    return LaneModelFixture::At(dEast, dNorth, dZ);
}

RCPlace PlaceAt(const CMPoint& point, unsigned int uiType, float fHeading = 361.0f)
{
    RCPlace place;
    place.m_uiType = uiType;
    place.m_stPoint = point;
    place.m_stMatchedPoint = point;
    place.m_fHeading = fHeading;
    return place;
}

RC_LINK_KEY RouteKey(const MELink* pLink, bool bDir)
{
    return RC_LINK_KEY(pLink->GetKey(), bDir);
}

// ---------------------------------------------------------------------------
// Place matching in complex intersections.

class MatchPlaceInCrossingTest : public ::testing::Test
{
protected:
    // A link of the intersection with one dummy section (positive or
    // opposite) holding one lane along the points.
    MELaneLink* DummyLane(unsigned short usLink, const std::vector<CMPoint>& points, bool bPositive = true,
                          float fStartAngle = 90.0f, int iTravel = 3)
    {
        MELink* pLink = m_model.Link(usLink, fStartAngle, iTravel);
        m_links[pLink->GetKey()] = pLink;
        return m_model.Lane(m_model.Section(pLink, 0, bPositive, true), points);
    }

    LaneModelFixture m_model;
    std::map<GeoLineKey, MELink*> m_links;
};

TEST_F(MatchPlaceInCrossingTest, NearestDummyLaneWinsAndTheOthersWithinTenMetresStayCandidates)
{
    // Eastward lanes 4 m and 7 m north of the place, heights 10 .. 20 m; a
    // lane that is no dummy 2 m north is passed over.
    MELaneLink* pNear = DummyLane(1, {At(-50, 4, 10), At(50, 4, 20)});
    MELaneLink* pFar = DummyLane(2, {At(-50, 7), At(50, 7)});
    MELink* pReal = m_model.Link(3);
    m_links[pReal->GetKey()] = pReal;
    m_model.Lane(m_model.Section(pReal, 0, true, false), {At(-50, 2), At(50, 2)});

    RCPlace place = PlaceAt(At(0, 0), RC_PLACE_DEST);
    ASSERT_TRUE(RCHaAStarAlg::MatchPlaceInLinks(place, m_links));
    EXPECT_EQ(place.m_stLaneLinkKey, pNear->GetKey());
    EXPECT_EQ(place.m_stLinkKey, RC_LINK_KEY(pNear->GetKey().m_stSectionKey.m_stLinkKey, true));
    EXPECT_EQ(place.m_setLaneLinkKeys, (std::set<ME_LANE_LINK_KEY>{pFar->GetKey()}));
    EXPECT_EQ(place.m_setLinkKeys, (std::set<RC_LINK_KEY>{RC_LINK_KEY(GeoLineKey(1001, 2, 0), true)}));
    EXPECT_NEAR(CalcSphericalDistance(place.m_stPoint, place.m_stMatchedPoint), 4.0, 0.01);
    EXPECT_NEAR(place.m_stMatchedPoint.getZ(), 15.0, 0.01);
    EXPECT_NEAR(place.m_stPoint.getZ(), 15.0, 0.01) << "the requested point takes the lane's height";
}

TEST_F(MatchPlaceInCrossingTest, TenMetresIsTooFar)
{
    // The lane's latitude at which the foot lies exactly 10 m away (or the
    // first representable step beyond it), found by bisection.
    const CMPoint place = At(0, 0);
    auto distanceAt = [&](double dLat) {
        OGRPoint foot;
        double d = 0.0;
        ProjectPoint2Line(place, OGRPoint(place.getX() - 0.001, dLat), OGRPoint(place.getX() + 0.001, dLat), foot, d);
        return CalcSphericalDistance(place, foot);
    };
    double dBelow = place.getY();
    double dAbove = At(0, 11).getY();
    for (int i = 0; i < 200 && std::nextafter(dBelow, dAbove) < dAbove; ++i)
    {
        const double dMiddle = dBelow + (dAbove - dBelow) / 2;
        (distanceAt(dMiddle) < 10.0 ? dBelow : dAbove) = dMiddle;
    }
    ASSERT_LT(distanceAt(dBelow), 10.0);
    ASSERT_GE(distanceAt(dAbove), 10.0);
    ASSERT_LT(distanceAt(dAbove), 10.0 + 1e-6);

    for (const auto& [dLat, bMatched] : {std::make_pair(dAbove, false), std::make_pair(dBelow, true)})
    {
        LaneModelFixture model;
        MELink* pLink = model.Link(1);
        model.Lane(model.Section(pLink, 0, true, true),
                   {CMPoint(place.getX() - 0.001, dLat), CMPoint(place.getX() + 0.001, dLat)});
        RCPlace rc = PlaceAt(place, RC_PLACE_DEST);
        EXPECT_EQ(RCHaAStarAlg::MatchPlaceInLinks(rc, {{pLink->GetKey(), pLink}}), bMatched)
            << std::setprecision(12) << distanceAt(dLat);
        if (!bMatched)
        {
            EXPECT_FALSE(rc.m_stLaneLinkKey.IsInit()) << "the place is left unchanged";
        }
    }
}

TEST_F(MatchPlaceInCrossingTest, StartHeadingChoosesTheDirectionOfLinksAndSegments)
{
    // Heading 0 (north) against links whose start angle is 150: a one-way
    // link is left out, a two-way link is used against its digitisation
    // (330), with its opposite sections.
    MELaneLink* pOneWay = DummyLane(1, {At(3, -50), At(3, 50)}, true, 150.0f, 1);
    RCPlace start = PlaceAt(At(0, 0), RC_PLACE_START, 0.0f);
    EXPECT_FALSE(RCHaAStarAlg::MatchPlaceInLinks(start, m_links));

    MELaneLink* pTwoWay = DummyLane(2, {At(5, -50), At(5, 50)}, false, 150.0f, 3);
    // The two-way link's positive dummy lane, nearer, is not a candidate.
    m_model.Lane(m_model.Section(m_links.at(GeoLineKey(1001, 2, 0)), 1, true, true), {At(1, -50), At(1, 50)});
    ASSERT_TRUE(RCHaAStarAlg::MatchPlaceInLinks(start, m_links));
    EXPECT_EQ(start.m_stLaneLinkKey, pTwoWay->GetKey());
    EXPECT_EQ(start.m_stLinkKey, RC_LINK_KEY(GeoLineKey(1001, 2, 0), false));
    EXPECT_TRUE(start.m_setLaneLinkKeys.empty());

    // Without a heading that counts (a destination), both lanes of the
    // two-way link and the one-way link's lane are candidates.
    RCPlace dest = PlaceAt(At(0, 0), RC_PLACE_DEST, 0.0f);
    ASSERT_TRUE(RCHaAStarAlg::MatchPlaceInLinks(dest, m_links));
    EXPECT_EQ(dest.m_setLaneLinkKeys.size(), 2u);
    EXPECT_EQ(dest.m_setLaneLinkKeys.count(pOneWay->GetKey()), 1u);
}

TEST_F(MatchPlaceInCrossingTest, SegmentAtHundredDegreesFromTheHeadingIsSkipped)
{
    // Heading 0; the nearest lane (1 m east) runs at 100 degrees, the other
    // (6 m east) runs north.
    const CMPoint from = At(1, 0);
    // (CalcAngle measures in plain degrees of longitude and latitude.)
    const CMPoint to(from.getX() + 0.001 * std::sin(100.0 * M_PI / 180.0),
                     from.getY() + 0.001 * std::cos(100.0 * M_PI / 180.0));
    ASSERT_NEAR(ToNDSAngle(CalcAngle(from, to)), 100.0, 0.5);
    DummyLane(1, {from, to}, true, 0.0f);
    MELaneLink* pNorth = DummyLane(2, {At(6, -50), At(6, 50)}, true, 0.0f);
    RCPlace start = PlaceAt(At(0, 0), RC_PLACE_START, 0.0f);
    ASSERT_TRUE(RCHaAStarAlg::MatchPlaceInLinks(start, m_links));
    EXPECT_EQ(start.m_stLaneLinkKey, pNorth->GetKey());
    EXPECT_TRUE(start.m_setLaneLinkKeys.empty());
}

TEST(RCHaAStarAlgAltitudeTest, InterpolatesAlongTheSegmentAndKeepsTheFirstHeightOnAPoint)
{
    const CMPoint a = At(0, 0, 10);
    const CMPoint b = At(100, 0, 30);
    OGRPoint q(At(25, 0).getX(), At(25, 0).getY());
    RCHaAStarAlg::CalcAltitude(a, b, q);
    EXPECT_NEAR(q.getZ(), 15.0, 0.01);

    OGRPoint same(a.getX(), a.getY());
    RCHaAStarAlg::CalcAltitude(a, CMPoint(a.getX(), a.getY(), 99.0), same);
    EXPECT_FALSE(std::isnan(same.getZ()));
    EXPECT_DOUBLE_EQ(same.getZ(), 10.0);
}

// ---------------------------------------------------------------------------
// Lane costs, search and result.

constexpr double kLaneLength = 100.0;

// Road links X, Y and Z one after the other eastward (100 m each), each
// with one positive lane section of four lanes 3.5 m apart; lane i of X
// leads into lane i of Y, and of Y into Z.
class LaneSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int k = 0; k < 3; ++k)
        {
            MELink* pLink = m_model.Link(static_cast<unsigned short>(k + 1));
            m_links.push_back(pLink);
            MELaneSection* pSection = m_model.Section(pLink, static_cast<unsigned short>(k), true);
            std::vector<MELaneLink*> lanes;
            for (int i = 0; i < 4; ++i)
            {
                lanes.push_back(m_model.Lane(
                    pSection, {At(k * kLaneLength, 3.5 * i), At(k * kLaneLength + kLaneLength, 3.5 * i)}));
                if (k > 0)
                    m_model.Connect(m_lanes[k - 1][i], lanes.back());
            }
            m_lanes.push_back(lanes);
        }
        int k = 0;
        for (RCResultLink* pLink : {&m_x, &m_y, &m_z})
        {
            pLink->m_stKey = RouteKey(m_links[k++], true);
            pLink->m_fLength = static_cast<float>(kLaneLength);
            m_leg.m_vecLink.push_back(pLink);
        }
    }
    void TearDown() override { m_leg.m_vecLink.clear(); }

    // Lane changes of lane i of link k: to the left (index + 1) and to the
    // right.
    void Allow(int k, int i, bool bLeft, bool bRight) { m_model.Changes(m_lanes[k][i], bLeft, bRight); }

    // The search from lane iStart of X (at its start, or dStartEast metres
    // along it) to the destination lane (its end, or dDestShare of the way
    // along it), the whole route X, Y, Z, with the start lane and its lane
    // changes opened.
    std::unique_ptr<RCHaAStarAlg> NewSearch(int iStart, const MELaneLink* pDest, bool bWholeRoute = true,
                                            double dDestShare = 1.0, double dStartEast = 0.0)
    {
        auto pSearch = std::make_unique<RCHaAStarAlg>();
        RCPlace start = PlaceAt(At(dStartEast, 3.5 * iStart), RC_PLACE_START, 90.0f);
        start.m_stLaneLinkKey = m_lanes[0][iStart]->GetKey();
        const CMPoint& from = pDest->GetStartNode()->GetPosition();
        const CMPoint& to = pDest->GetEndNode()->GetPosition();
        RCPlace dest = PlaceAt(CMPoint(from.getX() + (to.getX() - from.getX()) * dDestShare,
                                       from.getY() + (to.getY() - from.getY()) * dDestShare),
                               RC_PLACE_DEST);
        dest.m_stLaneLinkKey = pDest->GetKey();
        pSearch->SetPlaces(start, dest);
        if (bWholeRoute)
            pSearch->SetWholeRouteRst(&m_leg);
        RCHaNode* pStart = pSearch->CreateRCHaNodeByLaneLink(m_lanes[0][iStart], nullptr);
        pSearch->insertOpenNode(pStart);
        pSearch->insertOtherLanes(pStart, nullptr);
        return pSearch;
    }

    // Steps the search to its end; the arrived node or null.
    static RCHaNode* Run(RCHaAStarAlg& search)
    {
        for (int i = 0; i < 1000; ++i)
        {
            RCBaseNode* pNode = nullptr;
            const unsigned char ucStep = search.RCSearch(pNode);
            if (ucStep == RC_STEP_ARRIVED)
                return static_cast<RCHaNode*>(pNode);
            if (ucStep == RC_STEP_EXHAUSTED)
                return nullptr;
        }
        ADD_FAILURE() << "the search does not end";
        return nullptr;
    }

    LaneModelFixture m_model;
    std::vector<MELink*> m_links;
    std::vector<std::vector<MELaneLink*>> m_lanes;
    // The link-level leg X, Y, Z (held by the fixture, not owned by the leg).
    RCResultLink m_x;
    RCResultLink m_y;
    RCResultLink m_z;
    RCResult m_leg;
};

TEST_F(LaneSearchTest, LaneChangesAtTheStartCostTwentyPerLane)
{
    struct Case
    {
        const char* pszName;
        bool bLeft1, bLeft2, bRight1;
        // Expected cost of lanes 0, 2 and 3 (-1: not opened).
        double dLane0, dLane2, dLane3;
    };
    const Case cases[] = {
        {"left on lane 1 only", true, false, false, -1, 20 + kLaneLength, -1},
        {"left on lanes 1 and 2", true, true, false, -1, 20 + kLaneLength, 40 + kLaneLength},
        {"right on lane 1", false, false, true, 20 + kLaneLength, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        TearDown();
        m_model = LaneModelFixture();
        m_links.clear();
        m_lanes.clear();
        SetUp();
        Allow(0, 1, c.bLeft1, c.bRight1);
        Allow(0, 2, c.bLeft2, false);
        std::unique_ptr<RCHaAStarAlg> pSearch = NewSearch(1, m_lanes[2][1]);
        const int lanes[] = {0, 2, 3};
        const double expected[] = {c.dLane0, c.dLane2, c.dLane3};
        for (int n = 0; n < 3; ++n)
        {
            RCHaNode* pNode = pSearch->FindLaneNode(m_lanes[0][lanes[n]]->GetKey());
            if (expected[n] < 0)
            {
                EXPECT_EQ(pNode, nullptr) << "lane " << lanes[n];
                continue;
            }
            ASSERT_NE(pNode, nullptr) << "lane " << lanes[n];
            EXPECT_NEAR(pNode->GetAllEstimateCost(), expected[n], 1e-3) << "lane " << lanes[n];
            EXPECT_EQ(pNode->GetForwardRCNode(), nullptr);
            EXPECT_NE(pNode->GetForwardChangeNode(), nullptr);
        }
    }
}

TEST_F(LaneSearchTest, ChangeOnEnteringASectionGivesItsGroupBothLanesInDrivingOrder)
{
    // From lane 2 of X straight into Y, changing to lane 3 there: Y's group
    // lists lane 2 (entered) and lane 3 (changed into); Z, after the last
    // lane, leaves the leg.
    Allow(1, 2, true, false);
    std::unique_ptr<RCHaAStarAlg> pSearch = NewSearch(2, m_lanes[1][3]);
    RCHaNode* pArrived = Run(*pSearch);
    ASSERT_NE(pArrived, nullptr);
    EXPECT_EQ(pArrived->GetCurLaneLinkKey(), m_lanes[1][3]->GetKey());

    RCResult leg;
    leg.m_vecLink = {new RCResultLink(m_x), new RCResultLink(m_y), new RCResultLink(m_z)};
    pSearch->getResult(pArrived, leg);
    ASSERT_EQ(leg.m_vecLink.size(), 2u);
    const RCResultLink& x = *leg.m_vecLink[0];
    const RCResultLink& y = *leg.m_vecLink[1];
    EXPECT_EQ(x.m_stKey, m_x.m_stKey);
    EXPECT_EQ(y.m_stKey, m_y.m_stKey);
    ASSERT_EQ(x.m_vecLaneGroup.size(), 1u);
    ASSERT_EQ(x.m_vecLaneGroup[0].m_vecLaneInfo.size(), 1u);
    EXPECT_EQ(x.m_vecLaneGroup[0].m_vecLaneInfo[0].m_stKey, m_lanes[0][2]->GetKey());
    ASSERT_EQ(y.m_vecLaneGroup.size(), 1u);
    const RCLaneGroupInfo& group = y.m_vecLaneGroup[0];
    EXPECT_EQ(group.m_stKey, m_lanes[1][0]->GetKey().m_stSectionKey);
    ASSERT_EQ(group.m_vecLaneInfo.size(), 2u);
    EXPECT_EQ(group.m_vecLaneInfo[0].m_stKey, m_lanes[1][2]->GetKey());
    EXPECT_FALSE(group.m_vecLaneInfo[0].m_bLaneChange);
    EXPECT_EQ(group.m_vecLaneInfo[1].m_stKey, m_lanes[1][3]->GetKey());
    EXPECT_TRUE(group.m_vecLaneInfo[1].m_bLaneChange);
    // Lane 3's offset (the start lane's length from the start point) and
    // length (the whole lane: the destination point is its end).
    EXPECT_NEAR(group.m_fOffset, kLaneLength, 0.05);
    EXPECT_NEAR(group.m_fLength, kLaneLength, 0.05);
    EXPECT_NEAR(y.m_fOffset, group.m_fOffset, 1e-3);
    EXPECT_NEAR(leg.m_dLength, y.m_fOffset + y.m_fLength, 1e-3);
    EXPECT_EQ(leg.m_stStart.m_stLaneLinkKey, m_lanes[0][2]->GetKey());
    EXPECT_EQ(leg.m_stDest.m_stLaneLinkKey, m_lanes[1][3]->GetKey());
}

TEST_F(LaneSearchTest, ChangeOnEnteringASectionEndingHalfwayCountsTheLinkOnce)
{
    // As above, with the destination halfway along lane 3 of Y (a waypoint
    // there starts the next leg): Y is on the route for the 50 m driven on
    // lane 3, not for the whole of lane 2 it was entered by as well.
    Allow(1, 2, true, false);
    std::unique_ptr<RCHaAStarAlg> pSearch = NewSearch(2, m_lanes[1][3], true, 0.5);
    RCHaNode* pArrived = Run(*pSearch);
    ASSERT_NE(pArrived, nullptr);

    RCResult leg;
    leg.m_vecLink = {new RCResultLink(m_x), new RCResultLink(m_y), new RCResultLink(m_z)};
    pSearch->getResult(pArrived, leg);
    ASSERT_EQ(leg.m_vecLink.size(), 2u);
    const RCResultLink& y = *leg.m_vecLink[1];
    ASSERT_EQ(y.m_vecLaneGroup.size(), 1u);
    const RCLaneGroupInfo& group = y.m_vecLaneGroup[0];
    ASSERT_EQ(group.m_vecLaneInfo.size(), 2u);
    EXPECT_NEAR(group.m_fOffset, kLaneLength, 0.05);
    EXPECT_NEAR(group.m_fLength, kLaneLength / 2, 0.05);
    EXPECT_NEAR(y.m_fOffset, group.m_fOffset, 1e-3);
    EXPECT_NEAR(y.m_fLength, group.m_fLength, 1e-3);
    EXPECT_NEAR(leg.m_dLength, 1.5 * kLaneLength, 0.1);
}

TEST_F(LaneSearchTest, LaneChangedIntoAtTheStartIsDrivenFromTheStartPlace)
{
    // From 40 m along lane 1 of X, changing to lane 2 right there (the only
    // way onto Y's lane 2, the destination): X is on the route for the 60 m
    // from the start place on lane 2, not for the whole of lane 2.
    Allow(0, 1, true, false);
    std::unique_ptr<RCHaAStarAlg> pSearch = NewSearch(1, m_lanes[1][2], true, 1.0, 40.0);
    RCHaNode* pArrived = Run(*pSearch);
    ASSERT_NE(pArrived, nullptr);

    RCResult leg;
    leg.m_vecLink = {new RCResultLink(m_x), new RCResultLink(m_y), new RCResultLink(m_z)};
    pSearch->getResult(pArrived, leg);
    ASSERT_EQ(leg.m_vecLink.size(), 2u);
    const RCResultLink& x = *leg.m_vecLink[0];
    ASSERT_EQ(x.m_vecLaneGroup.size(), 1u);
    const RCLaneGroupInfo& group = x.m_vecLaneGroup[0];
    ASSERT_EQ(group.m_vecLaneInfo.size(), 2u);
    EXPECT_EQ(group.m_vecLaneInfo[1].m_stKey, m_lanes[0][2]->GetKey());
    EXPECT_NEAR(group.m_fOffset, 0.0, 1e-3);
    EXPECT_NEAR(group.m_fLength, kLaneLength - 40, 0.05);
    EXPECT_NEAR(x.m_fLength, kLaneLength - 40, 0.05);
    const RCResultLink& y = *leg.m_vecLink[1];
    ASSERT_EQ(y.m_vecLaneGroup.size(), 1u);
    EXPECT_NEAR(y.m_vecLaneGroup[0].m_fOffset, kLaneLength - 40, 0.05);
    EXPECT_NEAR(leg.m_dLength, 2 * kLaneLength - 40, 0.1);
}

TEST_F(LaneSearchTest, StartSectionLaneReachedAgainOverTheOtherDirectionKeepsItsStartCost)
{
    // Lane 2 of X, opened by a change from the start lane 1 (20 + 100), leads
    // into X's lane of the other direction, which leads back into lane 2:
    // that way round costs more and must not become lane 2's way in (a loop
    // of forward nodes).
    Allow(0, 1, true, false);
    MELaneSection* pBack = m_model.Section(m_links[0], 9, false);
    MELaneLink* pBackLane = m_model.Lane(pBack, {At(kLaneLength, -3.5), At(0, -3.5)});
    m_model.Connect(m_lanes[0][2], pBackLane);
    m_model.Connect(pBackLane, m_lanes[0][2]);
    std::unique_ptr<RCHaAStarAlg> pSearch = NewSearch(1, m_lanes[2][2]);
    RCHaNode* pArrived = Run(*pSearch);
    ASSERT_NE(pArrived, nullptr);
    ASSERT_NE(pSearch->FindLaneNode(pBackLane->GetKey()), nullptr) << "the way back was searched";
    const RCHaNode* pLane2 = pSearch->FindLaneNode(m_lanes[0][2]->GetKey());
    ASSERT_NE(pLane2, nullptr);
    EXPECT_EQ(pLane2->GetForwardRCNode(), nullptr);
    EXPECT_NEAR(pLane2->GetAllEstimateCost(), 20 + kLaneLength, 1e-3);
    // The result walks X, Y and Z once each, lane 2 from the start lane.
    RCResult leg;
    leg.m_vecLink = {new RCResultLink(m_x), new RCResultLink(m_y), new RCResultLink(m_z)};
    pSearch->getResult(pArrived, leg);
    ASSERT_EQ(leg.m_vecLink.size(), 3u);
    EXPECT_EQ(leg.m_vecLink[0]->m_stKey, m_x.m_stKey);
    ASSERT_EQ(leg.m_vecLink[0]->m_vecLaneGroup.size(), 1u);
    const std::vector<RCLaneInfo>& lanes = leg.m_vecLink[0]->m_vecLaneGroup[0].m_vecLaneInfo;
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].m_stKey, m_lanes[0][1]->GetKey());
    EXPECT_EQ(lanes[1].m_stKey, m_lanes[0][2]->GetKey());
}

TEST_F(LaneSearchTest, DestinationLaneBehindAForbiddenChangeOrOffTheRouteIsNotReached)
{
    // No lane change is allowed anywhere: lane 3 of Y cannot be reached
    // from lane 2.
    std::unique_ptr<RCHaAStarAlg> pSearch = NewSearch(2, m_lanes[1][3]);
    EXPECT_EQ(Run(*pSearch), nullptr);

    // Without a whole route no lane is entered: only a start lane that is
    // itself the destination lane arrives.
    std::unique_ptr<RCHaAStarAlg> pNoRoute = NewSearch(2, m_lanes[1][2], false);
    EXPECT_EQ(Run(*pNoRoute), nullptr);
    std::unique_ptr<RCHaAStarAlg> pSame = NewSearch(2, m_lanes[0][2], false);
    RCHaNode* pArrived = Run(*pSame);
    ASSERT_NE(pArrived, nullptr);
    EXPECT_EQ(pArrived->GetCurLaneLinkKey(), m_lanes[0][2]->GetKey());
}

TEST_F(LaneSearchTest, LaneOfALinkMissingFromTheLegIsPutAtItsFront)
{
    // The path's first lane lies on X, which the leg lacks: a new link
    // (direction true, diff id 0, head and tail at the lane's ends) goes
    // first.
    std::unique_ptr<RCHaAStarAlg> pSearch = NewSearch(0, m_lanes[1][0]);
    RCHaNode* pArrived = Run(*pSearch);
    ASSERT_NE(pArrived, nullptr);
    RCResult leg;
    leg.m_vecLink = {new RCResultLink(m_y)};
    pSearch->getResult(pArrived, leg);
    ASSERT_EQ(leg.m_vecLink.size(), 2u);
    const RCResultLink& x = *leg.m_vecLink[0];
    EXPECT_EQ(x.m_stKey, m_x.m_stKey);
    EXPECT_EQ(x.m_ucDiffId, 0);
    EXPECT_EQ(x.m_stHead, m_lanes[0][0]->GetStartNode()->GetPosition());
    EXPECT_EQ(x.m_stTail, m_lanes[0][0]->GetEndNode()->GetPosition());
    EXPECT_EQ(leg.m_vecLink[1]->m_stKey, m_y.m_stKey);
}

// Road links P and Q with one lane each, bent at a right angle: P's lane
// 60 m east then 60 m north, Q's 60 m north then 60 m east, P's leading into
// Q's.
class BentLaneSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MELink* pP = m_model.Link(1);
        MELink* pQ = m_model.Link(2);
        m_pP = m_model.Lane(m_model.Section(pP, 0, true), {At(0, 0), At(60, 0), At(60, 60)});
        m_pQ = m_model.Lane(m_model.Section(pQ, 0, true), {At(60, 60), At(60, 120), At(120, 120)});
        m_model.Connect(m_pP, m_pQ);
        m_p.m_stKey = RouteKey(pP, true);
        m_q.m_stKey = RouteKey(pQ, true);
    }

    // The leg P, Q planned on lanes from the start point on P's lane to the
    // destination point on the destination lane; false when no lane path
    // is found.
    bool Plan(const CMPoint& start, const CMPoint& dest, const MELaneLink* pDestLane, RCResult& leg)
    {
        RCHaAStarAlg search;
        RCPlace startPlace = PlaceAt(start, RC_PLACE_START, 90.0f);
        startPlace.m_stLaneLinkKey = m_pP->GetKey();
        RCPlace destPlace = PlaceAt(dest, RC_PLACE_DEST);
        destPlace.m_stLaneLinkKey = pDestLane->GetKey();
        search.SetPlaces(startPlace, destPlace);
        leg.m_vecLink = {new RCResultLink(m_p), new RCResultLink(m_q)};
        search.SetWholeRouteRst(&leg);
        search.insertOpenNode(search.CreateRCHaNodeByLaneLink(m_pP, nullptr));
        for (int i = 0; i < 100; ++i)
        {
            RCBaseNode* pNode = nullptr;
            const unsigned char ucStep = search.RCSearch(pNode);
            if (ucStep == RC_STEP_EXHAUSTED)
                return false;
            if (ucStep == RC_STEP_ARRIVED)
            {
                search.getResult(static_cast<RCHaNode*>(pNode), leg);
                return true;
            }
        }
        return false;
    }

    LaneModelFixture m_model;
    MELaneLink* m_pP = nullptr;
    MELaneLink* m_pQ = nullptr;
    RCResultLink m_p;
    RCResultLink m_q;
};

TEST_F(BentLaneSearchTest, FirstAndLastGroupsRunAlongTheirLanesFromAndToThePlaces)
{
    // The places lie a metre beside the lanes. A group on a place's lane
    // covers the lane from or to the place's foot, along the bend (not the
    // straight line from the place to the lane's end: 72.1 m from the start,
    // 67.1 m to the destination).
    struct Case
    {
        const char* pszName;
        CMPoint start;
        CMPoint dest;
        bool bDestOnQ;
        std::vector<double> vecGroupLength;  // per link of the leg
    };
    const Case cases[] = {
        {"start on P, destination on Q", At(20, 1), At(59, 90), true, {100, 30}},
        {"start and destination on P", At(20, 1), At(61, 30), false, {70}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        RCResult leg;
        ASSERT_TRUE(Plan(c.start, c.dest, c.bDestOnQ ? m_pQ : m_pP, leg));
        ASSERT_EQ(leg.m_vecLink.size(), c.vecGroupLength.size());
        double dOffset = 0;
        for (size_t k = 0; k < leg.m_vecLink.size(); ++k)
        {
            const RCResultLink& link = *leg.m_vecLink[k];
            ASSERT_EQ(link.m_vecLaneGroup.size(), 1u);
            EXPECT_NEAR(link.m_vecLaneGroup[0].m_fLength, c.vecGroupLength[k], 0.05) << k;
            EXPECT_NEAR(link.m_vecLaneGroup[0].m_fOffset, dOffset, 0.05) << k;
            EXPECT_NEAR(link.m_fLength, c.vecGroupLength[k], 0.05) << k;
            dOffset += c.vecGroupLength[k];
        }
        EXPECT_NEAR(leg.m_dLength, dOffset, 0.1);
    }
}

TEST(RCHaAStarAlgImpTest, PlanWithoutInitFailsAndInitNeedsTwoPlaces)
{
    RCHaAStarAlgImp imp;
    RCResult leg;
    EXPECT_FALSE(imp.RoutePlan(&leg));
    EXPECT_FALSE(imp.Init({PlaceAt(At(0, 0), RC_PLACE_START)}, RCCond(), true));
    EXPECT_FALSE(imp.RoutePlan(&leg));
    EXPECT_TRUE(leg.m_vecLink.empty());
}

}  // namespace
