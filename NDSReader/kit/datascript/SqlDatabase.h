#pragma once

#include <string>

struct sqlite3;

namespace datascript {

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

private:
    sqlite3* m_pConnection;
    std::string m_strPath;
};

}  // namespace datascript
