#pragma once

#include "Common/CMPoint.h"
#include "MapMatching/MMConfig.h"
#include "MapMatching/MMRecords.h"
#include "RouteCalculation/RCResult.h"

class CMObserver;

// The flat interface of map matching. Each function reaches the matcher
// singleton (GetSingleton4MapMatching), creating it on first use. The engine
// calls MM_Initialize once after the other modules and MM_Destroy once at
// shut-down; no MM_ function is called after MM_Destroy.

typedef int me_int;

// Reads config/mmconfig.ini beside the executable, allocates the two
// level-13 scenes and starts the worker "MapMatching", then the position
// input: "EPosition" and, when CAN is used, "ECANReceive". 0.
me_int MM_Initialize();
// Deletes the matcher (its worker stopped, its scenes freed), then the
// position validator. The validator's worker is stopped first, so that it
// hands nothing to a matcher being deleted. 0.
me_int MM_Destroy();
// Kept for the engine's start-up sequence; they do nothing. 0.
me_int MM_Begin();
me_int MM_Stop();
me_int MM_Pause();
me_int MM_Resume();

// Attaches an observer of the matching results (type 2, a pointer to the
// result, on the worker's thread). A null observer is ignored. 0.
me_int MM_SubscribeMMResult(CMObserver* pObserver);

// Leaves select-point mode and hands the position to the next cycle; a null
// position only leaves select-point mode. 0.
me_int MM_SetVehiclePosition(const _MM_VEHICLE_POSITION* pPosition);
// The select position in select-point mode, else the working position whose
// point is the last matched point (the raw point after a failed cycle).
_MM_VEHICLE_POSITION MM_GetVehiclePosition();
// Replaces the route the matcher prefers by a copy of the result (an empty
// result removes it); null is ignored. 0.
me_int MM_SetRCResult(const RC_ROUT_CALCULATION_RESULT* pResult);

// One-shot match of a point (degrees) with a heading (degrees clockwise from
// north, above 360 none) at the NDS level; select enters select-point mode,
// false leaves it. m_bValid false when no link lies within 20 m.
_MM_MAP_MATCHING_RESULT MM_MapMatching(const CMPoint& point, float fHeading, int iLevel, bool bSelect);
// One-shot test match with a 50 m box on the second scene (callers pass
// heading 361); changes no stored state.
_MM_MAP_MATCHING_RESULT MM_MapMatchingTest(const CMPoint& point, float fHeading, int iLevel);

// The matcher as observer of routes and most probable paths (one object).
CMObserver* MM_GetObserver4VehiclePosition();
CMObserver* MM_GetObserver4RCResult();
bool MM_GetSelectPointState();
// Point, raw point and heading of the working position.
_MM_VEHICLE_POSITION MM_GetOriGpsPosition();
// The result of the last one-shot match.
_MM_MAP_MATCHING_RESULT MM_GetSelectMMResult();
// The matcher's settings.
const MMConfig* GetMMConfig();

// Live position input (the position validator singleton): the verdicts of
// its last 10 ms pass on the last CAN position (valid: inside the accepted
// coordinate box and fresh; moving: also faster than 1.39 m/s), and the
// switch that lets valid moving positions reach the matcher (on at start-up).
bool MM_GetGpsInfoIsVaild();
bool MM_GetMotionStatus();
bool MM_GetPositionModel();
void MM_SetPositionModel(bool bOn);
