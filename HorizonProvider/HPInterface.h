#pragma once

#include "HorizonProvider/HPConfig.h"
#include "MapMatching/MMRecords.h"
#include "RouteCalculation/RCResult.h"

class HPHorizonProvider;

// The flat interface of the horizon provider. Each function reaches the
// provider singleton (GetSingleton4HorizonProvider), creating it on first
// use. The engine calls HP_Initialize once and HP_Destroy once at shut-down,
// after the common pool has stopped the worker; no HP_ function is called
// after HP_Destroy.

// Reads config/hpconfig.ini beside the executable (defaults when it is
// missing), allocates the level-13 scene and starts the worker
// "HorizonProvider". 0.
long HP_Initialize();
// Deletes the provider. 0.
long HP_Destroy();
// The provider as the observer of matching results, and of routes and most
// probable paths (one object).
HPHorizonProvider* HP_GetObserver4MMResult();
HPHorizonProvider* HP_GetObserver4RCResult();
// Results arrive through the observer; these do nothing. 0.
long HP_SetMMResult(const _MM_MAP_MATCHING_RESULT& result);
long HP_SetRCResult(const RC_ROUT_CALCULATION_RESULT& result);
// The provider's settings.
const HPConfig* GetHPConfig();
