#include "tests/support/SqliteFixture.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "NDSReader/kit/datascript/DataScriptException.h"
#include "NDSReader/kit/datascript/SqlDatabase.h"
#include "NDSReader/kit/datascript/SqlStatement.h"

namespace testsupport {

void ExecSql(const std::string& strFile, const std::string& strSql)
{
    try
    {
        datascript::SqlDatabase db;
        db.open(strFile, datascript::DB_ACCESS_CREATE);
        db.executeUpdate(strSql);
    }
    catch (const datascript::SqliteException& e)
    {
        ADD_FAILURE() << e.what() << ": " << e.GetDetail() << "\n" << strFile;
    }
}

std::vector<std::vector<std::string>> QueryRows(const std::string& strFile, const std::string& strSql)
{
    std::vector<std::vector<std::string>> rows;
    try
    {
        datascript::SqlDatabase db;
        db.open(strFile, datascript::DB_ACCESS_READONLY);
        datascript::SqlStatement statement(db.getConnection(), strSql);
        while (statement.step())
        {
            std::vector<std::string> row;
            for (int i = 0; i < statement.getColumnCount(); ++i)
                row.push_back(statement.getColumnType(i) == datascript::SqlStatement::COLUMN_NULL
                                  ? "NULL"
                                  : statement.getColumnText(i));
            rows.push_back(row);
        }
    }
    catch (const datascript::SqliteException& e)
    {
        ADD_FAILURE() << e.what() << ": " << e.GetDetail() << "\n" << strFile;
    }
    return rows;
}

std::string DumpTable(const std::string& strFile, const std::string& strTable)
{
    std::string out;
    try
    {
        datascript::SqlDatabase db;
        db.open(strFile, datascript::DB_ACCESS_READONLY);
        datascript::SqlStatement statement(db.getConnection(),
                                           "SELECT id, hex(data) FROM \"" + strTable + "\" ORDER BY id");
        while (statement.step())
        {
            const bool bNull = statement.getColumnType(1) == datascript::SqlStatement::COLUMN_NULL;
            out += std::to_string(statement.getColumnInt64(0)) + ":" +
                   (bNull ? std::string("NULL") : statement.getColumnText(1)) + ";";
        }
    }
    catch (const datascript::SqliteException& e)
    {
        return std::string("<") + e.what() + ": " + e.GetDetail() + ">";
    }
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
