/*
 * Forwards plain functions to two process-wide objects and keeps no state of its own. Matching,
 * routes, observers and results go to the matcher; the verdicts on live input and its switch go to
 * the position validator. The two meet in the validator's worker, which feeds the matcher by
 * default, and that link dictates the order of the shut-down.
 */
#include "MapMatching/MMInterface.h"

#include "Common/CMSingleton.h"
#include "MapMatching/EPosition.h"
#include "MapMatching/MMMapMatching.h"

me_int MM_Initialize()
{
    // The result of Initialize is dropped, so the caller gets 0 whatever happened.
    GetSingleton4MapMatching()->Initialize();
    return 0;
}

me_int MM_Destroy()
{
    // The accessor creates the validator if there is none yet, so this also works when live input
    // was never started; the object is deleted two steps further down.
    GetSingleton4Position()->StopWorker();
    CMSingleton<MMMapMatching>::DestroySingletonInstance();
    CMSingleton<EPosition>::DestroySingletonInstance();
    return 0;
}

me_int MM_Begin()
{
    return GetSingleton4MapMatching()->Begin();
}

me_int MM_Stop()
{
    return GetSingleton4MapMatching()->Stop();
}

me_int MM_Pause()
{
    return GetSingleton4MapMatching()->Pause();
}

me_int MM_Resume()
{
    return GetSingleton4MapMatching()->Resume();
}

me_int MM_SubscribeMMResult(CMObserver* pObserver)
{
    GetSingleton4MapMatching()->Attach(pObserver);
    return 0;
}

me_int MM_SetVehiclePosition(const _MM_VEHICLE_POSITION* pPosition)
{
    GetSingleton4MapMatching()->SetVehiclePosition(pPosition);
    return 0;
}

_MM_VEHICLE_POSITION MM_GetVehiclePosition()
{
    return GetSingleton4MapMatching()->GetVehiclePosition();
}

me_int MM_SetRCResult(const RC_ROUT_CALCULATION_RESULT* pResult)
{
    GetSingleton4MapMatching()->SetRCResult(pResult);
    return 0;
}

_MM_MAP_MATCHING_RESULT MM_MapMatching(const CMPoint& point, float fHeading, int iLevel, bool bSelect)
{
    return GetSingleton4MapMatching()->SeekMMRoadInfo(point, fHeading, iLevel, bSelect);
}

_MM_MAP_MATCHING_RESULT MM_MapMatchingTest(const CMPoint& point, float fHeading, int iLevel)
{
    return GetSingleton4MapMatching()->SeekMMRoadInfoTest(point, fHeading, iLevel);
}

CMObserver* MM_GetObserver4VehiclePosition()
{
    return GetSingleton4MapMatching()->GetObserver4VehiclePosition();
}

CMObserver* MM_GetObserver4RCResult()
{
    return GetSingleton4MapMatching()->GetObserver4RCResult();
}

bool MM_GetSelectPointState()
{
    return GetSingleton4MapMatching()->GetSelectPointState();
}

_MM_VEHICLE_POSITION MM_GetOriGpsPosition()
{
    return GetSingleton4MapMatching()->GetOriGpsPosition();
}

_MM_MAP_MATCHING_RESULT MM_GetSelectMMResult()
{
    return GetSingleton4MapMatching()->GetSelectMMResult();
}

const MMConfig* GetMMConfig()
{
    return GetSingleton4MapMatching()->GetConfig();
}

bool MM_GetGpsInfoIsVaild()
{
    // Returns the stored verdict without judging anew, so it is false until the worker has made
    // its first pass.
    return GetSingleton4Position()->GetGpsInfoIsVaild();
}

bool MM_GetMotionStatus()
{
    return GetSingleton4Position()->GetMotionStatus();
}

bool MM_GetPositionModel()
{
    return GetSingleton4Position()->GetPositioModel();
}

void MM_SetPositionModel(bool bOn)
{
    // The worker reads the switch once in a pass, so a hand-over already under way still
    // completes.
    GetSingleton4Position()->SetPositionModel(bOn);
}
