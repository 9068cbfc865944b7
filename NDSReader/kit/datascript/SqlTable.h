#pragma once

// A table of an NDS database, generic over its row type. A row type lists
// its columns once, in a member template
//
//     static constexpr const char* TABLE_NAME = "routingTileTable";
//     template <class Visitor> void visitColumns(Visitor& v)
//     {
//         v.primaryKey("id", id);
//         v.column("ndsData", ndsData);
//     }
//     template <class Listener> void readParameters(Listener&, const SqlStatement&);
//
// and that one list drives the table's creation, its writes and its reads.
// Column kinds by field type: integers and enumerations are INTEGER (range
// checked on reading), std::string is TEXT, a record is a BLOB in the kit's
// encoding (BlobCodec.h); std::optional of any of them is a nullable column,
// every other column is NOT NULL. Values are always bound, never pasted
// into SQL text.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "NDSReader/kit/datascript/BlobCodec.h"
#include "NDSReader/kit/datascript/DataScriptException.h"
#include "NDSReader/kit/datascript/SqlDatabase.h"
#include "NDSReader/kit/datascript/SqlStatement.h"

namespace datascript {

namespace detail {

template <class T>
struct ColumnTraits
{
    using Value = T;
    static constexpr bool nullable = false;
};
template <class T>
struct ColumnTraits<std::optional<T>>
{
    using Value = T;
    static constexpr bool nullable = true;
};

template <class T>
constexpr bool isIntegerColumn = std::is_integral_v<T> || std::is_enum_v<T>;

template <class T>
const char* columnSqlType()
{
    if constexpr (isIntegerColumn<T>)
        return "INTEGER";
    else if constexpr (std::is_same_v<T, std::string>)
        return "TEXT";
    else
        return "BLOB";
}

// Column names and declarations, in list order.
struct ColumnDeclarer
{
    std::vector<std::string> names;
    std::vector<std::string> declarations;

    template <class T>
    void primaryKey(const char* szName, T&)
    {
        static_assert(std::is_integral_v<T>, "the primary key is an integer");
        names.emplace_back(szName);
        declarations.push_back(std::string(szName) + " INTEGER PRIMARY KEY");
    }
    template <class T>
    void column(const char* szName, T&)
    {
        using Traits = ColumnTraits<T>;
        names.emplace_back(szName);
        std::string declaration = std::string(szName) + " " + columnSqlType<typename Traits::Value>();
        if (!Traits::nullable)
            declaration += " NOT NULL";
        declarations.push_back(declaration);
    }
};

// Binds the columns of one row to an INSERT statement, in list order.
struct ColumnBinder
{
    SqlStatement& statement;
    int index = 1;

    template <class T>
    void primaryKey(const char* szName, T& value)
    {
        column(szName, value);
    }
    template <class T>
    void column(const char*, T& value)
    {
        bindValue(value);
        ++index;
    }

private:
    template <class T>
    void bindValue(const T& value)
    {
        if constexpr (ColumnTraits<T>::nullable)
        {
            if (value.has_value())
                bindValue(*value);
            else
                statement.bindNull(index);
        }
        else if constexpr (std::is_enum_v<T>)
            statement.bindInt64(index, static_cast<std::int64_t>(value));
        else if constexpr (std::is_integral_v<T>)
        {
            static_assert(sizeof(T) < 8 || std::is_signed_v<T>, "unsigned 64-bit columns do not fit SQLite");
            statement.bindInt64(index, static_cast<std::int64_t>(value));
        }
        else if constexpr (std::is_same_v<T, std::string>)
            statement.bindText(index, value);
        else
            statement.bindBlob(index, encodeBlob(value));
    }
};

// Fills one row from the current row of a SELECT statement, in list order.
struct ColumnFetcher
{
    const SqlStatement& statement;
    const char* szTable;
    std::int64_t rowId;
    int index = 0;

    template <class T>
    void primaryKey(const char* szName, T& value)
    {
        column(szName, value);
    }
    template <class T>
    void column(const char* szName, T& value)
    {
        using Traits = ColumnTraits<T>;
        const bool isNull = statement.getColumnType(index) == SqlStatement::COLUMN_NULL;
        if constexpr (Traits::nullable)
        {
            if (isNull)
                value.reset();
            else
                fetch(szName, value.emplace());
        }
        else
        {
            if (isNull)
                fail(szName, "NULL in a column that needs a value");
            fetch(szName, value);
        }
        ++index;
    }

private:
    [[noreturn]] void fail(const char* szName, const std::string& strWhat) const
    {
        throw CorruptDataException(std::string(szTable) + "." + szName + " of row " + std::to_string(rowId) + ": " +
                                   strWhat);
    }

    template <class T>
    void fetch(const char* szName, T& value)
    {
        const SqlStatement::ColumnType type = statement.getColumnType(index);
        if constexpr (isIntegerColumn<T>)
        {
            using Int = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::common_type<T>>;
            using I = typename Int::type;
            if (type != SqlStatement::COLUMN_INTEGER)
                fail(szName, "not an integer");
            const std::int64_t raw = statement.getColumnInt64(index);
            bool inRange;
            if constexpr (std::is_signed_v<I>)
                inRange = raw >= static_cast<std::int64_t>(std::numeric_limits<I>::min()) &&
                          raw <= static_cast<std::int64_t>(std::numeric_limits<I>::max());
            else
                inRange = raw >= 0 && static_cast<std::uint64_t>(raw) <= std::numeric_limits<I>::max();
            if (!inRange)
                fail(szName, "value " + std::to_string(raw) + " out of range");
            value = static_cast<T>(static_cast<I>(raw));
        }
        else if constexpr (std::is_same_v<T, std::string>)
        {
            if (type != SqlStatement::COLUMN_TEXT)
                fail(szName, "not a text");
            value = statement.getColumnText(index);
        }
        else
        {
            if (type != SqlStatement::COLUMN_BLOB)
                fail(szName, "not a BLOB");
            std::size_t size = 0;
            const std::uint8_t* p = statement.getColumnBlob(index, size);
            try
            {
                decodeBlob(p, size, value);
            }
            catch (const CorruptDataException& e)
            {
                fail(szName, e.what());
            }
        }
    }
};

}  // namespace detail

// A column of field type T as a table reads it: Value is T without
// std::optional, nullable whether NULL reads as an absent value, and blob
// whether the column is a BLOB holding a record in the kit's encoding.
template <class T>
struct ColumnKind
{
    using Value = typename detail::ColumnTraits<T>::Value;
    static constexpr bool nullable = detail::ColumnTraits<T>::nullable;
    static constexpr bool blob = !detail::isIntegerColumn<Value> && !std::is_same_v<Value, std::string>;
};

template <class Row>
class SqlTable
{
public:
    explicit SqlTable(SqlDatabase& database) : m_database(database) {}

    static const char* getName() { return Row::TABLE_NAME; }

    // Appends every row, in storage order, to rows; asks the listener for
    // the row's parameters first. Throws SqliteException ("sqlite3_step()
    // failed", or "database is not open") and CorruptDataException for
    // content that does not follow the format; rows then holds the rows
    // read before the bad one.
    template <class Listener>
    void read(Listener& listener, std::vector<Row>& rows)
    {
        SqlStatement statement(m_database.getConnection(), selectSql(std::string()));
        fetchAll(listener, statement, rows);
    }

    // Appends the rows whose primary key "id" equals id (at most one); the
    // id is a bound parameter of a statement prepared once per connection.
    // Inside a read batch (SqlDatabase::beginRead) a table found without
    // rows is not asked again while the database's content epoch holds.
    // Throws as read.
    template <class Listener>
    void readById(Listener& listener, std::int64_t id, std::vector<Row>& rows)
    {
        if (isKnownEmpty())
            return;
        SqlDatabase::StatementLease statement = m_database.leaseStatement(selectByIdSql());
        statement->bindInt64(1, id);
        fetchAll(listener, *statement, rows);
    }

    // Creates the table (for writers). Throws SqliteException.
    void createTable()
    {
        detail::ColumnDeclarer columns;
        Row().visitColumns(columns);
        std::string sql = std::string("CREATE TABLE ") + getName() + " (";
        for (std::size_t i = 0; i < columns.declarations.size(); ++i)
            sql += (i == 0 ? "" : ", ") + columns.declarations[i];
        sql += ")";
        m_database.executeUpdate(sql);
    }

    // Appends the rows in order (for writers). Throws SqliteException, or
    // DataScriptException for a record the BLOB format cannot hold.
    void write(const std::vector<Row>& rows)
    {
        detail::ColumnDeclarer columns;
        Row().visitColumns(columns);
        std::string sql = std::string("INSERT INTO ") + getName() + " (" + join(columns.names) + ") VALUES (";
        for (std::size_t i = 0; i < columns.names.size(); ++i)
            sql += (i == 0 ? "?" : ", ?");
        sql += ")";
        SqlStatement statement(m_database.getConnection(), sql);
        for (const Row& row : rows)
        {
            // Binding only reads the row.
            detail::ColumnBinder binder{statement};
            const_cast<Row&>(row).visitColumns(binder);
            statement.step();
            statement.reset();
        }
    }

private:
    static std::string join(const std::vector<std::string>& names)
    {
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i)
            text += (i == 0 ? "" : ", ") + names[i];
        return text;
    }

    // The row's columns in list order, then the rowid for error texts.
    static std::string selectSql(const std::string& strWhere)
    {
        detail::ColumnDeclarer columns;
        Row().visitColumns(columns);
        return "SELECT " + join(columns.names) + ", rowid FROM " + getName() + strWhere + " ORDER BY rowid";
    }
    // The texts of the kept statements (their addresses are the keys).
    static const std::string& selectByIdSql()
    {
        static const std::string s_strSql = selectSql(" WHERE id = ?");
        return s_strSql;
    }
    static const std::string& anyRowSql()
    {
        static const std::string s_strSql = std::string("SELECT 1 FROM ") + getName() + " LIMIT 1";
        return s_strSql;
    }

    // True inside a read batch when the table has no rows in the batch's
    // content epoch; asked once per epoch. A failed probe (no such table)
    // answers false, so that the read itself reports the failure.
    bool isKnownEmpty()
    {
        std::uint64_t uiEpoch = 0;
        if (!m_database.getReadEpoch(uiEpoch))
            return false;
        if (!m_bEmptyKnown || m_uiEmptyEpoch != uiEpoch)
        {
            try
            {
                SqlDatabase::StatementLease probe = m_database.leaseStatement(anyRowSql());
                m_bEmpty = !probe->step();
            }
            catch (const DataScriptException&)
            {
                return false;
            }
            m_bEmptyKnown = true;
            m_uiEmptyEpoch = uiEpoch;
        }
        return m_bEmpty;
    }

    template <class Listener>
    void fetchAll(Listener& listener, SqlStatement& statement, std::vector<Row>& rows)
    {
        while (statement.step())
        {
            Row row;
            row.readParameters(listener, statement);
            detail::ColumnFetcher fetcher{statement, getName(),
                                          statement.getColumnInt64(statement.getColumnCount() - 1)};
            row.visitColumns(fetcher);
            rows.push_back(std::move(row));
        }
    }

    SqlDatabase& m_database;
    bool m_bEmptyKnown = false;
    bool m_bEmpty = false;
    std::uint64_t m_uiEmptyEpoch = 0;
};

}  // namespace datascript
