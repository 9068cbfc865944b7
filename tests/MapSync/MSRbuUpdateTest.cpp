/*
 * Applies RBU differences to small SQLite files in a temporary folder and checks the return code,
 * the table's rows and the results handed to the registered callback. A fixture writes an old and
 * a new routing database, derives the difference between them and registers a recorder, so a test
 * starts with an update ready to apply and no results. Further tests feed broken or special files,
 * run a reader beside the updates, leave journal files behind and stop an update part way to see
 * it continue. The callback and the readers' hold-off are set through free functions without a
 * handle, so whoever sets one with a pointer to a local object has to clear it before that object
 * goes.
 */
#include "MapSync/MSInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <unistd.h>
#include <string>
#include <vector>

#include "MapSync/MSRbuApply.h"
#include "MapSync/sqlite3rbu.h"
#include "NDSReader/kit/datascript/SqlDatabase.h"
#include "tests/MapSync/MapSyncFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace testsupport;
using mapsynctest::LeaveStaleWal;
using mapsynctest::Leftovers;
using mapsynctest::SuspendRbu;

// An update that went through returns 101, not 0. The calls that do nothing return 0, so 0 must
// not be read as a finished update.
const int kDone = 101;      // SQLITE_DONE
const int kCantOpen = 14;   // SQLITE_CANTOPEN
const int kNotADb = 26;     // SQLITE_NOTADB
const char* const kTable = "routingTileTable";
const char* const kSchema = "CREATE TABLE routingTileTable(id INTEGER PRIMARY KEY, data BLOB);";

// Both vectors grow together: entry i of contexts is the pointer that came with entry i of
// results. The pointer is kept to show that the registered context comes back unchanged.
struct Received
{
    std::vector<CBP_MAP_AIR_UPDATE> results;
    std::vector<void*> contexts;
};

// The context has to point to a living Received for as long as this function is registered,
// because the cast cannot check it.
void Record(void* pContext, const CBP_MAP_AIR_UPDATE& stResult)
{
    Received* pReceived = static_cast<Received*>(pContext);
    pReceived->results.push_back(stResult);
    pReceived->contexts.push_back(pContext);
}

// An old and a new routing database and the RBU difference between them.
class MSRbuUpdateTest : public ::testing::Test
{
protected:
    // The two databases differ in all three ways a row can: 557378045 is changed from 0102 to
    // AABB, 557378046 is deleted and 557378047 is inserted. One difference therefore covers
    // update, delete and insert.
    void SetUp() override
    {
        ExecSql(m_strTarget, std::string(kSchema) +
                                 "INSERT INTO routingTileTable VALUES(557378045, x'0102'), (557378046, x'0304');");
        ExecSql(m_strNew, std::string(kSchema) +
                              "INSERT INTO routingTileTable VALUES(557378045, x'AABB'), (557378047, x'0506');");
        // The difference must name the table. An update without data tables also completes with
        // 101, so a test on an empty difference would say little about applying rows.
        const std::string diff = MakeRbuDiff(m_strTarget, m_strNew, m_strRbu);
        ASSERT_NE(std::string::npos, diff.find("data_routingTileTable")) << diff;
        // Taken before any update runs; the failure tests compare against this dump to show that
        // the target kept its rows.
        m_strBefore = DumpTable(m_strTarget, kTable);
        MS_RCF_MapAirUpdate(&Record, &m_received);
    }
    // The registered context is a member of the fixture, which is destroyed after the test, so the
    // registration has to go first.
    void TearDown() override { MS_RCF_MapAirUpdate(nullptr, nullptr); }

    // The folder is declared before the paths because their initialisers use it, and members are
    // initialised in the order of their declaration.
    TempDir m_dir;
    std::string m_strTarget = m_dir / "ROUTING.NDS";
    std::string m_strNew = m_dir / "new_ROUTING.NDS";
    std::string m_strRbu = m_dir / "routing.rbu";
    std::string m_strBefore;
    Received m_received;
};

TEST_F(MSRbuUpdateTest, PartialUpdateAppliesWholeAndReportsKindOne)
{
    // The partial update reports kind 1 and the incremental one, in the next test, kind 2. In
    // both, nNotCompleted is 0 when the update went through and 1 when it did not.
    EXPECT_EQ(kDone, MS_PartialUpdate(m_strTarget, m_strRbu, m_dir / "state.db"));
    EXPECT_EQ(DumpTable(m_strNew, kTable), DumpTable(m_strTarget, kTable));
    ASSERT_EQ(1u, m_received.results.size());
    EXPECT_EQ(1, m_received.results[0].nUpdateKind);
    EXPECT_EQ(3, m_received.results[0].nStage);
    EXPECT_EQ(0, m_received.results[0].nNotCompleted);
    EXPECT_EQ(&m_received, m_received.contexts[0]);
    // DumpTable compares the one table; sqldiff compares the databases and prints the statements
    // that would turn one into the other, so empty output means they hold the same.
    EXPECT_EQ("", ReadCommandOutput("sqldiff '" + m_strTarget + "' '" + m_strNew + "'"));
}

TEST_F(MSRbuUpdateTest, SecondApplicationWithTheSameStateChangesNothing)
{
    // Both calls name the same state file, which is what lets the second one know that the work is
    // done. Applied from scratch again, the insert of 557378047 would meet the row that is already
    // there.
    ASSERT_EQ(kDone, MS_IncrementalUpdate(m_strTarget, m_strRbu, m_dir / "state.db"));
    const std::string after = DumpTable(m_strTarget, kTable);
    EXPECT_EQ(kDone, MS_IncrementalUpdate(m_strTarget, m_strRbu, m_dir / "state.db"));
    EXPECT_EQ(after, DumpTable(m_strTarget, kTable));
    // The second call also reports a completed update, although it changed no row, so a listener
    // gets one result per call and not per change.
    ASSERT_EQ(2u, m_received.results.size());
    for (const auto& r : m_received.results)
    {
        EXPECT_EQ(2, r.nUpdateKind);
        EXPECT_EQ(0, r.nNotCompleted);
    }
}

TEST_F(MSRbuUpdateTest, FailuresLeaveTheTargetUnchangedAndReportNotDone)
{
    std::ofstream(m_dir / "garbage.rbu") << "this is not an SQLite database, just some text";
    // Each case has a state path of its own, so that nothing an earlier case may have written can
    // influence a later one.
    struct Case
    {
        const char* name;
        std::string rbu;
        std::string state;
    } cases[] = {
        {"state folder missing", m_strRbu, m_dir / "absent/state.db"},
        {"corrupt difference database", m_dir / "garbage.rbu", m_dir / "state_garbage.db"},
        {"difference database missing", m_dir / "absent.rbu", m_dir / "state_absent.db"},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so the count of one below means one result for this call, failed
        // or not.
        m_received.results.clear();
        const int rc = MS_PartialUpdate(m_strTarget, c.rbu, c.state);
        EXPECT_NE(kDone, rc) << c.name;
        EXPECT_EQ(m_strBefore, DumpTable(m_strTarget, kTable)) << c.name;
        ASSERT_EQ(1u, m_received.results.size()) << c.name;
        EXPECT_EQ(1, m_received.results[0].nNotCompleted) << c.name;
    }
    // A missing difference database is not created as a side effect.
    EXPECT_NE(0, access((m_dir / "absent.rbu").c_str(), F_OK));
}

TEST_F(MSRbuUpdateTest, FullUpdateAndDownloadDoNothing)
{
    // The return value 0 differs from 101, and the callback stays silent: a caller waiting for a
    // result after these two calls would wait in vain.
    EXPECT_EQ(0, MS_FullUpdate(m_strTarget, m_strRbu));
    EXPECT_EQ(0, MS_Download(RBU_DOWNLOAD_INFO()));
    EXPECT_TRUE(m_received.results.empty());
    EXPECT_EQ(m_strBefore, DumpTable(m_strTarget, kTable));
}

TEST_F(MSRbuUpdateTest, LaterRegistrationReplacesTheEarlierAndNoneIsFine)
{
    Received other;
    // There is one registration, not a list: after this call the fixture's own recorder gets
    // nothing, and the result goes to the new context alone.
    MS_RCF_MapAirUpdate(&Record, &other);
    EXPECT_EQ(kDone, MS_PartialUpdate(m_strTarget, m_strRbu, m_dir / "state.db"));
    EXPECT_TRUE(m_received.results.empty());
    EXPECT_EQ(1u, other.results.size());

    // Clears the pointer to the local recorder and at the same time sets up the second half of the
    // test: without a callback an update still returns 101.
    MS_RCF_MapAirUpdate(nullptr, nullptr);
    EXPECT_EQ(kDone, MS_PartialUpdate(m_strTarget, m_strRbu, m_dir / "state.db"));
}

// SQLite would take an empty file for an empty database and "apply" it;
// whatever lacks the SQLite header is refused before SQLite sees it.
TEST_F(MSRbuUpdateTest, UpdateFilesThatAreNoSQLiteDatabaseAreRefusedWithALogLine)
{
    // Three ways to lack the header: no bytes at all, long enough but other text, and a correct
    // beginning that stops too early. "SQLite format" has 13 characters, while SQLite's header
    // string takes 16 bytes.
    const std::string files[] = {
        m_dir.WriteFile("empty.rbu", ""),
        m_dir.WriteFile("text.rbu", "this is not an SQLite database, just some text"),
        m_dir.WriteFile("short.rbu", "SQLite format"),
    };
    for (const std::string& strRbu : files)
    {
        m_received.results.clear();
        const std::string strState = strRbu + ".state";
        // A new capture in each round, so that exactly one line per refused file can be demanded,
        // and that line must name the file.
        LogCapture log;
        EXPECT_EQ(kNotADb, MS_PartialUpdate(m_strTarget, strRbu, strState)) << strRbu;
        EXPECT_EQ(m_strBefore, DumpTable(m_strTarget, kTable)) << strRbu;
        ASSERT_EQ(1u, m_received.results.size()) << strRbu;
        EXPECT_EQ(1, m_received.results[0].nNotCompleted) << strRbu;
        ASSERT_EQ(1u, log.Messages().size()) << log.Joined();
        EXPECT_NE(std::string::npos, log.Messages()[0].find(strRbu)) << log.Messages()[0];
        // The refusal comes before the state database is opened; a state file left here would show
        // that the order of these steps had changed.
        EXPECT_FALSE(std::filesystem::exists(strState)) << strRbu;
    }
}

TEST_F(MSRbuUpdateTest, SQLiteUpdateWithoutDataTablesIsAnEmptyUpdateThatCompletes)
{
    const std::string strRbu = m_dir / "nothing.rbu";
    // Setting the user version makes SQLite write its header, so the file is a real database
    // without tables. Without a write it would stay empty and be refused like the empty file in
    // the test before.
    ExecSql(strRbu, "PRAGMA user_version = 7;");
    EXPECT_EQ(kDone, MS_IncrementalUpdate(m_strTarget, strRbu, m_dir / "nothing.state"));
    EXPECT_EQ(m_strBefore, DumpTable(m_strTarget, kTable));
    ASSERT_EQ(1u, m_received.results.size());
    EXPECT_EQ(0, m_received.results[0].nNotCompleted);
}

// A FIFO blocks whoever opens it until a writer comes: neither the update,
// nor the target, nor the state is opened unless it is a regular file.
TEST_F(MSRbuUpdateTest, SpecialFilesAreNeverOpened)
{
    // The FIFO has no writer, so opening it for reading in the ordinary way would block. It takes
    // the place of the update, the target and the state in turn, the other two paths being
    // ordinary ones.
    ScopedFifo fifo(m_dir / "fifo");
    ASSERT_TRUE(fifo.IsMade());
    struct Case
    {
        const char* name;
        std::string target;
        std::string rbu;
        std::string state;
    } cases[] = {
        {"update", m_strTarget, fifo.Path(), m_dir / "state.db"},
        {"target", fifo.Path(), m_strRbu, m_dir / "state.db"},
        {"state", m_strTarget, m_strRbu, fifo.Path()},
    };
    for (const Case& c : cases)
    {
        m_received.results.clear();
        int rc = 0;
        // The call runs under a time limit, and the last argument is the way out: it lets go of a
        // call stuck on the FIFO, so a regression shows as a failed check instead of a test run
        // that hangs.
        EXPECT_TRUE(FinishesWithin(
            std::chrono::seconds(10), [&] { rc = MS_PartialUpdate(c.target, c.rbu, c.state); },
            [&] { fifo.ReleaseReaders(); }))
            << c.name << " blocked";
        EXPECT_EQ(kCantOpen, rc) << c.name;
        EXPECT_EQ(m_strBefore, DumpTable(m_strTarget, kTable)) << c.name;
        ASSERT_EQ(1u, m_received.results.size()) << c.name;
        EXPECT_EQ(1, m_received.results[0].nNotCompleted) << c.name;
    }
}

// The map reader keeps its connections open and reads in short transactions
// under the data manager's lock; the readers' hold-off takes that lock. An
// update moved into place while a read runs, or read while it is in place as
// the "-wal", jammed the building block for good ("cannot update wal mode
// database", the "-wal" and "-shm" left beside it).
TEST_F(MSRbuUpdateTest, UpdatesBesideAReaderNeverJamTheBuildingBlock)
{
    // The difference in the opposite direction. Applied in turn with m_strRbu it takes the table
    // to the new rows and back, so many updates can run on one target.
    const std::string strBack = m_dir / "back.rbu";
    MakeRbuDiff(m_strNew, m_strTarget, strBack);
    std::mutex mtxReaders;
    // The hold-off is a plain function pointer, so the lambda captures nothing and gets the mutex
    // through the context. The work runs while the lock is held, which keeps it out of the
    // reader's transactions.
    MS_RCF_ReadersHoldOff(
        [](void* pContext, void (*pWork)(void*), void* pWorkContext) {
            std::lock_guard<std::mutex> hold(*static_cast<std::mutex*>(pContext));
            pWork(pWorkContext);
        },
        &mtxReaders);
    std::atomic<bool> bStop{false};
    std::atomic<int> nReads{0};
    std::atomic<int> nReadFailures{0};
    std::thread reader([&] {
        // One connection is opened and kept for the whole run, as the map reader does; opening a
        // new one per read would not meet the situation under test.
        datascript::SqlDatabase db;
        db.open(m_strTarget, datascript::DB_ACCESS_READONLY);
        while (!bStop)
        {
            // Taken anew in each pass and released at its end, so that an update waiting in the
            // hold-off gets its turn between two reads.
            std::lock_guard<std::mutex> read(mtxReaders);
            try
            {
                db.beginRead();
                if (!db.hasTable(kTable))
                    ++nReadFailures;
                db.endRead();
            }
            catch (const std::exception&)
            {
                // The transaction is ended on the failure path too; left open, it would outlast
                // the lock and stand in the way of the next update.
                db.endRead();
                ++nReadFailures;
            }
            ++nReads;
        }
    });
    // The updates start once the reader reads (on a loaded machine the
    // thread can start late, and the updates would all run before it).
    const auto tStarted = std::chrono::steady_clock::now();
    // The wait gives up after ten seconds, so a reader that never starts does not hang the test;
    // the check that nReads is above 0 reports it afterwards.
    while (nReads == 0 && std::chrono::steady_clock::now() - tStarted < std::chrono::seconds(10))
        std::this_thread::yield();
    int nDone = 0;
    // An even number on purpose: even rounds apply the forward difference and odd ones the way
    // back, so after rounds 0 to 39 the table is as it was at the start.
    const int kUpdates = 40;
    for (int i = 0; i < kUpdates; ++i)
    {
        const std::string strRbu = i % 2 == 0 ? m_strRbu : strBack;
        // Each round uses a new state file. With one shared file, a later round could be taken for
        // an update already applied and do nothing. The comparison adds 1 for each completed
        // update.
        nDone += MS_IncrementalUpdate(m_strTarget, strRbu, m_dir / ("state" + std::to_string(i) + ".db")) == kDone;
    }
    // The reader must have ended before the checks, so that its connection plays no part in what
    // is found beside the database, and before the objects it refers to go out of scope.
    bStop = true;
    reader.join();
    // The registered context is the local mutex, so the hold-off is removed before the function
    // returns.
    MS_RCF_ReadersHoldOff(nullptr, nullptr);
    EXPECT_EQ(kUpdates, nDone);
    EXPECT_GT(nReads.load(), 0);
    EXPECT_EQ(0, nReadFailures.load());
    EXPECT_EQ("", Leftovers(m_strTarget));
    EXPECT_EQ(m_strBefore, DumpTable(m_strTarget, kTable));
    EXPECT_EQ("ok", QueryRows(m_strTarget, "PRAGMA integrity_check")[0][0]);
}

// Writing the update into the "-oal" needs no hold-off; moving it into place
// and writing it into the database run inside it, and leave nothing behind.
TEST_F(MSRbuUpdateTest, OnlyTheMoveIntoPlaceRunsUnderTheHoldOff)
{
    // Filled in from inside the hold-off: what lay beside the target when the work was about to
    // start and what was left when it returned.
    struct Seen
    {
        int nCalls = 0;
        std::string strBefore;
        std::string strAfter;
        std::string strTarget;
    } seen;
    seen.strTarget = m_strTarget;
    MS_RCF_ReadersHoldOff(
        [](void* pContext, void (*pWork)(void*), void* pWorkContext) {
            Seen* pSeen = static_cast<Seen*>(pContext);
            ++pSeen->nCalls;
            // At this point the update is written completely into the "-oal" but not yet moved, so
            // readers were held off for none of that writing.
            pSeen->strBefore = Leftovers(pSeen->strTarget);
            pWork(pWorkContext);
            pSeen->strAfter = Leftovers(pSeen->strTarget);
        },
        &seen);
    EXPECT_EQ(kDone, MS_IncrementalUpdate(m_strTarget, m_strRbu, m_dir / "state.db"));
    // Applied already: nothing is moved.
    EXPECT_EQ(kDone, MS_IncrementalUpdate(m_strTarget, m_strRbu, m_dir / "state.db"));
    MS_RCF_ReadersHoldOff(nullptr, nullptr);
    // Two updates ran but one hold-off was taken: the second found its state complete and did not
    // stop the readers for nothing.
    EXPECT_EQ(1, seen.nCalls);
    EXPECT_EQ("-oal", seen.strBefore);
    EXPECT_EQ("", seen.strAfter);
    EXPECT_EQ(DumpTable(m_strNew, kTable), DumpTable(m_strTarget, kTable));
}

// What fails for good is told from what may pass by RBU's result and text;
// a failed update leaves neither its "-oal" nor its state behind, and the
// target as it was.
TEST_F(MSRbuUpdateTest, FailuresAreToldApartAndLeaveNothingBehind)
{
    // Added for the case of a NULL in a NOT NULL column, since routingTileTable itself allows NULL
    // in data.
    ExecSql(m_strTarget, "CREATE TABLE strictTable(id INTEGER PRIMARY KEY, data BLOB NOT NULL);");
    const std::string strBefore = DumpTable(m_strTarget, kTable);
    // Writes an update database by hand. In RBU's format a table data_X carries the rows for table
    // X, and 0 in rbu_control marks a row to insert.
    auto Rbu = [&](const std::string& strName, const std::string& strSql) {
        const std::string strRbu = m_dir / strName;
        ExecSql(strRbu, strSql);
        return strRbu;
    };
    // The first three fail because of what the update holds against this target: payload is no
    // column of it, NULL breaks the constraint, and 557378045 is there already. Trying again
    // cannot help. A missing folder can be created later, so that failure is not lasting.
    struct Case
    {
        const char* name;
        std::string rbu;
        std::string state;
        bool lasting;
    } cases[] = {
        {"wrong column",
         Rbu("column.rbu", "CREATE TABLE data_routingTileTable(id, payload, rbu_control);"
                           "INSERT INTO data_routingTileTable VALUES(557378050, x'01', 0);"),
         m_dir / "s1.db", true},
        {"NULL into NOT NULL",
         Rbu("null.rbu", "CREATE TABLE data_strictTable(id, data, rbu_control);"
                         "INSERT INTO data_strictTable VALUES(5, NULL, 0);"),
         m_dir / "s2.db", true},
        {"row inserted twice",
         Rbu("twice.rbu", "CREATE TABLE data_routingTileTable(id, data, rbu_control);"
                          "INSERT INTO data_routingTileTable VALUES(557378045, x'01', 0);"),
         m_dir / "s3.db", true},
        {"state folder missing", m_strRbu, m_dir / "absent/state.db", false},
    };
    for (const Case& c : cases)
    {
        std::string strError;
        // The code and the text are both handed on to the classification, because one SQLite
        // result can stand for failures of either sort.
        const int rc = MS_ApplyRbuUpdate(2, m_strTarget, c.rbu, c.state, strError);
        EXPECT_NE(kDone, rc) << c.name;
        EXPECT_EQ(c.lasting, MS_IsLastingRbuFailure(rc, strError)) << c.name << ": " << rc << " " << strError;
        EXPECT_EQ("", Leftovers(m_strTarget)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(c.state)) << c.name;
        EXPECT_EQ(strBefore, DumpTable(m_strTarget, kTable)) << c.name;
    }
    // A "-wal" that a reader reads through (what a reader that came upon an
    // update in place did) may go away: it is put right at start-up.
    LeaveStaleWal(m_strTarget, "UPDATE routingTileTable SET data = x'0102' WHERE id = 557378045;", true);
    datascript::SqlDatabase reader;
    reader.open(m_strTarget, datascript::DB_ACCESS_READONLY);
    // The read transaction stays open across the update below, so the "-wal" is in use and cannot
    // be cleared away. Once the reader ends, the same update could go through, hence no lasting
    // failure.
    reader.beginRead();
    EXPECT_TRUE(reader.hasTable(kTable));
    std::string strError;
    const int rc = MS_ApplyRbuUpdate(2, m_strTarget, m_strRbu, m_dir / "s5.db", strError);
    reader.endRead();
    EXPECT_NE(kDone, rc);
    EXPECT_FALSE(MS_IsLastingRbuFailure(rc, strError)) << rc << " " << strError;
    // SQLite's generic result with the text of a building block in WAL mode.
    EXPECT_FALSE(MS_IsLastingRbuFailure(1, "cannot update wal mode database"));
    // 5 is SQLite's result for a busy database and 13 the one for a full disk. Locks are released
    // and space can be freed, so neither may condemn an update.
    EXPECT_FALSE(MS_IsLastingRbuFailure(5, "database modified during rbu update"));
    EXPECT_FALSE(MS_IsLastingRbuFailure(13, "database or disk is full"));
}

// A "-wal" with committed data and no state to continue it is written into
// the database with SQLite's own recovery; an "-oal" or a lone "-shm" goes.
// Afterwards the building block takes updates again.
TEST_F(MSRbuUpdateTest, LeftoversWithoutProgressArePutRight)
{
    // The new value 0102FF can be told from 0304, so the query further down shows whether the data
    // committed in the "-wal" reached the database or was lost.
    const std::string strChange = "UPDATE routingTileTable SET data = x'0102FF' WHERE id = 557378046;";
    // The member leave is a function, not a prepared file, because the leftover has to be made
    // after the rows were reset at the start of its round.
    struct Case
    {
        const char* name;
        std::function<void()> leave;
        const char* what;
        bool changed;
    } cases[] = {
        {"WAL-mode database", [&] { LeaveStaleWal(m_strTarget, strChange, false); }, "-wal written", true},
        {"-wal beside a rollback database", [&] { LeaveStaleWal(m_strTarget, strChange, true); }, "-wal written",
         true},
        {"-oal", [&] { m_dir.WriteFile("ROUTING.NDS-oal", ""); }, "-oal removed", false},
        {"-shm", [&] { m_dir.WriteFile("ROUTING.NDS-shm", std::string(32768, '\0')); }, "-shm removed", false},
    };
    for (const Case& c : cases)
    {
        // Undoes the previous round, which ended with the update applied: 557378045 gets its old
        // data back, 557378047 goes and 557378046 returns. OR IGNORE covers the first round, where
        // that row still exists.
        ExecSql(m_strTarget, "UPDATE routingTileTable SET data = x'0102' WHERE id = 557378045;"
                             "UPDATE routingTileTable SET data = x'0304' WHERE id = 557378046;"
                             "DELETE FROM routingTileTable WHERE id = 557378047;"
                             "INSERT OR IGNORE INTO routingTileTable VALUES(557378046, x'0304');");
        c.leave();
        // Without a leftover the recovery would have nothing to do and the checks after it would
        // prove nothing.
        ASSERT_NE("", Leftovers(m_strTarget)) << c.name;
        std::string strWhat;
        EXPECT_EQ(0, MS_RecoverBuildingBlock(m_strTarget, strWhat)) << c.name << ": " << strWhat;
        EXPECT_NE(std::string::npos, strWhat.find(c.what)) << c.name << ": " << strWhat;
        EXPECT_EQ("", Leftovers(m_strTarget)) << c.name;
        EXPECT_EQ("ok", QueryRows(m_strTarget, "PRAGMA integrity_check")[0][0]) << c.name;
        // The database must be out of WAL mode for good, because RBU refuses to update one that is
        // in it.
        EXPECT_EQ("delete", QueryRows(m_strTarget, "PRAGMA journal_mode")[0][0]) << c.name;
        EXPECT_EQ(c.changed ? "0102FF" : "0304",
                  QueryRows(m_strTarget, "SELECT hex(data) FROM routingTileTable WHERE id = 557378046")[0][0])
            << c.name;
        // The loop variable is a reference into the array, so the subtraction gives the index: the
        // rounds use after-0.db to after-3.db. A shared state file would make the later updates
        // count as applied.
        const std::string strState = m_dir / (std::string("after-") + std::to_string(&c - cases) + ".db");
        EXPECT_EQ(kDone, MS_IncrementalUpdate(m_strTarget, m_strRbu, strState)) << c.name;
        EXPECT_EQ(DumpTable(m_strNew, kTable), DumpTable(m_strTarget, kTable)) << c.name;
    }
    // With nothing to repair the call succeeds and empties the text, so a caller can tell from it
    // whether something was done.
    std::string strWhat = "old";
    EXPECT_EQ(0, MS_RecoverBuildingBlock(m_strTarget, strWhat));
    EXPECT_EQ("", strWhat);
}

// Progress recorded when the process ended continues from where it stopped,
// whichever stage it had reached; progress whose "-oal" is gone starts
// afresh instead of skipping what was written there.
TEST_F(MSRbuUpdateTest, RecordedProgressContinuesAndOrphanedProgressStartsAfresh)
{
    // Enough rows for a few steps in each stage.
    std::string strSql;
    // Rows 557378100 to 557378139 with 3000 random bytes each, about 120 kB together, so that an
    // interruption after a few steps really lies in the middle of the work.
    for (int i = 0; i < 40; ++i)
        strSql += "INSERT INTO routingTileTable VALUES(" + std::to_string(557378100 + i) + ", randomblob(3000));";
    ExecSql(m_strNew, strSql);
    // A new difference is needed: the one made in SetUp does not hold the rows just added.
    const std::string strRbu = m_dir / "big.rbu";
    MakeRbuDiff(m_strTarget, m_strNew, strRbu);
    struct Case
    {
        const char* name;
        int stage;
        int steps;
        const char* left;
    } cases[] = {
        {"writing the -oal", SQLITE_RBU_STATE_OAL, 5, "-oal"},
        {"about to move it", SQLITE_RBU_STATE_MOVE, 0, "-oal"},
        {"writing it into the database", SQLITE_RBU_STATE_CHECKPOINT, 2, "-wal -shm"},
    };
    // Each case works on a copy of the old database with its own state, and m_strTarget itself is
    // not updated, so it can serve as the source of each copy.
    for (const Case& c : cases)
    {
        const std::string strTarget = m_dir / (std::string("t") + std::to_string(&c - cases) + ".NDS");
        std::filesystem::copy_file(m_strTarget, strTarget);
        const std::string strState = strTarget + ".state";
        SuspendRbu(strTarget, strRbu, strState, c.stage, c.steps);
        // The files beside the target prove that the interruption reached the intended stage: the
        // "-oal" before the move, the "-wal" and "-shm" after it.
        EXPECT_EQ(c.left, Leftovers(strTarget)) << c.name;
        EXPECT_EQ(kDone, MS_IncrementalUpdate(strTarget, strRbu, strState)) << c.name;
        EXPECT_EQ(DumpTable(m_strNew, kTable), DumpTable(strTarget, kTable)) << c.name;
        EXPECT_EQ("", Leftovers(strTarget)) << c.name;
    }
    const std::string strTarget = m_dir / "orphan.NDS";
    std::filesystem::copy_file(m_strTarget, strTarget);
    SuspendRbu(strTarget, strRbu, strTarget + ".state", SQLITE_RBU_STATE_OAL, 5);
    // The state now claims steps whose output is gone. Continuing from it would leave out the rows
    // of those five steps, so the equal tables below show that the work began again from the
    // start.
    std::filesystem::remove(strTarget + "-oal");
    LogCapture log;
    EXPECT_EQ(kDone, MS_IncrementalUpdate(strTarget, strRbu, strTarget + ".state"));
    EXPECT_EQ(DumpTable(m_strNew, kTable), DumpTable(strTarget, kTable));
    EXPECT_NE(std::string::npos, log.Joined().find("started afresh")) << log.Joined();
}

TEST(MSUpdateDigestTest, DigestIsTheContentsSha256AndOnlyForRegularFiles)
{
    TempDir dir;
    std::string strDigest = "old";
    // The digest comes back as 64 lower-case hexadecimal characters. The empty file is a valid
    // input with a digest of its own, not an error.
    EXPECT_EQ(0, MS_UpdateDigest(dir.WriteFile("abc", "abc"), strDigest));
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", strDigest);
    EXPECT_EQ(0, MS_UpdateDigest(dir.WriteFile("empty", ""), strDigest));
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", strDigest);
    ScopedFifo fifo(dir / "fifo");
    ASSERT_TRUE(fifo.IsMade());
    for (const std::string& strPath : {fifo.Path(), dir.Path(), dir / "absent"})
    {
        // Set again in each round to show that a failure empties the string, so a caller cannot go
        // on with the digest of an earlier file.
        strDigest = "old";
        EXPECT_EQ(-1, MS_UpdateDigest(strPath, strDigest)) << strPath;
        EXPECT_EQ("", strDigest) << strPath;
    }
}

}  // namespace
