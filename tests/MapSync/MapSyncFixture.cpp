/*
 * These helpers make the input of map update tests and describe the outcome. An update is made by
 * changing a copy of a building block and diffing it against the original; the copy is kept as the
 * expected result, which SqlDiff can compare with the block once updated. Other helpers leave a
 * database as an interrupted process would, or reduce its state to a string that one EXPECT_EQ can
 * compare. Failures inside are reported through gtest to the running test, and the helpers that
 * return a value carry on after them.
 */
#include "tests/MapSync/MapSyncFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "MapSync/MSInterface.h"
#include "MapSync/sqlite3rbu.h"
#include "NDSReader/kit/datascript/BlobCodec.h"
#include "NDSReader/kit/datascript/SqlDatabase.h"
#include "NDSReader/kit/nds/RoutingTile.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace mapsynctest {

const char* const kHandledTopic = "/mau/zevra/hd/partial/2";

// Each record becomes one quoted argument, its parts joined by colons: tid 5, kind 1 and file
// /t/a.rbu give '5:1:/t/a.rbu', with ":20" added when iSize is 20.
std::string PythonMessage(const std::string& strFile, int iCount, const std::vector<RecordSpec>& records)
{
    std::string strCommand = "PYTHONPATH='" MAU_PYTHON_DIR "' /usr/bin/python3 '" MAU_MESSAGE_SCRIPT "' '" +
                             strFile + "' " + std::to_string(iCount);
    for (const RecordSpec& r : records)
    {
        strCommand += " '" + std::to_string(r.tid) + ":" + std::to_string(r.kind) + ":" + r.strBlobFile;
        // A negative size leaves the part out; zero is passed on as a size.
        if (r.iSize >= 0)
            strCommand += ":" + std::to_string(r.iSize);
        strCommand += "'";
    }
    EXPECT_EQ(0, std::system(strCommand.c_str())) << strCommand;
    return testsupport::ReadFileText(strFile);
}

// strName picks the working directory, so two updates that must exist side by side need different
// names.
BlockUpdate MakeBlockUpdate(const testsupport::NdsTestMap& map, const std::string& strBlock,
                            const std::string& strChangeSql, const std::string& strName)
{
    BlockUpdate update;
    const std::string strWork = map.Dir() / ("updates-" + strName);
    fs::create_directories(strWork);
    update.strExpected = strWork + "/expected.NDS";
    update.strBlob = strWork + "/update.rbu";
    // The SQL runs on this copy, so the map stays as it was and can serve as the old side of the
    // diff.
    fs::copy_file(map.BuildingBlockPath(strBlock), update.strExpected, fs::copy_options::overwrite_existing);
    testsupport::ExecSql(update.strExpected, strChangeSql);
    const std::string strDiff = testsupport::MakeRbuDiff(map.BuildingBlockPath(strBlock), update.strExpected,
                                                         update.strBlob);
    // Catches a change that altered nothing, for instance because its WHERE matched no row: the
    // diff then names no data table.
    EXPECT_NE(std::string::npos, strDiff.find("data_")) << strDiff;
    return update;
}

// The high half of a byte comes first, so 0x1F is written as 1F. No bytes give x'', which is an
// empty blob and not NULL.
std::string BlobLiteral(const std::vector<std::uint8_t>& vecBytes)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string strLiteral = "x'";
    for (const std::uint8_t c : vecBytes)
    {
        strLiteral += HEX[c >> 4];
        strLiteral += HEX[c & 0x0F];
    }
    return strLiteral + "'";
}

// The variant is stored as the only external tile id, which tells the tiles apart while each
// remains a properly encoded tile.
std::string RoutingTileBlob(int iVariant)
{
    nds::routing::main::RoutingTile tile;
    tile.externalTileIdList.emplace();
    tile.externalTileIdList->tileId.push_back(iVariant);
    return BlobLiteral(datascript::encodeBlob(tile));
}

BlockUpdate RoutingTileUpdate(const testsupport::NdsTestMap& map, int tid, int iVariant, const std::string& strName)
{
    const BlockUpdate update = MakeBlockUpdate(map, "ROUTING.NDS",
                                               "UPDATE routingTileTable SET ndsData = " + RoutingTileBlob(iVariant) +
                                                   " WHERE id = " + std::to_string(tid) + ";",
                                               strName);
    // The diff must carry one row whose ndsData is written whole. For a small change sqldiff may
    // choose a delta instead, marked ".f", and the update would then test something else.
    EXPECT_EQ(std::vector<std::vector<std::string>>{{".x"}},
              testsupport::QueryRows(update.strBlob, "SELECT rbu_control FROM data_routingTileTable"));
    return update;
}

int FirstTileId(const testsupport::NdsTestMap& map, const std::string& strBlock, const std::string& strTable)
{
    const auto rows =
        testsupport::QueryRows(map.BuildingBlockPath(strBlock), "SELECT min(id) FROM \"" + strTable + "\"");
    return rows.empty() ? 0 : std::stoi(rows[0][0]);
}

std::string BlockDigests(const testsupport::NdsTestMap& map)
{
    std::string strAll;
    for (const char* szBlock : {"ROUTING.NDS", "LANDMARK.NDS", "LANE.NDS"})
    {
        std::string strDigest;
        EXPECT_EQ(0, MS_UpdateDigest(map.BuildingBlockPath(szBlock), strDigest)) << szBlock;
        strAll += strDigest + ";";
    }
    return strAll;
}

// Empty when both databases hold the same content. Error output is included, so a failed run is
// not mistaken for equality.
std::string SqlDiff(const std::string& strA, const std::string& strB)
{
    return testsupport::ReadCommandOutput("sqldiff '" + strA + "' '" + strB + "' 2>&1");
}

// SQLite answers "ok" for a sound database; otherwise this is the first problem it lists.
std::string IntegrityCheck(const std::string& strFile)
{
    const auto rows = testsupport::QueryRows(strFile, "PRAGMA integrity_check");
    return rows.empty() ? std::string() : rows[0][0];
}

std::vector<std::string> FilesBelow(const std::string& strDir)
{
    std::vector<std::string> files;
    if (!fs::exists(strDir))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(strDir))
    {
        if (!entry.is_directory())
            files.push_back(entry.path().lexically_relative(strDir).string());
    }
    // Directory iteration has no fixed order, so sorting is what makes the lists comparable.
    std::sort(files.begin(), files.end());
    return files;
}

void LeaveStaleWal(const std::string& strDb, const std::string& strSql, bool bRollbackHeader)
{
    // A separate process does the writing because closing the last connection normally would
    // checkpoint the -wal and delete it.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // Both ways out end in _exit, so the child never runs on into the caller's test.
        try
        {
            datascript::SqlDatabase db;
            db.open(strDb, datascript::DB_ACCESS_READWRITE);
            db.executeUpdate("PRAGMA journal_mode = WAL");
            // Turns off automatic checkpoints, which would otherwise move a large change into the
            // database file.
            db.executeUpdate("PRAGMA wal_autocheckpoint = 0");
            db.executeUpdate(strSql);
            // Ends with the connection open: the change stays in the -wal.
            _exit(0);
        }
        catch (...)
        {
            _exit(1);
        }
    }
    int iStatus = -1;
    ASSERT_EQ(pid, waitpid(pid, &iStatus, 0));
    ASSERT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0);
    ASSERT_TRUE(fs::exists(strDb + "-wal"));
    if (bRollbackHeader)
    {
        // Bytes 18 and 19 of an SQLite header are the write and read versions: 2 means WAL, 1 a
        // rollback journal. Opening for both input and output keeps the rest of the file.
        std::fstream file(strDb, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(18);
        file.put('\x01').put('\x01');
    }
}

void SuspendRbu(const std::string& strTarget, const std::string& strRbu, const std::string& strState, int iStage,
                int nSteps)
{
    sqlite3rbu* pRbu = sqlite3rbu_open(strTarget.c_str(), strRbu.c_str(), strState.c_str());
    ASSERT_NE(nullptr, pRbu);
    int rc = SQLITE_OK;
    // Also ends when a step fails or the update completes before reaching the stage; rc is then
    // not SQLITE_OK and the checks below report it.
    while (rc == SQLITE_OK && sqlite3rbu_state(pRbu) != iStage)
        rc = sqlite3rbu_step(pRbu);
    for (int i = 0; i < nSteps && rc == SQLITE_OK; ++i)
        rc = sqlite3rbu_step(pRbu);
    EXPECT_EQ(SQLITE_OK, rc);
    // Too many extra steps would run past the wanted stage, which shows here.
    EXPECT_EQ(iStage, sqlite3rbu_state(pRbu));
    // Closing saves the progress in the state database, from which a later open resumes. SQLITE_OK
    // rather than SQLITE_DONE confirms that the update is unfinished.
    EXPECT_EQ(SQLITE_OK, sqlite3rbu_close(pRbu, nullptr));
}

size_t CountOf(const std::string& strText, const std::string& strPart)
{
    size_t n = 0;
    // Moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
    for (size_t pos = strText.find(strPart); pos != std::string::npos; pos = strText.find(strPart, pos + 1))
        ++n;
    return n;
}

// Gives the suffixes found, separated by spaces, as in "-wal -shm", or an empty string when there
// are none. RBU builds its changes in the -oal file before renaming it to -wal.
std::string Leftovers(const std::string& strDb)
{
    std::string strFound;
    for (const char* szSuffix : {"-wal", "-shm", "-oal"})
    {
        if (fs::exists(strDb + szSuffix))
            strFound += std::string(strFound.empty() ? "" : " ") + szSuffix;
    }
    return strFound;
}

}  // namespace mapsynctest
