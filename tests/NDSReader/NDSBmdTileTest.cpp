/*
 * Builds BMD tiles in memory, hands them to a tile block as raw data and checks what Parse makes
 * of them: map lines, attribute sets and the table of external routing tiles. The order is raw
 * data first, then Parse for an application, then lookups by key, which combine the tile id with a
 * position in a list. Two gates depend on the application, one for loading and one for parsing,
 * and are tested apart from the content. The last two tests damage the counts and read the log;
 * the parser singleton remembers which repair notes it has written, so they make it forget them
 * before they start.
 */
#include "NDSReader/NDSBmdTile.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Common/CMPoint.h"
#include "Common/CMTile.h"
#include "Common/log/CMLog.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/LogCapture.h"

namespace {

using nds::bmd::main::BmdTile;
using nds::bmd::main::ExtRoutingTileReferences;
using nds::bmd::main::LineAttrInfo;
using nds::bmd::main::LineFeature;
using nds::bmd::main::LineFeatureClassList;
using nds::common::CoordXYDiffEntry;
using nds::common::Direction;
using nds::common::LinkType;
using nds::common::SharedRoadAttributes;
using testsupport::LogCapture;

// The level-13 tile around 116.3 E, 39.9 N: 2^18 NDS units wide and high.
int Tile13()
{
    CMPoint p(116.3, 39.9);
    // The conversion changes p in place, so GetTileId works on NDS units and not on degrees.
    p.WGS2NDS();
    return p.GetTileId(13);
}

// A line: v0 at numBits, then offsets (numBits, dx, dy).
LineFeature Line(std::uint8_t bits, int x0, int y0, const std::vector<CoordXYDiffEntry>& offsets = {},
                 const LineAttrInfo& attr = LineAttrInfo::Indexed(0))
{
    LineFeature f;
    f.attrInfo = attr;
    // At n bits one grid unit is 2^(18-n) NDS units in this tile: 18 bits give 1, 16 give 4, 12
    // give 64 and 10 give 256. Each offset carries its own bits, so one line can mix grids.
    f.coord.numBits = bits;
    f.coord.v0.dx = x0;
    f.coord.v0.dy = y0;
    f.coord.offsets = offsets;
    return f;
}

LineFeatureClassList ClassList(const std::vector<LineFeature>& lines)
{
    LineFeatureClassList list;
    list.lines = lines;
    // The count matches the list here; the damage cases change it afterwards.
    list.numLines = static_cast<std::uint16_t>(lines.size());
    return list;
}

BmdTile TileOf(const std::vector<SharedRoadAttributes>& attrs, const std::vector<LineFeatureClassList>& lists)
{
    BmdTile tile;
    // The line block is optional and has to exist before its fields are filled. A tile without it
    // is valid and gives no records.
    tile.lines.emplace();
    tile.lines->attributes = attrs;
    tile.lines->numLineAttributes = static_cast<std::uint16_t>(attrs.size());
    tile.lines->lineFeatureClassLists = lists;
    tile.lines->numLineFeatureClassLists = static_cast<std::uint8_t>(lists.size());
    return tile;
}

// Turns the steps into pairs that EXPECT_EQ can compare and print. The first step runs from the
// tile centre, each later one from the point before.
std::vector<std::pair<double, double>> Steps(const NDSMapline& line)
{
    std::vector<std::pair<double, double>> out;
    for (const CMSize& s : line.m_vecSteps)
        out.emplace_back(s.Width(), s.Height());
    return out;
}

using StepList = std::vector<std::pair<double, double>>;

// Follows one sound tile through its whole life: raw data, Parse, lookup through both the block
// and the tile, a change of the external flag, and Free.
TEST(NDSBmdTileTest, MapLinesAndAttributeSetsAsStored)
{
    const int t = Tile13();
    SharedRoadAttributes motorway;
    motorway.priorityRoadClass = 1;
    motorway.linkType = LinkType::MAIN_ROAD;
    motorway.travelDirection = Direction::IN_POSITIVE_DIRECTION;
    motorway.tunnel = true;
    motorway.toll = Direction::IN_BOTH_DIRECTIONS;
    motorway.controlledAccess = true;
    SharedRoadAttributes ferry;
    ferry.priorityRoadClass = 7;
    ferry.linkType = static_cast<LinkType>(7);  // no NDS name: kept as it is
    ferry.travelDirection = Direction::IN_NEGATIVE_DIRECTION;
    ferry.ferry = true;
    ferry.bridge = true;
    ferry.toll = Direction::IN_NEGATIVE_DIRECTION;
    ferry.serviceArea = true;

    // Two class lists of 3 and 5 lines: positions 0 .. 2 of the second list
    // are taken by the first list's lines.
    const LineFeatureClassList first = ClassList({
        Line(12, 3, 4, {{12, -1, 0}, {14, 2, 2}}, LineAttrInfo::Indexed(1)),  // grid units 64 and 16
        Line(18, 0, 0),                                                       // one point at the centre
        Line(18, 5, 5, {}, LineAttrInfo::Explicit()),
    });
    // A line's id is its position within its own class list, and an id once taken is not
    // overwritten. Of the 3 + 5 lines, the three at 100 to 102 are therefore dropped and the last
    // two get ids 3 and 4.
    const LineFeatureClassList second = ClassList({
        Line(18, 100, 100),
        Line(18, 101, 101),
        Line(18, 102, 102),
        Line(16, -7, 9, {{18, 1, -1}}),
        Line(10, 1, 1, {}, LineAttrInfo::Indexed(1)),  // grid unit 256
    });
    NDSTileImpl impl(t);
    NDSBmdTile& bmd = *impl.GetBmdTile();
    // Both calls are asserted because the checks below follow pointers that exist only after a
    // parse.
    ASSERT_EQ(0, bmd.SetRawData4BmdTile(TileOf({motorway, ferry}, {first, second})));
    ASSERT_EQ(0, bmd.Parse(MAP_APP_DISPLAY));

    const DMFlatMap<LinkKey, NDSMapline*>& lines = bmd.GetMaplines();
    ASSERT_EQ(5u, lines.size());
    struct Expected
    {
        unsigned short id;
        StepList steps;
        unsigned short attrIndex;
    };
    const Expected expected[] = {
        {0, {{192, 256}, {-64, 0}, {32, 32}}, 1},
        {1, {{0, 0}}, 0},
        {2, {{5, 5}}, 0},  // EXPLICIT keeps index 0
        {3, {{-28, 36}, {1, -1}}, 0},
        {4, {{256, 256}}, 1},
    };
    for (const Expected& e : expected)
    {
        const NDSMapline* pLine = bmd.FindMapline(LinkKey(t, e.id));
        ASSERT_NE(nullptr, pLine) << e.id;
        EXPECT_EQ(LinkKey(t, e.id), pLine->GetKey());
        EXPECT_EQ(e.steps, Steps(*pLine)) << e.id;
        EXPECT_EQ(e.attrIndex, pLine->GetMaplineAttrIndex()) << e.id;
        // A freshly parsed line counts as external until someone clears the flag.
        EXPECT_TRUE(pLine->IsExternal()) << e.id;
        // The same pointer comes back, so the tile passes the lookup on to the block's own record.
        EXPECT_EQ(pLine, impl.FindMapline(LinkKey(t, e.id)));
    }
    // Id 5 is one past the last line. The next lookup uses an existing id with another tile, which
    // shows that the tile id is part of the key.
    EXPECT_EQ(nullptr, bmd.FindMapline(LinkKey(t, 5)));
    EXPECT_EQ(nullptr, bmd.FindMapline(LinkKey(t + 1, 0)));

    const NDSMaplineAttr* pMotorway = impl.FindMaplineAttr(RoadFixedAttrKey(t, 0));
    const NDSMaplineAttr* pFerry = bmd.FindMaplineAttr(RoadFixedAttrKey(t, 1));
    ASSERT_NE(nullptr, pMotorway);
    ASSERT_NE(nullptr, pFerry);
    EXPECT_EQ(nullptr, bmd.FindMaplineAttr(RoadFixedAttrKey(t, 2)));
    EXPECT_EQ(RoadFixedAttrKey(t, 1), pFerry->GetKey());
    // Each set is compared as one vector in a fixed getter order: class, link type, travel
    // direction, ferry, tunnel, bridge, toll, controlled access, service area.
    const std::vector<int> motorwayValues = {
        pMotorway->GetPriorityRoadClass(), pMotorway->GetLinkType(), pMotorway->GetTravelDirection(),
        pMotorway->GetFerry(),             pMotorway->GetTunnel(),   pMotorway->GetBridge(),
        pMotorway->GetToll(),              pMotorway->GetControlledAccess(), pMotorway->GetServiceArea()};
    // MAIN_ROAD reads back as 5, IN_POSITIVE_DIRECTION as 1 and IN_BOTH_DIRECTIONS as 3; the flags
    // become 0 or 1.
    EXPECT_EQ((std::vector<int>{1, 5, 1, 0, 1, 0, 3, 1, 0}), motorwayValues);
    const std::vector<int> ferryValues = {
        pFerry->GetPriorityRoadClass(), pFerry->GetLinkType(), pFerry->GetTravelDirection(),
        pFerry->GetFerry(),             pFerry->GetTunnel(),   pFerry->GetBridge(),
        pFerry->GetToll(),              pFerry->GetControlledAccess(), pFerry->GetServiceArea()};
    EXPECT_EQ((std::vector<int>{7, 7, 2, 1, 0, 1, 2, 0, 1}), ferryValues);

    // The external flag is the one state that changes after the parse.
    bmd.FindMapline(LinkKey(t, 3))->SetExternal(false);
    EXPECT_FALSE(bmd.FindMapline(LinkKey(t, 3))->IsExternal());

    // Free releases records and raw objects; the gate opens again.
    EXPECT_EQ(0, bmd.Free());
    EXPECT_TRUE(bmd.GetMaplines().empty());
    EXPECT_EQ(nullptr, bmd.FindMaplineAttr(RoadFixedAttrKey(t, 0)));
    EXPECT_EQ(nullptr, bmd.GetRawData4BmdTile());
    EXPECT_TRUE(bmd.IsLoadBmdTile(MAP_APP_DISPLAY));
}

TEST(NDSBmdTileTest, ExternalRoutingTileReferencesAreKeyedByTheirPosition)
{
    const int t = Tile13();
    // The block works without an owning tile here, since this test needs only the reference table.
    NDSBmdTile bmd(nullptr);
    ExtRoutingTileReferences refs;
    // The repeated t + 1 and the negative id are deliberate: keyed by position, both copies stay,
    // at 0 and 2, and -5 is stored unchanged.
    refs.extTileIds = {t + 1, t - 1, t + 1, -5};
    bmd.SetRawData4BmdExtRoutingTileReferences(refs);
    ASSERT_NE(nullptr, bmd.GetRawData4ExtRoutingTileReferences());
    // Without a BMD tile nothing is read.
    EXPECT_EQ(-1, bmd.Parse(MAP_APP_DISPLAY));
    EXPECT_TRUE(bmd.GetExternalTiles().empty());

    // An empty BMD tile is enough to let Parse run; the references set earlier are still held and
    // are read now.
    bmd.SetRawData4BmdTile(BmdTile());
    EXPECT_EQ(0, bmd.Parse(MAP_APP_DISPLAY));
    const std::map<unsigned short, int> expected = {{0, t + 1}, {1, t - 1}, {2, t + 1}, {3, -5}};
    EXPECT_EQ(expected, bmd.GetExternalTiles());
    // A tile without lines gives no records.
    EXPECT_TRUE(bmd.GetMaplines().empty());

    // A table once filled stays as it is.
    refs.extTileIds = {42};
    bmd.SetRawData4BmdExtRoutingTileReferences(refs);
    // Parse succeeds, yet the four entries stay and 42 is not taken up, because the table is
    // filled only while it is empty.
    EXPECT_EQ(0, bmd.Parse(MAP_APP_DISPLAY));
    EXPECT_EQ(expected, bmd.GetExternalTiles());
}

TEST(NDSBmdTileTest, LoadAndParseGatesFollowTheApplications)
{
    const MAP_APPLICATION apps[] = {MAP_APP_DISPLAY, MAP_APP_MM,        MAP_APP_RC,        MAP_APP_HP,
                                    MAP_APP_SIMULATION, MAP_APP_LINK_DIFF, MAP_APP_RESERVED6, MAP_APP_NONE};
    // Runs parallel to apps: of these applications only the display and the link-diff client ask
    // for the BMD block.
    const bool wantsBmd[] = {true, false, false, false, false, true, false, false};
    NDSTileImpl impl(Tile13());
    for (std::size_t i = 0; i < sizeof(apps) / sizeof(apps[0]); ++i)
        EXPECT_EQ(wantsBmd[i], impl.IsLoadBmdTile(apps[i])) << apps[i];

    const BmdTile raw = TileOf({SharedRoadAttributes()}, {ClassList({Line(18, 1, 1), Line(18, 2, 2)})});
    // With raw data held, the load gate is closed for every application in the list, including the
    // two that wanted the block.
    impl.SetRawData4BmdTile(raw);
    for (MAP_APPLICATION app : apps)
        EXPECT_FALSE(impl.IsLoadBmdTile(app)) << app;

    // Map matching does not parse the block; the display does.
    impl.Parse(MAP_APP_MM);
    // The map-matching call must not count as a parse either, or the display call after it would
    // find nothing left to do.
    EXPECT_TRUE(impl.GetMaplines().empty());
    impl.Parse(MAP_APP_DISPLAY);
    EXPECT_EQ(2u, impl.GetMaplines().size());

    // The link-diff client finds the content parsed: a new raw tile after a
    // release is not parsed again.
    impl.FreeBMDTile();
    // The two gates part here. Releasing the raw tile opens the load gate again, while the parse
    // gate still remembers the display's parse.
    EXPECT_TRUE(impl.IsLoadBmdTile(MAP_APP_LINK_DIFF));
    impl.SetRawData4BmdTile(raw);
    impl.Parse(MAP_APP_LINK_DIFF);
    EXPECT_TRUE(impl.GetMaplines().empty());
}

// Each row makes one change to a sound tile. Parse still returns 0 and keeps what can be read: the
// smaller of count and list length is used, a line with a bad attribute index stays, and a line
// whose points leave the range is dropped.
TEST(NDSBmdTileTest, HostileCountsAndPointsAreSkippedWithALogLine)
{
    const int t = Tile13();
    struct Case
    {
        const char* name;
        std::function<void(BmdTile&)> damage;
        // Map lines expected after position clashes, so this is less than the sum of the list
        // lengths.
        std::size_t lines;
        std::size_t attrs;
        const char* log;  // part of the expected log line; "" for none
    };
    // The lists of 2 and 3 lines share positions 0 and 1, which gives 3 map lines. Emptying the
    // first list still gives 3, as the second then takes all three positions; cutting off the
    // second list gives 2.
    const auto base = [] {
        return TileOf({SharedRoadAttributes(), SharedRoadAttributes()},
                      {ClassList({Line(18, 1, 1), Line(18, 2, 2, {}, LineAttrInfo::Indexed(1))}),
                       ClassList({Line(18, 3, 3), Line(18, 4, 4), Line(18, 5, 5)})});
    };
    const Case cases[] = {
        {"sound", [](BmdTile&) {}, 3, 2, ""},
        {"attribute count above the list", [](BmdTile& b) { b.lines->numLineAttributes = 9; }, 3, 2,
         "numLineAttributes gives 9 entries but holds 2; 2 read"},
        {"attribute count below the list", [](BmdTile& b) { b.lines->numLineAttributes = 1; }, 3, 1,
         "numLineAttributes gives 1 entries but holds 2; 1 read"},
        {"class-list count above the list", [](BmdTile& b) { b.lines->numLineFeatureClassLists = 200; }, 3, 2,
         "numLineFeatureClassLists gives 200 entries but holds 2; 2 read"},
        {"class-list count below the list", [](BmdTile& b) { b.lines->numLineFeatureClassLists = 1; }, 2, 2,
         "numLineFeatureClassLists gives 1 entries but holds 2; 1 read"},
        {"line count above the list", [](BmdTile& b) { b.lines->lineFeatureClassLists[1].numLines = 65535; }, 3, 2,
         "numLines of a line-feature class list gives 65535 entries but holds 3; 3 read"},
        {"line count of zero", [](BmdTile& b) { b.lines->lineFeatureClassLists[0].numLines = 0; }, 3, 2,
         "numLines of a line-feature class list gives 0 entries but holds 2; 0 read"},
        {"attribute index outside the list",
         [](BmdTile& b) { b.lines->lineFeatureClassLists[0].lines[0].attrInfo = LineAttrInfo::Indexed(700); }, 3, 2,
         "1 map lines name an attribute set outside the line attribute list"},
        {"points leaving the coordinate range",
         [](BmdTile& b) {
             // numBits 0: one grid unit is the whole tile.
             b.lines->lineFeatureClassLists[1].lines[2].coord.offsets.push_back({0, 2147483647, -2147483647});
         },
         2, 2, "1 map lines leave the NDS coordinate range; skipped"},
        {"no lines", [](BmdTile& b) { b.lines.reset(); }, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        BmdTile raw = base();
        c.damage(raw);
        NDSTileImpl impl(t);
        NDSBmdTile& block = *impl.GetBmdTile();
        block.SetRawData4BmdTile(raw);
        // Each case is another map: its tile's repair notes are new.
        GetSingleton4NDSParser()->ForgetReadFailures();
        // Opened before Parse to catch its messages, and closed at the end of the row so that the
        // next row starts with an empty log.
        LogCapture log(GetSubLogger("NDSReader"));
        EXPECT_EQ(0, block.Parse(MAP_APP_DISPLAY)) << c.name;
        EXPECT_EQ(c.lines, block.GetMaplines().size()) << c.name;
        std::size_t attrs = 0;
        // Probes two keys beyond the two sets of the sound tile, so a set read past the list would
        // be counted too.
        for (unsigned short i = 0; i < 4; ++i)
            attrs += block.FindMaplineAttr(RoadFixedAttrKey(t, i)) != nullptr ? 1 : 0;
        EXPECT_EQ(c.attrs, attrs) << c.name;
        const std::string text = log.Joined();
        if (*c.log == '\0')
            EXPECT_EQ("", text) << c.name;
        else
            EXPECT_NE(std::string::npos, text.find(c.log)) << c.name << "\n" << text;
    }
}

// A tile that moves in and out of scenes is read again at every load: each
// repair note of a damaged tile is written once, and once more only after the
// map has changed (the data manager then forgets the read failures).
TEST(NDSBmdTileTest, RepairNotesAreWrittenOnceUntilTheMapChanges)
{
    const int t = Tile13();
    const std::string note = "numLineAttributes gives 7 entries but holds 1; 1 read";
    LogCapture log(GetSubLogger("NDSReader"));
    // Every load builds a new tile object. The memory of what was already logged therefore cannot
    // sit in the tile; it is the parser singleton that holds it.
    const auto load = [t] {
        BmdTile raw = TileOf({SharedRoadAttributes()}, {ClassList({Line(18, 1, 1)})});
        raw.lines->numLineAttributes = 7;
        NDSTileImpl impl(t);
        impl.GetBmdTile()->SetRawData4BmdTile(raw);
        EXPECT_EQ(0, impl.GetBmdTile()->Parse(MAP_APP_DISPLAY));
        EXPECT_EQ(1u, impl.GetBmdTile()->GetMaplines().size());
    };
    // Counts the messages that contain the note, over everything logged since the capture was
    // opened.
    const auto lines = [&log, &note] {
        std::size_t n = 0;
        for (const std::string& message : log.Messages())
            n += message.find(note) != std::string::npos ? 1 : 0;
        return n;
    };
    // Other tests parse the same tile with the same singleton, so without this call the first note
    // might already count as written.
    GetSingleton4NDSParser()->ForgetReadFailures();
    for (int i = 0; i < 5; ++i)
        load();
    EXPECT_EQ(1u, lines()) << log.Joined();
    GetSingleton4NDSParser()->ForgetReadFailures();
    load();
    load();
    // One note from the first five loads and one from the two loads after forgetting. A total of 3
    // would mean a note at each load, and 1 would mean nothing was forgotten.
    EXPECT_EQ(2u, lines()) << log.Joined();
}

}  // namespace
