#pragma once

class CMObserver;
class MppCalculationImp;
class MppConfig;

// The flat interface of the most probable path. Each function reaches the
// service singleton (GetSingleton4MppCalculationImp), creating it on first
// use. The engine calls MPP_Initialize once after RC_Initialize and
// MPP_Destroy once at shut-down, after the pool has closed.

// Reads config/mppconfig.ini beside the executable and, when enabled,
// builds the search. 0.
int MPP_Initialize();
// Deletes the service (waiting for a started plan); the next call builds a
// fresh one. 0.
int MPP_Destroy();
// Attaches an observer of the paths (type 4, on the planning thread). 0.
int MPP_SubscribeMppResult(CMObserver* pObserver);
// Plans on the calling thread; the status (1 path, 0 none).
int MPP_PlanMpp();
// Deletes a held path and publishes the empty result.
void MPP_DeleteMpp();
// The service as observer of matching results (type 2) and routes (type 3).
CMObserver* MPP_GetObserver4MMResult();

MppCalculationImp* GetSingleton4MppCalculationImp();
// The service's settings.
const MppConfig* GetMppConfig();
