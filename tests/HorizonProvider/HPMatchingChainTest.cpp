// The provider on a real map: fed by the real matcher, and looking links up
// in its scene.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/HPHorizonProvider.h"
#include "HorizonProvider/HPInterface.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMInterface.h"
#include "tests/HorizonProvider/HPMapSuite.h"
#include "tests/HorizonProvider/HPTestRecords.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/TestSupport.h"

namespace {

using hptest::SceneHolds;

// Street AB with two lanes (so the map has lane data) at 116.3 E, 39.9 N,
// and street CD eight level-13 tiles further east, outside a scene around AB.
class HPMatchingChainTest : public hptest::ProviderMapSuite<HPMatchingChainTest, 1>
{
public:
    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.Node("A", 0, 0, 0.2, 0.5).Node("B", 0, 0, 0.8, 0.5);
        // The second argument counts tiles to the east. The lookup test needs this gap: with C and
        // D near A, CD would be in the scene from the start and no move could be seen.
        b.Node("C", 8, 0, 0.2, 0.5).Node("D", 8, 0, 0.8, 0.5);
        b.Road("A-B").Road("C-D");
        // Both the DM_IsContainsHAD check and the v3 build expected after v2 hang on these lanes.
        b.Lanes("AB", 2);
    }

protected:
    // Runs also when an ASSERT has left a test early, so no pool thread lives on into the next
    // test.
    void TearDown() override { CMSingleton<CMThreadPool>::DestroySingletonInstance(); }

    static CMPoint At(const std::string& strNode, double dEastDeg = 0)
    {
        const testsupport::LonLat point = s_builder->PointOf(strNode);
        return CMPoint(point.dLon + dEastDeg, point.dLat);
    }
    static GeoLineKey Key(const std::string& strLink)
    {
        const LinkKey key = s_builder->LinkKeyOf(strLink);
        return GeoLineKey(key.m_iTileId, key.m_usIndex, 0);
    }
};

TEST_F(HPMatchingChainTest, MatcherResultsReachTheProviderWhichFollowsTheVehicle)
{
    ASSERT_TRUE(DM_IsContainsHAD());
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(MM_Initialize(), 0);
        ASSERT_EQ(HP_Initialize(), 0);
    }
    // Subscribed before a position is set, since a result published earlier would not reach the
    // provider.
    MM_SubscribeMMResult(HP_GetObserver4MMResult());
    HPHorizonProvider* pProvider = HP_GetObserver4MMResult();

    // A few metres off the middle of AB, driving east.
    const CMPoint a = At("A");
    const CMPoint b = At("B");
    _MM_VEHICLE_POSITION position;
    // AB runs due east, so the offset goes on the latitude: 0.00003 degrees is about 3.3 m north.
    position.m_stPoint = CMPoint((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2 + 0.00003);
    position.m_stOriPoint = position.m_stPoint;
    position.m_fHeading = 90;
    position.m_fSpeed = 10;
    {
        testsupport::OutputCapture quiet;
        MM_SetVehiclePosition(&position);
        // The pass runs on another thread, so the test polls the counter instead of reading it at
        // once.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return pProvider->GetPassTrace().ulActivePasses >= 1; }));
        CMSingleton<CMThreadPool>::DestroySingletonInstance();  // the engine stops the pool first
    }
    // Copied once the pool is gone, so no further pass can change the counts being compared.
    const HP_PASS_TRACE trace = pProvider->GetPassTrace();
    EXPECT_EQ(trace.ulActivePasses, 1u);
    // The point kept is the one fed in, still off the street, and not its projection onto AB.
    EXPECT_EQ(trace.stLastPoint, position.m_stPoint);
    // Version 1 on a map with lane data: ADASIS v2, then v3.
    EXPECT_EQ(trace.vecLastBuilds, std::vector<int>({2, 3}));
    EXPECT_TRUE(SceneHolds(pProvider->GetMapScene(), position.m_stPoint.getX(), position.m_stPoint.getY()));
    EXPECT_NE(pProvider->GetMapScene()->FindLink(Key("AB")), nullptr);
    EXPECT_EQ(HP_Destroy(), 0);
    EXPECT_EQ(MM_Destroy(), 0);
}

TEST_F(HPMatchingChainTest, FindLinkMovesTheSceneOnceThenGivesUp)
{
    std::unique_ptr<HPHorizonProvider> pProvider(new HPHorizonProvider());
    testsupport::OutputCapture quiet;
    ASSERT_EQ(pProvider->Initialize(false), 0);
    const _MM_MAP_MATCHING_RESULT here = hptest::MatchAt(At("A").getX(), At("A").getY());
    pProvider->UpdateMapMatchingResult(&here);
    // Run works on this thread, so the scene lies around A as soon as it returns; the lookups
    // below start from there.
    pProvider->Run();

    const RC_LINK_KEY ab(Key("AB"), true);
    const RC_LINK_KEY cd(Key("CD"), true);
    CMPoint c = At("C");
    EXPECT_EQ(pProvider->FindLink(ab, nullptr), pProvider->GetMapScene()->FindLink(Key("AB")));
    // The comparison above would also hold for two null pointers; this rules that out.
    EXPECT_NE(pProvider->FindLink(ab, nullptr), nullptr);
    EXPECT_EQ(pProvider->FindLink(cd, nullptr), nullptr);  // no point: no move
    EXPECT_TRUE(SceneHolds(pProvider->GetMapScene(), At("A").getX(), At("A").getY()));

    // Capture starts after the lookup of CD without a point, so the single message counted at the
    // end can only belong to the missing link.
    testsupport::LogCapture log(GetSubLogger("HP"));
    MELink* pCD = pProvider->FindLink(cd, &c);
    ASSERT_NE(pCD, nullptr);
    EXPECT_EQ(pCD->GetKey(), Key("CD"));
    EXPECT_TRUE(SceneHolds(pProvider->GetMapScene(), c.getX(), c.getY()));
    EXPECT_TRUE(log.Messages().empty()) << log.Joined();

    // Index 999 does not exist in CD's tile. The lookup still moves the scene from C to the given
    // point A before it returns null.
    const RC_LINK_KEY missing(GeoLineKey(Key("CD").m_iTileId, 999, 0), true);
    CMPoint a = At("A");
    EXPECT_EQ(pProvider->FindLink(missing, &a), nullptr);
    EXPECT_TRUE(SceneHolds(pProvider->GetMapScene(), a.getX(), a.getY()));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Joined().find("/999/"), std::string::npos) << log.Joined();
}

}  // namespace
