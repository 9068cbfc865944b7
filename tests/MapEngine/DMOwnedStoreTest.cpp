#include "MapModel/DMOwnedStore.h"

#include <gtest/gtest.h>

#include <memory>

#include "MapModel/DMAttribute.h"
#include "MapModel/DMAttributeLists.h"
#include "MapModel/MEMapKey.h"

namespace {

// A record that counts its live instances, so the tests see what got deleted.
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
    explicit Curvature(int v) : value(v)
    {
        SetATC(CURVATURE);
        ++live;
    }
    ~Curvature() override { --live; }
    int value;
    static int live;
};
int Curvature::live = 0;

class DMOwnedStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Counted::live = 0;
        Curvature::live = 0;
    }
};

TEST_F(DMOwnedStoreTest, ARefusedRecordIsFreedByTheStoreAndTheKeptOneStaysReadable)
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

TEST_F(DMOwnedStoreTest, EraseAndFreeDeleteTheRecords)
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

TEST_F(DMOwnedStoreTest, AttributeListsOwnTheirRecordsAndCanOutliveTheirLists)
{
    {
        DMAttributeLists<int> lists;
        Curvature* pA = lists.Append(1, std::make_unique<Curvature>(10));
        Curvature* pB = lists.Append(1, std::make_unique<Curvature>(11));
        lists.Append(2, std::make_unique<Curvature>(20));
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
        EXPECT_EQ(11, pB->value);

        lists.Append(4, std::make_unique<Curvature>(40));
        lists.Free();
        EXPECT_EQ(0, Curvature::live);
        lists.Append(5, std::make_unique<Curvature>(50));
    }
    EXPECT_EQ(0, Curvature::live);
}

}  // namespace
