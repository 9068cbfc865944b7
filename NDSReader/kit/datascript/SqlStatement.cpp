/*
 * Wraps one compiled SQLite statement for its whole life: the constructor prepares it, the bind
 * methods fill its parameters, step runs it row by row, the column getters read the current row,
 * and reset allows another run. Failures to prepare, bind or step become SqliteException carrying
 * the connection's own message. The getters do not throw for a bad index; they go through isColumn
 * and answer as for NULL.
 */
#include "NDSReader/kit/datascript/SqlStatement.h"

#include <sqlite3.h>

#include "NDSReader/kit/datascript/DataScriptException.h"

namespace datascript {

SqlStatement::SqlStatement(sqlite3* pConnection, const std::string& strSql)
    : m_pConnection(pConnection), m_pStatement(nullptr)
{
    if (pConnection == nullptr)
        throw SqliteException("database is not open", strSql);
    const int rc = sqlite3_prepare_v2(pConnection, strSql.c_str(), static_cast<int>(strSql.size()), &m_pStatement,
                                      nullptr);
    if (rc != SQLITE_OK)
    {
        // The message belongs to the connection and later calls may replace it, so it is copied
        // before the finalize. The destructor does not run when a constructor throws, so cleanup
        // happens here.
        const std::string detail = std::string(sqlite3_errmsg(pConnection)) + " in: " + strSql;
        sqlite3_finalize(m_pStatement);
        m_pStatement = nullptr;
        throw SqliteException("sqlite3_prepare_v2() failed", detail);
    }
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_pStatement);
}

void SqlStatement::checkBind(int iResult) const
{
    if (iResult != SQLITE_OK)
        throw SqliteException("sqlite3_bind() failed", sqlite3_errmsg(m_pConnection));
}

void SqlStatement::bindInt64(int iIndex, std::int64_t value)
{
    checkBind(sqlite3_bind_int64(m_pStatement, iIndex, value));
}

void SqlStatement::bindText(int iIndex, const std::string& strValue)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may go away before
    // step.
    checkBind(sqlite3_bind_text64(m_pStatement, iIndex, strValue.data(), strValue.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
}

// The bytes are copied here too: ColumnBinder passes the temporary result of encodeBlob, which is
// gone by the time step runs.
void SqlStatement::bindBlob(int iIndex, const std::vector<std::uint8_t>& data)
{
    // A null pointer would bind NULL, not an empty BLOB.
    if (data.empty())
        checkBind(sqlite3_bind_zeroblob(m_pStatement, iIndex, 0));
    else
        checkBind(sqlite3_bind_blob64(m_pStatement, iIndex, data.data(), data.size(), SQLITE_TRANSIENT));
}

void SqlStatement::bindNull(int iIndex)
{
    checkBind(sqlite3_bind_null(m_pStatement, iIndex));
}

bool SqlStatement::step()
{
    const int rc = sqlite3_step(m_pStatement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SqliteException("sqlite3_step() failed", sqlite3_errmsg(m_pConnection));
}

void SqlStatement::reset()
{
    // The result is ignored because sqlite3_reset only repeats the error of the last step, which
    // step has already thrown.
    sqlite3_reset(m_pStatement);
}

void SqlStatement::clearBindings()
{
    sqlite3_clear_bindings(m_pStatement);
}

int SqlStatement::getColumnCount() const
{
    // Unlike sqlite3_column_count, this is 0 while no row is current, so isColumn then rejects
    // every index. With two table columns plus rowid it gives 3, and SqlTable::fetchAll reads the
    // rowid at index 2.
    return sqlite3_data_count(m_pStatement);
}

bool SqlStatement::isColumn(int iColumn) const
{
    return iColumn >= 0 && iColumn < getColumnCount();
}

SqlStatement::ColumnType SqlStatement::getColumnType(int iColumn) const
{
    if (!isColumn(iColumn))
        return COLUMN_NULL;
    switch (sqlite3_column_type(m_pStatement, iColumn))
    {
    case SQLITE_INTEGER:
        return COLUMN_INTEGER;
    case SQLITE_FLOAT:
        return COLUMN_FLOAT;
    case SQLITE_TEXT:
        return COLUMN_TEXT;
    case SQLITE_BLOB:
        return COLUMN_BLOB;
    default:
        return COLUMN_NULL;
    }
}

std::int64_t SqlStatement::getColumnInt64(int iColumn) const
{
    return isColumn(iColumn) ? sqlite3_column_int64(m_pStatement, iColumn) : 0;
}

std::string SqlStatement::getColumnText(int iColumn) const
{
    if (!isColumn(iColumn))
        return std::string();
    const unsigned char* p = sqlite3_column_text(m_pStatement, iColumn);
    // Ask for the length after the text: sqlite3_column_text may convert the value, which changes
    // its byte count.
    const int n = sqlite3_column_bytes(m_pStatement, iColumn);
    if (p == nullptr || n <= 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

const std::uint8_t* SqlStatement::getColumnBlob(int iColumn, std::size_t& nSize) const
{
    nSize = 0;
    if (!isColumn(iColumn))
        return nullptr;
    const void* p = sqlite3_column_blob(m_pStatement, iColumn);
    const int n = sqlite3_column_bytes(m_pStatement, iColumn);
    if (p == nullptr || n <= 0)
        return nullptr;
    nSize = static_cast<std::size_t>(n);
    return static_cast<const std::uint8_t*>(p);
}

}  // namespace datascript
