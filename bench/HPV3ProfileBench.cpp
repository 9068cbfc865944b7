// The ADASIS v3 profile messages on a lane model held in memory: one lane
// group of 4 lanes whose centre lines and boundary lines have 50 vertices
// each (every boundary in two elements), with curvature and slope at every
// vertex, a pole, a traffic light and a stop line; built and serialised.
// Then a whole first cycle's window: 20 such groups of 100 m one after
// another, each profile message built and wrapped in its envelope, the
// envelopes serialised as the publisher sends them. Reports the bytes of
// one message or of all envelopes of the cycle.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HorizonProvider/HPV3Envelope.h"
#include "HorizonProvider/HProvider_V3Profile.h"
#include "MapEngine/MELaneNode.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "NDSReader/NDSSlope.h"
#include "tests/HorizonProvider/HPV3MemoryMap.h"
#include "tests/support/LaneModelFixture.h"

namespace {

const int kLanes = 4;
// 50 vertices make 49 intervals, so over a 100 m group the vertices are about 2.04 m apart.
const int kPoints = 50;
const double kGroupLength = 100.0;

// Lane groups of kLanes lanes running east, one after another, and the map
// the profile builder looks them up in.
class LaneStreets : public hptest::HPV3MemoryMap
{
public:
    // Groups must be added in ascending order, because each one connects its lanes to those of the
    // group added just before. The path view stores the addresses of this object's own maps, so it
    // is valid only while the object lives and stays in place.
    explicit LaneStreets(int iGroups)
    {
        for (int n = 0; n < iGroups; ++n)
            AddGroup(static_cast<unsigned>(n));
        m_path.uiPathId = 8;
        m_path.pGroups = &m_groups;
        m_path.pLaneLinks = &m_pathLanes;
    }

    const HPV3PathView& Path() const { return m_path; }
    const std::map<unsigned, HPLaneGroupInfo>& Groups() const { return m_groups; }

private:
    // Dividing by kPoints - 1 puts the last vertex exactly 100 m after the first, so a group's
    // lines end where the next group's begin.
    static std::vector<CMPoint> Line(double dEast, double dNorth)
    {
        std::vector<CMPoint> points;
        for (int i = 0; i < kPoints; ++i)
            points.push_back(testsupport::LaneModelFixture::At(dEast + kGroupLength * i / (kPoints - 1), dNorth));
        return points;
    }

    // Builds the link, section, lanes and attributes of group n, and beside them the horizon's own
    // records of the same group and lanes, tied together by the model's keys. Group n starts n
    // times 100 m east; group 3, for example, covers 300 to 400 m.
    void AddGroup(unsigned n)
    {
        const double dEast = kGroupLength * n;
        MELink* pLink = m_fixture.Link(static_cast<unsigned short>(n + 1));
        for (const CMPoint& point : Line(dEast, 0))
            pLink->GetShapePoints()->addPoint(point.getX(), point.getY());
        m_links[pLink->GetKey()] = pLink;
        MELaneSection* pSection = m_fixture.Section(pLink, 0, true);
        HPLaneGroupInfo group;
        group.m_stKey = pSection->GetKey();
        group.m_fOffset = static_cast<float>(dEast);
        group.m_fLength = static_cast<float>(kGroupLength);
        for (int i = 0; i < kLanes; ++i)
        {
            // Lanes are 3.5 m wide and counted from the right edge northwards, so the centre lines
            // lie at 1.75, 5.25, 8.75 and 12.25 m.
            MELaneLink* pLane = m_fixture.Lane(pSection, Line(dEast, 3.5 * i + 1.75));
            // m_previous[i] still holds the lane of group n - 1 here; it is overwritten further
            // down, after the connection is made. Group 0 has no predecessor and finds the vector
            // empty.
            if (n > 0)
                m_fixture.Connect(m_previous[i], pLane);
            m_fixture.Boundary(pLane, false, Line(dEast, 3.5 * i));
            // Cuts the existing boundary element down to vertices 0 to 25, so that the element
            // added next can cover 25 to 49. Both contain vertex 25, which leaves no gap between
            // them.
            pLane->GetRightBoundaryGroup()->GetLaneBoundaries().front()->GetGridBoundaries().front()->SetShapeRange(
                0, kPoints / 2);
            m_fixture.Element(pLane, false, 1, 0, kPoints / 2, kPoints - 1);
            // Only the last lane gets a left boundary of its own, at 14 m. For the others, the
            // left edge is the right boundary of the next lane.
            if (i == kLanes - 1)
                m_fixture.Boundary(pLane, true, Line(dEast, 3.5 * kLanes));
            auto pCurvature = std::make_unique<NDSCurvature>();
            auto pSlope = std::make_unique<NDSSlope>();
            for (int v = 0; v < kPoints; ++v)
            {
                // Each vertex gets a different value, curvature 500 to 549 and slope -25 to 24,
                // both within their integer types.
                pCurvature->GetCurvaturePoints()[static_cast<unsigned short>(v)] = static_cast<unsigned short>(500 + v);
                pSlope->GetSlopePoints()[static_cast<unsigned short>(v)] = static_cast<signed char>(v - 25);
            }
            // The lane is given a raw pointer while ownership moves to the member vectors below.
            // Moving a unique_ptr leaves the object at its address, so the lane's pointer stays
            // valid.
            pLane->InsertAttribute(pCurvature.get());
            pLane->InsertAttribute(pSlope.get());
            m_curvatures.push_back(std::move(pCurvature));
            m_slopes.push_back(std::move(pSlope));
            m_lanes[pLane->GetKey()] = pLane;
            if (static_cast<int>(m_previous.size()) <= i)
                m_previous.resize(i + 1);
            m_previous[i] = pLane;

            HPLaneInfo lane;
            lane.m_stKey = pLane->GetKey();
            lane.m_ptStart = pLane->GetStartNode()->GetPosition();
            lane.m_ptEnd = pLane->GetEndNode()->GetPosition();
            // Centre lines get even ids and boundaries odd ones. A lane's left id equals the right
            // id of the next lane, so neighbours share one line: in group 1, lane 0 has centre 10,
            // right 11 and left 13, and lane 1 has right 13. The highest id in a group is 10 * n +
            // 9, so a step of 10 keeps groups apart; a fifth lane would break this.
            lane.m_uiCenterLineID = 10 * n + 2 * i;
            lane.m_uiRightBoundaryID = 10 * n + 2 * i + 1;
            lane.m_uiLeftBoundaryID = 10 * n + 2 * i + 3;
            group.m_vLanes.push_back(lane);
            group.m_vRouteLanes.push_back(static_cast<uint16_t>(i));
            m_pathLanes[lane.m_stKey] = lane;
        }
        // A pole, a traffic light and a stop line on the first lane.
        MELaneLink* pFirst = m_lanes[group.m_vLanes.front().m_stKey];
        auto pPole = std::make_unique<NDSLandmarkPole>();
        // The pole and the light stand 2 m outside the right edge, 30 m and 95 m into the group.
        pPole->SetPosition(testsupport::LaneModelFixture::At(dEast + 30, -2));
        pFirst->InsertAttributeElement(pPole.get(), false);
        auto pLight = std::make_unique<NDSLandmarkTrafficLight>();
        pLight->SetPosition(testsupport::LaneModelFixture::At(dEast + 95, -2));
        pFirst->InsertAttributeElement(pLight.get(), false);
        auto pStop = std::make_unique<NDSLandMarkMarking>();
        pStop->SetMarkingType(8);
        // Two vertices, at 0 and 14 m, draw the stop line across all lanes, 97 m into the group.
        for (double dNorth : {0.0, 3.5 * kLanes})
        {
            const CMPoint point = testsupport::LaneModelFixture::At(dEast + 97, dNorth);
            pStop->GetCenterline().addPoint(point.getX(), point.getY());
        }
        pFirst->InsertAttributeElement(pStop.get(), false);
        m_poles.push_back(std::move(pPole));
        m_lights.push_back(std::move(pLight));
        m_markings.push_back(std::move(pStop));
        m_groups[n] = group;
    }

    testsupport::LaneModelFixture m_fixture;
    // Lanes of the group built last, indexed from the right; needed only to connect the next
    // group.
    std::vector<MELaneLink*> m_previous;
    std::map<unsigned, HPLaneGroupInfo> m_groups;
    std::map<ME_LANE_LINK_KEY, HPLaneInfo> m_pathLanes;
    // These vectors own the attributes and landmarks that the lanes refer to by raw pointer, so
    // they must last as long as the lanes are read.
    std::vector<std::unique_ptr<NDSCurvature>> m_curvatures;
    std::vector<std::unique_ptr<NDSSlope>> m_slopes;
    std::vector<std::unique_ptr<NDSLandmarkPole>> m_poles;
    std::vector<std::unique_ptr<NDSLandmarkTrafficLight>> m_lights;
    std::vector<std::unique_ptr<NDSLandMarkMarking>> m_markings;
    HPV3PathView m_path;
};

void BM_OneLaneGroupProfile(benchmark::State& state)
{
    // Two groups are built so that the measured one, group 1, has lanes with predecessors.
    LaneStreets streets(2);
    const HPLaneGroupInfo& group = streets.Groups().at(1);
    size_t uiBytes = 0;
    for (auto _ : state)
    {
        adasis_v3::v3_ProfileMessage message;
        // Message and builder are new in each iteration, so their construction is timed too and no
        // content carries over from the last pass.
        HPV3ProfileBuilder(streets, streets.Path()).CalcLGProfile(group, 1, message);
        const std::string strBytes = message.SerializeAsString();
        uiBytes = strBytes.size();
        benchmark::DoNotOptimize(strBytes.data());
    }
    state.counters["bytes"] = static_cast<double>(uiBytes);
}
BENCHMARK(BM_OneLaneGroupProfile)->Unit(benchmark::kMicrosecond);

void BM_FirstCycleEnvelopes(benchmark::State& state)
{
    LaneStreets streets(20);
    size_t uiBytes = 0;
    for (auto _ : state)
    {
        // Reset on each pass, so the counter reports the bytes of one cycle rather than a sum over
        // all iterations.
        uiBytes = 0;
        for (const auto& group : streets.Groups())
        {
            adasis_v3::v3_ProfileMessage message;
            // The map key serves as the group's number, and the map's order makes the messages
            // follow the road from west to east.
            HPV3ProfileBuilder(streets, streets.Path()).CalcLGProfile(group.second, group.first, message);
            adasis_v3::v3_MessageOnBus envelope;
            HPV3MakeEnvelope(1, adasis_v3::MessageType_Profile, message, envelope);
            const std::string strBytes = envelope.SerializeAsString();
            uiBytes += strBytes.size();
            benchmark::DoNotOptimize(strBytes.data());
        }
    }
    state.counters["bytes"] = static_cast<double>(uiBytes);
    state.counters["groups"] = static_cast<double>(streets.Groups().size());
}
BENCHMARK(BM_FirstCycleEnvelopes)->Unit(benchmark::kMicrosecond);

}  // namespace
