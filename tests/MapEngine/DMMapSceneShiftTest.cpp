// A scene's tables after moves, held against tables built from scratch from
// the scene's window tiles: random moves over generated maps, two scenes of
// different applications sharing the tiles; the scene that stays brought up
// to date with what the other one's transforms added.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Common/CMTile.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SqliteFixture.h"

namespace {

const double kTileDeg = GetTileWidth(13);

// The table a rebuild makes: the window tiles' maps in tile-id order, the
// first object under a key kept (std::map::insert keeps it).
template <class Map, class MapOf>
std::map<typename Map::key_type, typename Map::mapped_type> Rebuilt(const DMMapScene& scene, MapOf mapOf)
{
    std::map<typename Map::key_type, typename Map::mapped_type> table;
    for (const auto& entry : scene.GetTiles())
    {
        const METile* pTile = entry.second == nullptr ? nullptr : entry.second->GetMeTile();
        const Map* pMap = pTile == nullptr ? nullptr : mapOf(*pTile);
        if (pMap != nullptr)
            table.insert(pMap->begin(), pMap->end());
    }
    return table;
}

// The scene's table against the rebuild: the same keys with the same objects.
template <class Table, class Expected>
::testing::AssertionResult SameTable(const char* szName, const Table& actual, const Expected& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << szName << ": " << actual.size() << " entries, a rebuild gives " << expected.size();
    auto a = actual.begin();
    auto e = expected.begin();
    for (std::size_t i = 0; a != actual.end(); ++a, ++e, ++i)
    {
        if (a->first < e->first || e->first < a->first)
            return ::testing::AssertionFailure() << szName << ": entry " << i << " has another key";
        if (a->second != e->second)
            return ::testing::AssertionFailure() << szName << ": entry " << i << " shows another tile's object";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TablesAsRebuilt(const DMMapScene& scene)
{
    const std::pair<const char*, ::testing::AssertionResult> checks[] = {
        {"links", SameTable("links", scene.GetLinks(),
                            Rebuilt<DMFlatMap<GeoLineKey, MELink*>>(
                                scene, [](const METile& t) { return &t.GetLinks(); }))},
        {"nodes", SameTable("nodes", scene.GetNodes(),
                            Rebuilt<DMFlatMap<ME_NODE_KEY, MENode*>>(
                                scene, [](const METile& t) { return &t.GetNodes(); }))},
        {"lane sections", SameTable("lane sections", scene.GetLaneSections(),
                                    Rebuilt<MELaneLayer::LaneSectionMap>(
                                        scene, [](const METile& t) { return t.GetLaneSections(); }))},
        {"lane links", SameTable("lane links", scene.GetLaneLinks(),
                                 Rebuilt<MELaneLayer::LaneLinkMap>(
                                     scene, [](const METile& t) { return t.GetLaneLinks(); }))},
        {"lane nodes", SameTable("lane nodes", scene.GetLaneNodes(),
                                 Rebuilt<MELaneLayer::LaneNodeMap>(
                                     scene, [](const METile& t) { return t.GetLaneNodes(); }))},
        {"lane boundaries", SameTable("lane boundaries", scene.GetLaneBoundaries(),
                                      Rebuilt<MELaneLayer::LaneBoundaryMap>(
                                          scene, [](const METile& t) { return t.GetLaneBoundaries(); }))},
        {"grid links", SameTable("grid links", scene.GetGridLinks(),
                                 Rebuilt<MELaneLayer::GridLinkMap>(
                                     scene, [](const METile& t) { return t.GetGridLinks(); }))},
        {"grid boundaries", SameTable("grid boundaries", scene.GetGridBoundaries(),
                                      Rebuilt<MELaneLayer::GridBoundaryMap>(
                                          scene, [](const METile& t) { return t.GetGridBoundaries(); }))},
    };
    for (const auto& check : checks)
    {
        if (!check.second)
            return check.second;
    }
    for (const auto& entry : scene.GetTiles())
    {
        if (entry.second->GetMapScene() != &scene)
            return ::testing::AssertionFailure() << "the stub of tile " << entry.first << " has another scene";
    }
    return ::testing::AssertionSuccess();
}

// Level-13 tiles with routing data.
std::vector<int> MapTiles(const testsupport::NdsTestMap& map)
{
    std::vector<int> ids;
    for (const auto& row :
         testsupport::QueryRows(map.BuildingBlockPath("ROUTING.NDS"), "SELECT id FROM routingTileTable"))
    {
        const int id = std::stoi(row.at(0));
        if (CMTile(id).GetLevel() == 13)
            ids.push_back(id);
    }
    return ids;
}

struct ShiftCase
{
    const char* szMap;
    unsigned int uiSeed;
};

class DMMapSceneShiftTest : public ::testing::TestWithParam<ShiftCase>
{
};

// Two scenes, map matching's 2 x 2 and the display's 4 x 4 tile sizes,
// moved in turn: one-tile steps in the eight directions, now and then a
// jump to a tile of the map or just past its edge. The display's transform
// adds map-line links and their nodes to tiles the matcher's scene shows.
TEST_P(DMMapSceneShiftTest, TablesAfterEveryMoveAreThoseARebuildMakes)
{
    const ShiftCase& c = GetParam();
    testsupport::NdsTestMap map(c.szMap);
    DMDataManager* pDm = GetSingleton4DataManager();
    ASSERT_EQ(pDm->Initialize(), 0);
    const std::vector<int> tiles = MapTiles(map);
    ASSERT_FALSE(tiles.empty());

    DMMapScene* scenes[] = {DM_AllocMapScene(MAP_APP_MM, 13, CMSize(2 * kTileDeg, 2 * kTileDeg)),
                            DM_AllocMapScene(MAP_APP_DISPLAY, 13, CMSize(4 * kTileDeg, 4 * kTileDeg))};
    CMPoint at[2];
    std::mt19937 random(c.uiSeed);
    std::size_t nonEmpty = 0;
    std::size_t shared = 0;
    std::size_t grown = 0;
    for (int move = 0; move < 120; ++move)
    {
        const int s = static_cast<int>(random() % 2);
        if (move < 2 || random() % 6 == 0)
        {
            CMPoint centre = CMTile(tiles[random() % tiles.size()]).Center();
            centre.NDS2WGS();
            const int dx = static_cast<int>(random() % 5) - 2;
            const int dy = static_cast<int>(random() % 5) - 2;
            at[s] = CMPoint(centre.getX() + dx * kTileDeg, centre.getY() + dy * kTileDeg);
        }
        else
        {
            const int dx = static_cast<int>(random() % 3) - 1;
            const int dy = static_cast<int>(random() % 3) - 1;
            at[s] = CMPoint(at[s].getX() + dx * kTileDeg, at[s].getY() + dy * kTileDeg);
        }
        const CMRect before = scenes[s]->GetBox();
        {
            testsupport::OutputCapture quiet;
            ASSERT_EQ(scenes[s]->MoveTo(at[s]), 0);
        }
        // The other scene, where it stays, takes what the transforms of this
        // move added to the tiles they share, as a rebuild would.
        DMMapScene& other = *scenes[1 - s];
        if (other.UpdateGrownTiles())
        {
            ++grown;
            EXPECT_FALSE(other.UpdateGrownTiles()) << "up to date";
        }
        ASSERT_TRUE(TablesAsRebuilt(other)) << c.szMap << " move " << move << ", scene " << 1 - s << " stayed";
        // Only a scene whose window changed: tables, like a rebuild's, wait
        // for their scene's next move to take what the other scene's
        // transforms added to the tiles they share.
        if (scenes[s]->GetBox() == before)
            continue;
        for (const DMMapScene* pScene : {scenes[s]})
        {
            ASSERT_TRUE(TablesAsRebuilt(*pScene)) << c.szMap << " move " << move << " of scene " << s;
            nonEmpty += pScene->GetLinks().empty() ? 0 : 1;
            std::size_t held = 0;
            for (const auto& entry : pScene->GetTiles())
            {
                const METile& tile = *entry.second->GetMeTile();
                held += tile.GetNodes().size() + (tile.GetLaneNodes() ? tile.GetLaneNodes()->size() : 0);
            }
            shared += held - pScene->GetNodes().size() - pScene->GetLaneNodes().size();
        }
    }
    // The moves mostly stay on the map, and windows hold keys that several
    // of their tiles hold (nodes where links cross borders, lane connectors).
    EXPECT_GT(nonEmpty, 40u);
    EXPECT_GT(shared, 0u);
    EXPECT_GT(grown, 0u) << "a transform added to a tile the other scene showed";

    // A rebuild on demand gives the same tables, and the next move goes on
    // from them.
    scenes[0]->RestatisticsTiles();
    EXPECT_TRUE(TablesAsRebuilt(*scenes[0]));
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(scenes[0]->MoveTo(CMPoint(at[0].getX() + kTileDeg, at[0].getY())), 0);
    }
    EXPECT_TRUE(TablesAsRebuilt(*scenes[0]));

    for (DMMapScene*& pScene : scenes)
        DM_FreeMapScene(pScene);
    DM_Destroy();
}

INSTANTIATE_TEST_SUITE_P(GeneratedMaps, DMMapSceneShiftTest,
                         ::testing::Values(ShiftCase{"grid", 62}, ShiftCase{"demo", 4711}, ShiftCase{"full", 9}),
                         [](const ::testing::TestParamInfo<ShiftCase>& info) { return std::string(info.param.szMap); });

}  // namespace
