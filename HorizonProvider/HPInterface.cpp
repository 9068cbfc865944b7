/*
 * Gives other modules free functions in place of the provider objects. Most calls go through
 * GetSingleton4HorizonProvider, so even a plain getter creates the provider if it does not exist
 * yet. The lane-group and simulation calls only look for a v3 provider and do without one.
 */
#include "HorizonProvider/HPInterface.h"

#include "Common/CMSingleton.h"
#include "HorizonProvider/HPHorizonProvider.h"
#include "HorizonProvider/HProvider_V3.h"

long HP_Initialize()
{
    GetSingleton4HorizonProvider()->Initialize();
    return 0;
}

long HP_Destroy()
{
    CMSingleton<HPHorizonProvider>::DestroySingletonInstance();
    return 0;
}

HPHorizonProvider* HP_GetObserver4MMResult()
{
    return GetSingleton4HorizonProvider()->GetObserver4MMResult();
}

HPHorizonProvider* HP_GetObserver4RCResult()
{
    return GetSingleton4HorizonProvider()->GetObserver4RCResult();
}

long HP_SetMMResult(const _MM_MAP_MATCHING_RESULT& result)
{
    return GetSingleton4HorizonProvider()->SetMMResult(result);
}

long HP_SetRCResult(const RC_ROUT_CALCULATION_RESULT& result)
{
    return GetSingleton4HorizonProvider()->SetRCResult(result);
}

const HPConfig* GetHPConfig()
{
    return GetSingleton4HorizonProvider()->GetConfig();
}

std::map<unsigned, HPLaneGroupInfo>& HP_GetPathLaneGroup(std::map<unsigned, HPLaneGroupInfo>& groups)
{
    // Emptied first, so without a v3 provider the caller gets an empty map and not its old
    // entries.
    groups.clear();
    if (HProvider_V3* pV3 = FindSingleton4HProviderV3())
        pV3->GetPathLaneGroup(groups);
    return groups;
}

std::map<unsigned, HPLaneGroupInfo>& HP_GetSendGroup(std::map<unsigned, HPLaneGroupInfo>& groups)
{
    groups.clear();
    if (HProvider_V3* pV3 = FindSingleton4HProviderV3())
        pV3->GetSendLaneGroup(groups);
    return groups;
}

void HP_SetSimuInfo(const bool& bStopped)
{
    // With no v3 provider the value is dropped; it is not kept for one created later.
    if (HProvider_V3* pV3 = FindSingleton4HProviderV3())
        pV3->SetSimuStopInfo(bStopped);
}
