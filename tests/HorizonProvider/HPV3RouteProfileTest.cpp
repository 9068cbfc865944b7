// The ADASIS v3 profiles of whole lane-level routes planned on generated
// maps, as the provider's window sends them: on the demo map from a town
// street through the junction with its stop lines and back up the ramp
// onto the motorway, every lane group's profile message decoded by the
// Python peer by type; on the full map past the posts, stop line and
// traffic light of a street, on the demo map along its main street, the
// location objects they become; the demo's straight lanes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "HorizonProvider/HProvider_V3.h"
#include "tests/RouteCalculation/RCServiceTestSupport.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/TempDir.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/RuleScenarios.h"

namespace {

// The point dFraction of the way from node strFrom to node strTo.
CMPoint Along(const ndsgen::RoadNetwork& network, const std::string& strFrom, const std::string& strTo,
              double dFraction = 0.5)
{
    CMPoint a, b;
    for (const ndsgen::RoadNode& node : network.vecNodes)
    {
        if (node.strName == strFrom)
            a = CMPoint(node.dLon, node.dLat);
        if (node.strName == strTo)
            b = CMPoint(node.dLon, node.dLat);
    }
    return CMPoint(a.getX() + (b.getX() - a.getX()) * dFraction, a.getY() + (b.getY() - a.getY()) * dFraction);
}

// A point of a message in degrees.
CMPoint Degrees(const adasis_v3::v3_WGS84Point& point)
{
    return CMPoint(point.m_ilongitude() * 360.0 / 4294967296.0, point.m_ilatitude() * 360.0 / 4294967296.0);
}

RCPlace Place(RC_PLACE_TYPE eType, const CMPoint& point, float fHeading = 400.0f)
{
    RCPlace place;
    place.m_uiType = eType;
    place.m_stPoint = point;
    place.m_fHeading = fHeading;
    return place;
}

// The route service on a generated map (one per suite).
class HPV3RouteSuite : public rctest::ServiceOnScenario
{
protected:
    // Plans the route; false (with a failure) when it has no lanes.
    bool Plan(std::vector<RCPlace> places)
    {
        int iStatus = 0;
        {
            testsupport::OutputCapture quiet;
            iStatus = RC_PlanRoute(places, RCCond());
        }
        EXPECT_EQ(iStatus, RC_STATUS_SUCCESS);
        EXPECT_TRUE(m_route.m_stRoute.m_bLaneData);
        return iStatus == RC_STATUS_SUCCESS && m_route.m_stRoute.m_bLaneData;
    }

    // A new path on the planned route, then the vehicle at the start of
    // each lane group in turn: the profile messages sent, in order, and
    // the path's lane groups.
    std::vector<adasis_v3::v3_ProfileMessage> Profiles(std::map<unsigned, HPLaneGroupInfo>& groups,
                                                       std::string* pEnvelopes = nullptr)
    {
        std::vector<adasis_v3::v3_ProfileMessage> messages;
        testsupport::OutputCapture quiet;
        HProvider_V3 provider([&](const adasis_v3::v3_MessageOnBus& envelope) {
            if (pEnvelopes != nullptr)
            {
                // Each envelope behind its 4-byte little-endian length.
                const std::string strBytes = envelope.SerializeAsString();
                const uint32_t uiSize = static_cast<uint32_t>(strBytes.size());
                for (int i = 0; i < 4; ++i)
                    pEnvelopes->push_back(static_cast<char>((uiSize >> (8 * i)) & 0xFF));
                *pEnvelopes += strBytes;
            }
            if (envelope.m_emessagetype() == adasis_v3::MessageType_Profile)
            {
                messages.emplace_back();
                messages.back().ParseFromString(envelope.m_messagebuffer());
            }
        });
        provider.Step(m_route.m_stRoute, true, _MM_MAP_MATCHING_RESULT());
        provider.GetPathLaneGroup(groups);
        for (const auto& group : groups)
            provider.StepWindow(group.first, static_cast<uint32_t>(group.second.m_fOffset * 100.0f));
        return messages;
    }
};

class HPV3DemoRouteTest : public HPV3RouteSuite
{
protected:
    static void SetUpTestSuite() { OpenScenario("demo"); }
};

class HPV3FullRouteTest : public HPV3RouteSuite
{
protected:
    static void SetUpTestSuite() { OpenScenario("full"); }
};

TEST_F(HPV3DemoRouteTest, PeerDecodesEveryProfileOfTheRouteByType)
{
    const ndsgen::RoadNetwork town = ndsgen::DemoRoadNetwork();
    ASSERT_TRUE(Plan({Place(RC_PLACE_START, Along(town, "T00", "T01"), 0.0f),
                      Place(RC_PLACE_VIA, Along(town, "T01", "T11")), Place(RC_PLACE_DEST, Along(town, "E2", "E3"))}));
    std::string strEnvelopes;
    std::map<unsigned, HPLaneGroupInfo> groups;
    Profiles(groups, &strEnvelopes);
    ASSERT_GE(groups.size(), 3u) << "town street, junction, ramp, motorway";

    testsupport::TempDir dir;
    const std::string strIn = dir.WriteFile("envelopes.bin", strEnvelopes);
    const std::string strOut = dir / "decoded.txt";
    const std::string strErr = dir / "errors.txt";
    const std::string strCommand = std::string("/usr/bin/python3 '") + TAVRIN_TEST_SOURCE_DIR +
                                   "/v3_peer.py' --decode '" + HP_V3_PYTHON_DIR + "' '" + strIn + "' '" + strOut +
                                   "' 2> '" + strErr + "'";
    ASSERT_EQ(std::system(strCommand.c_str()), 0) << testsupport::ReadFileText(strErr);

    // One profile message per lane group, the last one final; entries by type.
    std::istringstream lines(testsupport::ReadFileText(strOut));
    std::map<unsigned, int> messages;
    std::map<int, int> types;
    unsigned uiFinal = 0;
    int nFinal = 0;
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        std::string strKind;
        words >> strKind;
        if (strKind == "profile")
        {
            unsigned uiGroup = 0;
            int iFinal = 0;
            words >> uiGroup >> iFinal;
            ++messages[uiGroup];
            if (iFinal != 0)
            {
                uiFinal = uiGroup;
                ++nFinal;
            }
        }
        else if (strKind == "type")
        {
            int iType = 0, iCount = 0;
            words >> iType >> iCount;
            types[iType] = iCount;
        }
    }
    EXPECT_EQ(messages.size(), groups.size());
    for (const auto& group : groups)
        EXPECT_EQ(messages[group.first], 1) << "lane group " << group.first;
    EXPECT_EQ(nFinal, 1);
    EXPECT_EQ(uiFinal, groups.rbegin()->first);
    for (int iType : {5, 6, 3, 4, 120, 10})
        EXPECT_EQ(types[iType], static_cast<int>(groups.size())) << "type " << iType;
    for (int iType : {14, 12, 18, 19, 24})
        EXPECT_GT(types[iType], 0) << "type " << iType;
    // The junction's stop line and the ramp's curvature and slope.
    EXPECT_GT(types[35], 0);
    EXPECT_GT(types[21], 0);
    EXPECT_GT(types[22], 0);
}

// The route ends four tenths of the way along the motorway link E1 E2,
// between two of its shape points: the last lane group is the piece of its
// lanes up to the destination. Each curvature and slope point of the group
// stands at its vertex of the lane's centre line, as far from the group's
// start as the vertex is from the lane's, and none lies beyond the
// destination; no landmark lies beyond it either.
TEST_F(HPV3DemoRouteTest, PointsOfTheLastLaneGroupStandAtTheirVerticesUpToTheDestination)
{
    const ndsgen::RoadNetwork town = ndsgen::DemoRoadNetwork();
    ASSERT_TRUE(Plan({Place(RC_PLACE_START, Along(town, "T00", "T01"), 0.0f),
                      Place(RC_PLACE_DEST, Along(town, "E1", "E2", 0.4))}));
    std::map<unsigned, HPLaneGroupInfo> groups;
    const std::vector<adasis_v3::v3_ProfileMessage> messages = Profiles(groups);
    ASSERT_FALSE(groups.empty());
    const unsigned uiLast = groups.rbegin()->first;
    const HPLaneGroupInfo& last = groups.rbegin()->second;
    const adasis_v3::v3_ProfileMessage* pLast = nullptr;
    for (const adasis_v3::v3_ProfileMessage& message : messages)
    {
        if (message.m_vprofiles_size() > 0 && message.m_vprofiles(0).m_iinstanceid() == uiLast)
            pLast = &message;
    }
    ASSERT_NE(pLast, nullptr);
    const double dStartCm = std::trunc(last.m_fOffset * 100.0f);
    const double dEndCm = std::trunc((last.m_fOffset + last.m_fLength) * 100.0);

    // Metres from the start of each lane's centre line to each of its
    // vertices, by lane number, from the group's lane model and geometry.
    std::map<uint64_t, std::vector<double>> lineAlong;
    std::map<uint32_t, uint64_t> laneLine;
    for (const adasis_v3::v3_ProfileEntry& entry : pLast->m_vprofiles())
    {
        if (entry.m_etype() == adasis_v3::ProfileType_LanesGeometry)
        {
            adasis_v3::v3_LanesGeometryProfileValue value;
            ASSERT_TRUE(value.ParseFromString(entry.m_stprofilevaluebuffer()));
            for (const adasis_v3::v3_LineGeometry& line : value.m_vgeometries())
            {
                std::vector<double>& along = lineAlong[line.m_iidline()];
                along.clear();
                const auto& points = line.m_geometry().m_vpoints();
                for (int i = 0; i < points.size(); ++i)
                {
                    const CMPoint point = Degrees(points[i]);
                    const double dStep = i == 0 ? 0.0 : CalcSphericalDistance(Degrees(points[i - 1]), point);
                    along.push_back(i == 0 ? dStep : along.back() + dStep);
                }
            }
        }
        if (entry.m_etype() == adasis_v3::ProfileType_LaneModel)
        {
            adasis_v3::v3_LaneModelValue value;
            ASSERT_TRUE(value.ParseFromString(entry.m_stprofilevaluebuffer()));
            for (const adasis_v3::v3_LaneInfo& lane : value.m_vlaneinfos())
                laneLine[lane.m_ilanenumber()] = lane.m_icenterline();
        }
    }

    size_t nPoints = 0;
    for (const adasis_v3::v3_ProfileEntry& entry : pLast->m_vprofiles())
    {
        if (entry.m_etype() == adasis_v3::ProfileType_LocationObject)
        {
            EXPECT_LE(entry.m_ioffset(), dEndCm) << "a landmark beyond the destination";
            continue;
        }
        if (entry.m_etype() != adasis_v3::ProfileType_Curvature && entry.m_etype() != adasis_v3::ProfileType_Slope)
            continue;
        ASSERT_EQ(entry.m_vlanenumbers_size(), 1);
        const std::vector<double>& along = lineAlong[laneLine[entry.m_vlanenumbers(0)]];
        ASSERT_FALSE(along.empty()) << "lane " << entry.m_vlanenumbers(0);
        adasis_v3::v3_OffsetFloatProfileValue value;
        ASSERT_TRUE(value.ParseFromString(entry.m_stprofilevaluebuffer()));
        for (const adasis_v3::v3_OffsetFloatEntry& point : value.m_ventries())
        {
            ++nPoints;
            EXPECT_LE(point.m_ioffset(), dEndCm) << "beyond the destination";
            const double dM = (point.m_ioffset() - dStartCm) / 100.0;
            double dNearest = 1e9;
            for (double dVertex : along)
                dNearest = std::min(dNearest, std::fabs(dVertex - dM));
            EXPECT_LT(dNearest, 0.5) << "type " << entry.m_etype() << " lane " << entry.m_vlanenumbers(0) << " at "
                                     << dM << " m into the group";
        }
    }
    EXPECT_GT(nPoints, 0u) << "the motorway's curvature and slope";
}

TEST_F(HPV3FullRouteTest, PostsStopLineAndTrafficLightBecomeLocationObjects)
{
    // From a fifth of the way along N11N21, where the posts, the stop line
    // and the traffic light stand beyond, to the next street.
    const ndsgen::RoadNetwork grid = ndsgen::RuleRoadNetwork();
    ASSERT_TRUE(Plan({Place(RC_PLACE_START, Along(grid, "N11", "N21", 0.2), 90.0f),
                      Place(RC_PLACE_DEST, Along(grid, "N21", "N31"))}));
    std::map<unsigned, HPLaneGroupInfo> groups;
    const std::vector<adasis_v3::v3_ProfileMessage> messages = Profiles(groups);
    ASSERT_FALSE(messages.empty());
    const adasis_v3::v3_ProfileMessage& first = messages.front();
    ASSERT_EQ(first.m_vprofiles(0).m_iinstanceid(), 0u);

    std::map<int, std::vector<const adasis_v3::v3_ProfileEntry*>> objects;
    std::map<int, std::vector<int32_t>> laterals;
    for (const adasis_v3::v3_ProfileEntry& entry : first.m_vprofiles())
    {
        if (entry.m_etype() != adasis_v3::ProfileType_LocationObject)
            continue;
        adasis_v3::v3_LocationObject value;
        ASSERT_TRUE(value.ParseFromString(entry.m_stprofilevaluebuffer()));
        objects[value.m_etype()].push_back(&entry);
        laterals[value.m_etype()].push_back(value.m_ilateraloffset());
    }
    ASSERT_EQ(objects[adasis_v3::LocationObjectType_DELINEATOR_POST].size(), 1u);
    ASSERT_EQ(objects[adasis_v3::LocationObjectType_REFLECTOR_POST].size(), 1u);
    ASSERT_EQ(objects[adasis_v3::LocationObjectType_STOPLINE].size(), 2u);
    ASSERT_EQ(objects[adasis_v3::LocationObjectType_TRAFFICLIGHT].size(), 1u);
    // The delineator stands right of the street, the reflector left.
    EXPECT_GT(laterals[adasis_v3::LocationObjectType_DELINEATOR_POST][0], 0);
    EXPECT_LT(laterals[adasis_v3::LocationObjectType_REFLECTOR_POST][0], 0);
    EXPECT_EQ(laterals[adasis_v3::LocationObjectType_STOPLINE][0], 0x7FFFFFFF);
    const uint32_t uiStop = objects[adasis_v3::LocationObjectType_STOPLINE][0]->m_ioffset();
    EXPECT_EQ(objects[adasis_v3::LocationObjectType_STOPLINE][1]->m_ioffset(), uiStop);
    EXPECT_LT(objects[adasis_v3::LocationObjectType_DELINEATOR_POST][0]->m_ioffset(),
              objects[adasis_v3::LocationObjectType_REFLECTOR_POST][0]->m_ioffset());
    EXPECT_LE(objects[adasis_v3::LocationObjectType_REFLECTOR_POST][0]->m_ioffset(), uiStop);
    EXPECT_GT(objects[adasis_v3::LocationObjectType_DELINEATOR_POST][0]->m_ioffset(), 0u);
}

TEST_F(HPV3DemoRouteTest, StraightLanesAnnounceNoCurvature)
{
    // Through the town, up the ramp and along the motorway: every lane the
    // demo map draws is straight.
    const ndsgen::RoadNetwork town = ndsgen::DemoRoadNetwork();
    ASSERT_TRUE(Plan({Place(RC_PLACE_START, Along(town, "T00", "T01"), 0.0f),
                      Place(RC_PLACE_VIA, Along(town, "T01", "T11")), Place(RC_PLACE_DEST, Along(town, "E2", "E3"))}));
    std::map<unsigned, HPLaneGroupInfo> groups;
    size_t nPoints = 0;
    for (const adasis_v3::v3_ProfileMessage& message : Profiles(groups))
    {
        for (const adasis_v3::v3_ProfileEntry& entry : message.m_vprofiles())
        {
            if (entry.m_etype() != adasis_v3::ProfileType_Curvature)
                continue;
            adasis_v3::v3_OffsetFloatProfileValue value;
            ASSERT_TRUE(value.ParseFromString(entry.m_stprofilevaluebuffer()));
            for (const adasis_v3::v3_OffsetFloatEntry& point : value.m_ventries())
            {
                EXPECT_EQ(point.m_fvalue(), 0.0f) << "lane group " << entry.m_iinstanceid() << " lane "
                                                  << entry.m_vlanenumbers(0) << " at " << point.m_ioffset();
                ++nPoints;
            }
        }
    }
    EXPECT_GE(nPoints, 6u) << "the ramp's and the motorway's lanes carry curvature";
}

// The location objects of the first lane group of a route by type, with
// their lateral offsets (centimetres, right of the road positive) and
// offsets along the path.
struct LocationObjects
{
    std::map<int, std::vector<int32_t>> laterals;
    std::map<int, std::vector<uint32_t>> offsets;
};

LocationObjects FirstGroupObjects(const std::vector<adasis_v3::v3_ProfileMessage>& messages)
{
    LocationObjects objects;
    if (messages.empty())
        return objects;
    for (const adasis_v3::v3_ProfileEntry& entry : messages.front().m_vprofiles())
    {
        adasis_v3::v3_LocationObject value;
        if (entry.m_etype() != adasis_v3::ProfileType_LocationObject ||
            !value.ParseFromString(entry.m_stprofilevaluebuffer()))
            continue;
        objects.laterals[value.m_etype()].push_back(value.m_ilateraloffset());
        objects.offsets[value.m_etype()].push_back(entry.m_ioffset());
    }
    return objects;
}

TEST_F(HPV3DemoRouteTest, StreetLightsAndTrafficLightsOfTheMainStreetBecomeLocationObjects)
{
    const ndsgen::RoadNetwork town = ndsgen::DemoRoadNetwork();
    struct Drive
    {
        const char* szWhat;
        const char* szFrom;
        const char* szTo;
        float fHeading;
        const char* szDestFrom;
        const char* szDestTo;
        size_t nStreetLights;
        size_t nTrafficLights;
    };
    // Westbound the four street lights stand on the right of the lanes;
    // eastbound the traffic light at T11 does, the street lights stand
    // across the road.
    const Drive drives[] = {
        {"westbound", "T11", "T01", 270.0f, "T01", "T00", 4, 0},
        {"eastbound", "T01", "T11", 90.0f, "T11", "T10", 0, 1},
    };
    for (const Drive& drive : drives)
    {
        ASSERT_TRUE(Plan({Place(RC_PLACE_START, Along(town, drive.szFrom, drive.szTo, 0.05), drive.fHeading),
                          Place(RC_PLACE_DEST, Along(town, drive.szDestFrom, drive.szDestTo))}))
            << drive.szWhat;
        std::map<unsigned, HPLaneGroupInfo> groups;
        const LocationObjects objects = FirstGroupObjects(Profiles(groups));
        ASSERT_FALSE(groups.empty()) << drive.szWhat;
        const HPLaneGroupInfo& first = groups.begin()->second;
        const uint32_t uiEnd = static_cast<uint32_t>((first.m_fOffset + first.m_fLength) * 100.0f);
        for (const auto& kind : {std::make_pair(adasis_v3::LocationObjectType_LIGHT_POLE, drive.nStreetLights),
                                 std::make_pair(adasis_v3::LocationObjectType_TRAFFICLIGHT, drive.nTrafficLights)})
        {
            const std::vector<int32_t> none;
            const auto it = objects.laterals.find(kind.first);
            const std::vector<int32_t>& laterals = it == objects.laterals.end() ? none : it->second;
            ASSERT_EQ(laterals.size(), kind.second) << drive.szWhat << " type " << kind.first;
            for (size_t i = 0; i < laterals.size(); ++i)
            {
                EXPECT_GT(laterals[i], 0) << drive.szWhat << " type " << kind.first << " right of the road";
                const uint32_t uiOffset = objects.offsets.at(kind.first)[i];
                EXPECT_GT(uiOffset, 0u) << drive.szWhat << " ahead of the start";
                EXPECT_LT(uiOffset, uiEnd) << drive.szWhat << " inside the first lane group";
            }
        }
    }
}

}  // namespace
