/*
 * Checks how stubs share one tile through a reference count. A stub built from a tile pointer
 * starts the count, a stub built from another stub joins it, and the getters pass through to the
 * tile. Null pointers of either kind must give a stub that answers with null, 0 or empty results.
 */
#include "MapEngine/METileStub.h"

#include <gtest/gtest.h>

#include "Common/CMTile.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSTileImpl.h"

namespace {

// 557467258 is a level-13 tile around 116.3 E, 39.9 N.
const int kStubTile = 557467258;

TEST(METileStubTest, NewStubHoldsItsTileAlone)
{
    // The test never deletes the tile: the stub is its sole holder and deletes it on leaving the
    // scope.
    METile* pTile = new METile(kStubTile);
    METileStub stub(pTile);
    EXPECT_EQ(stub.GetMeTile(), pTile);
    EXPECT_EQ(stub.GetTileImpl(), pTile);
    EXPECT_EQ(stub.GetNdsTile(), pTile->GetTileImpl());
    EXPECT_EQ(stub.GetKey(), kStubTile);
    EXPECT_EQ(stub.GetBox().Left(), CMTile(kStubTile).GetBox().Left());
    EXPECT_EQ(stub.GetBox().Top(), CMTile(kStubTile).GetBox().Top());
    EXPECT_EQ(stub.GetReferenceCount(), 1u);
    EXPECT_EQ(stub.GetMapAppication(), MAP_APP_NONE);
    EXPECT_EQ(stub.GetMapScene(), nullptr);
    EXPECT_TRUE(stub.Empty());
    EXPECT_TRUE(stub.NdsEmpty());
    EXPECT_TRUE(stub.GetLinks().empty());
    EXPECT_EQ(stub.FindLink(GeoLineKey(kStubTile, 0, 0)), nullptr);
}

TEST(METileStubTest, CopiesShareTheTileUntilTheLastGoes)
{
    METileStub* pFirst = new METileStub(new METile(kStubTile));
    pFirst->SetMapAppication(MAP_APP_MM);
    METileStub* pSecond = new METileStub(pFirst);
    // Copying a copy joins the same count as copying the first stub, so 1 + 1 + 1 gives 3.
    METileStub* pThird = new METileStub(pSecond);
    EXPECT_EQ(pThird->GetMeTile(), pFirst->GetMeTile());
    EXPECT_EQ(pFirst->GetReferenceCount(), 3u);
    // A copy starts without application and scene.
    EXPECT_EQ(pSecond->GetMapAppication(), MAP_APP_NONE);

    // The stub that brought the tile goes first, so the tile must not depend on it: 3 - 2 leaves
    // 1.
    delete pFirst;
    delete pThird;
    EXPECT_EQ(pSecond->GetReferenceCount(), 1u);
    EXPECT_EQ(pSecond->GetKey(), kStubTile);
    EXPECT_EQ(pSecond->GetNdsTile()->GetKey(), kStubTile);
    delete pSecond;  // deletes the tile and its container (the leak check sees it)
}

TEST(METileStubTest, StubWithoutTileAnswersEmpty)
{
    // The casts choose between the two pointer constructors; a bare nullptr would fit both.
    METileStub none(static_cast<METile*>(nullptr));
    METileStub copy(static_cast<METileStub*>(nullptr));
    for (const METileStub* pStub : {&none, &copy})
    {
        EXPECT_EQ(pStub->GetMeTile(), nullptr);
        EXPECT_EQ(pStub->GetNdsTile(), nullptr);
        EXPECT_EQ(pStub->GetKey(), 0);
        EXPECT_TRUE(pStub->Empty());
        EXPECT_TRUE(pStub->NdsEmpty());
        EXPECT_TRUE(pStub->GetNodes().empty());
        EXPECT_EQ(pStub->FindNode(ME_NODE_KEY()), nullptr);
    }
}

}  // namespace
