#include "tests/MapSync/MapSyncFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "MapSync/MSInterface.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace mapsynctest {

const char* const kHandledTopic = "/mau/zevra/hd/partial/2";

std::string PythonMessage(const std::string& strFile, int iCount, const std::vector<RecordSpec>& records)
{
    std::string strCommand = "PYTHONPATH='" MAU_PYTHON_DIR "' /usr/bin/python3 '" MAU_MESSAGE_SCRIPT "' '" +
                             strFile + "' " + std::to_string(iCount);
    for (const RecordSpec& r : records)
    {
        strCommand += " '" + std::to_string(r.tid) + ":" + std::to_string(r.kind) + ":" + r.strBlobFile;
        if (r.iSize >= 0)
            strCommand += ":" + std::to_string(r.iSize);
        strCommand += "'";
    }
    EXPECT_EQ(0, std::system(strCommand.c_str())) << strCommand;
    return testsupport::ReadFileText(strFile);
}

BlockUpdate MakeBlockUpdate(const testsupport::NdsTestMap& map, const std::string& strBlock,
                            const std::string& strChangeSql, const std::string& strName)
{
    BlockUpdate update;
    const std::string strWork = map.Dir() / ("updates-" + strName);
    fs::create_directories(strWork);
    update.strExpected = strWork + "/expected.NDS";
    update.strBlob = strWork + "/update.rbu";
    fs::copy_file(map.BuildingBlockPath(strBlock), update.strExpected, fs::copy_options::overwrite_existing);
    testsupport::ExecSql(update.strExpected, strChangeSql);
    const std::string strDiff = testsupport::MakeRbuDiff(map.BuildingBlockPath(strBlock), update.strExpected,
                                                         update.strBlob);
    EXPECT_NE(std::string::npos, strDiff.find("data_")) << strDiff;
    return update;
}

BlockUpdate RoutingTileUpdate(const testsupport::NdsTestMap& map, int tid, const std::string& strDataHex,
                              const std::string& strName)
{
    return MakeBlockUpdate(map, "ROUTING.NDS",
                           "UPDATE routingTileTable SET ndsData = x'" + strDataHex + "' WHERE id = " +
                               std::to_string(tid) + ";",
                           strName);
}

int FirstTileId(const testsupport::NdsTestMap& map, const std::string& strBlock, const std::string& strTable)
{
    const auto rows =
        testsupport::QueryRows(map.BuildingBlockPath(strBlock), "SELECT min(id) FROM \"" + strTable + "\"");
    return rows.empty() ? 0 : std::stoi(rows[0][0]);
}

std::string BlockDigests(const testsupport::NdsTestMap& map)
{
    std::string strAll;
    for (const char* szBlock : {"ROUTING.NDS", "LANDMARK.NDS", "LANE.NDS"})
    {
        std::string strDigest;
        EXPECT_EQ(0, MS_UpdateDigest(map.BuildingBlockPath(szBlock), strDigest)) << szBlock;
        strAll += strDigest + ";";
    }
    return strAll;
}

std::string SqlDiff(const std::string& strA, const std::string& strB)
{
    return testsupport::ReadCommandOutput("sqldiff '" + strA + "' '" + strB + "' 2>&1");
}

std::string IntegrityCheck(const std::string& strFile)
{
    const auto rows = testsupport::QueryRows(strFile, "PRAGMA integrity_check");
    return rows.empty() ? std::string() : rows[0][0];
}

std::vector<std::string> FilesBelow(const std::string& strDir)
{
    std::vector<std::string> files;
    if (!fs::exists(strDir))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(strDir))
    {
        if (!entry.is_directory())
            files.push_back(entry.path().lexically_relative(strDir).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace mapsynctest
