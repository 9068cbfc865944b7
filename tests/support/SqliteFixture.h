#pragma once

#include <string>

namespace testsupport {

// Runs SQL on a database file (created when missing) through our SQLite;
// records a test failure when it does not succeed.
void ExecSql(const std::string& strFile, const std::string& strSql);

// "id:HEX(data);" for every row of the table, by id; the table needs the
// columns id and data.
std::string DumpTable(const std::string& strFile, const std::string& strTable);

// The standard output of a shell command; empty when it cannot be started.
std::string ReadCommandOutput(const std::string& strCommand);

// `sqldiff --rbu` of two databases applied into a new RBU database at
// strRbuFile. Returns the SQL text sqldiff printed.
std::string MakeRbuDiff(const std::string& strOld, const std::string& strNew, const std::string& strRbuFile);

}  // namespace testsupport
