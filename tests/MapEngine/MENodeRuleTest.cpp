/*
 * Checks the start state and coordinate conversion of a node, and how a rule packs its conditions
 * into numbered bits. The rule test fills the terms field by field and reads each condition back
 * twice, through its named getter and through its bit number. A count over the whole bit range
 * then shows that nothing else was set.
 */
#include "MapEngine/MENode.h"
#include "MapEngine/MERule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MENodeTest, NewNodeHasNoTileNdsNodeOrRule)
{
    MENode node;
    EXPECT_EQ(0, node.GetKey().m_iTileId);
    EXPECT_FALSE(node.IsVirtual());
    EXPECT_EQ(nullptr, node.GetTile());
    EXPECT_EQ(nullptr, node.GetNDSNode());
    EXPECT_EQ(nullptr, node.GetTransitionAttr());
    EXPECT_EQ(CMPoint(0, 0), *node.GetPosition());
}

TEST(MENodeTest, ConversionToDegreesHappensOnce)
{
    // The point goes to NDS units first, because the node's conversion expects its position in
    // those.
    CMPoint nds(116.3, 39.9);
    nds.WGS2NDS();
    MENode node;
    node.SetPosition(nds);
    EXPECT_EQ(0, node.NDS2WGS());
    const CMPoint once = *node.GetPosition();
    EXPECT_NEAR(116.3, once.getX(), 1e-7);
    EXPECT_NEAR(39.9, once.getY(), 1e-7);
    // The second call still reports success but must leave the position exactly as it was;
    // converting degrees again would ruin them.
    EXPECT_EQ(0, node.NDS2WGS());
    EXPECT_EQ(once, *node.GetPosition());
}

TEST(MERuleTest, TermsArePackedEndToEndInTheirOrder)
{
    RULETerms terms;
    terms.m_usWeight = 500;
    terms.m_ucStartHour = 7;
    terms.m_ucStartMinute = 30;
    terms.m_ucEndHour = 9;
    terms.m_ucEndMinute = 15;
    terms.m_ucTimeInclusive = 1;
    // The fields follow one another from bit 0, so a condition's number is the start of its field
    // plus its bit there. Months start at 1: bit 5 (June) becomes 6 and bit 12 (inclusive) becomes
    // 13. Days of month start at 14: bit 31 becomes 45. Days of week start at 46: Monday, bit 1,
    // becomes 47.
    terms.m_usMonths = 0x10E0;                                    // June .. August, inclusive
    terms.m_uiDaysOfMonth = (1u << 0) | (1u << 14) | (1u << 31);  // days 1 and 15, inclusive
    terms.m_ucDaysOfWeek = 0xBE;                                  // Monday .. Friday, inclusive
    // Public service vehicles start at 54, vehicle types at 62 and big vehicles at 70, so taxi
    // (bit 4) is 58, truck (bit 2) is 64 and tanker (bit 4) is 74.
    terms.m_ucPublicServiceVehicles = 0x10;                       // taxi
    terms.m_ucVehicleTypes = 0x84;                                // truck, inclusive
    terms.m_ucBigVehicles = 0x50;                                 // tanker, inclusive

    RULEComplexToLinks to;
    to.m_iTileId = 42;
    to.m_usLinkId = 3;
    to.m_ucPositiveDirection = 1;
    const MERule rule(RuleTurnAttrKey(42, 3, 0xFFFF), 0xFFFFull, {RULE_COMPLEX2LINKS(to)}, terms);

    EXPECT_EQ(RuleTurnAttrKey(42, 3, 0xFFFF), rule.GetKey());
    EXPECT_EQ(0xFFFFull, rule.GetTransitionMaskVal());
    ASSERT_EQ(1u, rule.GetComplexToLinks().size());
    EXPECT_EQ(42, rule.GetComplexToLinks()[0].m_iTileId);
    EXPECT_EQ(3, rule.GetComplexToLinks()[0].m_usLinkId);
    EXPECT_EQ(1, rule.GetComplexToLinks()[0].m_ucPositiveDirection);
    EXPECT_EQ(7, rule.GetStartHour());
    EXPECT_EQ(30, rule.GetStartMinute());
    EXPECT_EQ(9, rule.GetEndHour());
    EXPECT_EQ(15, rule.GetEndMinute());

    struct Bit
    {
        const char* szName;
        bool bValue;
        unsigned int uiBit;
    };
    const std::vector<Bit> set = {
        {"IsiInclusiveTD", rule.IsiInclusiveTD(), 0},  {"IsJune", rule.IsJune(), 6},
        {"IsJuly", rule.IsJuly(), 7},                  {"IsAugust", rule.IsAugust(), 8},
        {"IsInclusiveMY", rule.IsInclusiveMY(), 13},   {"IsiDay1", rule.IsiDay1(), 14},
        {"IsiDay15", rule.IsiDay15(), 28},             {"IsiInclusiveDM", rule.IsiInclusiveDM(), 45},
        {"IsMonday", rule.IsMonday(), 47},             {"IsTuesday", rule.IsTuesday(), 48},
        {"IsWednesday", rule.IsWednesday(), 49},       {"IsThursday", rule.IsThursday(), 50},
        {"IsFriday", rule.IsFriday(), 51},             {"IsInclusiveDW", rule.IsInclusiveDW(), 53},
        {"IsTaxi", rule.IsTaxi(), 58},                 {"IsTruck", rule.IsTruck(), 64},
        {"IsInclusiveF", rule.IsInclusiveF(), 69},     {"IsTanker", rule.IsTanker(), 74},
        {"IsInclusiveB", rule.IsInclusiveB(), 76},
    };
    unsigned int setBits = 0;
    for (const Bit& bit : set)
    {
        EXPECT_TRUE(bit.bValue) << bit.szName;
        EXPECT_TRUE(rule.GetConditionBit(bit.uiBit)) << bit.szName;
    }
    // The 19 bits set in the terms must be the only ones found; a field packed at a wrong offset
    // or overlapping its neighbour would change the count.
    for (unsigned int n = 0; n < MERule::CONDITION_BITS; ++n)
        setBits += rule.GetConditionBit(n) ? 1u : 0u;
    EXPECT_EQ(set.size(), setBits);

    // Neighbours of the set bits stay clear.
    EXPECT_FALSE(rule.IsMay());
    EXPECT_FALSE(rule.IsSeptember());
    EXPECT_FALSE(rule.IsiDay2());
    EXPECT_FALSE(rule.IsSunday());
    EXPECT_FALSE(rule.IsSaturday());
    EXPECT_FALSE(rule.IsInclusiveP());
    EXPECT_FALSE(rule.IsRecreationVehicle());
    // 77 is one past the highest bit set above, and reading it must simply give false.
    EXPECT_FALSE(rule.GetConditionBit(77));
}

}  // namespace
