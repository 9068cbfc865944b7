#include "HorizonProvider/HPInterface.h"

#include "Common/CMSingleton.h"
#include "HorizonProvider/HPHorizonProvider.h"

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
