// An update's tiles are decoded before it is applied: tiles the map reader cannot read are refused.
#include "MapSync/MSTileContentCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "MapSync/MSInterface.h"
#include "MapSync/MSRbuApply.h"
#include "NDSReader/kit/datascript/BlobCodec.h"
#include "tests/MapSync/MapSyncFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tests/support/SqliteFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace mapsynctest;
using testsupport::LogCapture;
using testsupport::QueryRows;

const int kApplied = 101;  // SQLITE_DONE
const int kRefused = 19;   // SQLITE_CONSTRAINT
// Tiles of the full map: kTile has a routing tile, its geometry and
// attribute layers and a lane tile; kLandmarkTile landmarks of every kind.
const int kTile = 557467258;
const int kLandmarkTile = 557467345;

// The data tables of the update databases: the columns of their tables, in
// the building block's order, then rbu_control.
const std::string kRoutingData = "CREATE TABLE data_routingTileTable(id, ndsData, rbu_control);";
const std::string kAuxData =
    "CREATE TABLE data_routingAuxTileTable(id, ndsData, adasAttributeLayer, guidanceAttributeLayer, rbu_control);";
const std::string kLaneData = "CREATE TABLE data_laneTileTable(id, ndsData, rbu_control);";
const std::string kSignData =
    "CREATE TABLE data_landmarkSignTileTable(id, versionId, lastConfirmedVersionId, landmarkTile, rbu_control);";
// Bytes that are no tile of any kind.
const std::string kNoTile = "x'0102030405'";

struct TileCheckReceived
{
    std::vector<CBP_MAP_AIR_UPDATE> results;
};

void RecordTileCheck(void* pContext, const CBP_MAP_AIR_UPDATE& stResult)
{
    static_cast<TileCheckReceived*>(pContext)->results.push_back(stResult);
}

// The files (path relative to the map directory) that are new, gone or
// differ in a byte between two snapshots.
std::vector<std::string> ChangedFiles(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& after)
{
    std::vector<std::string> vecChanged;
    for (const auto& file : before)
    {
        const auto it = after.find(file.first);
        if (it == after.end() || it->second != file.second)
            vecChanged.push_back(file.first);
    }
    for (const auto& file : after)
    {
        if (before.count(file.first) == 0)
            vecChanged.push_back(file.first);
    }
    return vecChanged;
}

class MSTileContentCheckTest : public ::testing::Test
{
protected:
    void SetUp() override { MS_RCF_MapAirUpdate(&RecordTileCheck, &m_received); }
    void TearDown() override { MS_RCF_MapAirUpdate(nullptr, nullptr); }

    std::string Block(const std::string& strBlock) const { return m_map.BuildingBlockPath(strBlock); }

    // An update database written by strSql, beside the map.
    std::string Rbu(const std::string& strName, const std::string& strSql) const
    {
        const std::string strRbu = m_map.Dir() / (strName + ".rbu");
        testsupport::ExecSql(strRbu, strSql);
        return strRbu;
    }

    // Applies the update to the building block with a fresh state beside the
    // update; RBU's error text or the reason of a refusal in m_strError.
    int Apply(const std::string& strBlock, const std::string& strRbu)
    {
        m_received.results.clear();
        return MS_ApplyRbuUpdate(1, Block(strBlock), strRbu, strRbu + ".state", m_strError);
    }

    // The update is refused as one that can never apply, reported not done,
    // with one log line naming the update, the column and the tile; the map
    // is byte for byte as it was, with nothing beside it and no RBU state.
    void ExpectRefused(const std::string& strBlock, const std::string& strRbu, const std::string& strColumn, int tid,
                       const std::string& strCase)
    {
        const auto before = testsupport::SnapshotFiles(m_map.MapDir());
        LogCapture log;
        EXPECT_EQ(kRefused, Apply(strBlock, strRbu)) << strCase << ": " << m_strError;
        EXPECT_TRUE(MS_IsLastingRbuFailure(kRefused, m_strError)) << strCase;
        EXPECT_EQ(std::vector<std::string>(), ChangedFiles(before, testsupport::SnapshotFiles(m_map.MapDir())))
            << strCase;
        EXPECT_FALSE(fs::exists(strRbu + ".state")) << strCase;
        ASSERT_EQ(1u, m_received.results.size()) << strCase;
        EXPECT_EQ(1, m_received.results[0].nNotCompleted) << strCase;
        ASSERT_EQ(1u, log.Messages().size()) << strCase << "\n" << log.Joined();
        const std::string strLine = log.Messages()[0];
        EXPECT_NE(std::string::npos, strLine.find(strRbu)) << strCase << ": " << strLine;
        EXPECT_NE(std::string::npos, strLine.find(strColumn + " of tile " + std::to_string(tid) + " "))
            << strCase << ": " << strLine;
    }

    testsupport::NdsTestMap m_map{"full"};
    TileCheckReceived m_received;
    std::string m_strError;
};

// Every column the map reader decodes, given bytes that are no record of
// its kind, a record cut in half or no bytes at all.
TEST_F(MSTileContentCheckTest, TilesThatDoNotDecodeAreRefusedAndTheMapLeftAsItWas)
{
    struct Column
    {
        const char* block;
        const char* table;
        std::vector<std::string> columns;  // the table's, in order
        const char* column;
        int tid;
    } columns[] = {
        {"ROUTING.NDS", "routingTileTable", {"id", "ndsData"}, "ndsData", kTile},
        {"ROUTING.NDS", "routingAuxTileTable", {"id", "ndsData", "adasAttributeLayer", "guidanceAttributeLayer"},
         "ndsData", kTile},
        {"ROUTING.NDS", "routingAuxTileTable", {"id", "ndsData", "adasAttributeLayer", "guidanceAttributeLayer"},
         "guidanceAttributeLayer", kTile},
        {"LANE.NDS", "laneTileTable", {"id", "ndsData"}, "ndsData", kTile},
        {"LANDMARK.NDS", "landmarkWallTileTable", {"id", "versionId", "lastConfirmedVersionId", "landmarkTile"},
         "landmarkTile", kLandmarkTile},
    };
    std::mt19937 random(kTile);
    std::vector<std::uint8_t> vecRandom(256);
    for (std::uint8_t& c : vecRandom)
        c = static_cast<std::uint8_t>(random());
    for (const Column& col : columns)
    {
        const std::string strColumn = std::string(col.table) + "." + col.column;
        const auto rows = QueryRows(Block(col.block), std::string("SELECT hex(") + col.column + ") FROM " +
                                                          col.table + " WHERE id = " + std::to_string(col.tid));
        ASSERT_EQ(1u, rows.size()) << strColumn;
        const std::string& strHex = rows[0][0];
        ASSERT_GT(strHex.size(), 4u) << strColumn;
        // One row that writes the column alone ('x' there, '.' elsewhere).
        std::string strNames;
        std::string strMask;
        for (const std::string& strName : col.columns)
        {
            strNames += strName + ", ";
            strMask += strName == col.column ? 'x' : '.';
        }
        const struct
        {
            const char* name;
            std::string value;
        } values[] = {
            {"random bytes", BlobLiteral(vecRandom)},
            {"first half", "x'" + strHex.substr(0, strHex.size() / 4 * 2) + "'"},
            {"no bytes", "x''"},
        };
        for (const auto& value : values)
        {
            const std::string strCase = strColumn + ", " + value.name;
            const std::string strRbu =
                Rbu(std::string(col.table) + "-" + col.column + "-" + std::to_string(&value - values),
                    std::string("CREATE TABLE data_") + col.table + "(" + strNames + "rbu_control);" +
                        "INSERT INTO data_" + col.table + "(id, " + col.column + ", rbu_control) VALUES(" +
                        std::to_string(col.tid) + ", " + value.value + ", '" + strMask + "');");
            ExpectRefused(col.block, strRbu, strColumn, col.tid, strCase);
            EXPECT_NE(std::string::npos, m_strError.find("does not decode")) << strCase << ": " << m_strError;
        }
    }
}

// What a row writes follows its rbu_control as RBU reads it: a delete, or an
// update of other columns, writes no tile; an insert, a replace and the 'x'
// columns of an update write theirs, and a delta cannot be checked.
TEST_F(MSTileContentCheckTest, RowsAreCheckedForWhatTheirControlWrites)
{
    struct Case
    {
        const char* name;
        const char* block;
        std::string sql;        // the update database
        const char* query;      // on the building block
        const char* after;      // its result once applied; null: refused
        const char* column;     // refused: the column and tile named
        int tid;
    } cases[] = {
        {"delete", "ROUTING.NDS", kRoutingData + "INSERT INTO data_routingTileTable VALUES(557467259, " + kNoTile +
                                      ", 1);",
         "SELECT count(*) FROM routingTileTable WHERE id = 557467259", "0", nullptr, 0},
        {"update of the id alone", "ROUTING.NDS",
         kRoutingData + "INSERT INTO data_routingTileTable VALUES(557467262, " + kNoTile + ", 'x.');",
         "SELECT length(ndsData) > 5 FROM routingTileTable WHERE id = 557467262", "1", nullptr, 0},
        {"update of a landmark's version", "LANDMARK.NDS",
         kSignData + "INSERT INTO data_landmarkSignTileTable VALUES(557467345, 7, NULL, " + kNoTile + ", '.x..');",
         "SELECT versionId FROM landmarkSignTileTable WHERE id = 557467345", "7", nullptr, 0},
        {"layer set absent", "ROUTING.NDS",
         kAuxData + "INSERT INTO data_routingAuxTileTable VALUES(557467263, NULL, NULL, NULL, '..x.');",
         "SELECT adasAttributeLayer IS NULL FROM routingAuxTileTable WHERE id = 557467263", "1", nullptr, 0},
        {"lane tile inserted", "LANE.NDS", kLaneData + "INSERT INTO data_laneTileTable VALUES(-5, x'010000', 0);",
         "SELECT hex(ndsData) FROM laneTileTable WHERE id = -5", "010000", nullptr, 0},
        {"insert", "LANE.NDS", kLaneData + "INSERT INTO data_laneTileTable VALUES(-7, " + kNoTile + ", 0);", nullptr,
         nullptr, "laneTileTable.ndsData", -7},
        {"replace", "LANE.NDS", kLaneData + "INSERT INTO data_laneTileTable VALUES(557467259, " + kNoTile + ", 2);",
         nullptr, nullptr, "laneTileTable.ndsData", 557467259},
        // RBU reads the control as a C int: 2^32 is an insert.
        {"control 2^32", "ROUTING.NDS",
         kRoutingData + "INSERT INTO data_routingTileTable VALUES(557467261, " + kNoTile + ", 4294967296);", nullptr,
         nullptr, "routingTileTable.ndsData", 557467261},
        {"fossil delta", "ROUTING.NDS",
         kRoutingData + "INSERT INTO data_routingTileTable VALUES(557467258, x'00', '.f');", nullptr, nullptr,
         "routingTileTable.ndsData", kTile},
        {"rbu_delta of a whole tile", "LANE.NDS",
         kLaneData + "INSERT INTO data_laneTileTable VALUES(557467258, x'010000', '.d');", nullptr, nullptr,
         "laneTileTable.ndsData", kTile},
        {"NULL tile", "ROUTING.NDS", kRoutingData + "INSERT INTO data_routingTileTable VALUES(557467258, NULL, '.x');",
         nullptr, nullptr, "routingTileTable.ndsData", kTile},
        // The bytes of an empty attribute layer, but stored as text.
        {"layer stored as text", "ROUTING.NDS",
         kAuxData + "INSERT INTO data_routingAuxTileTable VALUES(557467258, NULL, NULL, "
                    "CAST(x'0100000000' AS TEXT), '...x');",
         nullptr, nullptr, "routingAuxTileTable.guidanceAttributeLayer", kTile},
        {"numbered data table", "LANE.NDS",
         "CREATE TABLE data7_laneTileTable(id, ndsData, rbu_control);"
         "INSERT INTO data7_laneTileTable VALUES(557467258, " + kNoTile + ", '.x');",
         nullptr, nullptr, "laneTileTable.ndsData", kTile},
        {"table named in capitals", "LANE.NDS",
         "CREATE TABLE data_LANETILETABLE(id, ndsData, rbu_control);"
         "INSERT INTO data_LANETILETABLE VALUES(557467258, " + kNoTile + ", '.x');",
         nullptr, nullptr, "laneTileTable.ndsData", kTile},
    };
    for (const Case& c : cases)
    {
        const std::string strRbu = Rbu(c.name, c.sql);
        if (c.after == nullptr)
        {
            ExpectRefused(c.block, strRbu, c.column, c.tid, c.name);
            continue;
        }
        EXPECT_EQ(kApplied, Apply(c.block, strRbu)) << c.name << ": " << m_strError;
        const auto rows = QueryRows(Block(c.block), c.query);
        ASSERT_EQ(1u, rows.size()) << c.name;
        EXPECT_EQ(c.after, rows[0][0]) << c.name;
    }
}

// A data table that is a view is read anew by RBU: what the check read need
// not be what RBU writes.
TEST_F(MSTileContentCheckTest, ViewInPlaceOfADataTableIsRefused)
{
    const std::string strRbu = Rbu("view", "CREATE VIEW data_laneTileTable AS "
                                           "SELECT -5 AS id, x'010000' AS ndsData, 0 AS rbu_control;");
    const auto before = testsupport::SnapshotFiles(m_map.MapDir());
    LogCapture log;
    EXPECT_EQ(kRefused, Apply("LANE.NDS", strRbu));
    EXPECT_NE(std::string::npos, m_strError.find("data_laneTileTable (for laneTileTable) is a view")) << m_strError;
    EXPECT_EQ(std::vector<std::string>(), ChangedFiles(before, testsupport::SnapshotFiles(m_map.MapDir())));
    EXPECT_EQ(1u, log.Messages().size()) << log.Joined();
}

// A tile read with the kit, changed and encoded again is a tile: written
// whole it applies and the map reads it. sqldiff writes the same small
// change as a fossil delta, whose result cannot be checked: refused.
TEST_F(MSTileContentCheckTest, ReEncodedTileAppliesWholeButNotAsADelta)
{
    std::optional<nds::routing::main::RoutingTile> tile = testsupport::ReadRoutingTile(m_map, kTile);
    ASSERT_TRUE(tile.has_value());
    ASSERT_FALSE(tile->links.link.empty());
    std::uint8_t& speed = tile->links.link[0].averageSpeed;
    speed = static_cast<std::uint8_t>(speed == 30 ? 40 : 30);
    const std::string strTile = BlobLiteral(datascript::encodeBlob(*tile));

    const BlockUpdate byDelta = MakeBlockUpdate(
        m_map, "ROUTING.NDS", "UPDATE routingTileTable SET ndsData = " + strTile + " WHERE id = 557467258;", "delta");
    ASSERT_EQ(std::vector<std::vector<std::string>>{{".f"}},
              QueryRows(byDelta.strBlob, "SELECT rbu_control FROM data_routingTileTable"));
    ExpectRefused("ROUTING.NDS", byDelta.strBlob, "routingTileTable.ndsData", kTile, "delta");
    EXPECT_NE(std::string::npos, m_strError.find("changed by a delta")) << m_strError;

    const std::string strWhole =
        Rbu("whole", kRoutingData + "INSERT INTO data_routingTileTable VALUES(557467258, " + strTile + ", '.x');");
    EXPECT_EQ(kApplied, Apply("ROUTING.NDS", strWhole)) << m_strError;
    EXPECT_EQ("", SqlDiff(Block("ROUTING.NDS"), byDelta.strExpected));
    const std::optional<nds::routing::main::RoutingTile> read = testsupport::ReadRoutingTile(m_map, kTile);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(speed, read->links.link[0].averageSpeed);
    EXPECT_EQ(datascript::encodeBlob(*tile), datascript::encodeBlob(*read));
}

// Building blocks other than the three with tiles have no tile columns: their
// updates are not looked into.
TEST(MSTileContentCheckTargetTest, OnlyRoutingLaneAndLandmarkBlocksAreChecked)
{
    testsupport::TempDir dir;
    const std::string strRbu = dir / "update.rbu";
    testsupport::ExecSql(strRbu, kLaneData + "INSERT INTO data_laneTileTable VALUES(1, " + kNoTile + ", 0);");
    struct Case
    {
        const char* target;
        int result;
    } cases[] = {
        {"/map/PRODUCT/TAVRIN/LANE.NDS", kRefused},
        {"LANE.NDS", kRefused},
        {"/map/PRODUCT/TAVRIN/BMD.NDS", 0},
        {"/map/PRODUCT/TAVRIN/lane.nds", 0},
        {"/map/PRODUCT/TAVRIN/LANE.NDS.old", 0},
    };
    for (const Case& c : cases)
    {
        std::string strWhy;
        EXPECT_EQ(c.result, MS_CheckTileContentFile(strRbu, c.target, strWhy)) << c.target << ": " << strWhy;
    }
}

}  // namespace
