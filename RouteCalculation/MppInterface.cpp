/*
 * Forwards plain function calls to the one MppCalculationImp held by CMSingleton.
 */
#include "RouteCalculation/MppInterface.h"

#include "Common/CMSingleton.h"
#include "RouteCalculation/MppCalculationImp.h"

MppCalculationImp* GetSingleton4MppCalculationImp()
{
    return CMSingleton<MppCalculationImp>::GetSingletonInstance();
}

const MppConfig* GetMppConfig()
{
    // This points into the service itself, so it must not be used after MPP_Destroy; a later
    // MPP_Initialize changes the values behind it.
    return &GetSingleton4MppCalculationImp()->GetConfig();
}

int MPP_Initialize()
{
    return GetSingleton4MppCalculationImp()->Initialize();
}

int MPP_Destroy()
{
    CMSingleton<MppCalculationImp>::DestroySingletonInstance();
    return 0;
}

int MPP_SubscribeMppResult(CMObserver* pObserver)
{
    return GetSingleton4MppCalculationImp()->SubscribeMppResult(pObserver);
}

int MPP_PlanMpp()
{
    return GetSingleton4MppCalculationImp()->PlanMpp();
}

void MPP_DeleteMpp()
{
    GetSingleton4MppCalculationImp()->DeleteMpp();
}

CMObserver* MPP_GetObserver4MMResult()
{
    // The observer is the service object, so it too ends with MPP_Destroy.
    return GetSingleton4MppCalculationImp()->GetObserver4MMResult();
}
