#include "RouteCalculation/RCInterface.h"

#include <string>

#include "Common/CMPath.h"
#include "RouteCalculation/RCConfig.h"

bool RC_IsArrivedDest()
{
    return false;
}

const RCConfig* GetRCConfig()
{
    static const RCConfig s_config = [] {
        RCConfig config;
        std::string strExeDir;
        GetExePath(strExeDir);
        config.LoadConfig(strExeDir + "/config/rcconfig.ini");
        return config;
    }();
    return &s_config;
}
