#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

struct sqlite3;

namespace datascript {

class SqlStatement;

// How SqlDatabase::open opens its file. The map reader always uses
// DB_ACCESS_READONLY; the map generator creates its files with
// DB_ACCESS_CREATE.
enum DbAccessMode : int
{
    DB_ACCESS_CREATE = 0,     // read and write, the file is created when missing
    DB_ACCESS_READWRITE = 1,  // read and write an existing file
    DB_ACCESS_READONLY = 2    // read an existing file
};

// One SQLite database file of an NDS database set. Starts closed; the
// destructor closes it. Not copyable.
class SqlDatabase
{
public:
    SqlDatabase();
    virtual ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    // Opens the file at strPath (a plain path, never an SQLite URI).
    // Throws SqliteException "database is already open" when open, "unknown
    // DB access mode value" for a mode outside DbAccessMode, and
    // "SqlDatabase::open(): can't open DB " followed by the path when SQLite
    // cannot open the file or it is not an SQLite database, and when the
    // path names something other than a regular file (a FIFO or device is
    // never opened: the open would block).
    void open(const std::string& strPath, DbAccessMode mode);
    // Closes the file; does nothing when closed.
    void close();
    bool isOpen() const { return m_pConnection != nullptr; }
    // The path given to the last successful open; empty before.
    const std::string& getPath() const { return m_strPath; }

    // True when the database has a table of that name (bound, never pasted
    // into SQL). Throws SqliteException "database is not open" when closed,
    // or a statement failure.
    bool hasTable(const std::string& strName) const;

    // Runs SQL text that returns no rows (the writer's pragmas and
    // transactions; never built from map content). Throws SqliteException
    // "sqlite3_exec() failed".
    void executeUpdate(const std::string& strSql);

    // The connection for the kit's tables; null while closed.
    sqlite3* getConnection() const { return m_pConnection; }

    // A statement of the connection lent to one reader: the statement of
    // strSql prepared once per connection and kept, or a fresh one while
    // the kept one is lent out already (a nested or concurrent read). On
    // release it is reset and its bindings cleared. strSql must outlive the
    // database: its address is the key of the kept statement (pass a
    // static string). close() finalizes the kept statements; a lease must
    // not outlive the connection.
    class StatementLease
    {
    public:
        StatementLease(StatementLease&& other) noexcept;
        StatementLease& operator=(StatementLease&&) = delete;
        ~StatementLease();
        SqlStatement& operator*() const { return *m_pStatement; }
        SqlStatement* operator->() const { return m_pStatement; }

    private:
        friend class SqlDatabase;
        StatementLease(SqlDatabase* pDatabase, const std::string* pKey, SqlStatement* pStatement,
                       std::unique_ptr<SqlStatement> pOwned);

        SqlDatabase* m_pDatabase;
        const std::string* m_pKey;
        SqlStatement* m_pStatement;
        std::unique_ptr<SqlStatement> m_pOwned;
    };
    // Throws SqliteException as SqlStatement's constructor.
    StatementLease leaseStatement(const std::string& strSql);

    // A read transaction around a batch of reads: the first beginRead starts
    // it (reads then share one snapshot and one lock), the matching endRead
    // ends it; calls nest. Between batches the connection holds no snapshot,
    // so a batch sees what other connections (a map update) committed
    // before it. Never throw: a transaction that cannot start leaves the
    // reads in their own transactions.
    void beginRead();
    void endRead();
    // Whether a batch's read transaction is running, and the content epoch
    // it reads: a number that changes whenever the file is opened again or
    // another connection (a map update) committed since the last batch
    // (PRAGMA data_version). Lets a reader keep what it learnt about the
    // content (a table without rows) for as long as the epoch holds.
    bool getReadEpoch(std::uint64_t& uiEpoch) const;

private:
    struct KeptStatement
    {
        std::unique_ptr<SqlStatement> pStatement;
        bool bLent = false;
    };
    void giveBack(const std::string* pKey);

    sqlite3* m_pConnection;
    std::string m_strPath;
    mutable std::mutex m_mtxKept;
    std::unordered_map<const std::string*, KeptStatement> m_mapKept;
    int m_iReadDepth;
    bool m_bInRead;
    bool m_bDataVersionSeen;
    std::int64_t m_llDataVersion;
    std::uint64_t m_uiEpoch;
};

}  // namespace datascript
