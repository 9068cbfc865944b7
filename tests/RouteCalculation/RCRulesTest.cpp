#include "RouteCalculation/RCRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMTile.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "RouteCalculation/RCConfig.h"
#include "RouteCalculation/RCCrossNode.h"
#include "RouteCalculation/RCZEVRADataAccess.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/TempDir.h"

using testsupport::OutputCapture;
using testsupport::RoadMapBuilder;

namespace {

int MinuteOfDay(int iHour, int iMinute)
{
    return iHour * 60 + iMinute;
}

// Settings read from a file of the given text.
std::unique_ptr<RCConfig> ConfigOf(const std::string& strText)
{
    testsupport::TempDir dir;
    auto pConfig = std::make_unique<RCConfig>();
    EXPECT_EQ(pConfig->LoadConfig(dir.WriteFile("config/rcconfig.ini", strText)), 0);
    return pConfig;
}

// Rule conditions of a time range, vehicle types and days of the week
// (bit masks as ndsgen::VehicleTypesOf and DaysOfWeekOf take them).
ndsgen::RuleConditions When(const nds::common::flexattr::attrdefs::TimeRangeOfDay& time, std::uint8_t ucVehicles,
                            std::uint8_t ucDays = 0)
{
    ndsgen::RuleConditions conditions;
    conditions.timeRangeOfDay = time;
    conditions.vehicleTypes = ndsgen::VehicleTypesOf(ucVehicles);
    conditions.daysOfWeek = ndsgen::DaysOfWeekOf(ucDays);
    return conditions;
}

// B: a T-junction whose only rule bans the U-turn from D back to D (links
// at B by bearing: BC east, BD south, AB west, so the mask is 0x1EF). F: a
// four-way junction with rules under conditions. HP: a pedestrian link.
class RCRulesMapTest : public testsupport::BuiltMapSuite<RCRulesMapTest>
{
public:
    static void Build(RoadMapBuilder& b)
    {
        b.Sketch(R"(
            A-----B-----C
                  |
                  D
                  |
            E-----F-----G
                  |
                  H-----P
        )",
                 15.0, testsupport::GridLonLat(0, 0, 0.3, 0.7));
        b.NoTurn("D-B-D");
        // Vehicle types 0x81: motorized vehicles, inclusive; 0x01 without
        // the inclusive bit. Days 0xBE: Monday .. Friday, inclusive.
        b.NoTurn("E-F-H", When(ndsgen::TimeRange(22, 0, 6, 0, true), 0x81));
        b.NoTurn("G-F-D", When(ndsgen::TimeRange(7, 30, 7, 45, true), 0x81, 0xBE));
        b.NoTurn("D-F-E", When(ndsgen::TimeRange(0, 0, 24, 0, true), 0x01));
        b.NoTurn("H-F-G", When(ndsgen::TimeRange(0, 0, 24, 0, false), 0x81));
        b.Pedestrian("HP");
    }

protected:
    void SetUp() override
    {
        ASSERT_EQ(GetSingleton4DataManager()->Initialize(), 0);
        m_pAccess = std::make_unique<RCZEVRADataAccess>(13);
        OutputCapture quiet;
        m_pAccess->LoadMapByTile(CMTile(s_builder->TileOf("B")));
        m_pEnabled = ConfigOf("RestrictionEnable = 1\n");
        m_rules.SetConfig(m_pEnabled.get());
        m_rules.SetLocalClock([this] { return m_iNow; });
    }
    void TearDown() override
    {
        m_vecNodes.clear();
        m_pAccess.reset();
        DM_Destroy();
    }

    // A search node on the named directed link ("DB": link BD against its
    // direction), its RC node the far end in the search's direction.
    RCCrossNode* NodeOn(const std::string& strLink, RCSearchDir eDir)
    {
        const testsupport::DirectedLink directed = s_builder->DirectedLinkOf(strLink);
        const RC_LINK_KEY key(GeoLineKey(directed.key.m_iTileId, directed.key.m_usIndex, 0), directed.bPositive);
        MELink* pLink = m_pAccess->GetLinkByKey(key);
        EXPECT_NE(pLink, nullptr) << strLink;
        MENode* pStart = nullptr;
        MENode* pEnd = nullptr;
        EXPECT_TRUE(m_pAccess->GetConnectNodesOfLink(pLink, pStart, pEnd)) << strLink;
        const bool bTravelEnd = (eDir == RC_SEARCH_FORWARD) == directed.bPositive;
        m_vecNodes.push_back(std::make_unique<RCCrossNode>());
        RCCrossNode* pNode = m_vecNodes.back().get();
        pNode->SetMapDataAccess(m_pAccess.get());
        pNode->SetCurLink(pLink);
        pNode->SetCurLinkID(RC_LINK_KEY(pLink->GetKey(), directed.bPositive));
        pNode->SetRCDir(directed.bPositive);
        pNode->SetRCNode(bTravelEnd ? pEnd : pStart);
        return pNode;
    }
    // The simple turn rules the map gives the named junction; none when
    // the junction or its rule attribute is missing.
    std::vector<RULESimple> RulesAt(const std::string& strNode) const
    {
        const ::NodeKey node = s_builder->NodeKeyOf(strNode);
        ME_NODE_KEY key;
        key.m_iTileId = node.m_iTileId;
        key.m_usIndex = node.m_usIndex;
        const MENode* pNode = m_pAccess->GetMapScene()->FindNode(key);
        EXPECT_NE(pNode, nullptr) << strNode;
        if (pNode == nullptr || pNode->GetTransitionAttr() == nullptr)
            return {};
        return pNode->GetTransitionAttr()->GetRuleSimpleVec();
    }
    // Whether the rules refuse travelling strFrom then strTo, asked as a
    // search in the direction given asks.
    bool Refused(const std::string& strFrom, const std::string& strTo, RCSearchDir eDir)
    {
        RCCrossNode* pFrom = NodeOn(strFrom, eDir);
        RCCrossNode* pTo = NodeOn(strTo, eDir);
        return eDir == RC_SEARCH_FORWARD ? m_rules.IsRestrictedByRules(pTo, pFrom, eDir)
                                         : m_rules.IsRestrictedByRules(pFrom, pTo, eDir);
    }

    RCRules m_rules;
    int m_iNow = MinuteOfDay(12, 0);
    std::unique_ptr<RCConfig> m_pEnabled;
    std::unique_ptr<RCZEVRADataAccess> m_pAccess;
    std::vector<std::unique_ptr<RCCrossNode>> m_vecNodes;
};

const RCSearchDir kBothDirections[] = {RC_SEARCH_FORWARD, RC_SEARCH_BACKWARD};

TEST_F(RCRulesMapTest, TheThreeLinkMask0x1EFForbidsOnlyTheMoveFromTheSecondLinkIntoItself)
{
    const std::vector<RULESimple> rules = RulesAt("B");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].m_ullMask, 0x1EFull);

    // Links at B in bearing order: BC, BD, AB.
    const char* arriving[] = {"CB", "DB", "AB"};
    const char* leaving[] = {"BC", "BD", "BA"};
    for (const RCSearchDir eDir : kBothDirections)
    {
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(Refused(arriving[i], leaving[j], eDir), i == 1 && j == 1)
                    << arriving[i] << " -> " << leaving[j] << " search " << eDir;
        }
    }
    EXPECT_EQ(m_rules.GetCachedNodeCount(), 1u);
}

TEST_F(RCRulesMapTest, TimeVehicleAndDayConditionsInTheDirectionOfTravel)
{
    // F carries one rule per conditioned ban, in the order they were made;
    // the workday rule keeps its days.
    const std::vector<RULESimple> rules = RulesAt("F");
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[1].m_stTerms.m_ucDaysOfWeek, 0xBE);
    EXPECT_EQ(rules[1].m_stTerms.m_ucStartMinute, 30);
    EXPECT_EQ(rules[0].m_stTerms.m_ucStartHour, 22);
    EXPECT_EQ(rules[2].m_stTerms.m_ucVehicleTypes, 0x01);
    EXPECT_EQ(rules[3].m_stTerms.m_ucTimeInclusive, 0);

    struct Case
    {
        const char* szFrom;
        const char* szTo;
        int iNow;
        bool bRefused;
    };
    const Case cases[] = {
        // 22:00 .. 06:00 over midnight.
        {"EF", "FH", MinuteOfDay(23, 30), true},
        {"EF", "FH", MinuteOfDay(5, 59), true},
        {"EF", "FH", MinuteOfDay(22, 0), true},
        {"EF", "FH", MinuteOfDay(6, 0), false},
        {"EF", "FH", MinuteOfDay(21, 59), false},
        {"EF", "FH", MinuteOfDay(12, 0), false},
        // Only that way round: the reverse move is free.
        {"HF", "FE", MinuteOfDay(23, 30), false},
        // 07:30 .. 07:45, workdays: the day is carried, not tested.
        {"GF", "FD", MinuteOfDay(7, 29), false},
        {"GF", "FD", MinuteOfDay(7, 30), true},
        {"GF", "FD", MinuteOfDay(7, 44), true},
        {"GF", "FD", MinuteOfDay(7, 45), false},
        // Vehicle types without the inclusive bit, a time range not
        // inclusive: never.
        {"DF", "FE", MinuteOfDay(12, 0), false},
        {"HF", "FG", MinuteOfDay(12, 0), false},
        // No rule.
        {"EF", "FG", MinuteOfDay(23, 30), false},
    };
    for (const RCSearchDir eDir : kBothDirections)
    {
        for (const Case& c : cases)
        {
            m_iNow = c.iNow;
            EXPECT_EQ(Refused(c.szFrom, c.szTo, eDir), c.bRefused)
                << c.szFrom << " -> " << c.szTo << " at minute " << c.iNow << " search " << eDir;
        }
    }
}

TEST_F(RCRulesMapTest, APedestrianLinkIsRefusedEvenWithRestrictionsOff)
{
    const std::unique_ptr<RCConfig> pDisabled = ConfigOf("RestrictionEnable = false\n");
    m_rules.SetConfig(pDisabled.get());
    m_iNow = MinuteOfDay(23, 30);
    const MELink* pHP = NodeOn("HP", RC_SEARCH_FORWARD)->GetCurLink();
    EXPECT_EQ(pHP->GetLinkType(), 9);  // PEDESTRIAN
    EXPECT_EQ(pHP->GetTravelDirection(), 3);
    EXPECT_EQ(pHP->GetPriorityRoadClass(), 5);
    for (const RCSearchDir eDir : kBothDirections)
    {
        // The candidate is the link after current going forwards, the one
        // before it going backwards.
        EXPECT_TRUE(Refused("FH", "HP", RC_SEARCH_FORWARD));
        EXPECT_TRUE(Refused("PH", "HF", RC_SEARCH_BACKWARD));
        // Turn rules are off.
        EXPECT_FALSE(Refused("EF", "FH", eDir)) << eDir;
        // Never routable without a current node too.
        EXPECT_TRUE(m_rules.IsRestrictedByRules(NodeOn("HP", eDir), nullptr, eDir));
    }
    EXPECT_EQ(m_rules.GetCachedNodeCount(), 0u);

    m_rules.SetConfig(m_pEnabled.get());
    EXPECT_TRUE(Refused("EF", "FH", RC_SEARCH_FORWARD));
    EXPECT_FALSE(m_rules.IsRestrictedByRules(NodeOn("FH", RC_SEARCH_FORWARD), nullptr, RC_SEARCH_FORWARD));
    // Null candidate, or one without a link: nothing to refuse.
    EXPECT_FALSE(m_rules.IsRestrictedByRules(nullptr, NodeOn("EF", RC_SEARCH_FORWARD), RC_SEARCH_FORWARD));
    RCCrossNode bare;
    EXPECT_FALSE(m_rules.IsRestrictedByRules(&bare, NodeOn("EF", RC_SEARCH_FORWARD), RC_SEARCH_FORWARD));
}

// Links of a junction in memory: one starting link per bearing.
class MemoryJunction
{
public:
    MemoryJunction(int nLinks, unsigned long long ullMask)
    {
        m_node.SetKey(ME_NODE_KEY{7, 1, 0});
        RULESimple rule;
        rule.m_ullMask = ullMask;
        rule.m_stTerms.m_ucEndHour = 24;
        rule.m_stTerms.m_ucTimeInclusive = 1;
        rule.m_stTerms.m_ucVehicleTypes = 0x81;
        m_attr.AddRuleSimple(rule);
        m_node.SetTransitionAttr(&m_attr);
        for (int i = 0; i < nLinks; ++i)
        {
            m_vecLinks.push_back(std::make_unique<MELink>());
            m_vecLinks.back()->SetKey(GeoLineKey(7, static_cast<unsigned short>(i), 0));
            m_vecLinks.back()->SetStartAngle(static_cast<float>(i * 360.0 / nLinks));
            m_setStarting.insert(m_vecLinks.back().get());
        }
    }
    ~MemoryJunction() { m_node.SetTransitionAttr(nullptr); }

    MENode m_node;
    NDSRuleTurnAttr m_attr;
    std::vector<std::unique_ptr<MELink>> m_vecLinks;
    std::set<MELink*> m_setStarting;
};

TEST(RCRulesTest, MovesPastBit63OfANineLinkJunctionAreAllowed)
{
    // Bit 0 clear: link 0 into itself. Move 64 (link 7 into link 1) would
    // read bit 0 again if the count wrapped.
    MemoryJunction junction(9, ~1ull);
    RCRules rules;
    const RCRules::Transitions transitions =
        rules.GetNodeTopoProhibited(&junction.m_node, std::set<MELink*>(), junction.m_setStarting);
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions.begin()->first, GeoLineKey(7, 0, 0));
    EXPECT_EQ(transitions.begin()->second.m_stToLinkKey, GeoLineKey(7, 0, 0));
    EXPECT_EQ(rules.GetCachedNodeCount(), 1u);
    // Cached: the links are not looked at again.
    EXPECT_EQ(rules.GetNodeTopoProhibited(&junction.m_node, {}, {}).size(), 1u);
}

TEST(RCRulesTest, SearchThreadsShareTheJunctionCache)
{
    // Four threads ask for the same eight junctions at once; each is
    // computed from its own mask and cached once.
    std::vector<std::unique_ptr<MemoryJunction>> junctions;
    for (int k = 0; k < 8; ++k)
    {
        junctions.push_back(std::make_unique<MemoryJunction>(3, 0x1FFull & ~(1ull << k)));
        junctions.back()->m_node.SetKey(ME_NODE_KEY{7, static_cast<unsigned short>(k), 0});
    }
    RCRules rules;
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
            {
                for (int k = 0; k < 8; ++k)
                {
                    const MemoryJunction& j = *junctions[static_cast<std::size_t>((k + t) % 8)];
                    const RCRules::Transitions found = rules.GetNodeTopoProhibited(&j.m_node, {}, j.m_setStarting);
                    const unsigned short usBit = static_cast<unsigned short>((k + t) % 8);
                    if (found.size() != 1 || found.begin()->first.m_usIndex != usBit / 3 ||
                        found.begin()->second.m_stToLinkKey.m_usIndex != usBit % 3)
                        ++wrong[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    EXPECT_EQ(rules.GetCachedNodeCount(), 8u);
}

TEST(RCRulesTest, JunctionsWithoutRulesAreNotCached)
{
    MemoryJunction junction(3, 0);
    junction.m_node.SetTransitionAttr(nullptr);
    RCRules rules;
    EXPECT_TRUE(rules.GetNodeTopoProhibited(&junction.m_node, {}, junction.m_setStarting).empty());
    EXPECT_TRUE(rules.GetNodeTopoProhibited(nullptr, {}, junction.m_setStarting).empty());
    EXPECT_EQ(rules.GetCachedNodeCount(), 0u);
}

TEST(RCRulesTest, TimeRangesAreStartInclusiveEndExclusiveAndWrapOverMidnight)
{
    struct Case
    {
        int iStartHour, iStartMinute, iEndHour, iEndMinute;
        unsigned char ucInclusive;
        int iNow;
        bool bIn;
    };
    const Case cases[] = {
        {7, 30, 9, 0, 1, MinuteOfDay(7, 30), true},   {7, 30, 9, 0, 1, MinuteOfDay(8, 59), true},
        {7, 30, 9, 0, 1, MinuteOfDay(9, 0), false},   {7, 30, 9, 0, 1, MinuteOfDay(7, 29), false},
        {7, 30, 7, 45, 1, MinuteOfDay(7, 45), false}, {7, 30, 7, 45, 1, MinuteOfDay(7, 40), true},
        {22, 0, 6, 0, 1, MinuteOfDay(23, 30), true},  {22, 0, 6, 0, 1, MinuteOfDay(5, 59), true},
        {22, 0, 6, 0, 1, MinuteOfDay(6, 0), false},   {22, 0, 6, 0, 1, MinuteOfDay(3, 0), true},
        {22, 0, 6, 0, 1, MinuteOfDay(12, 0), false},  {0, 0, 24, 0, 1, MinuteOfDay(23, 59), true},
        {0, 0, 24, 0, 0, MinuteOfDay(12, 0), false},  {7, 30, 9, 0, 1, -1, false},
    };
    for (const Case& c : cases)
    {
        RULETerms terms;
        terms.m_ucStartHour = static_cast<unsigned char>(c.iStartHour);
        terms.m_ucStartMinute = static_cast<unsigned char>(c.iStartMinute);
        terms.m_ucEndHour = static_cast<unsigned char>(c.iEndHour);
        terms.m_ucEndMinute = static_cast<unsigned char>(c.iEndMinute);
        terms.m_ucTimeInclusive = c.ucInclusive;
        RCRules rules;
        rules.SetLocalClock([&] { return c.iNow; });
        EXPECT_EQ(rules.IsCurTimeRestricted(terms), c.bIn)
            << c.iStartHour << ":" << c.iStartMinute << " .. " << c.iEndHour << ":" << c.iEndMinute << " at "
            << c.iNow;
    }
}

TEST(RCRulesTest, OnlyInclusiveMotorVehicleRulesApply)
{
    RULETerms terms;
    for (const auto& c : {std::make_pair(0x81, true), std::make_pair(0xFF, true), std::make_pair(0x01, false),
                          std::make_pair(0x80, false), std::make_pair(0x84, false)})
    {
        terms.m_ucVehicleTypes = static_cast<unsigned char>(c.first);
        EXPECT_EQ(RCRules::IsMotorVehicleRestricted(terms), c.second) << c.first;
    }
}

TEST(RCRulesTest, TheSingletonIsOneObject)
{
    EXPECT_NE(GetSingleton4RCRules(), nullptr);
    EXPECT_EQ(GetSingleton4RCRules(), GetSingleton4RCRules());
}

}  // namespace
