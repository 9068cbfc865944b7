#pragma once

#include <vector>

#include "RouteCalculation/RCResult.h"

class CMObserver;
class RCConfig;

// The flat interface of route calculation that other modules call. Each
// function but the last two reaches the route service
// (GetSingleton4RouteCalculation), creating it on first use; they are built
// in the route service library (tavrin_routeservice).

// Reads <exe dir>/config/rcconfig.ini (missing: defaults, one error line in
// the "RC" log) and builds the link-level search. 0.
int RC_Initialize();
// Deletes the service, after a reroute task still running has ended; the
// next call builds a new one. 0.
int RC_Destroy();
// Attaches an observer of routes (type 3, a pointer to the service's result,
// valid during Update only). A null observer is ignored. 0.
int RC_SubscribeRCResult(CMObserver* pObserver);
// Matches the places (start, vias, destination) at NDS level 13, plans each
// leg and publishes on the calling thread before it returns: first the
// emptied result when a route was held, then the new route. Returns the
// status (RC_STATUS_*): 0 for an empty list (nothing read or published) or
// no route, 1 planned, 4/5/6 start/destination/via unmatched, 8 start and
// destination on one link and direction under 50 m apart.
int RC_PlanRoute(std::vector<RCPlace>& places, const RCCond& cond);
// Deletes the held route and its places and publishes the empty result;
// nothing when no route is held.
void RC_DeleteRoute();
// The service as observer of map-matching results.
CMObserver* RC_GetObserver4MMResult();
// While set (the drive simulation runs), leaving the route starts no
// reroute.
void RC_SetSimulateDrive(bool bSimulate);

// True when the vehicle has passed the destination of the held route (at
// least two places held, the last one passed). One atomic read: safe under
// any lock. False while no service exists.
bool RC_IsArrivedDest();

// The settings of route calculation, read from <exe dir>/config/rcconfig.ini
// on the first call (a missing file: the defaults and one error line in the
// "RC" log). Never null.
const RCConfig* GetRCConfig();
