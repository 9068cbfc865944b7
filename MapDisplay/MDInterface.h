#pragma once

#include "MapMatching/MMRecords.h"
#include "RouteCalculation/RCResult.h"

class CMObserver;
class CMPoint;
class CMRect;
class DMMapScene;
class MDConfig;

// The flat interface of the map display. Each function reaches the display
// singleton (GetSingleton4MapDisplay), creating it on first use. The engine
// calls MD_Initialize once at start-up and MD_Destroy once at shut-down;
// the windows call the rest on the GUI thread. Every function returns 0.

typedef int me_int;

// Reads config/mdconfig.ini beside the executable (defaults when missing)
// and allocates the display scene (level 13, 0 by 0 viewport).
me_int MD_Initialize();
// Deletes the display (its scene freed, its stored route released).
me_int MD_Destroy();

// The display itself, the one observer of matching results, routes and most
// probable paths.
CMObserver* MD_GetObserver4MMResult();
CMObserver* MD_GetObserver4RCResult();

// Store a result exactly as a published one.
me_int MD_SetMMResult(const _MM_MAP_MATCHING_RESULT& result);
me_int MD_SetRCResult(const RC_ROUT_CALCULATION_RESULT& result);
// Copy of the newest matching result; no flag changes.
me_int MD_GetMMResult(_MM_MAP_MATCHING_RESULT& out);
// Frees what out held, then gives it a deep copy of the newest route (status
// 7 and no legs before any) and clears the route-changed flag.
me_int MD_GetRCResult(RC_ROUT_CALCULATION_RESULT& out);
// True from a stored route until the next MD_GetRCResult; no lock.
bool MD_IsRCResultChanged();

// Display scene: nothing before MD_Initialize. MD_MoveTo loads the tiles
// around the point (degrees) on the caller's thread; the others load nothing.
me_int MD_SetLevel(signed char level);
me_int MD_SetViewport(CMRect& rect);
me_int MD_MoveTo(CMPoint& point);
// Kept for the views; they do nothing.
me_int MD_SetScale(int scale);
me_int MD_GetScale();
me_int MD_ZoomIn();
me_int MD_ZoomOut();
me_int MD_Refresh();

// The display scene (null before MD_Initialize); the caller does not free it.
DMMapScene* GetMapScene();
// The display's settings.
const MDConfig* GetMDConfig();
