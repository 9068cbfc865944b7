/*
 * Checks what loading leaves in a tile, by giving small generated map databases to the loader and
 * comparing the blocks the tile then holds. A test opens a map, may damage tables through SQL,
 * builds a tile for an id and loads it for one or more applications. The tile itself remembers its
 * blocks and the applications loaded so far, so a second load of the same tile object takes
 * another path than a load into a new one. Where a test must prove that a table was read or left
 * alone, it breaks that table first and looks at the captured log messages.
 */
#include "NDSReader/MALMapLoader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Common/CMSingleton.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSParser.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/NdsTileFixtures.h"
#include "tests/support/ParserCleanup.h"
#include "tests/support/SqliteFixture.h"

namespace {

using namespace testsupport;

// The tiles differ in which tables have rows for them: the first has routing, BMD and landmark
// rows, the second landmark rows only, the third none. The second is loaded only from maps opened
// with AddLandmarkOnlyTile.
const int kLoadTile = MapTile();
const int kLandmarkOnlyTile = LandmarkOnlyTile();
const int kEmptyTile = EmptyTile();

// A generated map with its loader opened.
class NDSTileLoadTest : public ::testing::Test
{
protected:
    // The tweak shapes the map while it is generated; damage then runs on the finished files,
    // before the loader opens them. A test that calls ExecSql after Open instead changes a map
    // that is already open. As damage is a plain function pointer, a lambda passed for it cannot
    // capture anything.
    void Open(const NdsTestMap::Tweak& tweak = NdsTestMap::Tweak(), void (*damage)(const NdsTestMap&) = nullptr)
    {
        m_map = std::make_unique<NdsTestMap>("small", tweak);
        if (damage)
            damage(*m_map);
        m_loader = std::make_unique<MALMapLoader>();
        m_loader->Initailize(m_map->RootPath());
    }
    std::string Routing() const { return m_map->BuildingBlockPath("ROUTING.NDS"); }
    std::string Landmark() const { return m_map->BuildingBlockPath("LANDMARK.NDS"); }

    std::unique_ptr<NdsTestMap> m_map;
    std::unique_ptr<MALMapLoader> m_loader;
};

TEST_F(NDSTileLoadTest, FirstLoadFetchesWhatTheApplicationWants)
{
    struct Case
    {
        MAP_APPLICATION app;
        // The blocks RawSet must find, one letter each in a fixed order: r from the routing row,
        // g, a and u from the auxiliary row, b and e from the BMD row, s, m, t, p and w from the
        // five landmark tables, and l from the lane data.
        const char* raw;
    };
    // Every application that wants links fetches the auxiliary row with both
    // attribute layers; landmarks and BMD only for the applications that want them.
    const Case cases[] = {
        {MAP_APP_DISPLAY, "rgaubesmtpw"}, {MAP_APP_MM, "rgau"},   {MAP_APP_RC, "rgau"},
        {MAP_APP_HP, "rgausmtpw"},        {MAP_APP_LINK_DIFF, "rgaube"},
    };
    Open();
    LogCapture log;
    for (const Case& c : cases)
    {
        METile tile(kLoadTile);
        EXPECT_TRUE(m_loader->LoadTile(&tile, c.app)) << c.app;
        EXPECT_EQ(RawSet(*tile.GetTileImpl()), c.raw) << c.app;
        EXPECT_EQ(tile.GetTileImpl()->GetLoadedApplications(), 1u << c.app) << c.app;
        // Loading parses nothing.
        EXPECT_EQ(tile.GetTileImpl()->GetParsedApplications(), 0u) << c.app;
    }
    EXPECT_TRUE(log.Messages().empty()) << log.Joined();
}

TEST_F(NDSTileLoadTest, TileWithoutRowsIsNotDataAndNullTileIsRefused)
{
    Open();
    METile tile(kEmptyTile);
    EXPECT_FALSE(m_loader->LoadTile(&tile, MAP_APP_DISPLAY));
    EXPECT_EQ(RawSet(*tile.GetTileImpl()), "");
    // Marked loaded all the same (the data manager drops such a tile).
    EXPECT_TRUE(tile.GetTileImpl()->HasLoad(MAP_APP_DISPLAY));
    EXPECT_FALSE(m_loader->LoadTile(nullptr, MAP_APP_DISPLAY));
    // The cast selects the constructor that takes a container pointer and gives a tile object with
    // nothing behind it, so LoadTile has to check the container as well as the tile.
    METile noContainer(static_cast<NDSTileImpl*>(nullptr));
    EXPECT_FALSE(m_loader->LoadTile(&noContainer, MAP_APP_DISPLAY));
    // The passes refuse a null tile on their own too.
    NDSParser* pParser = GetSingleton4NDSParser();
    EXPECT_FALSE(pParser->LoadTile(m_loader->GetRoutingDatabase(), nullptr, MAP_APP_MM));
    EXPECT_FALSE(pParser->LoadTile(m_loader->GetLandmarkDatabase(), nullptr, MAP_APP_HP));
    EXPECT_FALSE(pParser->LoadTile(m_loader->GetBmdDatabase(), nullptr, MAP_APP_DISPLAY));
    EXPECT_FALSE(pParser->LoadTile(m_loader->GetLaneDatabase(), nullptr, MAP_APP_MM));
}

TEST_F(NDSTileLoadTest, UnopenedMapGivesNoTile)
{
    // The root database is deleted before the loader opens it. The load must then answer false
    // with an empty tile instead of failing on databases that are not open.
    Open(NdsTestMap::Tweak(), [](const NdsTestMap& map) { std::remove(map.RootPath().c_str()); });
    METile tile(kLoadTile);
    EXPECT_FALSE(m_loader->LoadTile(&tile, MAP_APP_DISPLAY));
    EXPECT_EQ(RawSet(*tile.GetTileImpl()), "");
}

TEST_F(NDSTileLoadTest, SecondApplicationIsTrueWithNothingNew)
{
    Open();
    METile tile(kLoadTile);
    ASSERT_TRUE(m_loader->LoadTile(&tile, MAP_APP_DISPLAY));
    // Map matching wants nothing the display did not fetch (the map has no lanes).
    EXPECT_TRUE(m_loader->LoadTile(&tile, MAP_APP_MM));
    // The second load was true although the set is unchanged: the result tells whether the tile
    // has data for the application, not whether this call read something.
    EXPECT_EQ(RawSet(*tile.GetTileImpl()), "rgaubesmtpw");
    EXPECT_EQ(tile.GetTileImpl()->GetLoadedApplications(), (1u << MAP_APP_DISPLAY) | (1u << MAP_APP_MM));
}

TEST_F(NDSTileLoadTest, SameApplicationTwiceReadsNothing)
{
    Open();
    METile tile(kLoadTile);
    ASSERT_TRUE(m_loader->LoadTile(&tile, MAP_APP_HP));
    // Every table of the tile now fails to read: a second read would log.
    ExecSql(Routing(), "UPDATE routingTileTable SET ndsData = x'02'; UPDATE routingAuxTileTable SET ndsData = x'02';");
    // A missing table is logged like a broken row, so dropping this one also shows any attempt to
    // read it.
    ExecSql(Landmark(), "DROP TABLE landmarkSignTileTable;");
    LogCapture log;
    EXPECT_TRUE(m_loader->LoadTile(&tile, MAP_APP_HP));
    EXPECT_TRUE(log.Messages().empty()) << log.Joined();
    EXPECT_EQ(RawSet(*tile.GetTileImpl()), "rgausmtpw");
}

TEST_F(NDSTileLoadTest, LandmarkOnlyTileHasNoRoutingContent)
{
    Open(AddLandmarkOnlyTile);
    METile tile(kLandmarkOnlyTile);
    EXPECT_TRUE(m_loader->LoadTile(&tile, MAP_APP_HP));
    EXPECT_EQ(RawSet(*tile.GetTileImpl()), "smtpw");
    // Map matching wants no landmarks: for it the tile on its own has nothing,
    // but it was loaded for the horizon before.
    METile forMm(kLandmarkOnlyTile);
    EXPECT_FALSE(m_loader->LoadTile(&forMm, MAP_APP_MM));
    EXPECT_TRUE(m_loader->LoadTile(&tile, MAP_APP_MM));
}

TEST_F(NDSTileLoadTest, RoutingRowWithoutAuxiliaryRowIsData)
{
    Open(NdsTestMap::Tweak(), [](const NdsTestMap& map) {
        ExecSql(map.BuildingBlockPath("ROUTING.NDS"), "DELETE FROM routingAuxTileTable");
    });
    METile tile(kLoadTile);
    EXPECT_TRUE(m_loader->LoadTile(&tile, MAP_APP_MM));
    EXPECT_EQ(RawSet(*tile.GetTileImpl()), "r");
}

TEST_F(NDSTileLoadTest, AuxiliaryRowWithoutLayersGivesGeometryOnly)
{
    Open(NdsTestMap::Tweak(), [](const NdsTestMap& map) {
        // NULL in a column means that this block is absent, and the rest of the row still counts:
        // g and b stay, while a, u and e go. A layer that is present but cannot be decoded costs
        // the whole row instead, as the cases of BrokenTableIsLoggedAndTheOtherPassesRun show.
        ExecSql(map.BuildingBlockPath("ROUTING.NDS"),
                "UPDATE routingAuxTileTable SET adasAttributeLayer = NULL, guidanceAttributeLayer = NULL");
        ExecSql(map.BuildingBlockPath("BMD.NDS"), "UPDATE bmdTileTable SET extRoutingTileRefs = NULL");
    });
    METile tile(kLoadTile);
    EXPECT_TRUE(m_loader->LoadTile(&tile, MAP_APP_DISPLAY));
    EXPECT_EQ(RawSet(*tile.GetTileImpl()), "rgbsmtpw");
}

TEST_F(NDSTileLoadTest, MapMatchingLoadServesTheHorizonWithoutReadingRoutingAgain)
{
    Open();
    METile tile(kLoadTile);
    ASSERT_TRUE(m_loader->LoadTile(&tile, MAP_APP_MM));
    EXPECT_EQ(RawSet(*tile.GetTileImpl()), "rgau");
    const auto* pAdas = tile.GetTileImpl()->GetRoutingGeoTile()->GetRawData4AdasAttr();

    // A routing read now would fail and log; the horizon only adds landmarks.
    ExecSql(Routing(), "UPDATE routingTileTable SET ndsData = x'02'; UPDATE routingAuxTileTable SET ndsData = x'02';");
    LogCapture log;
    EXPECT_TRUE(m_loader->LoadTile(&tile, MAP_APP_HP));
    EXPECT_TRUE(log.Messages().empty()) << log.Joined();
    EXPECT_EQ(RawSet(*tile.GetTileImpl()), "rgausmtpw");
    // The same pointer as before proves that the second load kept the block and did not replace
    // it, so what was taken from the tile earlier still points to live data.
    EXPECT_EQ(tile.GetTileImpl()->GetRoutingGeoTile()->GetRawData4AdasAttr(), pAdas);
}

TEST_F(NDSTileLoadTest, LandmarkRowsWithoutSignAndMarkingAreReadByEveryLaterApplication)
{
    Open(NdsTestMap::Tweak(), [](const NdsTestMap& map) {
        ExecSql(map.BuildingBlockPath("LANDMARK.NDS"),
                "DELETE FROM landmarkSignTileTable; DELETE FROM landmarkMarkingTileTable;");
    });
    METile tile(kLoadTile);
    ASSERT_TRUE(m_loader->LoadTile(&tile, MAP_APP_HP));
    EXPECT_EQ(RawSet(*tile.GetTileImpl()), "rgautpw");
    // The sign and marking gates stay open: the display reads the five
    // tables again (a broken pole row shows it) and sets nothing new.
    ExecSql(Landmark(), "UPDATE landmarkPoleTileTable SET landmarkTile = x'02'");
    LogCapture log;
    EXPECT_TRUE(m_loader->LoadTile(&tile, MAP_APP_DISPLAY));
    // One message, for the pole row: having no sign or marking row is not an error and is not
    // logged. The p block of the first load survives the failed second read.
    ASSERT_EQ(log.Messages().size(), 1u) << log.Joined();
    EXPECT_NE(log.Messages()[0].find("landmarkPoleTileTable"), std::string::npos) << log.Messages()[0];
    EXPECT_EQ(RawSet(*tile.GetTileImpl()), "rgaubetpw");
}

TEST_F(NDSTileLoadTest, ReleasedLaneBlockIsReadAgainButNotParsedAgain)
{
    Open(AddLane);
    ASSERT_TRUE(m_loader->IsContainsHAD());
    METile tile(kLoadTile);
    NDSTileImpl& impl = *tile.GetTileImpl();
    ASSERT_TRUE(m_loader->LoadTile(&tile, MAP_APP_MM));
    EXPECT_EQ(RawSet(impl), "rgaul");
    impl.Parse(MAP_APP_MM);
    impl.FreeLaneTile();
    EXPECT_EQ(RawSet(impl), "gau");
    // True here means that the lane block is due to be read, which the next load does.
    EXPECT_TRUE(impl.IsLoadLaneTile(MAP_APP_HP));

    EXPECT_TRUE(m_loader->LoadTile(&tile, MAP_APP_HP));
    // The lane block returns, but r does not: a routing row that was read once is not fetched
    // again just because its block is missing from the tile.
    EXPECT_EQ(RawSet(impl), "gausmtpwl");
    EXPECT_FALSE(impl.IsParse(MAP_APP_HP, MAP_CONTENT_LANE));
}

// A broken table of one pass is logged with its database, table and tile
// id and gives no row; the other tables and passes still deliver.
TEST_F(NDSTileLoadTest, BrokenTableIsLoggedAndTheOtherPassesRun)
{
    struct Case
    {
        const char* name;
        const char* file;
        const char* sql;
        const char* table;
        const char* raw;
    };
    // A failed routing row also costs g, a and u although the auxiliary table is intact, but a
    // failed auxiliary row leaves r. The substr case drops the last byte. In the case with bytes
    // left over, || gives text in SQLite, so without the CAST the row would fail for its column
    // type and not for the extra zero byte.
    const Case cases[] = {
        {"routing BLOB of another format version", "ROUTING.NDS", "UPDATE routingTileTable SET ndsData = x'02'",
         "routingTileTable", "besmtpw"},
        {"truncated routing BLOB", "ROUTING.NDS",
         "UPDATE routingTileTable SET ndsData = substr(ndsData, 1, length(ndsData) - 1)", "routingTileTable",
         "besmtpw"},
        {"empty routing BLOB", "ROUTING.NDS", "UPDATE routingTileTable SET ndsData = x''", "routingTileTable",
         "besmtpw"},
        {"routing column of the wrong type", "ROUTING.NDS", "UPDATE routingTileTable SET ndsData = 'text'",
         "routingTileTable", "besmtpw"},
        {"BLOB with bytes left over", "ROUTING.NDS",
         "UPDATE routingAuxTileTable SET adasAttributeLayer = CAST(adasAttributeLayer || x'00' AS BLOB)",
         "routingAuxTileTable", "rbesmtpw"},
        {"missing auxiliary table", "ROUTING.NDS", "DROP TABLE routingAuxTileTable", "routingAuxTileTable",
         "rbesmtpw"},
        {"broken sign row", "LANDMARK.NDS", "UPDATE landmarkSignTileTable SET landmarkTile = x'0101'",
         "landmarkSignTileTable", "rgaubemtpw"},
        {"broken BMD row", "BMD.NDS", "UPDATE bmdTileTable SET extRoutingTileRefs = x'02'", "bmdTileTable",
         "rgausmtpw"},
    };
    for (const Case& c : cases)
    {
        // A new map and loader for each case: they undo the damage of the case before and let the
        // same table and tile be logged again, which the four cases in a row for routingTileTable
        // need.
        Open(NdsTestMap::Tweak(), nullptr);
        ExecSql(m_map->BuildingBlockPath(c.file), c.sql);
        METile tile(kLoadTile);
        LogCapture log;
        bool bLoaded = false;
        EXPECT_NO_THROW(bLoaded = m_loader->LoadTile(&tile, MAP_APP_DISPLAY)) << c.name;
        EXPECT_TRUE(bLoaded) << c.name;
        EXPECT_EQ(RawSet(*tile.GetTileImpl()), c.raw) << c.name;
        ASSERT_EQ(log.Messages().size(), 1u) << c.name << "\n" << log.Joined();
        const std::string line = log.Messages()[0];
        EXPECT_NE(line.find(c.table), std::string::npos) << line;
        EXPECT_NE(line.find(m_map->BuildingBlockPath(c.file)), std::string::npos) << line;
        EXPECT_NE(line.find(std::to_string(kLoadTile)), std::string::npos) << line;
    }
}

TEST_F(NDSTileLoadTest, TileWhoseOnlyRowIsBrokenIsNoData)
{
    Open(AddLandmarkOnlyTile);
    ExecSql(Landmark(), "UPDATE landmarkSignTileTable SET landmarkTile = x'02';"
                        "UPDATE landmarkMarkingTileTable SET landmarkTile = x'02';"
                        "UPDATE landmarkTrafficLightTileTable SET landmarkTile = x'02';"
                        "UPDATE landmarkPoleTileTable SET landmarkTile = x'02';"
                        "UPDATE landmarkWallTileTable SET landmarkTile = x'02';");
    LogCapture log;
    METile tile(kLandmarkOnlyTile);
    EXPECT_FALSE(m_loader->LoadTile(&tile, MAP_APP_HP));
    EXPECT_EQ(RawSet(*tile.GetTileImpl()), "");
    EXPECT_EQ(log.Messages().size(), 5u) << log.Joined();
}

// A tile that comes and goes is read again each time; its damaged row is
// logged once per database, table and tile until the map is opened again.
TEST_F(NDSTileLoadTest, DamagedRowLoadedTwiceIsLoggedOnce)
{
    Open(AddLandmarkOnlyTile);
    ExecSql(Routing(), "UPDATE routingTileTable SET ndsData = x'02';");
    ExecSql(Landmark(), "UPDATE landmarkSignTileTable SET landmarkTile = x'02';");
    LogCapture log;
    for (int i = 0; i < 2; ++i)
    {
        for (int iTile : {kLoadTile, kLandmarkOnlyTile})
        {
            // A new tile object in each round, since a tile that is already loaded would not be
            // read again and the absence of a second message would prove nothing.
            METile tile(iTile);
            EXPECT_TRUE(m_loader->LoadTile(&tile, MAP_APP_DISPLAY)) << iTile;
        }
    }
    // The routing row of the map tile, the sign rows of both tiles.
    ASSERT_EQ(log.Messages().size(), 3u) << log.Joined();
    EXPECT_NE(log.Messages()[0].find("routingTileTable"), std::string::npos) << log.Joined();
    EXPECT_NE(log.Messages()[1].find("landmarkSignTileTable"), std::string::npos) << log.Joined();
    EXPECT_NE(log.Messages()[2].find(std::to_string(kLandmarkOnlyTile)), std::string::npos) << log.Joined();

    // The map opened again: each is news once more.
    MALMapLoader again;
    again.Initailize(m_map->RootPath());
    for (int i = 0; i < 2; ++i)
    {
        METile tile(kLoadTile);
        again.LoadTile(&tile, MAP_APP_DISPLAY);
    }
    // Three messages from before plus two from the new loader, for the routing row and the sign
    // row of the map tile; its second round adds none.
    EXPECT_EQ(log.Messages().size(), 5u) << log.Joined();
}

}  // namespace
