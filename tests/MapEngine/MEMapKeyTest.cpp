/*
 * Pins down the ordering and equality of the map keys, then the bit masks that say which contents
 * an application needs. The first two key tests list keys in the expected order and compare them
 * pair by pair, so a key's list index serves as its rank. The mask tests check literal numbers
 * first and named bits second, and end with the helpers that set, clear and read one bit. No state
 * passes from one test to another.
 */
#include "MapModel/MEMapContent.h"
#include "MapModel/MEMapKey.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(MEMapKeyTest, GeoLineKeysOrderBySignedTileThenUnsignedFields)
{
    // Listed in the expected order.
    const std::vector<GeoLineKey> sorted = {
        GeoLineKey(-1819369509, 0, 0),  // level-15 tile ids (top bit set) come first
        GeoLineKey(-5, 0, 0),
        GeoLineKey(3, 0, 0),
        GeoLineKey(7, 2, 9),
        GeoLineKey(7, 0xFFFF, 0),  // indexes compare unsigned
        GeoLineKey(7, 0xFFFF, 1),
        GeoLineKey(7, 0xFFFF, 0x8000),
    };
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        // The inner loop covers both orders of a pair and each key with itself, so less-than is
        // also checked to be false between equal keys.
        for (size_t j = 0; j < sorted.size(); ++j)
        {
            EXPECT_EQ(i < j, sorted[i] < sorted[j]) << i << " vs " << j;
            EXPECT_EQ(i == j, sorted[i] == sorted[j]) << i << " vs " << j;
            EXPECT_EQ(i != j, sorted[i] != sorted[j]) << i << " vs " << j;
        }
    }

    const GeoLineKey none;
    EXPECT_FALSE(none.IsInit());
    EXPECT_EQ(GeoLineKey(0, 0, 0), none);
    // A negative tile id counts as set, so IsInit cannot be a test for values above zero.
    EXPECT_TRUE(GeoLineKey(-5, 0, 0).IsInit());
}

TEST(MEMapKeyTest, NodeKeysShareTheGeoLineOrder)
{
    const ME_NODE_KEY none;
    EXPECT_EQ(0, none.m_iTileId);
    EXPECT_EQ(0, none.m_usIndex);
    EXPECT_EQ(0, none.m_usOrdinal);

    // {3, 1, 0xFFFF} stands before {3, 0xFFFF, 0}: a high ordinal does not outweigh a lower index.
    const std::vector<ME_NODE_KEY> sorted = {
        {-5, 0, 0}, {3, 0, 0}, {3, 1, 0xFFFF}, {3, 0xFFFF, 0}, {3, 0xFFFF, 2},
    };
    for (size_t i = 0; i < sorted.size(); ++i)
        for (size_t j = 0; j < sorted.size(); ++j)
            EXPECT_EQ(i < j, sorted[i] < sorted[j]) << i << " vs " << j;

    // Consecutive pieces share the node between them.
    std::set<ME_NODE_KEY> nodes;
    nodes.insert({7, 2, 1});  // end of piece 0
    nodes.insert({7, 2, 1});  // start of piece 1
    EXPECT_EQ(1u, nodes.size());
}

TEST(MEMapKeyTest, LaneKeysCompareSectionFirst)
{
    const ME_LANE_LINK_KEY a;
    const ME_LANE_LINK_KEY b;
    EXPECT_FALSE(a.IsInit());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(ME_LANE_SECTION_KEY().IsInit());

    // Index 9 and lane-group id 40 are both larger than in s2, but tile -5 is below tile 3 and
    // settles the order.
    const ME_LANE_SECTION_KEY s1(GeoLineKey(-5, 9, 0), 40);
    const ME_LANE_SECTION_KEY s2(GeoLineKey(3, 0, 0), 1);
    const ME_LANE_SECTION_KEY s3(GeoLineKey(3, 0, 0), 2);
    EXPECT_TRUE(s1.IsInit());
    EXPECT_TRUE(s1 < s2);  // the link key decides before the lane-group id
    EXPECT_TRUE(s2 < s3);
    EXPECT_FALSE(s3 < s2);
    EXPECT_FALSE(s2 == s3);

    const ME_LANE_LINK_KEY lane0(s2, 0);
    const ME_LANE_LINK_KEY lane1(s2, 1);
    const ME_LANE_LINK_KEY lane0Next(s3, 0);
    EXPECT_TRUE(lane0.IsInit());
    EXPECT_TRUE(lane0 < lane1);
    EXPECT_TRUE(lane1 < lane0Next);  // section before index
    EXPECT_FALSE(lane0Next < lane1);
    EXPECT_TRUE(lane0 != lane1);
    EXPECT_EQ(ME_LANE_LINK_KEY(s2, 1), lane1);
}

TEST(MEMapContentTest, ContentMasksPerApplication)
{
    struct Case
    {
        int app;
        unsigned int mask;
    };
    // Values outside the named applications must yield an empty mask. 0x20F and 0x24F differ only
    // in bit 6, so the rule content, absent for MM and present for RC, is that bit.
    const Case cases[] = {
        {MAP_APP_DISPLAY, 0x38F}, {MAP_APP_MM, 0x20F},        {MAP_APP_RC, 0x24F},
        {MAP_APP_HP, 0x2BF},      {MAP_APP_SIMULATION, 0x20B}, {MAP_APP_LINK_DIFF, 0x30B},
        {MAP_APP_RESERVED6, 0x24F}, {MAP_APP_NONE, 0},         {8, 0},
        {-1, 0},                  {0x7FFFFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mask, GetMapContentFlags(static_cast<MAP_APPLICATION>(c.app))) << c.app;

    // Spelled out by content: what map matching needs and the display does not.
    const unsigned int mm = GetMapContentFlags(MAP_APP_MM);
    EXPECT_TRUE(mm & (1u << MAP_CONTENT_LANE));
    EXPECT_FALSE(mm & (1u << MAP_CONTENT_RULE_ATTR));
    EXPECT_TRUE(GetMapContentFlags(MAP_APP_RC) & (1u << MAP_CONTENT_RULE_ATTR));
    EXPECT_FALSE(GetMapContentFlags(MAP_APP_DISPLAY) & (1u << MAP_CONTENT_ADAS_ATTR));
    EXPECT_TRUE(GetMapContentFlags(MAP_APP_HP) & (1u << MAP_CONTENT_GUIDANCE_ATTR));
}

TEST(MEMapContentTest, FlagHelpersTouchOnlyTheirBit)
{
    unsigned int flags = 0;
    SetFlag(flags, MAP_APP_HP);
    EXPECT_EQ(8u, flags);
    EXPECT_TRUE(GetFlag(flags, MAP_APP_HP));
    EXPECT_FALSE(GetFlag(flags, MAP_APP_RC));

    // Bit 1 is clear in this pattern, so setting and then unsetting it must give the start value
    // back, and setting it alone gives 0xA5A5A5A7.
    unsigned int word = 0xA5A5A5A5u;
    const unsigned int before = word;
    SetFlag(word, MAP_APP_MM);
    UnsetFlag(word, MAP_APP_MM);
    EXPECT_EQ(before & ~2u, word);
    SetFlag(word, MAP_APP_MM);
    EXPECT_EQ(before | 2u, word);

    // The low 8 bits of the value give the bit; beyond the word nothing happens.
    unsigned int high = 0;
    // 0x105 cut to 8 bits is 5, which gives 1u << 5. 40 survives the cut but lies past a 32-bit
    // word, where a plain shift would be undefined.
    SetFlag(high, static_cast<MAP_APPLICATION>(0x105));
    EXPECT_EQ(1u << 5, high);
    SetFlag(high, static_cast<MAP_APPLICATION>(40));
    EXPECT_EQ(1u << 5, high);
    EXPECT_FALSE(GetFlag(0xFFFFFFFFu, static_cast<MAP_APPLICATION>(40)));
}

}  // namespace
