// The ADASIS v3 position while the vehicle drives a planned route through
// the demo town as the drive simulation drives it: along the shapes of the
// route links in a scene of its own, with the map display's scene holding
// the same tiles (as in the running program), every position matched by the
// real matcher and handed to the provider.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMTile.h"
#include "HorizonProvider/HPV3Envelope.h"
#include "HorizonProvider/HProvider_V3.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "tests/RouteCalculation/RCServiceTestSupport.h"
#include "tests/support/DemoPlaces.h"
#include "tests/support/Geodesy.h"
#include "tests/support/OutputCapture.h"

namespace {

const double kStepM = 10.0;  // 100 m/s at 10 Hz, the journey's fastest drive
const double kToleranceM = 3.0;  // lane centre lines beside the road's shape

// Keeps the last matching result the matcher published, subscribed while
// it lives.
class LastResult : public CMObserver
{
public:
    LastResult() { MM_SubscribeMMResult(this); }
    ~LastResult() override { GetSingleton4MapMatching()->Detach(this); }
    LastResult(const LastResult&) = delete;
    LastResult& operator=(const LastResult&) = delete;
    void Update(CMObservable*, void* pRecord) override
    {
        if (pRecord != nullptr)
            m_result = *static_cast<const _MM_MAP_MATCHING_RESULT*>(pRecord);
    }
    _MM_MAP_MATCHING_RESULT m_result;
};

class HPV3DemoDriveTest : public rctest::ServiceOnScenario
{
protected:
    static void SetUpTestSuite() { OpenScenario("demo"); }

    // A level-13 scene of the client over four tiles each way, moved to a
    // point; freed with the holder.
    struct Scene
    {
        Scene(MAP_APPLICATION app, const CMPoint& at)
            : pScene(DM_AllocMapScene(app, 13, CMSize(4 * GetTileWidth(13), 4 * GetTileHeight(13))))
        {
            if (pScene != nullptr)
                pScene->MoveTo(at);
        }
        ~Scene()
        {
            testsupport::OutputCapture quiet;
            if (pScene != nullptr)
                DM_FreeMapScene(pScene);
        }
        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;
        DMMapScene* pScene;
    };

    // The shape points of the leg's route links in driving order, each link
    // piece by piece (0 .. its diff id along its direction), as the scene
    // holds them; from where the start place projects onto that line to
    // where the destination does.
    static std::vector<CMPoint> LegLine(DMMapScene& scene, const RCResult& leg, const CMPoint& start,
                                        const CMPoint& dest)
    {
        std::vector<CMPoint> line;
        for (const RCResultLink* pLink : leg.m_vecLink)
        {
            const int iLast = pLink->m_ucDiffId == RC_DIFF_ID_UNKNOWN ? 0 : pLink->m_ucDiffId;
            std::vector<CMPoint> points;
            for (int o = 0; o <= iLast; ++o)
            {
                const GeoLineKey& key = pLink->m_stKey.m_stKey;
                const MELink* pPiece = scene.FindLink(GeoLineKey(key.m_iTileId, key.m_usIndex,
                                                                 static_cast<unsigned short>(o)));
                EXPECT_NE(pPiece, nullptr) << "link " << key.m_usIndex << " piece " << o;
                if (pPiece == nullptr)
                    continue;
                const CMLine& shape = *pPiece->GetShapePoints();
                for (int i = 0; i < shape.getNumPoints(); ++i)
                    points.emplace_back(shape.getX(i), shape.getY(i));
            }
            if (!pLink->m_stKey.m_bDir)
                std::reverse(points.begin(), points.end());
            line.insert(line.end(), points.begin(), points.end());
        }
        return Cut(line, start, dest);
    }

    // The part of the line from the foot of a to the foot of b (the first
    // nearest segment for a, the last for b).
    static std::vector<CMPoint> Cut(const std::vector<CMPoint>& line, const CMPoint& a, const CMPoint& b)
    {
        auto foot = [&](const CMPoint& p, bool bLast, CMPoint& at) {
            size_t uiBest = 0;
            double dBest = 1e300;
            for (size_t i = 0; i + 1 < line.size(); ++i)
            {
                CMPoint q;
                double d = 0;
                ProjectPoint2Line(p, line[i], line[i + 1], q, d);
                if (d < dBest || (bLast && d <= dBest))
                {
                    dBest = d;
                    uiBest = i;
                    at = q;
                }
            }
            return uiBest;
        };
        CMPoint from, to;
        const size_t uiFrom = foot(a, false, from);
        const size_t uiTo = foot(b, true, to);
        std::vector<CMPoint> out{from};
        for (size_t i = uiFrom + 1; i <= uiTo && i < line.size(); ++i)
            out.push_back(line[i]);
        out.push_back(to);
        return out;
    }

    // The azimuth of each segment of the line at its start, degrees
    // clockwise from north, from GeographicLib; empty when Python cannot
    // run.
    static std::vector<double> Azimuths(const std::vector<CMPoint>& line)
    {
        std::vector<double> args;
        for (const CMPoint& point : line)
        {
            args.push_back(point.getY());
            args.push_back(point.getX());
        }
        return testsupport::RunGeographicLib(
            "for i in range(0, len(a) - 2, 2):\n"
            "    print(Geodesic.WGS84.Inverse(a[i], a[i + 1], a[i + 2], a[i + 3])[\"azi1\"] % 360)\n",
            args);
    }

    // Positions every kStepM metres along the line, each headed along its
    // segment (degrees clockwise from north): as the plane of degrees has it
    // (how the map's own angles are measured), or with bGround the
    // segment's azimuth on the ellipsoid, as a vehicle's compass has it.
    // Each position's metres from the nearer end of its segment go to
    // pFromBend when given.
    std::vector<_MM_VEHICLE_POSITION> Drive(const std::vector<CMPoint>& line, bool bGround = false,
                                            std::vector<double>* pFromBend = nullptr)
    {
        std::vector<_MM_VEHICLE_POSITION> positions;
        std::vector<double> azimuths;
        if (bGround)
        {
            azimuths = Azimuths(line);
            EXPECT_EQ(azimuths.size() + 1, line.size()) << "GeographicLib under /usr/bin/python3";
        }
        double dCarry = 0;
        for (size_t i = 0; i + 1 < line.size(); ++i)
        {
            const CMPoint& a = line[i];
            const CMPoint& b = line[i + 1];
            const double dLength = CalcSphericalDistance(a, b);
            if (dLength <= 0)
                continue;
            const float fHeading = static_cast<float>(
                bGround && i < azimuths.size() ? azimuths[i] : ToNDSAngle(CalcAngle(a, b)));
            double s = dCarry;
            for (; s < dLength; s += kStepM)
            {
                if (pFromBend != nullptr)
                    pFromBend->push_back(std::min(s, dLength - s));
                _MM_VEHICLE_POSITION position;
                position.m_stPoint = CMPoint(a.getX() + (b.getX() - a.getX()) * s / dLength,
                                             a.getY() + (b.getY() - a.getY()) * s / dLength);
                position.m_stOriPoint = position.m_stPoint;
                position.m_fSpeed = static_cast<float>(kStepM * 10);
                position.m_fHeading = fHeading;
                position.m_iStatus = 4;
                positions.push_back(position);
            }
            dCarry = s - dLength;
        }
        return positions;
    }

    // Plans the route through the places, the first the start: it must plan.
    void Plan(std::vector<RCPlace> places)
    {
        m_places = std::move(places);
        testsupport::OutputCapture quiet;
        ASSERT_EQ(RC_PlanRoute(m_places, RCCond()), RC_STATUS_SUCCESS);
    }

    // Plans the journey's route: east on the southern street, north at T10,
    // east at T11 along the main street to the waypoint (halfway from T11 to
    // T21) and on past T21 to the destination.
    void PlanJourney()
    {
        ASSERT_NO_FATAL_FAILURE(Plan({
            testsupport::RoutePlace(RC_PLACE_START, testsupport::DemoPointBetween("T00", "T10", 0.1), 90.0f),
            testsupport::RoutePlace(RC_PLACE_VIA, testsupport::DemoPointBetween("T11", "T21", 0.5), 400.0f),
            testsupport::RoutePlace(RC_PLACE_DEST, testsupport::DemoPointBetween("T21", "T31", 0.9), 400.0f)}));
        const RC_ROUT_CALCULATION_RESULT& route = m_route.m_stRoute;
        ASSERT_TRUE(route.m_bLaneData);
        ASSERT_GE(route.m_vecResult.size(), 1u);
        ASSERT_EQ(route.m_vecPlace.size(), 3u);
    }

    // Drives the first nLegs legs of the planned route, kStepM metres a
    // cycle, with the display's scene over the town loaded first, as the
    // map view loads it, then the drive's own; the path is made before the
    // first position. Every cycle matches the position and steps the
    // provider; it must send one position on the path it announced, except
    // in cycle uiRetransmitAt, before which the receiver asks for a
    // retransmission: that cycle makes a new path instead. Collects the
    // offsets and relative headings sent, the path controls' offsets, the
    // route's length announced and the lane groups visited.
    // With bGaps a cycle off the lane groups (on a link without lanes) may
    // send none.
    void DriveLegs(size_t nLegs, size_t uiRetransmitAt = SIZE_MAX, bool bGround = false, bool bGaps = false)
    {
        const RC_ROUT_CALCULATION_RESULT& route = m_route.m_stRoute;
        ASSERT_LE(nLegs, route.m_vecResult.size());
        std::unique_ptr<Scene> pDisplay, pDrive;
        {
            testsupport::OutputCapture quiet;
            pDisplay = std::make_unique<Scene>(MAP_APP_DISPLAY, m_places[0].m_stPoint);
            pDrive = std::make_unique<Scene>(MAP_APP_SIMULATION, m_places[0].m_stPoint);
            ASSERT_NE(pDisplay->pScene, nullptr);
            ASSERT_NE(pDrive->pScene, nullptr);
            std::vector<CMPoint> line;
            for (size_t uiLeg = 0; uiLeg < nLegs; ++uiLeg)
            {
                std::vector<CMPoint> leg = LegLine(*pDrive->pScene, *route.m_vecResult[uiLeg],
                                                   route.m_vecPlace[uiLeg].m_stPoint,
                                                   route.m_vecPlace[uiLeg + 1].m_stPoint);
                line.insert(line.end(), leg.begin() + (line.empty() || leg.empty() ? 0 : 1), leg.end());
            }
            m_positions = Drive(line, bGround, &m_fromBend);
            m_dLineLength = 0;
            for (size_t i = 0; i + 1 < line.size(); ++i)
                m_dLineLength += CalcSphericalDistance(line[i], line[i + 1]);
        }

        LastResult last;
        GetSingleton4MapMatching()->SetRCResult(&route);
        HProvider_V3 provider([&](const adasis_v3::v3_MessageOnBus& envelope) {
            if (envelope.m_emessagetype() == adasis_v3::MessageType_PathControl)
            {
                adasis_v3::v3_PathControlMessage message;
                ASSERT_TRUE(message.ParseFromString(envelope.m_messagebuffer()));
                ASSERT_EQ(message.m_vvalues_size(), 1);
                m_pathControls.push_back(message.m_vvalues(0).m_ioffset());
            }
            if (envelope.m_emessagetype() == adasis_v3::MessageType_GlobalData)
            {
                adasis_v3::v3_GlobalDataMessage message;
                ASSERT_TRUE(message.ParseFromString(envelope.m_messagebuffer()));
                adasis_v3::v3_RouteResultProfileValue places;
                if (message.m_vdatas(0).m_etype() == adasis_v3::ProfileType_RoutePlaces)
                {
                    ASSERT_TRUE(places.ParseFromString(message.m_vdatas(0).m_stprofilevaluebuffer()));
                    m_uiRouteLength = places.m_iwholeroutelength();
                }
            }
            if (envelope.m_emessagetype() != adasis_v3::MessageType_Position)
                return;
            adasis_v3::v3_PositionMessage message;
            ASSERT_TRUE(message.ParseFromString(envelope.m_messagebuffer()));
            ASSERT_EQ(message.m_vpositions_size(), 1);
            m_sent.emplace_back(message.m_vpositions(0).m_ipathid(), message.m_vpositions(0).m_ioffset());
            m_headings.push_back(message.m_vpositions(0).m_frelativeheading());
        });
        {
            testsupport::OutputCapture quiet;
            provider.Step(route, true, _MM_MAP_MATCHING_RESULT());
        }
        m_uiPath = provider.GetPathID();
        provider.GetPathLaneGroup(m_groups);

        for (size_t i = 0; i < m_positions.size(); ++i)
        {
            const size_t nBefore = m_sent.size();
            if (i == uiRetransmitAt)
            {
                adasis_v3::v3_ProfileMessage request;
                request.add_m_vprofiles()->set_m_bisretransmission(true);
                adasis_v3::v3_MessageOnBus envelope;
                ASSERT_TRUE(HPV3MakeEnvelope(1, adasis_v3::MessageType_Profile, request, envelope));
                provider.SetRetransmissionMsg(envelope);
            }
            {
                testsupport::OutputCapture quiet;
                GetSingleton4MapMatching()->SetVehiclePosition(&m_positions[i]);
                ASSERT_TRUE(GetSingleton4MapMatching()->Run()) << "cycle " << i;
                provider.Step(route, false, last.m_result);
            }
            if (i == uiRetransmitAt)
            {
                ASSERT_EQ(m_sent.size(), nBefore) << "cycle " << i << " makes a new path";
                ASSERT_NE(provider.GetPathID(), m_uiPath);
                m_uiPath = provider.GetPathID();
                continue;
            }
            if (bGaps && m_sent.size() == nBefore)
                continue;
            ASSERT_EQ(m_sent.size(), nBefore + 1)
                << "cycle " << i << " at " << m_positions[i].m_stPoint.getX() << ", "
                << m_positions[i].m_stPoint.getY() << " heading " << m_positions[i].m_fHeading;
            EXPECT_EQ(m_sent.back().first, m_uiPath) << "cycle " << i;
            m_cycles.push_back(i);
            m_visited.insert(provider.GetCurGroup());
        }
    }

    std::vector<RCPlace> m_places;
    std::vector<_MM_VEHICLE_POSITION> m_positions;
    std::vector<double> m_fromBend;  // metres of each position from the nearer end of its segment
    double m_dLineLength = 0;        // metres of the line driven
    std::vector<std::pair<uint32_t, uint32_t>> m_sent;  // path id, offset
    std::vector<size_t> m_cycles;                       // the cycle of each position sent
    std::vector<float> m_headings;                      // relative heading of each position sent
    std::vector<uint32_t> m_pathControls;               // offset of each path control
    uint32_t m_uiRouteLength = 0;                       // cm
    uint32_t m_uiPath = 0;
    std::map<unsigned, HPLaneGroupInfo> m_groups;
    std::set<uint32_t> m_visited;
};

TEST_F(HPV3DemoDriveTest, PositionsRiseEveryCycleThroughBothTurnsToTheWaypoint)
{
    ASSERT_NO_FATAL_FAILURE(PlanJourney());
    ASSERT_NO_FATAL_FAILURE(DriveLegs(1));
    // Start to T10, T10 to T11, T11 to the waypoint: about 1.2 km.
    ASSERT_GT(m_positions.size(), 100u);
    ASSERT_GE(m_groups.size(), 3u) << "southern street, T10 to T11, main street";

    // Every cycle sends one position on the one path, a step further on.
    for (size_t i = 1; i < m_sent.size(); ++i)
        EXPECT_GT(m_sent[i].second, m_sent[i - 1].second) << "cycle " << i;
    EXPECT_EQ(m_visited, (std::set<uint32_t>{0, 1, 2})) << "both turns passed";
    EXPECT_GT(m_sent.back().second, 100000u) << "centimetres along the path";
}

// The waypoint splits the main street's link between the two legs, so two
// lane groups of the path share its lane section: past the waypoint the
// position lies in the second, and its offset keeps pace with the drive
// through the waypoint, on to T21 and beyond.
TEST_F(HPV3DemoDriveTest, OffsetsAdvanceByTheDistanceDrivenPastTheWaypoint)
{
    ASSERT_NO_FATAL_FAILURE(PlanJourney());
    ASSERT_EQ(m_route.m_stRoute.m_vecResult.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(DriveLegs(2));
    ASSERT_EQ(m_sent.size(), m_positions.size());

    for (size_t i = 1; i < m_sent.size(); ++i)
    {
        const double dStepM = (static_cast<double>(m_sent[i].second) - m_sent[i - 1].second) / 100.0;
        EXPECT_GT(dStepM, kStepM - kToleranceM) << "cycle " << i;
        EXPECT_LT(dStepM, kStepM + kToleranceM) << "cycle " << i;
    }
    EXPECT_EQ(m_visited, (std::set<uint32_t>{0, 1, 2, 3, 4})) << "the lane groups of both legs";
}

// The path is made before the first position, as the program makes it
// when the route is planned before the drive starts: it starts at the
// start place all the same. The path control tells how far into its lane
// the start place lies, the first position stands at 0, the offsets keep
// pace with the drive, and a retransmission asked for on the way (in the
// second lane group) starts the new path at the same place.
TEST_F(HPV3DemoDriveTest, APathMadeBeforeTheFirstPositionStartsAtTheStartPlace)
{
    const size_t uiRetransmitAt = 80;  // 800 m on, past T10
    ASSERT_NO_FATAL_FAILURE(PlanJourney());
    ASSERT_NO_FATAL_FAILURE(DriveLegs(1, uiRetransmitAt));
    ASSERT_GE(m_groups.size(), 3u);
    ASSERT_LT(m_groups.at(1).m_fOffset, uiRetransmitAt * kStepM);
    ASSERT_GT(m_groups.at(1).m_fOffset + m_groups.at(1).m_fLength, uiRetransmitAt * kStepM);

    // A tenth of the way from T00 to T10, along the straight street.
    const double dStartM =
        0.1 * CalcSphericalDistance(testsupport::DemoNodePoint("T00"), testsupport::DemoNodePoint("T10"));
    ASSERT_EQ(m_pathControls.size(), 2u);
    EXPECT_NEAR(m_pathControls[0] / 100.0, dStartM, 1.0);
    EXPECT_EQ(m_pathControls[1], m_pathControls[0]) << "the retransmitted path starts where the first did";

    ASSERT_EQ(m_sent.size() + 1, m_positions.size());
    EXPECT_LT(m_sent.front().second, 100u) << "the vehicle stands on the start place";
    for (size_t k = 0; k < m_sent.size(); ++k)
        EXPECT_NEAR(m_sent[k].second / 100.0, m_cycles[k] * kStepM, 1.0) << "cycle " << m_cycles[k];
}

// The route ends beyond T21, inside the link: the last lane group is the
// piece of its lane up to the destination, its offsets keep pace with the
// drive, and the destination lies at the route's length.
TEST_F(HPV3DemoDriveTest, OffsetsInTheLastLaneGroupReachTheRouteLengthAtTheDestination)
{
    ASSERT_NO_FATAL_FAILURE(PlanJourney());
    ASSERT_NO_FATAL_FAILURE(DriveLegs(2));
    ASSERT_FALSE(m_sent.empty());
    // Just past T21 the vehicle may still be matched to the link before.
    const double dLastStartM = m_groups.rbegin()->second.m_fOffset + 5.0;
    size_t nInLast = 0;
    for (size_t k = 0; k < m_sent.size(); ++k)
    {
        if (m_cycles[k] * kStepM < dLastStartM)
            continue;
        ++nInLast;
        EXPECT_NEAR(m_sent[k].second / 100.0, m_cycles[k] * kStepM, 1.0) << "cycle " << m_cycles[k];
    }
    EXPECT_GT(nInLast, 40u) << "the last lane group, T21 to the destination";

    // The drive ends at the destination, what is left of the last step
    // short of it.
    EXPECT_NEAR(m_uiRouteLength / 100.0, m_dLineLength, 1.0);
    const double dLeftM = m_dLineLength - m_cycles.back() * kStepM;
    EXPECT_NEAR(m_sent.back().second / 100.0 + dLeftM, m_uiRouteLength / 100.0, 1.0);
}

// In the west quarter the route starts on Q3Q4, which has no lanes, and
// crosses Q1Q2, which has none either: the first lane group begins where the
// route enters Q2Q3, and every position sent lies at the distance driven
// from the start, before and after Q1Q2 (they were measured from the first
// lane group's start, and behind by Q1Q2's 56 m after it).
TEST_F(HPV3DemoDriveTest, PositionsKeepTheDistanceDrivenAcrossLinksWithoutLanes)
{
    ASSERT_NO_FATAL_FAILURE(Plan({
        testsupport::RoutePlace(RC_PLACE_START, testsupport::DemoPointBetween("Q3", "Q4", 0.75), 270.0f),
        testsupport::RoutePlace(RC_PLACE_DEST, testsupport::DemoPointBetween("Q0", "Q1", 0.5), 400.0f)}));
    ASSERT_TRUE(m_route.m_stRoute.m_bLaneData);
    ASSERT_NO_FATAL_FAILURE(DriveLegs(1, SIZE_MAX, false, true));
    ASSERT_GE(m_groups.size(), 2u) << "Q2Q3 and Q0Q1";
    const double dFirstM = 0.75 * CalcSphericalDistance(testsupport::DemoNodePoint("Q3"),
                                                        testsupport::DemoNodePoint("Q4"));
    EXPECT_NEAR(m_groups.at(0).m_fOffset, dFirstM, 1.0) << "the first lane group begins at Q3";
    ASSERT_GT(m_sent.size(), 60u);
    for (size_t k = 0; k < m_sent.size(); ++k)
        EXPECT_NEAR(m_sent[k].second / 100.0, m_cycles[k] * kStepM, 1.5) << "cycle " << m_cycles[k];
    EXPECT_EQ(m_visited, (std::set<uint32_t>{0, 1})) << "both lane groups driven";
}

// Round the block and back to the start's link: the destination lies on the
// start's lane, so the path holds that lane section twice, first and last.
// Back on it the vehicle is in the last group, at the distance driven (it
// was taken for the first group, behind the start place: offset 0).
TEST_F(HPV3DemoDriveTest, BackOnTheStartsLaneThePositionIsInTheLastLaneGroup)
{
    ASSERT_NO_FATAL_FAILURE(Plan({
        testsupport::RoutePlace(RC_PLACE_START, testsupport::DemoPointBetween("T11", "T21", 0.5), 90.0f),
        testsupport::RoutePlace(RC_PLACE_VIA, testsupport::DemoPointBetween("T22", "T12", 0.5), 400.0f),
        testsupport::RoutePlace(RC_PLACE_DEST, testsupport::DemoPointBetween("T11", "T21", 0.45), 400.0f)}));
    ASSERT_TRUE(m_route.m_stRoute.m_bLaneData);
    ASSERT_EQ(m_route.m_stRoute.m_vecResult.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(DriveLegs(2));
    ASSERT_GE(m_groups.size(), 3u);
    const uint32_t uiLast = m_groups.rbegin()->first;
    ASSERT_EQ(m_groups.at(uiLast).m_stKey, m_groups.at(0).m_stKey) << "the start's lane section, again";
    for (size_t k = 0; k < m_sent.size(); ++k)
        EXPECT_NEAR(m_sent[k].second / 100.0, m_cycles[k] * kStepM, 1.5) << "cycle " << m_cycles[k];
    EXPECT_EQ(m_visited.count(uiLast), 1u) << "the last lane group driven";
}

// Up the ramp from the main street to the motorway, a diagonal, the vehicle
// heads where the road goes (its compass heading, the azimuth on the
// ellipsoid): its heading against the link is 0 all the way, although the
// map's own angle of a diagonal segment, measured on the plane of degrees,
// is some degrees off it.
TEST_F(HPV3DemoDriveTest, RelativeHeadingIsZeroDrivingAlongTheDiagonalRamp)
{
    ASSERT_NO_FATAL_FAILURE(Plan({
        testsupport::RoutePlace(RC_PLACE_START, testsupport::DemoPointBetween("T00", "T01", 0.5), 0.0f),
        testsupport::RoutePlace(RC_PLACE_DEST, testsupport::DemoPointBetween("E1", "E2", 0.5), 400.0f)}));
    ASSERT_NO_FATAL_FAILURE(DriveLegs(1, SIZE_MAX, true));
    ASSERT_EQ(m_sent.size(), m_positions.size());

    size_t nDiagonal = 0;
    for (size_t k = 0; k < m_sent.size(); ++k)
    {
        const size_t i = m_cycles[k];
        // On a bend the matched segment may be the one before.
        if (m_fromBend[i] < 2.0)
            continue;
        const float fHeading = m_positions[i].m_fHeading;
        if (std::fmod(fHeading, 90.0f) > 1.0f && std::fmod(fHeading, 90.0f) < 89.0f)
            ++nDiagonal;
        double dRelative = std::fmod(static_cast<double>(m_headings[k]), 360.0);
        if (dRelative > 180)
            dRelative -= 360;
        else if (dRelative < -180)
            dRelative += 360;
        EXPECT_NEAR(dRelative, 0.0, 0.1) << "cycle " << i << " heading " << fHeading;
    }
    EXPECT_GT(nDiagonal, 100u) << "the ramp, about 2.2 km";
}

}  // namespace
