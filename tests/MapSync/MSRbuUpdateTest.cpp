#include "MapSync/MSInterface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <unistd.h>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace testsupport;

const int kDone = 101;      // SQLITE_DONE
const int kCantOpen = 14;   // SQLITE_CANTOPEN
const int kNotADb = 26;     // SQLITE_NOTADB
const char* const kTable = "routingTileTable";
const char* const kSchema = "CREATE TABLE routingTileTable(id INTEGER PRIMARY KEY, data BLOB);";

struct Received
{
    std::vector<CBP_MAP_AIR_UPDATE> results;
    std::vector<void*> contexts;
};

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
    void SetUp() override
    {
        ExecSql(m_strTarget, std::string(kSchema) +
                                 "INSERT INTO routingTileTable VALUES(557378045, x'0102'), (557378046, x'0304');");
        ExecSql(m_strNew, std::string(kSchema) +
                              "INSERT INTO routingTileTable VALUES(557378045, x'AABB'), (557378047, x'0506');");
        const std::string diff = MakeRbuDiff(m_strTarget, m_strNew, m_strRbu);
        ASSERT_NE(std::string::npos, diff.find("data_routingTileTable")) << diff;
        m_strBefore = DumpTable(m_strTarget, kTable);
        MS_RCF_MapAirUpdate(&Record, &m_received);
    }
    void TearDown() override { MS_RCF_MapAirUpdate(nullptr, nullptr); }

    TempDir m_dir;
    std::string m_strTarget = m_dir / "ROUTING.NDS";
    std::string m_strNew = m_dir / "new_ROUTING.NDS";
    std::string m_strRbu = m_dir / "routing.rbu";
    std::string m_strBefore;
    Received m_received;
};

TEST_F(MSRbuUpdateTest, PartialUpdateAppliesWholeAndReportsKindOne)
{
    EXPECT_EQ(kDone, MS_PartialUpdate(m_strTarget, m_strRbu, m_dir / "state.db"));
    EXPECT_EQ(DumpTable(m_strNew, kTable), DumpTable(m_strTarget, kTable));
    ASSERT_EQ(1u, m_received.results.size());
    EXPECT_EQ(1, m_received.results[0].nUpdateKind);
    EXPECT_EQ(3, m_received.results[0].nStage);
    EXPECT_EQ(0, m_received.results[0].nNotCompleted);
    EXPECT_EQ(&m_received, m_received.contexts[0]);
    EXPECT_EQ("", ReadCommandOutput("sqldiff '" + m_strTarget + "' '" + m_strNew + "'"));
}

TEST_F(MSRbuUpdateTest, SecondApplicationWithTheSameStateChangesNothing)
{
    ASSERT_EQ(kDone, MS_IncrementalUpdate(m_strTarget, m_strRbu, m_dir / "state.db"));
    const std::string after = DumpTable(m_strTarget, kTable);
    EXPECT_EQ(kDone, MS_IncrementalUpdate(m_strTarget, m_strRbu, m_dir / "state.db"));
    EXPECT_EQ(after, DumpTable(m_strTarget, kTable));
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
    EXPECT_EQ(0, MS_FullUpdate(m_strTarget, m_strRbu));
    EXPECT_EQ(0, MS_Download(RBU_DOWNLOAD_INFO()));
    EXPECT_TRUE(m_received.results.empty());
    EXPECT_EQ(m_strBefore, DumpTable(m_strTarget, kTable));
}

TEST_F(MSRbuUpdateTest, LaterRegistrationReplacesTheEarlierAndNoneIsFine)
{
    Received other;
    MS_RCF_MapAirUpdate(&Record, &other);
    EXPECT_EQ(kDone, MS_PartialUpdate(m_strTarget, m_strRbu, m_dir / "state.db"));
    EXPECT_TRUE(m_received.results.empty());
    EXPECT_EQ(1u, other.results.size());

    MS_RCF_MapAirUpdate(nullptr, nullptr);
    EXPECT_EQ(kDone, MS_PartialUpdate(m_strTarget, m_strRbu, m_dir / "state.db"));
}

// SQLite would take an empty file for an empty database and "apply" it;
// whatever lacks the SQLite header is refused before SQLite sees it.
TEST_F(MSRbuUpdateTest, UpdateFilesThatAreNoSQLiteDatabaseAreRefusedWithALogLine)
{
    const std::string files[] = {
        m_dir.WriteFile("empty.rbu", ""),
        m_dir.WriteFile("text.rbu", "this is not an SQLite database, just some text"),
        m_dir.WriteFile("short.rbu", "SQLite format"),
    };
    for (const std::string& strRbu : files)
    {
        m_received.results.clear();
        const std::string strState = strRbu + ".state";
        LogCapture log;
        EXPECT_EQ(kNotADb, MS_PartialUpdate(m_strTarget, strRbu, strState)) << strRbu;
        EXPECT_EQ(m_strBefore, DumpTable(m_strTarget, kTable)) << strRbu;
        ASSERT_EQ(1u, m_received.results.size()) << strRbu;
        EXPECT_EQ(1, m_received.results[0].nNotCompleted) << strRbu;
        ASSERT_EQ(1u, log.Messages().size()) << log.Joined();
        EXPECT_NE(std::string::npos, log.Messages()[0].find(strRbu)) << log.Messages()[0];
        EXPECT_FALSE(std::filesystem::exists(strState)) << strRbu;
    }
}

TEST_F(MSRbuUpdateTest, SQLiteUpdateWithoutDataTablesIsAnEmptyUpdateThatCompletes)
{
    const std::string strRbu = m_dir / "nothing.rbu";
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

TEST(MSUpdateDigestTest, DigestIsTheContentsSha256AndOnlyForRegularFiles)
{
    TempDir dir;
    std::string strDigest = "old";
    EXPECT_EQ(0, MS_UpdateDigest(dir.WriteFile("abc", "abc"), strDigest));
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", strDigest);
    EXPECT_EQ(0, MS_UpdateDigest(dir.WriteFile("empty", ""), strDigest));
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", strDigest);
    ScopedFifo fifo(dir / "fifo");
    ASSERT_TRUE(fifo.IsMade());
    for (const std::string& strPath : {fifo.Path(), dir.Path(), dir / "absent"})
    {
        strDigest = "old";
        EXPECT_EQ(-1, MS_UpdateDigest(strPath, strDigest)) << strPath;
        EXPECT_EQ("", strDigest) << strPath;
    }
}

}  // namespace
