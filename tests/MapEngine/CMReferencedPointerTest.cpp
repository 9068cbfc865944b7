/*
 * Tests shared ownership by reference count: the bare counting block first, then the holders that
 * share one and delete the object when the last of them goes. A referent that counts its own
 * destructions shows when deletion happens, and a real tile with its container shows the same for
 * the type the map engine shares.
 */
#include "MapEngine/CMReferencedPointer.h"

#include <gtest/gtest.h>

#include <memory>

#include "MapEngine/METile.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/RoadMapBuilder.h"

namespace {

// Counts its own destructions.
struct CountedReferent
{
    explicit CountedReferent(int* pDeaths) : m_pDeaths(pDeaths) {}
    ~CountedReferent() { ++*m_pDeaths; }
    int* m_pDeaths;
};

TEST(CMReferencedTest, RefAndUnrefReturnTheNewCount)
{
    // Declared before the object, whose destructor still writes to it at the end of the scope.
    int deaths = 0;
    CountedReferent object(&deaths);
    CMReferenced<CountedReferent> block(&object);
    EXPECT_EQ(block.GetReferencedObject(), &object);
    // The block starts at 1 for its creator, so the first ref gives 2.
    EXPECT_EQ(block.ref(), 2u);
    EXPECT_EQ(block.ref(), 3u);
    EXPECT_EQ(block.unref(), 2u);
    EXPECT_EQ(block.unref(), 1u);
    EXPECT_EQ(block.unref(), 0u);
    // The block never deletes its object.
    EXPECT_EQ(deaths, 0);
}

TEST(CMReferencedPointerTest, TheLastOfThreeHoldersDeletesTheObject)
{
    int deaths = 0;
    CountedReferent* object = new CountedReferent(&deaths);
    auto first = std::make_unique<CMReferencedPointer<CountedReferent>>(object);
    auto second = std::make_unique<CMReferencedPointer<CountedReferent>>(*first);
    // Copied from a copy, yet it must join the same count as the first holder.
    auto third = std::make_unique<CMReferencedPointer<CountedReferent>>(*second);
    EXPECT_EQ(third->GetReferencedObject(), object);

    // The holders go in the order first, third, second, so neither the original holder nor the
    // newest copy decides the object's lifetime.
    first.reset();
    EXPECT_EQ(deaths, 0);
    third.reset();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(second->GetReferencedObject(), object);
    second.reset();
    EXPECT_EQ(deaths, 1);
}

TEST(CMReferencedPointerTest, HolderOfNothingIsHarmless)
{
    // Both destructors run at the end of the scope and must cope with the null object.
    CMReferencedPointer<CountedReferent> empty(nullptr);
    CMReferencedPointer<CountedReferent> copy(empty);
    EXPECT_EQ(copy.GetReferencedObject(), nullptr);
}

TEST(CMReferencedPointerTest, TileSharedByThreeStubsLivesUntilTheThird)
{
    const int tileId = testsupport::GridTileId(2, 3);
    auto first = std::make_unique<CMReferencedPointer<METile>>(new METile(tileId));
    // Plain pointers that own nothing; they may be used only while one of the holders lives.
    METile* tile = first->GetReferencedObject();
    NDSTileImpl* impl = tile->GetTileImpl();
    ASSERT_NE(impl, nullptr);
    impl->SetRawData4RoutingTile(nds::routing::main::RoutingTile());
    impl->Parse(MAP_APP_MM);
    auto second = std::make_unique<CMReferencedPointer<METile>>(*first);
    auto third = std::make_unique<CMReferencedPointer<METile>>(*first);

    first.reset();
    second.reset();
    // Still alive, container included (a use after free would stop here).
    EXPECT_EQ(third->GetReferencedObject(), tile);
    EXPECT_EQ(tile->GetKey(), tileId);
    EXPECT_EQ(tile->GetTileImpl(), impl);
    EXPECT_EQ(impl->GetKey(), tileId);
    // One bit per application, so exactly the one Parse call above is recorded.
    EXPECT_EQ(impl->GetParsedApplications(), 1u << MAP_APP_MM);
    // The third holder deletes the tile and its container (the leak checker
    // of the sanitizer build reports either left behind).
    third.reset();
}

}  // namespace
