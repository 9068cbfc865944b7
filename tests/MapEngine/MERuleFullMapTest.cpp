// Turn rules of the generated full map on the road model: attached to nodes
// and links by the routing layer, and viewed through MERule.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/MERoutingLayer.h"
#include "MapEngine/MERule.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSRuleTurnAttr.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/RuleScenarios.h"

namespace {

// Looks up map elements by name for the tests below. The shared suite supplies the map and a table
// from names to tile ids and indexes; the helpers turn a name into the matching key and ask the
// tile for it. The table is read with at(), so a misspelt name throws instead of quietly giving a
// null element.
class FullMapRuleModel : public testsupport::FullRuleMapSuite
{
protected:
    // The map tile of the tile holding the node, transformed for each
    // application in turn.
    static std::unique_ptr<METile> TileOf(const std::string& strNode, std::initializer_list<MAP_APPLICATION> apps)
    {
        const int iTileId = s_ids->mapNodes.at(strNode).iTileId;
        NDSTileImpl* pImpl = new NDSTileImpl(iTileId);
        const std::optional<nds::routing::main::RoutingTile> raw = testsupport::ReadRoutingTile(*s_map, iTileId);
        // If the tile cannot be read, it is left without raw data and the failure shows up later
        // as missing nodes or links.
        if (raw)
            pImpl->SetRawData4RoutingTile(*raw);
        std::unique_ptr<METile> tile(new METile(pImpl));
        for (MAP_APPLICATION app : apps)
        {
            // Each application is parsed before it is transformed, since the transform works on
            // parsed records. With several applications the same tile is extended step by step and
            // not built anew.
            pImpl->Parse(app);
            tile->Transform(app);
        }
        return tile;
    }
    static MENode* Node(const METile& tile, const std::string& strNode)
    {
        const ndsgen::RoadElementId& id = s_ids->mapNodes.at(strNode);
        // The ordinal keeps its default of 0, which is what nodes that are not piece boundaries
        // have.
        ME_NODE_KEY key;
        key.m_iTileId = id.iTileId;
        key.m_usIndex = id.usIndex;
        return tile.FindNode(key);
    }
    static MELink* Link(const METile& tile, const std::string& strLink)
    {
        const ndsgen::RoadElementId& id = s_ids->mapLinks.at(strLink);
        // Ordinal 0 selects the base link, not one of its further pieces.
        return tile.FindLink(GeoLineKey(id.iTileId, id.usIndex, 0));
    }
    static RuleTurnAttrKey NodeRuleKey(const std::string& strNode)
    {
        const ndsgen::RoadElementId& id = s_ids->mapNodes.at(strNode);
        // 0xFFFF in the link part marks the rule as belonging to a node.
        return RuleTurnAttrKey(id.iTileId, 0xFFFF, id.usIndex);
    }
};

TEST_F(FullMapRuleModel, RouteCalculationTilesCarryRulesOnNodesAndLinks)
{
    std::unique_ptr<METile> tile = TileOf("N11", {MAP_APP_RC});
    MENode* pN11 = Node(*tile, "N11");
    ASSERT_NE(pN11, nullptr);
    ASSERT_NE(pN11->GetTransitionAttr(), nullptr);
    // The node must point to the very record held by the tile reader, not to a copy of it.
    EXPECT_EQ(pN11->GetTransitionAttr(), tile->GetTileImpl()->FindRuleTurnAttr(NodeRuleKey("N11")));
    EXPECT_EQ(pN11->GetTransitionAttr()->GetRuleSimpleVec().size(), 2u);
    ASSERT_NE(Node(*tile, "M11"), nullptr);
    // M11 lies in the same tile but has no rule, which shows that rules are attached by key and
    // not spread over the tile.
    EXPECT_EQ(Node(*tile, "M11")->GetTransitionAttr(), nullptr);

    const char* withRules[] = {"N11N12", "N11M11"};
    for (const char* name : withRules)
    {
        MELink* pLink = Link(*tile, name);
        ASSERT_NE(pLink, nullptr) << name;
        ASSERT_NE(pLink->GetTransitionAttr(), nullptr) << name;
        EXPECT_EQ(pLink->GetTransitionAttr()->GetRuleComplexVec().size(), 1u) << name;
        EXPECT_EQ(pLink->GetTransitionAttr()->GetKey().m_usLinkId, s_ids->mapLinks.at(name).usIndex) << name;
    }
    ASSERT_NE(Link(*tile, "N11N21"), nullptr);
    EXPECT_EQ(Link(*tile, "N11N21")->GetTransitionAttr(), nullptr);
    // The transform makes no rule views.
    EXPECT_TRUE(tile->GetRules().empty());

    std::unique_ptr<METile> n12 = TileOf("N12", {MAP_APP_RC});
    ASSERT_NE(Link(*n12, "N12N11"), nullptr);
    ASSERT_NE(Link(*n12, "N12N11")->GetTransitionAttr(), nullptr);
    // Seen from N12 the rule sits in the backward list, not in the forward complex list checked
    // above, so this link is tested with its own tile.
    EXPECT_EQ(Link(*n12, "N12N11")->GetTransitionAttr()->GetRuleBackwardComplexVec().size(), 1u);
}

TEST_F(FullMapRuleModel, OnlyRouteCalculationAttachesRules)
{
    // Map matching does not ask for the rule content, so the nodes and links exist but carry no
    // rule.
    std::unique_ptr<METile> tile = TileOf("N11", {MAP_APP_MM});
    ASSERT_NE(Node(*tile, "N11"), nullptr);
    EXPECT_EQ(Node(*tile, "N11")->GetTransitionAttr(), nullptr);
    EXPECT_EQ(Link(*tile, "N11N12")->GetTransitionAttr(), nullptr);

    // The same tile, later wanted by route calculation.
    std::unique_ptr<METile> later = TileOf("N11", {MAP_APP_MM, MAP_APP_RC});
    // The nodes and links were already made for map matching; the second pass has to add the rules
    // to them even though it creates nothing new.
    EXPECT_NE(Node(*later, "N11")->GetTransitionAttr(), nullptr);
    EXPECT_NE(Link(*later, "N11N12")->GetTransitionAttr(), nullptr);
}

TEST_F(FullMapRuleModel, RuleViewsOfParsedRulesReadTheirConditions)
{
    std::unique_ptr<METile> n00 = TileOf("N00", {MAP_APP_RC});
    const NDSRuleTurnAttr* pMorning = Node(*n00, "N00")->GetTransitionAttr();
    ASSERT_NE(pMorning, nullptr);
    // A view made from a simple rule has a transition mask but no list of target links.
    const MERule morning(pMorning->GetKey(), pMorning->GetRuleSimpleVec().at(0));
    EXPECT_EQ(morning.GetKey(), NodeRuleKey("N00"));
    // In 0xFEEE bits 0, 4 and 8 are clear and the other bits up to 15 are set.
    EXPECT_EQ(morning.GetTransitionMaskVal(), 0xFEEEull);
    EXPECT_TRUE(morning.GetComplexToLinks().empty());
    EXPECT_EQ(morning.GetStartHour(), 7);
    EXPECT_EQ(morning.GetStartMinute(), 30);
    EXPECT_EQ(morning.GetEndHour(), 9);
    EXPECT_EQ(morning.GetEndMinute(), 0);
    EXPECT_TRUE(morning.IsiInclusiveTD());
    EXPECT_TRUE(morning.IsMonday() && morning.IsTuesday() && morning.IsWednesday() && morning.IsThursday() &&
                morning.IsFriday() && morning.IsInclusiveDW());
    EXPECT_FALSE(morning.IsSunday() || morning.IsSaturday());
    EXPECT_TRUE(morning.IsMotorizedVehicle() && morning.IsInclusiveF());
    // Conditions that were not given must read as false, including the inclusive flags of the
    // unused month and day groups.
    EXPECT_FALSE(morning.IsPersonalCar() || morning.IsInclusiveMY() || morning.IsiInclusiveDM());

    std::unique_ptr<METile> n20 = TileOf("N20", {MAP_APP_RC});
    const NDSRuleTurnAttr* pSummer = Node(*n20, "N20")->GetTransitionAttr();
    ASSERT_NE(pSummer, nullptr);
    const MERule summer(pSummer->GetKey(), pSummer->GetRuleSimpleVec().at(0));
    EXPECT_EQ(summer.GetTransitionMaskVal(), 65535ull);
    EXPECT_TRUE(summer.IsJune() && summer.IsJuly() && summer.IsAugust() && summer.IsInclusiveMY());
    // The months and days next to the set ones are checked because a shift by one bit would turn
    // them on.
    EXPECT_FALSE(summer.IsMay() || summer.IsSeptember());
    EXPECT_TRUE(summer.IsiDay1() && summer.IsiDay15() && summer.IsiInclusiveDM());
    EXPECT_FALSE(summer.IsiDay2() || summer.IsiDay14() || summer.IsiDay16() || summer.IsSunday());
    EXPECT_TRUE(summer.IsTruck() && summer.IsInclusiveF());

    std::unique_ptr<METile> n11 = TileOf("N11", {MAP_APP_RC});
    const NDSRuleTurnAttr* pHeavy = Node(*n11, "N11")->GetTransitionAttr();
    // N11 has two simple rules and this is the second, so the test relies on their order in the
    // record.
    const MERule heavy(pHeavy->GetKey(), pHeavy->GetRuleSimpleVec().at(1));
    // Bits 0, 6, 12, 18 and 24 are clear and all others are set, up to bit 63. A mask cut to 32
    // bits would fail here.
    EXPECT_EQ(heavy.GetTransitionMaskVal(), 0xFFFFFFFFFEFBEFBEull);
    EXPECT_TRUE(heavy.IsTanker() && heavy.IsInclusiveB() && heavy.IsTaxi() && heavy.IsEmergency());
    EXPECT_FALSE(heavy.IsInclusiveP() || heavy.IsRecreationVehicle() || heavy.IsMail());

    const NDSRuleTurnAttr* pEvening = Link(*n11, "N11N12")->GetTransitionAttr();
    const RULEComplex complex = pEvening->GetRuleComplexVec().at(0);
    const MERule evening(pEvening->GetKey(), complex);
    // A complex rule is described by its target links, and its view reports a transition mask of
    // 0.
    EXPECT_EQ(evening.GetTransitionMaskVal(), 0ull);
    const std::vector<RULE_COMPLEX2LINKS> to = evening.GetComplexToLinks();
    ASSERT_EQ(to.size(), 2u);
    for (std::size_t i = 0; i < to.size(); ++i)
    {
        // The view must list the targets in the same order as the record it was made from.
        EXPECT_EQ(to[i].m_iTileId, complex.m_vecToLinks[i].m_iTileId);
        EXPECT_EQ(to[i].m_usLinkId, complex.m_vecToLinks[i].m_usLinkId);
        EXPECT_EQ(to[i].m_ucPositiveDirection, 1);
    }
    // Comparing the last target with the named link ties the result to the map itself, so an error
    // shared by record and view would still be noticed.
    EXPECT_EQ(to[1].m_iTileId, s_ids->mapLinks.at("N22N23").iTileId);
    EXPECT_EQ(to[1].m_usLinkId, s_ids->mapLinks.at("N22N23").usIndex);
    EXPECT_EQ(evening.GetStartHour(), 16);
    EXPECT_TRUE(evening.IsFriday() && evening.IsInclusiveDW() && !evening.IsSaturday());
}

}  // namespace
