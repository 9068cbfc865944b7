/*
 * Owns one SQLite connection, lends out prepared statements for reuse and groups reads into
 * snapshots. A leased statement goes back to the kept set when its lease ends. Nested beginRead
 * and endRead calls share one transaction, whose epoch number tells whether the data changed since
 * an earlier snapshot. One mutex guards the kept statements and the read state.
 */
#include "NDSReader/kit/datascript/SqlDatabase.h"

#include <sys/stat.h>

#include <sqlite3.h>

#include <utility>

#include "NDSReader/kit/datascript/DataScriptException.h"
#include "NDSReader/kit/datascript/SqlStatement.h"

namespace datascript {

SqlDatabase::SqlDatabase()
    : m_pConnection(nullptr),
      m_iReadDepth(0),
      m_bInRead(false),
      m_bDataVersionSeen(false),
      m_llDataVersion(0),
      m_uiEpoch(0)
{
}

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
    // A path that stat cannot find passes this test, so create mode can make the file and the
    // other modes report SQLite's own error.
    if (stat(strPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw SqliteException(failure, "not a regular file");
    sqlite3* pConnection = nullptr;
    const int rc = sqlite3_open_v2(strPath.c_str(), &pConnection, flags, nullptr);
    if (rc != SQLITE_OK)
    {
        // SQLite can hand back a connection even when opening fails. It holds the message, so the
        // text is copied before the connection is closed.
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
    // Members are set only after both checks pass, so a failed open leaves the object closed and
    // ready for another try.
    std::lock_guard<std::mutex> lock(m_mtxKept);
    m_pConnection = pConnection;
    m_strPath = strPath;
    // Data versions compare only within one connection. Forgetting the old one makes the first
    // snapshot after a reopen raise the epoch, which itself is not reset, so earlier epoch numbers
    // do not come back.
    m_bDataVersionSeen = false;
}

void SqlDatabase::close()
{
    std::lock_guard<std::mutex> lock(m_mtxKept);
    if (m_pConnection == nullptr)
        return;
    // Closing rolls back a batch's read transaction left open.
    m_mapKept.clear();
    m_iReadDepth = 0;
    m_bInRead = false;
    // Unlike sqlite3_close, this accepts a connection with unfinalized statements and frees it
    // once the last one is finalized.
    sqlite3_close_v2(m_pConnection);
    m_pConnection = nullptr;
}

bool SqlDatabase::hasTable(const std::string& strName) const
{
    if (!isOpen())
        throw SqliteException("database is not open", strName);
    // The name is bound, not pasted into the SQL, so quotes in it are harmless. Views do not
    // match.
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

SqlDatabase::StatementLease::StatementLease(SqlDatabase* pDatabase, const std::string* pKey,
                                            SqlStatement* pStatement, std::unique_ptr<SqlStatement> pOwned)
    : m_pDatabase(pDatabase), m_pKey(pKey), m_pStatement(pStatement), m_pOwned(std::move(pOwned))
{
}

SqlDatabase::StatementLease::StatementLease(StatementLease&& other) noexcept
    : m_pDatabase(other.m_pDatabase),
      m_pKey(other.m_pKey),
      m_pStatement(other.m_pStatement),
      m_pOwned(std::move(other.m_pOwned))
{
    // The emptied source returns early in its destructor; otherwise the statement would be given
    // back twice.
    other.m_pDatabase = nullptr;
    other.m_pStatement = nullptr;
}

SqlDatabase::StatementLease::~StatementLease()
{
    if (m_pStatement == nullptr)
        return;
    // Clean up before giving back: once the lent mark is gone, another thread may take the
    // statement. SQLite's reset keeps bound values, so they are cleared separately.
    m_pStatement->reset();
    m_pStatement->clearBindings();
    if (!m_pOwned)
        m_pDatabase->giveBack(m_pKey);
}

// Statements are kept under the address of strSql, so the caller's string must stay in place, with
// the same text, for as long as the statement is kept. If compiling throws, the entry stays
// without a statement and the next call tries again.
SqlDatabase::StatementLease SqlDatabase::leaseStatement(const std::string& strSql)
{
    {
        std::lock_guard<std::mutex> lock(m_mtxKept);
        if (m_pConnection == nullptr)
            throw SqliteException("database is not open", strSql);
        KeptStatement& kept = m_mapKept[&strSql];
        if (!kept.pStatement)
            kept.pStatement = std::make_unique<SqlStatement>(m_pConnection, strSql);
        if (!kept.bLent)
        {
            kept.bLent = true;
            return StatementLease(this, &strSql, kept.pStatement.get(), nullptr);
        }
    }
    // The kept statement is already out, so this caller gets a private one that dies with its
    // lease. With two overlapping leases of one string, the first gets the kept statement and the
    // second a private one.
    auto pOwned = std::make_unique<SqlStatement>(m_pConnection, strSql);
    SqlStatement* pStatement = pOwned.get();
    return StatementLease(this, nullptr, pStatement, std::move(pOwned));
}

void SqlDatabase::giveBack(const std::string* pKey)
{
    std::lock_guard<std::mutex> lock(m_mtxKept);
    const auto it = m_mapKept.find(pKey);
    // The entry may be gone, because close empties the map.
    if (it != m_mapKept.end())
        it->second.bLent = false;
}

void SqlDatabase::beginRead()
{
    std::lock_guard<std::mutex> lock(m_mtxKept);
    // The depth grows only on an open connection, and only the outermost call goes on. Later
    // failures return silently with the depth counted, so each call still needs its endRead, but
    // no epoch is available.
    if (m_pConnection == nullptr || m_iReadDepth++ > 0)
        return;
    // A transaction someone else began is left to its owner.
    if (sqlite3_get_autocommit(m_pConnection) == 0)
        return;
    if (sqlite3_exec(m_pConnection, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    // Reading the data version takes the read lock: the version is the
    // snapshot's.
    sqlite3_stmt* pVersion = nullptr;
    bool bVersion = false;
    std::int64_t llVersion = 0;
    if (sqlite3_prepare_v2(m_pConnection, "PRAGMA data_version", -1, &pVersion, nullptr) == SQLITE_OK &&
        sqlite3_step(pVersion) == SQLITE_ROW)
    {
        llVersion = sqlite3_column_int64(pVersion, 0);
        bVersion = true;
    }
    // Finalizing comes before the rollback and accepts the null pointer left by a failed prepare.
    sqlite3_finalize(pVersion);
    if (!bVersion)
    {
        sqlite3_exec(m_pConnection, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    // SQLite changes this version when another connection commits, not for this connection's own
    // writes. On a new object, versions 5, 5, 6 give epochs 1, 1, 2.
    if (!m_bDataVersionSeen || llVersion != m_llDataVersion)
        ++m_uiEpoch;
    m_bDataVersionSeen = true;
    m_llDataVersion = llVersion;
    m_bInRead = true;
}

void SqlDatabase::endRead()
{
    std::lock_guard<std::mutex> lock(m_mtxKept);
    // Unmatched calls are ignored, as are inner ones: after two beginRead calls only the second
    // endRead commits. m_bInRead keeps a transaction begun elsewhere from being committed here.
    if (m_pConnection == nullptr || m_iReadDepth == 0 || --m_iReadDepth > 0 || !m_bInRead)
        return;
    m_bInRead = false;
    // If the commit fails, the rollback ends the transaction, so the snapshot is not held on.
    if (sqlite3_exec(m_pConnection, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_pConnection, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Outside a snapshot of its own this returns false and leaves uiEpoch untouched.
bool SqlDatabase::getReadEpoch(std::uint64_t& uiEpoch) const
{
    std::lock_guard<std::mutex> lock(m_mtxKept);
    if (!m_bInRead)
        return false;
    uiEpoch = m_uiEpoch;
    return true;
}

}  // namespace datascript
