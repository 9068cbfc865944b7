// Proves that our SQLite build carries RBU: a difference made by
// `sqldiff --rbu` is applied with sqlite3rbu_* and the target then equals
// the modified copy.
#include "MapSync/sqlite3rbu.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/SqliteFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace testsupport;

const char* const kSchema = "CREATE TABLE routingTileTable(id INTEGER PRIMARY KEY, data BLOB);";

TEST(SqliteRbuTest, AppliesASqldiffDifference)
{
    TempDir dir;
    const std::string target = dir / "target.nds";
    const std::string modified = dir / "modified.nds";
    const std::string rbu = dir / "update.rbu";

    ExecSql(target, std::string(kSchema) +
                        "INSERT INTO routingTileTable VALUES(1, x'0102'), (2, x'0304'), (3, x'0506');");
    // Against the target, row 1 is unchanged, row 2 updated, row 3 deleted and row 4 inserted, so
    // one run covers each kind of row change.
    ExecSql(modified, std::string(kSchema) +
                          "INSERT INTO routingTileTable VALUES(1, x'0102'), (2, x'FFEE'), (4, x'0708');");
    ASSERT_NE(DumpTable(target, "routingTileTable"), DumpTable(modified, "routingTileTable"));

    const std::string diff = MakeRbuDiff(target, modified, rbu);
    ASSERT_NE(std::string::npos, diff.find("data_routingTileTable")) << "sqldiff missing or failed:\n" << diff;

    sqlite3rbu* handle = sqlite3rbu_open(target.c_str(), rbu.c_str(), nullptr);
    ASSERT_NE(nullptr, handle);
    int steps = 0;
    // A step returns SQLITE_OK while work remains. Both SQLITE_DONE and an error end the loop, so
    // the result of the close below tells them apart.
    while (sqlite3rbu_step(handle) == SQLITE_OK)
        ++steps;
    char* err = nullptr;
    const int rc = sqlite3rbu_close(handle, &err);
    EXPECT_EQ(SQLITE_DONE, rc) << (err ? err : "");
    sqlite3_free(err);
    EXPECT_GT(steps, 0);

    EXPECT_EQ(DumpTable(modified, "routingTileTable"), DumpTable(target, "routingTileTable"));
    // The literal catches two dumps that agree but are both wrong, such as two empty ones.
    EXPECT_EQ("1:0102;2:FFEE;4:0708;", DumpTable(target, "routingTileTable"));
}

TEST(SqliteRbuTest, OurLibraryIsTheOneLinked)
{
    // The macro comes from the header at compile time, the function's answer from the linked
    // library at run time.
    EXPECT_STREQ(SQLITE_VERSION, sqlite3_libversion());
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(0u, std::string(SQLITE_VERSION).rfind("3.53", 0));
}

}  // namespace
