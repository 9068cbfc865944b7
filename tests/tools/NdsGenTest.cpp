#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "Common/CMPoint.h"
#include "Common/CMTile.h"
#include "NDSReader/NdsParameterListener.h"
#include "NDSReader/kit/nds/BmdDatabase.h"
#include "NDSReader/kit/nds/LandmarkDatabase.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/RoadMapBuilder.h"
#include "tests/support/TempDir.h"
#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/Scenarios.h"

namespace fs = std::filesystem;

namespace {

using testsupport::SnapshotFiles;
using testsupport::TempDir;

struct CommandResult
{
    int status = -1;
    std::string output;
};

// Runs a shell command and collects its standard output and exit status.
CommandResult RunCommand(const std::string& strCommand)
{
    CommandResult result;
    FILE* pipe = popen(strCommand.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

const std::vector<std::string> SMALL_FILES = {"PRODUCT.NDS",          "PRODUCT/TAVRIN/BMD.NDS",    "PRODUCT/TAVRIN/LANDMARK.NDS",
                                              "PRODUCT/TAVRIN/ROUTING.NDS",  "PRODUCT/TAVRIN/SHARED.NDS", "ROOT.NDS"};

std::vector<std::string> Names(const std::map<std::string, std::string>& files)
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first);
    return names;
}

TEST(NdsGenTest, SameScenarioGivesByteIdenticalFiles)
{
    TempDir dir;
    testsupport::WriteNdsMap(dir / "a", "small");
    testsupport::WriteNdsMap(dir / "b", "small");
    const auto a = SnapshotFiles(dir / "a");
    EXPECT_EQ(Names(a), SMALL_FILES);
    EXPECT_EQ(a, SnapshotFiles(dir / "b"));

    // Writing over an existing set gives the same bytes again.
    testsupport::WriteNdsMap(dir / "a", "small");
    EXPECT_EQ(SnapshotFiles(dir / "a"), a);

    // So does every other scenario, and they differ from each other.
    std::map<std::string, std::map<std::string, std::string>> sets;
    for (const std::string& scenario : ndsgen::ScenarioNames())
    {
        testsupport::WriteNdsMap(dir / ("x-" + scenario), scenario);
        testsupport::WriteNdsMap(dir / ("y-" + scenario), scenario);
        const auto x = SnapshotFiles(dir / ("x-" + scenario));
        EXPECT_EQ(x, SnapshotFiles(dir / ("y-" + scenario))) << scenario;
        sets[scenario] = x;
    }
    for (const auto& one : sets)
    {
        for (const auto& other : sets)
        {
            if (one.first < other.first)
            {
                // Compared as a whole; the bytes are not printed.
                EXPECT_TRUE(one.second != other.second) << one.first << " " << other.first;
            }
        }
    }
}

TEST(NdsGenTest, RoadNetworkBecomesRoutingTilesByName)
{
    testsupport::RoadMapBuilder b;
    b.Node("A", 0, 0, 0.25, 0.5).Node("B", 0, 0, 0.75, 0.5).Node("C", 1, 0);
    b.Road("A-B-C");
    auto map = b.Write();
    EXPECT_EQ(b.TileOf("A"), testsupport::GridTileId(0, 0));
    EXPECT_EQ(b.TileOf("C"), testsupport::GridTileId(1, 0));
    EXPECT_EQ(b.NodeKeyOf("B").m_usIndex, 1);
    EXPECT_EQ(b.LinkKeyOf("BC"), LinkKey(b.TileOf("A"), 1));
    EXPECT_THROW(b.LinkKeyOf("CA"), std::out_of_range);

    const auto tile = testsupport::ReadRoutingTile(*map, b.TileOf("A"));
    ASSERT_TRUE(tile.has_value());
    ASSERT_EQ(tile->links.link.size(), 2u);
    // AB runs east: heading 90 degrees is 16 in 360/64 steps; its length is
    // half a tile (about 0.011 degrees of longitude at 39.9 N), in centimetres.
    EXPECT_EQ(tile->links.link[0].startAngle, 16);
    EXPECT_EQ(tile->links.link[0].endAngle, 16);
    const double tileWidth = GetTileWidth(13);
    const double expected = CMPoint(b.Network().vecNodes[0].dLon, b.Network().vecNodes[0].dLat)
                                .Distance(CMPoint(b.Network().vecNodes[1].dLon, b.Network().vecNodes[1].dLat));
    EXPECT_NEAR(tile->links.link[0].length, expected * 100.0, 1.0);
    EXPECT_NEAR(expected, tileWidth / 2 * 111320 * std::cos(39.9 * M_PI / 180), 20.0);
    // BC ends in the next tile: one link-to-tile entry naming it.
    ASSERT_TRUE(tile->link2TileList.has_value());
    ASSERT_EQ(tile->link2TileList->tileRef.size(), 1u);
    EXPECT_EQ(tile->link2TileList->tileRef[0].linkId, 1);
    ASSERT_TRUE(tile->externalTileIdList.has_value());
    EXPECT_EQ(tile->externalTileIdList->tileId, std::vector<std::int32_t>({testsupport::GridTileId(1, 0)}));
    EXPECT_EQ(tile->link2TileList->tileRef[0].extTileColl, std::vector<std::uint16_t>({0}));
    EXPECT_FALSE(tile->routeUpLinks.has_value());
    EXPECT_FALSE(tile->routeDownLinks.has_value());
    // Node positions are grid steps from the tile centre: A a quarter tile
    // west of it (2^15 / 4 steps).
    ASSERT_TRUE(tile->simpleIntersection.has_value());
    EXPECT_EQ((*tile->simpleIntersection)[0].position.dx, -8192);
    EXPECT_EQ((*tile->simpleIntersection)[0].position.dy, 0);
}

TEST(NdsGenTest, RefusesBadRoadNetworks)
{
    struct Case
    {
        const char* name;
        void (*change)(ndsgen::RoadNetwork&);
        const char* reason;
    };
    const Case cases[] = {
        {"node outside the box", [](ndsgen::RoadNetwork& n) { n.vecNodes[0].dLon = 70.0; }, "outside"},
        {"level 16", [](ndsgen::RoadNetwork& n) { n.vecNodes[0].cLevel = 16; }, "level 16"},
        {"repeated node", [](ndsgen::RoadNetwork& n) { n.vecNodes[1].strName = "A"; }, "node name \"A\""},
        {"repeated link", [](ndsgen::RoadNetwork& n) { n.vecLinks.push_back(n.vecLinks[0]); }, "link name \"AB\""},
        {"unknown node", [](ndsgen::RoadNetwork& n) { n.vecLinks[0].strTo = "Z"; }, "unknown node"},
        {"levels differ", [](ndsgen::RoadNetwork& n) { n.vecNodes[1].cLevel = 11; }, "different levels"},
        {"unknown down link", [](ndsgen::RoadNetwork& n) { n.vecLinks[0].vecDownLinks.push_back({"XY", true}); },
         "unknown link \"XY\""},
    };
    for (const Case& c : cases)
    {
        testsupport::RoadMapBuilder b;
        b.Node("A", 0, 0).Node("B", 1, 0);
        b.Link("A", "B");
        ndsgen::RoadNetwork network = b.Network();
        c.change(network);
        ndsgen::MapPlan plan;
        std::string error;
        EXPECT_EQ(ndsgen::BuildRoutingTiles(network, plan, nullptr, error), -1) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(plan.mapRoutingTiles.empty()) << c.name;
    }
}

TEST(NdsGenTest, RefusesRoutingTilesOutsideTheMapBox)
{
    ndsgen::MapPlan plan;
    ASSERT_EQ(ndsgen::MakeScenario("empty", plan), 0);
    CMPoint outside(20.0, 10.0);
    outside.WGS2NDS();
    plan.mapRoutingTiles[outside.GetTileId(13)] = nds::routing::main::RoutingTile();
    TempDir dir;
    std::string error;
    EXPECT_EQ(ndsgen::WriteMap(plan, dir / "map", error), -1);
    EXPECT_NE(error.find("routing tile"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "map"));
}

TEST(NdsGenTest, SmallHasOneLevel13TileAndEmptyHasNone)
{
    CMPoint point(116.3, 39.9);
    point.WGS2NDS();
    const int tile = point.GetTileId(13);
    ASSERT_EQ(GetLevelViaTileId(tile), 13);

    struct Case
    {
        const char* scenario;
        std::size_t rows;
    };
    nds::all::NdsParameterListener listener;
    for (const Case& c : {Case{"small", 1}, Case{"empty", 0}})
    {
        TempDir dir;
        testsupport::WriteNdsMap(dir.Path(), c.scenario);
        nds::all::RoutingDatabase routing;
        routing.open(dir / "PRODUCT/TAVRIN/ROUTING.NDS", datascript::DB_ACCESS_READONLY);
        std::vector<nds::all::RoutingTileTableRow> routingRows;
        routing.getRoutingTileTable().read(listener, routingRows);
        std::vector<nds::all::RoutingAuxTileTableRow> auxRows;
        routing.getRoutingAuxTileTable().read(listener, auxRows);
        nds::all::BmdDatabase bmd;
        bmd.open(dir / "PRODUCT/TAVRIN/BMD.NDS", datascript::DB_ACCESS_READONLY);
        std::vector<nds::all::BmdTileTableRow> bmdRows;
        bmd.getBmdTileTable().read(listener, bmdRows);
        nds::all::LandmarkDatabase landmark;
        landmark.open(dir / "PRODUCT/TAVRIN/LANDMARK.NDS", datascript::DB_ACCESS_READONLY);
        std::vector<nds::all::LandmarkWallTileTableRow> wallRows;
        landmark.getLandmarkWallTileTable().read(listener, wallRows);

        EXPECT_EQ(routingRows.size(), c.rows) << c.scenario;
        EXPECT_EQ(auxRows.size(), c.rows) << c.scenario;
        EXPECT_EQ(bmdRows.size(), c.rows) << c.scenario;
        EXPECT_EQ(wallRows.size(), c.rows) << c.scenario;
        if (c.rows == 1)
        {
            EXPECT_EQ(routingRows[0].id, tile);
            EXPECT_EQ(bmdRows[0].id, tile);
            EXPECT_FALSE(bmdRows[0].isNullExtRoutingTileRefs());
            EXPECT_EQ(wallRows[0].id, tile);
        }
    }
}

TEST(NdsGenTest, PlainHasAbout400LinksPerTileAndCrossesTileBorders)
{
    ndsgen::MapPlan plan;
    ASSERT_EQ(ndsgen::MakePlainScenario(2, plan), 0);
    ASSERT_EQ(plan.mapRoutingTiles.size(), 4u);
    std::size_t nLinks = 0;
    for (const auto& entry : plan.mapRoutingTiles)
    {
        const nds::routing::main::RoutingTile& tile = entry.second;
        EXPECT_GE(tile.links.link.size(), 360u) << entry.first;
        EXPECT_LE(tile.links.link.size(), 400u) << entry.first;
        EXPECT_EQ(tile.simpleIntersection->size(), 100u) << entry.first;
        // The links of its east or north edge end in a neighbour.
        EXPECT_TRUE(tile.link2TileList.has_value()) << entry.first;
        nLinks += tile.links.link.size();
    }
    // Both ways between 20 x 20 nodes and their east and north neighbours.
    EXPECT_EQ(nLinks, 2u * 2u * 20u * 19u);
    EXPECT_EQ(plan.mapRoutingGeoTiles.size(), 4u);

    ndsgen::MapPlan standard;
    ASSERT_EQ(ndsgen::MakeScenario("plain", standard), 0);
    EXPECT_EQ(standard.mapRoutingTiles.size(),
              static_cast<std::size_t>(ndsgen::PLAIN_TILES_PER_SIDE * ndsgen::PLAIN_TILES_PER_SIDE));
    for (const int size : {0, ndsgen::MAX_PLAIN_TILES_PER_SIDE + 1})
        EXPECT_EQ(ndsgen::MakePlainScenario(size, standard), -1) << size;
}

TEST(NdsGenTest, RefusesPointsOutsideTheMapBoxAndBadPlans)
{
    struct Case
    {
        const char* name;
        void (*change)(ndsgen::MapPlan&);
        const char* reason;
    };
    const Case cases[] = {
        {"west of 73.66", [](ndsgen::MapPlan& s) { s.vecTiles[0].dLon = 73.65; }, "outside"},
        {"east of 135.05", [](ndsgen::MapPlan& s) { s.vecTiles[0].dLon = 135.06; }, "outside"},
        {"south of 3.86", [](ndsgen::MapPlan& s) { s.vecTiles[0].dLat = 3.85; }, "outside"},
        {"north of 53.55", [](ndsgen::MapPlan& s) { s.vecTiles[0].dLat = 53.56; }, "outside"},
        {"not a number",
         [](ndsgen::MapPlan& s) { s.vecTiles[0].dLat = std::numeric_limits<double>::quiet_NaN(); }, "outside"},
        {"level 16", [](ndsgen::MapPlan& s) { s.vecTiles[0].cLevel = 16; }, "level"},
        {"two tiles with one id", [](ndsgen::MapPlan& s) { s.vecTiles.push_back(s.vecTiles[0]); }, "two tiles"},
        {"file name leaving PRODUCT", [](ndsgen::MapPlan& s) { s.vecFiles[0].strFileName = "../SHARED.NDS"; },
         "not a path inside the map"},
        {"product file leaving the map", [](ndsgen::MapPlan& s) { s.strProductFileName = "x/../../PRODUCT.NDS"; },
         "not a path inside the map"},
        {"one file twice", [](ndsgen::MapPlan& s) { s.vecFiles.push_back(s.vecFiles[0]); }, "twice"},
    };
    for (const Case& c : cases)
    {
        ndsgen::MapPlan plan;
        ASSERT_EQ(ndsgen::MakeScenario("small", plan), 0);
        c.change(plan);
        TempDir dir;
        std::string error;
        EXPECT_EQ(ndsgen::WriteMap(plan, dir / "map", error), -1) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(fs::exists(dir / "map")) << c.name;
    }

    // The box's corners themselves are inside.
    for (const auto& corner : {std::pair<double, double>{73.66, 3.86}, std::pair<double, double>{135.05, 53.55}})
    {
        ndsgen::MapPlan plan;
        ndsgen::MakeScenario("small", plan);
        plan.vecTiles[0].dLon = corner.first;
        plan.vecTiles[0].dLat = corner.second;
        TempDir dir;
        std::string error;
        EXPECT_EQ(ndsgen::WriteMap(plan, dir.Path(), error), 0) << error;
    }
    ndsgen::MapPlan plan;
    EXPECT_EQ(ndsgen::MakeScenario("no such scenario", plan), -1);
}

TEST(NdsGenTest, CommandWritesIdenticalSetsThatSqliteChecksAsSound)
{
    TempDir dir;
    const std::string exe = NDSGEN_EXE;
    for (const char* out : {"one", "two"})
    {
        const CommandResult result = RunCommand(exe + " --scenario small --out " + (dir / out) + " 2>&1");
        ASSERT_EQ(result.status, 0) << result.output;
    }
    const auto one = SnapshotFiles(dir / "one");
    EXPECT_EQ(Names(one), SMALL_FILES);
    for (const std::string& name : SMALL_FILES)
    {
        const CommandResult cmp = RunCommand("cmp " + (dir / "one/") + name + " " + (dir / "two/") + name);
        EXPECT_EQ(cmp.status, 0) << name << cmp.output;
        const CommandResult check =
            RunCommand("sqlite3 -readonly " + (dir / "one/") + name + " 'PRAGMA integrity_check;' 2>&1");
        EXPECT_EQ(check.status, 0) << name;
        EXPECT_EQ(check.output, "ok\n") << name;
    }
    const CommandResult keys = RunCommand("sqlite3 -readonly " + (dir / "one/PRODUCT/TAVRIN/LANDMARK.NDS") +
                                   " \"SELECT m.name, p.type, p.pk FROM sqlite_master m, pragma_table_info(m.name) p "
                                   "WHERE m.type = 'table' AND p.name = 'id' ORDER BY m.name;\" 2>&1");
    EXPECT_EQ(keys.output,
              "landmarkMarkingTileTable|INTEGER|1\nlandmarkPoleTileTable|INTEGER|1\nlandmarkSignTileTable|INTEGER|1\n"
              "landmarkTrafficLightTileTable|INTEGER|1\nlandmarkWallTileTable|INTEGER|1\n");
    // The sqlite3 program only read: nothing changed.
    EXPECT_EQ(SnapshotFiles(dir / "one"), one);
}

TEST(NdsGenTest, CommandLineErrors)
{
    TempDir dir;
    const std::string exe = NDSGEN_EXE;
    struct Case
    {
        std::string args;
        int status;
    };
    const Case cases[] = {
        {"", 2},
        {"--scenario small", 2},
        {"--out " + (dir / "x"), 2},
        {"--scenario nowhere --out " + (dir / "x"), 2},
        {"--scenario small --out " + (dir / "x") + " --extra", 2},
        {"--scenario small --out /proc/no-map-here", 1},
        {"--scenario small --tiles 2 --out " + (dir / "x"), 2},
        {"--scenario plain --tiles 0 --out " + (dir / "x"), 2},
        {"--scenario plain --tiles 101 --out " + (dir / "x"), 2},
        {"--scenario plain --tiles 2x --out " + (dir / "x"), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunCommand(exe + " " + c.args + " 2>/dev/null").status, c.status) << c.args;
    EXPECT_FALSE(fs::exists(dir / "x"));
}

}  // namespace
