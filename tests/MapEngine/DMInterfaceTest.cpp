/*
 * Drives the free functions of the map data interface against small maps written to temporary
 * directories, then checks the effects through the singleton data manager and the stubs handed
 * back. A map has to exist before DM_Initialize is called, because the tests expect its data right
 * afterwards. Update records travel from the update functions through the data manager to one
 * registered callback. Manager and callback outlive a single test body, so the fixture resets both
 * after each test.
 */
#include "MapEngine/DMInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/CMPath.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/NdsTileFixtures.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace testsupport;

typedef std::map<int, METileStub*> StubMap;

// Both vectors grow by one entry per callback, so results[i] and contexts[i] belong to the same
// call.
struct Client
{
    std::vector<CBP_MAP_AIR_UPDATE> results;
    std::vector<void*> contexts;
};

// The cast is unchecked: this callback must be registered together with a Client pointer, since a
// null context would be dereferenced here.
void Receive(void* pContext, const CBP_MAP_AIR_UPDATE& stUpdate)
{
    Client* pClient = static_cast<Client*>(pContext);
    pClient->results.push_back(stUpdate);
    pClient->contexts.push_back(pContext);
}

class DMInterfaceTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The clients are locals of the test bodies and are gone by now, so a registration left in
        // place would hand a dangling context to the next record.
        DM_RCF_MapAirUpdate(nullptr, nullptr);
        MS_RCF_MapAirUpdate(nullptr, nullptr);
        DM_Destroy();
    }
};

TEST_F(DMInterfaceTest, InitializeWithoutMapSucceedsAndHasNoData)
{
    TempDir dir;
    SetExePath(dir.Path().c_str());
    EXPECT_EQ(DM_Initialize(), 0);
    EXPECT_FALSE(DM_IsContainsHAD());
    StubMap out;
    // A return of 0 does not mean that tiles were loaded; the caller has to look at the output
    // map.
    EXPECT_EQ(DM_LoadTiles(MAP_APP_DISPLAY, {MapTile()}, out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(DM_MAU_Download(RBU_DOWNLOAD_INFO()), 0);
}

TEST_F(DMInterfaceTest, LoadAndUnloadGoThroughTheDataManager)
{
    NdsTestMap map("small", AddLane);
    ASSERT_EQ(DM_Initialize(), 0);
    EXPECT_TRUE(DM_IsContainsHAD());
    StubMap out;
    // Two tiles are requested but only one entry comes back: a tile without data is left out and
    // is not an error.
    EXPECT_EQ(DM_LoadTiles(MAP_APP_MM, {MapTile(), EmptyTile()}, out), 0);
    ASSERT_EQ(out.size(), 1u);
    // The lane row was read and, once the lane model was built from it,
    // released by the lane layer.
    EXPECT_EQ(RawSet(*out.at(MapTile())->GetNdsTile()), "gau");
    EXPECT_NE(out.at(MapTile())->GetLaneSections(), nullptr);
    EXPECT_EQ(GetSingleton4DataManager()->GetTileStubCount(MapTile()), 1u);
    EXPECT_EQ(DM_UnloadTiles(MAP_APP_MM, out), 0);
    // The count was 1, so giving back that single stub also drops the tile from the cache.
    EXPECT_EQ(GetSingleton4DataManager()->GetCachedTile(MapTile()), nullptr);
}

TEST_F(DMInterfaceTest, DestroyDropsTheManagerAndItsMap)
{
    NdsTestMap map("small", AddLane);
    DM_Initialize();
    ASSERT_TRUE(DM_IsContainsHAD());
    EXPECT_EQ(DM_Destroy(), 0);
    // A fresh manager, not yet opened.
    EXPECT_FALSE(DM_IsContainsHAD());
    // Asking for the singleton after DM_Destroy yields a usable manager again, so a manager
    // pointer fetched earlier must not be kept across the call.
    EXPECT_FALSE(GetSingleton4DataManager()->GetMapLoader().GetRootDatabase().isOpen());
}

TEST_F(DMInterfaceTest, UpdateResultsReachTheClientOnlyOnceRegistered)
{
    NdsTestMap map("small");
    DM_Initialize();
    TempDir updates;
    const std::string strUpdate = WriteRoutingUpdate(map, updates.Path());
    const std::string strTarget = map.BuildingBlockPath("ROUTING.NDS");
    Client client;

    // Map synchronisation reports to the data manager, which has no client yet.
    EXPECT_EQ(MS_PartialUpdate(strTarget, strUpdate, updates / "first.db"), 101);
    EXPECT_TRUE(client.results.empty());

    DM_RCF_MapAirUpdate(&Receive, &client);
    // The update file does not exist, so the call fails with 14, yet a record is still delivered
    // with nNotCompleted set. The size of 1 below also shows that the earlier result is not
    // replayed on registration.
    EXPECT_EQ(MS_IncrementalUpdate(strTarget, updates / "absent.rbu", updates / "second.db"), 14);
    ASSERT_EQ(client.results.size(), 1u);
    EXPECT_EQ(client.results[0].nUpdateKind, 2);
    EXPECT_EQ(client.results[0].nStage, 3);
    EXPECT_EQ(client.results[0].nNotCompleted, 1);
    EXPECT_EQ(client.contexts[0], &client);

    // The record passes through with the client's context, not the caller's.
    CBP_MAP_AIR_UPDATE stUpdate;
    stUpdate.nUpdateKind = 1;
    DM_SCT_MapAirUpdate(nullptr, stUpdate);
    ASSERT_EQ(client.results.size(), 2u);
    EXPECT_EQ(client.contexts[1], &client);

    // A later registration replaces the earlier; a null one switches off.
    Client other;
    DM_RCF_MapAirUpdate(&Receive, &other);
    // Passing the old client as context makes no difference: other goes to 1 record while client
    // stays at 2.
    DM_SCT_MapAirUpdate(&client, stUpdate);
    EXPECT_EQ(other.results.size(), 1u);
    EXPECT_EQ(client.results.size(), 2u);
    DM_RCF_MapAirUpdate(nullptr, &other);
    DM_SCT_MapAirUpdate(nullptr, stUpdate);
    EXPECT_EQ(other.results.size(), 1u);
}

TEST_F(DMInterfaceTest, MapUpdateReachesNewTilesAndTheClient)
{
    NdsTestMap map("small");
    DM_Initialize();
    TempDir updates;
    WriteRoutingUpdate(map, updates.Path());
    Client client;
    DM_RCF_MapAirUpdate(&Receive, &client);

    StubMap before;
    // Loading before the update checks that an empty answer is not remembered; otherwise the load
    // after the update would miss the new routing data.
    DM_LoadTiles(MAP_APP_MM, {EmptyTile()}, before);
    EXPECT_TRUE(before.empty());

    RBU_UPDATE_INFO info;
    info.nUpdateKind = 1;
    info.strPath = updates.Path();
    EXPECT_EQ(DM_MAU_Update(info), 0);
    ASSERT_EQ(client.results.size(), 1u);
    EXPECT_EQ(client.results[0].nUpdateKind, 1);
    EXPECT_EQ(client.results[0].nNotCompleted, 0);
    EXPECT_EQ(client.contexts[0], &client);

    StubMap after;
    DM_LoadTiles(MAP_APP_MM, {EmptyTile()}, after);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(RawSet(*after.at(EmptyTile())->GetNdsTile()), "gau");
    DM_UnloadTiles(MAP_APP_MM, after);

    // The same update again: RBU's state says it is done; nothing changes.
    EXPECT_EQ(DM_MAU_Update(info), 0);
    // A repeated update still sends its own record, so the client sees one per call.
    ASSERT_EQ(client.results.size(), 2u);
    EXPECT_EQ(client.results[1].nNotCompleted, 0);
}

TEST_F(DMInterfaceTest, ScenesAreRegisteredUntilFreed)
{
    NdsTestMap map("small");
    ASSERT_EQ(DM_Initialize(), 0);
    DMDataManager* pDm = GetSingleton4DataManager();
    DMMapScene* pScene = DM_AllocMapScene(MAP_APP_HP, 13, CMSize(0.01, 0.02));
    ASSERT_NE(pScene, nullptr);
    EXPECT_TRUE(pDm->HasMapScene(pScene));
    EXPECT_EQ(pScene->GetMapApplication(), MAP_APP_HP);
    EXPECT_EQ(pScene->GetLevel(), 13);
    EXPECT_DOUBLE_EQ(pScene->GetViewport().Height(), 0.02);
    DMMapScene* pOther = DM_AllocMapScene(MAP_APP_MM, 13, CMSize(0, 0));
    EXPECT_NE(pOther, pScene);
    EXPECT_EQ(pDm->GetMapSceneCount(), 2u);
    {
        OutputCapture capture;
        // A level-13 tile spans 360 / 2^14, about 0.022 degrees, so a window of 0.01 by 0.02
        // around its centre stays inside that one tile.
        pScene->MoveTo(CMTile(MapTile()).Center());
    }
    ASSERT_EQ(pScene->GetTiles().size(), 1u);
    EXPECT_NE(pDm->GetCachedTile(MapTile()), nullptr);

    // Freeing returns the scene's stubs and clears the caller's pointer.
    DMMapScene* pCopy = pScene;
    // The pointer is taken by reference and nulled, which is why the copy is needed to try the old
    // address again. From here on the copy dangles and may only be compared or looked up.
    EXPECT_EQ(DM_FreeMapScene(pScene), 0);
    EXPECT_EQ(pScene, nullptr);
    EXPECT_FALSE(pDm->HasMapScene(pCopy));
    EXPECT_EQ(pDm->GetCachedTile(MapTile()), nullptr);
    EXPECT_EQ(pDm->GetMapSceneCount(), 1u);
    // A null pointer, and a scene freed already, change nothing.
    EXPECT_EQ(DM_FreeMapScene(pScene), 0);
    // Unlike null, an address that is no longer registered is reported as -1.
    EXPECT_EQ(DM_FreeMapScene(pCopy), -1);
    EXPECT_EQ(pDm->GetMapSceneCount(), 1u);
    EXPECT_EQ(DM_FreeMapScene(pOther), 0);
    EXPECT_EQ(pDm->GetMapSceneCount(), 0u);
}

}  // namespace
