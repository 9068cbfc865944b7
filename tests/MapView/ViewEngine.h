#pragma once

#include <string>

#include "Common/CMCommon.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMInterface.h"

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

}  // namespace mapviewtest
