/*
 * Keeps two process-wide values: an atomic arrival flag, false at start, and the configuration,
 * read from an ini file.
 */
#include "RouteCalculation/RCInterface.h"

#include <atomic>
#include <string>

#include "Common/CMPath.h"
#include "RouteCalculation/RCConfig.h"
#include "RouteCalculation/RCServiceState.h"

namespace
{
std::atomic<bool> g_bArrivedDest{false};
}  // namespace

void RCSetArrivedDest(bool bArrived)
{
    g_bArrivedDest.store(bArrived);
}

bool RC_IsArrivedDest()
{
    return g_bArrivedDest.load();
}

const RCConfig* GetRCConfig()
{
    // Built once, on the first call, even when threads race; later edits of the file go unseen.
    static const RCConfig s_config = [] {
        RCConfig config;
        std::string strExeDir;
        GetExePath(strExeDir);
        config.LoadConfig(strExeDir + "/config/rcconfig.ini");
        return config;
    }();
    return &s_config;
}
