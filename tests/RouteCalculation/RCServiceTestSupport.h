#pragma once

#include <gtest/gtest.h>

#include <mutex>

#include "Common/CMObservable.h"
#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCResult.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"

namespace rctest {

// Keeps a clone of the last route the service published.
class LastRoute : public CMObserver
{
public:
    ~LastRoute() override { m_stRoute.clear(); }
    void Update(CMObservable* pObservable, void* pRecord) override
    {
        if (pObservable == nullptr || pObservable->GetType() != CM_OBSERVABLE_RC_RESULT || pRecord == nullptr)
            return;
        std::lock_guard<std::mutex> guard(m_mtx);
        m_stRoute.AssignClone(*static_cast<const RC_ROUT_CALCULATION_RESULT*>(pRecord));
        ++m_nPublished;
    }
    RC_ROUT_CALCULATION_RESULT m_stRoute;
    int m_nPublished = 0;
    std::mutex m_mtx;
};

// The route service on a map of the suite: the map opened once with the
// bidirectional search on level 13 only, then per test the matcher (no
// worker) and the service, with m_route subscribed.
class ServiceOnMap
{
public:
    static void OpenMap(testsupport::NdsTestMap& map)
    {
        map.Dir().WriteFile("config/rcconfig.ini", "RCAlgType = 1\nUpLevelEnable = 0\n");
        ASSERT_EQ(DM_Initialize(), 0);
    }
    static void CloseMap() { DM_Destroy(); }
    void Start()
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(GetSingleton4MapMatching()->Initialize(false), 0);
        ASSERT_EQ(RC_Initialize(), 0);
        RC_SubscribeRCResult(&m_route);
    }
    void Stop()
    {
        EXPECT_EQ(RC_Destroy(), 0);
        EXPECT_EQ(MM_Destroy(), 0);
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
    }

    LastRoute m_route;
};

// A suite on a generated scenario's map, opened once per suite (the suite's
// SetUpTestSuite names it with OpenScenario), with the service per test.
class ServiceOnScenario : public ::testing::Test, public ServiceOnMap
{
protected:
    static void OpenScenario(const char* szScenario)
    {
        s_pMap = new testsupport::NdsTestMap(szScenario);
        OpenMap(*s_pMap);
    }
    static void TearDownTestSuite()
    {
        CloseMap();
        delete s_pMap;
        s_pMap = nullptr;
    }
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }

    static inline testsupport::NdsTestMap* s_pMap = nullptr;
};

}  // namespace rctest
