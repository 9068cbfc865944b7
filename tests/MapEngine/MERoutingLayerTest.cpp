/*
 * Checks how the routing layer hangs turn rules and fixed road attributes on the links and nodes
 * it has created. A chain of nodes and links is built, parsed and transformed only as far as links
 * and nodes, so that a test can call the attribute step it is about and see its effect alone.
 * Links and nodes keep pointers to the records, which is why the tests compare addresses and not
 * just values.
 */
#include "MapEngine/MERoutingLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/MERule.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSRoadFixedAttr.h"
#include "NDSReader/NDSRuleTurnAttr.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/MapEngine/RoutingTileBuilder.h"

using metest::NodeKeyOf;
using metest::RoutingTileBuilder;

namespace {

using nds::routing::main::Direction;
using nds::routing::main::LinkType;

// Nodes N0 .. N7 and links L0 .. L5, each Li from Ni to Ni+1.
RoutingTileBuilder ChainTile(int iTile)
{
    RoutingTileBuilder b(iTile);
    b.FixedSet(3, LinkType::NO_SPECIAL, Direction::IN_POSITIVE_DIRECTION);
    // There are two more nodes than links. L5 runs from N5 to N6, so N7 is joined to no link.
    for (int i = 0; i < 8; ++i)
        b.Node("N" + std::to_string(i), i * 100, 0);
    for (int i = 0; i < 6; ++i)
        b.Link("L" + std::to_string(i), "N" + std::to_string(i), "N" + std::to_string(i + 1));
    return b;
}

std::unique_ptr<METile> LinksAndNodes(const RoutingTileBuilder& b, MAP_APPLICATION app)
{
    std::unique_ptr<METile> tile = b.Build();
    // Parsing comes first because the transform steps read the parsed records. Rules and fixed
    // attributes are left out here on purpose.
    tile->GetTileImpl()->Parse(app);
    tile->GetRoutingLayer()->TransformLink();
    tile->GetRoutingLayer()->TransformNode();
    return tile;
}

TEST(MERoutingLayerTest, RulesAttachToTheirLinkOrNode)
{
    RoutingTileBuilder b = ChainTile(metest::Tile13());
    std::unique_ptr<METile> tile = LinksAndNodes(b, MAP_APP_RC);
    const int t = tile->GetKey();
    // A rule key holds tile, link and node, with 0xFFFF for the part that is not used. Only the
    // first two keys name something in this tile: link 40 does not exist, and node 2 exists here
    // but is asked for in tile t + 1.
    NDSRuleTurnAttr onLink(RuleTurnAttrKey(t, 5, 0xFFFF));
    NDSRuleTurnAttr onNode(RuleTurnAttrKey(t, 0xFFFF, 7));
    NDSRuleTurnAttr onNothing(RuleTurnAttrKey(t, 0xFFFF, 0xFFFF));
    NDSRuleTurnAttr onMissingLink(RuleTurnAttrKey(t, 40, 0xFFFF));
    NDSRuleTurnAttr onOtherTile(RuleTurnAttrKey(t + 1, 0xFFFF, 2));
    const MERoutingLayer::RuleTurnAttrMap rules = {
        {onLink.GetKey(), &onLink},       {onNode.GetKey(), &onNode},         {onNothing.GetKey(), &onNothing},
        {onMissingLink.GetKey(), &onMissingLink}, {onOtherTile.GetKey(), &onOtherTile},
    };

    MERoutingLayer* pLayer = tile->GetRoutingLayer();
    EXPECT_EQ(0, pLayer->TransformRule(rules));

    EXPECT_EQ(&onLink, tile->FindLink(GeoLineKey(t, 5, 0))->GetTransitionAttr());
    EXPECT_EQ(&onNode, tile->FindNode(NodeKeyOf(t, 7))->GetTransitionAttr());
    // Counting over all nodes shows that node 2 did not pick up the rule meant for the other tile.
    int withRule = 0;
    for (const auto& entry : tile->GetNodes())
        withRule += entry.second->GetTransitionAttr() != nullptr ? 1 : 0;
    EXPECT_EQ(1, withRule);
    for (const auto& entry : tile->GetLinks())
    {
        if (entry.first != GeoLineKey(t, 5, 0))
        {
            EXPECT_EQ(nullptr, entry.second->GetTransitionAttr());
        }
    }

    // The transform keeps the records on links and nodes, never as rule views.
    EXPECT_TRUE(tile->GetRules().empty());
    EXPECT_EQ(nullptr, tile->FindRule(onLink.GetKey()));
}

TEST(MERoutingLayerTest, NodesOfAMapMatchingTileHaveNoTransitionRule)
{
    std::unique_ptr<METile> tile = ChainTile(metest::Tile13()).Build();
    ASSERT_EQ(0, metest::ParseAndTransform(*tile, MAP_APP_MM));
    // The content mask of map matching has no rule bit, so the rule step must not be marked as
    // done.
    EXPECT_FALSE(tile->HasTransform(MAP_CONTENT_RULE_ATTR));
    for (const auto& entry : tile->GetNodes())
        EXPECT_EQ(nullptr, entry.second->GetTransitionAttr());
}

TEST(MERoutingLayerTest, FixedAttributesReachVirtualLinksOnlyAtLevel13)
{
    for (bool bLevel13 : {true, false})
    {
        RoutingTileBuilder b = ChainTile(bLevel13 ? metest::Tile13() : metest::Tile10());
        std::unique_ptr<METile> tile = LinksAndNodes(b, MAP_APP_MM);
        MELink* pPiece = new MELink();
        // Ordinal 1 makes this a further piece of L1 next to the base link with ordinal 0, so both
        // can be in the tile at once.
        pPiece->SetKey(b.LinkKeyOf("L1", 1));
        pPiece->SetTile(tile.get());
        pPiece->SetVirtual(true);
        pPiece->SetRoutLink(true);
        // The tile owns the piece from here on; pPiece stays usable for the checks because the
        // tile lives to the end of the loop pass.
        tile->InsertLink(std::unique_ptr<MELink>(pPiece));

        EXPECT_EQ(0, tile->GetRoutingLayer()->TransFixedAttr());
        const MELink* pL1 = tile->FindLink(b.LinkKeyOf("L1"));
        EXPECT_NE(nullptr, pL1->GetFixedRoadAttributeSet());
        // These are the values given to FixedSet in ChainTile: class 3, and the positive
        // direction, which is read back as 1.
        EXPECT_EQ(3, pL1->GetPriorityRoadClass());
        EXPECT_EQ(1, pL1->GetTravelDirection());
        // The piece has no geo line to name its set (and below level 13 it
        // is not even looked for): the defaults stay.
        EXPECT_EQ(nullptr, pPiece->GetFixedRoadAttributeSet());
        EXPECT_EQ(4, pPiece->GetTravelDirection());
    }
}

TEST(MERoutingLayerTest, FixedAttributesLeaveALinkThatHasASetAlone)
{
    RoutingTileBuilder b = ChainTile(metest::Tile13());
    // This second set gets id 1, the id that the link's own record below also uses.
    b.FixedSet(1, LinkType::RAMP, Direction::IN_BOTH_DIRECTIONS);
    std::unique_ptr<METile> tile = LinksAndNodes(b, MAP_APP_MM);
    MELink* pL0 = tile->FindLink(b.LinkKeyOf("L0"));
    NDSRoadFixedAttr own(RoadFixedAttrKey(tile->GetKey(), 1));
    own.SetPriorityRoadClass(1);
    // The record has to be attached before TransFixedAttr runs, because the test is about a link
    // that already has a set by then.
    pL0->InsertAttribute(&own);

    EXPECT_EQ(0, tile->GetRoutingLayer()->TransFixedAttr());
    EXPECT_EQ(&own, pL0->GetFixedRoadAttributeSet());
    // The record says class 1, but attaching it only stores the pointer, and the later step skips
    // this link. L2 below shows that the step did run for the others.
    EXPECT_EQ(0, pL0->GetPriorityRoadClass());  // nothing copied
    EXPECT_EQ(3, tile->FindLink(b.LinkKeyOf("L2"))->GetPriorityRoadClass());
}

TEST(MERoutingLayerTest, LayerWithoutTileOrRecordsSkipsEverything)
{
    // The steps return 0 without a tile because there is nothing to do, while inserting null is an
    // error and returns -1.
    MERoutingLayer layer(nullptr);
    EXPECT_EQ(0, layer.TransformLink());
    EXPECT_EQ(0, layer.TransformNode());
    EXPECT_EQ(0, layer.TransFixedAttr());
    EXPECT_EQ(0, layer.TransformRule());
    EXPECT_EQ(0, layer.BuildTopology());
    EXPECT_EQ(nullptr, layer.FindNodeWithInLink(GeoLineKey(1, 1, 0)));
    EXPECT_EQ(-1, layer.InsertLink(nullptr));
    EXPECT_EQ(-1, layer.InsertNode(nullptr));
    EXPECT_EQ(nullptr, layer.GetTileImpl());

    // A tile whose container was never loaded: no links, no nodes.
    METile tile(metest::Tile13());
    // Transforming a tile with no data succeeds and leaves it empty, so callers cannot tell from
    // the result that nothing was loaded.
    EXPECT_EQ(0, tile.Transform(MAP_APP_MM));
    EXPECT_TRUE(tile.GetLinks().empty());
    EXPECT_TRUE(tile.GetNodes().empty());
}

}  // namespace
