#pragma once

#include <stdexcept>
#include <string>

namespace datascript {

// Base of every error the NDS schema kit raises.
class DataScriptException : public std::runtime_error
{
public:
    explicit DataScriptException(const std::string& strMessage) : std::runtime_error(strMessage) {}
};

// SQLite refused an operation: opening a database, preparing or stepping a
// statement. what() is the kit's fixed text; GetDetail() adds SQLite's own
// message and the statement or path where there is one.
class SqliteException : public DataScriptException
{
public:
    explicit SqliteException(const std::string& strMessage, const std::string& strDetail = std::string())
        : DataScriptException(strMessage), m_strDetail(strDetail)
    {
    }
    const std::string& GetDetail() const { return m_strDetail; }

private:
    std::string m_strDetail;
};

// Map content that does not follow the kit's format: a truncated or corrupt
// BLOB, a column of the wrong type, a value outside its field's range.
class CorruptDataException : public DataScriptException
{
public:
    explicit CorruptDataException(const std::string& strMessage) : DataScriptException(strMessage) {}
};

}  // namespace datascript
