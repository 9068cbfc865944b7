// The scene table against a std::map rebuilt from the tiles it holds: random
// tiles entering and leaving, each holding keys of its own tile, keys of
// other tiles and keys several tiles share.

#include "MapEngine/DMSceneTable.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// The rebuild: the held tiles' maps in tile-id order, the first object under
// a key kept.
template <class K>
std::map<K, int*> Rebuilt(const std::map<int, const std::map<K, int*>*>& held)
{
    std::map<K, int*> table;
    for (const auto& tile : held)
        table.insert(tile.second->begin(), tile.second->end());
    return table;
}

template <class K>
::testing::AssertionResult SameAs(const DMSceneTable<K, int>& table, const std::map<K, int*>& expected,
                                  const std::vector<K>& probes)
{
    if (table.size() != expected.size() || table.empty() != expected.empty())
        return ::testing::AssertionFailure() << table.size() << " entries, a rebuild gives " << expected.size();
    auto e = expected.begin();
    std::size_t i = 0;
    for (auto a = table.begin(); a != table.end(); ++a, ++e, ++i)
    {
        if (e == expected.end() || a->first < e->first || e->first < a->first || a->second != e->second)
            return ::testing::AssertionFailure() << "entry " << i << " differs";
    }
    const std::map<K, int*>& converted = table;
    if (converted != expected)
        return ::testing::AssertionFailure() << "the std::map form differs";
    for (const K& key : probes)
    {
        const auto found = expected.find(key);
        int* pExpected = found == expected.end() ? nullptr : found->second;
        if (table.Find(key) != pExpected || table.count(key) != expected.count(key))
            return ::testing::AssertionFailure() << "Find or count of a probe differs";
        const auto it = table.find(key);
        if ((it == table.end()) != (found == expected.end()) || (it != table.end() && it->second != pExpected))
            return ::testing::AssertionFailure() << "find of a probe differs";
        const auto lower = table.lower_bound(key);
        const auto lowerExpected = expected.lower_bound(key);
        if ((lower == table.end()) != (lowerExpected == expected.end()) ||
            (lower != table.end() && (lower->first < lowerExpected->first || lowerExpected->first < lower->first ||
                                      lower->second != lowerExpected->second)))
            return ::testing::AssertionFailure() << "lower_bound of a probe differs";
        // Walking on from a found position meets the same entries as the rebuild.
        auto next = table.upper_bound(key);
        auto nextExpected = expected.upper_bound(key);
        for (int step = 0; step < 3 && nextExpected != expected.end(); ++step, ++next, ++nextExpected)
        {
            if (next == table.end() || next->first < nextExpected->first || nextExpected->first < next->first ||
                next->second != nextExpected->second)
                return ::testing::AssertionFailure() << "upper_bound of a probe, or a step after it, differs";
        }
    }
    return ::testing::AssertionSuccess();
}

struct TableCase
{
    unsigned int uiSeed;
    // Share of a tile's keys that name another tile, in percent.
    int iForeignPct;
};

class DMSceneTableTest : public ::testing::TestWithParam<TableCase>
{
};

// Link keys: tile ids -3 .. 4 (negative ones sort first, as level-15 tiles
// do), a few indexes and ordinals, so that tiles share keys often.
// The tile leaves the table when it holds it, else enters with its map;
// held follows.
template <typename Table, typename Held, typename Maps>
void Toggle(Table& table, Held& held, Maps& maps, int iTile)
{
    if (held.count(iTile) != 0)
    {
        table.Erase(iTile);
        held.erase(iTile);
    }
    else
    {
        table.Enter(iTile, &maps[iTile]);
        held.emplace(iTile, &maps[iTile]);
    }
}

TEST_P(DMSceneTableTest, TiledKeysReadAsARebuildInTileIdOrder)
{
    const TableCase c = GetParam();
    std::mt19937 random(c.uiSeed);
    const int kTiles[] = {-3, -2, -1, 1, 2, 3, 4};
    std::vector<std::unique_ptr<int>> objects;
    std::map<int, std::map<GeoLineKey, int*>> maps;
    std::vector<GeoLineKey> probes;
    for (int iTile : kTiles)
    {
        for (int n = 0; n < 40; ++n)
        {
            const bool bForeign = static_cast<int>(random() % 100) < c.iForeignPct;
            const int iKeyTile = bForeign ? kTiles[random() % 7] : iTile;
            const GeoLineKey key(iKeyTile, static_cast<unsigned short>(random() % 6),
                                 static_cast<unsigned short>(random() % 3));
            objects.push_back(std::make_unique<int>(n));
            maps[iTile].emplace(key, objects.back().get());
            probes.push_back(key);
        }
    }
    probes.emplace_back(-4, 0, 0);
    probes.emplace_back(5, 0, 0);
    probes.emplace_back(0, 0, 0);

    DMSceneTable<GeoLineKey, int> table;
    std::map<int, const std::map<GeoLineKey, int*>*> held;
    for (int step = 0; step < 200; ++step)
    {
        const int iTile = kTiles[random() % 7];
        Toggle(table, held, maps, iTile);
        ASSERT_TRUE(SameAs(table, Rebuilt(held), probes)) << "after step " << step;
        if (step % 50 == 49)
        {
            table.Clear();
            held.clear();
            ASSERT_TRUE(SameAs(table, Rebuilt(held), probes));
        }
    }
}

// Keys that name no tile (lane connectors) are all held apart; a tile
// without a map holds nothing.
TEST_P(DMSceneTableTest, KeysWithoutTileReadAsARebuildInTileIdOrder)
{
    const TableCase c = GetParam();
    std::mt19937 random(c.uiSeed);
    std::vector<std::unique_ptr<int>> objects;
    std::map<int, std::map<unsigned int, int*>> maps;
    std::vector<unsigned int> probes;
    for (int iTile = 1; iTile <= 5; ++iTile)
    {
        for (int n = 0; n < 30; ++n)
        {
            const unsigned int key = random() % 60;
            objects.push_back(std::make_unique<int>(n));
            maps[iTile].emplace(key, objects.back().get());
            probes.push_back(key);
        }
    }
    probes.push_back(61);

    DMSceneTable<unsigned int, int> table;
    std::map<int, const std::map<unsigned int, int*>*> held;
    table.Enter(6, static_cast<const std::map<unsigned int, int*>*>(nullptr));
    for (int step = 0; step < 100; ++step)
    {
        const int iTile = 1 + static_cast<int>(random() % 5);
        Toggle(table, held, maps, iTile);
        ASSERT_TRUE(SameAs(table, Rebuilt(held), probes)) << "after step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, DMSceneTableTest,
                         ::testing::Values(TableCase{1u, 0}, TableCase{2u, 10}, TableCase{3u, 50}, TableCase{4u, 100}));

}  // namespace
