#pragma once

#include "MapSync/MSInterface.h"

class CMObserver;

// The engine facade: brings the engine modules up in order, wires their
// observers, and takes them down again. It holds no state of its own; each
// module is a singleton behind its flat functions.

typedef int me_int;

// Starts CM, MS, DM, RC, MPP, HP, MD and MM in that order, then subscribes
// every consumer to the publishers of its results. A module whose settings
// file is missing runs on its defaults (logged once); no exception leaves
// this call: a step that throws is logged in the "Main" log and start-up
// goes on. Always 0.
me_int ME_Initialize();
// Stops CM (every worker joined), then deletes MD, HP, RC, MPP, MM, DM and
// MS in that order. Always 0.
me_int ME_Destroy();
// ME_Destroy, then ME_Initialize: fresh modules, settings read again, one
// subscription of each kind. Always 0.
me_int ME_Restart();
// The engine's map-update handler; it does nothing and nothing registers it.
void ME_SCT_MapAirUpdate(void* pContext, const CBP_MAP_AIR_UPDATE& stUpdate);

// The module calls the facade makes, one entry per call. The default table
// calls the real modules; tests put in recording fakes.
struct MEModuleCalls
{
    int (*CM_Initialize)();
    int (*MS_Initialize)();
    int (*DM_Initialize)();
    int (*RC_Initialize)();
    int (*MPP_Initialize)();
    int (*HP_Initialize)();
    int (*MD_Initialize)();
    int (*MM_Initialize)();

    int (*CM_Destroy)();
    int (*MD_Destroy)();
    int (*HP_Destroy)();
    int (*RC_Destroy)();
    int (*MPP_Destroy)();
    int (*MM_Destroy)();
    int (*DM_Destroy)();
    int (*MS_Destroy)();

    int (*MM_SubscribeMMResult)(CMObserver*);
    int (*RC_SubscribeRCResult)(CMObserver*);
    int (*MPP_SubscribeMppResult)(CMObserver*);

    CMObserver* (*MD_GetObserver4MMResult)();
    CMObserver* (*MD_GetObserver4RCResult)();
    CMObserver* (*HP_GetObserver4MMResult)();
    CMObserver* (*HP_GetObserver4RCResult)();
    CMObserver* (*MM_GetObserver4RCResult)();
    CMObserver* (*RC_GetObserver4MMResult)();
    CMObserver* (*MPP_GetObserver4MMResult)();
    CMObserver* (*MM_GetObserver4VehiclePosition)();
};

// The table of the real modules.
const MEModuleCalls& MEDefaultModuleCalls();
// Makes the facade call pCalls from now on (copied); null restores the
// default table. Not to be called while the engine starts or stops.
void ME_SetModuleCalls(const MEModuleCalls* pCalls);
