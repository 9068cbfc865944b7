#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace datascript {

// One prepared SQLite statement of the kit. Table reads hand the statement
// of the row being read to the parameter listener, which may look at its
// columns; the binding and stepping operations are the kit's own.
class SqlStatement
{
public:
    enum ColumnType { COLUMN_INTEGER, COLUMN_FLOAT, COLUMN_TEXT, COLUMN_BLOB, COLUMN_NULL };

    // Prepares strSql on the connection. Throws SqliteException
    // "sqlite3_prepare_v2() failed" (SQLite's message in GetDetail()).
    SqlStatement(sqlite3* pConnection, const std::string& strSql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Parameters are numbered from 1. Throw SqliteException on failure.
    void bindInt64(int iIndex, std::int64_t value);
    void bindText(int iIndex, const std::string& strValue);
    void bindBlob(int iIndex, const std::vector<std::uint8_t>& data);
    void bindNull(int iIndex);

    // Runs to the next row: true when a row is ready, false when done.
    // Throws SqliteException "sqlite3_step() failed".
    bool step();
    // Makes the statement ready to run again; bindings are kept.
    void reset();
    // Sets every parameter back to NULL.
    void clearBindings();

    // Columns of the current row, numbered from 0.
    int getColumnCount() const;
    // COLUMN_NULL also for a column index that does not exist.
    ColumnType getColumnType(int iColumn) const;
    // The column as an integer (SQLite's conversion); 0 for NULL or a
    // column index that does not exist.
    std::int64_t getColumnInt64(int iColumn) const;
    // The column's text; empty for NULL or a missing column.
    std::string getColumnText(int iColumn) const;
    // The column's bytes (valid until the next step); null with nSize 0 for
    // NULL, an empty BLOB or a missing column.
    const std::uint8_t* getColumnBlob(int iColumn, std::size_t& nSize) const;

private:
    bool isColumn(int iColumn) const;
    void checkBind(int iResult) const;

    sqlite3* m_pConnection;
    sqlite3_stmt* m_pStatement;
};

}  // namespace datascript
