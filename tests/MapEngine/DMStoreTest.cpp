#include "MapEngine/DMRegionStore.h"
#include "MapModel/DMAttribute.h"
#include "MapModel/DMAttributeLists.h"
#include "MapModel/DMFlatMap.h"
#include "MapModel/DMInlineVector.h"
#include "MapModel/DMOwnedStore.h"
#include "MapModel/DMPooledStore.h"
#include "MapModel/DMStore.h"
#include "MapModel/MEMapKey.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// A value that counts its live instances, so the tests see what got deleted.
struct Counted
{
    explicit Counted(int v) : value(v) { ++live; }
    ~Counted() { --live; }
    int value;
    static int live;
};
int Counted::live = 0;

// An attribute record as the readers derive them.
struct Curvature : public DMAttribute
{
    Curvature() { SetATC(CURVATURE); ++live; }
    ~Curvature() override { --live; }
    static int live;
};
int Curvature::live = 0;

class DMStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Counted::live = 0;
        Curvature::live = 0;
    }
};

TEST_F(DMStoreTest, KeepsTheFirstValueUnderAKey)
{
    DMStore<GeoLineKey, Counted> store;
    Counted first(1), second(2);
    EXPECT_EQ(0, store.Insert(GeoLineKey(7, 1, 0), &first));
    EXPECT_EQ(0, store.Insert(GeoLineKey(7, 1, 0), &second));
    EXPECT_EQ(&first, store.Find(GeoLineKey(7, 1, 0)));
    EXPECT_EQ(nullptr, store.Find(GeoLineKey(7, 1, 1)));
    EXPECT_EQ(1u, store.GetData().size());
}

TEST_F(DMStoreTest, RemoveAndClearLeaveValuesAliveFreeDeletesThem)
{
    {
        DMStore<int, Counted> store;
        store.Insert(1, new Counted(1));
        store.Insert(2, new Counted(2));
        store.Insert(3, nullptr);  // a null value is skipped by Free

        EXPECT_EQ(-1, store.Remove(9));
        EXPECT_EQ(3u, store.GetData().size());

        Counted* pTwo = store.Find(2);
        EXPECT_EQ(0, store.Remove(2));
        EXPECT_EQ(nullptr, store.Find(2));
        EXPECT_EQ(2, pTwo->value);  // still usable
        EXPECT_EQ(2, Counted::live);
        delete pTwo;

        store.Free();
        EXPECT_EQ(0, Counted::live);
        EXPECT_TRUE(store.GetData().empty());

        Counted kept(5);
        store.Insert(5, &kept);
        store.Clear();
        EXPECT_TRUE(store.GetData().empty());
        EXPECT_EQ(1, Counted::live);
    }
    // Destroying a store never deletes its values.
    Counted outlives(6);
    {
        DMStore<int, Counted> store;
        store.Insert(6, &outlives);
    }
    EXPECT_EQ(6, outlives.value);
}

TEST_F(DMStoreTest, GetDataRangeInsertionKeepsPresentValues)
{
    Counted a(1), b(2), c(3);
    DMStore<int, Counted> tile;
    tile.Insert(1, &a);
    tile.Insert(2, &b);
    DMStore<int, Counted> scene;
    scene.Insert(2, &c);
    scene.GetData().insert(tile.GetData().begin(), tile.GetData().end());
    EXPECT_EQ(&a, scene.Find(1));
    EXPECT_EQ(&c, scene.Find(2));
}

TEST_F(DMStoreTest, AttributesByCodeAndVectorsThatDoNotOwn)
{
    DMStore<AttributeTypeCode, DMAttribute> attributes;
    attributes.Insert(CURVATURE, new Curvature());

    DMAttributeVector* pVector = new DMAttributeVector();
    EXPECT_EQ(VALIDITY_RANGE, pVector->GetATC());  // zero until set
    pVector->SetATC(SLOPE_ARRAY);
    Curvature element;
    pVector->push_back(&element);
    attributes.Insert(SLOPE_ARRAY, pVector);

    DMAttributeVectorT<Curvature>* pTyped = new DMAttributeVectorT<Curvature>();
    pTyped->SetATC(LANDMARK_SIGN);
    pTyped->push_back(&element);
    attributes.Insert(LANDMARK_SIGN, pTyped);

    EXPECT_EQ(CURVATURE, attributes.Find(CURVATURE)->GetATC());
    EXPECT_EQ(2000, ROAD_FIXED_ATTR);
    EXPECT_EQ(1074, LANDMARK_WALL);
    EXPECT_EQ(2, Curvature::live);
    // Free deletes through the base: the record and both vectors, not the element.
    attributes.Free();
    EXPECT_EQ(1, Curvature::live);
}

TEST_F(DMStoreTest, LevelStoreCreatesAndDropsTileStores)
{
    Counted a(1), b(2);
    DMLevelStore<int, Counted> level;
    EXPECT_EQ(13, level.GetLevel());
    EXPECT_TRUE(level.Empty());
    EXPECT_EQ(0, level.Insert(100, 100, &a));
    EXPECT_EQ(0, level.Insert(100, 101, &b));
    ASSERT_NE(nullptr, level.Find(100));
    EXPECT_EQ(100, level.Find(100)->GetKey());
    EXPECT_EQ(&b, level.Find(100, 101));
    EXPECT_EQ(nullptr, level.Find(100, 102));
    EXPECT_EQ(nullptr, level.Find(200, 100));

    EXPECT_EQ(-1, level.Remove(200, 100));
    EXPECT_EQ(0, level.Remove(100, 102));  // absent second key
    EXPECT_EQ(0, level.Remove(100, 100));
    EXPECT_NE(nullptr, level.Find(100));
    EXPECT_EQ(0, level.Remove(100, 101));  // last entry: the tile store goes
    EXPECT_EQ(nullptr, level.Find(100));
    EXPECT_TRUE(level.Empty());

    level.Insert(300, 300, &a);
    EXPECT_EQ(0, level.Remove(300));
    EXPECT_EQ(0, level.Remove(300));
    EXPECT_EQ(2, Counted::live);  // no value was deleted
}

TEST_F(DMStoreTest, RegionStoreReachesValuesByThreeKeys)
{
    Counted tile13(13), tile15(15);
    std::set<int>* pStubs = new std::set<int>{1, 2};
    {
        DMRegionStore<int, Counted> region;
        EXPECT_EQ(0, region.Insert(13, 557378045, 557378045, &tile13));
        EXPECT_EQ(0, region.Insert(15, -1819369509, -1819369509, &tile15));
        EXPECT_EQ(&tile13, region.Find(13, 557378045, 557378045));
        EXPECT_EQ(&tile15, region.Find(15, -1819369509, -1819369509));
        ASSERT_NE(nullptr, region.Find(15));
        EXPECT_EQ(15, region.Find(15)->GetLevel());
        EXPECT_EQ(nullptr, region.Find(13, 557378045, 1));  // missing second key
        EXPECT_EQ(nullptr, region.Find(14, 557378045, 557378045));

        EXPECT_EQ(-1, region.Remove(14, 1, 1));
        EXPECT_EQ(0, region.Remove(13, 557378045, 557378045));
        EXPECT_EQ(nullptr, region.Find(13));  // the level went with its only entry
        EXPECT_NE(nullptr, region.Find(15));
        EXPECT_EQ(0, region.Remove(12));
        // Destroyed while holding level 15: its stores go, the value stays.
    }
    EXPECT_EQ(2, Counted::live);

    DMRegionStore<int, std::set<int>> sets;
    sets.Insert(13, 7, 7, pStubs);
    EXPECT_EQ(2u, sets.Find(13, 7, 7)->size());
    EXPECT_EQ(0, sets.Remove(13));
    delete pStubs;
}

TEST_F(DMStoreTest, OwnedStoreFreesARefusedRecordAndTheKeptOneStaysReadable)
{
    {
        DMOwnedStore<GeoLineKey, Counted> store;
        const GeoLineKey key(7, 1, 0);
        Counted* pFirst = store.Insert(key, std::make_unique<Counted>(1));
        ASSERT_NE(nullptr, pFirst);
        // The same key again: the store keeps the first and deletes the
        // second at once (ASan would report a use of it, LSan a leak).
        EXPECT_EQ(nullptr, store.Insert(key, std::make_unique<Counted>(2)));
        EXPECT_EQ(1, Counted::live);
        EXPECT_EQ(pFirst, store.Find(key));
        EXPECT_EQ(1, store.Find(key)->value);
        EXPECT_EQ(1u, store.GetData().size());
        EXPECT_EQ(nullptr, store.Insert(GeoLineKey(7, 2, 0), nullptr));
        EXPECT_EQ(nullptr, store.Find(GeoLineKey(7, 2, 0)));
        EXPECT_EQ(1u, store.GetData().size());
    }
    // The store deletes what it kept when it goes.
    EXPECT_EQ(0, Counted::live);
}

TEST_F(DMStoreTest, OwnedStoreKeepAnswersWithTheRecordItKeeps)
{
    DMOwnedStore<GeoLineKey, Counted> store;
    const GeoLineKey key(7, 1, 0);
    auto pNew = std::make_unique<Counted>(1);
    Counted* pFirst = pNew.get();
    EXPECT_EQ(pFirst, store.Keep(key, std::move(pNew)));
    // A second record under the key is deleted; the answer is the first.
    EXPECT_EQ(pFirst, store.Keep(key, std::make_unique<Counted>(2)));
    EXPECT_EQ(1, Counted::live);
    EXPECT_EQ(nullptr, store.Keep(GeoLineKey(7, 2, 0), nullptr));
    EXPECT_EQ(1u, store.GetData().size());
}

TEST_F(DMStoreTest, OwnedStoreEraseAndFreeDeleteTheRecords)
{
    DMOwnedStore<int, Counted> store;
    for (int i = 1; i <= 3; ++i)
        ASSERT_NE(nullptr, store.Insert(i, std::make_unique<Counted>(i)));
    EXPECT_EQ(-1, store.Erase(9));
    EXPECT_EQ(0, store.Erase(2));
    EXPECT_EQ(nullptr, store.Find(2));
    EXPECT_EQ(2, Counted::live);
    EXPECT_EQ(3, store.Find(3)->value);
    store.Free();
    EXPECT_EQ(0, Counted::live);
    EXPECT_TRUE(store.Empty());
    // A freed key takes a new record.
    ASSERT_NE(nullptr, store.Insert(2, std::make_unique<Counted>(20)));
    EXPECT_EQ(20, store.Find(2)->value);
}

TEST_F(DMStoreTest, AttributeListsOwnTheirRecordsAndCanOutliveTheirLists)
{
    {
        DMAttributeLists<int> lists;
        Curvature* pA = lists.Append(1, std::make_unique<Curvature>());
        Curvature* pB = lists.Append(1, std::make_unique<Curvature>());
        lists.Append(2, std::make_unique<Curvature>());
        EXPECT_EQ(nullptr, lists.Append(3, std::unique_ptr<Curvature>()));
        ASSERT_EQ(2u, lists.GetData().size());
        ASSERT_EQ(2u, lists.Find(1)->size());
        EXPECT_EQ(pA, (*lists.Find(1))[0]);
        EXPECT_EQ(pB, (*lists.Find(1))[1]);
        EXPECT_EQ(nullptr, lists.Find(3));
        EXPECT_EQ(3, Curvature::live);

        // The lists go; records handed to readers stay readable.
        lists.ClearLists();
        EXPECT_TRUE(lists.GetData().empty());
        EXPECT_EQ(3, Curvature::live);
        EXPECT_EQ(CURVATURE, pB->GetATC());

        lists.Append(4, std::make_unique<Curvature>());
        lists.Free();
        EXPECT_EQ(0, Curvature::live);
        lists.Append(5, std::make_unique<Curvature>());
    }
    EXPECT_EQ(0, Curvature::live);
}

// The sorted vector (of the storage FlatMap uses) answers as std::map does,
// for keys in ascending order (the readers' case), descending, and mixed
// with repeats; the first value under a key stays.
template <class FlatMap>
void ExpectFlatMapAnswersAsAnOrderedMap()
{
    typedef std::vector<std::pair<GeoLineKey, int>> Pairs;
    const std::vector<Pairs> cases = {
        {{GeoLineKey(7, 1, 0), 1}, {GeoLineKey(7, 1, 1), 2}, {GeoLineKey(7, 2, 0), 3}, {GeoLineKey(8, 0, 0), 4}},
        {{GeoLineKey(8, 0, 0), 1}, {GeoLineKey(7, 2, 0), 2}, {GeoLineKey(7, 1, 1), 3}, {GeoLineKey(7, 1, 0), 4}},
        {{GeoLineKey(7, 2, 0), 1}, {GeoLineKey(7, 1, 0), 2}, {GeoLineKey(7, 2, 0), 3}, {GeoLineKey(9, 0, 0), 4},
         {GeoLineKey(7, 1, 0), 5}, {GeoLineKey(7, 1, 5), 6}},
    };
    const std::vector<GeoLineKey> probes = {GeoLineKey(6, 0, 0), GeoLineKey(7, 1, 0), GeoLineKey(7, 1, 3),
                                            GeoLineKey(7, 2, 0), GeoLineKey(9, 0, 0), GeoLineKey(10, 0, 0)};
    for (std::size_t c = 0; c < cases.size(); ++c)
    {
        SCOPED_TRACE(c);
        FlatMap flat;
        std::map<GeoLineKey, int> oracle;
        for (const auto& pair : cases[c])
        {
            const auto it = flat.emplace_hint(flat.end(), pair.first, pair.second);
            EXPECT_EQ(oracle.emplace(pair.first, pair.second).first->second, it->second);
        }
        ASSERT_EQ(oracle.size(), flat.size());
        EXPECT_TRUE(std::equal(oracle.begin(), oracle.end(), flat.begin(), [](const auto& a, const auto& b) {
            return !(a.first < b.first) && !(b.first < a.first) && a.second == b.second;
        }));
        for (const GeoLineKey& key : probes)
        {
            EXPECT_EQ(oracle.count(key), flat.count(key));
            EXPECT_EQ(std::distance(oracle.begin(), oracle.lower_bound(key)),
                      std::distance(flat.begin(), flat.lower_bound(key)));
            EXPECT_EQ(std::distance(oracle.begin(), oracle.upper_bound(key)),
                      std::distance(flat.begin(), flat.upper_bound(key)));
            // The searches that start at a position answer the same from
            // every position, right, early, late or past the end.
            for (std::size_t pos = 0; pos <= flat.size() + 1; ++pos)
            {
                SCOPED_TRACE(pos);
                EXPECT_EQ(flat.find(key), flat.find_at(key, pos));
                EXPECT_EQ(std::distance(oracle.begin(), oracle.lower_bound(key)),
                          std::distance(flat.begin(), flat.lower_bound_from(key, pos)));
            }
        }
        // A range inserted later keeps what the map holds.
        FlatMap merged = {{GeoLineKey(7, 1, 0), 100}};
        std::map<GeoLineKey, int> mergedOracle = {{GeoLineKey(7, 1, 0), 100}};
        merged.insert(flat.begin(), flat.end());
        mergedOracle.insert(oracle.begin(), oracle.end());
        ASSERT_EQ(mergedOracle.size(), merged.size());
        for (const auto& entry : mergedOracle)
            EXPECT_EQ(entry.second, merged.at(entry.first));
    }
}

TEST_F(DMStoreTest, FlatMapAnswersAsAnOrderedMap)
{
    ExpectFlatMapAnswersAsAnOrderedMap<DMFlatMap<GeoLineKey, int>>();
    // The same over entries held inside the map, the first two there.
    ExpectFlatMapAnswersAsAnOrderedMap<
        DMFlatMap<GeoLineKey, int, DMInlineVector<std::pair<GeoLineKey, int>, 2>>>();
    DMFlatMap<int, int> flat = {{1, 1}, {2, 2}};
    EXPECT_EQ(1u, flat.erase(1));
    EXPECT_EQ(0u, flat.erase(1));
    EXPECT_THROW(flat.at(1), std::out_of_range);
    EXPECT_EQ(2, flat.at(2));
}

// The vector that holds its first elements inside itself keeps the same
// elements as std::vector through insertions and erasures on both sides of
// its inside room, copies, swaps and shrinking back inside.
TEST_F(DMStoreTest, InlineVectorKeepsTheElementsOfAStdVector)
{
    typedef std::pair<int, int*> Entry;
    typedef DMInlineVector<Entry, 2> Inline;
    int targets[8] = {};
    const auto entry = [&targets](int i) { return Entry(i, &targets[i % 8]); };
    const auto same = [](const Inline& v, const std::vector<Entry>& oracle) {
        return v.size() == oracle.size() && std::equal(oracle.begin(), oracle.end(), v.begin());
    };
    // Each case: insertion positions (from the front; past the end appends),
    // then erasures (positions) while more than the case's floor remain.
    struct Case
    {
        std::vector<std::size_t> inserts;
        std::vector<std::size_t> erases;
    };
    const std::vector<Case> cases = {
        {{0}, {0}},
        {{0, 9}, {1, 0}},
        {{9, 9, 9, 9, 9}, {0, 3, 1}},
        {{0, 0, 0, 1, 2, 9, 3}, {6, 0, 2, 0, 0}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c)
    {
        SCOPED_TRACE(c);
        Inline v;
        std::vector<Entry> oracle;
        int next = 0;
        for (std::size_t pos : cases[c].inserts)
        {
            const std::size_t at = std::min(pos, oracle.size());
            const Entry e = entry(next++);
            EXPECT_EQ(e, *v.emplace(v.begin() + at, e.first, e.second));
            oracle.insert(oracle.begin() + static_cast<std::ptrdiff_t>(at), e);
            ASSERT_TRUE(same(v, oracle));
        }
        const Inline copy(v);
        Inline assigned;
        assigned.push_back(entry(7));
        assigned = v;
        for (std::size_t pos : cases[c].erases)
        {
            v.erase(v.begin() + pos);
            oracle.erase(oracle.begin() + static_cast<std::ptrdiff_t>(pos));
            ASSERT_TRUE(same(v, oracle));
            v.shrink_to_fit();
            ASSERT_TRUE(same(v, oracle));
        }
        // The copies kept what the vector held before the erasures.
        EXPECT_TRUE(copy == assigned);
        EXPECT_EQ(cases[c].inserts.size(), copy.size());
        Inline other(copy);
        other.swap(v);
        EXPECT_TRUE(same(other, oracle));
        EXPECT_TRUE(v == copy);
        v.emplace_back(v.back());
        EXPECT_EQ(copy.size() + 1, v.size());
        EXPECT_EQ(copy.back(), v.back());
        v.clear();
        EXPECT_TRUE(v.empty());
    }
}

// A record a pooled store holds, default-constructible as the pool needs.
struct Pooled
{
    Pooled() { ++live; }
    ~Pooled() { --live; }
    int value = 0;
    static int live;
};
int Pooled::live = 0;

TEST_F(DMStoreTest, PooledStoreKeepsRecordsInPlaceAndTheFirstUnderAKey)
{
    Pooled::live = 0;
    {
        DMPooledStore<GeoLineKey, Pooled> store;
        store.Reserve(2);
        std::vector<Pooled*> made;
        // More records than reserved, in descending key order: new blocks,
        // and every record stays where it was made.
        for (int i = 40; i > 0; --i)
        {
            Pooled* pRecord = store.Make(GeoLineKey(5, static_cast<unsigned short>(i), 0));
            ASSERT_NE(nullptr, pRecord);
            pRecord->value = i;
            made.push_back(pRecord);
        }
        EXPECT_EQ(nullptr, store.Make(GeoLineKey(5, 7, 0)));
        for (Pooled* pRecord : made)
            EXPECT_EQ(pRecord, store.Find(GeoLineKey(5, static_cast<unsigned short>(pRecord->value), 0)));
        EXPECT_EQ(1, store.GetData().begin()->second->value);

        // A record handed in: refused (and deleted) under a held key, kept
        // under a free one.
        const int before = Pooled::live;
        EXPECT_EQ(nullptr, store.Insert(GeoLineKey(5, 3, 0), std::make_unique<Pooled>()));
        EXPECT_EQ(before, Pooled::live);
        EXPECT_EQ(made[37], store.Keep(GeoLineKey(5, 3, 0), std::make_unique<Pooled>()));
        Pooled* pHanded = store.Insert(GeoLineKey(6, 0, 0), std::make_unique<Pooled>());
        ASSERT_NE(nullptr, pHanded);
        EXPECT_EQ(pHanded, store.Find(GeoLineKey(6, 0, 0)));
        EXPECT_EQ(nullptr, store.Insert(GeoLineKey(6, 1, 0), std::unique_ptr<Pooled>()));

        store.Free();
        EXPECT_TRUE(store.Empty());
        EXPECT_EQ(0, Pooled::live);
        EXPECT_NE(nullptr, store.Make(GeoLineKey(5, 1, 0)));
    }
    EXPECT_EQ(0, Pooled::live);
}

}  // namespace
