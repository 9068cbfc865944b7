// The ADASIS v3 position while the vehicle drives a planned route through
// the demo town as the drive simulation drives it: along the shapes of the
// route links in a scene of its own, with the map display's scene holding
// the same tiles (as in the running program), every position matched by the
// real matcher and handed to the provider.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMTile.h"
#include "HorizonProvider/HProvider_V3.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "tests/RouteCalculation/RCServiceTestSupport.h"
#include "tests/support/DemoPlaces.h"
#include "tests/support/OutputCapture.h"

namespace {

const double kStepM = 10.0;  // 100 m/s at 10 Hz, the journey's fastest drive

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

    // Positions every kStepM metres along the line, each headed along its
    // segment (degrees clockwise from north).
    static std::vector<_MM_VEHICLE_POSITION> Drive(const std::vector<CMPoint>& line)
    {
        std::vector<_MM_VEHICLE_POSITION> positions;
        double dCarry = 0;
        for (size_t i = 0; i + 1 < line.size(); ++i)
        {
            const CMPoint& a = line[i];
            const CMPoint& b = line[i + 1];
            const double dLength = CalcSphericalDistance(a, b);
            if (dLength <= 0)
                continue;
            const float fHeading = static_cast<float>(ToNDSAngle(CalcAngle(a, b)));
            double s = dCarry;
            for (; s < dLength; s += kStepM)
            {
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
};

TEST_F(HPV3DemoDriveTest, PositionsRiseEveryCycleThroughBothTurnsToTheWaypoint)
{
    // The journey's route: east on the southern street, north at T10, east
    // at T11 along the main street to the waypoint and on.
    std::vector<RCPlace> places = {
        testsupport::RoutePlace(RC_PLACE_START, testsupport::DemoPointBetween("T00", "T10", 0.1), 90.0f),
        testsupport::RoutePlace(RC_PLACE_VIA, testsupport::DemoPointBetween("T11", "T21", 0.5), 400.0f),
        testsupport::RoutePlace(RC_PLACE_DEST, testsupport::DemoPointBetween("T21", "T31", 0.9), 400.0f)};
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(RC_PlanRoute(places, RCCond()), RC_STATUS_SUCCESS);
    }
    const RC_ROUT_CALCULATION_RESULT& route = m_route.m_stRoute;
    ASSERT_TRUE(route.m_bLaneData);
    ASSERT_GE(route.m_vecResult.size(), 1u);
    ASSERT_EQ(route.m_vecPlace.size(), 3u);

    // The display's scene over the town first, as the map view loads it,
    // then the drive's own.
    std::unique_ptr<Scene> pDisplay, pDrive;
    std::vector<_MM_VEHICLE_POSITION> positions;
    {
        testsupport::OutputCapture quiet;
        pDisplay = std::make_unique<Scene>(MAP_APP_DISPLAY, places[0].m_stPoint);
        pDrive = std::make_unique<Scene>(MAP_APP_SIMULATION, places[0].m_stPoint);
        ASSERT_NE(pDisplay->pScene, nullptr);
        ASSERT_NE(pDrive->pScene, nullptr);
        positions = Drive(LegLine(*pDrive->pScene, *route.m_vecResult.front(), route.m_vecPlace[0].m_stPoint,
                                  route.m_vecPlace[1].m_stPoint));
    }
    // Start to T10, T10 to T11, T11 to the waypoint: about 1.2 km.
    ASSERT_GT(positions.size(), 100u);

    LastResult last;
    GetSingleton4MapMatching()->SetRCResult(&route);
    std::vector<std::pair<uint32_t, uint32_t>> sent;  // path id, offset
    HProvider_V3 provider([&](const adasis_v3::v3_MessageOnBus& envelope) {
        if (envelope.m_emessagetype() != adasis_v3::MessageType_Position)
            return;
        adasis_v3::v3_PositionMessage message;
        ASSERT_TRUE(message.ParseFromString(envelope.m_messagebuffer()));
        ASSERT_EQ(message.m_vpositions_size(), 1);
        sent.emplace_back(message.m_vpositions(0).m_ipathid(), message.m_vpositions(0).m_ioffset());
    });
    {
        testsupport::OutputCapture quiet;
        provider.Step(route, true, _MM_MAP_MATCHING_RESULT());
    }
    const uint32_t uiPath = provider.GetPathID();
    std::map<unsigned, HPLaneGroupInfo> groups;
    provider.GetPathLaneGroup(groups);
    ASSERT_GE(groups.size(), 3u) << "southern street, T10 to T11, main street";

    // Every cycle sends one position on the one path, a step further on.
    std::set<uint32_t> visited;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const size_t nBefore = sent.size();
        {
            testsupport::OutputCapture quiet;
            GetSingleton4MapMatching()->SetVehiclePosition(&positions[i]);
            ASSERT_TRUE(GetSingleton4MapMatching()->Run()) << "cycle " << i;
            provider.Step(route, false, last.m_result);
        }
        ASSERT_EQ(sent.size(), nBefore + 1) << "cycle " << i << " at " << positions[i].m_stPoint.getX() << ", "
                                            << positions[i].m_stPoint.getY() << " heading "
                                            << positions[i].m_fHeading;
        EXPECT_EQ(sent.back().first, uiPath) << "cycle " << i;
        if (i > 0)
        {
            EXPECT_GT(sent.back().second, sent[sent.size() - 2].second) << "cycle " << i;
        }
        visited.insert(provider.GetCurGroup());
    }
    EXPECT_EQ(visited, (std::set<uint32_t>{0, 1, 2})) << "both turns passed";
    EXPECT_GT(sent.back().second, 100000u) << "centimetres along the path";
}

}  // namespace
