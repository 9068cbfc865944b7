#include "MapEngine/DMMapScene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMTile.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/RoadScenarios.h"

using testsupport::GridTileId;
using testsupport::OutputCapture;
using testsupport::RoadMapBuilder;

namespace {

// One level-13 tile in degrees (width and height are equal).
const double kTileDeg = GetTileWidth(13);

// Scenes over the generator's 5 x 5 grid of level-13 tiles, written once
// with the grid's names: in tile (col, row) the junction N<col><row> at its
// centre and M<col><row> south-east of it; streets between neighbouring
// junctions (each belongs to the tile of its start), N00N30 crossing three
// borders. Every test frees its scenes, so that no tile stays cached.
class DMMapSceneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_builder = new RoadMapBuilder(ndsgen::GridRoadNetwork());
        s_map = s_builder->Write().release();
    }
    static void TearDownTestSuite()
    {
        delete s_map;
        delete s_builder;
    }
    void SetUp() override
    {
        m_pDm = GetSingleton4DataManager();
        ASSERT_EQ(m_pDm->Initialize(), 0);
    }
    void TearDown() override
    {
        for (DMMapScene*& pScene : m_vecScenes)
            DM_FreeMapScene(pScene);
        EXPECT_EQ(m_pDm->GetMapSceneCount(), 0u);
        for (int col = 0; col < 5; ++col)
        {
            for (int row = 0; row < 5; ++row)
                EXPECT_EQ(m_pDm->GetCachedTile(GridTileId(col, row)), nullptr) << col << "," << row;
        }
        DM_Destroy();
    }

    DMMapScene* Scene(MAP_APPLICATION app, double dTiles, unsigned char level = 13)
    {
        m_vecScenes.push_back(DM_AllocMapScene(app, level, CMSize(dTiles * kTileDeg, dTiles * kTileDeg)));
        return m_vecScenes.back();
    }
    // Moves the scene, swallowing its standard-output line.
    static int Move(DMMapScene* pScene, const CMPoint& point)
    {
        OutputCapture capture;
        return pScene->MoveTo(point);
    }
    // Centre of grid tile (col, row), NDS units; in degrees with Deg.
    static CMPoint Centre(int col, int row) { return CMTile(GridTileId(col, row)).Center(); }
    static CMPoint Deg(const CMPoint& nds)
    {
        CMPoint out(nds);
        out.NDS2WGS();
        return out;
    }
    static std::set<int> Tiles(std::initializer_list<std::pair<int, int>> cells)
    {
        std::set<int> ids;
        for (const auto& cell : cells)
            ids.insert(GridTileId(cell.first, cell.second));
        return ids;
    }
    static std::set<int> TileIds(const DMMapScene& scene)
    {
        std::set<int> ids;
        for (const auto& entry : scene.GetTiles())
            ids.insert(entry.first);
        return ids;
    }
    static GeoLineKey Link(const std::string& name)
    {
        const LinkKey key = s_builder->LinkKeyOf(name);
        return GeoLineKey(key.m_iTileId, key.m_usIndex, 0);
    }
    static ME_NODE_KEY Node(const std::string& name)
    {
        const NodeKey key = s_builder->NodeKeyOf(name);
        ME_NODE_KEY out;
        out.m_iTileId = key.m_iTileId;
        out.m_usIndex = key.m_usIndex;
        return out;
    }

    static RoadMapBuilder* s_builder;
    static testsupport::NdsTestMap* s_map;
    DMDataManager* m_pDm = nullptr;
    std::vector<DMMapScene*> m_vecScenes;
};
RoadMapBuilder* DMMapSceneTest::s_builder = nullptr;
testsupport::NdsTestMap* DMMapSceneTest::s_map = nullptr;

TEST_F(DMMapSceneTest, NewSceneIsEmptyUntilMoved)
{
    DMMapScene* pScene = Scene(MAP_APP_MM, 2);
    ASSERT_NE(pScene, nullptr);
    EXPECT_TRUE(m_pDm->HasMapScene(pScene));
    EXPECT_EQ(pScene->GetMapApplication(), MAP_APP_MM);
    EXPECT_EQ(pScene->GetLevel(), 13);
    EXPECT_FALSE(pScene->GetBox().IsInit());
    EXPECT_TRUE(pScene->GetTiles().empty());
    EXPECT_TRUE(pScene->GetLinks().empty());
    EXPECT_EQ(m_pDm->GetCachedTile(GridTileId(0, 0)), nullptr);
    std::set<int> ids{GridTileId(0, 0)};
    EXPECT_EQ(pScene->LoadTiles(ids), 0);
    EXPECT_TRUE(pScene->GetTiles().empty());
}

TEST_F(DMMapSceneTest, ZeroViewportHoldsTheTileUnderThePointAndPrintsTheMove)
{
    DMMapScene* pScene = Scene(MAP_APP_MM, 0);
    const CMPoint point = Deg(Centre(1, 1));
    OutputCapture capture;
    EXPECT_EQ(pScene->MoveTo(point), 0);
    const std::string out = capture.Stop();

    const int iTile = GridTileId(1, 1);
    EXPECT_EQ(TileIds(*pScene), std::set<int>{iTile});
    const CMRect tileBox = CMTile(iTile).GetBox();
    EXPECT_TRUE(pScene->GetBox() == tileBox);
    char expected[256];
    std::snprintf(expected, sizeof(expected),
                  "DMMapScene::MoveTo(1): pt(%f,%f) m_szExtention(%f, %f) m_rctBox(%f, %f, %f, %f) "
                  "uiCol(1) uiRow(1) tid(%d) \n",
                  point.getX(), point.getY(), 0.0, 0.0, tileBox.Left(), tileBox.Right(), tileBox.Buttom(),
                  tileBox.Top(), iTile);
    EXPECT_EQ(out, expected);

    // The tables hold what the tile holds: its links are those starting in it.
    METileStub* pStub = pScene->GetTiles().at(iTile);
    EXPECT_EQ(pStub->GetMapScene(), pScene);
    EXPECT_EQ(pStub->GetMapAppication(), MAP_APP_MM);
    EXPECT_EQ(pScene->GetLinks(), pStub->GetLinks());
    EXPECT_EQ(pScene->GetNodes(), pStub->GetNodes());
    for (const char* name : {"N11N21", "N11N12", "N11N01", "N11N10", "N11M11", "M11N11"})
        EXPECT_NE(pScene->FindLink(Link(name)), nullptr) << name;
    for (const char* name : {"N21N11", "N10N11", "N00N30"})
        EXPECT_EQ(pScene->FindLink(Link(name)), nullptr) << name;
    MENode* pN11 = pScene->FindNode(Node("N11"));
    ASSERT_NE(pN11, nullptr);
    EXPECT_EQ(pN11->GetKey(), Node("N11"));
    EXPECT_EQ(pScene->FindNode(Node("N21")), nullptr);
    EXPECT_EQ(pScene->FindLink(GeoLineKey(iTile, 999, 0)), nullptr);
    // No lane model yet: its tables and finders are empty.
    EXPECT_TRUE(pScene->GetLaneSections().empty());
    EXPECT_TRUE(pScene->GetLaneNodes().empty());
    EXPECT_TRUE(pScene->GetGridBoundaries().empty());
    EXPECT_EQ(pScene->FindLaneNode(1), nullptr);
    EXPECT_EQ(pScene->FindLaneLink(ME_LANE_LINK_KEY()), nullptr);
    EXPECT_EQ(pScene->FindTile(iTile), pStub);
    EXPECT_EQ(pScene->FindTile(GridTileId(2, 1)), nullptr);
}

TEST_F(DMMapSceneTest, MoveInsideTheSameTilesTouchesNothing)
{
    DMMapScene* pScene = Scene(MAP_APP_MM, 0.5);
    ASSERT_EQ(Move(pScene, Centre(2, 2)), 0);
    const DMMapScene::TileStubMap before = pScene->GetTiles();
    ASSERT_EQ(before.size(), 1u);
    const CMRect box = pScene->GetBox();

    // A quarter tile further east: the same snapped box.
    CMPoint moved = Centre(2, 2);
    moved.setX(moved.getX() + GetTileWidthNDS(13) / 8);
    OutputCapture capture;
    EXPECT_EQ(pScene->MoveTo(moved), 0);
    EXPECT_EQ(capture.Stop(), "");
    EXPECT_EQ(pScene->GetTiles(), before);
    EXPECT_TRUE(pScene->GetBox() == box);
    EXPECT_EQ(m_pDm->GetTileStubCount(GridTileId(2, 2)), 1u);
}

// A window n tile sizes wide covers n + 1 tiles each way unless the centre
// lies on a tile edge; at the edge of the map only tiles with data count.
TEST_F(DMMapSceneTest, WindowCoversTheTilesAroundThePoint)
{
    struct Case
    {
        const char* what;
        double tiles;
        CMPoint point;
        std::set<int> expected;
        int boxTiles;
    };
    CMPoint corner = CMTile(GridTileId(2, 2)).GetBox().LeftButtomCorner();
    const std::vector<Case> cases = {
        {"2 x 2 around a tile centre", 2, Centre(2, 2),
         Tiles({{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}), 9},
        {"1 x 1 around a tile corner", 1, corner, Tiles({{1, 1}, {2, 1}, {1, 2}, {2, 2}}), 4},
        {"zero viewport on a corner: the tile to the north-east", 0, corner, Tiles({{2, 2}}), 1},
        {"2 x 2 at the map's south-west corner", 2, Centre(0, 0), Tiles({{0, 0}, {1, 0}, {0, 1}, {1, 1}}), 9},
    };
    for (const Case& c : cases)
    {
        DMMapScene* pScene = Scene(MAP_APP_DISPLAY, c.tiles);
        ASSERT_EQ(Move(pScene, c.point), 0) << c.what;
        EXPECT_EQ(TileIds(*pScene), c.expected) << c.what;
        const CMRect& box = pScene->GetBox();
        EXPECT_DOUBLE_EQ(box.Width() * box.Height() / (GetTileWidthNDS(13) * GetTileHeightNDS(13)), c.boxTiles)
            << c.what;
        size_t links = 0;
        for (const auto& entry : pScene->GetTiles())
        {
            EXPECT_EQ(entry.second->GetKey(), entry.first);
            EXPECT_EQ(entry.second->GetMapScene(), pScene);
            links += entry.second->GetLinks().size();
        }
        EXPECT_EQ(pScene->GetLinks().size(), links) << c.what;
        DM_FreeMapScene(m_vecScenes.back());
    }
}

TEST_F(DMMapSceneTest, MoveKeepsTheTilesOfBothWindowsAndDropsTheRest)
{
    DMMapScene* pScene = Scene(MAP_APP_MM, 2);
    ASSERT_EQ(Move(pScene, Centre(1, 1)), 0);
    ASSERT_EQ(pScene->GetTiles().size(), 9u);
    std::map<int, METile*> before;
    for (const auto& entry : pScene->GetTiles())
        before[entry.first] = entry.second->GetMeTile();
    ASSERT_NE(pScene->FindLink(Link("N01N11")), nullptr);
    // A mark on a tile of both windows: a tile read again would not have it.
    const int iKept = GridTileId(1, 1);
    const GeoLineKey mark(iKept, 0xFFFF, 1);
    MELink* pMark = new MELink();
    pMark->SetKey(mark);
    pMark->SetVirtual(true);
    METile* pKept = pScene->GetTiles().at(iKept)->GetMeTile();
    pMark->SetTile(pKept);
    ASSERT_EQ(pKept->InsertLink(std::unique_ptr<MELink>(pMark)), 0);

    ASSERT_EQ(Move(pScene, Centre(2, 1)), 0);
    EXPECT_EQ(pScene->GetTiles().at(iKept)->FindLink(mark), pMark);
    EXPECT_EQ(TileIds(*pScene), Tiles({{1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));
    for (const auto& entry : pScene->GetTiles())
    {
        const auto it = before.find(entry.first);
        // A tile of both windows is the same tile object: neither dropped nor read again.
        if (it != before.end())
        {
            EXPECT_EQ(entry.second->GetMeTile(), it->second);
        }
        EXPECT_EQ(m_pDm->GetTileStubCount(entry.first), 1u);
    }
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(m_pDm->GetCachedTile(GridTileId(0, row)), nullptr) << row;
    // The tables follow the window.
    EXPECT_EQ(pScene->FindLink(Link("N01N11")), nullptr);
    EXPECT_NE(pScene->FindLink(Link("N31N41")), nullptr);
    EXPECT_NE(pScene->FindNode(Node("M32")), nullptr);
}

TEST_F(DMMapSceneTest, TwoScenesShareTilesUntilTheLastIsFreed)
{
    DMMapScene* pMm = Scene(MAP_APP_MM, 1);
    DMMapScene* pDisplay = Scene(MAP_APP_DISPLAY, 1);
    const CMPoint corner = CMTile(GridTileId(3, 3)).GetBox().LeftButtomCorner();
    ASSERT_EQ(Move(pMm, corner), 0);
    ASSERT_EQ(Move(pDisplay, corner), 0);
    ASSERT_EQ(pMm->GetTiles().size(), 4u);
    for (const auto& entry : pMm->GetTiles())
    {
        METileStub* pOther = pDisplay->GetTiles().at(entry.first);
        EXPECT_NE(pOther, entry.second);
        EXPECT_EQ(pOther->GetMeTile(), entry.second->GetMeTile());
        EXPECT_EQ(m_pDm->GetTileStubCount(entry.first), 2u);
        EXPECT_TRUE(entry.second->GetMeTile()->HasTransform(MAP_APP_DISPLAY));
    }
    const DMMapScene::LinkMap links = pMm->GetLinks();
    const DMMapScene::TileStubMap stubs = pMm->GetTiles();

    DM_FreeMapScene(m_vecScenes[1]);
    EXPECT_EQ(m_vecScenes[1], nullptr);
    EXPECT_EQ(pMm->GetLinks(), links);
    EXPECT_EQ(pMm->GetTiles(), stubs);
    for (const auto& entry : stubs)
    {
        EXPECT_EQ(m_pDm->GetTileStubCount(entry.first), 1u);
        EXPECT_EQ(m_pDm->GetCachedTile(entry.first), entry.second->GetMeTile());
    }
    MELink* pLink = pMm->FindLink(Link("N33N43"));
    ASSERT_NE(pLink, nullptr);
    EXPECT_EQ(pLink->GetKey(), Link("N33N43"));

    DM_FreeMapScene(m_vecScenes[0]);
    for (const auto& entry : stubs)
        EXPECT_EQ(m_pDm->GetCachedTile(entry.first), nullptr);
}

TEST_F(DMMapSceneTest, FreeReturnsEveryStubAndTheNextMoveLoadsAgain)
{
    DMMapScene* pScene = Scene(MAP_APP_HP, 0);
    ASSERT_EQ(Move(pScene, Centre(4, 4)), 0);
    const int iTile = GridTileId(4, 4);
    ASSERT_NE(m_pDm->GetCachedTile(iTile), nullptr);
    EXPECT_EQ(pScene->Free(), 0);
    EXPECT_TRUE(pScene->GetTiles().empty());
    EXPECT_TRUE(pScene->GetLinks().empty());
    EXPECT_TRUE(pScene->GetNodes().empty());
    EXPECT_FALSE(pScene->GetBox().IsInit());
    EXPECT_EQ(m_pDm->GetCachedTile(iTile), nullptr);
    ASSERT_EQ(Move(pScene, Centre(4, 4)), 0);
    EXPECT_EQ(TileIds(*pScene), std::set<int>{iTile});
    EXPECT_NE(pScene->FindNode(Node("N44")), nullptr);
}

TEST_F(DMMapSceneTest, LevelAndViewportTakeEffectWithTheNextMove)
{
    // One tile size around the centre of a level-12 tile: the four level-13
    // tiles inside it, whose box is the level-12 tile's box.
    const int iLevel12 = CMTile(GridTileId(2, 2)).Center().GetTileId(12);
    const CMPoint centre12 = CMTile(iLevel12).Center();
    DMMapScene* pScene = Scene(MAP_APP_MM, 1);
    ASSERT_EQ(Move(pScene, centre12), 0);
    ASSERT_EQ(pScene->GetTiles().size(), 4u);
    const DMMapScene::TileStubMap tiles = pScene->GetTiles();
    const DMMapScene::LinkMap links = pScene->GetLinks();
    EXPECT_TRUE(pScene->GetBox() == CMTile(iLevel12).GetBox());

    EXPECT_EQ(pScene->SetLevel(12), 0);
    EXPECT_EQ(pScene->GetLevel(), 12);
    EXPECT_EQ(pScene->SetViewport(CMSize(kTileDeg, kTileDeg)), 0);
    EXPECT_EQ(pScene->GetTiles(), tiles);
    EXPECT_EQ(pScene->GetLinks(), links);

    // Same box at level 12, but its tiles are level-12 tiles (the grid has
    // none): the level-13 tiles go.
    ASSERT_EQ(Move(pScene, centre12), 0);
    EXPECT_TRUE(pScene->GetBox() == CMTile(iLevel12).GetBox());
    EXPECT_TRUE(pScene->GetTiles().empty());
    EXPECT_TRUE(pScene->GetLinks().empty());

    // A viewport in metres: 111 km is one degree.
    EXPECT_EQ(pScene->SetViewport(111000u, 55500u), 0);
    EXPECT_DOUBLE_EQ(pScene->GetViewport().Width(), 1.0);
    EXPECT_DOUBLE_EQ(pScene->GetViewport().Height(), 0.5);

    // A level outside 0 .. 15 moves nothing.
    EXPECT_EQ(pScene->SetLevel(-1), 0);
    OutputCapture capture;
    EXPECT_EQ(pScene->MoveTo(Centre(0, 0)), -1);
    EXPECT_EQ(capture.Stop(), "");
    EXPECT_TRUE(pScene->GetBox() == CMTile(iLevel12).GetBox());
}

TEST_F(DMMapSceneTest, SceneOutsideTheMapHoldsNothing)
{
    DMMapScene* pScene = Scene(MAP_APP_RC, 2);
    ASSERT_EQ(Move(pScene, CMPoint(120.0, 30.0)), 0);
    EXPECT_TRUE(pScene->GetBox().IsInit());
    EXPECT_TRUE(pScene->GetTiles().empty());
    EXPECT_TRUE(pScene->GetLinks().empty());
    EXPECT_EQ(pScene->FindLink(Link("N00N10")), nullptr);
    DMMapScene::LinkMap out{{Link("N00N10"), nullptr}};
    EXPECT_EQ(pScene->GetLinksInBox(CMRect(CMPoint(120.0, 30.0), 1.0), out), 0);
    EXPECT_TRUE(out.empty());
}

// The box query over the links' shapes (degrees): straight lines between
// their junctions, a route link's cut at the tile borders into its pieces.
TEST_F(DMMapSceneTest, LinksInBoxAreThoseWhoseShapeMeetsTheBox)
{
    DMMapScene* pScene = Scene(MAP_APP_DISPLAY, 2);
    ASSERT_EQ(Move(pScene, Centre(2, 2)), 0);
    std::map<std::string, CMPoint> junctions;
    for (const ndsgen::RoadNode& node : s_builder->Network().vecNodes)
        junctions[node.strName] = CMPoint(node.dLon, node.dLat);
    for (const auto& entry : pScene->GetLinks())
        ASSERT_GE(entry.second->GetShapePoints()->getNumPoints(), 2) << entry.first.m_usIndex;

    auto keys = [&](const CMRect& rect) {
        DMMapScene::LinkMap out;
        EXPECT_EQ(pScene->GetLinksInBox(rect, out), 0);
        std::set<GeoLineKey> result;
        for (const auto& entry : out)
        {
            EXPECT_EQ(entry.second->GetKey(), entry.first);
            result.insert(entry.first);
        }
        return result;
    };
    // Links by name, a piece by name and ordinal ("N12N22/1").
    auto links = [](std::initializer_list<const char*> names) {
        std::set<GeoLineKey> result;
        for (const std::string name : names)
        {
            const std::size_t slash = name.find('/');
            GeoLineKey key = Link(name.substr(0, slash));
            if (slash != std::string::npos)
                key.m_usOrdinal = static_cast<unsigned short>(std::stoi(name.substr(slash + 1)));
            result.insert(key);
        }
        return result;
    };
    const CMPoint& n22 = junctions.at("N22");
    const CMPoint& n32 = junctions.at("N32");
    // A small box on N22's junction, inside tile (2, 2): the links of that
    // tile that start or end there, among them the last pieces of the links
    // that come from the neighbour tiles.
    EXPECT_EQ(keys(CMRect(n22, kTileDeg / 100)),
              links({"N22N32", "N22N12", "N22N23", "N22N21", "N22M22", "M22N22", "N32N22/1", "N12N22/1",
                     "N23N22/1", "N21N22/1"}));
    // Half-way to N32, on the border of tiles (2, 2) and (3, 2): the two
    // directions of the motorway, each with its piece on either side.
    const CMPoint half((n22.getX() + n32.getX()) / 2, n22.getY());
    EXPECT_EQ(keys(CMRect(half, kTileDeg / 100)), links({"N22N32", "N22N32/1", "N32N22", "N32N22/1"}));
    // Touching counts: a box in tile (3, 2) just north of the motorway, then
    // one whose south edge lies on it. Links of other tiles are searched
    // only where their tile's box meets the box: N22N32 is found through
    // its piece held in tile (3, 2).
    const double motorway = pScene->FindLink(Link("N32N22"))->GetShapePoints()->getY(0);
    OGREnvelope north;
    north.MinX = n32.getX() - kTileDeg / 4;
    north.MaxX = n32.getX() - kTileDeg / 8;
    north.MinY = motorway + kTileDeg / 20;
    north.MaxY = motorway + kTileDeg / 10;
    EXPECT_TRUE(keys(CMRect(north)).empty());
    north.MinY = motorway;
    EXPECT_EQ(keys(CMRect(north)), links({"N32N22", "N22N32/1"}));
    // Outside the window's tiles: nothing, although the map has roads there.
    EXPECT_TRUE(keys(CMRect(junctions.at("N00"), kTileDeg / 4)).empty());
    // A link without a shape is never in a box.
    pScene->FindLink(Link("N22N23"))->GetShapePoints()->empty();
    EXPECT_EQ(keys(CMRect(n22, kTileDeg / 100)).count(Link("N22N23")), 0u);
}

// Scenes of four applications, each moved by its own thread over the same
// tiles, with connectivity and diff-id queries between the moves. Tile
// loads, releases and reference counts stay consistent (the address
// sanitizer sees no use after free, double free or leak) and every scene
// ends up holding exactly its own last window.
TEST_F(DMMapSceneTest, ThreadsMoveTheirOwnScenesOverTheSameTiles)
{
    const std::vector<MAP_APPLICATION> apps = {MAP_APP_MM, MAP_APP_RC, MAP_APP_DISPLAY, MAP_APP_HP};
    std::vector<DMMapScene*> scenes;
    for (MAP_APPLICATION app : apps)
        scenes.push_back(Scene(app, 1));
    const GeoLineKey express = Link("N00N30");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    OutputCapture capture;
    for (size_t k = 0; k < scenes.size(); ++k)
    {
        threads.emplace_back([&, k]() {
            DMMapScene* pScene = scenes[k];
            for (int step = 0; step < 12; ++step)
            {
                const int col = 1 + static_cast<int>(step + k) % 4;
                const int row = 1 + static_cast<int>(2 * step + k) % 4;
                if (pScene->MoveTo(CMTile(GridTileId(col, row)).GetBox().LeftButtomCorner()) != 0)
                    ++failures;
                // Walking scene data while other threads move their scenes
                // takes the scene mutex.
                CMAutoMutex guard(DMMapScene::ms_mtxAccessMapData);
                for (const auto& entry : pScene->GetNodes())
                {
                    std::set<MELink*> in;
                    std::set<MELink*> out;
                    std::set<MELink*> all;
                    if (pScene->GetLinksConnectedOneNode(entry.second, in, out, all) != 0 || all.empty())
                        ++failures;
                    if (pScene->GetTiles().count(entry.second->GetTile()->GetKey()) == 0)
                        ++failures;
                }
                // The express link has a piece in each of the four tiles it
                // passes.
                if (apps[k] == MAP_APP_RC && pScene->GetLinkDiffId(express) != 3)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    capture.Stop();
    EXPECT_EQ(failures.load(), 0);
    for (DMMapScene* pScene : scenes)
    {
        for (const auto& entry : pScene->GetTiles())
        {
            EXPECT_EQ(entry.second->GetMapScene(), pScene);
            EXPECT_EQ(m_pDm->GetCachedTile(entry.first), entry.second->GetMeTile());
        }
    }
}

}  // namespace
