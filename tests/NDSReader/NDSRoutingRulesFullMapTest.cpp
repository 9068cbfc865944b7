// Turn rules and intermediate down links of the generated full map.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "NDSReader/NDSRoutingTile.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/RuleScenarios.h"

namespace {

// Checks which turn rules and down links route calculation gets from the full map, and that
// damaged attribute maps neither make the parse fail nor bring in foreign tile ids. The fixture
// uses the shared map and its name table to find elements by road name, parses a fresh tile per
// request and picks rules from it. Rules of nodes and of links share one key type; this constant
// fills the half that does not apply. The last test damages copies of the records in memory before
// parsing them.
constexpr unsigned short kNoRule = 0xFFFF;

class FullMapRules : public testsupport::FullRuleMapSuite
{
protected:
    static const ndsgen::RoadElementId& NodeId(const std::string& name) { return s_ids->mapNodes.at(name); }
    static const ndsgen::RoadElementId& LinkId(const std::string& name) { return s_ids->mapLinks.at(name); }
    static DownLink Down(const std::string& name)
    {
        return DownLink(LinkId(name).iTileId, LinkId(name).usIndex, 1);
    }
    // The direction is fixed at positive, so a rule that runs over the same link backwards does
    // not match in SameLinks.
    static RULEComplexToLinks To(const std::string& name)
    {
        RULEComplexToLinks to;
        to.m_iTileId = LinkId(name).iTileId;
        to.m_usLinkId = LinkId(name).usIndex;
        to.m_ucPositiveDirection = 1;
        return to;
    }

    // The container of the tile, parsed for app.
    static std::unique_ptr<NDSTileImpl> Parsed(int iTileId, MAP_APPLICATION app)
    {
        // A new container per call, so what one test parses cannot reach another. The caller has
        // to keep it alive while using rule pointers taken from it.
        auto tile = std::make_unique<NDSTileImpl>(iTileId);
        const std::optional<nds::routing::main::RoutingTile> raw = testsupport::ReadRoutingTile(*s_map, iTileId);
        if (raw)
            tile->SetRawData4RoutingTile(*raw);
        tile->Parse(app);
        return tile;
    }
    // In the key the link comes second and the node third, so a node rule has kNoRule in the
    // middle and a link rule has it at the end.
    static const NDSRuleTurnAttr* NodeRule(const NDSTileImpl& tile, const std::string& name)
    {
        return tile.FindRuleTurnAttr(RuleTurnAttrKey(NodeId(name).iTileId, kNoRule, NodeId(name).usIndex));
    }
    static const NDSRuleTurnAttr* LinkRule(const NDSTileImpl& tile, const std::string& name)
    {
        return tile.FindRuleTurnAttr(RuleTurnAttrKey(LinkId(name).iTileId, LinkId(name).usIndex, kNoRule));
    }
};

// Compares by position, because the order of the links is the path a restriction follows. The size
// check comes first and keeps the index within both lists.
bool SameLinks(const std::vector<RULEComplexToLinks>& a, const std::vector<RULEComplexToLinks>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].m_iTileId != b[i].m_iTileId || a[i].m_usLinkId != b[i].m_usLinkId ||
            a[i].m_ucPositiveDirection != b[i].m_ucPositiveDirection)
            return false;
    }
    return true;
}

TEST_F(FullMapRules, IntersectionsCarryTheirTransitionMasksWithConditions)
{
    auto n00 = Parsed(NodeId("N00").iTileId, MAP_APP_RC);
    const NDSRuleTurnAttr* pN00 = NodeRule(*n00, "N00");
    ASSERT_NE(pN00, nullptr);
    ASSERT_EQ(pN00->GetRuleSimpleVec().size(), 1u);
    const RULESimple morning = pN00->GetRuleSimpleVec()[0];
    EXPECT_EQ(morning.m_ullMask, 0xFEEEull);
    // Bits 1 to 5 are the five days and bit 7 means inclusive: 0x3E + 0x80 = 0xBE.
    EXPECT_EQ(morning.m_stTerms.m_ucDaysOfWeek, 0xBE);  // Monday .. Friday, inclusive
    EXPECT_EQ(morning.m_stTerms.m_ucStartHour, 7);
    EXPECT_EQ(morning.m_stTerms.m_ucStartMinute, 30);
    EXPECT_EQ(morning.m_stTerms.m_ucEndHour, 9);
    EXPECT_EQ(morning.m_stTerms.m_ucEndMinute, 0);
    EXPECT_EQ(morning.m_stTerms.m_ucTimeInclusive, 1);
    EXPECT_EQ(morning.m_stTerms.m_ucVehicleTypes, 0x81);
    EXPECT_EQ(morning.m_stTerms.m_usMonths, 0);

    auto n20 = Parsed(NodeId("N20").iTileId, MAP_APP_RC);
    const NDSRuleTurnAttr* pN20 = NodeRule(*n20, "N20");
    ASSERT_NE(pN20, nullptr);
    // at(0) throws when the rule holds no simple entry, which fails the test without a separate
    // size check.
    const RULESimple summer = pN20->GetRuleSimpleVec().at(0);
    EXPECT_EQ(summer.m_ullMask, 65535ull);
    // Month m sits at bit m - 1 and bit 12 means inclusive: 0x20 + 0x40 + 0x80 + 0x1000 = 0x10E0.
    // Days of the month follow the same pattern with bit 31 as the flag, so day 1 is 0x1 and day
    // 15 is 0x4000.
    EXPECT_EQ(summer.m_stTerms.m_usMonths, 0x10E0);           // June .. August, inclusive
    EXPECT_EQ(summer.m_stTerms.m_uiDaysOfMonth, 0x80004001u);  // days 1 and 15, inclusive
    EXPECT_EQ(summer.m_stTerms.m_ucVehicleTypes, 0x84);

    // Two maps of N11's tile (codes 9 and 10) give one record, in map order;
    // the map for many features adds nothing, neither to N11 nor to M11.
    auto n11 = Parsed(NodeId("N11").iTileId, MAP_APP_RC);
    const NDSRuleTurnAttr* pN11 = NodeRule(*n11, "N11");
    ASSERT_NE(pN11, nullptr);
    const std::vector<RULESimple> rules = pN11->GetRuleSimpleVec();
    ASSERT_EQ(rules.size(), 2u);
    // This mask must be widened to 64 bits with zeros. Sign extension would turn it into
    // 0xFFFFFFFFFEFBEFBE, the very value expected of the second rule, so the two checks tell these
    // cases apart.
    EXPECT_EQ(rules[0].m_ullMask, 0xFEFBEFBEull);
    // Bits 0 and 6 are the two days that 0xBE leaves out, and bit 7 is again the inclusive flag.
    // The window from 22 to 6 passes midnight and stays one rule.
    EXPECT_EQ(rules[0].m_stTerms.m_ucDaysOfWeek, 0xC1);
    EXPECT_EQ(rules[0].m_stTerms.m_ucStartHour, 22);
    EXPECT_EQ(rules[0].m_stTerms.m_ucEndHour, 6);
    EXPECT_EQ(rules[1].m_ullMask, 0xFFFFFFFFFEFBEFBEull);
    EXPECT_EQ(rules[1].m_stTerms.m_usWeight, 350);
    EXPECT_EQ(rules[1].m_stTerms.m_ucBigVehicles, 0x50);
    EXPECT_EQ(rules[1].m_stTerms.m_ucPublicServiceVehicles, 0x30);
    EXPECT_EQ(NodeRule(*n11, "M11"), nullptr);

    auto n33 = Parsed(NodeId("N33").iTileId, MAP_APP_RC);
    ASSERT_NE(NodeRule(*n33, "N33"), nullptr);
    // The cleared bits are 56 to 59, so a mask cut to its low 32 bits would fail here.
    EXPECT_EQ(NodeRule(*n33, "N33")->GetRuleSimpleVec().at(0).m_ullMask, 0xF0FFFFFFFFFFFFFFull);
    EXPECT_EQ(NodeRule(*n33, "N33")->GetRuleSimpleVec().at(0).m_stTerms.m_usMonths, 0x1FFF);

    // Code 11 is skipped: N22's tile has no rule.
    auto n22 = Parsed(NodeId("N22").iTileId, MAP_APP_RC);
    // The tile was parsed for route calculation like the others, so the empty result is not due to
    // the application.
    EXPECT_TRUE(n22->GetRuleTurnAttr().empty());
}

TEST_F(FullMapRules, LinksCarryTheirContinuedTurnRestrictions)
{
    auto n11 = Parsed(NodeId("N11").iTileId, MAP_APP_RC);
    const NDSRuleTurnAttr* pExternal = LinkRule(*n11, "N11N12");
    ASSERT_NE(pExternal, nullptr);
    ASSERT_EQ(pExternal->GetRuleComplexVec().size(), 1u);
    const RULEComplex evening = pExternal->GetRuleComplexVec()[0];
    // The restriction starts on N11N12 and continues over N12N22 to N22N23, in driving order. The
    // first target lies outside N11's tile, so its reference must have been resolved to the other
    // tile's id.
    EXPECT_TRUE(SameLinks(evening.m_vecToLinks, {To("N12N22"), To("N22N23")}));
    EXPECT_NE(evening.m_vecToLinks[0].m_iTileId, NodeId("N11").iTileId);
    EXPECT_EQ(evening.m_stTerms.m_ucStartHour, 16);
    EXPECT_EQ(evening.m_stTerms.m_ucDaysOfWeek, 0xBE);

    const NDSRuleTurnAttr* pInternal = LinkRule(*n11, "N11M11");
    ASSERT_NE(pInternal, nullptr);
    const RULEComplex internal = pInternal->GetRuleComplexVec().at(0);
    EXPECT_TRUE(SameLinks(internal.m_vecToLinks, {To("M11N11"), To("N11N01")}));
    EXPECT_EQ(internal.m_vecToLinks[0].m_iTileId, NodeId("N11").iTileId);
    EXPECT_EQ(internal.m_stTerms.m_ucVehicleTypes, 0x82);

    // The speed-limit map's second code 155 adds no rule.
    EXPECT_EQ(LinkRule(*n11, "N11N21"), nullptr);
    // Rules of N11's tile: N11, N11N12, N11M11.
    EXPECT_EQ(n11->GetRuleTurnAttr().size(), 3u);

    auto n12 = Parsed(NodeId("N12").iTileId, MAP_APP_RC);
    const NDSRuleTurnAttr* pBackward = LinkRule(*n12, "N12N11");
    ASSERT_NE(pBackward, nullptr);
    // A backward restriction has its own list: for N12N11 it names N13N12, the link that leads up
    // to it, and the forward list stays empty.
    EXPECT_TRUE(pBackward->GetRuleComplexVec().empty());
    ASSERT_EQ(pBackward->GetRuleBackwardComplexVec().size(), 1u);
    EXPECT_TRUE(SameLinks(pBackward->GetRuleBackwardComplexVec()[0].m_vecToLinks, {To("N13N12")}));
    EXPECT_EQ(pBackward->GetRuleBackwardComplexVec()[0].m_stTerms.m_ucVehicleTypes, 0xC0);
}

TEST_F(FullMapRules, RulesAreReadForRouteCalculationOnly)
{
    const MAP_APPLICATION others[] = {MAP_APP_DISPLAY, MAP_APP_MM, MAP_APP_HP, MAP_APP_SIMULATION, MAP_APP_LINK_DIFF};
    // The same container is parsed twice. The first parse must leave the rules empty, and must not
    // keep the later route calculation parse from reading all three.
    for (MAP_APPLICATION app : others)
    {
        auto tile = Parsed(NodeId("N11").iTileId, app);
        EXPECT_TRUE(tile->GetRuleTurnAttr().empty()) << app;
        tile->Parse(MAP_APP_RC);
        EXPECT_EQ(tile->GetRuleTurnAttr().size(), 3u) << app;
    }
}

TEST_F(FullMapRules, CoarseLinksSeenByRouteCalculationHoldTheIntermediateDownLinks)
{
    // For one coarse link, the down links after the parse for MAP_APP_MM and those after the same
    // tile is parsed for MAP_APP_RC as well.
    struct Case
    {
        const char* szLink;
        std::vector<DownLink> mm;
        std::vector<DownLink> rc;
    };
    // Route calculation sees the links in between: X00X20 grows from two links to four, with
    // N10M10 and M10N10 placed before N10N20. X20X00 covers a list that must stay as it was.
    const Case cases[] = {
        {"X00X20",
         {Down("N00N10"), Down("N10N20")},
         {Down("N00N10"), Down("N10M10"), Down("M10N10"), Down("N10N20")}},
        {"X02X42",
         {Down("N02N12"), Down("N12N22"), Down("N22N32"), Down("N32N42")},
         {Down("N02N12"), Down("N12N22"), Down("N22N32"), Down("N32M32"), Down("M32N32"), Down("N32N42")}},
        {"X20X00", {Down("N20N10"), Down("N10N00")}, {Down("N20N10"), Down("N10N00")}},
    };
    for (const Case& c : cases)
    {
        const LinkKey key(LinkId(c.szLink).iTileId, LinkId(c.szLink).usIndex);
        auto tile = Parsed(key.m_iTileId, MAP_APP_MM);
        ASSERT_NE(tile->FindDownLinkAttr(key), nullptr) << c.szLink;
        EXPECT_EQ(tile->FindDownLinkAttr(key)->GetDownLinks(), c.mm) << c.szLink;
        // The second parse must replace the shorter list, not append to it: X00X20 ends with four
        // links, not six. The attribute is looked up again afterwards instead of reusing an
        // earlier pointer.
        tile->Parse(MAP_APP_RC);
        EXPECT_EQ(tile->FindDownLinkAttr(key)->GetDownLinks(), c.rc) << c.szLink;
        EXPECT_EQ(tile->FindIntermediateDownLinkAttr(key), nullptr) << c.szLink;
    }
}

namespace attrmaps = nds::common::flexattr::attrmaps;

// Random damage to the attribute maps of a record: counts, codes, reference
// types, indexes and values that do not fit the map.
void Damage(attrmaps::AttributeMapList& maps, std::mt19937& random)
{
    auto any16 = [&random]() { return static_cast<std::uint16_t>(random() & 0xFFFF); };
    auto any8 = [&random]() { return static_cast<std::uint8_t>(random() & 0xFF); };
    // Besides skipping a record without maps, this keeps the modulo below from dividing by zero.
    if (maps.attrMap.empty())
        return;
    const std::size_t i = random() % maps.attrMap.size();
    attrmaps::AttributeMap& map = maps.attrMap[i];
    // Alternative 0 is a list of features with their values. For another alternative or an empty
    // list pEntry stays null, and the cases that need an entry change nothing.
    std::vector<attrmaps::AttrValues4OneFeature>* pEntries = std::get_if<0>(&map.entries);
    attrmaps::AttrValues4OneFeature* pEntry =
        pEntries == nullptr || pEntries->empty() ? nullptr : &(*pEntries)[random() % pEntries->size()];
    switch (random() % 10)
    {
    case 0:
        // The count changes but the list does not, so a reader going by numMaps alone would stop
        // early or run past the end.
        maps.numMaps = any16();
        break;
    case 1:
        map.numEntries = any16();
        break;
    case 2:
        // attrTypeRef can be shorter than attrMap, because case 8 may have removed an element in
        // an earlier call on the same record.
        if (i < maps.attrTypeRef.size())
            maps.attrTypeRef[i].referenceType = static_cast<attrmaps::ReferenceType>(random() % 6);
        break;
    case 3:
        if (i < maps.attrTypeRef.size() && !maps.attrTypeRef[i].attributeTypeCodes.empty())
        {
            // The code is replaced while the values keep their type, so the two may no longer fit
            // together. The pick can also be the code that was already there.
            const std::uint16_t codes[] = {8, 9, 10, 11, 154, 155, 1040, 34};
            maps.attrTypeRef[i].attributeTypeCodes.front() =
                static_cast<nds::common::flexattr::attrdefs::AttributeTypeCode>(codes[random() % 8]);
        }
        break;
    case 4:
        // The new size is smaller than the old one: three values become 0, 1 or 2, while the codes
        // stay as they are.
        if (pEntry != nullptr && !pEntry->attrValList.values.empty())
            pEntry->attrValList.values.resize(random() % pEntry->attrValList.values.size());
        break;
    case 5:
        if (pEntry != nullptr && pEntry->attrValList.values.size() > 1)
            std::swap(pEntry->attrValList.values.front(), pEntry->attrValList.values.back());
        break;
    case 6:
        if (pEntry != nullptr)
            pEntry->feature = random() % 2 == 0 ? attrmaps::FeatureReference::LinkId(any16())
                                                : attrmaps::FeatureReference::IntersectionRef(any16());
        break;
    case 7:
        if (pEntry != nullptr && !pEntry->attrValList.values.empty())
        {
            auto& value = pEntry->attrValList.values.front().value;
            // get_if gives null for another alternative, so values of other types are left alone.
            // The random count may disagree with the references held, and the random external
            // index may not resolve.
            if (auto* p = std::get_if<11>(&value))
            {
                p->numOfLinks = any8();
                p->baseRouteLinkReference.push_back(nds::common::LinkReferenceChoice::External(any16(), any16(), true));
            }
            else if (auto* q = std::get_if<13>(&value))
            {
                q->numRefs = any8();
                if (!q->toLink.empty())
                    q->toLink.front().extTileIdx = any16();
            }
        }
        break;
    case 8:
        if (!maps.attrTypeRef.empty())
            maps.attrTypeRef.pop_back();
        break;
    default:
        if (i < maps.attrTypeRef.size())
            maps.attrTypeRef[i].numAttrCodes = any8();
        break;
    }
}

TEST_F(FullMapRules, RandomlyDamagedAttributeMapsAreReadWithoutFault)
{
    std::vector<int> withMaps;
    for (const auto& entry : s_ids->mapNodes)
    {
        const int id = entry.second.iTileId;
        // Several nodes can lie in one tile, as N11 and M11 do, so an id already listed is skipped
        // before its record is read again.
        if (std::find(withMaps.begin(), withMaps.end(), id) == withMaps.end() &&
            testsupport::ReadRoutingTile(*s_map, id)->attributeMaps)
            withMaps.push_back(id);
    }
    // Guards the modulo in the loop against an empty list and spreads the rounds over several
    // tiles.
    ASSERT_GE(withMaps.size(), 6u);
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round)
    {
        const int id = withMaps[random() % withMaps.size()];
        // A fresh copy per round, in which three changes add up. attributeMaps can be dereferenced
        // because withMaps holds just the tiles that have it.
        nds::routing::main::RoutingTile raw = *testsupport::ReadRoutingTile(*s_map, id);
        for (int n = 0; n < 3; ++n)
            Damage(*raw.attributeMaps, random);
        NDSTileImpl tile(id);
        tile.SetRawData4RoutingTile(raw);
        ASSERT_EQ(tile.Parse(MAP_APP_RC), 0);
        // Calls the reader of the intermediate down links directly as well, so it meets the damage
        // in each round whatever the parse above did with it.
        ASSERT_EQ(tile.GetRoutingTile()->ParseIntermediateDownLinkAttrs(), 0);
        // Whatever was read names this tile or a tile of its external list.
        std::set<int> known = {id};
        for (const auto& entry : tile.GetExternalTiles())
            known.insert(entry.second);
        for (const auto& entry : tile.GetRuleTurnAttr())
        {
            // A rule is keyed by the tile being read, even when its targets lie in other tiles.
            EXPECT_EQ(entry.first.m_iTileId, id);
            for (const RULEComplex& rule : entry.second->GetRuleComplexVec())
            {
                for (const RULEComplexToLinks& to : rule.m_vecToLinks)
                    EXPECT_EQ(known.count(to.m_iTileId), 1u) << "round " << round;
            }
        }
        // Down links follow the same rule as turn targets: a reference whose external index leads
        // nowhere must not survive with a made-up tile id.
        for (const auto& entry : tile.GetRoutingTile()->GetDownLinks())
        {
            for (const DownLink& down : entry.second->GetDownLinks())
                EXPECT_EQ(known.count(down.m_iTileId), 1u) << "round " << round;
        }
    }
}

}  // namespace
