#include "tests/support/SqliteFixture.h"

#include <cstdio>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace testsupport {

void ExecSql(const std::string& strFile, const std::string& strSql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(strFile.c_str(), &db)) << strFile;
    char* szError = nullptr;
    const int rc = sqlite3_exec(db, strSql.c_str(), nullptr, nullptr, &szError);
    EXPECT_EQ(SQLITE_OK, rc) << (szError ? szError : "") << "\n" << strSql;
    sqlite3_free(szError);
    sqlite3_close(db);
}

std::string DumpTable(const std::string& strFile, const std::string& strTable)
{
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(strFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    {
        sqlite3_close(db);
        return "<cannot open " + strFile + ">";
    }
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT id, hex(data) FROM \"" + strTable + "\" ORDER BY id";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    {
        out = std::string("<") + sqlite3_errmsg(db) + ">";
        sqlite3_close(db);
        return out;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW)
    {
        const unsigned char* hex = sqlite3_column_text(stmt, 1);
        out += std::to_string(sqlite3_column_int64(stmt, 0)) + ":" +
               (hex ? reinterpret_cast<const char*>(hex) : "NULL") + ";";
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

std::string ReadCommandOutput(const std::string& strCommand)
{
    std::string out;
    FILE* pipe = popen(strCommand.c_str(), "r");
    if (!pipe)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    pclose(pipe);
    return out;
}

std::string MakeRbuDiff(const std::string& strOld, const std::string& strNew, const std::string& strRbuFile)
{
    const std::string diff = ReadCommandOutput("sqldiff --rbu '" + strOld + "' '" + strNew + "'");
    ExecSql(strRbuFile, diff);
    return diff;
}

}  // namespace testsupport
