// Turn rules and intermediate down links of hand-built routing records.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSRoutingTile.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/RuleWriter.h"

// Its own namespace: the samples and generator names used below stay out of
// the test files compiled in one batch with this one.
namespace routing_rules_test {

namespace {

using namespace ndsgen;
using attrdefs::AttributeTypeCode;
using attrmaps::AttributeValue;
using attrmaps::FeatureReference;
using attrmaps::ReferenceType;
using nds::common::ExternalLinkReference;
using nds::common::LinkReferenceChoice;
using nds::routing::main::RoutingTile;
using testsupport::LogCapture;

// Grid cell (0, 0), the tile that Parsed puts under test. Links written as Internal carry no tile
// of their own and are expected to come back with this id.
const int kRulesTile = testsupport::GridTileId(0, 0);
const int EAST = testsupport::GridTileId(1, 0);
const int NORTH = testsupport::GridTileId(0, 1);
// Fills the half of a RuleTurnAttrKey that does not apply: a node key has NONE as its link, a link
// key has NONE as its intersection. It is also the link id under which a wrongly filed
// intersection entry would turn up.
constexpr unsigned short NONE = 0xFFFF;

// A tile of four links and three simple intersections whose external
// tile-id list names EAST (index 0) and NORTH (index 1).
RoutingTile BaseTile()
{
    // Link ids run from 0 to 3 and intersections from 0 to 2. Tests that need an unknown tile use
    // an external index of 2 or more, such as 5, 7 or 9, so lengthening the tile-id list would
    // quietly change what they test.
    RoutingTile tile;
    tile.links.link.resize(4);
    tile.simpleIntersection.emplace(3);
    tile.externalTileIdList.emplace();
    // The order matters: an external reference holds a position in this list and no tile id, so
    // External(1, 7, false) has to resolve to link 7 of NORTH.
    tile.externalTileIdList->tileId = {EAST, NORTH};
    return tile;
}

// The routing block of a container holding the record, parsed for app.
struct Parsed
{
    // Parsing happens inside the constructor. Whatever a test wants to observe, such as a
    // LogCapture, must exist before the Parsed object, and changes to the raw tile must be
    // finished by then.
    explicit Parsed(const RoutingTile& raw, MAP_APPLICATION app = MAP_APP_RC) : impl(kRulesTile)
    {
        impl.SetRawData4RoutingTile(raw);
        impl.Parse(app);
    }
    // Dereferences without a check, so it relies on the parse having produced a routing block.
    NDSRoutingTile& Routing() { return *impl.GetRoutingTile(); }
    // Looks up the rule record of a simple intersection. A null result means that no rule was
    // stored under that key, which several tests expect.
    const NDSRuleTurnAttr* Node(unsigned short index)
    {
        return impl.FindRuleTurnAttr(RuleTurnAttrKey(kRulesTile, NONE, index));
    }
    // The same lookup for a link: the index moves to the link position of the key and the
    // intersection position becomes NONE.
    const NDSRuleTurnAttr* Link(unsigned short index)
    {
        return impl.FindRuleTurnAttr(RuleTurnAttrKey(kRulesTile, index, NONE));
    }

    NDSTileImpl impl;
};

// Adds a new map holding a single entry on each call. Two calls for the same intersection
// therefore give two maps, which is how the tests get one feature's rules from several maps.
void AddNodeRule(RoutingTile& tile, AttributeTypeCode code, unsigned short intersection,
                 const std::vector<AttributeValue>& values)
{
    const std::size_t map = AddOneFeatureMap(tile, RuleCodes(code), ReferenceType::ROUTING_SIMPLE_INTERSECTION);
    AddOneFeatureEntry(tile, map, FeatureReference::IntersectionRef(intersection), values);
}

// Link counterpart of AddNodeRule, again one new map per call. Tests that need several entries in
// the same map call AddOneFeatureMap once and AddOneFeatureEntry repeatedly instead.
void AddLinkRule(RoutingTile& tile, AttributeTypeCode code, unsigned short link,
                 const std::vector<AttributeValue>& values)
{
    const std::size_t map = AddOneFeatureMap(tile, RuleCodes(code), ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
    AddOneFeatureEntry(tile, map, FeatureReference::LinkId(link), values);
}

// Collects the masks in stored order. A missing record gives an empty list, so a comparison with
// expected masks fails with a readable message instead of crashing on null.
std::vector<unsigned long long> Masks(const NDSRuleTurnAttr* pRule)
{
    std::vector<unsigned long long> masks;
    if (pRule != nullptr)
    {
        for (const RULESimple& rule : pRule->GetRuleSimpleVec())
            masks.push_back(rule.m_ullMask);
    }
    return masks;
}

// Searches for a substring, so a test can quote just the part of a message it depends on.
bool Mentions(const LogCapture& log, const std::string& strText)
{
    for (const std::string& message : log.Messages())
    {
        if (message.find(strText) != std::string::npos)
            return true;
    }
    return false;
}

// Maps 0, 1 and 3 address intersection 1 and map 2 addresses intersection 2. The expected result
// is two records, the first with the masks of maps 0, 1 and 3 in that order, although map 2 lies
// between them.
TEST(NDSRoutingRulesTest, RulesOfSeveralMapsForOneFeatureShareOneRecordInMapOrder)
{
    RoutingTile raw = BaseTile();
    const RuleConditions none;
    AddNodeRule(raw, AttributeTypeCode::TRANSITION_MASK_2_4_VAL, 1, RuleValues(TransitionMask2_4(0xFFFF), none));
    AddNodeRule(raw, AttributeTypeCode::TRANSITION_MASK_5_VAL, 1, RuleValues(TransitionMask5(0x89ABCDEFu), none));
    AddNodeRule(raw, AttributeTypeCode::TRANSITION_MASK_6_8_VAL, 2,
                RuleValues(TransitionMask6_8(0xF123456789ABCDEFull), none));
    // A second entry for intersection 1 in a later map of code 8.
    AddNodeRule(raw, AttributeTypeCode::TRANSITION_MASK_2_4_VAL, 1, RuleValues(TransitionMask2_4(0x0001), none));
    Parsed tile(raw);

    // Four maps, two features. A count of four would mean that entries are not joined by their
    // key.
    ASSERT_EQ(tile.Routing().GetRuleTurnAttrs().size(), 2u);
    const NDSRuleTurnAttr* pFirst = tile.Node(1);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetKey(), RuleTurnAttrKey(kRulesTile, NONE, 1));
    // The record has the common rule type, although its masks come from two different attribute
    // codes.
    EXPECT_EQ(pFirst->GetATC(), RULE_TURN_ATTR);
    // 0xFFFF of a 2-4 mask is the 64-bit value 65535.
    EXPECT_EQ(Masks(pFirst), (std::vector<unsigned long long>{65535ull, 0x89ABCDEFull, 1ull}));
    // Masks belong to the simple rules. The two complex lists are for continued turn restrictions
    // and must stay empty here.
    EXPECT_TRUE(pFirst->GetRuleComplexVec().empty());
    EXPECT_TRUE(pFirst->GetRuleBackwardComplexVec().empty());
    EXPECT_EQ(Masks(tile.Node(2)), (std::vector<unsigned long long>{0xF123456789ABCDEFull}));
}

// Sends the same conditions through both kinds of rule, a transition mask on an intersection and a
// continued turn restriction on a link, because the terms must come out alike in the simple and in
// the complex list.
TEST(NDSRoutingRulesTest, TermsKeepTheConditionBitsInTheirOrder)
{
    struct Case
    {
        const char* szName;
        std::function<void(RuleConditions&)> set;
        std::function<bool(const RULETerms&)> check;
    };
    // The raw words can be read bit by bit. 0x10E0 is bits 5, 6 and 7 for June, July and August
    // plus bit 12 for inclusive. Days 1 and 15 are bits 0 and 14, and with the inclusive bit 31
    // they give 0x80004001. Twelve months and the inclusive flag fill 13 bits, so 0xFFFF has to
    // come back as 0x1FFF.
    const Case cases[] = {
        {"Monday to Friday, inclusive",
         [](RuleConditions& c) { c.daysOfWeek = DaysOfWeekOf(0xBE); },
         [](const RULETerms& t) { return t.m_ucDaysOfWeek == 0xBE; }},
        {"June to August, inclusive",
         [](RuleConditions& c) { c.monthsOfYear = MonthsOf(0x10E0); },
         [](const RULETerms& t) { return t.m_usMonths == 0x10E0; }},
        {"days 1 and 15, inclusive",
         [](RuleConditions& c) { c.daysOfMonth = DaysOfMonthOf((1u << 0) | (1u << 14) | (1u << 31)); },
         [](const RULETerms& t) { return t.m_uiDaysOfMonth == 0x80004001u; }},
        {"every month flag: bits 13 to 15 stay zero",
         [](RuleConditions& c) { c.monthsOfYear = MonthsOf(0xFFFF); },
         [](const RULETerms& t) { return t.m_usMonths == 0x1FFF; }},
        {"every big-vehicle flag: bit 7 stays zero",
         [](RuleConditions& c) { c.bigVehicles = BigVehiclesOf(0xFF); },
         [](const RULETerms& t) { return t.m_ucBigVehicles == 0x7F; }},
        {"tanker, inclusive",
         [](RuleConditions& c) { c.bigVehicles = BigVehiclesOf(0x50); },
         [](const RULETerms& t) { return t.m_ucBigVehicles == 0x50; }},
        {"truck and commercial vehicle, inclusive",
         [](RuleConditions& c) { c.vehicleTypes = VehicleTypesOf(0xC4); },
         [](const RULETerms& t) { return t.m_ucVehicleTypes == 0xC4; }},
        {"school bus and mail, not inclusive",
         [](RuleConditions& c) { c.publicServiceVehicles = PublicServiceVehiclesOf(0x42); },
         [](const RULETerms& t) { return t.m_ucPublicServiceVehicles == 0x42; }},
        {"07:30 to 09:15, inclusive",
         [](RuleConditions& c) { c.timeRangeOfDay = TimeRange(7, 30, 9, 15, true); },
         [](const RULETerms& t) {
             // A time range is not a bit word: it is spread over four numbers and a flag, so all
             // five fields are compared.
             return t.m_ucStartHour == 7 && t.m_ucStartMinute == 30 && t.m_ucEndHour == 9 && t.m_ucEndMinute == 15 &&
                    t.m_ucTimeInclusive == 1;
         }},
        {"weight 65535",
         [](RuleConditions& c) { c.usMetricWeight = 65535; },
         [](const RULETerms& t) { return t.m_usWeight == 65535; }},
    };
    for (const Case& c : cases)
    {
        // Starts from fresh conditions in each round, so that a condition set by an earlier case
        // cannot make a later one pass.
        RuleConditions conditions;
        c.set(conditions);
        RoutingTile raw = BaseTile();
        AddNodeRule(raw, AttributeTypeCode::TRANSITION_MASK_2_4_VAL, 0, RuleValues(TransitionMask2_4(7), conditions));
        // The restriction names no links. An empty chain still yields a complex rule, and its
        // terms are what is checked here.
        AddLinkRule(raw, AttributeTypeCode::CONTINUED_TURN_RESTRICTION, 0,
                    RuleValues(ContinuedTurnRestriction({}), conditions));
        Parsed tile(raw);
        // A failed ASSERT leaves the whole test, so the cases after it do not run. The case name
        // in the message tells which one stopped it.
        ASSERT_NE(tile.Node(0), nullptr) << c.szName;
        ASSERT_NE(tile.Link(0), nullptr) << c.szName;
        // Uses at(0) so that an empty rule list throws, which the test framework reports, instead
        // of reading past the end.
        EXPECT_TRUE(c.check(tile.Node(0)->GetRuleSimpleVec().at(0).m_stTerms)) << c.szName;
        EXPECT_TRUE(c.check(tile.Link(0)->GetRuleComplexVec().at(0).m_stTerms)) << c.szName;
    }
}

// The rule pass reads maps that give values to one feature per entry and whose first code is a
// rule code it handles. Each case departs from that in one way and must leave the rule store
// empty.
TEST(NDSRoutingRulesTest, MapsTheRuleReaderLeavesAloneAddNothing)
{
    // A complete value list that is valid under code 8. In the cases that use it, the shape of the
    // map or its code list is what keeps the rule out, not the values.
    const std::vector<AttributeValue> rule = RuleValues(TransitionMask2_4(0xFFFF), RuleConditions());
    struct Case
    {
        const char* szName;
        std::function<void(RoutingTile&)> add;
    };
    const Case cases[] = {
        {"values to many features, code 8",
         [&](RoutingTile& t) {
             attrmaps::AttributeTypeRef type;
             type.attributeTypeCodes = RuleCodes(AttributeTypeCode::TRANSITION_MASK_2_4_VAL);
             // Nine codes: the rule itself followed by its eight conditions, matching the nine
             // values that RuleValues builds.
             type.numAttrCodes = 9;
             attrmaps::AttrValues4ManyFeatures entry;
             entry.feature = {FeatureReference::IntersectionRef(0), FeatureReference::IntersectionRef(1)};
             entry.attrValList.values = rule;
             attrmaps::AttributeMap map;
             // The type of the assigned vector selects the kind of map. Here it is the one where
             // several features share a value list, not the one-feature kind that
             // AddOneFeatureEntry fills.
             map.entries = std::vector<attrmaps::AttrValues4ManyFeatures>{entry};
             map.numEntries = 1;
             AddMap(t, type, map);
         }},
        {"values to all features, code 8",
         [&](RoutingTile& t) {
             attrmaps::AttributeTypeRef type;
             type.attributeTypeCodes = RuleCodes(AttributeTypeCode::TRANSITION_MASK_2_4_VAL);
             type.numAttrCodes = 9;
             // An entry of this kind names no feature, so there is no link or intersection from
             // which a key could be built.
             attrmaps::AttrValues4AllFeatures entry;
             entry.attrValList.values = rule;
             attrmaps::AttributeMap map;
             map.entries = std::vector<attrmaps::AttrValues4AllFeatures>{entry};
             map.numEntries = 1;
             AddMap(t, type, map);
         }},
        {"second code 155 behind a speed limit",
         [&](RoutingTile& t) {
             // The restriction is well formed and names an existing link, but its code comes
             // second. It would appear as a complex rule of link 1 if the rule pass looked beyond
             // the first code.
             const std::size_t map = AddOneFeatureMap(
                 t, {AttributeTypeCode::SPEED_LIMIT, AttributeTypeCode::CONTINUED_TURN_RESTRICTION},
                 ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
             AddOneFeatureEntry(t, map, FeatureReference::LinkId(1),
                                {AttributeValue::Make<AttributeValue::Kind::SPEED_LIMIT>(std::uint8_t{50}),
                                 ContinuedTurnRestriction({LinkReferenceChoice::Internal(2, true)})});
         }},
        {"code 11, a mask of 9 to 16 links",
         [&](RoutingTile& t) {
             AddNodeRule(t, AttributeTypeCode::TRANSITION_MASK_9_16_VAL, 0,
                         RuleValues(TransitionMask6_8(~0ull), RuleConditions()));
         }},
        {"a code the reader does not know",
         [&](RoutingTile& t) { AddNodeRule(t, static_cast<AttributeTypeCode>(4711), 0, rule); }},
        {"a map without codes",
         [&](RoutingTile& t) {
             // With an empty code list there is no first code to look at, although the entry
             // itself holds a complete rule.
             const std::size_t map = AddOneFeatureMap(t, {}, ReferenceType::ROUTING_SIMPLE_INTERSECTION);
             AddOneFeatureEntry(t, map, FeatureReference::IntersectionRef(0), rule);
         }},
    };
    for (const Case& c : cases)
    {
        RoutingTile raw = BaseTile();
        c.add(raw);
        Parsed tile(raw);
        // Checks the whole store and not one key, so a rule filed under an unexpected feature is
        // noticed too.
        EXPECT_TRUE(tile.Routing().GetRuleTurnAttrs().empty()) << c.szName;
    }
}

// Four entries in two maps all address link 2. They must end up in a single record, with the
// forward chains in one list and the backward chain in another.
TEST(NDSRoutingRulesTest, ContinuedTurnRestrictionsKeepTheirLinksInOrder)
{
    RoutingTile raw = BaseTile();
    RuleConditions personalCars;
    personalCars.vehicleTypes = VehicleTypesOf(0x82);
    const std::size_t forward =
        AddOneFeatureMap(raw, RuleCodes(AttributeTypeCode::CONTINUED_TURN_RESTRICTION),
                         ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
    // Covers both ways of naming a link. Internal(3, true) takes the id of the parsed tile and
    // direction 1; External(1, 7, false) goes through index 1 to NORTH and gets direction 0.
    AddOneFeatureEntry(raw, forward, FeatureReference::LinkId(2),
                       RuleValues(ContinuedTurnRestriction({LinkReferenceChoice::Internal(3, true),
                                                            LinkReferenceChoice::External(1, 7, false)}),
                                  personalCars));
    // No links at all, and a count above the links held.
    AddOneFeatureEntry(raw, forward, FeatureReference::LinkId(2),
                       RuleValues(ContinuedTurnRestriction({}), personalCars));
    attrmaps::AttributeValue tooMany = ContinuedTurnRestriction({LinkReferenceChoice::External(0, 5, true)});
    // Raises the stored count to 3 while a single link is held. The value is a variant whose
    // alternatives are picked by the number of their Kind, hence the cast.
    std::get<static_cast<std::size_t>(AttributeValue::Kind::CONTINUED_TURN_RESTRICTION)>(tooMany.value).numOfLinks = 3;
    AddOneFeatureEntry(raw, forward, FeatureReference::LinkId(2), RuleValues(tooMany, RuleConditions()));
    AddLinkRule(raw, AttributeTypeCode::BACKWARDS_CONTINUED_TURN_RESTRICTION, 2,
                RuleValues(BackwardsContinuedTurnRestriction({LinkReferenceChoice::External(0, 9, true)}),
                           personalCars));
    Parsed tile(raw);

    // The forward and the backward map share the key of link 2, so they share the record as well.
    ASSERT_EQ(tile.Routing().GetRuleTurnAttrs().size(), 1u);
    const NDSRuleTurnAttr* pRule = tile.Link(2);
    ASSERT_NE(pRule, nullptr);
    EXPECT_TRUE(pRule->GetRuleSimpleVec().empty());
    const std::vector<RULEComplex> complex = pRule->GetRuleComplexVec();
    // Three forward entries give three rules in entry order: two links, no links, one link.
    ASSERT_EQ(complex.size(), 3u);
    ASSERT_EQ(complex[0].m_vecToLinks.size(), 2u);
    EXPECT_EQ(complex[0].m_vecToLinks[0].m_iTileId, kRulesTile);
    EXPECT_EQ(complex[0].m_vecToLinks[0].m_usLinkId, 3);
    EXPECT_EQ(complex[0].m_vecToLinks[0].m_ucPositiveDirection, 1);
    EXPECT_EQ(complex[0].m_vecToLinks[1].m_iTileId, NORTH);
    EXPECT_EQ(complex[0].m_vecToLinks[1].m_usLinkId, 7);
    EXPECT_EQ(complex[0].m_vecToLinks[1].m_ucPositiveDirection, 0);
    EXPECT_EQ(complex[0].m_stTerms.m_ucVehicleTypes, 0x82);
    // A restriction without links is kept together with its terms. Dropping it would shift the
    // rules behind it.
    EXPECT_TRUE(complex[1].m_vecToLinks.empty());
    EXPECT_EQ(complex[1].m_stTerms.m_ucVehicleTypes, 0x82);
    // One link and not three: the reader stops at the links held, whatever the count says.
    ASSERT_EQ(complex[2].m_vecToLinks.size(), 1u);
    EXPECT_EQ(complex[2].m_vecToLinks[0].m_iTileId, EAST);

    const std::vector<RULEComplex> backward = pRule->GetRuleBackwardComplexVec();
    // The backward chain must appear here alone. The three forward rules checked above show that
    // it was not added to them.
    ASSERT_EQ(backward.size(), 1u);
    ASSERT_EQ(backward[0].m_vecToLinks.size(), 1u);
    EXPECT_EQ(backward[0].m_vecToLinks[0].m_iTileId, EAST);
    EXPECT_EQ(backward[0].m_vecToLinks[0].m_usLinkId, 9);
}

// A to-link of an unknown tile would make the chain name another path: the
// rule goes, the other rules of the map stay.
TEST(NDSRoutingRulesTest, ToLinkOfAnUnknownTileDropsItsWholeRule)
{
    RoutingTile raw = BaseTile();
    const std::size_t map = AddOneFeatureMap(raw, RuleCodes(AttributeTypeCode::CONTINUED_TURN_RESTRICTION),
                                             ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
    // The first link of this chain resolves and the second, with tile index 9 in a list of two,
    // does not. Keeping the first alone would restrict a shorter path than the data describes.
    AddOneFeatureEntry(raw, map, FeatureReference::LinkId(0),
                       RuleValues(ContinuedTurnRestriction({LinkReferenceChoice::Internal(1, true),
                                                            LinkReferenceChoice::External(9, 2, true)}),
                                  RuleConditions()));
    // Comes after the dropped entry in the same map, so it shows that reading goes on.
    AddOneFeatureEntry(raw, map, FeatureReference::LinkId(1),
                       RuleValues(ContinuedTurnRestriction({LinkReferenceChoice::External(1, 2, true)}),
                                  RuleConditions()));
    // Has to be created before Parsed, whose constructor writes the messages.
    LogCapture log;
    Parsed tile(raw);
    EXPECT_EQ(tile.Link(0), nullptr);
    ASSERT_NE(tile.Link(1), nullptr);
    EXPECT_EQ(tile.Link(1)->GetRuleComplexVec().size(), 1u);
    EXPECT_TRUE(Mentions(log, "1 continued turn restrictions name a link of an external tile index outside"));
}

// A rule value that is missing or of another kind than its code skips the
// entry; conditions that are missing or of another kind stay zero and the
// rule is kept. Each is logged.
TEST(NDSRoutingRulesTest, ShortOrMistypedValueListsKeepOnlyWhatTheyCarry)
{
    RuleConditions full;
    full.daysOfWeek = DaysOfWeekOf(0xBE);
    full.monthsOfYear = MonthsOf(0x10E0);
    full.vehicleTypes = VehicleTypesOf(0x81);
    full.usMetricWeight = 12;
    // Nine values in fixed slots. Slot 0 is the rule, slot 2 the days of the week and slot 4 the
    // months; weight and vehicle types come after slot 4. The shortened and altered lists below
    // depend on these positions.
    const std::vector<AttributeValue> complete = RuleValues(TransitionMask2_4(0x00FF), full);
    struct Case
    {
        const char* szName;
        std::vector<AttributeValue> values;
        bool bKept;
        RULETerms expected;
        const char* szLog;
    };
    RULETerms allTerms;
    allTerms.m_ucDaysOfWeek = 0xBE;
    allTerms.m_usMonths = 0x10E0;
    allTerms.m_ucVehicleTypes = 0x81;
    allTerms.m_usWeight = 12;
    // Expected when slot 2 cannot be used: the days of the week are zero and the other conditions
    // are untouched, so one bad slot does not spoil its neighbours.
    RULETerms noDaysOfWeek = allTerms;
    noDaysOfWeek.m_ucDaysOfWeek = 0;
    RULETerms firstFour = allTerms;  // slots 0 .. 4: no weight or vehicles
    firstFour.m_usWeight = 0;
    firstFour.m_ucVehicleTypes = 0;
    std::vector<AttributeValue> monthsForDays = complete;
    // Puts a months value where the days of the week belong. Slot 4 keeps its own copy, so the
    // months are still expected as 0x10E0.
    monthsForDays[2] = monthsForDays[4];
    std::vector<AttributeValue> wideMask = complete;
    // Holds the same number, 0x00FF, in the 32-bit kind. Only the kind is wrong, which shows that
    // the value is not converted to fit code 8.
    wideMask[0] = TransitionMask5(0x00FF);
    // A null log text means that the parse must stay silent. For cases that are not kept, the
    // expected terms are just a filler and are not compared.
    const Case cases[] = {
        {"nine values", complete, true, allTerms, nullptr},
        {"only the rule value", {complete[0]}, true, RULETerms(), "those conditions are left zero"},
        {"five values", std::vector<AttributeValue>(complete.begin(), complete.begin() + 5), true, firstFour,
         "those conditions are left zero"},
        {"months in the slot of the days of the week", monthsForDays, true, noDaysOfWeek,
         "those conditions are left zero"},
        {"a 32-bit mask under code 8", wideMask, false, RULETerms(), "hold no rule value of their code's kind"},
        {"no values", {}, false, RULETerms(), "hold no rule value of their code's kind"},
    };
    for (const Case& c : cases)
    {
        RoutingTile raw = BaseTile();
        AddNodeRule(raw, AttributeTypeCode::TRANSITION_MASK_2_4_VAL, 0, c.values);
        // Each case is another map: its tile's repair notes are new.
        GetSingleton4NDSParser()->ForgetReadFailures();
        // Stands after the reset of the repair notes and before the parse, so it collects the
        // messages of this case alone.
        LogCapture log;
        Parsed tile(raw);
        if (!c.bKept)
        {
            EXPECT_EQ(tile.Node(0), nullptr) << c.szName;
        }
        else
        {
            ASSERT_NE(tile.Node(0), nullptr) << c.szName;
            const RULESimple rule = tile.Node(0)->GetRuleSimpleVec().at(0);
            // The mask must survive in every kept case, even when some or all of the conditions
            // are missing.
            EXPECT_EQ(rule.m_ullMask, 0xFFull) << c.szName;
            EXPECT_EQ(rule.m_stTerms.m_ucDaysOfWeek, c.expected.m_ucDaysOfWeek) << c.szName;
            EXPECT_EQ(rule.m_stTerms.m_usMonths, c.expected.m_usMonths) << c.szName;
            EXPECT_EQ(rule.m_stTerms.m_ucVehicleTypes, c.expected.m_ucVehicleTypes) << c.szName;
            EXPECT_EQ(rule.m_stTerms.m_usWeight, c.expected.m_usWeight) << c.szName;
        }
        // The complete list is the counter-check: it must produce no message at all, so a reader
        // that warned about good data would fail here.
        if (c.szLog != nullptr)
            EXPECT_TRUE(Mentions(log, c.szLog)) << c.szName;
        else
            EXPECT_TRUE(log.Messages().empty()) << c.szName;
    }
}

TEST(NDSRoutingRulesTest, FeatureKeysFollowTheMapsReferenceType)
{
    RoutingTile raw = BaseTile();
    const std::vector<AttributeValue> rule = RuleValues(TransitionMask2_4(1), RuleConditions());
    // A directed link reference names neither a link id nor an intersection.
    const std::size_t directed = AddOneFeatureMap(raw, RuleCodes(AttributeTypeCode::TRANSITION_MASK_2_4_VAL),
                                                  ReferenceType::ROUTING_LINK_DIRECTED);
    // The rule must not be filed under link 3, although the reference contains that number. It is
    // kept under a key with neither a link nor an intersection.
    AddOneFeatureEntry(raw, directed, FeatureReference::DirectedLinkRef(3, true), rule);
    // An intersection map whose entry holds a link id disagrees with itself.
    const std::size_t mismatched = AddOneFeatureMap(raw, RuleCodes(AttributeTypeCode::TRANSITION_MASK_2_4_VAL),
                                                    ReferenceType::ROUTING_SIMPLE_INTERSECTION);
    // Here the map promises an intersection and the entry holds a link id. The entry is dropped
    // and logged, since its number could otherwise be taken for the wrong kind of feature.
    AddOneFeatureEntry(raw, mismatched, FeatureReference::LinkId(2), rule);
    LogCapture log;
    Parsed tile(raw);

    // The one record comes from the directed map. The mismatched entry adds none, neither for link
    // 2 nor for intersection 2.
    ASSERT_EQ(tile.Routing().GetRuleTurnAttrs().size(), 1u);
    EXPECT_NE(tile.impl.FindRuleTurnAttr(RuleTurnAttrKey(kRulesTile, NONE, NONE)), nullptr);
    EXPECT_TRUE(Mentions(log, "name a feature of another kind than the map's reference type 0"));
}

TEST(NDSRoutingRulesTest, CountsAreBoundedByTheEntriesHeld)
{
    RoutingTile raw = BaseTile();
    AddNodeRule(raw, AttributeTypeCode::TRANSITION_MASK_2_4_VAL, 0,
                RuleValues(TransitionMask2_4(5), RuleConditions()));
    AddNodeRule(raw, AttributeTypeCode::TRANSITION_MASK_2_4_VAL, 1,
                RuleValues(TransitionMask2_4(6), RuleConditions()));
    // Makes the counts disagree with the data after both maps were built. With 7 maps announced, 2
    // held and 1 type left, the smallest number wins and one map is read.
    raw.attributeMaps->numMaps = 7;
    // The entry count gets the same treatment: 4 are announced, 1 is held, 1 is read.
    raw.attributeMaps->attrMap[0].numEntries = 4;
    raw.attributeMaps->attrTypeRef.pop_back();  // map 1 has no type: not read
    LogCapture log;
    Parsed tile(raw);
    EXPECT_EQ(Masks(tile.Node(0)), (std::vector<unsigned long long>{5}));
    // Intersection 1 has its rule in map 1, which is beyond the readable part because its type was
    // removed.
    EXPECT_EQ(tile.Node(1), nullptr);
    EXPECT_TRUE(Mentions(log, "attributeMaps gives 7 maps and holds 1 types and 2 maps; 1 read"));
    EXPECT_TRUE(Mentions(log, "attribute map 0 gives 4 entries but holds 1; 1 read"));
}

TEST(NDSRoutingRulesTest, TileWithoutAttributeMapsHasNoRules)
{
    Parsed tile(BaseTile());
    EXPECT_TRUE(tile.Routing().GetRuleTurnAttrs().empty());
    // Without attribute maps the separate reader answers -1. It returns 0 when it has maps to go
    // through, as a later test checks.
    EXPECT_EQ(tile.Routing().ParseIntermediateDownLinkAttrs(), -1);
    // The content bit is set even though no rule was found, so a tile without rules can be told
    // from one whose rules have not been parsed yet.
    EXPECT_NE(tile.Routing().GetParsedContents() & (1u << MAP_CONTENT_RULE_ATTR), 0u);
}

// Intermediate down links.

DownLink Down(int tile, unsigned short link)
{
    // The third argument, 1, is the positive direction. It matches the true that CoarseTile and
    // Intermediate put into their references, so expected and parsed links can be compared
    // directly.
    return DownLink(tile, link, 1);
}

// BaseTile whose link 0 stands for the given down links (of tile EAST) and
// carries the intermediate down links given (as external references).
RoutingTile CoarseTile(const std::vector<unsigned short>& vecDown,
                       const std::vector<ExternalLinkReference>& vecIntermediate)
{
    RoutingTile raw = BaseTile();
    raw.routeDownLinks.emplace();
    // There is a single element, for link 0. Links 1 to 3 have no down-link reference, which later
    // tests rely on.
    raw.routeDownLinks->routeDownLinkElement.resize(1);
    raw.routeDownLinks->numRouteLinks = 1;
    nds::routing::main::RouteDownLinkElement& element = raw.routeDownLinks->routeDownLinkElement[0];
    for (unsigned short link : vecDown)
        element.toLink.push_back(ExternalLinkReference{0, nds::common::TileExternalLinkReference{true, link}});
    // Kept equal to the number of links held, so that no count repair gets mixed into these tests.
    element.numRefs = static_cast<std::uint16_t>(element.toLink.size());
    // BaseTile has no attribute maps, so this one gets index 0. Two later tests reach back to it
    // by that index.
    const std::size_t map =
        AddOneFeatureMap(raw, {AttributeTypeCode::INTERMEDIATE_DOWNLINKS}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
    AddOneFeatureEntry(raw, map, FeatureReference::LinkId(0), {IntermediateDownLinks(vecIntermediate)});
    return raw;
}

// Takes an index into the external tile-id list and not a tile id: 0 is EAST, 1 is NORTH, and 5 or
// 7 lie outside the list.
ExternalLinkReference Intermediate(unsigned short extTileIdx, unsigned short link)
{
    return ExternalLinkReference{extTileIdx, nds::common::TileExternalLinkReference{true, link}};
}

// With two or four down links the intermediate ones go in just before the last: A, B becomes A, X,
// Y, B, and A, B, C, D becomes A, B, C, X, Y, D. With one or three the list stays as it was.
TEST(NDSRoutingRulesTest, IntermediateDownLinksGoBetweenTheDownLinksOfTwoOrFour)
{
    // Down links A, B, C, D are links 1 .. 4 of EAST; X, Y links 8, 9 of NORTH.
    const DownLink A = Down(EAST, 1), B = Down(EAST, 2), C = Down(EAST, 3), D = Down(EAST, 4);
    const DownLink X = Down(NORTH, 8), Y = Down(NORTH, 9);
    const std::vector<ExternalLinkReference> xy = {Intermediate(1, 8), Intermediate(1, 9)};
    struct Case
    {
        const char* szName;
        std::vector<unsigned short> down;
        std::vector<ExternalLinkReference> intermediate;
        std::vector<DownLink> expected;
    };
    // In the last case index 5 is unknown and that link alone is left out, while X and Y are still
    // inserted. This differs from a continued turn restriction, which is dropped whole.
    const Case cases[] = {
        {"two", {1, 2}, xy, {A, X, Y, B}},
        {"four", {1, 2, 3, 4}, xy, {A, B, C, X, Y, D}},
        {"three", {1, 2, 3}, xy, {A, B, C}},
        {"one", {1}, xy, {A}},
        {"an intermediate link of an unknown tile",
         {1, 2},
         {Intermediate(1, 8), Intermediate(5, 6), Intermediate(1, 9)},
         {A, X, Y, B}},
    };
    for (const Case& c : cases)
    {
        // Parses for the default application, MAP_APP_RC, so the merge has already taken place
        // when the reference is looked up.
        Parsed tile(CoarseTile(c.down, c.intermediate));
        const NDSDownLinkRef* pRef = tile.impl.FindDownLinkAttr(LinkKey(kRulesTile, 0));
        ASSERT_NE(pRef, nullptr) << c.szName;
        EXPECT_EQ(pRef->GetDownLinks(), c.expected) << c.szName;
        // The rule pass makes no rule of them.
        EXPECT_TRUE(tile.Routing().GetRuleTurnAttrs().empty()) << c.szName;
    }
}

TEST(NDSRoutingRulesTest, IntermediateDownLinksWithoutADownLinkReferenceChangeNothing)
{
    // Entry on link 2, which has no down-link reference; one on an
    // intersection map (link id 0xFFFF).
    RoutingTile raw = CoarseTile({1, 2}, {Intermediate(1, 8)});
    // Alternative 0 of the entries is the one-feature kind. Moving its entry from link 0 to link 2
    // leaves link 0 with its two plain down links and gives the intermediate one no list to join.
    std::get<0>(raw.attributeMaps->attrMap[0].entries)[0].feature = FeatureReference::LinkId(2);
    const std::size_t map =
        AddOneFeatureMap(raw, {AttributeTypeCode::INTERMEDIATE_DOWNLINKS}, ReferenceType::ROUTING_SIMPLE_INTERSECTION);
    AddOneFeatureEntry(raw, map, FeatureReference::IntersectionRef(0), {IntermediateDownLinks({Intermediate(1, 8)})});
    Parsed tile(raw);
    EXPECT_EQ(tile.impl.FindDownLinkAttr(LinkKey(kRulesTile, 0))->GetDownLinks(),
              (std::vector<DownLink>{Down(EAST, 1), Down(EAST, 2)}));
    // Intermediate links extend an existing reference and do not create one, so link 2 must still
    // have none.
    EXPECT_EQ(tile.impl.FindDownLinkAttr(LinkKey(kRulesTile, 2)), nullptr);
    // An intersection entry has no link id. Without this check, a reference stored under the
    // placeholder id 0xFFFF would go unnoticed.
    EXPECT_EQ(tile.impl.FindDownLinkAttr(LinkKey(kRulesTile, NONE)), nullptr);
}

// Down links are read with the links; the intermediate ones join them when
// route calculation wants rules, also in a tile another application parsed
// before.
TEST(NDSRoutingRulesTest, DownLinksAreLengthenedWhenRulesAreParsed)
{
    RoutingTile raw = CoarseTile({1, 2}, {Intermediate(1, 8)});
    AddNodeRule(raw, AttributeTypeCode::TRANSITION_MASK_2_4_VAL, 0, RuleValues(TransitionMask2_4(3), RuleConditions()));
    // Parses for another application first. That reads the links and their down links but neither
    // the rules nor the intermediate links.
    Parsed tile(raw, MAP_APP_MM);
    // Copies the list, so the state before the second parse can still be compared whatever that
    // parse does to the stored one.
    const std::vector<DownLink> before = tile.impl.FindDownLinkAttr(LinkKey(kRulesTile, 0))->GetDownLinks();
    EXPECT_EQ(before, (std::vector<DownLink>{Down(EAST, 1), Down(EAST, 2)}));
    EXPECT_TRUE(tile.Routing().GetRuleTurnAttrs().empty());

    // Runs on the tile that is already parsed. It must add the missing rules and put NORTH's link
    // 8 between the two down links it finds there.
    tile.impl.Parse(MAP_APP_RC);
    EXPECT_EQ(tile.impl.FindDownLinkAttr(LinkKey(kRulesTile, 0))->GetDownLinks(),
              (std::vector<DownLink>{Down(EAST, 1), Down(NORTH, 8), Down(EAST, 2)}));
    EXPECT_EQ(Masks(tile.Node(0)), (std::vector<unsigned long long>{3}));

    // Nothing is merged twice.
    tile.impl.Parse(MAP_APP_RESERVED6);
    EXPECT_EQ(tile.impl.FindDownLinkAttr(LinkKey(kRulesTile, 0))->GetDownLinks().size(), 3u);
}

TEST(NDSRoutingRulesTest, SeparateIntermediateReaderFillsItsOwnStoreOnlyWhenCalled)
{
    // Index 7 is outside the tile-id list, so one of these two links must be skipped.
    RoutingTile raw = CoarseTile({1, 2}, {Intermediate(1, 8), Intermediate(7, 1)});
    AddOneFeatureEntry(raw, 0, FeatureReference::LinkId(0), {IntermediateDownLinks({Intermediate(0, 5)})});
    // Link 3 has no down-link reference. The separate store does not need one, unlike the merge
    // into the down links, so this entry must still be found.
    AddOneFeatureEntry(raw, 0, FeatureReference::LinkId(3), {IntermediateDownLinks({Intermediate(1, 6)})});
    Parsed tile(raw);
    // The normal parse merges intermediate links into the down links and leaves this store empty
    // until its own reader is called.
    EXPECT_EQ(tile.impl.FindIntermediateDownLinkAttr(LinkKey(kRulesTile, 0)), nullptr);

    // Returns 0 although one link had to be skipped: an unknown tile index does not make the call
    // fail.
    EXPECT_EQ(tile.Routing().ParseIntermediateDownLinkAttrs(), 0);
    const NDSAttrIntermediateDownLink* pLink0 = tile.impl.FindIntermediateDownLinkAttr(LinkKey(kRulesTile, 0));
    ASSERT_NE(pLink0, nullptr);
    EXPECT_EQ(pLink0->GetKey(), LinkKey(kRulesTile, 0));
    // Both entries of link 0 in reading order; the unknown tile skipped.
    EXPECT_EQ(pLink0->GetIntermediateDownLink(),
              (std::vector<IntermediateDownLink>{IntermediateDownLink(NORTH, 8, 1), IntermediateDownLink(EAST, 5, 1)}));
    const NDSAttrIntermediateDownLink* pLink3 = tile.impl.FindIntermediateDownLinkAttr(LinkKey(kRulesTile, 3));
    ASSERT_NE(pLink3, nullptr);
    EXPECT_EQ(pLink3->GetIntermediateDownLink(),
              (std::vector<IntermediateDownLink>{IntermediateDownLink(NORTH, 6, 1)}));
    // Free releases them.
    tile.Routing().Free();
    // Looks the link up again instead of using pLink0, which pointed into the store that Free has
    // just released.
    EXPECT_EQ(tile.impl.FindIntermediateDownLinkAttr(LinkKey(kRulesTile, 0)), nullptr);
}

}  // namespace

}  // namespace routing_rules_test
