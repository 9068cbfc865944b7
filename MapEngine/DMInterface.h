#pragma once

#include <map>
#include <set>

#include "Common/CMSize.h"
#include "MapModel/MEMapContent.h"
#include "MapSync/MSInterface.h"

class DMMapScene;
class METileStub;

// The flat interface of the data-manager module: each function reaches the
// DMDataManager singleton and forwards. DM_Initialize runs once at engine
// start-up (after the common library and map synchronisation), DM_Destroy
// once at shut-down after every scene is freed; no DM_ function is called
// after DM_Destroy.

typedef void (*DM_MAP_AIR_UPDATE_CALLBACK)(void* pContext, const CBP_MAP_AIR_UPDATE& stUpdate);

// Registers DM_SCT_HoldOffReaders as the readers' hold-off of map
// synchronisation, then opens the map when GetMapPath() + "/ROOT.NDS" exists
// (a missing map is not reported), and registers DM_SCT_MapAirUpdate with a
// null context as the map-update callback of map synchronisation. Returns 0.
int DM_Initialize();

// Runs the map-change hooks, withdraws the readers' hold-off from map
// synchronisation (waiting for an update being moved into place), then deletes the data manager (closing
// the map) and the NDS parser singleton. The client callback of
// DM_RCF_MapAirUpdate stays registered. Returns 0.
int DM_Destroy();

// The readers' hold-off that map synchronisation runs the last stage of a
// map update under (MS_RCF_ReadersHoldOff): takes the scene mutex, then the
// data manager's, runs pWork(pWorkContext) and releases both; no scene
// moves, no tile is read and the map is neither opened nor closed
// meanwhile. A damaged row is logged again afterwards. The map-change hooks
// run after both are released.
void DM_SCT_HoldOffReaders(void* pContext, void (*pWork)(void*), void* pWorkContext);

// True when the map has a lane (HAD) database open: lane data is built and
// used only then.
bool DM_IsContainsHAD();

// A new, empty scene for the client at the NDS level with the viewport in
// degrees, entered in the data manager's registry; never null. Free it with
// DM_FreeMapScene.
DMMapScene* DM_AllocMapScene(MAP_APPLICATION app, unsigned char level, const CMSize& viewport);

// Frees the scene: its stubs go back to the data manager, it leaves the
// registry, it is deleted and the pointer becomes null. 0, also for null;
// -1, nothing changed, for a scene the registry does not hold.
int DM_FreeMapScene(DMMapScene*& pScene);

// DMDataManager::LoadTiles: one new stub per requested tile with data, owned
// by the caller until DM_UnloadTiles. Returns 0.
int DM_LoadTiles(MAP_APPLICATION app, const std::set<int>& ids, std::map<int, METileStub*>& out);

// DMDataManager::UnloadTiles: takes the stubs back and deletes them (the map
// keeps dangling pointers; the caller clears it). Returns 0.
int DM_UnloadTiles(MAP_APPLICATION app, std::map<int, METileStub*>& stubs);

// DMDataManager::MAU_Download. Returns 0.
int DM_MAU_Download(const RBU_DOWNLOAD_INFO& info);

// DMDataManager::MAU_Update (which update databases it applies, and where it
// keeps their RBU state, is said there), then the map-change hooks. Returns
// 0; the results arrive through the map-update callback.
int DM_MAU_Update(const RBU_UPDATE_INFO& info);

// Adds a hook run, on the caller's thread and without the map's locks,
// after a map update was applied (DM_MAU_Update, DM_SCT_HoldOffReaders)
// and before the map closes
// (DM_Destroy): a cache of map data kept outside the scenes (scenes it
// holds, records read from tiles) lets go of it there, so that later reads
// see the updated map and no scene outlives the map. A hook added twice
// runs once.
void DM_AddMapChangeHook(void (*pHook)());

// Stores the client callback for map-update results and its context,
// replacing an earlier pair; a null callback switches forwarding off.
void DM_RCF_MapAirUpdate(DM_MAP_AIR_UPDATE_CALLBACK pCallback, void* pContext);

// The map-update callback registered with map synchronisation: passes the
// record to the stored client callback with the stored client context, on
// the caller's thread; nothing when no client callback is stored.
void DM_SCT_MapAirUpdate(void* pContext, const CBP_MAP_AIR_UPDATE& stUpdate);
