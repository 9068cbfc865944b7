#include "MapEngine/DMInterface.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Common/CMSingleton.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMMapScene.h"
#include "NDSReader/NDSParser.h"

namespace {

// The client callback pair: written by DM_RCF_MapAirUpdate, read on the
// thread that applies map updates; the lock only keeps the pair consistent
// and is not held during the call.
std::mutex g_mtxClientCallback;
DM_MAP_AIR_UPDATE_CALLBACK g_pClientCallback = nullptr;
void* g_pClientContext = nullptr;

}  // namespace

int DM_Initialize()
{
    // Registered first: no update is moved into place while the map opens.
    MS_RCF_ReadersHoldOff(&DM_SCT_HoldOffReaders, nullptr);
    GetSingleton4DataManager()->Initialize();
    MS_RCF_MapAirUpdate(&DM_SCT_MapAirUpdate, nullptr);
    return 0;
}

namespace {

// The map-change hooks; never destroyed, since DM_Destroy may run from a
// static's destructor at exit.
struct MapChangeHooks
{
    std::mutex mtx;
    std::vector<void (*)()> hooks;
};

MapChangeHooks& Hooks()
{
    static MapChangeHooks* pHooks = new MapChangeHooks();
    return *pHooks;
}

void RunMapChangeHooks()
{
    std::vector<void (*)()> hooks;
    {
        std::lock_guard<std::mutex> guard(Hooks().mtx);
        hooks = Hooks().hooks;
    }
    for (void (*pHook)() : hooks)
        pHook();
}

}  // namespace

void DM_AddMapChangeHook(void (*pHook)())
{
    MapChangeHooks& registry = Hooks();
    std::lock_guard<std::mutex> guard(registry.mtx);
    if (pHook != nullptr && std::find(registry.hooks.begin(), registry.hooks.end(), pHook) == registry.hooks.end())
        registry.hooks.push_back(pHook);
}

int DM_Destroy()
{
    RunMapChangeHooks();
    MS_RCF_ReadersHoldOff(nullptr, nullptr);
    CMSingleton<DMDataManager>::DestroySingletonInstance();
    CMSingleton<NDSParser>::DestroySingletonInstance();
    return 0;
}

bool DM_IsContainsHAD()
{
    return GetSingleton4DataManager()->IsContainsHAD();
}

DMMapScene* DM_AllocMapScene(MAP_APPLICATION app, unsigned char level, const CMSize& viewport)
{
    return GetSingleton4DataManager()->AllocMapScene(app, level, viewport);
}

int DM_FreeMapScene(DMMapScene*& pScene)
{
    return GetSingleton4DataManager()->FreeMapScene(pScene);
}

int DM_LoadTiles(MAP_APPLICATION app, const std::set<int>& ids, std::map<int, METileStub*>& out)
{
    return GetSingleton4DataManager()->LoadTiles(app, ids, out);
}

int DM_UnloadTiles(MAP_APPLICATION app, std::map<int, METileStub*>& stubs)
{
    return GetSingleton4DataManager()->UnloadTiles(app, stubs);
}

int DM_MAU_Download(const RBU_DOWNLOAD_INFO& info)
{
    return GetSingleton4DataManager()->MAU_Download(info);
}

int DM_MAU_Update(const RBU_UPDATE_INFO& info)
{
    const int iResult = GetSingleton4DataManager()->MAU_Update(info);
    RunMapChangeHooks();
    return iResult;
}

void DM_RCF_MapAirUpdate(DM_MAP_AIR_UPDATE_CALLBACK pCallback, void* pContext)
{
    std::lock_guard<std::mutex> lock(g_mtxClientCallback);
    g_pClientCallback = pCallback;
    g_pClientContext = pContext;
}

void DM_SCT_HoldOffReaders(void* /*pContext*/, void (*pWork)(void*), void* pWorkContext)
{
    {
        CMAutoMutex scenes(DMMapScene::ms_mtxAccessMapData);
        GetSingleton4DataManager()->RunWithReadersHeldOff(pWork, pWorkContext);
    }
    // An update has just been moved into place (map updates from the
    // network come this way too).
    RunMapChangeHooks();
}

void DM_SCT_MapAirUpdate(void* /*pContext*/, const CBP_MAP_AIR_UPDATE& stUpdate)
{
    DM_MAP_AIR_UPDATE_CALLBACK pCallback = nullptr;
    void* pContext = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mtxClientCallback);
        pCallback = g_pClientCallback;
        pContext = g_pClientContext;
    }
    if (pCallback != nullptr)
        pCallback(pContext, stUpdate);
}
