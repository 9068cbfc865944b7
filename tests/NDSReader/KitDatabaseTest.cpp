/*
 * Exercises the SQLite-backed map databases through real files in temporary directories: opening,
 * table lookup, read batches, kept statements, written rows and damaged content. Rows are read
 * through a parameter listener and compared, and failures are checked by exception type and text.
 * SqliteException stands for trouble with the connection, the file or a statement,
 * CorruptDataException for rows that can be fetched but hold values that do not fit. SmallTileId
 * picks the tile that the "small" map has a row for, and changes behind a reader's back go through
 * ExecSql on the file's path.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Common/CMPoint.h"
#include "NDSReader/NdsParameterListener.h"
#include "NDSReader/kit/datascript/DataScriptException.h"
#include "NDSReader/kit/nds/BmdDatabase.h"
#include "NDSReader/kit/nds/LandmarkDatabase.h"
#include "NDSReader/kit/nds/LaneDatabase.h"
#include "NDSReader/kit/nds/ProductDatabase.h"
#include "NDSReader/kit/nds/RootDatabase.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ExecSql;
using datascript::CorruptDataException;
using datascript::SqliteException;
using testsupport::TempDir;

// The listener of the map reader, counting the coordinate-width questions.
class CountingListener : public nds::all::NdsParameterListener
{
public:
    std::uint8_t getRoutingTileTable_coordWidth(const datascript::SqlStatement& statement) override
    {
        // Counts first and then lets the base class answer, so the width is the one the plain
        // listener would give.
        ++routingQuestions;
        return NdsParameterListener::getRoutingTileTable_coordWidth(statement);
    }
    int routingQuestions = 0;
};

// WGS2NDS changes the point in place, so it must run before GetTileId, which otherwise would work
// on plain degrees. The tests rely on the small map having rows for this level 13 tile and none
// for the next id.
int SmallTileId()
{
    CMPoint point(116.3, 39.9);
    point.WGS2NDS();
    return point.GetTileId(13);
}

// Returns the message of the SqliteException that action must throw. With no exception or another
// std::exception it adds a failure and returns an empty string, so that the caller's comparison
// fails too. The specific handler stands first because handlers are tried in order.
std::string ExpectSqliteError(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const SqliteException& e)
    {
        return e.what();
    }
    catch (const std::exception& e)
    {
        ADD_FAILURE() << "other exception: " << e.what();
        return std::string();
    }
    ADD_FAILURE() << "no exception";
    return std::string();
}

TEST(KitDatabaseTest, OpenFailuresCarryTheKitTexts)
{
    TempDir dir;
    const std::string notADatabase = dir.WriteFile("text.NDS", "this is no SQLite database, only some text.\n");
    const std::string missing = dir / "missing.NDS";
    // A missing file, a directory and a file of plain text all have to fail inside open(). SQLite
    // reads a file's header only on first access, so for the text file open() has to touch the
    // content as well.
    for (const std::string& path : {missing, dir.Path(), notADatabase})
    {
        nds::all::RoutingDatabase db;
        EXPECT_EQ(ExpectSqliteError([&] { db.open(path, datascript::DB_ACCESS_READONLY); }),
                  "SqlDatabase::open(): can't open DB " + path);
        EXPECT_FALSE(db.isOpen());
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "read-only open must not create the file";

    // A FIFO without writer would block SQLite's open: refused unopened.
    testsupport::ScopedFifo fifo(dir / "fifo.NDS");
    ASSERT_TRUE(fifo.IsMade());
    for (datascript::DbAccessMode mode :
         {datascript::DB_ACCESS_READONLY, datascript::DB_ACCESS_READWRITE, datascript::DB_ACCESS_CREATE})
    {
        nds::all::RoutingDatabase db;
        std::string strError;
        // The time limit turns an open that hangs on the FIFO into a failed expectation. strError
        // is set inside the timed action and read only after FinishesWithin has returned.
        EXPECT_TRUE(testsupport::FinishesWithin(
            std::chrono::seconds(10), [&] { strError = ExpectSqliteError([&] { db.open(fifo.Path(), mode); }); },
            [&] { fifo.ReleaseReaders(); }))
            << mode;
        EXPECT_EQ(strError, "SqlDatabase::open(): can't open DB " + fifo.Path()) << mode;
        EXPECT_FALSE(db.isOpen());
    }

    nds::all::RootDatabase db;
    // 7 is no access mode. The refused call must leave the object closed and usable, because the
    // next open works on the same db.
    EXPECT_EQ(ExpectSqliteError([&] { db.open(dir / "x.NDS", static_cast<datascript::DbAccessMode>(7)); }),
              "unknown DB access mode value");
    db.open(dir / "x.NDS", datascript::DB_ACCESS_CREATE);
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(ExpectSqliteError([&] { db.open(dir / "x.NDS", datascript::DB_ACCESS_READONLY); }),
              "database is already open");
}

TEST(KitDatabaseTest, HasTableNamesTablesOnly)
{
    TempDir dir;
    nds::all::LaneDatabase db;
    EXPECT_EQ(ExpectSqliteError([&] { db.hasTable("laneTileTable"); }), "database is not open");
    db.open(dir / "LANE.NDS", datascript::DB_ACCESS_CREATE);
    EXPECT_FALSE(db.hasTable("laneTileTable"));
    db.createSchema();
    // SQLite lists indexes in the same catalogue as tables, so a lookup by name alone would find
    // this one too.
    db.executeUpdate("CREATE INDEX laneIndex ON laneTileTable (ndsData)");
    EXPECT_TRUE(db.hasTable("laneTileTable"));
    EXPECT_FALSE(db.hasTable("laneIndex"));
    // The quotes belong to the name looked up. Spliced into the SQL text they could turn the
    // condition into one that holds for each row.
    EXPECT_FALSE(db.hasTable("laneTileTable' OR '1' = '1"));
}

TEST(KitDatabaseTest, ReadOnlyDatabaseRefusesWritesAndClosedOneRefusesReads)
{
    testsupport::NdsTestMap map("small");
    nds::all::RoutingDatabase db;
    db.open(map.BuildingBlockPath("ROUTING.NDS"), datascript::DB_ACCESS_READONLY);
    EXPECT_EQ(ExpectSqliteError([&] { db.executeUpdate("CREATE TABLE extra (a INTEGER)"); }),
              "sqlite3_exec() failed");
    db.close();
    EXPECT_FALSE(db.isOpen());
    nds::all::NdsParameterListener listener;
    std::vector<nds::all::RoutingTileTableRow> rows;
    EXPECT_EQ(ExpectSqliteError([&] { db.getRoutingTileTable().read(listener, rows); }), "database is not open");
}

TEST(KitDatabaseTest, ReadByIdBindsTheIdAndAsksTheListenerPerRow)
{
    testsupport::NdsTestMap map("small");
    nds::all::RoutingDatabase db;
    db.open(map.BuildingBlockPath("ROUTING.NDS"), datascript::DB_ACCESS_READONLY);
    CountingListener listener;

    std::vector<nds::all::RoutingTileTableRow> rows;
    // No row has the neighbouring id, so the listener must stay unasked: the question is put per
    // row found, not per query.
    db.getRoutingTileTable().readById(listener, SmallTileId() + 1, rows);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(listener.routingQuestions, 0);

    db.getRoutingTileTable().readById(listener, SmallTileId(), rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, SmallTileId());
    EXPECT_EQ(rows[0].coordWidth, 15);
    EXPECT_EQ(listener.routingQuestions, 1);

    std::vector<nds::all::RoutingAuxTileTableRow> aux;
    db.getRoutingAuxTileTable().readById(listener, SmallTileId(), aux);
    ASSERT_EQ(aux.size(), 1u);
    EXPECT_FALSE(aux[0].isNullAdasAttributeLayer());
    EXPECT_FALSE(aux[0].isNullGuidanceAttributeLayer());
}

// A read batch holds no snapshot past its end: the next batch sees what
// another connection committed in between, also in a table the first batch
// found without rows; statements are kept across batches.
TEST(KitDatabaseTest, ReadBatchesSeeCommitsMadeBetweenThem)
{
    // Two separate maps: the one being read starts without routing rows, and the other supplies
    // the row that is inserted between the batches.
    testsupport::NdsTestMap small("small");
    testsupport::NdsTestMap empty("empty");
    const std::string path = empty.BuildingBlockPath("ROUTING.NDS");
    nds::all::RoutingDatabase db;
    db.open(path, datascript::DB_ACCESS_READONLY);
    nds::all::NdsParameterListener listener;
    std::vector<nds::all::RoutingTileTableRow> rows;
    for (int pass = 0; pass < 2; ++pass)
    {
        db.beginRead();
        db.beginRead();  // nested: one transaction
        db.getRoutingTileTable().readById(listener, SmallTileId(), rows);
        // Ends only the inner level. The read that follows still belongs to the outer batch, and
        // the second endRead() closes the transaction.
        db.endRead();
        db.getRoutingTileTable().readById(listener, SmallTileId(), rows);
        db.endRead();
        EXPECT_TRUE(rows.empty()) << pass;
    }
    // Fails with "database is locked" while a read transaction is left open.
    ExecSql(path, "ATTACH '" + small.BuildingBlockPath("ROUTING.NDS") +
                      "' AS small; INSERT INTO routingTileTable SELECT * FROM small.routingTileTable;");

    db.beginRead();
    db.getRoutingTileTable().readById(listener, SmallTileId(), rows);
    db.endRead();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, SmallTileId());
    // Outside a batch reads run as before.
    rows.clear();
    db.getRoutingTileTable().readById(listener, SmallTileId(), rows);
    EXPECT_EQ(rows.size(), 1u);
    // Writing needs the database lock, so this also shows that the read outside a batch left no
    // transaction open.
    ExecSql(path, "DELETE FROM routingTileTable;");
}

// The kept statement of a text is lent to one reader at a time; a second
// reader meanwhile gets a fresh one. Closing finalizes the kept ones, and
// the database opens again with new ones.
TEST(KitDatabaseTest, KeptStatementsAreLentOnceAndGoWithTheConnection)
{
    testsupport::NdsTestMap map("small");
    static const std::string s_strSql = "SELECT id FROM routingTileTable WHERE id = ?";
    nds::all::RoutingDatabase db;
    // The second round repeats everything on a reopened database, after close() has dropped the
    // statements of the first.
    for (int open = 0; open < 2; ++open)
    {
        db.open(map.BuildingBlockPath("ROUTING.NDS"), datascript::DB_ACCESS_READONLY);
        const datascript::SqlStatement* pKept = nullptr;
        {
            datascript::SqlDatabase::StatementLease first = db.leaseStatement(s_strSql);
            datascript::SqlDatabase::StatementLease second = db.leaseStatement(s_strSql);
            // Both leases are alive here, so they may not share a statement: the binds and steps
            // below interleave and would disturb each other.
            EXPECT_NE(&*first, &*second);
            // Leases end in reverse order, second before first. The block below still expects
            // first's statement, so the extra one must not take its place.
            pKept = &*first;
            first->bindInt64(1, SmallTileId());
            second->bindInt64(1, SmallTileId() + 1);
            EXPECT_TRUE(first->step());
            EXPECT_FALSE(second->step());
        }
        {
            datascript::SqlDatabase::StatementLease again = db.leaseStatement(s_strSql);
            EXPECT_EQ(&*again, pKept);
            // Given back reset with its bindings cleared: id = NULL matches nothing.
            EXPECT_FALSE(again->step());
        }
        db.close();
    }
    EXPECT_EQ(ExpectSqliteError([&] { db.leaseStatement(s_strSql); }), "database is not open");
}

TEST(KitDatabaseTest, WrittenRowsReadBackWithNullColumnsInOrder)
{
    TempDir dir;
    nds::all::NdsParameterListener listener;
    {
        // The block ends the writing connections, so the rows below are read from the files
        // through new ones.
        nds::all::RoutingDatabase db;
        db.open(dir / "r.NDS", datascript::DB_ACCESS_CREATE);
        db.createSchema();
        // The ids 5, -1819369509 and 3 are written out of order, and the rows differ in their
        // optional columns: guidance only, ADAS only and neither.
        std::vector<nds::all::RoutingAuxTileTableRow> rows(3);
        rows[0].id = 5;
        rows[0].guidanceAttributeLayer.emplace();
        rows[1].id = -1819369509;  // a level-15 id is negative
        rows[1].adasAttributeLayer.emplace();
        rows[2].id = 3;
        db.getRoutingAuxTileTable().write(rows);

        nds::all::ProductDatabase product;
        product.open(dir / "p.NDS", datascript::DB_ACCESS_CREATE);
        product.createSchema();
        std::vector<nds::all::BuildingBlockTableRow> blocks(2);
        blocks[0].buildingBlockId = 2;
        blocks[0].buildingBlockName = "second";
        blocks[0].buildingBlockType = nds::common::BuildingBlockType::LANE;
        blocks[1].buildingBlockId = -7;
        blocks[1].buildingBlockName = "";
        blocks[1].buildingBlockType = static_cast<nds::common::BuildingBlockType>(99);
        product.getBuildingBlockTable().write(blocks);
    }
    nds::all::RoutingDatabase db;
    db.open(dir / "r.NDS", datascript::DB_ACCESS_READONLY);
    std::vector<nds::all::RoutingAuxTileTableRow> rows;
    db.getRoutingAuxTileTable().read(listener, rows);
    ASSERT_EQ(rows.size(), 3u);
    // Storage order of an INTEGER PRIMARY KEY table is by id.
    EXPECT_EQ(rows[0].id, -1819369509);
    EXPECT_FALSE(rows[0].isNullAdasAttributeLayer());
    EXPECT_TRUE(rows[0].isNullGuidanceAttributeLayer());
    EXPECT_EQ(rows[1].id, 3);
    EXPECT_TRUE(rows[1].isNullAdasAttributeLayer());
    EXPECT_TRUE(rows[1].isNullGuidanceAttributeLayer());
    EXPECT_EQ(rows[2].id, 5);
    EXPECT_TRUE(rows[2].isNullAdasAttributeLayer());
    EXPECT_FALSE(rows[2].isNullGuidanceAttributeLayer());
    EXPECT_EQ(rows[2].coordWidth, 15);

    nds::all::ProductDatabase product;
    product.open(dir / "p.NDS", datascript::DB_ACCESS_READONLY);
    std::vector<nds::all::BuildingBlockTableRow> blocks;
    product.getBuildingBlockTable().read(listener, blocks);
    // Unlike the tile rows these come back as written, id 2 before id -7, so the table is not
    // stored by this id.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].buildingBlockName, "second");
    EXPECT_EQ(blocks[0].buildingBlockType, nds::common::BuildingBlockType::LANE);
    EXPECT_EQ(blocks[1].buildingBlockId, -7);
    EXPECT_EQ(static_cast<int>(blocks[1].buildingBlockType), 99);
}

TEST(KitDatabaseTest, TileTablesDeclareIntegerPrimaryKeys)
{
    // The lane block is added to the plan so that there is a LANE.NDS for the last case.
    testsupport::NdsTestMap map("small", [](ndsgen::MapPlan& plan) {
        ndsgen::AddBuildingBlock(plan, 18, "Lane", nds::common::BuildingBlockType::LANE, "LANE.NDS");
    });
    struct Case
    {
        const char* file;
        const char* table;
    };
    const Case cases[] = {
        {"ROUTING.NDS", "routingTileTable"},           {"ROUTING.NDS", "routingAuxTileTable"},
        {"BMD.NDS", "bmdTileTable"},                   {"LANDMARK.NDS", "landmarkSignTileTable"},
        {"LANDMARK.NDS", "landmarkMarkingTileTable"},  {"LANDMARK.NDS", "landmarkTrafficLightTileTable"},
        {"LANDMARK.NDS", "landmarkPoleTileTable"},     {"LANDMARK.NDS", "landmarkWallTileTable"},
        {"LANE.NDS", "laneTileTable"},
    };
    for (const Case& c : cases)
    {
        // SQLite makes a column an alias of the rowid only if its declared type is exactly INTEGER
        // and it is the sole primary key; INT would get a separate index. pk is the column's place
        // in the key, counted from 1, with 0 for none.
        const std::string sql = std::string("SELECT type, pk FROM pragma_table_info('") + c.table + "') WHERE name = 'id'";
        const std::vector<std::vector<std::string>> expected{{"INTEGER", "1"}};
        EXPECT_EQ(testsupport::QueryRows(map.BuildingBlockPath(c.file), sql), expected) << c.table;
    }
}

TEST(KitDatabaseTest, ForeignContentRaisesCorruptDataNamingTableAndColumn)
{
    const int tile = SmallTileId();
    struct Case
    {
        const char* file;  // below the map directory
        const char* sql;
        const char* expected;
        std::function<void(const std::string&)> read;
    };
    nds::all::NdsParameterListener listener;
    auto readRouting = [&](const std::string& path) {
        nds::all::RoutingDatabase db;
        db.open(path, datascript::DB_ACCESS_READONLY);
        std::vector<nds::all::RoutingTileTableRow> rows;
        db.getRoutingTileTable().readById(listener, tile, rows);
    };
    auto readAux = [&](const std::string& path) {
        nds::all::RoutingDatabase db;
        db.open(path, datascript::DB_ACCESS_READONLY);
        std::vector<nds::all::RoutingAuxTileTableRow> rows;
        db.getRoutingAuxTileTable().readById(listener, tile, rows);
    };
    auto readBlocks = [&](const std::string& path) {
        nds::all::ProductDatabase db;
        db.open(path, datascript::DB_ACCESS_READONLY);
        std::vector<nds::all::BuildingBlockTableRow> rows;
        db.getBuildingBlockTable().read(listener, rows);
    };
    auto readMetadata = [&](const std::string& path) {
        nds::all::RootDatabase db;
        db.open(path, datascript::DB_ACCESS_READONLY);
        std::vector<nds::all::OverallMetadataTableRow> rows;
        db.getOverallMetadataTable().read(listener, rows);
    };
    // x'02' is refused for its version byte, and the two cases on it check the place and the
    // reason given in the message. x'0100' ends after version and link count, where the first list
    // flag should be. x'' is an empty value but not NULL, so the layer counts as present and lacks
    // its version byte. 70000 does not fit in 16 bits, and 256 is one more than 8 bits hold.
    // SQLite keeps 1.5 as a real number even in an integer column.
    const Case cases[] = {
        {"PRODUCT/TAVRIN/ROUTING.NDS", "UPDATE routingTileTable SET ndsData = x'02'",
         "routingTileTable.ndsData of row", readRouting},
        {"PRODUCT/TAVRIN/ROUTING.NDS", "UPDATE routingTileTable SET ndsData = x'02'", "format version 2", readRouting},
        // An empty routing tile (version, no links, seven absent lists) and one byte more.
        {"PRODUCT/TAVRIN/ROUTING.NDS", "UPDATE routingTileTable SET ndsData = x'01000000000000000000'",
         "1 bytes left over", readRouting},
        {"PRODUCT/TAVRIN/ROUTING.NDS", "UPDATE routingTileTable SET ndsData = x'0100'", "truncated", readRouting},
        {"PRODUCT/TAVRIN/ROUTING.NDS", "UPDATE routingTileTable SET ndsData = 'text'", "not a BLOB", readRouting},
        {"PRODUCT/TAVRIN/ROUTING.NDS", "UPDATE routingAuxTileTable SET adasAttributeLayer = x''",
         "routingAuxTileTable.adasAttributeLayer", readAux},
        {"PRODUCT.NDS", "UPDATE buildingBlockTable SET buildingBlockId = 70000 WHERE buildingBlockId = 2",
         "buildingBlockTable.buildingBlockId of row 3: value 70000 out of range", readBlocks},
        {"PRODUCT.NDS", "UPDATE buildingBlockTable SET buildingBlockType = 256", "buildingBlockType", readBlocks},
        {"PRODUCT.NDS", "UPDATE buildingBlockTable SET buildingBlockName = x'41'", "not a text", readBlocks},
        {"ROOT.NDS", "UPDATE overallMetadataTable SET dataModelVersion = -1", "value -1 out of range",
         readMetadata},
        {"ROOT.NDS", "UPDATE overallMetadataTable SET dataModelVersion = 1.5", "not an integer", readMetadata},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh map, because its update spoils the file for the others.
        TempDir dir;
        testsupport::WriteNdsMap(dir.Path(), "small");
        const std::string path = dir / c.file;
        ExecSql(path, c.sql);
        // An exception of another type leaves the loop and ends the test as failed, with the
        // remaining cases not run.
        try
        {
            c.read(path);
            ADD_FAILURE() << c.sql << ": no exception";
        }
        catch (const CorruptDataException& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.sql << ": " << e.what();
        }
    }
}

TEST(KitDatabaseTest, CorruptDatabasePageFailsTheStep)
{
    TempDir dir;
    testsupport::WriteNdsMap(dir.Path(), "small");
    const std::string path = dir / "PRODUCT/TAVRIN/ROUTING.NDS";
    // Page 1 holds the schema; the first table's page follows it.
    {
        // Input and output mode together open the file without truncating it, so the other pages
        // stay intact. The block closes the stream, which flushes the bytes before SQLite opens
        // the file.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // 4096 is taken as the page size, so the write covers page 2 exactly; page 1 is at offsets
        // 0 to 4095.
        file.seekp(4096);
        const std::string garbage(4096, '\xA5');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    nds::all::RoutingDatabase db;
    db.open(path, datascript::DB_ACCESS_READONLY);
    nds::all::NdsParameterListener listener;
    std::vector<nds::all::RoutingTileTableRow> rows;
    // Opening still works because page 1 is untouched. The failure shows when a row is fetched and
    // is an SQLite error, not CorruptDataException, since no column value was reached.
    EXPECT_EQ(ExpectSqliteError([&] { db.getRoutingTileTable().read(listener, rows); }), "sqlite3_step() failed");
}

}  // namespace
