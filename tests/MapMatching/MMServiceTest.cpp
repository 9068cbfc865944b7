#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Common/CMObservable.h"
#include "Common/CMPath.h"
#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "Common/log/CMLog.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "tests/MapMatching/MMTestMap.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OutputCapture.h"

using mmtest::GeodesicDirect;
using mmtest::LinkMiddle;
using mmtest::Position;

namespace {

// Counts the results it hears and keeps the last one.
class CountingObserver : public CMObserver
{
public:
    void Update(CMObservable* pObservable, void* pRecord) override
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        m_iType = pObservable->GetType();
        m_stLast = *static_cast<_MM_MAP_MATCHING_RESULT*>(pRecord);
        ++m_nCalls;
    }
    int Calls() const { return m_nCalls.load(); }
    int Type()
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_iType;
    }
    _MM_MAP_MATCHING_RESULT Last()
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_stLast;
    }

private:
    std::mutex m_mtx;
    std::atomic<int> m_nCalls{0};
    int m_iType = 0;
    _MM_MAP_MATCHING_RESULT m_stLast;
};

// A publisher of another module, for observer input.
class Publisher : public CMObservable
{
public:
    explicit Publisher(int iType) { m_nType = iType; }
};

bool WaitFor(const std::function<bool()>& done, int iTimeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class MMServiceTest : public mmtest::MatchingMap
{
protected:
    static void SetUpTestSuite()
    {
        mmtest::MatchingMap::SetUpTestSuite();
        s_map->Dir().WriteFile("config/mmconfig.ini",
                               "# test settings\nMapSceneViewportWidth = 3000\nMapSceneViewportHeight = 2000\n");
        ASSERT_EQ(DM_Initialize(), 0);
    }
    static void TearDownTestSuite()
    {
        DM_Destroy();
        mmtest::MatchingMap::TearDownTestSuite();
    }
    void SetUp() override
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(MM_Initialize(), 0);
        MM_SubscribeMMResult(&m_observer);
    }
    void TearDown() override
    {
        EXPECT_EQ(MM_Destroy(), 0);
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
    }

    // A position 4 m east of the street CD, heading north.
    static _MM_VEHICLE_POSITION NearCD()
    {
        return Position(GeodesicDirect({{LinkMiddle(Key("CD")), 90, 4.0}}).at(0), 0);
    }

    // Hands the position in and waits until the counting observer has heard
    // iCalls results in all.
    bool HandIn(const _MM_VEHICLE_POSITION& position, int iCalls)
    {
        testsupport::OutputCapture quiet;
        MM_SetVehiclePosition(&position);
        return WaitFor([&] { return m_observer.Calls() == iCalls; });
    }

    CountingObserver m_observer;
};

TEST_F(MMServiceTest, OneCyclePublishesAndIdleCyclesDoNot)
{
    EXPECT_EQ(GetMMConfig()->GetMapSceneViewportWidth(), 3000u);
    EXPECT_EQ(GetMMConfig()->GetMapSceneViewportHeight(), 2000u);
    const _MM_VEHICLE_POSITION position = NearCD();
    {
        testsupport::OutputCapture quiet;
        EXPECT_EQ(MM_SetVehiclePosition(&position), 0);
        ASSERT_TRUE(WaitFor([&] { return m_observer.Calls() == 1; }));
    }
    EXPECT_EQ(m_observer.Type(), CM_OBSERVABLE_MM_RESULT);
    const _MM_MAP_MATCHING_RESULT last = m_observer.Last();
    EXPECT_TRUE(last.m_bValid);
    EXPECT_EQ(last.m_stLinkKey, Key("CD"));
    EXPECT_EQ(MM_GetVehiclePosition().m_stPoint, last.m_stMatchedPoint);
    EXPECT_EQ(MM_GetOriGpsPosition().m_stOriPoint, position.m_stOriPoint);

    // Ten idle cycles of the worker (100 ms each).
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(m_observer.Calls(), 1);
}

TEST_F(MMServiceTest, OneShotWithoutHeadingLeavesTheWorkerSceneAlone)
{
    MMMapMatching* pMatcher = GetSingleton4MapMatching();
    const _MM_VEHICLE_POSITION position = NearCD();
    ASSERT_TRUE(HandIn(position, 1));
    // The worker is idle now; its scene stays where the cycle left it.
    const DMMapScene::TileStubMap tiles = pMatcher->GetMapScene()->GetTiles();
    const CMRect box = pMatcher->GetMapScene()->GetBox();
    const CMPoint elsewhere = GeodesicDirect({{LinkMiddle(Key("BA")), 0, 3.0}}).at(0);
    _MM_MAP_MATCHING_RESULT result;
    {
        testsupport::OutputCapture quiet;
        result = MM_MapMatching(elsewhere, 361, 13, false);
    }
    EXPECT_TRUE(result.m_bValid);
    EXPECT_EQ(result.m_stLinkKey, Key("BA"));
    EXPECT_EQ(result.m_iModel, MM_MODEL_SEARCH);
    EXPECT_TRUE(pMatcher->GetMapScene()->GetTiles() == tiles);
    EXPECT_TRUE(pMatcher->GetMapScene()->GetBox() == box);
    EXPECT_FALSE(MM_GetSelectPointState());
    EXPECT_EQ(MM_GetSelectMMResult().m_stLinkKey, Key("BA"));
    EXPECT_EQ(m_observer.Calls(), 1) << "one-shot matches publish nothing";
}

TEST_F(MMServiceTest, SelectPointModeAndTestMatch)
{
    const CMPoint onBA = GeodesicDirect({{LinkMiddle(Key("BA")), 0, 3.0}}).at(0);
    _MM_MAP_MATCHING_RESULT result;
    {
        testsupport::OutputCapture quiet;
        result = MM_MapMatching(onBA, 90, 13, true);
    }
    ASSERT_TRUE(result.m_bValid);
    EXPECT_TRUE(MM_GetSelectPointState());
    EXPECT_EQ(MM_GetVehiclePosition().m_stPoint, result.m_stMatchedPoint);

    // A select match that finds nothing: the empty matched point.
    {
        testsupport::OutputCapture quiet;
        result = MM_MapMatching(CMPoint(116.2, 39.8), 90, 13, true);
    }
    EXPECT_FALSE(result.m_bValid);
    EXPECT_FALSE(result.m_stLinkKey.IsInit());
    EXPECT_EQ(MM_GetVehiclePosition().m_stPoint, CMPoint());

    MM_SetVehiclePosition(nullptr);
    EXPECT_FALSE(MM_GetSelectPointState()) << "a position hand-over, even null, ends select-point mode";

    // The test match (second scene, 50 m box, 20 m admission) stores nothing.
    const CMPoint near = GeodesicDirect({{LinkMiddle(Key("BA")), 0, 15.0}}).at(0);
    {
        testsupport::OutputCapture quiet;
        result = MM_MapMatchingTest(near, 361, 13);
    }
    EXPECT_TRUE(result.m_bValid);
    EXPECT_EQ(result.m_stLinkKey, Key("BA"));
    EXPECT_FALSE(MM_GetSelectMMResult().m_bValid) << "the last one-shot result stands";
    EXPECT_EQ(MM_GetVehiclePosition().m_stPoint, CMPoint());
}

TEST_F(MMServiceTest, BadInputIsIgnored)
{
    MMMapMatching* pMatcher = GetSingleton4MapMatching();
    const _MM_VEHICLE_POSITION position = NearCD();
    ASSERT_TRUE(HandIn(position, 1));
    Publisher positions(CM_OBSERVABLE_VEHICLE_POSITION);
    Publisher routes(CM_OBSERVABLE_RC_RESULT);
    Publisher unknown(9);
    pMatcher->Update(nullptr, const_cast<_MM_VEHICLE_POSITION*>(&position));
    pMatcher->Update(&positions, nullptr);
    pMatcher->Update(&routes, nullptr);
    pMatcher->Update(&unknown, const_cast<_MM_VEHICLE_POSITION*>(&position));
    EXPECT_EQ(MM_SetRCResult(nullptr), 0);
    // A position off the map and one outside the coordinate box.
    for (const CMPoint& point : {CMPoint(116.2, 39.8), CMPoint(1.0, 2.0)})
    {
        const _MM_VEHICLE_POSITION bad = Position(point, 0);
        testsupport::OutputCapture quiet;
        MM_SetVehiclePosition(&bad);
        ASSERT_TRUE(WaitFor([&] { return MM_GetVehiclePosition().m_stPoint == point; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(m_observer.Calls(), 1);
    EXPECT_EQ(m_observer.Last().m_stLinkKey, Key("CD"));
    EXPECT_EQ(pMatcher->GetCurResult().m_stLinkKey, Key("CD")) << "the last result stands";

    // Back on the road, then a probable path and an empty route: each new
    // route alone re-matches the working position (its matched point).
    ASSERT_TRUE(HandIn(position, 2));
    RC_ROUT_CALCULATION_RESULT route;
    route.m_vecResult.push_back(new RCResult());
    route.m_vecResult.back()->m_vecLink.push_back(new RCResultLink());
    route.m_vecResult.back()->m_vecLink.back()->m_stKey = RC_LINK_KEY(Key("CD"), true);
    Publisher mpp(CM_OBSERVABLE_MPP_RESULT);
    {
        testsupport::OutputCapture quiet;
        pMatcher->Update(&mpp, &route);
        route.clear();  // the matcher holds a copy of its own
        ASSERT_TRUE(WaitFor([&] { return m_observer.Calls() == 3; }));
        RC_ROUT_CALCULATION_RESULT empty;
        pMatcher->Update(&routes, &empty);
        ASSERT_TRUE(WaitFor([&] { return m_observer.Calls() == 4; }));
    }
    EXPECT_EQ(m_observer.Last().m_stLinkKey, Key("CD"));
}

// A planned route stays until the route service replaces or deletes it:
// the most probable path module's empty deletion notice (sent once a route
// is planned) and a prediction finishing after the plan bring no new route
// (no re-match); once the route service has deleted its route, a path is
// taken again.
TEST_F(MMServiceTest, APlannedRouteStaysWhenTheMostProbablePathComesOrGoes)
{
    MMMapMatching* pMatcher = GetSingleton4MapMatching();
    ASSERT_TRUE(HandIn(NearCD(), 1));
    RC_ROUT_CALCULATION_RESULT route;
    route.m_vecResult.push_back(new RCResult());
    route.m_vecResult.back()->m_vecLink.push_back(new RCResultLink());
    route.m_vecResult.back()->m_vecLink.back()->m_stKey = RC_LINK_KEY(Key("CD"), true);
    RC_ROUT_CALCULATION_RESULT empty;
    Publisher routes(CM_OBSERVABLE_RC_RESULT);
    Publisher mpp(CM_OBSERVABLE_MPP_RESULT);
    testsupport::OutputCapture quiet;
    pMatcher->Update(&routes, &route);
    ASSERT_TRUE(WaitFor([&] { return m_observer.Calls() == 2; }));
    pMatcher->Update(&mpp, &empty);
    pMatcher->Update(&mpp, &route);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(m_observer.Calls(), 2) << "the planned route is held";

    pMatcher->Update(&routes, &empty);
    ASSERT_TRUE(WaitFor([&] { return m_observer.Calls() == 3; }));
    pMatcher->Update(&mpp, &route);
    EXPECT_TRUE(WaitFor([&] { return m_observer.Calls() == 4; })) << "a path once no route is planned";
    route.clear();
}

// An observer that asks the matcher from another thread inside its Update:
// it would wait for ever if the matcher held its matching lock while
// notifying.
class AskingObserver : public CMObserver
{
public:
    void Update(CMObservable*, void*) override
    {
        std::atomic<bool> bAnswered{false};
        std::thread asker([&] {
            MM_GetVehiclePosition();
            bAnswered = true;
        });
        m_bAnswered = WaitFor([&] { return bAnswered.load(); }, 3000);
        asker.join();
        m_bCalled = true;
    }
    std::atomic<bool> m_bCalled{false};
    std::atomic<bool> m_bAnswered{false};
};

TEST_F(MMServiceTest, ObserversAreCalledWithoutTheMatchingLock)
{
    AskingObserver asking;
    MM_SubscribeMMResult(&asking);
    const _MM_VEHICLE_POSITION position = NearCD();
    {
        testsupport::OutputCapture quiet;
        MM_SetVehiclePosition(&position);
        ASSERT_TRUE(WaitFor([&] { return asking.m_bCalled.load(); }, 10000));
    }
    EXPECT_TRUE(asking.m_bAnswered.load());
    GetSingleton4MapMatching()->Detach(&asking);
}

// The engine stops the common pool (joining every worker) before it
// destroys the matcher; the matcher then leaves the pool's threads alone.
TEST_F(MMServiceTest, DestroyAfterThePoolHasClosed)
{
    const _MM_VEHICLE_POSITION position = NearCD();
    ASSERT_TRUE(HandIn(position, 1));
    CMSingleton<CMThreadPool>::DestroySingletonInstance();
    EXPECT_EQ(MM_Destroy(), 0);
}

TEST(MMServiceConfigTest, MissingSettingsFileGivesOneErrorAndDefaults)
{
    testsupport::TempDir dir;
    SetExePath(dir.Path().c_str());
    testsupport::LogCapture log(GetSubLogger("MM"));
    {
        MMMapMatching matcher;
        EXPECT_EQ(matcher.Initialize(false), 0);
        EXPECT_EQ(log.Messages().size(), 1u) << log.Joined();
        EXPECT_EQ(matcher.GetConfig()->GetMapSceneViewportWidth(), 0u);
        EXPECT_NE(matcher.GetMapScene(), nullptr);
        EXPECT_NE(matcher.GetMapScene2(), nullptr);
        EXPECT_EQ(matcher.Initialize(false), -1) << "once only";
    }
    DM_Destroy();
}

}  // namespace
