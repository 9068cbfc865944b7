// Map updates arriving over MQTT while scenes load and free tiles: neither jams the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <mqtt/async_client.h>

#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "Common/CMTile.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapSync/MSInterface.h"
#include "MapSync/mau.pb.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Under the sanitizers an application costs several times as much: updates
// come four times less often there, and the times are only reported.
#if defined(__SANITIZE_ADDRESS__)
const std::chrono::milliseconds kEvery(200);
const bool kTimesChecked = false;
#else
const std::chrono::milliseconds kEvery(50);
const bool kTimesChecked = true;
#endif

// Results of the map-update callback, with the time each came.
struct Applied
{
    std::mutex mtx;
    std::vector<Clock::time_point> times;
    int nNotCompleted = 0;
};

void RecordApplied(void* pContext, const CBP_MAP_AIR_UPDATE& stUpdate)
{
    Applied* pApplied = static_cast<Applied*>(pContext);
    std::lock_guard<std::mutex> guard(pApplied->mtx);
    pApplied->times.push_back(Clock::now());
    pApplied->nNotCompleted += stUpdate.nNotCompleted;
}

// A map-update message of one record: the RBU database at strRbu for the
// routing tile tid.
std::string UpdateMessage(int tid, const std::string& strRbu)
{
    mau::mau_nds_rbu_tile_record_list list;
    list.set_count(1);
    auto* pRecord = list.add_lsttilerecord();
    pRecord->set_tid(tid);
    pRecord->set_tt(mau::TT_ROUTING);
    pRecord->set_blob(testsupport::ReadFileText(strRbu));
    pRecord->set_size(static_cast<int>(pRecord->blob().size()));
    return list.SerializeAsString();
}

// The links of one tile in a scene (the caller holds the scene mutex).
size_t LinksOfTile(const DMMapScene* pScene, int tid)
{
    size_t n = 0;
    for (const auto& entry : pScene->GetLinks())
        n += entry.first.m_iTileId == tid;
    return n;
}

// For at least 30 s an update is published every 50 ms (kEvery), each taking
// one routing tile out of the map or putting it back, while two clients move
// their scenes on and off that tile. Every update applies, in turn and soon
// after its publication; no move waits long; every read of the tile sees it
// whole or not at all; nothing is left beside the map.
TEST(DMMapUpdateTest, UpdatesEvery50msWhileScenesMoveNeverJamEitherSide)
{
    testsupport::NdsTestMap map("grid");
    const std::string strRouting = map.BuildingBlockPath("ROUTING.NDS");
    const auto rows = testsupport::QueryRows(
        strRouting, "SELECT id, hex(ndsData) FROM routingTileTable ORDER BY id LIMIT 1 OFFSET 12");
    ASSERT_EQ(1u, rows.size());
    const int tid = std::stoi(rows[0][0]);
    const std::string strDelete = map.Dir() / "delete.rbu";
    const std::string strInsert = map.Dir() / "insert.rbu";
    testsupport::ExecSql(strDelete, "CREATE TABLE data_routingTileTable(id, ndsData, rbu_control);"
                                    "INSERT INTO data_routingTileTable VALUES(" + rows[0][0] + ", NULL, 1);");
    testsupport::ExecSql(strInsert, "CREATE TABLE data_routingTileTable(id, ndsData, rbu_control);"
                                    "INSERT INTO data_routingTileTable VALUES(" + rows[0][0] + ", x'" + rows[0][1] +
                                        "', 0);");
    const std::string messages[] = {UpdateMessage(tid, strDelete), UpdateMessage(tid, strInsert)};

    testsupport::MosquittoBroker broker;
    ASSERT_TRUE(broker.Start());
    map.Dir().WriteFile("config/mapsync.ini", "BrokerPort = " + std::to_string(broker.Port()) + "\n");
    Applied applied;
    testsupport::OutputCapture out;
    ASSERT_EQ(0, MS_Initialize());
    ASSERT_EQ(0, DM_Initialize());
    DM_RCF_MapAirUpdate(&RecordApplied, &applied);

    // The tile whole, as the map has it before the first update.
    const CMRect box = GetBoxViaTileId(tid);
    const CMPoint onTile((box.Left() + box.Right()) / 2, (box.Top() + box.Buttom()) / 2);
    const CMRect farBox = GetBoxViaTileId(std::stoi(testsupport::QueryRows(
        strRouting, "SELECT min(id) FROM routingTileTable")[0][0]));
    const CMPoint offTile((farBox.Left() + farBox.Right()) / 2, (farBox.Top() + farBox.Buttom()) / 2);
    size_t nWhole = 0;
    {
        DMMapScene* pScene = DM_AllocMapScene(MAP_APP_MM, 13, CMSize(0, 0));
        pScene->MoveTo(onTile);
        nWhole = LinksOfTile(pScene, tid);
        DM_FreeMapScene(pScene);
    }
    ASSERT_GT(nWhole, 0u);

    std::atomic<bool> bStop{false};
    std::mutex mtxSeen;
    std::set<size_t> setSeen;
    std::atomic<long long> llLongestMoveUs{0};
    std::atomic<int> nMoves{0};
    std::atomic<int> nLongMoves{0};
    auto client = [&](MAP_APPLICATION app) {
        DMMapScene* pScene = DM_AllocMapScene(app, 13, CMSize(0, 0));
        for (int i = 0; !bStop; ++i)
        {
            const auto start = Clock::now();
            pScene->MoveTo(i % 2 == 0 ? onTile : offTile);
            const long long llUs =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            long long llLongest = llLongestMoveUs.load();
            while (llUs > llLongest && !llLongestMoveUs.compare_exchange_weak(llLongest, llUs))
            {
            }
            ++nMoves;
            nLongMoves += llUs > 50000;
            if (i % 2 == 0)
            {
                CMAutoMutex guard(DMMapScene::ms_mtxAccessMapData);
                const size_t n = LinksOfTile(pScene, tid);
                std::lock_guard<std::mutex> seen(mtxSeen);
                setSeen.insert(n);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        DM_FreeMapScene(pScene);
    };
    std::thread matching(client, MAP_APP_MM);
    std::thread horizon(client, MAP_APP_HP);

    mqtt::async_client publisher("tcp://127.0.0.1:" + std::to_string(broker.Port()), "map-update-service",
                                 static_cast<mqtt::iclient_persistence*>(nullptr));
    ASSERT_NO_THROW(publisher.connect()->wait());
    std::vector<Clock::time_point> vecPublished;
    std::vector<mqtt::delivery_token_ptr> vecTokens;
    const auto end = Clock::now() + std::chrono::seconds(30);
    for (int i = 0; Clock::now() < end; ++i)
    {
        vecPublished.push_back(Clock::now());
        vecTokens.push_back(publisher.publish("/mau/zevra/hd/partial/2", messages[i % 2], 1, false));
        std::this_thread::sleep_until(vecPublished.front() + kEvery * (i + 1));
    }
    for (const auto& pToken : vecTokens)
        pToken->wait();
    const bool bAllApplied = testsupport::WaitUntil(
        [&] {
            std::lock_guard<std::mutex> guard(applied.mtx);
            return applied.times.size() >= vecPublished.size();
        },
        std::chrono::seconds(60));
    bStop = true;
    matching.join();
    horizon.join();
    publisher.disconnect()->wait();
    CMSingleton<CMThreadPool>::DestroySingletonInstance();
    DM_RCF_MapAirUpdate(nullptr, nullptr);
    DM_Destroy();
    MS_Destroy();
    out.Stop();

    std::lock_guard<std::mutex> guard(applied.mtx);
    EXPECT_TRUE(bAllApplied);
    ASSERT_EQ(vecPublished.size(), applied.times.size());
    EXPECT_EQ(0, applied.nNotCompleted);
    double dLatest = 0;
    for (size_t i = 0; i < applied.times.size(); ++i)
        dLatest = std::max(dLatest, std::chrono::duration<double>(applied.times[i] - vecPublished[i]).count());
    const double dLongestMove = static_cast<double>(llLongestMoveUs.load()) / 1000.0;
    std::cout << vecPublished.size() << " updates; the latest applied " << dLatest << " s after publication; "
              << nMoves.load() << " moves, the longest " << dLongestMove << " ms, " << nLongMoves.load()
              << " above 50 ms\n";
    RecordProperty("Updates", static_cast<int>(vecPublished.size()));
    RecordProperty("LatestApplicationSeconds", std::to_string(dLatest));
    RecordProperty("LongestMoveMs", std::to_string(dLongestMove));
    RecordProperty("MovesAbove50ms", nLongMoves.load());
    // Both generous against a loaded machine (every application syncs the
    // map to disk); the figures are in the output.
    if (kTimesChecked)
    {
        EXPECT_LT(dLatest, 10.0);
        EXPECT_LT(dLongestMove, 1000.0);
    }
    for (size_t n : setSeen)
        EXPECT_TRUE(n == 0 || n == nWhole) << n << " of " << nWhole << " links";
    EXPECT_EQ(2u, setSeen.size());
    for (const char* szLeft : {"-wal", "-shm", "-oal"})
        EXPECT_FALSE(fs::exists(strRouting + szLeft)) << szLeft;
    EXPECT_EQ("ok", testsupport::QueryRows(strRouting, "PRAGMA integrity_check")[0][0]);
    const auto last = testsupport::QueryRows(strRouting, "SELECT count(*) FROM routingTileTable WHERE id = " +
                                                             rows[0][0]);
    EXPECT_EQ(vecPublished.size() % 2 == 0 ? "1" : "0", last[0][0]);
}

}  // namespace
