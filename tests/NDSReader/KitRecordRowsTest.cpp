// The kit's tile records written to the tables of the real databases and
// read back by tile id.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NDSReader/NdsParameterListener.h"
#include "NDSReader/kit/nds/BmdDatabase.h"
#include "NDSReader/kit/nds/LandmarkDatabase.h"
#include "NDSReader/kit/nds/LaneDatabase.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"
#include "tests/NDSReader/KitRecordSamples.h"
#include "tests/support/TempDir.h"

// Its own namespace: the samples and generator names used below stay out of
// the test files compiled in one batch with this one.
namespace kit_record_rows_test {

namespace {

using namespace kitsamples;

// Each test creates a database, writes its rows, passes through Reopen and then reads, so what it
// compares comes from a connection opened after the write. GoogleTest builds a new fixture object
// per test, so no files carry over from one test to the next.
class KitRecordRowsTest : public ::testing::Test
{
protected:
    template <class Database>
    void Create(Database& db, const std::string& name)
    {
        db.open(m_dir / name, datascript::DB_ACCESS_CREATE);
        db.createSchema();
    }
    // The name must be the one given to Create, because the path is built from it again. The
    // database is opened read-only here, so a test has to finish its writes before this call.
    template <class Database>
    void Reopen(Database& db, const std::string& name)
    {
        db.close();
        db.open(m_dir / name, datascript::DB_ACCESS_READONLY);
    }

    // Lives in the fixture while the databases are locals of the test bodies, so a database is
    // destroyed before the directory object that holds its file.
    testsupport::TempDir m_dir;
    nds::all::NdsParameterListener m_listener;
    const std::int32_t m_tile = -1819369509;  // level 15: negative
};

// The two rows fill opposite optional columns, so both columns are read back once with a value and
// once as null.
TEST_F(KitRecordRowsTest, RoutingAuxRowReadsBackById)
{
    nds::all::RoutingDatabase db;
    Create(db, "ROUTING.NDS");
    std::vector<nds::all::RoutingAuxTileTableRow> rows(2);
    rows[0].id = m_tile;
    rows[0].ndsData = RoutingGeoTile(true);
    rows[0].adasAttributeLayer = AttributeLayer(true);
    // The neighbouring id, -1819369508, holds a second row, so a lookup that ignored the id would
    // return two rows and fail the size check.
    rows[1].id = m_tile + 1;
    // ndsData stays unset in this row and is expected back as a default-built RoutingGeoTile.
    rows[1].guidanceAttributeLayer = AttributeLayer(false);
    db.getRoutingAuxTileTable().write(rows);
    Reopen(db, "ROUTING.NDS");

    std::vector<nds::all::RoutingAuxTileTableRow> read;
    db.getRoutingAuxTileTable().readById(m_listener, m_tile, read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0].ndsData == RoutingGeoTile(true));
    // ASSERT rather than EXPECT: the next line dereferences the column, so the test must stop here
    // if it is null.
    ASSERT_FALSE(read[0].isNullAdasAttributeLayer());
    EXPECT_TRUE(*read[0].adasAttributeLayer == AttributeLayer(true));
    EXPECT_TRUE(read[0].isNullGuidanceAttributeLayer());

    // The same vector is handed in again; emptying it first makes the size check count the rows of
    // this call alone.
    read.clear();
    db.getRoutingAuxTileTable().readById(m_listener, m_tile + 1, read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0].ndsData == routing::RoutingGeoTile());
    EXPECT_TRUE(read[0].isNullAdasAttributeLayer());
    ASSERT_FALSE(read[0].isNullGuidanceAttributeLayer());
    EXPECT_TRUE(*read[0].guidanceAttributeLayer == AttributeLayer(false));
}

TEST_F(KitRecordRowsTest, BmdRowReadsBackById)
{
    nds::all::BmdDatabase db;
    Create(db, "BMD.NDS");
    std::vector<nds::all::BmdTileTableRow> rows(1);
    rows[0].id = m_tile;
    rows[0].ndsData = BmdTile(true);
    rows[0].extRoutingTileRefs = ExtRoutingTileReferences(true);
    db.getBmdTileTable().write(rows);
    Reopen(db, "BMD.NDS");

    std::vector<nds::all::BmdTileTableRow> read;
    db.getBmdTileTable().readById(m_listener, m_tile, read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0].ndsData == BmdTile(true));
    ASSERT_FALSE(read[0].isNullExtRoutingTileRefs());
    EXPECT_TRUE(*read[0].extRoutingTileRefs == ExtRoutingTileReferences(true));
}

TEST_F(KitRecordRowsTest, LandmarkRowReadsBackById)
{
    nds::all::LandmarkDatabase db;
    Create(db, "LANDMARK.NDS");
    std::vector<nds::all::LandmarkPoleTileTableRow> rows(1);
    rows[0].id = m_tile;
    // Two different numbers, so swapped version columns would show.
    rows[0].versionId = 3;
    rows[0].lastConfirmedVersionId = 2;
    rows[0].landmarkTile = LandmarkTile(true);
    db.getLandmarkPoleTileTable().write(rows);
    Reopen(db, "LANDMARK.NDS");

    std::vector<nds::all::LandmarkPoleTileTableRow> read;
    db.getLandmarkPoleTileTable().readById(m_listener, m_tile, read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].versionId, 3u);
    EXPECT_EQ(read[0].lastConfirmedVersionId, 2u);
    EXPECT_TRUE(read[0].landmarkTile == LandmarkTile(true));
}

TEST_F(KitRecordRowsTest, LaneRowReadsBackById)
{
    nds::all::LaneDatabase db;
    Create(db, "LANE.NDS");
    std::vector<nds::all::LaneTileTableRow> rows(1);
    rows[0].id = m_tile;
    rows[0].ndsData = LaneTile(Form::FULL);
    db.getLaneTileTable().write(rows);
    Reopen(db, "LANE.NDS");

    std::vector<nds::all::LaneTileTableRow> read;
    db.getLaneTileTable().readById(m_listener, m_tile, read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0].ndsData == LaneTile(Form::FULL));
}

}  // namespace

}  // namespace kit_record_rows_test
