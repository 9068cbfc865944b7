#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Common/CMCommon.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMInterface.h"
#include "tests/support/NdsTestMap.h"

namespace mapviewtest {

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

}  // namespace mapviewtest
