#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Common/CMCommon.h"
#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "RouteCalculation/RCInterface.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"

namespace mapviewtest {

// A place on the demo map, degrees.
constexpr double DEMO_LON = 116.31;
constexpr double DEMO_LAT = 39.91;

// The engine's map side that a map view draws from, on the map written in
// strExeDir: the data manager and the display module with its scene; map
// matching answers from its singletons. Once per suite.
inline void StartViewEngine(const std::string& strExeDir)
{
    CM_InitializeFor(strExeDir + "/TAVRIN_SDK");
    DM_Initialize();
    MD_Initialize();
}

inline void StopViewEngine()
{
    MD_Destroy();
    MM_Destroy();
    DM_Destroy();
    CM_Destroy();
}

// A suite over the demo map with the engine's map side started.
class DemoMapSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pMap = new testsupport::NdsTestMap("demo");
        StartViewEngine(s_pMap->ExeDir());
    }
    static void TearDownTestSuite()
    {
        StopViewEngine();
        delete s_pMap;
        s_pMap = nullptr;
    }

    static inline testsupport::NdsTestMap* s_pMap = nullptr;
};

// The demo map suite with the route service (link-level search on level 13
// alone), map matching's singleton and the display observing the routes.
// The test links the route service.
class DemoRouteSuite : public DemoMapSuite
{
protected:
    static void SetUpTestSuite()
    {
        testsupport::OutputCapture quiet;
        DemoMapSuite::SetUpTestSuite();
        s_pMap->Dir().WriteFile("config/rcconfig.ini", "RCAlgType = 1\nUpLevelEnable = 0\n");
        ASSERT_EQ(GetSingleton4MapMatching()->Initialize(false), 0);
        ASSERT_EQ(RC_Initialize(), 0);
        RC_SubscribeRCResult(MD_GetObserver4RCResult());
    }
    static void TearDownTestSuite()
    {
        testsupport::OutputCapture quiet;
        RC_Destroy();
        StopViewEngine();
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
        delete s_pMap;
        s_pMap = nullptr;
    }
};

}  // namespace mapviewtest
