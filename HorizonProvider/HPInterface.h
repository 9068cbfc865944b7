#pragma once

#include <map>

#include "HorizonProvider/HPConfig.h"
#include "HorizonProvider/HPRouteV3.h"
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

// The next three reach the ADASIS v3 provider only when it exists: they
// never create it (that binds its port and waits for subscribers), and
// without it there is no path and nobody to tell. Any thread may call them,
// until HP_Destroy.

// The lane groups of the current ADASIS v3 path by their number (0, 1, ...
// in driving order) replace the contents of groups, copied under the
// provider's lock; groups is returned. Empty while no path has been made.
std::map<unsigned, HPLaneGroupInfo>& HP_GetPathLaneGroup(std::map<unsigned, HPLaneGroupInfo>& groups);
// The same for the lane groups whose profiles the last ADASIS v3 cycle sent.
std::map<unsigned, HPLaneGroupInfo>& HP_GetSendGroup(std::map<unsigned, HPLaneGroupInfo>& groups);
// The drive simulation started (bStopped false) or was stopped with its
// stop button (true). Handed to the ADASIS v3 provider, which takes no
// action on it.
void HP_SetSimuInfo(const bool& bStopped);
