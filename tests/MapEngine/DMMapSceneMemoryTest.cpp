/*
 * Tests a map scene against a tile source held in memory, so window moves, tile sharing and
 * cross-tile queries run without a map on disk. The fixture builds two linked routing tiles and
 * hands them to the source; scenes then ask the source for stubs as they move and return them on
 * the next move, on Free or when destroyed. The source counts live stubs and tiles made, and the
 * tests read those counters to prove that nothing is loaded twice or kept. A scene must end before
 * its source, which holds because scenes are test locals and the source is a fixture member.
 */
#include "MapEngine/DMMapScene.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Common/CMTile.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMTileSource.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/MapEngine/RoutingTileBuilder.h"
#include "tests/support/OutputCapture.h"

using metest::RoutingTileBuilder;
using nds::routing::main::Direction;
using nds::routing::main::LinkType;

namespace {

// Tiles made in memory instead of read from a map: routing tiles by id. The
// stubs of one tile share one METile, made when the first is asked for and
// gone with the last one returned, as with the data manager.
class MemoryTileSource : public DMTileSource
{
public:
    // The raw tile is taken at the call, so the builder needs its nodes and links first. With a
    // repeated tile id, emplace keeps the earlier entry.
    void Add(RoutingTileBuilder& builder) { m_tiles.emplace(builder.TileId(), builder.Raw()); }

    // Adds one stub per requested id to out. Ids already in out keep their stub, and ids without a
    // tile are skipped without an error, so the result is 0 even when nothing was loaded.
    int LoadTiles(MAP_APPLICATION app, const std::set<int>& ids, std::map<int, METileStub*>& out) override
    {
        for (int iTileId : ids)
        {
            const auto itRaw = m_tiles.find(iTileId);
            if (out.count(iTileId) != 0 || itRaw == m_tiles.end())
                continue;
            // The lookup may create an empty set; it never stays empty, since the new stub is
            // inserted below.
            std::set<METileStub*>& live = m_live[iTileId];
            METileStub* pStub = nullptr;
            if (!live.empty())
            {
                // Copying a live stub gives a second stub on the same METile, so no tile is made
                // and m_nTilesMade stays put.
                pStub = new METileStub(*live.begin());
            }
            else
            {
                NDSTileImpl* pImpl = new NDSTileImpl(iTileId);
                pImpl->SetRawData4RoutingTile(itRaw->second);
                pStub = new METileStub(new METile(pImpl));
                ++m_nTilesMade;
            }
            // Runs for a shared tile too, because the tile may so far have been prepared only for
            // another application.
            Prepare(pStub->GetMeTile(), app);
            pStub->SetMapAppication(app);
            live.insert(pStub);
            out.emplace(iTileId, pStub);
        }
        return 0;
    }

    // Prepares tiles that are already held for a further application; null entries are passed
    // over.
    int LoadAdditionalData(MAP_APPLICATION app, std::map<int, METile*>& tiles) override
    {
        for (const auto& entry : tiles)
        {
            if (entry.second != nullptr)
                Prepare(entry.second, app);
        }
        return 0;
    }

    // Deletes the stubs but leaves the map's entries in place, so their pointers are dead once
    // this returns.
    int UnloadTiles(MAP_APPLICATION /*app*/, std::map<int, METileStub*>& stubs) override
    {
        for (const auto& entry : stubs)
        {
            // The key is read and the stub unregistered while it still exists. An emptied set is
            // removed as well, since IsLive looks only for the key.
            const auto it = m_live.find(entry.second->GetKey());
            if (it != m_live.end() && it->second.erase(entry.second) != 0 && it->second.empty())
                m_live.erase(it);
            delete entry.second;
        }
        return 0;
    }

    // Stubs handed out and not yet returned.
    size_t LiveStubs() const
    {
        size_t n = 0;
        for (const auto& entry : m_live)
            n += entry.second.size();
        return n;
    }
    bool IsLive(int iTileId) const { return m_live.count(iTileId) != 0; }
    int TilesMade() const { return m_nTilesMade; }

private:
    static void Prepare(METile* pTile, MAP_APPLICATION app)
    {
        pTile->GetTileImpl()->SetLoad(app);
        pTile->GetTileImpl()->Parse(app);
        pTile->Transform(app);
    }

    std::map<int, nds::routing::main::RoutingTile> m_tiles;
    std::map<int, std::set<METileStub*>> m_live;
    int m_nTilesMade = 0;
};

// Two neighbouring level-13 tiles: in the west one the link AB ends at B,
// where the link CD of the east one starts.
class DMMapSceneMemoryTest : public ::testing::Test
{
protected:
    // One tile width added to longitude 116.3 gives the neighbouring column. The external link at
    // B needs the id of CD, so the east tile's links come first, and both tiles go to the source
    // only when complete.
    DMMapSceneMemoryTest()
        : m_west(metest::Tile13()),
          m_east(metest::TileIdAt(116.3 + GetTileWidth(13), 39.9, 13))
    {
        for (RoutingTileBuilder* pTile : {&m_west, &m_east})
            pTile->FixedSet(3, LinkType::NO_SPECIAL, Direction::IN_POSITIVE_DIRECTION);
        m_west.Node("A", -1000, 0).Node("B", 0, 0).Link("AB", "A", "B");
        m_east.Node("C", 0, 0).Node("D", 1000, 0).Link("CD", "C", "D");
        m_west.ExternalLink("B", m_east.TileId(), m_east.LinkId("CD"), false);
        m_source.Add(m_west);
        m_source.Add(m_east);
    }
    // The query is static state of METile and outlasts a test, so TearDown puts DM_IsContainsHAD
    // back. The constant answer keeps these tests from asking the data manager.
    void SetUp() override { METile::SetContainsHADQuery([] { return false; }); }
    void TearDown() override { METile::SetContainsHADQuery(&DM_IsContainsHAD); }

    // Moves the scene to the centre of the tile, swallowing its standard-output line.
    static int MoveToTile(DMMapScene& scene, int iTileId)
    {
        // Center gives NDS units; NDS2WGS turns them into degrees in place.
        CMPoint centre = CMTile(iTileId).Center();
        centre.NDS2WGS();
        testsupport::OutputCapture capture;
        return scene.MoveTo(centre);
    }
    static std::set<int> Ids(const DMMapScene::TileStubMap& tiles)
    {
        std::set<int> ids;
        for (const auto& entry : tiles)
            ids.insert(entry.first);
        return ids;
    }

    RoutingTileBuilder m_west;
    RoutingTileBuilder m_east;
    MemoryTileSource m_source;
};

TEST_F(DMMapSceneMemoryTest, SceneWithoutASourceUsesTheDataManager)
{
    {
        DMMapScene scene(MAP_APP_MM, 13, CMSize(0, 0));
        EXPECT_EQ(scene.GetTileSource(), GetSingleton4DataManager());
    }
    DMMapScene* pAllocated = DM_AllocMapScene(MAP_APP_MM, 13, CMSize(0, 0));
    EXPECT_EQ(pAllocated->GetTileSource(), GetSingleton4DataManager());
    EXPECT_EQ(DM_FreeMapScene(pAllocated), 0);
    // Comes after both scenes are gone, as they use the manager as their source.
    DM_Destroy();
}

TEST_F(DMMapSceneMemoryTest, SceneTakesItsWindowFromTheSourceAndGivesEveryStubBack)
{
    {
        // A zero viewport holds just the tile under the point, so each window here is one tile.
        // The inner block ends the scene before the final counts.
        DMMapScene scene(MAP_APP_MM, 13, CMSize(0, 0), &m_source);
        EXPECT_EQ(scene.GetTileSource(), &m_source);
        ASSERT_EQ(MoveToTile(scene, m_west.TileId()), 0);
        EXPECT_EQ(Ids(scene.GetTiles()), std::set<int>{m_west.TileId()});
        ASSERT_EQ(scene.GetLinks().size(), 1u);
        const MELink* pLink = scene.GetLinks().begin()->second;
        EXPECT_EQ(pLink->GetKey(), m_west.LinkKeyOf("AB"));
        EXPECT_NE(scene.FindNode(m_west.NodeKeyOfName("A")), nullptr);
        EXPECT_NE(scene.FindNode(m_west.NodeKeyOfName("B")), nullptr);

        // The next window's tile comes in before the old one goes back.
        ASSERT_EQ(MoveToTile(scene, m_east.TileId()), 0);
        EXPECT_EQ(Ids(scene.GetTiles()), std::set<int>{m_east.TileId()});
        EXPECT_FALSE(m_source.IsLive(m_west.TileId()));
        EXPECT_EQ(m_source.LiveStubs(), 1u);
    }
    EXPECT_EQ(m_source.LiveStubs(), 0u);
    // One tile each for west and east; the counter does not fall when a tile is returned.
    EXPECT_EQ(m_source.TilesMade(), 2);
}

TEST_F(DMMapSceneMemoryTest, ScenesOnOneSourceShareTheTile)
{
    DMMapScene first(MAP_APP_MM, 13, CMSize(0, 0), &m_source);
    DMMapScene second(MAP_APP_HP, 13, CMSize(0, 0), &m_source);
    ASSERT_EQ(MoveToTile(first, m_west.TileId()), 0);
    ASSERT_EQ(MoveToTile(second, m_west.TileId()), 0);
    EXPECT_EQ(m_source.TilesMade(), 1);
    EXPECT_EQ(first.FindTile(m_west.TileId())->GetMeTile(), second.FindTile(m_west.TileId())->GetMeTile());
    // One reference from each scene's stub. Freeing the first scene takes it from 2 to 1, and the
    // tile stays for the second.
    EXPECT_EQ(first.FindTile(m_west.TileId())->GetReferenceCount(), 2u);
    EXPECT_EQ(first.Free(), 0);
    EXPECT_TRUE(first.GetTiles().empty());
    EXPECT_EQ(second.FindTile(m_west.TileId())->GetReferenceCount(), 1u);
    EXPECT_EQ(m_source.LiveStubs(), 1u);
}

TEST_F(DMMapSceneMemoryTest, CrossTileQueryLoadsTheNeighbourFromTheSource)
{
    DMMapScene scene(MAP_APP_RC, 13, CMSize(0, 0), &m_source);
    ASSERT_EQ(MoveToTile(scene, m_west.TileId()), 0);
    ASSERT_TRUE(scene.GetExternalTiles().empty());
    const MENode* pB = scene.FindNode(m_west.NodeKeyOfName("B"));
    ASSERT_NE(pB, nullptr);

    std::set<MELink*> in, out, all;
    // AB ends at B inside the window, while CD is reached only through B's external link.
    // Following it loads the east tile into the external tiles, not the window, which makes two
    // live stubs.
    ASSERT_EQ(scene.GetLinksConnectedOneNode(pB, in, out, all), 0);
    EXPECT_EQ(Ids(scene.GetExternalTiles()), std::set<int>{m_east.TileId()});
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ((*in.begin())->GetKey(), m_west.LinkKeyOf("AB"));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ((*out.begin())->GetKey(), m_east.LinkKeyOf("CD"));
    EXPECT_EQ(m_source.LiveStubs(), 2u);

    // Free has to return the external tile's stub along with the window's, taking the count from 2
    // to 0.
    EXPECT_EQ(scene.Free(), 0);
    EXPECT_EQ(m_source.LiveStubs(), 0u);
}

}  // namespace
