/*
 * Builds small road maps, reads their stored routing tiles back and checks the records that the
 * routing block makes of them: links, nodes, shared attribute sets, crossed-tile lists and
 * references between levels. A raw RoutingTile is handed over with SetRawData4RoutingTile and
 * becomes records in Parse, so the order is read, set, parse, look up. The two map fixtures share
 * their builder and map through s_builder and s_map, and a test that needs a changed record edits
 * its own copy. Expected keys are looked up in the builder by name, where AB is the link from node
 * A to node B.
 */
#include "NDSReader/NDSRoutingTile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Common/CMPoint.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/RoadMapBuilder.h"

namespace {

using nds::routing::main::RoutingTile;
using testsupport::GridTileId;
using testsupport::RoadMapBuilder;

// A container holding one tile of the map, parsed for the application.
std::unique_ptr<NDSTileImpl> ParsedTile(const testsupport::NdsTestMap& map, int tileId, MAP_APPLICATION app)
{
    auto tile = std::make_unique<NDSTileImpl>(tileId);
    // The read may give no record. Parse then still runs, on a container without routing data, so
    // a wrong tile id shows up as missing links in the calling test and not as a failure here.
    const std::optional<RoutingTile> raw = testsupport::ReadRoutingTile(map, tileId);
    if (raw)
        tile->SetRawData4RoutingTile(*raw);
    tile->Parse(app);
    return tile;
}

// The keys come back in the order of the names. Callers compare the result with == against a
// node's link list, so the order in which they write the names is part of what they expect.
std::vector<LinkKey> Keys(const RoadMapBuilder& b, const std::vector<std::string>& names)
{
    std::vector<LinkKey> keys;
    for (const std::string& name : names)
        keys.push_back(b.LinkKeyOf(name));
    return keys;
}

// A triangle A-B-C inside the base tile with one link per kind of value.
class TriangleMap : public testsupport::BuiltMapSuite<TriangleMap>
{
public:
    static void Build(RoadMapBuilder& b)
    {
        // D gets no link. It is there to show that a node without links is still stored and
        // parsed, with both of its lists empty.
        b.Node("A", 0, 0, 0.2, 0.2).Node("B", 0, 0, 0.8, 0.2).Node("C", 0, 0, 0.8, 0.8).Node("D", 0, 0, 0.2, 0.8);
        // Each reference returned by Link is used up before the next Link call, so it does not
        // matter whether adding a link moves the earlier ones.
        ndsgen::RoadLink& ab = b.Link("A", "B");
        ab.optLength = 123456;
        ab.ucAverageSpeed = 90;
        ab.optStartAngle = 63;
        ab.optEndAngle = 63;
        b.Link("B", "A");
        ndsgen::RoadLink& bc = b.Link("B", "C");
        // BC differs from AB in its attributes, which gives the tile a second attribute set. The
        // explicit flag below makes the link its own attribute source, yet the set is still
        // stored, and the tests count three sets for four links.
        bc.attributes = ndsgen::RampAttributes();
        bc.bExplicitAttributes = true;
        ndsgen::RoadLink& ca = b.Link("C", "A");
        // CA changes six fields against the default set that AB and BA use. The cast lets the link
        // type be given as a bare number, and the attribute test expects the same 7 back from
        // GetLinkType.
        ca.attributes.sharedAttr.linkType = static_cast<nds::routing::main::LinkType>(7);
        ca.attributes.sharedAttr.priorityRoadClass = 15;
        ca.attributes.sharedAttr.ferry = true;
        ca.attributes.sharedAttr.toll = nds::routing::main::Direction::IN_NEGATIVE_DIRECTION;
        ca.attributes.routingAttr.functionalRoadClass = 7;
        ca.attributes.routingAttr.pluralJunction = true;
    }
};

// Compares the parsed links with the raw record they came from, then checks AB against the numbers
// set in Build. The first part shows that Parse changes nothing, the second that the written map
// already held the right values.
TEST_F(TriangleMap, LinksKeepTheValuesAsStored)
{
    const RoadMapBuilder& b = *s_builder;
    const int tileId = b.TileOf("A");
    auto tile = ParsedTile(*s_map, tileId, MAP_APP_RC);
    const RoutingTile raw = *testsupport::ReadRoutingTile(*s_map, tileId);

    ASSERT_EQ(tile->GetRoutingLinks().size(), 4u);
    // Counts along with the iteration. The entry at place n must have the key (tile, n), so this
    // checks both that the indexes run from 0 to 3 without a gap and that the map iterates in
    // index order.
    unsigned short position = 0;
    for (const auto& entry : tile->GetRoutingLinks())
    {
        EXPECT_EQ(entry.first, LinkKey(tileId, position));
        EXPECT_EQ(entry.second->GetKey(), entry.first);
        const nds::routing::main::Link& rawLink = raw.links.link[position];
        EXPECT_EQ(entry.second->GetLength(), rawLink.length);
        EXPECT_EQ(entry.second->GetAverageSpeed(), rawLink.averageSpeed);
        EXPECT_EQ(entry.second->GetStartAngle(), rawLink.startAngle);
        EXPECT_EQ(entry.second->GetEndAngle(), rawLink.endAngle);
        EXPECT_EQ(entry.second->GetDiffId(), 0);
        // The four links start and end in the same tile, so none of them is a route link.
        // CrossingMap has the opposite case.
        EXPECT_FALSE(entry.second->IsRoutLink());
        EXPECT_TRUE(entry.second->IsBaseLink());
        ++position;
    }

    const NDSLink* ab = tile->FindLink(b.LinkKeyOf("AB"));
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->GetLength(), 123456u);
    EXPECT_EQ(ab->GetAverageSpeed(), 90);
    EXPECT_EQ(ab->GetStartAngle(), 63);
    EXPECT_EQ(ab->GetEndAngle(), 63);

    // BC's set sits at a position other than 0, but BC takes its attributes
    // from itself (EXPLICIT): no index is read.
    const LinkKey bc = b.LinkKeyOf("BC");
    ASSERT_EQ(raw.links.link[bc.m_usIndex].attrSource, nds::routing::main::AttributeSource::EXPLICIT);
    ASSERT_NE(raw.links.link[bc.m_usIndex].attrInfo.fixedRoadAttributeSetListIndex, 0);
    EXPECT_EQ(tile->FindLink(bc)->GetFixedRoadAttrIndex(), 0);
    // Two links of one set share its index.
    EXPECT_EQ(ab->GetFixedRoadAttrIndex(), tile->FindLink(b.LinkKeyOf("BA"))->GetFixedRoadAttrIndex());
    EXPECT_NE(tile->FindLink(b.LinkKeyOf("CA"))->GetFixedRoadAttrIndex(), ab->GetFixedRoadAttrIndex());
}

// Follows the path a caller takes to the attributes: from the link to its set index, from tile id
// and index to a RoadFixedAttrKey, and from that key to the set.
TEST_F(TriangleMap, FixedRoadAttributeSetsKeepTheirCodes)
{
    const RoadMapBuilder& b = *s_builder;
    const int tileId = b.TileOf("A");
    auto tile = ParsedTile(*s_map, tileId, MAP_APP_RC);

    // Four links give three sets because AB and BA have equal attributes and share one. BC and CA
    // add one each.
    ASSERT_EQ(tile->GetFixedAttr().size(), 3u);
    const NDSLink* ab = tile->FindLink(b.LinkKeyOf("AB"));
    const NDSRoadFixedAttr* street = tile->FindRoadFixedAttr(RoadFixedAttrKey(tileId, ab->GetFixedRoadAttrIndex()));
    const NDSLink* ca = tile->FindLink(b.LinkKeyOf("CA"));
    const NDSRoadFixedAttr* odd = tile->FindRoadFixedAttr(RoadFixedAttrKey(tileId, ca->GetFixedRoadAttrIndex()));
    ASSERT_NE(street, nullptr);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(street->GetATC(), ROAD_FIXED_ATTR);
    EXPECT_EQ(odd->GetKey(), RoadFixedAttrKey(tileId, ca->GetFixedRoadAttrIndex()));

    // One row per getter, held as a member function pointer, with the value expected from AB's set
    // and from CA's set. A new getter of the same signature needs only one more row.
    struct Row
    {
        const char* field;
        unsigned char (NDSRoadFixedAttr::*get)() const;
        unsigned char street;
        unsigned char odd;
    };
    // Flags are expected as 0 or 1 and enumerations as their number: CA's toll goes in as
    // IN_NEGATIVE_DIRECTION and comes out as 2. Rows with equal numbers on both sides are fields
    // that Build leaves alone for CA, such as the travel direction, 3 in both.
    const Row rows[] = {
        {"priority road class", &NDSRoadFixedAttr::GetPriorityRoadClass, 5, 15},
        {"link type", &NDSRoadFixedAttr::GetLinkType, 0, 7},
        {"travel direction", &NDSRoadFixedAttr::GetTravelDirection, 3, 3},
        {"ferry", &NDSRoadFixedAttr::GetFerry, 0, 1},
        {"tunnel", &NDSRoadFixedAttr::GetTunnel, 0, 0},
        {"bridge", &NDSRoadFixedAttr::GetBridge, 0, 0},
        {"toll", &NDSRoadFixedAttr::GetToll, 0, 2},
        {"controlled access", &NDSRoadFixedAttr::GetControlledAccess, 0, 0},
        {"service area", &NDSRoadFixedAttr::GetServiceArea, 0, 0},
        {"functional road class", &NDSRoadFixedAttr::GetFunctionalRoadClass, 5, 7},
        {"urban", &NDSRoadFixedAttr::GetUrban, 1, 1},
        {"complex intersection", &NDSRoadFixedAttr::GetComplexIntersection, 0, 0},
        {"plural junction", &NDSRoadFixedAttr::GetPluralJunction, 0, 1},
        {"motorway", &NDSRoadFixedAttr::GetMotorway, 0, 0},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ((street->*row.get)(), row.street) << row.field;
        EXPECT_EQ((odd->*row.get)(), row.odd) << row.field;
    }

    // BC reports index 0 because it is its own attribute source, so its set cannot be reached
    // through the link. The key is written out instead, which ties this check to the place the set
    // gets in the tile's list.
    const NDSRoadFixedAttr* ramp = tile->FindRoadFixedAttr(RoadFixedAttrKey(tileId, 1));
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->GetLinkType(), 1);
    EXPECT_EQ(ramp->GetMotorway(), 0);
    EXPECT_EQ(ramp->GetControlledAccess(), 1);
}

// A link XY is outgoing at X and incoming at Y. AB thus appears twice in the table below, in the
// outgoing list of A and in the incoming list of B.
TEST_F(TriangleMap, NodesListLinksStartingAsOutgoingAndEndingAsIncoming)
{
    const RoadMapBuilder& b = *s_builder;
    const int tileId = b.TileOf("A");
    auto tile = ParsedTile(*s_map, tileId, MAP_APP_RC);
    ASSERT_EQ(tile->GetRoutingNodes().size(), 4u);

    struct Case
    {
        const char* node;
        std::vector<std::string> incoming;
        std::vector<std::string> outgoing;
    };
    const Case cases[] = {
        {"A", {"BA", "CA"}, {"AB"}},
        {"B", {"AB"}, {"BA", "BC"}},
        {"C", {"BC"}, {"CA"}},
        {"D", {}, {}},
    };
    for (const Case& c : cases)
    {
        const NDSNode* node = tile->FindNode(b.NodeKeyOf(c.node));
        ASSERT_NE(node, nullptr) << c.node;
        EXPECT_EQ(node->GetKey(), b.NodeKeyOf(c.node));
        // Comparing whole vectors also fixes the order: A must list BA before CA.
        EXPECT_EQ(node->m_vecIncomingLinks, Keys(b, c.incoming)) << c.node;
        EXPECT_EQ(node->m_vecOutgoingLinks, Keys(b, c.outgoing)) << c.node;
    }

    // Positions are NDS units, within one grid step of the node's point.
    const double step = tile->GetGridUnit().Width();
    for (const ndsgen::RoadNode& plan : b.Network().vecNodes)
    {
        // The plan holds degrees, so the expected point goes through the same unit change before
        // it is compared. The stored position is rounded to the tile's grid, hence the tolerance
        // of one step and no test for equality.
        CMPoint expected(plan.dLon, plan.dLat);
        expected.WGS2NDS();
        const CMPoint position = tile->FindNode(b.NodeKeyOf(plan.strName))->GetPosition();
        // Checked before the distances, since a position in another reference system would make
        // the differences below meaningless.
        EXPECT_TRUE(position.IsNdsSrs()) << plan.strName;
        EXPECT_LE(std::fabs(position.getX() - expected.getX()), step) << plan.strName;
        EXPECT_LE(std::fabs(position.getY() - expected.getY()), step) << plan.strName;
    }
}

// Parsing is tracked at two levels, by application and by content. Content that one application
// has read is not read again for the next one, which the tests show by swapping the raw record
// between two Parse calls.
TEST_F(TriangleMap, ParsesEachContentOncePerTileAcrossApplications)
{
    const RoadMapBuilder& b = *s_builder;
    const int tileId = b.TileOf("A");
    RoutingTile raw = *testsupport::ReadRoutingTile(*s_map, tileId);
    // A record with one link and one attribute set more, handed over later
    // in place of the first one: only a reader that runs again would see it.
    RoutingTile more = raw;
    // The changed record has 5 links and 4 attribute sets against 4 and 3 in the first one, so the
    // counts after a later Parse tell which record was read.
    more.links.link.push_back(raw.links.link.front());
    more.fixedRoadAttributeSetList->push_back(more.fixedRoadAttributeSetList->front());

    {
        // The block works without a container here. Its key is then 0, which does not disturb this
        // test because it looks only at counts and flags.
        NDSRoutingTile routing(nullptr);
        routing.SetRawData4RoutingTile(raw);
        EXPECT_EQ(routing.Parse(MAP_APP_RC), 0);
        EXPECT_EQ(routing.GetRoutingLinks().size(), 4u);
        EXPECT_EQ(routing.GetFixedAttrs().size(), 3u);
        routing.SetRawData4RoutingTile(more);
        // Map matching and the third application want links too, but these are already read. The
        // counts stay 4 and 3, where a second run would give 5 and 4.
        EXPECT_EQ(routing.Parse(MAP_APP_MM), 0);
        EXPECT_EQ(routing.Parse(MAP_APP_HP), 0);
        EXPECT_EQ(routing.GetRoutingLinks().size(), 4u);
        EXPECT_EQ(routing.GetRoutingNodes().size(), 4u);
        EXPECT_EQ(routing.GetFixedAttrs().size(), 3u);
        // The word has one bit per application, at the position given by the enum value. The
        // content word below is the union of the masks of the three applications, so content they
        // have in common is marked once.
        EXPECT_EQ(routing.GetParsedApplications(), (1u << MAP_APP_RC) | (1u << MAP_APP_MM) | (1u << MAP_APP_HP));
        EXPECT_EQ(routing.GetParsedContents(),
                  GetMapContentFlags(MAP_APP_RC) | GetMapContentFlags(MAP_APP_MM) | GetMapContentFlags(MAP_APP_HP));
    }
    {
        // Simulation wants no fixed attributes: map matching reads them later,
        // and only them.
        NDSRoutingTile routing(nullptr);
        routing.SetRawData4RoutingTile(raw);
        routing.Parse(MAP_APP_SIMULATION);
        EXPECT_EQ(routing.GetRoutingLinks().size(), 4u);
        EXPECT_TRUE(routing.GetFixedAttrs().empty());
        // IsParse answers whether a Parse for this application would still read the content: the
        // application must want it and it must not have been read. Fixed attributes pass both
        // conditions here, links fail the second.
        EXPECT_TRUE(routing.IsParse(MAP_APP_MM, MAP_CONTENT_FIXED_ROAD_ATTR));
        EXPECT_FALSE(routing.IsParse(MAP_APP_MM, MAP_CONTENT_LINK));
        routing.SetRawData4RoutingTile(more);
        routing.Parse(MAP_APP_MM);
        EXPECT_EQ(routing.GetRoutingLinks().size(), 4u);
        // The two fours have different origins. The links are the 4 of the first record, since
        // link content was read for simulation; the attribute sets are the 3 + 1 of the second
        // record, read only now.
        EXPECT_EQ(routing.GetFixedAttrs().size(), 4u);
        EXPECT_FALSE(routing.IsParse(MAP_APP_MM, MAP_CONTENT_FIXED_ROAD_ATTR));
    }
}

// A load gate is open while the application wants the content and the raw record is missing. The
// test walks through one cycle: open, closed by the record, open again after Free.
TEST_F(TriangleMap, LoadGateAndFree)
{
    NDSRoutingTile routing(nullptr);
    EXPECT_EQ(routing.GetKey(), 0);
    EXPECT_EQ(routing.GetRawData4RoutingTile(), nullptr);
    EXPECT_TRUE(routing.IsLoadRoutingTile(MAP_APP_SIMULATION));
    EXPECT_FALSE(routing.IsLoadRoutingTile(MAP_APP_NONE));
    // IsLoad is the general form of the gate and takes the record as a pointer. Null means not
    // loaded yet; in the third call the block's own address serves as a pointer that is not null.
    EXPECT_TRUE(routing.IsLoad(nullptr, MAP_APP_DISPLAY, MAP_CONTENT_BMD));
    EXPECT_FALSE(routing.IsLoad(nullptr, MAP_APP_MM, MAP_CONTENT_BMD));
    EXPECT_FALSE(routing.IsLoad(&routing, MAP_APP_DISPLAY, MAP_CONTENT_BMD));

    routing.SetRawData4RoutingTile(*testsupport::ReadRoutingTile(*s_map, s_builder->TileOf("A")));
    // The record alone closes the gate. Parse has not run at this point.
    EXPECT_FALSE(routing.IsLoadRoutingTile(MAP_APP_SIMULATION));
    routing.Parse(MAP_APP_RC);
    EXPECT_FALSE(routing.GetRoutingLinks().empty());
    // Free drops the raw record as well as the parsed ones, and the missing record is what opens
    // the gate again below.
    EXPECT_EQ(routing.Free(), 0);
    EXPECT_TRUE(routing.GetRoutingLinks().empty());
    EXPECT_TRUE(routing.GetRoutingNodes().empty());
    EXPECT_TRUE(routing.GetFixedAttrs().empty());
    EXPECT_EQ(routing.GetRawData4RoutingTile(), nullptr);
    EXPECT_TRUE(routing.IsLoadRoutingTile(MAP_APP_SIMULATION));
}

// Links that cross tile borders: A, B in tile (0, 0), C in (1, 0), E in (3, 0).
class CrossingMap : public testsupport::BuiltMapSuite<CrossingMap>
{
public:
    static void Build(RoadMapBuilder& b)
    {
        // E lies three tiles to the east of A in the same row, with no node in tile (2, 0). The
        // link AE therefore passes through a tile that it has no end in.
        b.Node("A", 0, 0, 0.3, 0.5).Node("B", 0, 0, 0.7, 0.5).Node("C", 1, 0).Node("E", 3, 0, 0.5, 0.6);
        // The path gives the three links AB, BC and CB. AB stays inside tile (0, 0) for comparison
        // with the links that leave it.
        b.Road("A-B-C-B");
        b.Link("A", "E");
        b.Link("E", "A");
    }
};

TEST_F(CrossingMap, RouteLinksListTheTilesTheyCrossInOrder)
{
    const RoadMapBuilder& b = *s_builder;
    // The expected lists below are written as grid positions, which is right only if the builder
    // put A into tile (0, 0).
    ASSERT_EQ(b.TileOf("A"), GridTileId(0, 0));
    auto tile = ParsedTile(*s_map, b.TileOf("A"), MAP_APP_MM);

    const NDSLinkToTile* bc = tile->FindLinkToTile(b.LinkKeyOf("BC"));
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(bc->GetKey(), b.LinkKeyOf("BC"));
    EXPECT_EQ(bc->GetTileList(), std::vector<int>({GridTileId(1, 0)}));
    const NDSLinkToTile* ae = tile->FindLinkToTile(b.LinkKeyOf("AE"));
    ASSERT_NE(ae, nullptr);
    // The list leaves out the tile the link starts in and runs in the order of travel, so its last
    // element is the tile the link ends in. GetLastTileKey and GetEndTileId rest on that.
    EXPECT_EQ(ae->GetTileList(), std::vector<int>({GridTileId(1, 0), GridTileId(2, 0), GridTileId(3, 0)}));
    EXPECT_EQ(ae->GetLastTileKey(), GridTileId(3, 0));

    struct Case
    {
        const char* link;
        bool route;
        int result;
        int endTile;
    };
    // AB has no crossed tiles, so the call returns -1 and must leave the output argument alone.
    // The -5 is no tile id of this map and would be lost if anything were written.
    const Case cases[] = {
        {"AB", false, -1, -5},
        {"BC", true, 0, GridTileId(1, 0)},
        {"AE", true, 0, GridTileId(3, 0)},
    };
    for (const Case& c : cases)
    {
        // Set anew for each case, so that a value written for one link cannot pass for the result
        // of the next.
        int end = -5;
        EXPECT_EQ(tile->IsRouteLink(b.LinkKeyOf(c.link)), c.route) << c.link;
        EXPECT_EQ(tile->GetEndTileId(b.LinkKeyOf(c.link), end), c.result) << c.link;
        EXPECT_EQ(end, c.endTile) << c.link;
    }
    // External tile indexes map to the tiles the tile refers to.
    std::vector<int> external;
    for (const auto& entry : tile->GetExternalTiles())
        external.push_back(entry.second);
    EXPECT_EQ(external, std::vector<int>({GridTileId(1, 0), GridTileId(2, 0), GridTileId(3, 0)}));
}

// A link is stored in the tile of its start node, but the node at its far end must name it too. BC
// is held by tile A and still has to appear at C, whose tile finds the other tile's id through its
// external list.
TEST_F(CrossingMap, NodesReferToLinksOfOtherTilesThroughTheExternalList)
{
    const RoadMapBuilder& b = *s_builder;
    auto tileA = ParsedTile(*s_map, b.TileOf("A"), MAP_APP_MM);
    auto tileC = ParsedTile(*s_map, b.TileOf("C"), MAP_APP_MM);
    auto tileE = ParsedTile(*s_map, b.TileOf("E"), MAP_APP_MM);

    // Links keep their own tile's id in the keys of every node that names them.
    const NDSNode* c = tileC->FindNode(b.NodeKeyOf("C"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_vecIncomingLinks, Keys(b, {"BC"}));
    EXPECT_EQ(c->m_vecOutgoingLinks, Keys(b, {"CB"}));
    EXPECT_EQ(b.LinkKeyOf("BC").m_iTileId, b.TileOf("A"));
    const NDSNode* nodeB = tileA->FindNode(b.NodeKeyOf("B"));
    // B mixes both kinds of reference in one list: AB comes from its own tile and CB from the tile
    // of C.
    EXPECT_EQ(nodeB->m_vecIncomingLinks, Keys(b, {"AB", "CB"}));
    EXPECT_EQ(nodeB->m_vecOutgoingLinks, Keys(b, {"BC"}));
    const NDSNode* e = tileE->FindNode(b.NodeKeyOf("E"));
    EXPECT_EQ(e->m_vecIncomingLinks, Keys(b, {"AE"}));
    EXPECT_EQ(e->m_vecOutgoingLinks, Keys(b, {"EA"}));
    // Every link a node names is found in its tile.
    for (const LinkKey& key : nodeB->m_vecIncomingLinks)
    {
        // Two holders are enough, because B's incoming links are AB from tile A and CB from tile
        // C.
        const NDSTileImpl& holder = key.m_iTileId == b.TileOf("A") ? *tileA : *tileC;
        EXPECT_NE(holder.FindLink(key), nullptr);
    }
}

TEST_F(CrossingMap, ExternalReferencesAreSkippedWithoutTheExternalList)
{
    const RoadMapBuilder& b = *s_builder;
    RoutingTile raw = *testsupport::ReadRoutingTile(*s_map, b.TileOf("C"));
    // Makes sure there is a list to remove. On a tile without external references the rest of the
    // test would show nothing.
    ASSERT_TRUE(raw.externalTileIdList.has_value());
    raw.externalTileIdList.reset();
    NDSTileImpl tile(b.TileOf("C"));
    tile.SetRawData4RoutingTile(raw);
    EXPECT_EQ(tile.Parse(MAP_APP_RC), 0);
    EXPECT_TRUE(tile.GetExternalTiles().empty());
    const NDSNode* c = tile.FindNode(b.NodeKeyOf("C"));
    ASSERT_NE(c, nullptr);
    // BC can be named only through the removed list, so it is dropped while Parse still returns 0.
    // CB belongs to tile C itself and needs no external entry.
    EXPECT_TRUE(c->m_vecIncomingLinks.empty());
    EXPECT_EQ(c->m_vecOutgoingLinks, Keys(b, {"CB"}));
    // CB ends in tile A, which is no longer known: no crossed tile.
    ASSERT_NE(tile.FindLinkToTile(b.LinkKeyOf("CB")), nullptr);
    EXPECT_TRUE(tile.FindLinkToTile(b.LinkKeyOf("CB"))->GetTileList().empty());
}

TEST_F(CrossingMap, RouteLinkWithAnEmptyCrossedTileList)
{
    const RoadMapBuilder& b = *s_builder;
    RoutingTile raw = *testsupport::ReadRoutingTile(*s_map, b.TileOf("A"));
    for (nds::routing::main::Link2TileRef& ref : raw.link2TileList->tileRef)
    {
        // The references stay and only their contents go, with the count field kept equal to the
        // collection's size. AE thus remains a route link, but one without a crossed tile.
        ref.extTileColl.clear();
        ref.numExtTileIds = 0;
    }
    NDSTileImpl tile(b.TileOf("A"));
    tile.SetRawData4RoutingTile(raw);
    tile.Parse(MAP_APP_RC);
    const LinkKey ae = b.LinkKeyOf("AE");
    EXPECT_TRUE(tile.IsRouteLink(ae));
    EXPECT_EQ(tile.FindLinkToTile(ae)->GetLastTileKey(), 0);
    int end = -5;
    // The result is 0 as for a normal route link, with 0 written as the tile. A caller that needs
    // a real end tile must therefore look at the value too, as -1 is returned only when the link
    // is no route link.
    EXPECT_EQ(tile.GetEndTileId(ae, end), 0);
    EXPECT_EQ(end, 0);
}

// Level references: P, Q, R on level 13 along row 0; the level-11 link XPXR
// stands for PQ (positive) and QR (negative).
TEST(NDSRoutingLevelTest, UpAndDownLinksJoinTheLevels)
{
    RoadMapBuilder b;
    b.Node("P", 0, 0).Node("Q", 1, 0).Node("R", 2, 0);
    b.Road("P-Q-R");
    b.Link("R", "Q");
    // Taken as copies, so they stay usable while NodeAt adds more nodes to the network. Positions
    // 0 and 2 are P and R, in the order they were added.
    const ndsgen::RoadNode p = b.Network().vecNodes[0];
    const ndsgen::RoadNode r = b.Network().vecNodes[2];
    b.NodeAt("XP", p.dLon, p.dLat, 11).NodeAt("XR", r.dLon, r.dLat, 11);
    ndsgen::RoadLink& coarse = b.Link("XP", "XR");
    // The order of the entries and their direction flags are both kept: true comes back as 1 and
    // false as 0 in the DownLink values expected below.
    coarse.vecDownLinks = {{"PQ", true}, {"QR", false}};
    auto map = b.Write();

    const int coarseTile = b.LinkKeyOf("XPXR").m_iTileId;
    ASSERT_EQ(GetLevelViaTileId(coarseTile), 11);
    // The tile of R is not needed, because PQ and QR are held by the tiles of P and Q, where they
    // start.
    auto tileP = ParsedTile(*map, b.TileOf("P"), MAP_APP_RC);
    auto tileQ = ParsedTile(*map, b.TileOf("Q"), MAP_APP_RC);
    auto tileX = ParsedTile(*map, coarseTile, MAP_APP_RC);

    const NDSDownLinkRef* down = tileX->FindDownLinkAttr(b.LinkKeyOf("XPXR"));
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->GetKey(), b.LinkKeyOf("XPXR"));
    const std::vector<DownLink> expected = {
        DownLink(b.LinkKeyOf("PQ").m_iTileId, b.LinkKeyOf("PQ").m_usIndex, 1),
        DownLink(b.LinkKeyOf("QR").m_iTileId, b.LinkKeyOf("QR").m_usIndex, 0)};
    EXPECT_EQ(down->GetDownLinks(), expected);

    struct Case
    {
        const NDSTileImpl* tile;
        const char* link;
        unsigned char upDirection;
    };
    const Case cases[] = {{tileP.get(), "PQ", 1}, {tileQ.get(), "QR", 0}};
    for (const Case& c : cases)
    {
        const NDSUpLinkRef* up = c.tile->FindUpLinkAttr(b.LinkKeyOf(c.link));
        ASSERT_NE(up, nullptr) << c.link;
        EXPECT_EQ(up->GetKey(), b.LinkKeyOf(c.link));
        EXPECT_EQ(up->GetUpLinkPacked(), coarseTile);
        EXPECT_EQ(up->GetUpLinkId(), b.LinkKeyOf("XPXR").m_usIndex);
        // The fine link's own direction is 1 in both cases. Whether it runs with or against the
        // coarse link shows only in the up direction, 1 for PQ and 0 for QR.
        EXPECT_EQ(up->GetPositiveLinkDirection(), 1) << c.link;
        EXPECT_EQ(up->GetPositiveUpLinkDirection(), c.upDirection) << c.link;
        EXPECT_EQ(up->GetUpLink(), DownLink(coarseTile, b.LinkKeyOf("XPXR").m_usIndex, c.upDirection)) << c.link;
    }
    // RQ belongs to no coarse link.
    EXPECT_EQ(tileQ->FindUpLinkAttr(b.LinkKeyOf("RQ")), nullptr);
    // Parse leaves the store of intermediate down-link records empty.
    EXPECT_EQ(tileX->FindIntermediateDownLinkAttr(b.LinkKeyOf("XPXR")), nullptr);

    // The down-link record of element i is keyed by link index i, also past
    // the tile's last link.
    RoutingTile raw = *testsupport::ReadRoutingTile(*map, coarseTile);
    raw.routeDownLinks->routeDownLinkElement.push_back(raw.routeDownLinks->routeDownLinkElement.front());
    // The count field has to follow the added element, so that the changed record stays consistent
    // for the reader.
    raw.routeDownLinks->numRouteLinks = static_cast<std::uint16_t>(raw.routeDownLinks->routeDownLinkElement.size());
    NDSTileImpl extra(coarseTile);
    extra.SetRawData4RoutingTile(raw);
    extra.Parse(MAP_APP_MM);
    // Equals the index one past the last link. The coarse level has the single link XPXR, so the
    // copied element lands at index 1, where no link exists but a down-link record does.
    const unsigned short past = static_cast<unsigned short>(raw.links.link.size());
    EXPECT_EQ(extra.FindLink(LinkKey(coarseTile, past)), nullptr);
    ASSERT_NE(extra.FindDownLinkAttr(LinkKey(coarseTile, past)), nullptr);
    EXPECT_EQ(extra.FindDownLinkAttr(LinkKey(coarseTile, past))->GetDownLinks(), expected);
}

}  // namespace
