#include "MapEngine/DMDataManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMPath.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/NdsTileFixtures.h"
#include "tests/support/RoadMapBuilder.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

typedef std::map<int, METileStub*> StubMap;

// Map-update results as map synchronisation reports them.
struct Received
{
    std::vector<CBP_MAP_AIR_UPDATE> results;
};

void Record(void* pContext, const CBP_MAP_AIR_UPDATE& stResult)
{
    static_cast<Received*>(pContext)->results.push_back(stResult);
}

// The data-manager singleton over a generated map. Every test returns its
// stubs; a tile that outlived its last stub, or a stub deleted twice, fails
// the run under the address sanitizer's leak and use-after-free checks.
class DMDataManagerTest : public ::testing::Test
{
protected:
    void Open(const NdsTestMap::Tweak& tweak = NdsTestMap::Tweak())
    {
        m_map = std::make_unique<NdsTestMap>("small", tweak);
        m_pDm = GetSingleton4DataManager();
        ASSERT_EQ(m_pDm->Initialize(), 0);
    }
    void TearDown() override
    {
        MS_RCF_MapAirUpdate(nullptr, nullptr);
        DM_Destroy();
    }

    StubMap Load(MAP_APPLICATION app, const std::set<int>& ids)
    {
        StubMap out;
        EXPECT_EQ(m_pDm->LoadTiles(app, ids, out), 0);
        return out;
    }
    void Unload(StubMap& stubs)
    {
        EXPECT_EQ(m_pDm->UnloadTiles(MAP_APP_NONE, stubs), 0);
        stubs.clear();
    }
    std::string Routing() const { return m_map->BuildingBlockPath("ROUTING.NDS"); }
    // MAU_Update of that kind and update directory, which always gives 0.
    void Update(int nKind, const std::string& strPath)
    {
        RBU_UPDATE_INFO info;
        info.nUpdateKind = nKind;
        info.strPath = strPath;
        EXPECT_EQ(m_pDm->MAU_Update(info), 0) << nKind << " " << strPath;
    }

    std::unique_ptr<NdsTestMap> m_map;
    DMDataManager* m_pDm = nullptr;
};

const int kTile = MapTile();

TEST_F(DMDataManagerTest, InitializeWithoutRootDatabaseOpensNothing)
{
    TempDir dir;
    SetExePath(dir.Path().c_str());
    DMDataManager* pDm = GetSingleton4DataManager();
    EXPECT_EQ(pDm->Initialize(), -1);
    EXPECT_FALSE(pDm->IsContainsHAD());
    EXPECT_FALSE(pDm->GetMapLoader().GetRootDatabase().isOpen());
    StubMap out;
    EXPECT_EQ(pDm->LoadTiles(MAP_APP_DISPLAY, {kTile}, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(DMDataManagerTest, LaneBuildingBlockMakesTheMapHad)
{
    Open(AddLane);
    EXPECT_TRUE(m_pDm->IsContainsHAD());
}

TEST_F(DMDataManagerTest, TwoStubsShareOneTileUntilTheLastGoes)
{
    Open();
    StubMap first = Load(MAP_APP_MM, {kTile});
    StubMap second = Load(MAP_APP_MM, {kTile});
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    METileStub* pFirst = first.at(kTile);
    METileStub* pSecond = second.at(kTile);
    ASSERT_NE(pFirst, pSecond);
    METile* pTile = pFirst->GetMeTile();
    EXPECT_EQ(pSecond->GetMeTile(), pTile);
    EXPECT_EQ(pTile->GetKey(), kTile);
    EXPECT_EQ(pSecond->GetKey(), kTile);
    EXPECT_EQ(pSecond->GetMapAppication(), MAP_APP_MM);
    EXPECT_EQ(pSecond->GetMapScene(), nullptr);
    EXPECT_EQ(pSecond->GetReferenceCount(), 2u);
    EXPECT_EQ(m_pDm->GetTileStubCount(kTile), 2u);
    EXPECT_EQ(m_pDm->GetCachedTile(kTile), pTile);

    Unload(first);
    EXPECT_EQ(m_pDm->GetCachedTile(kTile), pTile);
    EXPECT_EQ(pSecond->GetReferenceCount(), 1u);
    EXPECT_EQ(m_pDm->GetTileStubCount(kTile), 1u);

    Unload(second);
    EXPECT_EQ(m_pDm->GetCachedTile(kTile), nullptr);
    EXPECT_EQ(m_pDm->GetTileStubCount(kTile), 0u);
    // Nothing serves the tile from memory any more: without its rows it is gone.
    ExecSql(Routing(), "DELETE FROM routingTileTable; DELETE FROM routingAuxTileTable;");
    ExecSql(m_map->BuildingBlockPath("BMD.NDS"), "DELETE FROM bmdTileTable");
    EXPECT_TRUE(Load(MAP_APP_MM, {kTile}).empty());
}

TEST_F(DMDataManagerTest, ApplicationsShareOneTileAndAddTheirContents)
{
    Open();
    StubMap mm = Load(MAP_APP_MM, {kTile});
    ASSERT_EQ(mm.size(), 1u);
    METile* pTile = mm.at(kTile)->GetMeTile();
    NDSTileImpl& impl = *pTile->GetTileImpl();
    // Read and parsed: the routing record is gone; the geometry record waits
    // for an application that parses map-line references, the ADAS and
    // guidance layers for one that parses them.
    EXPECT_EQ(RawSet(impl), "gau");
    ASSERT_FALSE(impl.GetLinks().empty());
    const NDSLink* pRouting = impl.GetLinks().begin()->second;

    StubMap display = Load(MAP_APP_DISPLAY, {kTile});
    ASSERT_EQ(display.size(), 1u);
    EXPECT_EQ(display.at(kTile)->GetMeTile(), pTile);
    EXPECT_EQ(display.at(kTile)->GetMapAppication(), MAP_APP_DISPLAY);
    EXPECT_EQ(mm.at(kTile)->GetMapAppication(), MAP_APP_MM);
    // The display adds BMD and landmarks, parsed and released at once with
    // the geometry record; the routing records stay the ones map matching
    // read (the routing rows are not read again).
    EXPECT_EQ(RawSet(impl), "au");
    EXPECT_EQ(impl.GetLinks().begin()->second, pRouting);
    const unsigned int apps = (1u << MAP_APP_MM) | (1u << MAP_APP_DISPLAY);
    EXPECT_EQ(impl.GetLoadedApplications(), apps);
    EXPECT_EQ(impl.GetParsedApplications(), apps);
    EXPECT_EQ(impl.GetParsedContents(), GetMapContentFlags(MAP_APP_MM) | GetMapContentFlags(MAP_APP_DISPLAY));
    EXPECT_EQ(m_pDm->GetTileStubCount(kTile), 2u);
    Unload(mm);
    Unload(display);
}

TEST_F(DMDataManagerTest, TileOutsideTheMapIsNotCachedAndAskedForAgain)
{
    Open();
    const int iEmpty = EmptyTile();
    StubMap out = Load(MAP_APP_MM, {iEmpty, kTile});
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(out.count(kTile), 1u);
    EXPECT_EQ(m_pDm->GetCachedTile(iEmpty), nullptr);
    EXPECT_EQ(m_pDm->GetTileStubCount(iEmpty), 0u);

    // The next request reads the databases again and finds the new rows.
    ExecSql(Routing(), CopyRoutingRowsSql(kTile, iEmpty));
    StubMap again = Load(MAP_APP_MM, {iEmpty});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(RawSet(*again.at(iEmpty)->GetNdsTile()), "gau");
    Unload(out);
    Unload(again);
}

TEST_F(DMDataManagerTest, EmptyRequestAndIdsAlreadyHeldGiveNoStub)
{
    Open();
    EXPECT_TRUE(Load(MAP_APP_MM, {}).empty());
    StubMap out = Load(MAP_APP_MM, {kTile});
    METileStub* pStub = out.at(kTile);
    EXPECT_EQ(m_pDm->LoadTiles(MAP_APP_MM, {kTile}, out), 0);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(out.at(kTile), pStub);
    EXPECT_EQ(m_pDm->GetTileStubCount(kTile), 1u);
    Unload(out);
}

TEST_F(DMDataManagerTest, StubsTheCacheDoesNotKnowAreDeletedAndChangeNothing)
{
    Open();
    StubMap out = Load(MAP_APP_MM, {kTile});
    METileStub* pCached = out.at(kTile);
    StubMap strays;
    strays[1] = new METileStub(new METile(EmptyTile()));  // a tile of its own
    strays[2] = new METileStub(pCached);                  // shares the cached tile, in no set
    strays[3] = nullptr;
    EXPECT_EQ(pCached->GetReferenceCount(), 2u);
    EXPECT_EQ(m_pDm->UnloadTiles(MAP_APP_MM, strays), 0);
    EXPECT_EQ(pCached->GetReferenceCount(), 1u);
    EXPECT_EQ(m_pDm->GetTileStubCount(kTile), 1u);
    EXPECT_EQ(m_pDm->GetCachedTile(kTile), pCached->GetMeTile());
    EXPECT_EQ(m_pDm->GetCachedTile(EmptyTile()), nullptr);
    Unload(out);
    EXPECT_EQ(m_pDm->GetCachedTile(kTile), nullptr);
}

TEST_F(DMDataManagerTest, AdditionalDataLoadsParsesForAnotherApplication)
{
    Open();
    StubMap out = Load(MAP_APP_MM, {kTile});
    METile* pTile = out.at(kTile)->GetMeTile();
    std::map<int, METile*> tiles{{kTile, pTile}, {EmptyTile(), nullptr}};
    EXPECT_EQ(m_pDm->LoadAdditionalData(MAP_APP_HP, tiles), 0);
    EXPECT_EQ(RawSet(*pTile->GetTileImpl()), "g");
    EXPECT_TRUE(pTile->GetTileImpl()->HasLoad(MAP_APP_HP));
    EXPECT_EQ(pTile->GetTileImpl()->GetParsedApplications(), (1u << MAP_APP_MM) | (1u << MAP_APP_HP));
    Unload(out);
}

TEST_F(DMDataManagerTest, ConcurrentLoadsAndUnloadsKeepTheCountsRight)
{
    Open();
    std::atomic<int> iWrongResults{0};
    std::vector<std::thread> threads;
    const MAP_APPLICATION apps[] = {MAP_APP_MM, MAP_APP_HP, MAP_APP_DISPLAY, MAP_APP_RC};
    for (MAP_APPLICATION app : apps)
    {
        threads.emplace_back([this, app, &iWrongResults] {
            for (int i = 0; i < 50; ++i)
            {
                StubMap out;
                m_pDm->LoadTiles(app, {kTile, EmptyTile()}, out);
                if (out.size() != 1 || out.begin()->second->GetKey() != kTile)
                    ++iWrongResults;
                m_pDm->UnloadTiles(app, out);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(iWrongResults.load(), 0);
    EXPECT_EQ(m_pDm->GetCachedTile(kTile), nullptr);
}

// Every tile of the generated maps, for every application; the hostile
// map's cut routing BLOB is logged and that tile, holding nothing else, is
// left out.
TEST_F(DMDataManagerTest, EveryTileOfTheGeneratedMapsLoadsForEveryApplication)
{
    const MAP_APPLICATION apps[] = {MAP_APP_DISPLAY, MAP_APP_MM,        MAP_APP_RC,
                                    MAP_APP_HP,      MAP_APP_SIMULATION, MAP_APP_LINK_DIFF};
    for (const char* szScenario : {"grid", "hostile", "demo"})
    {
        const bool bHostile = std::string(szScenario) == "hostile";
        m_map = std::make_unique<NdsTestMap>(szScenario);
        m_pDm = GetSingleton4DataManager();
        ASSERT_EQ(m_pDm->Initialize(), 0);
        const std::vector<int> routingIds = RoutingTileIds(*m_map);
        std::set<int> ids(routingIds.begin(), routingIds.end());
        ASSERT_FALSE(ids.empty()) << szScenario;
        const size_t nExpected = ids.size() - (bHostile ? 1 : 0);
        ids.insert(EmptyTile() + 1000);
        LogCapture log;
        std::vector<StubMap> loaded;
        for (MAP_APPLICATION app : apps)
        {
            StubMap out;
            EXPECT_NO_THROW(m_pDm->LoadTiles(app, ids, out)) << szScenario;
            EXPECT_EQ(out.size(), nExpected) << szScenario << " " << app;
            loaded.push_back(out);
        }
        // One tile per id, shared by the six applications.
        for (const auto& entry : loaded.front())
            EXPECT_EQ(m_pDm->GetTileStubCount(entry.first), 6u) << szScenario << " " << entry.first;
        for (StubMap& stubs : loaded)
            Unload(stubs);
        for (int id : ids)
            EXPECT_EQ(m_pDm->GetCachedTile(id), nullptr) << szScenario << " " << id;
        size_t nCut = 0;
        for (const std::string& line : log.Messages())
            nCut += line.find("routingTileTable") != std::string::npos ? 1 : 0;
        // Logged once, not once per application that asked for the tile.
        EXPECT_EQ(nCut, bHostile ? 1u : 0u) << szScenario;
        DM_Destroy();
    }
}

TEST_F(DMDataManagerTest, DestroyingTheManagerLeavesTilesToTheirStubs)
{
    Open();
    StubMap out = Load(MAP_APP_MM, {kTile});
    METileStub* pStub = out.at(kTile);
    DM_Destroy();
    EXPECT_EQ(pStub->GetKey(), kTile);
    EXPECT_EQ(RawSet(*pStub->GetNdsTile()), "gau");
    delete pStub;  // the last stub deletes the tile
}

// Map updates.

TEST_F(DMDataManagerTest, PartialAndIncrementalUpdatesApplyTheBuildingBlockUpdates)
{
    for (int nKind : {1, 2})
    {
        Open();
        TempDir updates;
        const std::string strUpdate = WriteRoutingUpdate(*m_map, updates.Path());
        Received received;
        MS_RCF_MapAirUpdate(&Record, &received);
        StubMap before = Load(MAP_APP_MM, {kTile, EmptyTile()});
        ASSERT_EQ(before.size(), 1u) << nKind;

        Update(nKind, updates.Path());

        ASSERT_EQ(received.results.size(), 1u) << nKind;
        EXPECT_EQ(received.results[0].nUpdateKind, nKind);
        EXPECT_EQ(received.results[0].nStage, 3);
        EXPECT_EQ(received.results[0].nNotCompleted, 0);
        // Its own state database beside the update database, named by the
        // update's digest.
        std::string strDigest;
        ASSERT_EQ(MS_UpdateDigest(strUpdate, strDigest), 0);
        EXPECT_TRUE(fs::exists(strUpdate + "." + strDigest + ".rbu_state.db")) << nKind;
        EXPECT_FALSE(fs::exists(updates / "rbu_state.db")) << nKind;
        // The cached tile is the same; a tile read now sees the update.
        StubMap after = Load(MAP_APP_MM, {kTile, EmptyTile()});
        ASSERT_EQ(after.size(), 2u) << nKind;
        EXPECT_EQ(after.at(kTile)->GetMeTile(), before.at(kTile)->GetMeTile());
        EXPECT_EQ(RawSet(*after.at(EmptyTile())->GetNdsTile()), "gau");
        Unload(before);
        Unload(after);
        DM_Destroy();
    }
}

TEST_F(DMDataManagerTest, FullUpdateAndUnknownKindsApplyNothing)
{
    for (int nKind : {0, 3, -1})
    {
        Open();
        TempDir updates;
        const std::string strUpdate = WriteRoutingUpdate(*m_map, updates.Path());
        const auto before = SnapshotFiles(m_map->MapDir());
        Received received;
        MS_RCF_MapAirUpdate(&Record, &received);
        Update(nKind, updates.Path());
        EXPECT_TRUE(received.results.empty()) << nKind;
        EXPECT_EQ(SnapshotFiles(m_map->MapDir()), before) << nKind;
        EXPECT_EQ(SnapshotFiles(updates.Path()).size(), 1u) << nKind;  // no state database
        EXPECT_TRUE(Load(MAP_APP_MM, {EmptyTile()}).empty()) << nKind;
        DM_Destroy();
    }
}

TEST_F(DMDataManagerTest, UpdateWithoutUpdateDatabasesOrDirectoryAppliesNothing)
{
    Open();
    Received received;
    MS_RCF_MapAirUpdate(&Record, &received);
    TempDir updates;
    for (const std::string& strPath : {updates.Path(), updates / "absent", std::string()})
        Update(1, strPath);
    EXPECT_TRUE(received.results.empty());
    EXPECT_TRUE(SnapshotFiles(updates.Path()).empty());
}

TEST_F(DMDataManagerTest, UpdateRefusesBuildingBlocksOutsideTheProduct)
{
    Open([](ndsgen::MapPlan& plan) {
        nds::all::UrBuildingBlockVersionTableRow escape;
        escape.buildingBlockId = 2;
        escape.uri = "../ESCAPE.NDS";
        plan.vecUrVersions.push_back(escape);
    });
    // A real target and a real update for it wait where the uri points.
    TempDir updates;
    const std::string strTarget = m_map->MapDir() + "/ESCAPE.NDS";
    fs::copy_file(Routing(), strTarget);
    const std::string strNew = m_map->ExeDir() + "/ESCAPE.new.NDS";
    fs::copy_file(Routing(), strNew);
    ExecSql(strNew, CopyRoutingRowsSql(kTile, EmptyTile()));
    MakeRbuDiff(strTarget, strNew, updates / "ESCAPE.NDS");
    const auto before = SnapshotFiles(m_map->MapDir());

    Received received;
    MS_RCF_MapAirUpdate(&Record, &received);
    LogCapture log;
    Update(2, updates.Path());
    EXPECT_TRUE(received.results.empty());
    EXPECT_EQ(SnapshotFiles(m_map->MapDir()), before);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("\"../ESCAPE.NDS\""), std::string::npos) << log.Messages()[0];
}

// An update file that is no SQLite database is refused with a log line and
// reported not done; an SQLite update without data tables is an empty update
// that completes.
TEST_F(DMDataManagerTest, UpdateThatIsNoSQLiteDatabaseIsReportedNotDone)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> write;
        int notCompleted;
        size_t logLines;
    };
    const Case cases[] = {
        {"empty file", [](const std::string& path) { std::ofstream(path).flush(); }, 1, 1},
        {"text file", [](const std::string& path) { std::ofstream(path) << "no database"; }, 1, 1},
        {"SQLite database without data tables", [](const std::string& path) { ExecSql(path, "PRAGMA user_version = 3;"); },
         0, 0},
    };
    for (const Case& c : cases)
    {
        Open();
        TempDir updates;
        const std::string strUpdate = updates / "PRODUCT/TAVRIN/ROUTING.NDS";
        fs::create_directories(fs::path(strUpdate).parent_path());
        c.write(strUpdate);
        const auto before = SnapshotFiles(m_map->MapDir());
        Received received;
        MS_RCF_MapAirUpdate(&Record, &received);
        LogCapture log;
        Update(1, updates.Path());
        ASSERT_EQ(received.results.size(), 1u) << c.name;
        EXPECT_EQ(received.results[0].nNotCompleted, c.notCompleted) << c.name;
        EXPECT_EQ(SnapshotFiles(m_map->MapDir()), before) << c.name;
        ASSERT_EQ(log.Messages().size(), c.logLines) << c.name << "\n" << log.Joined();
        if (c.logLines != 0)
        {
            EXPECT_NE(log.Messages()[0].find(strUpdate), std::string::npos) << log.Messages()[0];
        }
        DM_Destroy();
    }
}

// The RBU state is named by the update's content: a second update dropped at
// the path of the first is applied, and the first applied again changes
// nothing and completes.
TEST_F(DMDataManagerTest, SecondUpdateAtThePathOfTheFirstIsApplied)
{
    Open();
    const int kThirdTile = TileIdAt(116.45, 39.9);
    TempDir updates;
    const std::string strUpdate = WriteRoutingUpdate(*m_map, updates.Path());
    const std::string strFirst = ReadFileText(strUpdate);
    Received received;
    MS_RCF_MapAirUpdate(&Record, &received);
    Update(2, updates.Path());

    // The second update adds a third tile to the updated database.
    const std::string strNew = m_map->ExeDir() + "/ROUTING.second.NDS";
    fs::copy_file(Routing(), strNew);
    ExecSql(strNew, CopyRoutingRowsSql(kTile, kThirdTile));
    fs::remove(strUpdate);
    MakeRbuDiff(Routing(), strNew, strUpdate);
    Update(2, updates.Path());

    ASSERT_EQ(received.results.size(), 2u);
    EXPECT_EQ(received.results[0].nNotCompleted, 0);
    EXPECT_EQ(received.results[1].nNotCompleted, 0);
    StubMap after = Load(MAP_APP_MM, {EmptyTile(), kThirdTile});
    EXPECT_EQ(after.size(), 2u);
    Unload(after);

    // The first update again: its state says done, nothing changes.
    const auto before = SnapshotFiles(m_map->MapDir());
    std::ofstream(strUpdate, std::ios::binary | std::ios::trunc) << strFirst;
    Update(2, updates.Path());
    ASSERT_EQ(received.results.size(), 3u);
    EXPECT_EQ(received.results[2].nNotCompleted, 0);
    EXPECT_EQ(SnapshotFiles(m_map->MapDir()), before);
}

// A FIFO opened for reading blocks until a writer comes: one at ROOT.NDS
// would hang start-up, one at an update path the update while it holds the
// manager's lock. Neither is opened.
TEST_F(DMDataManagerTest, FifoAtTheRootOrAtAnUpdatePathBlocksNothing)
{
    {
        TempDir dir;
        fs::create_directories(dir / "map");
        SetExePath(dir.Path().c_str());
        ScopedFifo fifo(dir / "map/ROOT.NDS");
        ASSERT_TRUE(fifo.IsMade());
        DMDataManager* pDm = GetSingleton4DataManager();
        LogCapture log;
        int rc = 0;
        EXPECT_TRUE(FinishesWithin(
            std::chrono::seconds(10), [&] { rc = pDm->Initialize(); }, [&] { fifo.ReleaseReaders(); }));
        EXPECT_EQ(rc, -1);
        EXPECT_FALSE(pDm->GetMapLoader().GetRootDatabase().isOpen());
        ASSERT_EQ(log.Messages().size(), 1u) << log.Joined();
        EXPECT_NE(log.Messages()[0].find(fifo.Path()), std::string::npos) << log.Messages()[0];
        DM_Destroy();
    }

    Open();
    TempDir updates;
    fs::create_directories(updates / "PRODUCT/TAVRIN");
    ScopedFifo fifo(updates / "PRODUCT/TAVRIN/ROUTING.NDS");
    ASSERT_TRUE(fifo.IsMade());
    Received received;
    MS_RCF_MapAirUpdate(&Record, &received);
    const auto before = SnapshotFiles(m_map->MapDir());
    EXPECT_TRUE(FinishesWithin(
        std::chrono::seconds(10), [&] { Update(1, updates.Path()); }, [&] { fifo.ReleaseReaders(); }));
    ASSERT_EQ(received.results.size(), 1u);
    EXPECT_EQ(received.results[0].nNotCompleted, 1);
    EXPECT_EQ(SnapshotFiles(m_map->MapDir()), before);
    StubMap out = Load(MAP_APP_MM, {kTile});
    EXPECT_EQ(out.size(), 1u);
    Unload(out);
}

// A damaged row is logged once per database, table and tile, however often
// the tile comes and goes, until the map changes.
TEST_F(DMDataManagerTest, DamagedRowIsLoggedOnceUntilTheMapChanges)
{
    Open();
    // The update is made while the rows are sound: one that wrote a damaged
    // tile would be refused.
    TempDir updates;
    WriteRoutingUpdate(*m_map, updates.Path());
    ExecSql(Routing(), "UPDATE routingTileTable SET ndsData = x'02';");
    auto count = [](const LogCapture& log) {
        size_t n = 0;
        for (const std::string& line : log.Messages())
            n += line.find("routingTileTable") != std::string::npos ? 1 : 0;
        return n;
    };
    LogCapture log;
    for (int i = 0; i < 3; ++i)
    {
        StubMap out = Load(MAP_APP_DISPLAY, {kTile});
        EXPECT_EQ(out.size(), 1u);  // BMD and landmarks are still there
        Unload(out);
    }
    EXPECT_EQ(count(log), 1u) << log.Joined();

    // An update changes the map: the row is worth a line again.
    Update(1, updates.Path());
    for (int i = 0; i < 2; ++i)
    {
        StubMap out = Load(MAP_APP_DISPLAY, {kTile});
        Unload(out);
    }
    EXPECT_EQ(count(log), 2u) << log.Joined();
}

}  // namespace
