// The tile pipeline (read, decode, parse, transform through the data
// manager) against the raw read of the same rows through the same SQLite
// library, side by side in each iteration; and the scene's moves over a
// plain map large enough for every window.
//
// The raw side runs exactly the row reads the pipeline runs for the
// application: an untimed load of every tile through the data manager
// records each statement that reads a tile's row (its text and the tile id
// bound to it, traced on every connection SQLite opens), and the raw side
// replays them in that order, one read transaction per database, touching
// the bytes of every column. Tables the pipeline knows to be empty, or does
// not read for the application, are not read on either side. Between two
// iterations an untimed raw read warms the allocator and the page cache
// back up after the unload.
//
// Counters of BM_Pipeline_*: raw_ms and pipe_ms (one pass over every tile of
// the map, the thread's CPU time), ratio (pipe_ms / raw_ms), raw_faults and
// pipe_faults (minor page faults of one pass), links (NDS links in the
// routing tiles), links/tile, blob_B/link (bytes of the rows read, per link),
// model_B/link (heap bytes that the loaded tiles hold, through the data
// manager, per link), read_B/link, parse_B/link and transform_B/link (the
// heap's growth in each step of the same load done step by step for every
// tile: the kit's rows, the NDS records, the model; a step that frees what
// an earlier one made shows it as a smaller or negative figure), and
// mallocs/link, reallocs/link and allocs/link (malloc and calloc calls,
// realloc calls, and both, of one load through the data manager; operator
// new counts as malloc).
//
// Environment: TAVRIN_BENCH_PLAIN_DENSITY sets the links per tile of the
// plain maps (default 400, e.g. 2000), TAVRIN_BENCH_PLAIN_TILES the tiles
// per side of the plain map that the pipeline loads (default 3).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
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
#include "MapEngine/DMTileSource.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "NDSReader/MALMapLoader.h"
#include "NDSReader/NDSTileImpl.h"
#include "bench/QuietStdout.h"
#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

// Heap accounting while g_bCounting (untimed loads only): the growth of the
// live heap in usable bytes, and the malloc (calloc, operator new) and
// realloc calls. The allocation functions replace glibc's and forward to
// its own; under a sanitizer, which replaces them itself, nothing is
// counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVRIN_BENCH_COUNTS_HEAP 0
#else
#define TAVRIN_BENCH_COUNTS_HEAP 1
#endif

namespace {
std::atomic<bool> g_bCounting{false};
std::atomic<long long> g_llLiveBytes{0};
std::atomic<long long> g_llMallocs{0};
std::atomic<long long> g_llReallocs{0};
}  // namespace

#if TAVRIN_BENCH_COUNTS_HEAP
namespace {
void CountNew(void* p)
{
    if (p != nullptr && g_bCounting.load(std::memory_order_relaxed))
    {
        g_llLiveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
        g_llMallocs.fetch_add(1, std::memory_order_relaxed);
    }
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t n);
void __libc_free(void* p);

void* malloc(std::size_t n)
{
    void* p = __libc_malloc(n);
    CountNew(p);
    return p;
}

void* calloc(std::size_t n, std::size_t size)
{
    void* p = __libc_calloc(n, size);
    CountNew(p);
    return p;
}

void* realloc(void* p, std::size_t n)
{
    if (!g_bCounting.load(std::memory_order_relaxed))
        return __libc_realloc(p, n);
    const long long llOld = p != nullptr ? static_cast<long long>(malloc_usable_size(p)) : 0;
    void* pNew = __libc_realloc(p, n);
    if (pNew != nullptr || n == 0)
    {
        const long long llNew = pNew != nullptr ? static_cast<long long>(malloc_usable_size(pNew)) : 0;
        g_llLiveBytes.fetch_add(llNew - llOld, std::memory_order_relaxed);
    }
    g_llReallocs.fetch_add(1, std::memory_order_relaxed);
    return pNew;
}

void free(void* p)
{
    if (p != nullptr && g_bCounting.load(std::memory_order_relaxed))
        g_llLiveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    __libc_free(p);
}
}  // extern "C"
#endif

namespace {

namespace fs = std::filesystem;

// The thread's CPU time, ms: the machine's other load does not count.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The thread's minor page faults so far.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The counted heap from Start to Stop.
struct HeapCount
{
    long long llBytes = 0;
    long long llMallocs = 0;
    long long llReallocs = 0;

    static void Start()
    {
        g_llLiveBytes = 0;
        g_llMallocs = 0;
        g_llReallocs = 0;
        g_bCounting = true;
    }
    static HeapCount Stop()
    {
        g_bCounting = false;
        return HeapCount{g_llLiveBytes.load(), g_llMallocs.load(), g_llReallocs.load()};
    }
};

const char* AppName(MAP_APPLICATION app)
{
    switch (app)
    {
    case MAP_APP_MM:
        return "MM";
    case MAP_APP_RC:
        return "RC";
    case MAP_APP_HP:
        return "HP";
    case MAP_APP_DISPLAY:
        return "DISPLAY";
    default:
        return "?";
    }
}

// A whole number from the environment variable, iDefault when unset or not
// a number.
int EnvCount(const char* szName, int iDefault)
{
    const char* szValue = std::getenv(szName);
    if (szValue == nullptr || *szValue == '\0')
        return iDefault;
    char* pEnd = nullptr;
    const long value = std::strtol(szValue, &pEnd, 10);
    return *pEnd == '\0' && value > 0 && value < 1000000 ? static_cast<int>(value) : iDefault;
}

int PlainDensity()
{
    return EnvCount("TAVRIN_BENCH_PLAIN_DENSITY", ndsgen::PLAIN_LINKS_PER_TILE);
}

// The maps: a named scenario, or the plain lattice of that size and
// density.
struct MapChoice
{
    std::string strScenario;
    int iPlainTiles = 0;
    int iDensity = 0;

    std::string Key() const
    {
        return iPlainTiles > 0 ? "plain-" + std::to_string(iPlainTiles) + "x" + std::to_string(iDensity) : strScenario;
    }
};

MapChoice Plain(int iTiles)
{
    return MapChoice{"plain", iTiles, PlainDensity()};
}

// A generated map in a temporary executable directory, with the ids of the
// tiles its tile tables hold, its link count and links per routing tile.
class BenchMap
{
public:
    explicit BenchMap(const MapChoice& choice)
    {
        ndsgen::MapPlan plan;
        std::string strError;
        if (choice.iPlainTiles > 0 && !ndsgen::CheckPlainScenario(choice.iPlainTiles, choice.iDensity, strError))
            throw std::runtime_error("plain map: " + strError);
        const int made = choice.iPlainTiles > 0 ? ndsgen::MakePlainScenario(choice.iPlainTiles, plan, choice.iDensity)
                                              : ndsgen::MakeScenario(choice.strScenario, plan);
        char szTemplate[] = "/tmp/tavrin-bench.XXXXXX";
        if (mkdtemp(szTemplate) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_strDir = szTemplate;
        if (made != 0 || ndsgen::WriteMap(plan, m_strDir + "/map", strError) != 0)
            throw std::runtime_error("cannot write map " + choice.Key() + ": " + strError);
        for (const auto& entry : plan.mapRoutingTiles)
            m_nLinks += entry.second.links.link.size();
        for (const auto& entry : fs::directory_iterator(m_strDir + "/map/PRODUCT/TAVRIN"))
            CollectTileIds(entry.path().string());
        m_dLinksPerTile = plan.mapRoutingTiles.empty()
                              ? 0.0
                              : static_cast<double>(m_nLinks) / static_cast<double>(plan.mapRoutingTiles.size());
    }
    ~BenchMap()
    {
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }

    const std::string& Dir() const { return m_strDir; }
    const std::set<int>& TileIds() const { return m_setTileIds; }
    std::size_t Links() const { return m_nLinks; }
    double LinksPerTile() const { return m_dLinksPerTile; }

private:
    // The ids of every tile table of one database file.
    void CollectTileIds(const std::string& strFile)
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
            sqlite3_stmt* pIds = nullptr;
            sqlite3_prepare_v2(pDb, ("SELECT id FROM " + name).c_str(), -1, &pIds, nullptr);
            while (sqlite3_step(pIds) == SQLITE_ROW)
                m_setTileIds.insert(sqlite3_column_int(pIds, 0));
            sqlite3_finalize(pIds);
        }
        sqlite3_close(pDb);
    }

    std::string m_strDir;
    std::set<int> m_setTileIds;
    std::size_t m_nLinks = 0;
    double m_dLinksPerTile = 0.0;
};

// The statements run on every SQLite connection while g_pTrace is set:
// each run of a statement that reads a tile's row by id (its text, its
// database file and the bound tile id), in order, and the texts of the
// others.
struct RowRead
{
    std::string strFile;
    std::string strSql;
    long long llTileId = 0;
};

struct StatementTrace
{
    std::vector<RowRead> vecReads;
    std::set<std::string> setOther;
};

StatementTrace* g_pTrace = nullptr;

int OnStatement(unsigned uiType, void* /*pContext*/, void* pStatement, void* pSql)
{
    if (uiType != SQLITE_TRACE_STMT || g_pTrace == nullptr)
        return 0;
    auto* pStmt = static_cast<sqlite3_stmt*>(pStatement);
    const std::string strSql = static_cast<const char*>(pSql);
    static const char kById[] = " WHERE id = ?";
    if (strSql.find(kById) == std::string::npos)
    {
        g_pTrace->setOther.insert(strSql);
        return 0;
    }
    RowRead read;
    const char* szFile = sqlite3_db_filename(sqlite3_db_handle(pStmt), "main");
    read.strFile = szFile != nullptr ? szFile : "";
    read.strSql = strSql;
    char* szExpanded = sqlite3_expanded_sql(pStmt);
    if (szExpanded != nullptr)
    {
        const char* szId = std::strstr(szExpanded, " WHERE id = ");
        if (szId != nullptr)
            read.llTileId = std::strtoll(szId + std::strlen(" WHERE id = "), nullptr, 10);
        sqlite3_free(szExpanded);
    }
    g_pTrace->vecReads.push_back(read);
    return 0;
}

// Every connection SQLite opens from now on reports its statements to
// OnStatement.
int TraceConnection(sqlite3* pDb, const char** /*pzError*/, const void* /*pApi*/)
{
    sqlite3_trace_v2(pDb, SQLITE_TRACE_STMT, &OnStatement, nullptr);
    return SQLITE_OK;
}

// The map the data manager has open; maps are written once per run.
// Throws std::runtime_error when the map cannot be written.
BenchMap& UseMap(const MapChoice& choice)
{
    static std::map<std::string, std::unique_ptr<BenchMap>> s_maps;
    static std::string s_strOpen;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&TraceConnection));
    std::unique_ptr<BenchMap>& pMap = s_maps[choice.Key()];
    if (!pMap)
        pMap = std::make_unique<BenchMap>(choice);
    if (s_strOpen != choice.Key())
    {
        DM_Destroy();
        SetExePath(pMap->Dir().c_str());
        GetSingleton4DataManager()->Initialize();
        s_strOpen = choice.Key();
    }
    return *pMap;
}

// The table a row-read statement reads ("SELECT ... FROM name WHERE ...").
std::string TableOf(const std::string& strSql)
{
    const std::size_t from = strSql.find(" FROM ");
    if (from == std::string::npos)
        return strSql;
    const std::size_t begin = from + 6;
    return strSql.substr(begin, strSql.find(' ', begin) - begin);
}

// The raw read: the recorded row reads replayed in order with the
// pipeline's statement texts on connections of its own, one read
// transaction per database around them; the bytes of every column are
// touched.
class RawReader
{
public:
    explicit RawReader(const std::vector<RowRead>& reads)
    {
        for (const RowRead& read : reads)
        {
            Db& db = m_mapDbs[read.strFile];
            if (db.pDb == nullptr)
            {
                sqlite3_open_v2(read.strFile.c_str(), &db.pDb, SQLITE_OPEN_READONLY, nullptr);
                sqlite3_prepare_v2(db.pDb, "BEGIN", -1, &db.pBegin, nullptr);
                sqlite3_prepare_v2(db.pDb, "COMMIT", -1, &db.pCommit, nullptr);
            }
            sqlite3_stmt*& pSelect = db.mapSelects[read.strSql];
            if (pSelect == nullptr)
                sqlite3_prepare_v2(db.pDb, read.strSql.c_str(), -1, &pSelect, nullptr);
            m_vecSteps.push_back(Step{pSelect, read.llTileId});
        }
    }
    ~RawReader()
    {
        for (auto& entry : m_mapDbs)
        {
            for (auto& select : entry.second.mapSelects)
                sqlite3_finalize(select.second);
            sqlite3_finalize(entry.second.pBegin);
            sqlite3_finalize(entry.second.pCommit);
            sqlite3_close(entry.second.pDb);
        }
    }
    RawReader(const RawReader&) = delete;
    RawReader& operator=(const RawReader&) = delete;

    // Runs every recorded read; returns the bytes read.
    std::size_t ReadAll()
    {
        std::size_t nBytes = 0;
        unsigned uiCheck = 0;
        for (auto& entry : m_mapDbs)
        {
            sqlite3_step(entry.second.pBegin);
            sqlite3_reset(entry.second.pBegin);
        }
        for (const Step& step : m_vecSteps)
        {
            sqlite3_bind_int64(step.pSelect, 1, step.llTileId);
            while (sqlite3_step(step.pSelect) == SQLITE_ROW)
            {
                for (int c = 0; c < sqlite3_column_count(step.pSelect); ++c)
                {
                    const auto* pBytes = static_cast<const unsigned char*>(sqlite3_column_blob(step.pSelect, c));
                    const int n = sqlite3_column_bytes(step.pSelect, c);
                    if (pBytes != nullptr && n > 0)
                        uiCheck += pBytes[0] + pBytes[n - 1];
                    nBytes += static_cast<std::size_t>(n);
                }
            }
            sqlite3_reset(step.pSelect);
        }
        for (auto& entry : m_mapDbs)
        {
            sqlite3_step(entry.second.pCommit);
            sqlite3_reset(entry.second.pCommit);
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
        std::map<std::string, sqlite3_stmt*> mapSelects;
    };
    struct Step
    {
        sqlite3_stmt* pSelect;
        long long llTileId;
    };
    std::map<std::string, Db> m_mapDbs;
    std::vector<Step> m_vecSteps;
};

// Standard error, once per map and application: the tables the pipeline
// reads by tile id (rows asked for) and the other statements it runs.
void ReportTables(const std::string& strMap, MAP_APPLICATION app, const StatementTrace& trace)
{
    static std::set<std::string> s_setReported;
    if (!s_setReported.insert(strMap + AppName(app)).second)
        return;
    std::map<std::string, int> tables;
    for (const RowRead& read : trace.vecReads)
        ++tables[fs::path(read.strFile).filename().string() + ":" + TableOf(read.strSql)];
    std::string strLine = "pipeline " + strMap + " " + AppName(app) + " reads";
    for (const auto& table : tables)
        strLine += " " + table.first + " x" + std::to_string(table.second);
    if (tables.empty())
        strLine += " nothing";
    strLine += "; " + std::to_string(trace.setOther.size()) + " other statement texts";
    std::fprintf(stderr, "%s\n", strLine.c_str());
}

// The heap's growth in each step of the pipeline, every tile read, then
// parsed, then transformed, through a loader of its own (a first untimed
// pass fills its connections' caches).
struct StepBytes
{
    long long llRead = 0;
    long long llParse = 0;
    long long llTransform = 0;
};

StepBytes MeasureSteps(const BenchMap& map, MAP_APPLICATION app)
{
    MALMapLoader loader;
    loader.Initailize(map.Dir() + "/map/ROOT.NDS");
    StepBytes bytes;
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool bCount = pass == 1;
        std::vector<std::unique_ptr<METile>> tiles;
        for (int iTileId : map.TileIds())
            tiles.push_back(std::make_unique<METile>(new NDSTileImpl(iTileId)));
        if (bCount)
            HeapCount::Start();
        {
            MALMapLoader::ReadBatch batch(loader);
            for (auto& pTile : tiles)
                loader.LoadTile(pTile.get(), app);
        }
        if (bCount)
        {
            bytes.llRead = HeapCount::Stop().llBytes;
            HeapCount::Start();
        }
        for (auto& pTile : tiles)
            pTile->GetTileImpl()->Parse(app);
        if (bCount)
        {
            bytes.llParse = HeapCount::Stop().llBytes;
            HeapCount::Start();
        }
        for (auto& pTile : tiles)
            pTile->Transform(app);
        if (bCount)
            bytes.llTransform = HeapCount::Stop().llBytes;
    }
    return bytes;
}

// Every tile of the map through the data manager for the application,
// interleaved with the raw read of the same rows.
void RunPipeline(benchmark::State& state, const MapChoice& choice, MAP_APPLICATION app)
{
    BenchMap* pMap = nullptr;
    try
    {
        pMap = &UseMap(choice);
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
        return;
    }
    const BenchMap& map = *pMap;
    DMDataManager* pDm = GetSingleton4DataManager();

    // An untimed load that records the pipeline's row reads (and fills its
    // connections' caches and statements).
    StatementTrace trace;
    {
        std::map<int, METileStub*> stubs;
        g_pTrace = &trace;
        pDm->LoadTiles(app, map.TileIds(), stubs);
        g_pTrace = nullptr;
        pDm->UnloadTiles(app, stubs);
    }
    ReportTables(choice.Key(), app, trace);
    RawReader raw(trace.vecReads);
    const std::size_t nBlobBytes = raw.ReadAll();

    // One counted load: the bytes the loaded tiles hold and the calls.
    HeapCount held;
    {
        std::map<int, METileStub*> stubs;
        HeapCount::Start();
        pDm->LoadTiles(app, map.TileIds(), stubs);
        held = HeapCount::Stop();
        pDm->UnloadTiles(app, stubs);
    }
    const StepBytes steps = MeasureSteps(map, app);

    double dRawMs = 0.0;
    double dPipeMs = 0.0;
    long lRawFaults = 0;
    long lPipeFaults = 0;
    raw.ReadAll();
    for (auto _ : state)
    {
        const long f0 = MinorFaults();
        const double t0 = CpuMs();
        raw.ReadAll();
        const double t1 = CpuMs();
        const long f1 = MinorFaults();
        std::map<int, METileStub*> stubs;
        pDm->LoadTiles(app, map.TileIds(), stubs);
        const double t2 = CpuMs();
        const long f2 = MinorFaults();
        pDm->UnloadTiles(app, stubs);
        // Untimed: the raw side reads once after the unload, so that its
        // timed read finds the allocator and the page cache as warm as the
        // pipeline's load finds them after its raw read.
        raw.ReadAll();

        dRawMs += t1 - t0;
        dPipeMs += t2 - t1;
        lRawFaults += f1 - f0;
        lPipeFaults += f2 - f1;
    }
    const double n = static_cast<double>(state.iterations());
    const double links = static_cast<double>(map.Links());
    state.counters["raw_ms"] = dRawMs / n;
    state.counters["pipe_ms"] = dPipeMs / n;
    state.counters["ratio"] = dRawMs > 0.0 ? dPipeMs / dRawMs : 0.0;
    state.counters["raw_faults"] = static_cast<double>(lRawFaults) / n;
    state.counters["pipe_faults"] = static_cast<double>(lPipeFaults) / n;
    state.counters["links"] = links;
    state.counters["links/tile"] = map.LinksPerTile();
    state.counters["blob_B/link"] = static_cast<double>(nBlobBytes) / links;
#if TAVRIN_BENCH_COUNTS_HEAP
    state.counters["model_B/link"] = static_cast<double>(held.llBytes) / links;
    state.counters["read_B/link"] = static_cast<double>(steps.llRead) / links;
    state.counters["parse_B/link"] = static_cast<double>(steps.llParse) / links;
    state.counters["transform_B/link"] = static_cast<double>(steps.llTransform) / links;
    state.counters["mallocs/link"] = static_cast<double>(held.llMallocs) / links;
    state.counters["reallocs/link"] = static_cast<double>(held.llReallocs) / links;
    state.counters["allocs/link"] = static_cast<double>(held.llMallocs + held.llReallocs) / links;
#else
    (void)held;
    (void)steps;
#endif
}

void BM_Pipeline_Full(benchmark::State& state)
{
    RunPipeline(state, MapChoice{"full", 0, 0}, static_cast<MAP_APPLICATION>(state.range(0)));
}
void BM_Pipeline_Plain(benchmark::State& state)
{
    RunPipeline(state, Plain(EnvCount("TAVRIN_BENCH_PLAIN_TILES", ndsgen::PLAIN_TILES_PER_SIDE)),
                static_cast<MAP_APPLICATION>(state.range(0)));
}
void Applications(benchmark::internal::Benchmark* b)
{
    b->ArgName("app");
    for (MAP_APPLICATION app : {MAP_APP_MM, MAP_APP_DISPLAY, MAP_APP_RC, MAP_APP_HP})
        b->Arg(app);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Pipeline_Full)->Apply(Applications);
BENCHMARK(BM_Pipeline_Plain)->Apply(Applications);

// Scenes. One level-13 tile in degrees.
const double kTileDeg = GetTileWidth(13);

CMPoint TileCentreDeg(int col, int row)
{
    double dLon = 0.0;
    double dLat = 0.0;
    ndsgen::GridPoint(116.3, 39.9, col, row, 0.5, 0.5, dLon, dLat);
    return CMPoint(dLon, dLat);
}

// A move inside the tile the window already centres on: nothing to load.
void BM_SceneMoveTo_SameTile(benchmark::State& state)
{
    UseMap(MapChoice{"grid", 0, 0});
    DMMapScene* pScene = DM_AllocMapScene(MAP_APP_MM, 13, CMSize(2 * kTileDeg, 2 * kTileDeg));
    const CMPoint centre = TileCentreDeg(2, 2);
    {
        benchdemo::QuietStdout quiet;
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

// The data manager as a scene's tile source, with the thread's CPU time
// spent taking tiles (loading) and giving them back (unloading).
class TimedSource : public DMTileSource
{
public:
    explicit TimedSource(DMTileSource& source) : m_source(source) {}

    int LoadTiles(MAP_APPLICATION app, const std::set<int>& ids, std::map<int, METileStub*>& out) override
    {
        const double t0 = CpuMs();
        const int result = m_source.LoadTiles(app, ids, out);
        m_dLoadMs += CpuMs() - t0;
        return result;
    }
    int LoadAdditionalData(MAP_APPLICATION app, std::map<int, METile*>& tiles) override
    {
        const double t0 = CpuMs();
        const int result = m_source.LoadAdditionalData(app, tiles);
        m_dLoadMs += CpuMs() - t0;
        return result;
    }
    int UnloadTiles(MAP_APPLICATION app, std::map<int, METileStub*>& stubs) override
    {
        const double t0 = CpuMs();
        const int result = m_source.UnloadTiles(app, stubs);
        m_dUnloadMs += CpuMs() - t0;
        return result;
    }

    double LoadMs() const { return m_dLoadMs; }
    double UnloadMs() const { return m_dUnloadMs; }
    void Clear() { m_dLoadMs = m_dUnloadMs = 0.0; }

private:
    DMTileSource& m_source;
    double m_dLoadMs = 0.0;
    double m_dUnloadMs = 0.0;
};

// The plain map of the shift benchmarks: room for a 9 x 9 window and its
// moves with tiles to spare on every side.
constexpr int kShiftMapTiles = 13;

// One-tile shifts of a window of state.range(0) x state.range(0) tiles for
// the application state.range(1), round a square inside the plain map
// (east, north, west, south): each move loads a column or a row of tiles
// and drops one, and every window lies inside the map. Time: the thread's
// CPU time of one move; load_ms and unload_ms the part spent in the tile
// source taking and giving back stubs (every window tile gets a new stub,
// the tiles that stay are shared), other_ms the rest (the scene's tables),
// other_pct its share.
void BM_SceneMoveTo_OneTileShift(benchmark::State& state)
{
    BenchMap* pMap = nullptr;
    try
    {
        pMap = &UseMap(Plain(kShiftMapTiles));
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
        return;
    }
    const int iTiles = static_cast<int>(state.range(0));
    const auto app = static_cast<MAP_APPLICATION>(state.range(1));
    const double dExtent = (iTiles - 1) * kTileDeg;
    TimedSource source(*GetSingleton4DataManager());
    auto pScene = std::make_unique<DMMapScene>(app, 13, CMSize(dExtent, dExtent), &source);
    const int iFirst = kShiftMapTiles / 2 - 1;
    const CMPoint corners[4] = {TileCentreDeg(iFirst, iFirst), TileCentreDeg(iFirst + 1, iFirst),
                                TileCentreDeg(iFirst + 1, iFirst + 1), TileCentreDeg(iFirst, iFirst + 1)};
    benchdemo::QuietStdout quiet;
    pScene->MoveTo(corners[0]);
    // A lap first: every tile the moves touch has been read once.
    for (int i = 1; i <= 4; ++i)
        pScene->MoveTo(corners[i % 4]);
    source.Clear();
    std::size_t nWindowTiles = pScene->GetTiles().size();
    double dTotalMs = 0.0;
    int iCorner = 0;
    for (auto _ : state)
    {
        iCorner = (iCorner + 1) % 4;
        const double t0 = CpuMs();
        benchmark::DoNotOptimize(pScene->MoveTo(corners[iCorner]));
        const double dMs = CpuMs() - t0;
        dTotalMs += dMs;
        state.SetIterationTime(dMs / 1e3);
        nWindowTiles = std::min(nWindowTiles, pScene->GetTiles().size());
    }
    const double n = static_cast<double>(state.iterations());
    const double dOtherMs = dTotalMs - source.LoadMs() - source.UnloadMs();
    state.counters["load_ms"] = source.LoadMs() / n;
    state.counters["unload_ms"] = source.UnloadMs() / n;
    state.counters["other_ms"] = dOtherMs / n;
    state.counters["other_pct"] = dTotalMs > 0.0 ? 100.0 * dOtherMs / dTotalMs : 0.0;
    // The fewest tiles a window held: iTiles * iTiles when every move
    // stayed inside the map.
    state.counters["window_tiles"] = static_cast<double>(nWindowTiles);
    state.counters["links/tile"] = pMap->LinksPerTile();
    pScene.reset();
}
BENCHMARK(BM_SceneMoveTo_OneTileShift)
    ->ArgNames({"window", "app"})
    ->Args({3, MAP_APP_MM})
    ->Args({5, MAP_APP_HP})
    ->Args({9, MAP_APP_MM})
    ->Args({9, MAP_APP_HP})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
