/*
 * Checks the ndsgen map generator both through its library calls, which fill a MapPlan and write
 * it out as database files, and through the built program run in a shell. Tests of good input
 * write into a TempDir, then compare SnapshotFiles results byte for byte or read tables back
 * through the NDSReader classes. Tests of refused input spoil one thing at a time and look for a
 * fragment of the error text and for untouched output. The command tests need NDSGEN_EXE defined
 * at build time, and one of them also runs the cmp and sqlite3 programs.
 */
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
    // Stays -1 when the command could not be started or did not exit by itself; no real exit
    // status is negative, so it cannot be mistaken for one.
    int status = -1;
    std::string output;
};

// Runs a shell command and collects its standard output and exit status.
CommandResult RunCommand(const std::string& strCommand)
{
    CommandResult result;
    // popen hands the string to a shell, so redirections inside it work. Only standard output
    // reaches the pipe; callers that want error text add 2>&1.
    FILE* pipe = popen(strCommand.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t n;
    // Reads to end of file before pclose, so that a command with much output is not cut off while
    // writing. The count n is passed on because the buffer has no terminating zero.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code: the code must be taken out with WEXITSTATUS,
    // and only after a normal exit. A command killed by a signal gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Listed in the byte order in which a std::map sorts its keys, because it is compared with the
// result of Names as a whole. PRODUCT.NDS comes before PRODUCT/... since '.' sorts before '/'. The
// plain scenario writes the same names, so its test uses this list too.
const std::vector<std::string> SMALL_FILES = {"PRODUCT.NDS",          "PRODUCT/TAVRIN/BMD.NDS",    "PRODUCT/TAVRIN/LANDMARK.NDS",
                                              "PRODUCT/TAVRIN/ROUTING.NDS",  "PRODUCT/TAVRIN/SHARED.NDS", "ROOT.NDS"};

// The map is already sorted by path, so the result has a fixed order, and an equality check
// catches missing and extra files alike.
std::vector<std::string> Names(const std::map<std::string, std::string>& files)
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first);
    return names;
}

// Guards reproducible output: anything that varies between runs, such as a time stamp or an
// unordered iteration, would make the snapshots differ.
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
        // One copy is kept per scenario; the second directory was only needed for the comparison
        // above.
        sets[scenario] = x;
    }
    for (const auto& one : sets)
    {
        for (const auto& other : sets)
        {
            // Takes each pair once and never compares a set with itself: three scenarios give
            // three comparisons, not nine.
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
    // The two integers pick the grid tile and the two fractions the place inside it, so A and B
    // share tile (0, 0) and C lies in its east neighbour.
    b.Node("A", 0, 0, 0.25, 0.5).Node("B", 0, 0, 0.75, 0.5).Node("C", 1, 0);
    // Makes the one-way links AB and BC and no others, which is why the tile has two links below
    // and the lookup of "CA" throws.
    b.Road("A-B-C");
    auto map = b.Write();
    EXPECT_EQ(b.TileOf("A"), testsupport::GridTileId(0, 0));
    EXPECT_EQ(b.TileOf("C"), testsupport::GridTileId(1, 0));
    EXPECT_EQ(b.NodeKeyOf("B").m_usIndex, 1);
    // A link belongs to the tile of its start node. BC starts at B, so it is keyed to A's tile
    // although it ends in C's, and it has index 1 because AB came first.
    EXPECT_EQ(b.LinkKeyOf("BC"), LinkKey(b.TileOf("A"), 1));
    EXPECT_THROW(b.LinkKeyOf("CA"), std::out_of_range);

    const auto tile = testsupport::ReadRoutingTile(*map, b.TileOf("A"));
    ASSERT_TRUE(tile.has_value());
    // Fatal on a mismatch, since the lines below index both links.
    ASSERT_EQ(tile->links.link.size(), 2u);
    // AB runs east: heading 90 degrees is 16 in 360/64 steps; its length is
    // half a tile (about 0.011 degrees of longitude at 39.9 N), in centimetres.
    EXPECT_EQ(tile->links.link[0].startAngle, 16);
    EXPECT_EQ(tile->links.link[0].endAngle, 16);
    // Width in degrees. A at 0.25 and B at 0.75 of the tile are half of it apart.
    const double tileWidth = GetTileWidth(13);
    const double expected = CMPoint(b.Network().vecNodes[0].dLon, b.Network().vecNodes[0].dLat)
                                .Distance(CMPoint(b.Network().vecNodes[1].dLon, b.Network().vecNodes[1].dLat));
    EXPECT_NEAR(tile->links.link[0].length, expected * 100.0, 1.0);
    // Checks the distance itself by a second route: about 0.011 degrees times 111320 m per degree
    // times cos 39.9 gives roughly 938 m. The 20 m margin leaves room for a different earth model.
    EXPECT_NEAR(expected, tileWidth / 2 * 111320 * std::cos(39.9 * M_PI / 180), 20.0);
    // BC ends in the next tile: one link-to-tile entry naming it.
    ASSERT_TRUE(tile->link2TileList.has_value());
    ASSERT_EQ(tile->link2TileList->tileRef.size(), 1u);
    // The linkId is the link's index within this tile, so 1 is BC, matching its LinkKey above.
    EXPECT_EQ(tile->link2TileList->tileRef[0].linkId, 1);
    ASSERT_TRUE(tile->externalTileIdList.has_value());
    EXPECT_EQ(tile->externalTileIdList->tileId, std::vector<std::int32_t>({testsupport::GridTileId(1, 0)}));
    // The collection holds positions in externalTileIdList, not tile ids: 0 refers to its first
    // entry, the tile (1, 0) checked just above.
    EXPECT_EQ(tile->link2TileList->tileRef[0].extTileColl, std::vector<std::uint16_t>({0}));
    // The builder was given no up or down links, so both optional lists must be absent rather than
    // present and empty.
    EXPECT_FALSE(tile->routeUpLinks.has_value());
    EXPECT_FALSE(tile->routeDownLinks.has_value());
    // Node positions are grid steps from the tile centre: A a quarter tile
    // west of it (2^15 / 4 steps).
    ASSERT_TRUE(tile->simpleIntersection.has_value());
    // Worked out: (0.25 - 0.5) * 32768 = -8192 to the west, and (0.5 - 0.5) * 32768 = 0 for the
    // latitude.
    EXPECT_EQ((*tile->simpleIntersection)[0].position.dx, -8192);
    EXPECT_EQ((*tile->simpleIntersection)[0].position.dy, 0);
}

TEST(NdsGenTest, RefusesBadRoadNetworks)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(ndsgen::RoadNetwork&);
        const char* reason;
    };
    // The changes rely on the order in which the loop builds its network: vecNodes[0] is A,
    // vecNodes[1] is B and vecLinks[0] is AB. The reasons are fragments, so the rest of the
    // message may change freely.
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
        // A copy, so the change is applied after the builder has done its work and reaches
        // BuildRoutingTiles directly.
        ndsgen::RoadNetwork network = b.Network();
        c.change(network);
        ndsgen::MapPlan plan;
        std::string error;
        EXPECT_EQ(ndsgen::BuildRoutingTiles(network, plan, nullptr, error), -1) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // A refused network must leave no half-built tiles behind in the plan.
        EXPECT_TRUE(plan.mapRoutingTiles.empty()) << c.name;
    }
}

TEST(NdsGenTest, RefusesRoutingTilesOutsideTheMapBox)
{
    ndsgen::MapPlan plan;
    ASSERT_EQ(ndsgen::MakeScenario("empty", plan), 0);
    // Longitude 20 is far west of the map box, which begins at 73.66.
    CMPoint outside(20.0, 10.0);
    // Converts the point in place, and has to come before GetTileId.
    outside.WGS2NDS();
    // The tile's content is left at its defaults; only its id, the map key, is meant to cause the
    // refusal.
    plan.mapRoutingTiles[outside.GetTileId(13)] = nds::routing::main::RoutingTile();
    TempDir dir;
    std::string error;
    EXPECT_EQ(ndsgen::WriteMap(plan, dir / "map", error), -1);
    EXPECT_NE(error.find("routing tile"), std::string::npos) << error;
    // Not even the directory may appear, so the plan has to be checked before anything is written.
    EXPECT_FALSE(fs::exists(dir / "map"));
}

TEST(NdsGenTest, SmallHasOneLevel13TileAndEmptyHasNone)
{
    // The place where the small scenario is expected to put its only tile; its id is compared with
    // the rows read back.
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

        // Routing, auxiliary routing, BMD and wall tables must agree on the number of tiles: one
        // each for small, none for empty.
        EXPECT_EQ(routingRows.size(), c.rows) << c.scenario;
        EXPECT_EQ(auxRows.size(), c.rows) << c.scenario;
        EXPECT_EQ(bmdRows.size(), c.rows) << c.scenario;
        EXPECT_EQ(wallRows.size(), c.rows) << c.scenario;
        // The empty map has no first row to look at, so the ids are compared for small only.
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
    // Two tiles per side give four tiles, each with 10 x 10 nodes, which join into one lattice of
    // 20 x 20.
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
    // Every routing tile needs its geometry tile.
    EXPECT_EQ(plan.mapRoutingGeoTiles.size(), 4u);

    ndsgen::MapPlan standard;
    ASSERT_EQ(ndsgen::MakeScenario("plain", standard), 0);
    EXPECT_EQ(standard.mapRoutingTiles.size(),
              static_cast<std::size_t>(ndsgen::PLAIN_TILES_PER_SIDE * ndsgen::PLAIN_TILES_PER_SIDE));
    // One step beyond either end of the allowed range is refused.
    for (const int size : {0, ndsgen::MAX_PLAIN_TILES_PER_SIDE + 1})
        EXPECT_EQ(ndsgen::MakePlainScenario(size, standard), -1) << size;
}

// FNV-1a over every file's relative path, a zero byte and its content, in
// path order.
std::uint64_t Digest(const std::map<std::string, std::string>& files)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // FNV-1a takes the exclusive or before the multiplication; swapping the two gives another
    // hash. The product wraps modulo 2^64, which is well defined for an unsigned type.
    auto add = [&hash](unsigned char c) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    };
    for (const auto& file : files)
    {
        for (const char c : file.first)
            add(static_cast<unsigned char>(c));
        // Keeps path and content apart: without it a file "ab" holding "c" would hash the same as
        // a file "a" holding "bc".
        add(0);
        for (const char c : file.second)
            add(static_cast<unsigned char>(c));
    }
    return hash;
}

TEST(NdsGenTest, PlainWithoutDensityWritesTheSameBytesAsBefore)
{
    TempDir dir;
    const std::string exe = NDSGEN_EXE;
    // 3 tiles per side and density 400 are the defaults, so all four spellings ask for the same
    // map.
    const char* const commands[] = {"--scenario plain", "--scenario plain --density 400", "--scenario plain --tiles 3",
                                    "--scenario plain --tiles 3 --density 400"};
    std::vector<std::map<std::string, std::string>> sets;
    for (const char* args : commands)
    {
        // Each run adds one set, so the directories are m0 to m3.
        const std::string out = dir / ("m" + std::to_string(sets.size()));
        const CommandResult result = RunCommand(exe + " " + args + " --out " + out + " 2>&1");
        ASSERT_EQ(result.status, 0) << args << ": " << result.output;
        sets.push_back(SnapshotFiles(out));
        EXPECT_EQ(sets.back(), sets.front()) << args;
    }
    EXPECT_EQ(Names(sets.front()), SMALL_FILES);
    // The bytes the plain map had before its density could be chosen (the
    // 3 x 3 lattice of 10 x 10 nodes per tile). A deliberate change to the
    // plain lattice or to the database encoding moves this value; nothing
    // else may.
    EXPECT_EQ(Digest(sets.front()), 0x8c743c88140ef259ull);

    ndsgen::MapPlan byName;
    ndsgen::MapPlan byDensity;
    ASSERT_EQ(ndsgen::MakeScenario("plain", byName), 0);
    ASSERT_EQ(ndsgen::MakePlainScenario(ndsgen::PLAIN_TILES_PER_SIDE, byDensity, ndsgen::PLAIN_LINKS_PER_TILE), 0);
    testsupport::WriteNdsMap(dir / "byName", "plain");
    // The callback swaps in the plan built with an explicit density just before the map is
    // written, so both maps take the same path through the writer.
    testsupport::WriteNdsMap(dir / "byDensity", "plain", [&byDensity](ndsgen::MapPlan& plan) { plan = byDensity; });
    EXPECT_EQ(SnapshotFiles(dir / "byDensity"), SnapshotFiles(dir / "byName"));
}

TEST(NdsGenTest, PlainDensityGivesThatManyLinksPerTile)
{
    struct Case
    {
        int density;
        std::size_t nodes;  // per tile: the lattice's nx x ny
    };
    // 4 nx ny links per inner tile, within 5 % of the density asked for.
    const Case cases[] = {
        {4, 1u * 1u}, {150, 6u * 6u}, {400, 10u * 10u}, {1000, 15u * 17u}, {2000, 22u * 23u}, {3000, 27u * 28u},
    };
    for (const Case& c : cases)
    {
        // Builds a 3 x 3 map at the density under test in place of the default plain plan.
        testsupport::NdsTestMap map("plain", [&c](ndsgen::MapPlan& plan) {
            ASSERT_EQ(ndsgen::MakePlainScenario(3, plan, c.density), 0);
        });
        // The middle tile has neighbours on every side; read back from the
        // written map.
        const auto inner = testsupport::ReadRoutingTile(map, testsupport::GridTileId(1, 1));
        ASSERT_TRUE(inner.has_value()) << c.density;
        const std::size_t links = inner->links.link.size();
        EXPECT_EQ(links, 4u * c.nodes) << c.density;
        EXPECT_NEAR(static_cast<double>(links), c.density, 0.05 * c.density) << c.density;
        ASSERT_TRUE(inner->simpleIntersection.has_value()) << c.density;
        EXPECT_EQ(inner->simpleIntersection->size(), c.nodes) << c.density;
        // Its east and north edge links end in the neighbours.
        ASSERT_TRUE(inner->link2TileList.has_value()) << c.density;
        EXPECT_FALSE(inner->link2TileList->tileRef.empty()) << c.density;
        // Every tile of the 3 x 3 map is there, the corners with fewer links.
        const std::vector<int> ids = testsupport::RoutingTileIds(map);
        EXPECT_EQ(ids.size(), 9u) << c.density;
        const auto corner = testsupport::ReadRoutingTile(map, testsupport::GridTileId(0, 0));
        ASSERT_TRUE(corner.has_value()) << c.density;
        // A corner tile lacks the links that would leave the map on two sides. The lower bound is
        // tightest at density 4, where its single node keeps only the links east and north: 2 of
        // 4.
        EXPECT_LT(corner->links.link.size(), links) << c.density;
        EXPECT_GE(corner->links.link.size(), links / 2) << c.density;
    }
}

TEST(NdsGenTest, PlainRefusesDensitiesOutsideItsRange)
{
    struct Case
    {
        int tiles;
        int density;
        const char* reason;
    };
    // The limits are spelled out in these texts, so changing the range constants means changing
    // the strings too.
    const Case cases[] = {
        {3, ndsgen::MIN_PLAIN_LINKS_PER_TILE - 1, "links per tile 3 outside 4 .. 10000"},
        {3, ndsgen::MAX_PLAIN_LINKS_PER_TILE + 1, "links per tile 10001 outside 4 .. 10000"},
        {3, -400, "links per tile -400 outside"},
        {0, 400, "tiles per side 0 outside 1 .. 100"},
        // 100 x 100 tiles of 400 links is the largest map; denser tiles
        // need fewer of them.
        {100, 401, "100 x 100 tiles of 401 links make 4010000 links, more than 4000000"},
        {45, 2000, "45 x 45 tiles of 2000 links make 4050000 links"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(ndsgen::CheckPlainScenario(c.tiles, c.density, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.reason << ": " << error;
        ndsgen::MapPlan plan;
        // A marker: if it survives, the refused call has not touched the caller's plan.
        plan.strProductFileName = "untouched";
        EXPECT_EQ(ndsgen::MakePlainScenario(c.tiles, plan, c.density), -1) << c.reason;
        EXPECT_EQ(plan.strProductFileName, "untouched") << c.reason;
    }
    std::string error;
    // The largest and smallest accepted values. 100 x 100 x 400 and 20 x 20 x 10000 both make
    // exactly 4000000 links, so the limit itself is allowed.
    EXPECT_TRUE(ndsgen::CheckPlainScenario(100, 400, error)) << error;
    EXPECT_TRUE(ndsgen::CheckPlainScenario(20, ndsgen::MAX_PLAIN_LINKS_PER_TILE, error)) << error;
    EXPECT_TRUE(ndsgen::CheckPlainScenario(1, ndsgen::MIN_PLAIN_LINKS_PER_TILE, error)) << error;
}

TEST(NdsGenTest, RefusesPointsOutsideTheMapBoxAndBadPlans)
{
    struct Case
    {
        const char* name;
        void (*change)(ndsgen::MapPlan&);
        const char* reason;
    };
    // The first four cases lie 0.01 degrees beyond one side of the box. NaN needs its own case
    // because every ordered comparison with it is false, so a test for "too small or too large"
    // would let it pass. The product file name starts with an ordinary directory and climbs out
    // only later, which a look at its first part alone would miss.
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
        // Each case starts from a fresh valid plan, so its single change is the only possible
        // reason for the refusal.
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
        // The output is compared as well as the status, because integrity_check reports damage as
        // result rows, not necessarily as a failed command.
        const CommandResult check =
            RunCommand("sqlite3 -readonly " + (dir / "one/") + name + " 'PRAGMA integrity_check;' 2>&1");
        EXPECT_EQ(check.status, 0) << name;
        EXPECT_EQ(check.output, "ok\n") << name;
    }
    // Lists the id column of each table that has one. INTEGER with pk 1 is how SQLite describes an
    // id that is the table's integer primary key. Error text is merged into the output, so a
    // failed query cannot match.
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
        // 2 for a command line that is refused, 1 when the arguments are good but the map cannot
        // be written.
        int status;
        std::string message;  // part of what it prints on standard error; empty: not checked
    };
    const std::string out = " --out " + (dir / "x");
    // The number cases cover values just past each limit, trailing letters, a missing value and
    // one too large for 64 bits. --tiles and --density are accepted with the plain scenario only.
    // Nothing can be created under /proc, so that case fails while writing.
    const Case cases[] = {
        {"", 2, "usage: ndsgen"},
        {"--scenario small", 2, ""},
        {"--out " + (dir / "x"), 2, ""},
        {"--scenario nowhere" + out, 2, "unknown scenario \"nowhere\""},
        {"--scenario small" + out + " --extra", 2, ""},
        {"--scenario small --out /proc/no-map-here", 1, ""},
        {"--scenario small --tiles 2" + out, 2, ""},
        {"--scenario plain --tiles 0" + out, 2, "--tiles takes a whole number from 1 to 100, not \"0\""},
        {"--scenario plain --tiles 101" + out, 2, "--tiles takes a whole number from 1 to 100"},
        {"--scenario plain --tiles 2x" + out, 2, "not \"2x\""},
        {"--scenario plain --density 3" + out, 2, "--density takes a whole number from 4 to 10000, not \"3\""},
        {"--scenario plain --density 10001" + out, 2, "--density takes a whole number from 4 to 10000"},
        {"--scenario plain --density 2k" + out, 2, "not \"2k\""},
        {"--scenario plain --density 99999999999999999999" + out, 2, "--density takes a whole number"},
        {"--scenario plain --density" + out, 2, "usage: ndsgen"},
        {"--scenario small --density 400" + out, 2, "usage: ndsgen"},
        {"--scenario city --density 400" + out, 2, "usage: ndsgen"},
        {"--scenario plain --tiles 45 --density 2000" + out, 2, "45 x 45 tiles of 2000 links make 4050000 links"},
    };
    for (const Case& c : cases)
    {
        // The order of the redirections matters: standard error is first sent to the pipe, then
        // standard output is dropped. The other way round would discard both.
        const CommandResult result = RunCommand(exe + " " + c.args + " 2>&1 >/dev/null");
        EXPECT_EQ(result.status, c.status) << c.args;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.args << ": " << result.output;
    }
    // All the refused runs shared this directory, so one check at the end shows that none of them
    // created it.
    EXPECT_FALSE(fs::exists(dir / "x"));
}

}  // namespace
