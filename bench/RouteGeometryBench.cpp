// The map view's route geometry for one repaint: every link of a route cut
// or built into its polyline (shape), and every link's lane boundaries
// collected (lane level), for routes of 100 and 1,000 links on the city
// street grid with two lanes on each route link. The route snakes through
// the grid row by row (east, one block north, west, ...), so that half its
// links run against their digitised direction.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/CMPath.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapView/RouteBoundaryCut.h"
#include "MapView/RouteShapeCut.h"
#include "tools/ndsgen/LaneWriter.h"
#include "tools/ndsgen/MapPlan.h"
#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCitySize = 33;  // 32 blocks and one step north a row: 1,000 links take 31 rows
constexpr std::size_t kRouteLinks = 1000;

std::string Junction(int x, int y)
{
    return "C" + std::to_string(x) + "_" + std::to_string(y);
}

// The city map with lanes, written once, its data manager open and a
// display scene over the whole grid.
class CityRoute
{
public:
    CityRoute()
    {
        char szTemplate[] = "/tmp/tavrin-bench.XXXXXX";
        if (mkdtemp(szTemplate) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_strDir = szTemplate;

        // The snake: names as the links were made, and whether the route
        // takes them that way.
        struct Step
        {
            std::string strName;
            bool bForward;
        };
        std::vector<Step> steps;
        for (int y = 0; steps.size() < kRouteLinks && y + 1 < kCitySize; ++y)
        {
            for (int i = 0; i + 1 < kCitySize && steps.size() < kRouteLinks; ++i)
            {
                const int x = y % 2 == 0 ? i : kCitySize - 2 - i;
                steps.push_back({Junction(x, y) + Junction(x + 1, y), y % 2 == 0});
            }
            const int xEnd = y % 2 == 0 ? kCitySize - 1 : 0;
            if (steps.size() < kRouteLinks)
                steps.push_back({Junction(xEnd, y) + Junction(xEnd, y + 1), true});
        }

        if (steps.size() < kRouteLinks)
            throw std::runtime_error("the city is too small for the route");
        const ndsgen::RoadNetwork roads = ndsgen::CityRoadNetwork(kCitySize);
        ndsgen::MapPlan plan;
        ndsgen::MapPlan scratch;
        ndsgen::RoadNetworkIds ids;
        std::string strError;
        if (ndsgen::MakeCityScenario(kCitySize, plan) != 0 ||
            ndsgen::BuildRoutingTiles(roads, scratch, &ids, strError) != 0)
            throw std::runtime_error("city refused: " + strError);
        ndsgen::LaneNetwork lanes;
        for (const Step& step : steps)
        {
            ndsgen::LaneGroupPlan group;
            group.strLink = step.strName;
            group.vecLanes.resize(2);
            lanes.vecGroups.push_back(group);
        }
        std::vector<ndsgen::LaneGroupId> groups;
        if (ndsgen::BuildLaneTiles(roads, ids, lanes, plan, &groups, strError) != 0)
            throw std::runtime_error("lanes refused: " + strError);
        ndsgen::AddBuildingBlock(plan, 18, "Lane", nds::common::BuildingBlockType::LANE, "LANE.NDS");
        if (ndsgen::WriteMap(plan, m_strDir + "/map", strError) != 0)
            throw std::runtime_error("cannot write the city: " + strError);

        SetExePath(m_strDir.c_str());
        GetSingleton4DataManager()->Initialize();
        m_pScene = DM_AllocMapScene(MAP_APP_DISPLAY, 13, CMSize(0.3, 0.3));
        m_pScene->MoveTo(CMPoint(116.345, 39.93));

        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            const ndsgen::RoadElementId& id = ids.mapLinks.at(steps[i].strName);
            RCResultLink link;
            link.m_stKey = RC_LINK_KEY(GeoLineKey(id.iTileId, id.usIndex, 0), steps[i].bForward);
            link.m_bDir = steps[i].bForward;
            const int iDiffId = m_pScene->GetLinkDiffId(link.m_stKey.m_stKey);
            if (iDiffId < 0)
                throw std::runtime_error("route link not in the scene: " + steps[i].strName);
            link.m_ucDiffId = static_cast<unsigned char>(iDiffId);
            RCLaneGroupInfo group;
            group.m_stKey = ME_LANE_SECTION_KEY(link.m_stKey.m_stKey, groups[i].usLaneGroupId);
            group.m_vecLaneInfo = {RCLaneInfo{ME_LANE_LINK_KEY(group.m_stKey, 0)},
                                   RCLaneInfo{ME_LANE_LINK_KEY(group.m_stKey, 1)}};
            link.m_vecLaneGroup.push_back(group);
            m_vecLinks.push_back(link);
        }
    }
    ~CityRoute()
    {
        DM_FreeMapScene(m_pScene);
        DM_Destroy();
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }

    const DMMapScene& Scene() const { return *m_pScene; }
    const std::vector<RCResultLink>& Links() const { return m_vecLinks; }
    // A place a third into the first link and two thirds into the n-th
    // link of the route, between the link's end points.
    CMPoint Start() const { return Inside(m_vecLinks.front(), 1.0 / 3); }
    CMPoint Destination(std::size_t n) const { return Inside(m_vecLinks[n - 1], 2.0 / 3); }

private:
    CMPoint Inside(const RCResultLink& link, double dFraction) const
    {
        KSimuData shape;
        BuildSimuData(*m_pScene, link, shape);
        if (shape.m_vecShapePointBuf.empty())
            throw std::runtime_error("a route link without shape");
        const CMPoint& a = shape.m_vecShapePointBuf.front();
        const CMPoint& b = shape.m_vecShapePointBuf.back();
        return CMPoint(a.getX() + dFraction * (b.getX() - a.getX()),
                       a.getY() + dFraction * (b.getY() - a.getY()) + 1e-5);
    }

    std::string m_strDir;
    DMMapScene* m_pScene = nullptr;
    std::vector<RCResultLink> m_vecLinks;
};

CityRoute& Route()
{
    static CityRoute s_route;
    return s_route;
}

std::size_t Count(const KSimuData& record)
{
    return record.GetShapePointCount();
}
std::size_t Count(const HMI_BOUNDARY_MAP& boundaries)
{
    return boundaries.size();
}

// One repaint as the route drawing does it per leg, over the first n links
// of the route: the first link cut at the start, the last at the
// destination, every other link whole, each into a fresh Record. The
// counter sums what the records hold.
template <class Record>
void Repaint(benchmark::State& state, const char* szCounter,
             void (*first)(const DMMapScene&, const CMPoint&, const RCResultLink&, Record&),
             void (*last)(const DMMapScene&, const CMPoint&, const RCResultLink&, Record&),
             void (*whole)(const DMMapScene&, const RCResultLink&, Record&))
{
    const CityRoute& route = Route();
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const CMPoint start = route.Start();
    const CMPoint destination = route.Destination(n);
    std::size_t nHeld = 0;
    for (auto _ : state)
    {
        nHeld = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            Record record;
            if (i == 0)
                first(route.Scene(), start, route.Links()[i], record);
            else if (i + 1 == n)
                last(route.Scene(), destination, route.Links()[i], record);
            else
                whole(route.Scene(), route.Links()[i], record);
            nHeld += Count(record);
            benchmark::DoNotOptimize(nHeld);
        }
    }
    state.counters[szCounter] = static_cast<double>(nHeld);
}

// The route's polylines (shape points counted).
void BM_BuildSimuData(benchmark::State& state)
{
    Repaint<KSimuData>(state, "points", CutFirstRouteVector, CutLastRouteVector, BuildSimuData);
}
BENCHMARK(BM_BuildSimuData)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The route's lane boundaries at lane level (lane links counted).
void BM_BuildSimuBoundary(benchmark::State& state)
{
    Repaint<HMI_BOUNDARY_MAP>(state, "lanes", CutFirstRouteVectorHD, CutLastRouteVectorHD, BuildSimuBoundary);
}
BENCHMARK(BM_BuildSimuBoundary)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
