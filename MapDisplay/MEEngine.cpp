/*
 * Starts the map modules in a fixed order, connects result publishers to observers, and shuts the
 * modules down again. Module calls go through the table g_calls, which ME_SetModuleCalls can
 * replace, and through RunStep, which logs a throw and lets the next step run. ME_Initialize
 * brings the modules up before it subscribes anything, because the observers come from the modules
 * themselves. It returns 0 even when steps have failed, so failures show in the log and not in the
 * result.
 */
#include "MapDisplay/MEInterface.h"

#include <exception>

#include "Common/CMCommon.h"
#include "Common/CMConfig.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/HPHorizonProvider.h"
#include "HorizonProvider/HPInterface.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMInterface.h"
#include "RouteCalculation/MppInterface.h"
#include "RouteCalculation/RCInterface.h"

namespace
{
MEModuleCalls MakeDefaultCalls()
{
    // The empty braces make an entry that is not assigned below null instead of indeterminate.
    MEModuleCalls calls{};
    // A lambda without captures converts to a plain function pointer, provided that its return
    // type matches the entry exactly; this is why the HP results are cast.
    calls.CM_Initialize = [] { return CM_Initialize(); };
    calls.MS_Initialize = [] { return MS_Initialize(); };
    calls.DM_Initialize = [] { return DM_Initialize(); };
    calls.RC_Initialize = [] { return RC_Initialize(); };
    calls.MPP_Initialize = [] { return MPP_Initialize(); };
    calls.HP_Initialize = [] { return static_cast<int>(HP_Initialize()); };
    calls.MD_Initialize = [] { return MD_Initialize(); };
    calls.MM_Initialize = [] { return MM_Initialize(); };

    calls.CM_Destroy = [] { return CM_Destroy(); };
    calls.MD_Destroy = [] { return MD_Destroy(); };
    calls.HP_Destroy = [] { return static_cast<int>(HP_Destroy()); };
    calls.RC_Destroy = [] { return RC_Destroy(); };
    calls.MPP_Destroy = [] { return MPP_Destroy(); };
    calls.MM_Destroy = [] { return MM_Destroy(); };
    calls.DM_Destroy = [] { return DM_Destroy(); };
    calls.MS_Destroy = [] { return MS_Destroy(); };

    calls.MM_SubscribeMMResult = [](CMObserver* p) { return MM_SubscribeMMResult(p); };
    calls.RC_SubscribeRCResult = [](CMObserver* p) { return RC_SubscribeRCResult(p); };
    calls.MPP_SubscribeMppResult = [](CMObserver* p) { return MPP_SubscribeMppResult(p); };

    calls.MD_GetObserver4MMResult = [] { return MD_GetObserver4MMResult(); };
    calls.MD_GetObserver4RCResult = [] { return MD_GetObserver4RCResult(); };
    calls.HP_GetObserver4MMResult = [] { return static_cast<CMObserver*>(HP_GetObserver4MMResult()); };
    calls.HP_GetObserver4RCResult = [] { return static_cast<CMObserver*>(HP_GetObserver4RCResult()); };
    calls.MM_GetObserver4RCResult = [] { return MM_GetObserver4RCResult(); };
    calls.RC_GetObserver4MMResult = [] { return RC_GetObserver4MMResult(); };
    calls.MPP_GetObserver4MMResult = [] { return MPP_GetObserver4MMResult(); };
    calls.MM_GetObserver4VehiclePosition = [] { return MM_GetObserver4VehiclePosition(); };
    return calls;
}

// Filled during static initialisation, which stores function addresses and calls no module.
MEModuleCalls g_calls = MakeDefaultCalls();

// Runs one module call; whatever it throws is logged once and start-up or
// shut-down goes on with the next step.
template <class Call>
void RunStep(const char* pszStep, Call call)
{
    try
    {
        // A throw is what counts as failure here; the return value is dropped.
        call();
    }
    catch (const CMConfig::File_not_found& e)
    {
        LOG4CPLUS_ERROR_FMT(GetSubLogger("Main"), "engine: %s: cannot open %s; the module runs on its defaults",
                            pszStep, e.m_strFileName.c_str());
    }
    catch (const std::exception& e)
    {
        LOG4CPLUS_ERROR_FMT(GetSubLogger("Main"), "engine: %s failed: %s", pszStep, e.what());
    }
    catch (...)
    {
        LOG4CPLUS_ERROR_FMT(GetSubLogger("Main"), "engine: %s failed", pszStep);
    }
}

void Subscribe(const char* pszStep, int (*subscribe)(CMObserver*), CMObserver* (*getter)())
{
    // The getter runs inside the step too: if it throws, subscribe is not called and the log
    // carries this step's name.
    RunStep(pszStep, [&] { subscribe(getter()); });
}
}  // namespace

const MEModuleCalls& MEDefaultModuleCalls()
{
    // Kept apart from g_calls, so that the real calls can be restored after another table was set.
    static const MEModuleCalls s_calls = MakeDefaultCalls();
    return s_calls;
}

void ME_SetModuleCalls(const MEModuleCalls* pCalls)
{
    // The table is copied, so the caller's may go away afterwards. Its entries are not checked,
    // and calling a null one is not an exception that RunStep could catch, so each must be filled.
    // A table set while the engine runs is also the one ME_Destroy uses.
    g_calls = (pCalls != nullptr) ? *pCalls : MEDefaultModuleCalls();
}

me_int ME_Initialize()
{
    const MEModuleCalls& c = g_calls;
    RunStep("CM_Initialize", c.CM_Initialize);
    RunStep("MS_Initialize", c.MS_Initialize);
    RunStep("DM_Initialize", c.DM_Initialize);
    RunStep("RC_Initialize", c.RC_Initialize);
    RunStep("MPP_Initialize", c.MPP_Initialize);
    RunStep("HP_Initialize", c.HP_Initialize);
    // Needs DM_Initialize before it, since the display allocates its scene from the map engine.
    RunStep("MD_Initialize", c.MD_Initialize);
    RunStep("MM_Initialize", c.MM_Initialize);

    // The matcher's worker runs already; the publishers' observer sets are
    // locked, and the matcher publishes nothing before a position arrives.
    Subscribe("MM_SubscribeMMResult(MD)", c.MM_SubscribeMMResult, c.MD_GetObserver4MMResult);
    // Eleven subscriptions in all: matching results go to MD, HP, RC and MPP; routes to MD, HP, MM
    // and MPP; most probable paths to MD, HP and MM.
    Subscribe("MM_SubscribeMMResult(HP)", c.MM_SubscribeMMResult, c.HP_GetObserver4MMResult);
    Subscribe("RC_SubscribeRCResult(MD)", c.RC_SubscribeRCResult, c.MD_GetObserver4RCResult);
    // The same MD observer as for routes. It separates the two by publisher type, so that a path
    // does not displace a planned route.
    Subscribe("MPP_SubscribeMppResult(MD)", c.MPP_SubscribeMppResult, c.MD_GetObserver4RCResult);
    Subscribe("RC_SubscribeRCResult(HP)", c.RC_SubscribeRCResult, c.HP_GetObserver4RCResult);
    Subscribe("MPP_SubscribeMppResult(HP)", c.MPP_SubscribeMppResult, c.HP_GetObserver4RCResult);
    Subscribe("RC_SubscribeRCResult(MM)", c.RC_SubscribeRCResult, c.MM_GetObserver4RCResult);
    Subscribe("MPP_SubscribeMppResult(MM)", c.MPP_SubscribeMppResult, c.MM_GetObserver4RCResult);
    // Closes a circle: the matcher receives routes from RC, and RC receives matches from the
    // matcher.
    Subscribe("MM_SubscribeMMResult(RC)", c.MM_SubscribeMMResult, c.RC_GetObserver4MMResult);
    Subscribe("MM_SubscribeMMResult(MPP)", c.MM_SubscribeMMResult, c.MPP_GetObserver4MMResult);
    // The table has one observer getter for MPP, so the observer it gives for matching results
    // takes the routes as well.
    Subscribe("RC_SubscribeRCResult(MPP)", c.RC_SubscribeRCResult, c.MPP_GetObserver4MMResult);
    // No publisher of vehicle positions exists: the observer is asked for
    // and not subscribed.
    RunStep("MM_GetObserver4VehiclePosition", c.MM_GetObserver4VehiclePosition);
    return 0;
}

me_int ME_Destroy()
{
    const MEModuleCalls& c = g_calls;
    // The pool first: no worker runs and nothing is published while the
    // modules are deleted.
    RunStep("CM_Destroy", c.CM_Destroy);
    // Nothing is unsubscribed here, so these deletions rely on publishing having ended with the
    // step above.
    RunStep("MD_Destroy", c.MD_Destroy);
    RunStep("HP_Destroy", c.HP_Destroy);
    RunStep("RC_Destroy", c.RC_Destroy);
    RunStep("MPP_Destroy", c.MPP_Destroy);
    RunStep("MM_Destroy", c.MM_Destroy);
    // Must follow MD_Destroy, because the display's destructor returns its scene through
    // DM_FreeMapScene.
    RunStep("DM_Destroy", c.DM_Destroy);
    RunStep("MS_Destroy", c.MS_Destroy);
    return 0;
}

me_int ME_Restart()
{
    // The old observers and the scene go with their modules. ME_Initialize subscribes afresh, but
    // a pointer kept from GetMapScene has to be fetched again.
    ME_Destroy();
    ME_Initialize();
    return 0;
}

void ME_SCT_MapAirUpdate(void*, const CBP_MAP_AIR_UPDATE&)
{
}
