/*
 * Runs SQL on database files given by path and turns what it reads into strings that tests can
 * compare. ExecSql, QueryRows and DumpTable each open a connection of their own and catch the
 * kit's SQLite exception themselves: the first two record a test failure, while DumpTable puts the
 * error into its result. The RBU helpers build on them: MakeRbuDiff feeds the output of sqldiff to
 * ExecSql, and MakeWholeRbuDiff then reads the tables this made and changes them with one more
 * script.
 */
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
            // A text value "NULL" and an SQL NULL give the same string here, so a query that must
            // tell them apart has to do so in its SQL.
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
        // A row with id 7 and the bytes 0A FF becomes "7:0AFF;". A table without rows gives an
        // empty string, which differs from the error form in angle brackets.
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
    // The paths stand in single quotes for the shell, so they must not contain a single quote.
    const std::string diff = ReadCommandOutput("sqldiff --rbu '" + strOld + "' '" + strNew + "'");
    ExecSql(strRbuFile, diff);
    return diff;
}

std::string MakeWholeRbuDiff(const std::string& strOld, const std::string& strNew, const std::string& strRbuFile)
{
    const std::string diff = MakeRbuDiff(strOld, strNew, strRbuFile);
    // An attached database belongs to its connection and ExecSql opens a new one per call, so the
    // ATTACH and the updates that read from it must run as one script.
    std::string strSql = "ATTACH '" + strNew + "' AS next;";
    // An underscore is a wildcard in LIKE; the escape makes it literal, so "data_tiles" matches
    // and "database" does not.
    for (const auto& table : QueryRows(strRbuFile, "SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                                                   "name LIKE 'data\\_%' ESCAPE '\\'"))
    {
        const std::string& strData = table[0];
        // Drops the five characters of "data_": "data_tiles" holds the changes for the table
        // "tiles".
        const std::string strTable = strData.substr(5);
        // Position k of rbu_control belongs to the k-th column not named rbu_...
        int k = 0;
        for (const auto& column : QueryRows(strRbuFile, "SELECT name FROM pragma_table_info('" + strData + "')"))
        {
            const std::string& strColumn = column[0];
            if (strColumn.compare(0, 4, "rbu_") == 0)
                continue;
            // SQL's substr counts from 1, so column k is character k + 1. With k = 1 and the
            // control text "xf.", the parts are "x", the new 'x' and ".", giving "xx.". The length
            // stays the same, so the positions of later columns still hold. Rows whose rbu_control
            // is not text are left alone, as they carry no letter per column.
            strSql += "UPDATE \"" + strData + "\" SET \"" + strColumn + "\" = (SELECT \"" + strColumn +
                      "\" FROM next.\"" + strTable + "\" AS n WHERE n.id = \"" + strData +
                      "\".id), rbu_control = substr(rbu_control, 1, " + std::to_string(k) + ") || 'x' || " +
                      "substr(rbu_control, " + std::to_string(k + 2) + ") WHERE typeof(rbu_control) = 'text' AND " +
                      "substr(rbu_control, " + std::to_string(k + 1) + ", 1) = 'f';";
            ++k;
        }
    }
    ExecSql(strRbuFile, strSql);
    // This is still the text sqldiff printed; the rewritten values are only in the RBU file.
    return diff;
}

}  // namespace testsupport
