#pragma once

#include <map>
#include <set>
#include <string>

#include "Common/CMMutex.h"
#include "Common/CMSize.h"
#include "MapEngine/DMRegionStore.h"
#include "MapEngine/DMTileSource.h"
#include "MapModel/MEMapContent.h"
#include "MapSync/MSInterface.h"
#include "NDSReader/MALMapLoader.h"

class DMMapScene;
class METile;
class METileStub;

// The process-wide tile cache. It owns the map loader, keeps one METile per
// loaded tile id, hands out one new METileStub per tile and request, keeps
// the stubs that share each tile, and drops a tile when its last stub comes
// back. No eviction, no size limit, no thread of its own: every operation
// runs on the caller's thread. Lock order: the scene mutex first, then this
// manager's mutex, never the other way round.
class DMDataManager : public DMTileSource
{
public:
    typedef std::set<METileStub*> TileStubSet;

    // Takes the parser singleton (through the loader); no map is open.
    DMDataManager();
    // Closes the map and deletes the stub sets and the store structure; the
    // tiles are left to their remaining stubs, the scenes to their clients.
    ~DMDataManager() override;

    // Opens the map whose root database is GetMapPath() + "/ROOT.NDS", under
    // the mutex (a map update is not moved into place meanwhile).
    // -1, nothing opened, when that file is no readable regular file (a FIFO
    // or device is never opened: it would block start-up); else 0.
    int Initialize();

    // Under the mutex, so that no tile is read meanwhile: runs
    // pWork(pWorkContext); afterwards a damaged row is worth one log line
    // again (the map may have changed). The caller holds the scene mutex
    // (DM_SCT_HoldOffReaders). Returns 0.
    int RunWithReadersHeldOff(void (*pWork)(void*), void* pWorkContext);

    // True when the map's lane (HAD) database is open.
    bool IsContainsHAD() const;

    // A new scene for the client at the NDS level with the viewport
    // (degrees) that takes its tiles from this manager, entered in the
    // scene registry; it loads nothing until it is moved. Never null.
    DMMapScene* AllocMapScene(MAP_APPLICATION app, unsigned char level, const CMSize& viewport);
    // Takes the scene out of the registry, then (with this manager's mutex
    // released, since the scene takes the scene mutex) destroys it, which
    // returns its stubs, and sets the pointer to null. 0; also 0 for null.
    // -1, nothing changed, for a scene the registry does not hold (freed
    // already, or not made by AllocMapScene).
    int FreeMapScene(DMMapScene*& pScene);
    // Whether the registry holds the scene; how many it holds.
    bool HasMapScene(const DMMapScene* pScene);
    size_t GetMapSceneCount();

    // Under the mutex: one new stub per requested tile id that has data,
    // entered into out under its tile id with its application set to app;
    // the stubs belong to the caller until UnloadTiles. A tile already cached
    // is shared (its new stub adds one reference) and gains the contents app
    // needs; a new tile is loaded, parsed and transformed for app, and cached
    // only when some database holds it. Ids already present in out are
    // skipped. Returns 0.
    int LoadTiles(MAP_APPLICATION app, const std::set<int>& ids, std::map<int, METileStub*>& out) override;

    // Loads, parses and transforms every tile of the map for app (tile-id
    // order); null entries are skipped. Takes no lock: the caller holds the
    // scene mutex. Returns 0.
    int LoadAdditionalData(MAP_APPLICATION app, std::map<int, METile*>& tiles) override;

    // Under the mutex: takes every stub of the map back and deletes it; a
    // tile whose last stub goes is dropped from the cache and deleted. A stub
    // the cache does not know is deleted all the same. The map is left as it
    // was (its pointers dangle; the caller clears it). Returns 0.
    int UnloadTiles(MAP_APPLICATION app, std::map<int, METileStub*>& stubs) override;

    // Passes the request to map synchronisation (MS_Download). Returns 0.
    int MAU_Download(const RBU_DOWNLOAD_INFO& info);

    // Applies a map update; called without the scene mutex. Kind 0 calls
    // MS_FullUpdate(map directory, info path) under the mutex. Kinds 1
    // (partial) and 2 (incremental): info
    // path is a directory holding RBU update databases named like the files
    // they update, by their path below the map directory ("PRODUCT/" + the
    // building block's uri, e.g. "PRODUCT/TAVRIN/ROUTING.NDS"); for every
    // building-block database the product lists whose update file exists
    // there, MS_PartialUpdate or MS_IncrementalUpdate applies it to the
    // map's file (tiles are read meanwhile; only moving the update into
    // place runs with the readers held off, DM_SCT_HoldOffReaders), with the
    // state database beside the update
    // database, named by the update's SHA-256 digest (its path + "." + 64 hex
    // digits + ".rbu_state.db"), so that a new update dropped at the same
    // path is applied, not taken for the one applied before. The update
    // files are found and digested before the mutex is taken; an update that
    // is no regular file or no SQLite database is refused by map
    // synchronisation (log line, reported not done). A uri that would leave
    // the update or map directory is refused with an error logged. Other
    // kinds do nothing. The results reach the map-update callback; tiles
    // already cached keep their data, tiles read afterwards see the update
    // (and a damaged row is logged again). Returns 0.
    int MAU_Update(const RBU_UPDATE_INFO& info);

    // The cached tile of that id, or null (under the mutex).
    METile* GetCachedTile(int iTileId);
    // How many stubs share the cached tile of that id; 0 when not cached.
    size_t GetTileStubCount(int iTileId);
    // The map loader (for the scenes' additional-data path and diagnostics).
    MALMapLoader& GetMapLoader() { return m_mapLoader; }

private:
    DMDataManager(const DMDataManager&) = delete;
    DMDataManager& operator=(const DMDataManager&) = delete;

    // Applies every update database of strUpdateDir to its building block.
    void ApplyBuildingBlockUpdates(int nKind, const std::string& strMapPath, const std::string& strUpdateDir);

    // The scene registry: every scene of AllocMapScene not yet freed.
    std::set<DMMapScene*> m_setMapScenes;
    MALMapLoader m_mapLoader;
    CMMutex m_mtxAccess;
    DMRegionStore<int, METile> m_stTiles;
    DMRegionStore<int, TileStubSet> m_stTileStubs;
};

// The data-manager singleton, created on the first call; DM_Destroy deletes it.
DMDataManager* GetSingleton4DataManager();
