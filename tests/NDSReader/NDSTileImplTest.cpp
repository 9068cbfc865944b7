/*
 * Checks the tile container that joins the routing, routing-geometry, lane, landmark and BMD
 * blocks behind one interface. Raw records go in through the SetRawData4 calls and close their
 * load gates, Parse turns them into records once per application and content, and the Find and Get
 * calls forward to the blocks or read the container's own link and node views. The Free calls drop
 * records and raw data but not the parse flags, and this order of set, parse, read and free shapes
 * most tests. Several tests loop over one table of gates so that each gate is asked in the same
 * way.
 */
#include "NDSReader/NDSTileImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NDSReader/NDSBmdTile.h"
#include "NDSReader/NDSLandmarkTile.h"
#include "NDSReader/NDSLaneTile.h"
#include "NDSReader/NDSRoutingGeoTile.h"
#include "NDSReader/NDSRoutingTile.h"
#include "tests/support/RoadMapBuilder.h"

namespace {

using testsupport::RoadMapBuilder;

// Includes the reserved value and MAP_APP_NONE, so that the gates are also asked for applications
// outside normal use.
const MAP_APPLICATION ALL_APPS[] = {MAP_APP_DISPLAY, MAP_APP_MM,        MAP_APP_RC,        MAP_APP_HP,
                                    MAP_APP_SIMULATION, MAP_APP_LINK_DIFF, MAP_APP_RESERVED6, MAP_APP_NONE};

// Gives the expected answer straight from the application's mask, apart from the container under
// test. The content value is a bit position in that mask.
bool Wants(MAP_APPLICATION app, MAP_CONTENT content)
{
    return (GetMapContentFlags(app) >> content) & 1u;
}

// One load gate of the container with the raw record that closes it.
struct Gate
{
    const char* name;
    // The content whose bit in the application's mask decides about this gate. Several gates share
    // one content.
    MAP_CONTENT content;
    std::function<bool(const NDSTileImpl&, MAP_APPLICATION)> isOpen;
    std::function<void(NDSTileImpl&)> setRaw;
};

// Default-made records are enough for the setters, because a gate asks whether a record is present
// and not what it holds. A new kind of raw record needs an entry here to be covered by the loops
// below.
std::vector<Gate> Gates()
{
    using nds::landmark::main::LandmarkTile;
    // The first four entries depend on the link content. This includes the ADAS layer, whose gate
    // does not look at the separate MAP_CONTENT_ADAS_ATTR bit.
    return {
        {"routing", MAP_CONTENT_LINK, [](const NDSTileImpl& t, MAP_APPLICATION a) { return t.IsLoadRoutingTile(a); },
         [](NDSTileImpl& t) { t.SetRawData4RoutingTile(nds::routing::main::RoutingTile()); }},
        {"routing aux", MAP_CONTENT_LINK,
         [](const NDSTileImpl& t, MAP_APPLICATION a) { return t.IsLoadRoutingAuxTile(a); },
         [](NDSTileImpl& t) { t.SetRawData4RoutingGeoTile(nds::routing::main::RoutingGeoTile()); }},
        {"ADAS", MAP_CONTENT_LINK, [](const NDSTileImpl& t, MAP_APPLICATION a) { return t.IsLoadADAS(a); },
         [](NDSTileImpl& t) { t.SetRawData4AdasAttributeLayer(nds::common::flexattr::attrmaps::AttributeLayer()); }},
        {"guidance", MAP_CONTENT_LINK, [](const NDSTileImpl& t, MAP_APPLICATION a) { return t.IsLoadGuidance(a); },
         [](NDSTileImpl& t) { t.SetRawData4GuideAttributeLayer(nds::common::flexattr::attrmaps::AttributeLayer()); }},
        {"BMD", MAP_CONTENT_BMD, [](const NDSTileImpl& t, MAP_APPLICATION a) { return t.IsLoadBmdTile(a); },
         [](NDSTileImpl& t) { t.SetRawData4BmdTile(nds::bmd::main::BmdTile()); }},
        {"sign", MAP_CONTENT_LANDMARK,
         [](const NDSTileImpl& t, MAP_APPLICATION a) { return t.IsLoadLandmarkSignTile(a); },
         [](NDSTileImpl& t) { t.SetRawData4LandmarkSignTile(LandmarkTile()); }},
        {"marking", MAP_CONTENT_LANDMARK,
         [](const NDSTileImpl& t, MAP_APPLICATION a) { return t.IsLoadLandmarkMarkingTile(a); },
         [](NDSTileImpl& t) { t.SetRawData4LandmarkMarkingTile(LandmarkTile()); }},
        {"traffic light", MAP_CONTENT_LANDMARK,
         [](const NDSTileImpl& t, MAP_APPLICATION a) { return t.IsLoadLandmarkTrafficLightTile(a); },
         [](NDSTileImpl& t) { t.SetRawData4LandmarkTrafficLightTile(LandmarkTile()); }},
        {"pole", MAP_CONTENT_LANDMARK,
         [](const NDSTileImpl& t, MAP_APPLICATION a) { return t.IsLoadLandmarkPoleTile(a); },
         [](NDSTileImpl& t) { t.SetRawData4LandmarkPoleTile(LandmarkTile()); }},
        {"wall", MAP_CONTENT_LANDMARK,
         [](const NDSTileImpl& t, MAP_APPLICATION a) { return t.IsLoadLandmarkWallTile(a); },
         [](NDSTileImpl& t) { t.SetRawData4LandmarkWallTile(LandmarkTile()); }},
        {"lane", MAP_CONTENT_LANE, [](const NDSTileImpl& t, MAP_APPLICATION a) { return t.IsLoadLaneTile(a); },
         [](NDSTileImpl& t) { t.SetRawData4LaneTile(nds::lane::main::LaneTile()); }},
    };
}

// A two-link routing tile made by hand (no external references).
nds::routing::main::RoutingTile TwoLinkTile()
{
    nds::routing::main::RoutingTile tile;
    tile.links.link.resize(2);
    tile.links.link[0].length = 1000;
    tile.links.link[1].length = 2000;
    // One intersection gives one node, with the start of link 0 as its only connection. The
    // optional is filled with a list of one default element, which the next line then completes.
    tile.simpleIntersection.emplace(1);
    (*tile.simpleIntersection)[0].connectedLinks.push_back(nds::common::LinkReferenceChoice::Internal(0, true));
    tile.fixedRoadAttributeSetList.emplace(1);
    return tile;
}

const int TILE = testsupport::GridTileId(0, 0);

TEST(NDSTileImplTest, NewContainerIsEmptyAndEveryGateFollowsTheApplicationMask)
{
    NDSTileImpl tile(TILE);
    EXPECT_EQ(tile.GetKey(), TILE);
    EXPECT_TRUE(tile.Empty());
    EXPECT_FALSE(tile.HasLoad());
    for (MAP_APPLICATION app : ALL_APPS)
    {
        EXPECT_FALSE(tile.HasLoad(app)) << app;
        // Nothing is loaded yet, so a gate may be closed only because the application does not
        // want the content.
        for (const Gate& gate : Gates())
            EXPECT_EQ(gate.isOpen(tile, app), Wants(app, gate.content)) << gate.name << " app " << app;
        EXPECT_EQ(tile.IsLoadLandmarkTile(app), Wants(app, MAP_CONTENT_LANDMARK)) << app;
    }
    // Every block exists and was built for the container's tile.
    ASSERT_NE(tile.GetRoutingTile(), nullptr);
    // The blocks are made together with the container and point back to it, so callers can use
    // them before any data is set.
    EXPECT_EQ(tile.GetRoutingTile()->GetTile(), &tile);
    EXPECT_EQ(tile.GetRoutingTile()->GetKey(), TILE);
    EXPECT_EQ(tile.GetLaneTile()->GetBox(), tile.GetBox());
    EXPECT_EQ(tile.GetBmdTile()->GetTile(), &tile);
}

// Goes through each pair of a record that is set and a gate that is asked. A setter that stored
// its record in the wrong place would close a foreign gate and leave its own open.
TEST(NDSTileImplTest, EachRawRecordClosesOnlyItsOwnGate)
{
    const std::vector<Gate> gates = Gates();
    for (const Gate& set : gates)
    {
        // A new container for each round, so that one record at a time is present.
        NDSTileImpl tile(TILE);
        set.setRaw(tile);
        // The comparison by address works because both loops run over the same vector. Calling
        // Gates() a second time would give other addresses, and the gate of the set record would
        // then be expected open.
        for (const Gate& gate : gates)
            EXPECT_EQ(gate.isOpen(tile, MAP_APP_DISPLAY), &gate != &set && Wants(MAP_APP_DISPLAY, gate.content))
                << "set " << set.name << ", asked " << gate.name;
    }
    // The landmark gate stays open while the marking tile is missing.
    NDSTileImpl tile(TILE);
    tile.SetRawData4LandmarkSignTile(nds::landmark::main::LandmarkTile());
    EXPECT_TRUE(tile.IsLoadLandmarkTile(MAP_APP_HP));
    tile.SetRawData4LandmarkMarkingTile(nds::landmark::main::LandmarkTile());
    // Traffic light, pole and wall records are still missing here. The common landmark gate does
    // not wait for them, so a caller that needs those must ask their own gates.
    EXPECT_FALSE(tile.IsLoadLandmarkTile(MAP_APP_HP));
}

TEST(NDSTileImplTest, LoadFlagsAreKeptPerApplication)
{
    NDSTileImpl tile(TILE);
    tile.SetLoad(MAP_APP_HP);
    EXPECT_TRUE(tile.HasLoad());
    // The load flag alone ends the empty state, although no raw record has been set.
    EXPECT_FALSE(tile.Empty());
    EXPECT_TRUE(tile.HasLoad(MAP_APP_HP));
    EXPECT_FALSE(tile.HasLoad(MAP_APP_MM));
    // The word has one bit per application: MAP_APP_HP stands at bit 3, and 1 << 3 is 8.
    EXPECT_EQ(tile.GetLoadedApplications(), 8u);
}

TEST(NDSTileImplTest, ParseRunsOncePerApplicationAndMarksOnlyNewContent)
{
    NDSTileImpl tile(TILE);
    tile.SetRawData4RoutingTile(TwoLinkTile());
    // True means that a Parse for this application would still read the content. Links are wanted
    // and unread; landmarks are refused because map matching does not want them.
    EXPECT_TRUE(tile.IsParse(MAP_APP_MM, MAP_CONTENT_LINK));
    EXPECT_FALSE(tile.IsParse(MAP_APP_MM, MAP_CONTENT_LANDMARK));

    EXPECT_EQ(tile.Parse(MAP_APP_MM), 0);
    // The whole mask is marked, although a routing record is all that was set. Content without a
    // raw record counts as parsed too, so records have to be set before the first Parse that wants
    // them.
    EXPECT_EQ(tile.GetParsedContents(), GetMapContentFlags(MAP_APP_MM));
    EXPECT_EQ(tile.GetParsedApplications(), 1u << MAP_APP_MM);
    EXPECT_EQ(tile.GetLinks().size(), 2u);
    EXPECT_EQ(tile.GetNodes().size(), 1u);
    EXPECT_FALSE(tile.IsParse(MAP_APP_MM, MAP_CONTENT_LINK));
    // Lane content was marked by the parse for map matching, even though no lane record was there,
    // so Display does not ask for it again. Landmarks and BMD were not in that mask and are still
    // due.
    EXPECT_FALSE(tile.IsParse(MAP_APP_DISPLAY, MAP_CONTENT_LANE));
    EXPECT_TRUE(tile.IsParse(MAP_APP_DISPLAY, MAP_CONTENT_LANDMARK));
    EXPECT_TRUE(tile.IsParse(MAP_APP_DISPLAY, MAP_CONTENT_BMD));

    // A second parse for the same application reads nothing, even from a
    // changed raw record.
    nds::routing::main::RoutingTile more = TwoLinkTile();
    // Five links against two: the count after the next Parse would show a second reading.
    more.links.link.resize(5);
    tile.SetRawData4RoutingTile(more);
    EXPECT_EQ(tile.Parse(MAP_APP_MM), 0);
    EXPECT_EQ(tile.GetLinks().size(), 2u);

    // Display adds landmarks and BMD, nothing of the routing content.
    EXPECT_EQ(tile.Parse(MAP_APP_DISPLAY), 0);
    EXPECT_EQ(tile.GetParsedContents(), GetMapContentFlags(MAP_APP_MM) | GetMapContentFlags(MAP_APP_DISPLAY));
    EXPECT_EQ(tile.GetParsedApplications(), (1u << MAP_APP_MM) | (1u << MAP_APP_DISPLAY));
    EXPECT_EQ(tile.GetLinks().size(), 2u);
    // Landmarks were marked through Display and are done for this application as well. ADAS
    // attributes were in neither mask so far and remain to be read.
    EXPECT_FALSE(tile.IsParse(MAP_APP_HP, MAP_CONTENT_LANDMARK));
    EXPECT_TRUE(tile.IsParse(MAP_APP_HP, MAP_CONTENT_ADAS_ATTR));
}

// Without a routing record the container does not pass Parse on to the routing block, so that
// block's words stay 0 while the container's own words are set. The two can thus differ, and the
// container's words do not tell whether the routing block was read.
TEST(NDSTileImplTest, TileWithoutRoutingRowLeavesTheRoutingBlockUntouched)
{
    NDSTileImpl tile(TILE);
    EXPECT_EQ(tile.Parse(MAP_APP_RC), 0);
    EXPECT_EQ(tile.GetRoutingTile()->GetParsedApplications(), 0u);
    EXPECT_EQ(tile.GetRoutingTile()->GetParsedContents(), 0u);
    EXPECT_EQ(tile.GetParsedApplications(), 1u << MAP_APP_RC);
    EXPECT_EQ(tile.GetParsedContents(), GetMapContentFlags(MAP_APP_RC));
    EXPECT_TRUE(tile.GetLinks().empty());
}

TEST(NDSTileImplTest, FreeReleasesRecordsAndRawDataButKeepsTheFlags)
{
    NDSTileImpl tile(TILE);
    tile.SetRawData4RoutingTile(TwoLinkTile());
    tile.SetRawData4LaneTile(nds::lane::main::LaneTile());
    tile.SetRawData4BmdTile(nds::bmd::main::BmdTile());
    tile.SetLoad(MAP_APP_RC);
    tile.Parse(MAP_APP_RC);
    // Shows that the records exist before Free, without which the null results below would prove
    // nothing.
    ASSERT_NE(tile.FindLink(LinkKey(TILE, 1)), nullptr);

    EXPECT_EQ(tile.Free(), 0);
    EXPECT_EQ(tile.FindLink(LinkKey(TILE, 1)), nullptr);
    EXPECT_EQ(tile.FindNode(NodeKey(TILE, 0)), nullptr);
    EXPECT_TRUE(tile.GetLinks().empty());
    EXPECT_TRUE(tile.GetNodes().empty());
    EXPECT_EQ(tile.GetRoutingTile()->GetRawData4RoutingTile(), nullptr);
    EXPECT_EQ(tile.GetBmdTile()->GetRawData4BmdTile(), nullptr);
    // The gates open again; the words stay, so nothing is parsed again.
    EXPECT_TRUE(tile.IsLoadRoutingTile(MAP_APP_RC));
    EXPECT_TRUE(tile.IsLoadLaneTile(MAP_APP_RC));
    EXPECT_TRUE(tile.HasLoad(MAP_APP_RC));
    EXPECT_FALSE(tile.IsParse(MAP_APP_RC, MAP_CONTENT_LINK));
    tile.SetRawData4RoutingTile(TwoLinkTile());
    // Another application does not help: the link content is still marked from the first parse, so
    // the new record is not read. A freed container takes raw data again but does not fill its
    // links from it a second time.
    tile.Parse(MAP_APP_MM);
    EXPECT_TRUE(tile.GetLinks().empty());
}

// The link and node views hold plain pointers to records owned by the routing block. Deleting the
// records and clearing the views therefore has to happen in one call.
TEST(NDSTileImplTest, FreeRoutingTieEmptiesTheViewsWithTheRecords)
{
    NDSTileImpl tile(TILE);
    tile.SetRawData4RoutingTile(TwoLinkTile());
    tile.Parse(MAP_APP_MM);
    ASSERT_EQ(tile.GetLinks().size(), 2u);
    EXPECT_EQ(tile.FreeRoutingTie(), 0);
    // No view keeps a pointer to a deleted record.
    EXPECT_TRUE(tile.GetLinks().empty());
    EXPECT_TRUE(tile.GetNodes().empty());
    EXPECT_TRUE(tile.GetRoutingLinks().empty());
    // These blocks never received a raw record. Freeing them is allowed and returns 0 as well.
    EXPECT_EQ(tile.FreeRoutingAuxTile(), 0);
    EXPECT_EQ(tile.FreeBMDTile(), 0);
}

// Gate and parse flag part ways after the free. The gate looks at the raw record, which is gone,
// while the flag stays, so the tile would be loaded again but not parsed again.
TEST(NDSTileImplTest, FreeLaneTileReopensTheLaneGateWithoutAnotherParse)
{
    NDSTileImpl tile(TILE);
    tile.SetRawData4LaneTile(nds::lane::main::LaneTile());
    EXPECT_FALSE(tile.IsLoadLaneTile(MAP_APP_MM));
    tile.Parse(MAP_APP_MM);
    EXPECT_EQ(tile.FreeLaneTile(), 0);
    EXPECT_EQ(tile.GetLaneTile()->GetRawData4LaneTile(), nullptr);
    EXPECT_TRUE(tile.IsLoadLaneTile(MAP_APP_MM));
    EXPECT_TRUE(tile.IsLoadLaneTile(MAP_APP_DISPLAY));
    EXPECT_FALSE(tile.IsParse(MAP_APP_MM, MAP_CONTENT_LANE));
    // Display never ran a Parse here. It is refused because the content word is shared by the
    // applications, and map matching has marked the lane content.
    EXPECT_FALSE(tile.IsParse(MAP_APP_DISPLAY, MAP_CONTENT_LANE));
}

TEST(NDSTileImplTest, InsertKeepsTheFirstEntryUnderAKey)
{
    NDSTileImpl tile(TILE);
    // The entries live on the test's stack, so the container may keep their pointers but must not
    // delete them.
    NDSLink first(LinkKey(TILE, 3));
    NDSLink second(LinkKey(TILE, 3));
    NDSLink other(LinkKey(TILE, 4));
    tile.InsertLink({{LinkKey(TILE, 3), &first}});
    // One call mixes both cases: key 3 is taken and keeps the first entry, key 4 is free and is
    // added. One clash does not stop the rest of the batch, so the size becomes 2.
    tile.InsertLink({{LinkKey(TILE, 3), &second}, {LinkKey(TILE, 4), &other}});
    ASSERT_EQ(tile.GetLinks().size(), 2u);
    EXPECT_EQ(tile.GetLinks().at(LinkKey(TILE, 3)), &first);
    EXPECT_EQ(tile.GetLinks().at(LinkKey(TILE, 4)), &other);

    NDSNode nodeA(NodeKey(TILE, 0));
    NDSNode nodeB(NodeKey(TILE, 0));
    tile.InsertNode({{NodeKey(TILE, 0), &nodeA}});
    tile.InsertNode({{NodeKey(TILE, 0), &nodeB}});
    EXPECT_EQ(tile.GetNodes().at(NodeKey(TILE, 0)), &nodeA);
    // The views are not the routing block's stores.
    EXPECT_EQ(tile.FindLink(LinkKey(TILE, 3)), nullptr);
}

TEST(NDSTileImplTest, ViewsHoldTheParsedRecordsAndEntriesHandedInAfterThem)
{
    NDSTileImpl tile(TILE);
    tile.SetRawData4RoutingTile(TwoLinkTile());
    tile.Parse(MAP_APP_MM);
    ASSERT_EQ(tile.GetLinks().size(), 2u);
    // The view holds the same pointer that the lookup returns, not a copy of the record.
    EXPECT_EQ(tile.GetLinks().at(LinkKey(TILE, 1)), tile.FindLink(LinkKey(TILE, 1)));
    ASSERT_EQ(tile.GetNodes().size(), 1u);

    // An entry from elsewhere joins the parsed ones; a parsed key keeps its
    // record; the routing block's store stays as it was.
    NDSLink extra(LinkKey(TILE, 9));
    NDSLink clash(LinkKey(TILE, 0));
    // Key 0 belongs to a parsed link and the clash is ignored, while key 9 is new, so the view
    // grows from 2 to 3. The routing block still has its 2 links.
    tile.InsertLink({{LinkKey(TILE, 0), &clash}, {LinkKey(TILE, 9), &extra}});
    ASSERT_EQ(tile.GetLinks().size(), 3u);
    EXPECT_EQ(tile.GetLinks().at(LinkKey(TILE, 0)), tile.FindLink(LinkKey(TILE, 0)));
    EXPECT_EQ(tile.GetLinks().at(LinkKey(TILE, 9)), &extra);
    EXPECT_EQ(tile.GetRoutingLinks().size(), 2u);
    EXPECT_EQ(tile.GetNodes().size(), 1u);

    // Empties the view as a whole, including the entry for key 9 that did not come from the
    // routing block. Callers that add their own entries have to insert them again after this call.
    EXPECT_EQ(tile.FreeRoutingTie(), 0);
    EXPECT_TRUE(tile.GetLinks().empty());
}

TEST(NDSTileImplTest, RoutingLookupsForwardToTheRoutingBlock)
{
    RoadMapBuilder b;
    b.Node("A", 0, 0, 0.3, 0.5).Node("B", 0, 0, 0.7, 0.5).Node("C", 1, 0);
    b.Road("A-B-C");
    // CB starts in the tile of C and is stored there. The tile under test holds AB and BC and
    // names CB only at node B, through its external list.
    b.Link("C", "B");
    auto map = b.Write();
    const int tileId = b.TileOf("A");
    NDSTileImpl tile(tileId);
    tile.SetRawData4RoutingTile(*testsupport::ReadRoutingTile(*map, tileId));
    tile.Parse(MAP_APP_RC);
    const NDSRoutingTile& routing = *tile.GetRoutingTile();

    const LinkKey ab = b.LinkKeyOf("AB");
    const LinkKey bc = b.LinkKeyOf("BC");
    ASSERT_NE(tile.FindLink(ab), nullptr);
    EXPECT_EQ(tile.FindLink(ab), routing.FindLink(ab));
    // Compared by value, because GetLinks returns the container's own view, filled from the block.
    // The next line compares addresses, because GetRoutingLinks hands out the block's store
    // itself.
    EXPECT_EQ(tile.GetLinks(), routing.GetRoutingLinks());
    EXPECT_EQ(&tile.GetRoutingLinks(), &routing.GetRoutingLinks());
    EXPECT_EQ(tile.FindNode(b.NodeKeyOf("B")), routing.FindNode(b.NodeKeyOf("B")));
    EXPECT_EQ(tile.GetNodes(), routing.GetRoutingNodes());
    EXPECT_EQ(&tile.GetRoutingNodes(), &routing.GetRoutingNodes());
    EXPECT_NE(tile.FindRoadFixedAttr(RoadFixedAttrKey(tileId, 0)), nullptr);
    EXPECT_EQ(&tile.GetFixedAttr(), &routing.GetFixedAttrs());
    EXPECT_EQ(&tile.GetRuleTurnAttr(), &routing.GetRuleTurnAttrs());
    EXPECT_EQ(&tile.GetExternalTiles(), &routing.GetExternalTiles());
    // The one external tile is that of C, where BC ends and CB is stored.
    EXPECT_EQ(tile.GetExternalTiles().size(), 1u);
    ASSERT_NE(tile.FindLinkToTile(bc), nullptr);
    EXPECT_EQ(tile.FindLinkToTile(bc), routing.FindLinkToTile(bc));
    EXPECT_TRUE(tile.IsRouteLink(bc));
    EXPECT_FALSE(tile.IsRouteLink(ab));
    // The -7 is no tile id here. It must survive the call for AB, which does not leave the tile,
    // and be replaced by the call for BC.
    int end = -7;
    EXPECT_EQ(tile.GetEndTileId(ab, end), -1);
    EXPECT_EQ(end, -7);
    EXPECT_EQ(tile.GetEndTileId(bc, end), 0);
    EXPECT_EQ(end, b.TileOf("C"));

    // Missing keys give null.
    EXPECT_EQ(tile.FindLink(LinkKey(tileId, 99)), nullptr);
    EXPECT_EQ(tile.FindNode(NodeKey(tileId, 99)), nullptr);
    EXPECT_EQ(tile.FindRoadFixedAttr(RoadFixedAttrKey(tileId, 99)), nullptr);
    EXPECT_EQ(tile.FindRuleTurnAttr(RuleTurnAttrKey(tileId, 0, 0xFFFF)), nullptr);
    // AB is a link of this tile, but the map has a single level and AB does not leave its tile. It
    // therefore has neither up nor down links and no list of crossed tiles.
    EXPECT_EQ(tile.FindUpLinkAttr(ab), nullptr);
    EXPECT_EQ(tile.FindDownLinkAttr(ab), nullptr);
    EXPECT_EQ(tile.FindIntermediateDownLinkAttr(ab), nullptr);
    EXPECT_EQ(tile.FindLinkToTile(ab), nullptr);
}

TEST(NDSTileImplTest, LookupsOfBlocksWithoutDataGiveNullOrEmpty)
{
    NDSTileImpl tile(TILE);
    tile.SetRawData4RoutingGeoTile(nds::routing::main::RoutingGeoTile());
    tile.SetRawData4BmdTile(nds::bmd::main::BmdTile());
    tile.SetRawData4LaneTile(nds::lane::main::LaneTile());
    tile.SetRawData4LandmarkSignTile(nds::landmark::main::LandmarkTile());
    // Two applications are parsed to reach more of the readers: Display brings in the BMD and
    // landmark content, and the second one adds the ADAS attributes that Display's mask lacks.
    tile.Parse(MAP_APP_DISPLAY);
    tile.Parse(MAP_APP_HP);

    EXPECT_EQ(tile.FindGeoLine(GeoLineKey(TILE, 0, 0)), nullptr);
    // The cast selects the overload that takes a bare line index in place of a full key.
    EXPECT_EQ(tile.FindGeoLine(static_cast<unsigned short>(0)), nullptr);
    EXPECT_EQ(tile.FindGuideAttr(AdasAttrKey(TILE, 0)), nullptr);
    EXPECT_EQ(tile.FindGuideAttrFts(AdasAttrKey(TILE, 0)), nullptr);
    EXPECT_EQ(tile.FindLinkToMapLine(LinkKey(TILE, 0)), nullptr);
    EXPECT_EQ(tile.FindMapline(LinkKey(TILE, 0)), nullptr);
    EXPECT_EQ(tile.FindMaplineAttr(RoadFixedAttrKey(TILE, 0)), nullptr);
    EXPECT_EQ(tile.FindLandMarkSign(LandmarkKey(TILE, 0)), nullptr);
    EXPECT_EQ(tile.FindLandMarkMarking(LandmarkKey(TILE, 0)), nullptr);
    EXPECT_EQ(tile.FindLaneGroup(0), nullptr);
    EXPECT_TRUE(tile.GetGeoLines().empty());
    EXPECT_TRUE(tile.GetGeoLinks().empty());
    EXPECT_TRUE(tile.GetGeoNodes().empty());
    EXPECT_TRUE(tile.GetRouteLinkMapLineReferenceList().empty());
    EXPECT_TRUE(tile.GetGuideAttr().empty());
    EXPECT_TRUE(tile.GetGuideAttrFts().empty());
    EXPECT_TRUE(tile.GetMaplines().empty());
    EXPECT_TRUE(tile.GetLandmarks().empty());
    EXPECT_TRUE(tile.GetSigns().empty());
    EXPECT_TRUE(tile.GetTrafficLights().empty());
    EXPECT_TRUE(tile.GetPoles().empty());
    EXPECT_TRUE(tile.GetWalls().empty());
    // These getters return pointers. For a block that has no data they give an empty container and
    // not null.
    ASSERT_NE(tile.GetLaneGroups(), nullptr);
    EXPECT_TRUE(tile.GetLaneGroups()->empty());
    ASSERT_NE(tile.GetLaneWidths(), nullptr);
    // The lane widths belong to the routing-geometry block, although the name suggests the lane
    // block. Markings and dummy lane links do come from the lane block, as the next two lines
    // show.
    EXPECT_EQ(tile.GetLaneWidths(), &tile.GetRoutingGeoTile()->GetLaneWidths());
    EXPECT_EQ(tile.GetLaneMarkings(), &tile.GetLaneTile()->GetLaneMarkings());
    EXPECT_EQ(tile.GetDummyLaneLinks(), &tile.GetLaneTile()->GetDummyLaneLinks());
    // The routing-geometry block takes its external tiles from the routing block.
    EXPECT_EQ(&tile.GetRoutingGeoTile()->GetExternalTiles(), &tile.GetExternalTiles());
}

// The flag passed to GetCurvatures and GetSlops says whether the map has lane data, and it alone
// picks the block that answers.
TEST(NDSTileImplTest, CurvaturesAndSlopesComeFromTheLaneBlockOnMapsWithLaneData)
{
    NDSTileImpl tile(TILE);
    struct Case
    {
        bool had;
        const NDSTileImpl::AttributeVectorMap* curvatures;
        const NDSTileImpl::AttributeVectorMap* slopes;
    };
    const Case cases[] = {
        {true, &tile.GetLaneTile()->GetCurvatures(), &tile.GetLaneTile()->GetSlops()},
        {false, &tile.GetRoutingGeoTile()->GetCurvatures(), &tile.GetRoutingGeoTile()->GetSlops()},
    };
    for (const Case& c : cases)
    {
        // The addresses are compared because nothing is parsed here. Both sources are empty, so
        // equal contents would not tell them apart.
        EXPECT_EQ(tile.GetCurvatures(c.had), c.curvatures) << c.had;
        EXPECT_EQ(tile.GetSlops(c.had), c.slopes) << c.had;
    }
    // Guards the table above: if both blocks gave the same address, its checks would pass even
    // with the flag ignored.
    EXPECT_NE(tile.GetCurvatures(true), tile.GetCurvatures(false));
}

TEST(NDSTileImplTest, RawRecordsAreCopiedIntoTheirBlocks)
{
    NDSTileImpl tile(TILE);
    nds::routing::main::RoutingTile raw = TwoLinkTile();
    tile.SetRawData4RoutingTile(raw);
    // Changes the caller's record after it was handed over. The block must still see 2 links, so
    // callers are free to reuse or drop their record after the set call.
    raw.links.link.clear();
    ASSERT_NE(tile.GetRoutingTile()->GetRawData4RoutingTile(), nullptr);
    EXPECT_EQ(tile.GetRoutingTile()->GetRawData4RoutingTile()->links.link.size(), 2u);

    tile.SetRawData4AdasAttributeLayer(nds::common::flexattr::attrmaps::AttributeLayer());
    EXPECT_NE(tile.GetRoutingGeoTile()->GetRawData4AdasAttr(), nullptr);
    // The ADAS and guidance layers have the same type and go to the same block. The null here
    // shows that each has its own slot.
    EXPECT_EQ(tile.GetRoutingGeoTile()->GetRawData4GuideAttr(), nullptr);
    tile.SetRawData4BmdExtRoutingTileReferences(nds::bmd::main::ExtRoutingTileReferences());
    EXPECT_NE(tile.GetBmdTile()->GetRawData4ExtRoutingTileReferences(), nullptr);
    tile.SetRawData4LandmarkWallTile(nds::landmark::main::LandmarkTile());
    EXPECT_NE(tile.GetLandmarkTile()->GetRawData4LandmarkWallTile(), nullptr);
    // The landmark records share one type too, so storing the wall record in the pole slot would
    // compile. This check would catch it.
    EXPECT_EQ(tile.GetLandmarkTile()->GetRawData4LandmarkPoleTile(), nullptr);
}

}  // namespace
