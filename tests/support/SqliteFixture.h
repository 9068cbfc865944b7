#pragma once

#include <string>
#include <vector>

namespace testsupport {

// SQLite for tests, through the NDS kit's database classes: tests include
// no SQLite header of their own.

// Runs SQL on a database file (created when missing) through our SQLite;
// records a test failure when it does not succeed.
void ExecSql(const std::string& strFile, const std::string& strSql);

// The rows of a query on a database file opened read-only, each column as
// text ("NULL" for NULL); records a test failure and gives the rows read so
// far when the file cannot be opened or the query fails.
std::vector<std::vector<std::string>> QueryRows(const std::string& strFile, const std::string& strSql);

// "id:HEX(data);" for every row of the table, by id; the table needs the
// columns id and data. "<error>" when the file or table cannot be read.
std::string DumpTable(const std::string& strFile, const std::string& strTable);

// The standard output of a shell command; empty when it cannot be started.
std::string ReadCommandOutput(const std::string& strCommand);

// `sqldiff --rbu` of two databases applied into a new RBU database at
// strRbuFile. Returns the SQL text sqldiff printed.
std::string MakeRbuDiff(const std::string& strOld, const std::string& strNew, const std::string& strRbuFile);

// The same, with every value sqldiff gives as a fossil delta ('f' in
// rbu_control) written whole instead ('x', the new database's value): map
// synchronisation refuses tiles changed by a delta. For tables keyed by id.
std::string MakeWholeRbuDiff(const std::string& strOld, const std::string& strNew, const std::string& strRbuFile);

}  // namespace testsupport
