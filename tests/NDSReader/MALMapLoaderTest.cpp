/*
 * Loads a generated map with one part changed or damaged and checks which databases end up open,
 * what was logged and what the loader read. A tweak edits the map's plan before its files are
 * written, while damage is done to the finished files; only then does the log capture start and
 * Initailize run. OpenSet turns the seven open flags into one short string, so a case states its
 * whole expected result in a few letters. The return value says little, since it is 0 even for a
 * missing root database, and so the open set and the log decide.
 */
#include "NDSReader/MALMapLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Common/CMPath.h"
#include "Common/CMSingleton.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/kit/nds/MapPath.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/ParserCleanup.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ExecSql;
using nds::common::BuildingBlockType;
using testsupport::LogCapture;
using testsupport::NdsTestMap;

// Which databases of the set are open, as letters: R(oot) P(roduct)
// S(hared) r(outing) b(md) m (landmark) l(ane).
std::string OpenSet(MALMapLoader& loader)
{
    // The letters are appended in this fixed order, so an expected string has to list them in the
    // order RPSrbml to compare equal.
    std::string open;
    open += loader.GetRootDatabase().isOpen() ? "R" : "";
    open += loader.GetProductDatabase().isOpen() ? "P" : "";
    open += loader.GetSharedDatabase().isOpen() ? "S" : "";
    open += loader.GetRoutingDatabase().isOpen() ? "r" : "";
    open += loader.GetBmdDatabase().isOpen() ? "b" : "";
    open += loader.GetLandmarkDatabase().isOpen() ? "m" : "";
    open += loader.GetLaneDatabase().isOpen() ? "l" : "";
    return open;
}

void AddLane(ndsgen::MapPlan& plan)
{
    // The small map has no lane block of its own, so tests about lane mode add one. The uri test
    // edits vecUrVersions.back() right after calling this, and so relies on the version row of
    // this block being the last.
    ndsgen::AddBuildingBlock(plan, 18, "Lane", BuildingBlockType::LANE, "LANE.NDS");
}

TEST(MALMapLoaderTest, SmallMapOpensItsSetAndReadsTheRootTables)
{
    NdsTestMap map("small");
    LogCapture log;
    MALMapLoader loader;
    EXPECT_EQ(loader.Initailize(map.RootPath()), 0);

    // No "l" here: the map is generated without a lane block, which is also why IsContainsHAD is
    // false below.
    EXPECT_EQ(OpenSet(loader), "RPSrbm");
    EXPECT_EQ(loader.GetRootPath(), map.RootPath());
    EXPECT_EQ(loader.GetDataModelVersion(), ndsgen::DATA_MODEL_VERSION);
    EXPECT_EQ(loader.GetSupplierId(), ndsgen::SUPPLIER_ID);
    EXPECT_EQ(loader.GetSupplierName(), ndsgen::SUPPLIER_NAME);
    EXPECT_EQ(loader.GetProductDbUri(), "PRODUCT.NDS");
    EXPECT_EQ(loader.GetRoutingDatabase().getPath(), map.BuildingBlockPath("ROUTING.NDS"));
    EXPECT_FALSE(loader.IsContainsHAD());
    EXPECT_TRUE(loader.IsExitTile(0));
    EXPECT_TRUE(loader.IsExitTile(-1819369509));

    // The sizes are asserted, not just expected, because the lookups below would throw or read
    // past the end on a shorter list.
    ASSERT_EQ(loader.GetBuildingBlocks().size(), 4u);
    EXPECT_EQ(loader.GetBuildingBlocks().at(21).strName, "Landmark");
    EXPECT_EQ(loader.GetBuildingBlocks().at(21).eType, BuildingBlockType::LANDMARK);
    const auto& versions = loader.GetUrBuildingBlockVersions();
    ASSERT_EQ(versions.size(), 4u);
    // Versions are found by position, building blocks by id. Position 1 happens to hold id 1, but
    // position 3 holds id 21.
    EXPECT_EQ(versions[1].sBuildingBlockId, 1);
    EXPECT_EQ(versions[1].strUri, "TAVRIN/BMD.NDS");
    EXPECT_EQ(versions[3].sBuildingBlockId, 21);
    EXPECT_TRUE(log.Messages().empty()) << log.Joined();
}

TEST(MALMapLoaderTest, LaneBuildingBlockWithoutTilesMakesTheMapHad)
{
    NdsTestMap map("small", AddLane);
    MALMapLoader loader;
    loader.Initailize(map.RootPath());
    EXPECT_EQ(OpenSet(loader), "RPSrbml");
    EXPECT_TRUE(loader.IsContainsHAD());
    // Reading the table shows that it exists and has no rows, so it is the table that turns lane
    // mode on and not its content.
    std::vector<nds::all::LaneTileTableRow> rows;
    loader.GetLaneDatabase().getLaneTileTable().read(GetSingleton4NDSParser()->GetParameterListener(), rows);
    EXPECT_TRUE(rows.empty());
}

// An empty file is an empty SQLite database: it opens, but holds none of the
// block's tables. It is closed again with one line, and an empty lane file
// leaves lane mode off.
TEST(MALMapLoaderTest, BuildingBlockFileWithoutItsTablesIsNotOpened)
{
    // A null tweak generates the map unchanged. The open string is what remains once the emptied
    // file's letter is gone.
    struct Case
    {
        const char* file;
        NdsTestMap::Tweak tweak;
        const char* open;
    };
    const Case cases[] = {
        {"LANE.NDS", AddLane, "RPSrbm"},
        {"ROUTING.NDS", nullptr, "RPSbm"},
        {"BMD.NDS", nullptr, "RPSrm"},
        {"LANDMARK.NDS", nullptr, "RPSrb"},
    };
    for (const Case& c : cases)
    {
        NdsTestMap map("small", c.tweak);
        // The file is cut to zero bytes after the map was generated, so the tables still list the
        // block and the loader does try to open it.
        fs::resize_file(map.BuildingBlockPath(c.file), 0);
        LogCapture log;
        MALMapLoader loader;
        EXPECT_EQ(loader.Initailize(map.RootPath()), 0) << c.file;
        EXPECT_EQ(OpenSet(loader), c.open) << c.file;
        EXPECT_FALSE(loader.IsContainsHAD()) << c.file;
        // One message exactly: the failed block is reported once and the others stay silent. The
        // assert also guards the access to the first message below.
        ASSERT_EQ(log.Messages().size(), 1u) << c.file << "\n" << log.Joined();
        EXPECT_NE(log.Messages()[0].find(map.BuildingBlockPath(c.file)), std::string::npos) << log.Messages()[0];
        // Nothing was written into the empty file.
        EXPECT_EQ(fs::file_size(map.BuildingBlockPath(c.file)), 0u) << c.file;
    }
    // A lane file with its table and no tiles still makes the map a lane map
    // (LaneBuildingBlockWithoutTilesMakesTheMapHad); one with only another
    // table does not.
    NdsTestMap map("small", AddLane);
    // The old file has to go first. Otherwise the statement below would add its table beside the
    // lane tables, and the map would still count as a lane map.
    fs::remove(map.BuildingBlockPath("LANE.NDS"));
    ExecSql(map.BuildingBlockPath("LANE.NDS"), "CREATE TABLE other (id INTEGER PRIMARY KEY);");
    MALMapLoader loader;
    loader.Initailize(map.RootPath());
    EXPECT_FALSE(loader.IsContainsHAD());
}

// A FIFO at a map path would block the open until a writer came; it is
// refused like any file that is no database.
TEST(MALMapLoaderTest, FifoInTheDatabaseSetIsNotOpened)
{
    // The path is a function because each case generates a map of its own, whose directory is
    // known only then.
    struct Case
    {
        const char* name;
        std::function<std::string(const NdsTestMap&)> path;
        const char* open;
    };
    // The earlier a database stands in the chain, the more is lost with it. Without the root
    // nothing opens, without the product only the root does, and a failed building block costs
    // just its own letter.
    const Case cases[] = {
        {"root", [](const NdsTestMap& map) { return map.RootPath(); }, ""},
        {"product", [](const NdsTestMap& map) { return map.MapDir() + "/PRODUCT.NDS"; }, "R"},
        {"building block", [](const NdsTestMap& map) { return map.BuildingBlockPath("BMD.NDS"); }, "RPSrm"},
    };
    for (const Case& c : cases)
    {
        NdsTestMap map("small");
        const std::string strPath = c.path(map);
        // A FIFO cannot be created where a file already exists, so the database is removed first.
        fs::remove(strPath);
        testsupport::ScopedFifo fifo(strPath);
        ASSERT_TRUE(fifo.IsMade()) << c.name;
        LogCapture log;
        MALMapLoader loader;
        // The load gets ten seconds. The last function is there to release a load that is stuck
        // waiting on the FIFO, so that a blocked open can be reported.
        EXPECT_TRUE(testsupport::FinishesWithin(
            std::chrono::seconds(10), [&] { loader.Initailize(map.RootPath()); }, [&] { fifo.ReleaseReaders(); }))
            << c.name << " blocked";
        // Read only after the load has ended, as the function above works on the same loader
        // through a reference.
        EXPECT_EQ(OpenSet(loader), c.open) << c.name;
        ASSERT_EQ(log.Messages().size(), 1u) << c.name << "\n" << log.Joined();
        EXPECT_NE(log.Messages()[0].find(strPath), std::string::npos) << log.Messages()[0];
    }
}

TEST(MALMapLoaderTest, FirstBuildingBlockRowOfAnIdDecides)
{
    struct Case
    {
        const char* name;
        bool duplicateFirst;  // the LANE row with the routing block's id comes first
        const char* open;
        BuildingBlockType kept;
    };
    const Case cases[] = {
        {"routing row first", false, "RPSrbm", BuildingBlockType::ROUTING},
        // The routing file read as a lane block has no lane table: not opened.
        {"lane row first", true, "RPSbm", BuildingBlockType::LANE},
    };
    for (const Case& c : cases)
    {
        // The added row shares id 2 with the routing block and brings no version row or file of
        // its own. Whichever type wins is therefore applied to ROUTING.NDS.
        NdsTestMap map("small", [&](ndsgen::MapPlan& plan) {
            nds::all::BuildingBlockTableRow lane;
            lane.buildingBlockId = 2;
            lane.buildingBlockName = "Lane under the routing id";
            lane.buildingBlockType = BuildingBlockType::LANE;
            auto& blocks = plan.vecBuildingBlocks;
            // Only the row order differs between the cases. Inserted at the front, the lane row is
            // seen first and the routing row is dropped, so the routing file fails the check for
            // lane tables.
            blocks.insert(c.duplicateFirst ? blocks.begin() : blocks.end(), lane);
        });
        MALMapLoader loader;
        loader.Initailize(map.RootPath());
        EXPECT_EQ(OpenSet(loader), c.open) << c.name;
        EXPECT_EQ(loader.GetBuildingBlocks().at(2).eType, c.kept) << c.name;
        // Five rows give four entries, because the second row with id 2 is ignored and not added.
        EXPECT_EQ(loader.GetBuildingBlocks().size(), 4u) << c.name;
    }
}

TEST(MALMapLoaderTest, EmptyProductTableLeavesTheUriEmptyAndOpensNoProduct)
{
    // The product table stays in the root database but has no rows, so there is no uri to follow.
    NdsTestMap map("small", [](ndsgen::MapPlan& plan) { plan.vecProductDbs.clear(); });
    LogCapture log;
    MALMapLoader loader;
    EXPECT_EQ(loader.Initailize(map.RootPath()), 0);
    EXPECT_EQ(loader.GetProductDbUri(), "");
    // The values of the root's other tables are still read, while no building blocks are known
    // without a product. The missing uri is logged once.
    EXPECT_EQ(OpenSet(loader), "R");
    EXPECT_EQ(loader.GetDataModelVersion(), ndsgen::DATA_MODEL_VERSION);
    EXPECT_TRUE(loader.GetBuildingBlocks().empty());
    EXPECT_EQ(log.Messages().size(), 1u) << log.Joined();
}

TEST(MALMapLoaderTest, UriLeavingItsDirectoryIsRefusedAndTheRestOpens)
{
    struct Case
    {
        std::string uri;
        bool onProduct;  // the product uri, else the lane block's uri
    };
    // The list covers parent steps at the start and in the middle, lone dots, absolute paths,
    // doubled slashes and backslashes. Some of these would lead back to a proper file, such as
    // "../PRODUCT/LANE.NDS", and are refused all the same.
    const std::vector<Case> cases = {
        {"../evil.db", false},         {"../PRODUCT/LANE.NDS", false}, {"TAVRIN/../../evil.db", false},
        {"..", false},                 {".", false},                   {"", false},
        {"/LANE.NDS", false},          {"..\\LANE.NDS", false},        {"TAVRIN//LANE.NDS", false},
        {"../evil.db", true},          {"./PRODUCT.NDS", true},        {"/PRODUCT.NDS", true},
    };
    for (const Case& c : cases)
    {
        NdsTestMap map("small", [&](ndsgen::MapPlan& plan) {
            AddLane(plan);
            // A bad product uri takes everything below the root with it, so the two kinds of uri
            // are tested apart. The last version row is that of the lane block just added.
            if (c.onProduct)
                plan.vecProductDbs[0].uri = c.uri;
            else
                plan.vecUrVersions.back().uri = c.uri;
        });
        // Real databases wait at the places the uris point to.
        fs::copy_file(map.BuildingBlockPath("LANE.NDS"), map.MapDir() + "/evil.db");
        // Block uris count from the PRODUCT directory, so "../evil.db" leads to the map directory.
        // The product uri counts from the map directory, so the same text leads one level higher.
        // With a database at both places, a followed uri would open something and be noticed.
        fs::copy_file(map.MapDir() + "/PRODUCT.NDS", map.ExeDir() + "/evil.db");
        // Taken after the two copies, so that they belong to the expected state.
        const auto before = testsupport::SnapshotFiles(map.ExeDir());

        LogCapture log;
        MALMapLoader loader;
        EXPECT_EQ(loader.Initailize(map.RootPath()), 0);
        EXPECT_EQ(OpenSet(loader), c.onProduct ? "R" : "RPSrbm") << c.uri;
        EXPECT_FALSE(loader.IsContainsHAD()) << c.uri;
        ASSERT_EQ(log.Messages().size(), 1u) << c.uri << "\n" << log.Joined();
        // The quotes are part of the search. A uri such as "." would otherwise be found in almost
        // any message that names a file.
        EXPECT_NE(log.Messages()[0].find("\"" + c.uri + "\""), std::string::npos) << log.Messages()[0];
        EXPECT_EQ(testsupport::SnapshotFiles(map.ExeDir()), before) << c.uri;
    }
}

TEST(MALMapLoaderTest, UnopenableDatabasesAreLoggedAndSkipped)
{
    // The tweak changes what is generated, the damage changes the files afterwards, and either may
    // be null. The logged text need only occur somewhere in the single message.
    struct Case
    {
        const char* name;
        NdsTestMap::Tweak tweak;
        std::function<void(const NdsTestMap&)> damage;
        const char* open;
        const char* logged;
    };
    // The order of the rows matters: cases[4], the second routing block, is used again after the
    // loop, so a row added before it would change that check.
    const Case cases[] = {
        {"missing building-block file", nullptr,
         [](const NdsTestMap& map) { fs::remove(map.BuildingBlockPath("BMD.NDS")); }, "RPSrm",
         "can't open DB"},
        {"building-block file that is no database", nullptr,
         [](const NdsTestMap& map) { map.Dir().WriteFile("map/PRODUCT/TAVRIN/LANDMARK.NDS", "not a database"); },
         "RPSrb", "LANDMARK.NDS"},
        {"missing product database", nullptr, [](const NdsTestMap& map) { fs::remove(map.MapDir() + "/PRODUCT.NDS"); },
         "R", "PRODUCT.NDS"},
        {"missing root database", nullptr, [](const NdsTestMap& map) { fs::remove(map.RootPath()); }, "",
         "ROOT.NDS"},
        {"second routing building block",
         [](ndsgen::MapPlan& plan) {
             // This block has an id of its own, so it is not dropped as a duplicate row. It is
             // refused because a routing database is already open.
             ndsgen::AddBuildingBlock(plan, 3, "Routing again", BuildingBlockType::ROUTING, "ROUTING2.NDS");
         },
         nullptr, "RPSrbm", "ROUTING2.NDS"},
        {"root table with a value out of range", nullptr,
         [](const NdsTestMap& map) {
             // A value that does not fit costs one log line naming the column, while the root and
             // all that depends on it still open.
             ExecSql(map.RootPath(), "UPDATE ndsDatabaseSupplierTable SET ndsDbSupplierId = 300");
         },
         "RPSrbm", "ndsDbSupplierId"},
    };
    for (const Case& c : cases)
    {
        NdsTestMap map("small", c.tweak);
        // Calling an empty std::function would throw, so a case without damage skips the call.
        if (c.damage)
            c.damage(map);
        LogCapture log;
        MALMapLoader loader;
        EXPECT_NO_THROW(EXPECT_EQ(loader.Initailize(map.RootPath()), 0)) << c.name;
        EXPECT_EQ(OpenSet(loader), c.open) << c.name;
        ASSERT_EQ(log.Messages().size(), 1u) << c.name << "\n" << log.Joined();
        EXPECT_NE(log.Messages()[0].find(c.logged), std::string::npos) << c.name << ": " << log.Messages()[0];
    }
    // The first routing block stays the open one.
    NdsTestMap map("small", cases[4].tweak);
    MALMapLoader loader;
    loader.Initailize(map.RootPath());
    // The letter "r" cannot tell which of the two routing files is open, so the path is compared
    // as well.
    EXPECT_EQ(loader.GetRoutingDatabase().getPath(), map.BuildingBlockPath("ROUTING.NDS"));
}

TEST(MALMapLoaderTest, EmptyRootTablesLeaveTheFirstValues)
{
    // Unlike an empty product table, these two may be empty without a log line, and the rest of
    // the set opens as usual.
    NdsTestMap map("small", [](ndsgen::MapPlan& plan) {
        plan.vecOverallMetadata.clear();
        plan.vecSuppliers.clear();
    });
    LogCapture log;
    MALMapLoader loader;
    loader.Initailize(map.RootPath());
    // Tables without rows leave the members at their first values.
    EXPECT_EQ(loader.GetDataModelVersion(), 0u);
    EXPECT_EQ(loader.GetSupplierId(), 0);
    EXPECT_EQ(loader.GetSupplierName(), "");
    EXPECT_EQ(OpenSet(loader), "RPSrbm");
    EXPECT_TRUE(log.Messages().empty()) << log.Joined();
}

TEST(MALMapLoaderTest, UnknownTypesAndOrphanRowsOpenNothing)
{
    NdsTestMap map("small", [](ndsgen::MapPlan& plan) {
        // The type value 7 is none the loader opens a database for. Its rows are kept, but no file
        // is opened and nothing is logged.
        ndsgen::AddBuildingBlock(plan, 7, "Names", static_cast<BuildingBlockType>(7), "NAME.NDS");
        nds::all::UrBuildingBlockVersionTableRow orphan;
        // No building block has id 99, so this version row has no type to open its file by.
        orphan.buildingBlockId = 99;
        orphan.uri = "TAVRIN/LANE.NDS";
        plan.vecUrVersions.push_back(orphan);
        // The lane file is really generated, so following the orphan row by mistake would show up
        // as an "l" in the open set.
        ndsgen::BuildingBlockFile lane{"TAVRIN/LANE.NDS", BuildingBlockType::LANE};
        plan.vecFiles.push_back(lane);
    });
    LogCapture log;
    MALMapLoader loader;
    loader.Initailize(map.RootPath());
    EXPECT_EQ(OpenSet(loader), "RPSrbm");
    // The four rows of the small map, one for the unknown type and the orphan: version rows are
    // kept even when they lead to nothing.
    EXPECT_EQ(loader.GetUrBuildingBlockVersions().size(), 6u);
    EXPECT_TRUE(log.Messages().empty()) << log.Joined();
}

TEST(MALMapLoaderTest, OpeningLeavesEveryMapFileAsItWas)
{
    NdsTestMap map("small", AddLane);
    const auto before = testsupport::SnapshotFiles(map.ExeDir());
    {
        // The loader lives in an inner scope so that its databases are closed before the second
        // snapshot. SQLite may also write or remove files beside a database when it closes.
        MALMapLoader loader;
        loader.Initailize(map.RootPath());
        ASSERT_EQ(OpenSet(loader), "RPSrbml");
        auto& listener = GetSingleton4NDSParser()->GetParameterListener();
        std::vector<nds::all::RoutingTileTableRow> rows;
        // A table is really read here, since opening alone might not touch the file's content.
        loader.GetRoutingDatabase().getRoutingTileTable().read(listener, rows);
        EXPECT_EQ(rows.size(), 1u);
    }
    EXPECT_EQ(testsupport::SnapshotFiles(map.ExeDir()), before);
}

TEST(MALMapLoaderTest, DemoMapBesideTheProgramOpens)
{
    // This test generates nothing. It needs the demo map to be in the build's output directory
    // already, and the macro gives that directory.
    const std::string bin = TAVRIN_BIN_DIR;
    const auto before = testsupport::SnapshotFiles(bin + "/map");
    SetExePath(bin.c_str());
    {
        LogCapture log;
        MALMapLoader loader;
        loader.Initailize(bin + "/map/ROOT.NDS");
        EXPECT_TRUE(loader.GetRoutingDatabase().isOpen());
        EXPECT_TRUE(log.Messages().empty()) << log.Joined();
    }
    EXPECT_EQ(testsupport::SnapshotFiles(bin + "/map"), before);
}

TEST(MALMapLoaderTest, SafeMapPaths)
{
    struct Case
    {
        const char* uri;
        bool safe;
    };
    // Dots count only when they make up a whole path part, so "..NDS" and "a..b/c..d" pass while
    // "a/./x.NDS" fails. Empty parts are refused too, whether from a leading, a doubled or a
    // trailing slash, and so is a backslash, although it is an ordinary character in POSIX file
    // names.
    const Case cases[] = {
        {"ROUTING.NDS", true},  {"TAVRIN/ROUTING.NDS", true}, {"..NDS", true},       {"a..b/c..d", true},
        {"", false},            {".", false},                 {"..", false},         {"/x.NDS", false},
        {"a//b.NDS", false},    {"../x.NDS", false},          {"a/../x.NDS", false}, {"a/./x.NDS", false},
        {"..\\x.NDS", false}, {"x/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nds::IsSafeMapPath(c.uri), c.safe) << c.uri;
}

}  // namespace
