// The tile pipeline (read, decode, parse, transform through the data
// manager) against the raw read of the same rows through the same SQLite
// library inside one read transaction, side by side in each iteration; and
// the scene's moves over the grid.
//
// Counters per benchmark: raw_ms and pipe_ms (one pass over every tile of
// the map, the thread's CPU time), ratio (pipe_ms / raw_ms), links (NDS links in the routing
// tiles), model_B/link (heap bytes the loaded tiles hold, per link),
// blob_B/link (bytes of the rows the pipeline reads, per link) and
// allocs/link (heap allocations of one load, per link).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/CMPath.h"
#include "Common/CMPoint.h"
#include "Common/CMSize.h"
#include "Common/CMTile.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/METileStub.h"
#include "NDSReader/NDSTileImpl.h"
#include "NDSReader/kit/datascript/BlobCodec.h"
#include "NDSReader/kit/nds/RoutingTile.h"
#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

// Heap accounting while g_bCounting (one untimed load per benchmark; the
// timed loads run without it): live bytes and the number of allocations.
// The benchmarks run on one thread.
namespace {
bool g_bCounting = false;
long long g_llLiveBytes = 0;
long long g_llAllocations = 0;

void* CountedAlloc(std::size_t n)
{
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p != nullptr && g_bCounting)
    {
        g_llLiveBytes += static_cast<long long>(malloc_usable_size(p));
        ++g_llAllocations;
    }
    return p;
}

void CountedFree(void* p)
{
    if (p != nullptr && g_bCounting)
        g_llLiveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n)
{
    void* p = CountedAlloc(n);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n)
{
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return CountedAlloc(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return CountedAlloc(n);
}
void operator delete(void* p) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p) noexcept
{
    CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    CountedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    CountedFree(p);
}

namespace {

namespace fs = std::filesystem;
// The thread's CPU time, ms: the machine's other load does not count.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Standard output to /dev/null for the object's lifetime (the scene prints a
// line per move).
class QuietStdout
{
public:
    QuietStdout()
    {
        std::fflush(stdout);
        m_iSaved = dup(1);
        const int fd = open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        close(fd);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(m_iSaved, 1);
        close(m_iSaved);
    }

private:
    int m_iSaved;
};

// One tile table the pipeline reads: its database file, its name and its
// columns other than the id.
struct RawTable
{
    std::string strFile;
    std::string strName;
    std::string strColumns;
};

// A generated map in a temporary executable directory, with every tile id
// of its tile tables and its link count.
class BenchMap
{
public:
    BenchMap(const std::string& strScenario, int iPlainTiles)
    {
        char szTemplate[] = "/tmp/tavrin-bench.XXXXXX";
        if (mkdtemp(szTemplate) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_strDir = szTemplate;
        ndsgen::MapPlan plan;
        const int made = iPlainTiles > 0 ? ndsgen::MakePlainScenario(iPlainTiles, plan)
                                         : ndsgen::MakeScenario(strScenario, plan);
        std::string strError;
        if (made != 0 || ndsgen::WriteMap(plan, m_strDir + "/map", strError) != 0)
            throw std::runtime_error("cannot write map " + strScenario + ": " + strError);
        std::set<int> ids;
        for (const auto& entry : plan.mapRoutingTiles)
        {
            ids.insert(entry.first);
            m_nLinks += entry.second.links.link.size();
        }
        for (const auto& entry : fs::directory_iterator(m_strDir + "/map/PRODUCT/TAVRIN"))
            CollectTables(entry.path().string(), ids);
        m_setTileIds = ids;
    }
    ~BenchMap()
    {
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }

    const std::string& Dir() const { return m_strDir; }
    const std::set<int>& TileIds() const { return m_setTileIds; }
    std::size_t Links() const { return m_nLinks; }
    const std::vector<RawTable>& Tables() const { return m_vecTables; }

private:
    // Tile tables of one database file and their ids.
    void CollectTables(const std::string& strFile, std::set<int>& ids)
    {
        sqlite3* pDb = nullptr;
        sqlite3_open_v2(strFile.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* pTables = nullptr;
        sqlite3_prepare_v2(pDb, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE '%TileTable'", -1,
                           &pTables, nullptr);
        std::vector<std::string> names;
        while (sqlite3_step(pTables) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(pTables, 0)));
        sqlite3_finalize(pTables);
        for (const std::string& name : names)
        {
            RawTable table{strFile, name, std::string()};
            sqlite3_stmt* pInfo = nullptr;
            sqlite3_prepare_v2(pDb, ("PRAGMA table_info(" + name + ")").c_str(), -1, &pInfo, nullptr);
            while (sqlite3_step(pInfo) == SQLITE_ROW)
            {
                const std::string column = reinterpret_cast<const char*>(sqlite3_column_text(pInfo, 1));
                if (column != "id")
                    table.strColumns += (table.strColumns.empty() ? "" : ", ") + column;
            }
            sqlite3_finalize(pInfo);
            m_vecTables.push_back(table);
            sqlite3_stmt* pIds = nullptr;
            sqlite3_prepare_v2(pDb, ("SELECT id FROM " + name).c_str(), -1, &pIds, nullptr);
            while (sqlite3_step(pIds) == SQLITE_ROW)
                ids.insert(sqlite3_column_int(pIds, 0));
            sqlite3_finalize(pIds);
        }
        sqlite3_close(pDb);
    }

    std::string m_strDir;
    std::set<int> m_setTileIds;
    std::size_t m_nLinks = 0;
    std::vector<RawTable> m_vecTables;
};

// The map the data manager has open; maps are written once per run.
BenchMap& UseMap(const std::string& strName, int iPlainTiles = 0)
{
    static std::map<std::string, std::unique_ptr<BenchMap>> s_maps;
    static std::string s_strOpen;
    std::unique_ptr<BenchMap>& pMap = s_maps[strName];
    if (!pMap)
        pMap = std::make_unique<BenchMap>(strName, iPlainTiles);
    if (s_strOpen != strName)
    {
        DM_Destroy();
        SetExePath(pMap->Dir().c_str());
        GetSingleton4DataManager()->Initialize();
        s_strOpen = strName;
    }
    return *pMap;
}

// Whether the application's load reads the table (the tile container's
// load gates of a fresh tile).
bool ReadsTable(const std::string& strTable, MAP_APPLICATION app)
{
    NDSTileImpl fresh(0);
    if (strTable == "routingTileTable" || strTable == "routingAuxTileTable")
        return fresh.IsLoadRoutingTile(app);
    if (strTable == "bmdTileTable")
        return fresh.IsLoadBmdTile(app);
    if (strTable == "laneTileTable")
        return fresh.IsLoadLaneTile(app);
    if (strTable.rfind("landmark", 0) == 0)
        return fresh.IsLoadLandmarkTile(app);
    return false;
}

// The raw read: per database one connection, one prepared statement per
// table, one read transaction around the rows of every tile; the bytes of
// every column are touched.
class RawReader
{
public:
    RawReader(const BenchMap& map, MAP_APPLICATION app)
    {
        for (const RawTable& table : map.Tables())
        {
            if (!ReadsTable(table.strName, app))
                continue;
            Db& db = m_mapDbs[table.strFile];
            if (db.pDb == nullptr)
            {
                sqlite3_open_v2(table.strFile.c_str(), &db.pDb, SQLITE_OPEN_READONLY, nullptr);
                sqlite3_prepare_v2(db.pDb, "BEGIN", -1, &db.pBegin, nullptr);
                sqlite3_prepare_v2(db.pDb, "COMMIT", -1, &db.pCommit, nullptr);
            }
            sqlite3_stmt* pSelect = nullptr;
            const std::string sql = "SELECT " + table.strColumns + " FROM " + table.strName + " WHERE id = ?";
            sqlite3_prepare_v2(db.pDb, sql.c_str(), -1, &pSelect, nullptr);
            db.vecSelects.push_back(pSelect);
        }
    }
    ~RawReader()
    {
        for (auto& entry : m_mapDbs)
        {
            for (sqlite3_stmt* p : entry.second.vecSelects)
                sqlite3_finalize(p);
            sqlite3_finalize(entry.second.pBegin);
            sqlite3_finalize(entry.second.pCommit);
            sqlite3_close(entry.second.pDb);
        }
    }

    // Reads every tile's rows; returns the bytes read.
    std::size_t ReadAll(const std::set<int>& ids)
    {
        std::size_t nBytes = 0;
        unsigned uiCheck = 0;
        for (auto& entry : m_mapDbs)
        {
            Db& db = entry.second;
            sqlite3_step(db.pBegin);
            sqlite3_reset(db.pBegin);
            for (int id : ids)
            {
                for (sqlite3_stmt* p : db.vecSelects)
                {
                    sqlite3_bind_int(p, 1, id);
                    while (sqlite3_step(p) == SQLITE_ROW)
                    {
                        for (int c = 0; c < sqlite3_column_count(p); ++c)
                        {
                            const auto* pBytes = static_cast<const unsigned char*>(sqlite3_column_blob(p, c));
                            const int n = sqlite3_column_bytes(p, c);
                            if (pBytes != nullptr && n > 0)
                                uiCheck += pBytes[0] + pBytes[n - 1];
                            nBytes += static_cast<std::size_t>(n);
                        }
                    }
                    sqlite3_reset(p);
                }
            }
            sqlite3_step(db.pCommit);
            sqlite3_reset(db.pCommit);
        }
        benchmark::DoNotOptimize(uiCheck);
        return nBytes;
    }

private:
    struct Db
    {
        sqlite3* pDb = nullptr;
        sqlite3_stmt* pBegin = nullptr;
        sqlite3_stmt* pCommit = nullptr;
        std::vector<sqlite3_stmt*> vecSelects;
    };
    std::map<std::string, Db> m_mapDbs;
};

// Every tile of the map through the data manager for the application,
// interleaved with the raw read of the same rows.
void RunPipeline(benchmark::State& state, const std::string& strMap, int iPlainTiles, MAP_APPLICATION app)
{
    BenchMap& map = UseMap(strMap, iPlainTiles);
    DMDataManager* pDm = GetSingleton4DataManager();
    RawReader raw(map, app);
    // One counted load: the model's bytes and allocations.
    const std::size_t nBlobBytes = raw.ReadAll(map.TileIds());
    long long llModelBytes = 0;
    long long llAllocations = 0;
    {
        std::map<int, METileStub*> stubs;
        g_llLiveBytes = 0;
        g_llAllocations = 0;
        g_bCounting = true;
        pDm->LoadTiles(app, map.TileIds(), stubs);
        g_bCounting = false;
        llModelBytes = g_llLiveBytes;
        llAllocations = g_llAllocations;
        pDm->UnloadTiles(app, stubs);
    }
    double dRawMs = 0.0;
    double dPipeMs = 0.0;
    for (auto _ : state)
    {
        const double t0 = CpuMs();
        raw.ReadAll(map.TileIds());
        const double t1 = CpuMs();
        std::map<int, METileStub*> stubs;
        pDm->LoadTiles(app, map.TileIds(), stubs);
        const double t2 = CpuMs();
        pDm->UnloadTiles(app, stubs);
        // The unload leaves the allocator's free lists full of small
        // chunks; untimed, give them back, or the next raw read pays for
        // sorting them (its first allocations consolidate the heap).
        malloc_trim(0);

        dRawMs += t1 - t0;
        dPipeMs += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double links = static_cast<double>(map.Links());
    state.counters["raw_ms"] = dRawMs / n;
    state.counters["pipe_ms"] = dPipeMs / n;
    state.counters["ratio"] = dRawMs > 0.0 ? dPipeMs / dRawMs : 0.0;
    state.counters["links"] = links;
    state.counters["model_B/link"] = static_cast<double>(llModelBytes) / links;
    state.counters["blob_B/link"] = static_cast<double>(nBlobBytes) / links;
    state.counters["allocs/link"] = static_cast<double>(llAllocations) / links;
}

void BM_Pipeline_Full(benchmark::State& state)
{
    RunPipeline(state, "full", 0, static_cast<MAP_APPLICATION>(state.range(0)));
}
void BM_Pipeline_Plain400(benchmark::State& state)
{
    RunPipeline(state, "plain", ndsgen::PLAIN_TILES_PER_SIDE, static_cast<MAP_APPLICATION>(state.range(0)));
}
void Applications(benchmark::internal::Benchmark* b)
{
    b->ArgName("app");
    for (MAP_APPLICATION app : {MAP_APP_MM, MAP_APP_DISPLAY, MAP_APP_RC, MAP_APP_HP})
        b->Arg(app);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Pipeline_Full)->Apply(Applications);
BENCHMARK(BM_Pipeline_Plain400)->Apply(Applications);

// Scenes on the grid map. One level-13 tile in degrees.
const double kTileDeg = GetTileWidth(13);

CMPoint GridCentreDeg(int col, int row)
{
    double dLon = 0.0;
    double dLat = 0.0;
    ndsgen::GridPoint(116.3, 39.9, col, row, 0.5, 0.5, dLon, dLat);
    return CMPoint(dLon, dLat);
}

// A move inside the tile the window already centres on: nothing to load.
void BM_SceneMoveTo_SameTile(benchmark::State& state)
{
    UseMap("grid");
    DMMapScene* pScene = DM_AllocMapScene(MAP_APP_MM, 13, CMSize(2 * kTileDeg, 2 * kTileDeg));
    const CMPoint centre = GridCentreDeg(2, 2);
    {
        QuietStdout quiet;
        pScene->MoveTo(centre);
    }
    const CMPoint nearby(centre.getX() + kTileDeg * 0.1, centre.getY() - kTileDeg * 0.1);
    bool bFlip = false;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(pScene->MoveTo(bFlip ? centre : nearby));
        bFlip = !bFlip;
    }
    DM_FreeMapScene(pScene);
}
BENCHMARK(BM_SceneMoveTo_SameTile);

// One-tile shifts east and back of a window of state.range(0) x
// state.range(0) tiles: each move loads one column and drops one.
void BM_SceneMoveTo_OneTileShift(benchmark::State& state)
{
    UseMap("grid");
    const int iTiles = static_cast<int>(state.range(0));
    const double dExtent = (iTiles - 1) * kTileDeg;
    DMMapScene* pScene = DM_AllocMapScene(MAP_APP_MM, 13, CMSize(dExtent, dExtent));
    const int iFirst = iTiles / 2;
    const CMPoint a = GridCentreDeg(iFirst, 2);
    const CMPoint b = GridCentreDeg(iFirst + 1, 2);
    QuietStdout quiet;
    pScene->MoveTo(a);
    bool bFlip = false;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(pScene->MoveTo(bFlip ? a : b));
        bFlip = !bFlip;
    }
    DM_FreeMapScene(pScene);
}
BENCHMARK(BM_SceneMoveTo_OneTileShift)->ArgName("window")->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace
