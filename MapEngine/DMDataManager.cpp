#include "MapEngine/DMDataManager.h"

#include <vector>

#include <unistd.h>

#include "Common/CMPath.h"
#include "Common/CMSingleton.h"
#include "Common/CMTile.h"
#include "Common/log/CMLog.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSTileImpl.h"
#include "NDSReader/kit/nds/MapPath.h"

namespace {

const char* const ROOT_FILE_NAME = "ROOT.NDS";
const char* const RBU_STATE_SUFFIX = ".rbu_state.db";

log4cplus::Logger Logger()
{
    return GetSubLogger("MapEngine");
}

}  // namespace

DMDataManager::DMDataManager() = default;

DMDataManager::~DMDataManager()
{
    // The sets go; the stubs in them belong to their scenes.
    for (const auto& level : m_stTileStubs.GetData())
    {
        for (const auto& tileStore : level.second->GetData())
        {
            for (const auto& entry : tileStore.second->GetData())
                delete entry.second;
        }
    }
}

int DMDataManager::Initialize()
{
    std::string strMapPath;
    GetMapPath(strMapPath);
    const std::string strRootPath = strMapPath + "/" + ROOT_FILE_NAME;
    // Not IsFileExist: opening a FIFO or device there would block start-up.
    if (!IsRegularFile(strRootPath))
    {
        LOG4CPLUS_ERROR_FMT(Logger(), "NDS map: %s is not a readable regular file; no map opened",
                            strRootPath.c_str());
        return -1;
    }
    CMAutoMutex guard(m_mtxAccess);
    m_mapLoader.Initailize(strRootPath);
    return 0;
}

int DMDataManager::RunWithReadersHeldOff(void (*pWork)(void*), void* pWorkContext)
{
    CMAutoMutex guard(m_mtxAccess);
    pWork(pWorkContext);
    // The map changed: a damaged row is worth one log line again.
    GetSingleton4NDSParser()->ForgetReadFailures();
    return 0;
}

bool DMDataManager::IsContainsHAD() const
{
    return m_mapLoader.IsContainsHAD();
}

DMMapScene* DMDataManager::AllocMapScene(MAP_APPLICATION app, unsigned char level, const CMSize& viewport)
{
    DMMapScene* pScene = new DMMapScene(app, level, viewport, this);
    CMAutoMutex guard(m_mtxAccess);
    m_setMapScenes.insert(pScene);
    return pScene;
}

int DMDataManager::FreeMapScene(DMMapScene*& pScene)
{
    if (pScene == nullptr)
        return 0;
    {
        CMAutoMutex guard(m_mtxAccess);
        if (m_setMapScenes.erase(pScene) == 0)
        {
            LOG4CPLUS_ERROR_FMT(Logger(), "FreeMapScene: scene %p is not registered (freed already?); left alone",
                                static_cast<void*>(pScene));
            return -1;
        }
    }
    // The scene mutex comes before this manager's, so the scene goes
    // without it.
    delete pScene;
    pScene = nullptr;
    return 0;
}

bool DMDataManager::HasMapScene(const DMMapScene* pScene)
{
    CMAutoMutex guard(m_mtxAccess);
    return m_setMapScenes.count(const_cast<DMMapScene*>(pScene)) != 0;
}

size_t DMDataManager::GetMapSceneCount()
{
    CMAutoMutex guard(m_mtxAccess);
    return m_setMapScenes.size();
}

int DMDataManager::LoadTiles(MAP_APPLICATION app, const std::set<int>& ids, std::map<int, METileStub*>& out)
{
    CMAutoMutex guard(m_mtxAccess);

    // 1. Allocate: share a cached tile or make a new one.
    std::map<int, METileStub*> stubs;
    for (int iTileId : ids)
    {
        if (out.count(iTileId) != 0)
            continue;
        const signed char cLevel = GetLevelViaTileId(iTileId);
        METileStub* pStub = nullptr;
        TileStubSet* pSet = m_stTileStubs.Find(cLevel, iTileId, iTileId);
        if (m_stTiles.Find(cLevel, iTileId, iTileId) != nullptr && pSet != nullptr && !pSet->empty())
            pStub = new METileStub(*pSet->begin());
        else
            pStub = new METileStub(new METile(new NDSTileImpl(iTileId)));
        pStub->SetMapAppication(app);
        stubs.emplace(pStub->GetKey(), pStub);
    }

    // 2. Load: a tile no database holds is dropped (with its new METile).
    // One read transaction per database for the whole set, ended before
    // the mutex is released (a map update then sees no snapshot held).
    {
        MALMapLoader::ReadBatch batch(m_mapLoader);
        for (auto it = stubs.begin(); it != stubs.end();)
        {
            if (m_mapLoader.LoadTile(it->second->GetMeTile(), app))
            {
                ++it;
                continue;
            }
            delete it->second;
            it = stubs.erase(it);
        }
    }

    // 3. Parse and 4. transform what app needs and the tile lacks.
    for (const auto& entry : stubs)
        entry.second->GetNdsTile()->Parse(app);
    for (const auto& entry : stubs)
        entry.second->GetMeTile()->Transform(app);

    // 5. Register the stubs with their tiles.
    for (const auto& entry : stubs)
    {
        METileStub* pStub = entry.second;
        const int iTileId = entry.first;
        const signed char cLevel = GetLevelViaTileId(iTileId);
        TileStubSet* pSet = m_stTileStubs.Find(cLevel, iTileId, iTileId);
        if (pSet != nullptr)
        {
            pSet->insert(pStub);
        }
        else
        {
            m_stTiles.Insert(cLevel, iTileId, iTileId, pStub->GetMeTile());
            m_stTileStubs.Insert(cLevel, iTileId, iTileId, new TileStubSet{pStub});
        }
        out.emplace(iTileId, pStub);
    }
    return 0;
}

int DMDataManager::LoadAdditionalData(MAP_APPLICATION app, std::map<int, METile*>& tiles)
{
    for (const auto& entry : tiles)
    {
        METile* pTile = entry.second;
        if (pTile == nullptr || pTile->GetTileImpl() == nullptr)
            continue;
        m_mapLoader.LoadTile(pTile, app);
        pTile->GetTileImpl()->Parse(app);
        pTile->Transform(app);
    }
    return 0;
}

int DMDataManager::UnloadTiles(MAP_APPLICATION /*app*/, std::map<int, METileStub*>& stubs)
{
    CMAutoMutex guard(m_mtxAccess);
    for (const auto& entry : stubs)
    {
        METileStub* pStub = entry.second;
        if (pStub == nullptr)
            continue;
        const int iTileId = pStub->GetKey();
        const signed char cLevel = GetLevelViaTileId(iTileId);
        TileStubSet* pSet = m_stTileStubs.Find(cLevel, iTileId, iTileId);
        if (pSet != nullptr && pSet->erase(pStub) != 0 && pSet->empty())
        {
            m_stTiles.Remove(cLevel, iTileId, iTileId);
            m_stTileStubs.Remove(cLevel, iTileId, iTileId);
            delete pSet;
        }
        delete pStub;
    }
    return 0;
}

int DMDataManager::MAU_Download(const RBU_DOWNLOAD_INFO& info)
{
    MS_Download(info);
    return 0;
}

int DMDataManager::MAU_Update(const RBU_UPDATE_INFO& info)
{
    std::string strMapPath;
    GetMapPath(strMapPath);
    switch (info.nUpdateKind)
    {
    case 0:
    {
        CMAutoMutex guard(m_mtxAccess);
        MS_FullUpdate(strMapPath, info.strPath);
        break;
    }
    case 1:
    case 2:
        ApplyBuildingBlockUpdates(info.nUpdateKind, strMapPath, info.strPath);
        break;
    default:
        break;
    }
    return 0;
}

void DMDataManager::ApplyBuildingBlockUpdates(int nKind, const std::string& strMapPath,
                                              const std::string& strUpdateDir)
{
    if (strUpdateDir.empty())
    {
        LOG4CPLUS_ERROR(Logger(), "map update: no update directory given; nothing applied");
        return;
    }
    struct Update
    {
        std::string strTarget;
        std::string strUpdate;
        std::string strState;
    };
    std::vector<Update> vecUpdates;
    {
        CMAutoMutex guard(m_mtxAccess);
        const std::map<short, BuildingBlockInfo>& blocks = m_mapLoader.GetBuildingBlocks();
        std::set<std::string> setDone;
        for (const UrBuildingBlockVersionInfo& version : m_mapLoader.GetUrBuildingBlockVersions())
        {
            if (blocks.count(version.sBuildingBlockId) == 0 || !setDone.insert(version.strUri).second)
                continue;
            if (!nds::IsSafeMapPath(version.strUri))
            {
                LOG4CPLUS_ERROR_FMT(Logger(),
                                    "map update: uri \"%s\" of building block %d leaves the map; not updated",
                                    version.strUri.c_str(), static_cast<int>(version.sBuildingBlockId));
                continue;
            }
            const std::string strRelative = std::string("PRODUCT/") + version.strUri;
            vecUpdates.push_back({strMapPath + "/" + strRelative, strUpdateDir + "/" + strRelative, std::string()});
        }
    }

    // The update files are looked at and read without the lock, which tile
    // loads wait for: a digest takes time, and nothing here opens a file
    // that is not a regular one (a FIFO would block).
    for (auto it = vecUpdates.begin(); it != vecUpdates.end();)
    {
        if (access(it->strUpdate.c_str(), F_OK) != 0)
        {
            it = vecUpdates.erase(it);
            continue;
        }
        // The state is named by the update's content: a new update dropped
        // at the same path gets a fresh state instead of being taken for the
        // one applied before. Without a digest (no regular file) map
        // synchronisation refuses the update and reports it not done.
        std::string strDigest;
        if (MS_UpdateDigest(it->strUpdate, strDigest) == 0)
            it->strState = it->strUpdate + "." + strDigest + RBU_STATE_SUFFIX;
        else
            it->strState = it->strUpdate + RBU_STATE_SUFFIX;
        ++it;
    }
    if (vecUpdates.empty())
        return;

    // Tiles are read while an update is written; map synchronisation holds
    // the readers off (DM_SCT_HoldOffReaders, which takes the scene mutex
    // before this manager's) only while it moves the update into place.
    for (const Update& update : vecUpdates)
    {
        if (nKind == 1)
            MS_PartialUpdate(update.strTarget, update.strUpdate, update.strState);
        else
            MS_IncrementalUpdate(update.strTarget, update.strUpdate, update.strState);
    }
    CMAutoMutex guard(m_mtxAccess);
    // The map may have changed: a damaged row is worth one log line again.
    GetSingleton4NDSParser()->ForgetReadFailures();
}

METile* DMDataManager::GetCachedTile(int iTileId)
{
    CMAutoMutex guard(m_mtxAccess);
    return m_stTiles.Find(GetLevelViaTileId(iTileId), iTileId, iTileId);
}

size_t DMDataManager::GetTileStubCount(int iTileId)
{
    CMAutoMutex guard(m_mtxAccess);
    const TileStubSet* pSet = m_stTileStubs.Find(GetLevelViaTileId(iTileId), iTileId, iTileId);
    return pSet == nullptr ? 0 : pSet->size();
}

DMDataManager* GetSingleton4DataManager()
{
    return CMSingleton<DMDataManager>::GetSingletonInstance();
}
