// Proves that our SQLite build carries RBU: a difference made by
// `sqldiff --rbu` is applied with sqlite3rbu_* and the target then equals
// the modified copy.
#include <sqlite3rbu.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class TempDir
{
public:
    TempDir()
    {
        char tmpl[] = "/tmp/tavrin_rbu_XXXXXX";
        const char* p = mkdtemp(tmpl);
        path = p ? p : "";
    }
    ~TempDir()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

void Exec(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &db));
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(SQLITE_OK, rc) << (err ? err : "") << "\n" << sql;
    sqlite3_free(err);
    sqlite3_close(db);
}

std::string Dump(const std::string& file)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, hex(data) FROM routingTileTable ORDER BY id", -1, &stmt, nullptr);
    std::string out;
    while (sqlite3_step(stmt) == SQLITE_ROW)
    {
        out += std::to_string(sqlite3_column_int64(stmt, 0)) + ":" +
               reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)) + ";";
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

std::string ReadCommand(const std::string& cmd)
{
    std::string out;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    pclose(pipe);
    return out;
}

TEST(SqliteRbuTest, AppliesASqldiffDifference)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string target = dir.path + "/target.nds";
    const std::string modified = dir.path + "/modified.nds";
    const std::string rbu = dir.path + "/update.rbu";
    const std::string schema = "CREATE TABLE routingTileTable(id INTEGER PRIMARY KEY, data BLOB);";

    Exec(target, schema +
                     "INSERT INTO routingTileTable VALUES(1, x'0102'), (2, x'0304'), (3, x'0506');");
    Exec(modified, schema +
                       "INSERT INTO routingTileTable VALUES(1, x'0102'), (2, x'FFEE'), (4, x'0708');");
    ASSERT_NE(Dump(target), Dump(modified));

    const std::string diff = ReadCommand("sqldiff --rbu '" + target + "' '" + modified + "'");
    ASSERT_NE(std::string::npos, diff.find("data_routingTileTable")) << "sqldiff missing or failed:\n" << diff;
    Exec(rbu, diff);

    sqlite3rbu* handle = sqlite3rbu_open(target.c_str(), rbu.c_str(), nullptr);
    ASSERT_NE(nullptr, handle);
    int steps = 0;
    while (sqlite3rbu_step(handle) == SQLITE_OK)
        ++steps;
    char* err = nullptr;
    const int rc = sqlite3rbu_close(handle, &err);
    EXPECT_EQ(SQLITE_DONE, rc) << (err ? err : "");
    sqlite3_free(err);
    EXPECT_GT(steps, 0);

    EXPECT_EQ(Dump(modified), Dump(target));
    EXPECT_EQ("1:0102;2:FFEE;4:0708;", Dump(target));
}

TEST(SqliteRbuTest, MissingUpdateDatabaseFailsOnClose)
{
    TempDir dir;
    const std::string target = dir.path + "/target.nds";
    Exec(target, "CREATE TABLE t(id INTEGER PRIMARY KEY, v);");
    sqlite3rbu* handle = sqlite3rbu_open(target.c_str(), (dir.path + "/absent/none.rbu").c_str(), nullptr);
    ASSERT_NE(nullptr, handle);
    while (sqlite3rbu_step(handle) == SQLITE_OK)
    {
    }
    char* err = nullptr;
    const int rc = sqlite3rbu_close(handle, &err);
    EXPECT_NE(SQLITE_DONE, rc);
    sqlite3_free(err);
}

TEST(SqliteRbuTest, OurLibraryIsTheOneLinked)
{
    EXPECT_STREQ(SQLITE_VERSION, sqlite3_libversion());
    EXPECT_EQ(0, std::string(SQLITE_VERSION).rfind("3.53", 0));
}

}  // namespace
