#include "NDSReader/kit/datascript/SqlDatabase.h"

#include <sys/stat.h>

#include <sqlite3.h>

#include "NDSReader/kit/datascript/DataScriptException.h"
#include "NDSReader/kit/datascript/SqlStatement.h"

namespace datascript {

SqlDatabase::SqlDatabase() : m_pConnection(nullptr) {}

SqlDatabase::~SqlDatabase()
{
    close();
}

void SqlDatabase::open(const std::string& strPath, DbAccessMode mode)
{
    if (isOpen())
        throw SqliteException("database is already open", m_strPath);
    int flags = 0;
    switch (mode)
    {
    case DB_ACCESS_CREATE:
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case DB_ACCESS_READWRITE:
        flags = SQLITE_OPEN_READWRITE;
        break;
    case DB_ACCESS_READONLY:
        flags = SQLITE_OPEN_READONLY;
        break;
    default:
        throw SqliteException("unknown DB access mode value", std::to_string(static_cast<int>(mode)));
    }
    const std::string failure = "SqlDatabase::open(): can't open DB " + strPath;
    // SQLite opens whatever the path names; on a FIFO without writer the
    // open itself would block. Only regular files are databases here.
    struct stat st;
    if (stat(strPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw SqliteException(failure, "not a regular file");
    sqlite3* pConnection = nullptr;
    const int rc = sqlite3_open_v2(strPath.c_str(), &pConnection, flags, nullptr);
    if (rc != SQLITE_OK)
    {
        const std::string detail = pConnection != nullptr ? sqlite3_errmsg(pConnection) : sqlite3_errstr(rc);
        sqlite3_close(pConnection);
        throw SqliteException(failure, detail);
    }
    // SQLite reads the file only on first use: a directory or a file that is
    // no database would open here and fail on the first read.
    char* szError = nullptr;
    if (sqlite3_exec(pConnection, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &szError) != SQLITE_OK)
    {
        const std::string detail = szError != nullptr ? szError : "";
        sqlite3_free(szError);
        sqlite3_close(pConnection);
        throw SqliteException(failure, detail);
    }
    m_pConnection = pConnection;
    m_strPath = strPath;
}

void SqlDatabase::close()
{
    if (m_pConnection == nullptr)
        return;
    sqlite3_close_v2(m_pConnection);
    m_pConnection = nullptr;
}

bool SqlDatabase::hasTable(const std::string& strName) const
{
    if (!isOpen())
        throw SqliteException("database is not open", strName);
    SqlStatement statement(m_pConnection, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    statement.bindText(1, strName);
    return statement.step();
}

void SqlDatabase::executeUpdate(const std::string& strSql)
{
    if (!isOpen())
        throw SqliteException("database is not open", strSql);
    char* szError = nullptr;
    if (sqlite3_exec(m_pConnection, strSql.c_str(), nullptr, nullptr, &szError) != SQLITE_OK)
    {
        const std::string detail = (szError != nullptr ? std::string(szError) : std::string()) + " in: " + strSql;
        sqlite3_free(szError);
        throw SqliteException("sqlite3_exec() failed", detail);
    }
}

}  // namespace datascript
