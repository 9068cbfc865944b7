// The lane model on generated maps, through the data manager and map
// scenes: the grid's lanes with their boundaries, lane connectivity across
// tile edges (the edge neighbour and the eight-neighbour search), the scene
// tables, and the road links' curvature and slope whichever client
// transforms a tile first.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/CMTile.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLayer.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLaneRange.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/LaneScenarios.h"
#include "tools/ndsgen/LaneWriter.h"
#include "tools/ndsgen/RoadScenarios.h"

using testsupport::GridTileId;
using testsupport::NdsTestMap;
using testsupport::OutputCapture;

namespace {

typedef std::set<MELaneLink*> LaneSet;

// Where the generator puts the lane groups of a lane network on the grid.
class GridLanes
{
public:
    explicit GridLanes(const ndsgen::LaneNetwork& lanes) : m_lanes(lanes)
    {
        ndsgen::MapPlan scratch;
        std::string strError;
        const ndsgen::RoadNetwork roads = ndsgen::GridRoadNetwork();
        if (ndsgen::BuildRoutingTiles(roads, scratch, &m_ids, strError) != 0 ||
            ndsgen::BuildLaneTiles(roads, m_ids, m_lanes, scratch, &m_groups, strError) != 0)
            throw std::runtime_error(strError);
    }
    const ndsgen::LaneGroupId& On(const std::string& strLink) const
    {
        for (std::size_t i = 0; i < m_lanes.vecGroups.size(); ++i)
        {
            if (m_lanes.vecGroups[i].strLink == strLink)
                return m_groups[i];
        }
        throw std::out_of_range(strLink);
    }
    GeoLineKey LinkKey(const std::string& strLink) const
    {
        const ndsgen::RoadElementId& id = m_ids.mapLinks.at(strLink);
        return GeoLineKey(id.iTileId, id.usIndex, 0);
    }

private:
    ndsgen::LaneNetwork m_lanes;
    ndsgen::RoadNetworkIds m_ids;
    std::vector<ndsgen::LaneGroupId> m_groups;
};

// Scenes over a generated map; every test frees its scenes, so no tile stays
// cached between tests.
class LaneSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pDm = GetSingleton4DataManager();
        ASSERT_EQ(m_pDm->Initialize(), 0);
        ASSERT_TRUE(DM_IsContainsHAD());
    }
    void TearDown() override
    {
        for (DMMapScene*& pScene : m_vecScenes)
            DM_FreeMapScene(pScene);
        EXPECT_EQ(m_pDm->GetCachedTile(GridTileId(0, 0)), nullptr);
        DM_Destroy();
    }
    // A scene whose window is the one tile (col, row).
    DMMapScene* SceneAt(MAP_APPLICATION app, int col, int row)
    {
        m_vecScenes.push_back(DM_AllocMapScene(app, 13, CMSize(0, 0)));
        OutputCapture capture;
        m_vecScenes.back()->MoveTo(CMTile(GridTileId(col, row)).Center());
        return m_vecScenes.back();
    }
    void FreeScenes()
    {
        for (DMMapScene*& pScene : m_vecScenes)
            DM_FreeMapScene(pScene);
        m_vecScenes.clear();
    }
    // The lane section of the lane group on the named link, from the scene.
    static MELaneSection* SectionOn(DMMapScene& scene, const GridLanes& lanes, const std::string& strLink)
    {
        return scene.FindLaneSection(ME_LANE_SECTION_KEY(lanes.LinkKey(strLink), lanes.On(strLink).usLaneGroupId));
    }

    DMDataManager* m_pDm = nullptr;
    std::vector<DMMapScene*> m_vecScenes;
};

// The scenes' tests over one map written once per suite: the full scenario
// with the lanes of Map::Lanes() (Map::bOwnLanes: in place of the grid's).
template <class Map>
class LaneMapTest : public LaneSceneTest
{
protected:
    static void SetUpTestSuite()
    {
        s_pLanes = new GridLanes(Map::Lanes());
        s_pMap = new NdsTestMap("full", [](ndsgen::MapPlan& plan) {
            if (!Map::bOwnLanes)
                return;
            plan.mapLaneTiles.clear();
            const ndsgen::RoadNetwork roads = ndsgen::GridRoadNetwork();
            std::string strError;
            if (ndsgen::BuildLaneTiles(roads, testsupport::PlacedIds(roads), Map::Lanes(), plan, nullptr, strError) != 0)
                throw std::runtime_error("lanes refused: " + strError);
        });
    }
    static void TearDownTestSuite()
    {
        delete s_pMap;
        delete s_pLanes;
    }
    static inline NdsTestMap* s_pMap = nullptr;
    static inline GridLanes* s_pLanes = nullptr;
};

struct FullLanes
{
    static constexpr bool bOwnLanes = false;
    static ndsgen::LaneNetwork Lanes() { return ndsgen::GridLaneNetwork(); }
};
using LaneFullMapTest = LaneMapTest<FullLanes>;

TEST_F(LaneFullMapTest, SceneTablesHoldTheWindowTilesLaneModel)
{
    DMMapScene* pScene = SceneAt(MAP_APP_MM, 1, 2);
    // Row 2 is the motorway: three lanes each way on its links.
    MELaneSection* pSection = SectionOn(*pScene, *s_pLanes, "N12N22");
    ASSERT_NE(pSection, nullptr);
    ASSERT_EQ(pSection->GetLaneLinks().size(), 3u);
    MELink* pLink = pScene->FindLink(s_pLanes->LinkKey("N12N22"));
    ASSERT_NE(pLink, nullptr);
    EXPECT_EQ(pSection->GetLink(), pLink);
    EXPECT_EQ(pLink->GetPositiveLaneSections(), std::vector<MELaneSection*>{pSection});

    std::size_t laneCount = 0;
    for (const auto& entry : pScene->GetLaneSections())
    {
        const MELaneSection* pS = entry.second;
        laneCount += pS->GetLaneLinks().size();
        ASSERT_NE(pS->GetLink(), nullptr) << entry.first.m_usLaneGroupId;
        EXPECT_EQ(pS->GetTile()->GetKey(), GridTileId(1, 2));
        for (MELaneLink* pLane : pS->GetLaneLinks())
        {
            EXPECT_EQ(pScene->FindLaneLink(pLane->GetKey()), pLane);
            ASSERT_NE(pLane->GetStartNode(), nullptr);
            ASSERT_NE(pLane->GetEndNode(), nullptr);
            EXPECT_EQ(pScene->FindLaneNode(pLane->GetStartNode()->GetKey()), pLane->GetStartNode());
            MELaneNode* pStart = nullptr;
            MELaneNode* pEnd = nullptr;
            EXPECT_EQ(pScene->GetNodesConnectedOneLink(pLane, pStart, pEnd), 0);
            EXPECT_EQ(pStart, pLane->GetStartNode());
            EXPECT_EQ(pEnd, pLane->GetEndNode());
        }
    }
    EXPECT_EQ(pScene->GetLaneLinks().size(), laneCount);
    EXPECT_FALSE(pScene->GetLaneBoundaries().empty());
    EXPECT_FALSE(pScene->GetGridBoundaries().empty());
    EXPECT_TRUE(pScene->GetGridLinks().empty());

    // After the transform the lane block is released; the model answers.
    const METileStub* pStub = pScene->FindTile(GridTileId(1, 2));
    ASSERT_NE(pStub, nullptr);
    EXPECT_TRUE(pStub->GetNdsTile()->GetLaneGroups()->empty());
    EXPECT_EQ(pStub->FindLaneSection(pSection->GetKey()), pSection);
}

TEST_F(LaneFullMapTest, MotorwayLanesChangeOnlyOverTheDashedLines)
{
    DMMapScene* pScene = SceneAt(MAP_APP_MM, 1, 2);
    MELaneSection* pSection = SectionOn(*pScene, *s_pLanes, "N12N22");
    ASSERT_NE(pSection, nullptr);
    ASSERT_EQ(pSection->GetLaneLinks().size(), 3u);
    MELaneLink* right = pSection->GetLaneLink(0);
    MELaneLink* middle = pSection->GetLaneLink(1);
    MELaneLink* left = pSection->GetLaneLink(2);
    // The curb on the right, dashed lines between the lanes, a double solid
    // line on the left.
    EXPECT_FALSE(right->CanRightChangeLane());
    EXPECT_TRUE(right->CanLeftChangeLane());
    EXPECT_TRUE(middle->CanRightChangeLane());
    EXPECT_TRUE(middle->CanLeftChangeLane());
    EXPECT_TRUE(left->CanRightChangeLane());
    EXPECT_FALSE(left->CanLeftChangeLane());
    EXPECT_EQ(right->GetLeftBoundaryGroup(), middle->GetRightBoundaryGroup());
    EXPECT_EQ(middle->GetLeftLaneLink(), left);
    ASSERT_NE(left->GetLeftBoundaryGroup(), nullptr);
    EXPECT_EQ(left->GetLeftBoundaryGroup()->GetLaneBoundaries().size(), 2u);
    // Curvature and slope of the motorway on every lane.
    for (MELaneLink* pLane : pSection->GetLaneLinks())
    {
        EXPECT_NE(pLane->GetCurvature(), nullptr);
        EXPECT_NE(pLane->GetSlop(), nullptr);
    }
}

// N02N12 lies in tile (0, 2); its lanes end where those of N12N22, in the
// tile to the east, start.
TEST_F(LaneFullMapTest, LaneNodeFindsItsPartnerAcrossTheTileEdge)
{
    DMMapScene* pScene = SceneAt(MAP_APP_MM, 0, 2);
    MELaneSection* pSection = SectionOn(*pScene, *s_pLanes, "N02N12");
    ASSERT_NE(pSection, nullptr);
    MELaneLink* pLane = pSection->GetLaneLink(1);
    ASSERT_NE(pLane, nullptr);
    MELaneNode* pEnd = pLane->GetEndNode();
    EXPECT_EQ(pEnd->GetKey(), s_pLanes->On("N02N12").vecEndConnectors[1]);
    EXPECT_TRUE(pEnd->GetOutLinks().empty());
    EXPECT_EQ(pScene->FindTile(GridTileId(1, 2)), nullptr);

    LaneSet in, out, all;
    EXPECT_EQ(pScene->GetLinksConnectedOneNode(pEnd, in, out, all), 0);
    EXPECT_EQ(in, LaneSet{pLane});
    ASSERT_EQ(out.size(), 1u);
    MELaneLink* pNext = *out.begin();
    EXPECT_EQ(pNext->GetLaneSection()->GetKey(),
              ME_LANE_SECTION_KEY(s_pLanes->LinkKey("N12N22"), s_pLanes->On("N12N22").usLaneGroupId));
    EXPECT_EQ(pNext->GetKey().m_ucIndex, 1);
    EXPECT_EQ(pNext->GetTile()->GetKey(), GridTileId(1, 2));
    EXPECT_EQ(all, (LaneSet{pLane, pNext}));
    // The east neighbour came in as an external tile; no other was needed.
    EXPECT_NE(pScene->FindTile(GridTileId(1, 2)), nullptr);
    EXPECT_EQ(pScene->GetExternalTiles().size(), 1u);
}

// On a lane map a landmark hangs on every lane link its lane range mask
// covers whole, on no other lane of the section, and once on the road link
// however many of its lanes hand it on.
TEST_F(LaneFullMapTest, SignsHangOnTheLanesTheirMasksCoverAndOnceOnTheirRoadLink)
{
    std::size_t nOnSeveralLanes = 0;
    std::size_t nWithUncoveredLane = 0;
    for (int col = 0; col < 5; ++col)
    {
        for (int row = 0; row < 5; ++row)
        {
            DMMapScene* pScene = SceneAt(MAP_APP_HP, col, row);
            const METileStub* pStub = pScene->FindTile(GridTileId(col, row));
            if (pStub == nullptr)
                continue;
            const METile* pTile = pStub->GetMeTile();
            for (const auto& entry : pTile->GetSigns())
            {
                NDSLandMarkSign* pSign = entry.second;
                const NDSLaneRangeMask* pMask = pSign->GetLaneRangeMask();
                MELaneSection* pSection = pMask == nullptr ? nullptr : pTile->FindLaneSection(pMask->GetLaneGroupId());
                if (pSection == nullptr)
                    continue;
                const std::vector<unsigned char> covered = MELaneLayer::CoveredLanes(*pMask);
                std::size_t nLanes = 0;
                for (MELaneLink* pLane : pSection->GetLaneLinks())
                {
                    const unsigned char ucIndex = pLane->GetKey().m_ucIndex;
                    const bool bCovered = std::find(covered.begin(), covered.end(), ucIndex) != covered.end();
                    const auto* pList = pLane->GetLandmarkSigns();
                    const std::size_t n =
                        pList == nullptr ? 0 : static_cast<std::size_t>(std::count(pList->begin(), pList->end(), pSign));
                    EXPECT_EQ(n, bCovered ? 1u : 0u) << "tile (" << col << ", " << row << ") lane " << int(ucIndex);
                    nLanes += bCovered ? 1 : 0;
                    nWithUncoveredLane += bCovered ? 0 : 1;
                }
                nOnSeveralLanes += nLanes > 1 ? 1 : 0;
                ASSERT_NE(pSection->GetLink(), nullptr);
                const auto* pRoadList = pSection->GetLink()->GetLandmarkSigns();
                ASSERT_NE(pRoadList, nullptr);
                EXPECT_EQ(std::count(pRoadList->begin(), pRoadList->end(), pSign), nLanes > 0 ? 1 : 0);
            }
            FreeScenes();
        }
    }
    // The map has signs over several lanes that leave a lane of their
    // section out.
    EXPECT_GT(nOnSeveralLanes, 0u);
    EXPECT_GT(nWithUncoveredLane, 0u);
}

TEST_F(LaneFullMapTest, LaneQueryCodes)
{
    DMMapScene* pScene = SceneAt(MAP_APP_MM, 0, 2);
    LaneSet in, out, all;
    MELaneNode* pStart = reinterpret_cast<MELaneNode*>(1);
    MELaneNode* pEnd = pStart;
    EXPECT_EQ(pScene->GetLinksConnectedOneNode(static_cast<const MELaneNode*>(nullptr), in, out, all), -1);
    EXPECT_EQ(pScene->GetNodesConnectedOneLink(static_cast<const MELaneLink*>(nullptr), pStart, pEnd), -1);
    // Lane objects without tile: a node of no layer, a lane of no section.
    MELaneNode loose(7);
    MELaneLink lost;
    EXPECT_EQ(pScene->GetLinksConnectedOneNode(&loose, in, out, all), -2);
    EXPECT_EQ(pScene->GetNodesConnectedOneLink(&lost, pStart, pEnd), -2);
    EXPECT_EQ(pStart, reinterpret_cast<MELaneNode*>(1));
    EXPECT_TRUE(all.empty());
}

// On a lane map the road links take curvature and slope from the lane
// block: a tile transformed for map matching first (which builds the lane
// model and wants no ADAS content) and for the horizon later must give its
// road links what a tile transformed for the horizon alone gives them.
TEST_F(LaneFullMapTest, RoadLinkCurvatureAndSlopeDoNotDependOnTheFirstClient)
{
    // Per link of the motorway tile: its curvature and slope points.
    typedef std::map<GeoLineKey, std::pair<NDSCurvature::PointMap, NDSSlope::PointMap>> Profiles;
    auto profiles = [](DMMapScene& scene) {
        Profiles out;
        for (const auto& entry : scene.GetLinks())
        {
            const MELink* pLink = entry.second;
            if (pLink->GetCurvature() != nullptr || pLink->GetSlope() != nullptr)
                out[entry.first] = {pLink->GetCurvature() ? pLink->GetCurvature()->GetCurvaturePoints()
                                                          : NDSCurvature::PointMap(),
                                    pLink->GetSlope() ? pLink->GetSlope()->GetSlopePoints() : NDSSlope::PointMap()};
        }
        return out;
    };

    Profiles horizonOnly = profiles(*SceneAt(MAP_APP_HP, 1, 2));
    FreeScenes();
    ASSERT_EQ(m_pDm->GetCachedTile(GridTileId(1, 2)), nullptr);

    DMMapScene* pMm = SceneAt(MAP_APP_MM, 1, 2);
    // The lane model is built; the lane block keeps the two stores the
    // horizon's ADAS step reads.
    const NDSTileImpl* pImpl = pMm->FindTile(GridTileId(1, 2))->GetNdsTile();
    EXPECT_FALSE(pMm->GetLaneSections().empty());
    EXPECT_TRUE(pImpl->GetLaneGroups()->empty());
    EXPECT_FALSE(pImpl->GetCurvatures(true)->empty());
    EXPECT_FALSE(pImpl->GetSlops(true)->empty());
    Profiles afterMapMatching = profiles(*SceneAt(MAP_APP_HP, 1, 2));
    EXPECT_TRUE(pImpl->GetCurvatures(true)->empty());
    EXPECT_TRUE(pImpl->GetSlops(true)->empty());

    EXPECT_EQ(afterMapMatching, horizonOnly);
    if (horizonOnly.empty())
        GTEST_SKIP() << "this build attaches no ADAS records to road links";
    EXPECT_NE(horizonOnly.count(s_pLanes->LinkKey("N12N22")), 0u);
}

// A lane network of two lane groups only: N00N10 (tile (0, 0)) and N11N21
// (tile (1, 1)), the second continuing the first, so that the connector
// between them is shared only by diagonal neighbours.
struct DiagonalLanes
{
    static constexpr bool bOwnLanes = true;
    static ndsgen::LaneNetwork Lanes()
    {
        ndsgen::LaneNetwork lanes;
        ndsgen::LaneGroupPlan first;
        first.strLink = "N00N10";
        first.vecLanes.resize(1);
        ndsgen::LaneGroupPlan second = first;
        second.strLink = "N11N21";
        second.strContinues = "N00N10";
        lanes.vecGroups = {first, second};
        return lanes;
    }
};
using LaneDiagonalMapTest = LaneMapTest<DiagonalLanes>;

TEST_F(LaneDiagonalMapTest, PartnerOnlyInADiagonalNeighbourIsFoundByTheEightNeighbourSearch)
{
    DMMapScene* pScene = SceneAt(MAP_APP_MM, 0, 0);
    MELaneSection* pSection = SectionOn(*pScene, *s_pLanes, "N00N10");
    ASSERT_NE(pSection, nullptr);
    MELaneLink* pLane = pSection->GetLaneLink(0);
    MELaneNode* pEnd = pLane->GetEndNode();
    ASSERT_EQ(pEnd->GetKey(), s_pLanes->On("N11N21").vecStartConnectors[0]);
    // The node lies at N10: the nearest edge is the east one.
    EXPECT_EQ(pScene->FindTile(GridTileId(0, 0))->GetMeTile()->GetNeighborTileId(pEnd->GetPosition()),
              GridTileId(1, 0));

    LaneSet in, out, all;
    EXPECT_EQ(pScene->GetLinksConnectedOneNode(pEnd, in, out, all), 0);
    EXPECT_EQ(in, LaneSet{pLane});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ((*out.begin())->GetTile()->GetKey(), GridTileId(1, 1));
    EXPECT_EQ((*out.begin())->GetLaneSection()->GetKey().m_usLaneGroupId, s_pLanes->On("N11N21").usLaneGroupId);
    // Every neighbour the map holds is now an external tile of the scene.
    EXPECT_NE(pScene->FindTile(GridTileId(1, 0)), nullptr);
    EXPECT_NE(pScene->FindTile(GridTileId(0, 1)), nullptr);

    // The start of N00N10's lane has no partner anywhere: only its own lane.
    LaneSet in2, out2, all2;
    EXPECT_EQ(pScene->GetLinksConnectedOneNode(pLane->GetStartNode(), in2, out2, all2), 0);
    EXPECT_TRUE(in2.empty());
    EXPECT_EQ(out2, LaneSet{pLane});
}

}  // namespace

namespace {

// Every lane of the demo map, and of the hostile map's damaged lane tiles,
// comes out wired: its section lists it, its nodes list it, its section's
// road link lists the section, and every node answers the connectivity
// query.
TEST(LaneModelSweepTest, EveryLaneOfTheDemoAndHostileMapsIsWired)
{
    const struct
    {
        const char* scenario;
        int col, row;
        double tiles;
        bool forks;  // the exit lanes fork into their ramps
    } cases[] = {{"demo", 1, 1, 4.0, true}, {"hostile", 2, 2, 5.0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scenario);
        NdsTestMap map(c.scenario);
        ASSERT_EQ(GetSingleton4DataManager()->Initialize(), 0);
        const double tileDeg = GetTileWidth(13);
        DMMapScene* pScene = DM_AllocMapScene(MAP_APP_MM, 13, CMSize(c.tiles * tileDeg, c.tiles * tileDeg));
        {
            OutputCapture capture;
            pScene->MoveTo(CMTile(GridTileId(c.col, c.row)).Center());
        }
        EXPECT_FALSE(pScene->GetLaneSections().empty());
        for (const auto& entry : pScene->GetLaneSections())
        {
            MELaneSection* pSection = entry.second;
            if (MELink* pLink = pSection->GetLink())
            {
                const std::vector<MELaneSection*>& listed = pSection->GetPositiveLinkDirection()
                                                                ? pLink->GetPositiveLaneSections()
                                                                : pLink->GetOppositeLaneSections();
                EXPECT_EQ(std::count(listed.begin(), listed.end(), pSection), 1);
            }
            for (MELaneLink* pLane : pSection->GetLaneLinks())
            {
                EXPECT_EQ(pLane->GetLaneSection(), pSection);
                ASSERT_NE(pLane->GetStartNode(), nullptr);
                ASSERT_NE(pLane->GetEndNode(), nullptr);
                const std::vector<MELaneLink*>& out = pLane->GetStartNode()->GetOutLinks();
                const std::vector<MELaneLink*>& in = pLane->GetEndNode()->GetInLinks();
                EXPECT_EQ(std::count(out.begin(), out.end(), pLane), 1);
                EXPECT_EQ(std::count(in.begin(), in.end(), pLane), 1);
            }
        }
        const auto forks = std::count_if(pScene->GetLaneNodes().begin(), pScene->GetLaneNodes().end(),
                                         [](const auto& entry) { return entry.second->GetOutLinks().size() > 1; });
        EXPECT_EQ(forks > 0, c.forks);
        for (const auto& entry : pScene->GetLaneNodes())
        {
            LaneSet in, out, all;
            EXPECT_EQ(pScene->GetLinksConnectedOneNode(entry.second, in, out, all), 0);
            for (MELaneLink* pLane : entry.second->GetInLinks())
                EXPECT_EQ(in.count(pLane), 1u);
            for (MELaneLink* pLane : entry.second->GetOutLinks())
                EXPECT_EQ(out.count(pLane), 1u);
        }
        DM_FreeMapScene(pScene);
        DM_Destroy();
    }
}

}  // namespace
