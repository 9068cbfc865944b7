/*
 * Keeps two queues of tile ids, filled by the hub's signals, and a display scene that follows the
 * load box. Dropped ids leave one at a time: a ProcessData pass moves the front of the delete
 * queue into a one-id slot and GetTileDeleted empties it, so a slow reader holds the queue back
 * instead of losing ids. Added ids leave in one batch through GetTileAdded, sorted by the centre
 * and heading last set. An id of 0 marks an empty slot.
 */
#include "Map3D/Map3DCodec.h"

#include <algorithm>

#include "Common/CMSingleton.h"
#include "Common/CMTile.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapView/QEventManage.h"

Map3DCodec* GetSingletonMap3DCodec()
{
    return CMSingleton<Map3DCodec>::GetSingletonInstance();
}

Map3DCodec::Map3DCodec(bool bStartWorker)
{
    QEventManage* pHub = QEventManage::GetInstance();
    connect(pHub, &QEventManage::PostDeleteTileKey, this, &Map3DCodec::HandleDeleteTileKey);
    connect(pHub, &QEventManage::PostAddTileKey, this, &Map3DCodec::HandleAddTileKey);
    SetName("Map3DCodec");
    if (bStartWorker)
        m_worker.Start(this, 100, [this] { ProcessData(); });
}

Map3DCodec::~Map3DCodec()
{
    // The worker has to end first: a pass still under way could use the scene being freed, or make
    // a new one after the exchange.
    m_worker.Stop();
    DMMapScene* pScene = m_pMapScene.exchange(nullptr);
    if (pScene != nullptr)
        DM_FreeMapScene(pScene);
}

void Map3DCodec::SetCenter(double x, double y, double z)
{
    std::lock_guard<std::mutex> guard(m_mtxState);
    m_ptCenter = CMPoint(x, y, z);
}

void Map3DCodec::SetCarAngle(double fAngle)
{
    std::lock_guard<std::mutex> guard(m_mtxState);
    m_fCarAngle = fAngle;
}

void Map3DCodec::SetLoadDataBox(double minX, double maxX, double minY, double maxY)
{
    const CMRect box = Map3DLoadBox(minX, maxX, minY, maxY);
    std::lock_guard<std::mutex> guard(m_mtxState);
    m_rctLoadBox = box;
}

CMPoint Map3DCodec::CopyCenter() const
{
    std::lock_guard<std::mutex> guard(m_mtxState);
    return m_ptCenter;
}

double Map3DCodec::CopyCarAngle() const
{
    std::lock_guard<std::mutex> guard(m_mtxState);
    return m_fCarAngle;
}

void Map3DCodec::HandleDeleteTileKey(int iKey)
{
    m_shDeleted.LockW();
    m_deqDelete.push_back(iKey);
    m_shDeleted.UnlockW();
}

void Map3DCodec::HandleAddTileKey(int iKey)
{
    m_shAdded.LockW();
    m_deqAdd.push_back(iKey);
    m_shAdded.UnlockW();
}

int Map3DCodec::GetTileDeleted()
{
    // Reading and resetting under one write lock gives an id to a single caller and keeps
    // DeleteTile from filling the slot in between.
    m_shDeleted.LockW();
    const int iKey = m_shDeleted.m_Data;
    m_shDeleted.m_Data = 0;
    m_shDeleted.UnlockW();
    return iKey;
}

void Map3DCodec::DeleteTile()
{
    m_shDeleted.LockW();
    if (m_shDeleted.m_Data == 0 && !m_deqDelete.empty())
    {
        m_shDeleted.m_Data = m_deqDelete.front();
        m_deqDelete.pop_front();
    }
    m_shDeleted.UnlockW();
}

void Map3DCodec::AddTile()
{
    m_shAdded.LockW();
    if (m_shAdded.m_Data == 0 && !m_deqAdd.empty())
    {
        m_shAdded.m_Data = m_deqAdd.front();
        m_deqAdd.pop_front();
    }
    m_shAdded.UnlockW();
}

bool Map3DCodec::IsExistTile(int iKey)
{
    m_shAdded.LockW();
    const bool bExist = std::find(m_deqAdd.begin(), m_deqAdd.end(), iKey) != m_deqAdd.end();
    m_shAdded.UnlockW();
    return bExist;
}

int Map3DCodec::GetTileNeighbor()
{
    // The conversion changes a local copy, so the stored centre stays in degrees.
    CMPoint center = CopyCenter();
    center.WGS2NDS();
    m_iCurrentTile = GetTileIdViaCoord(center, static_cast<signed char>(m_iLevel));
    return m_iCurrentTile;
}

int Map3DCodec::GetTileNeighbor(CMPoint& point)
{
    return CMTile(m_iCurrentTile).GetNeighborTileId(point);
}

int Map3DCodec::GetTileNeighbor(double fHeading)
{
    NEIGHBOR_POSITION ePos = NEIGHBOR_NORTH;
    if (fHeading > 45 && fHeading < 135)
        ePos = NEIGHBOR_EAST;
    else if (fHeading > 135 && fHeading < 225)
        ePos = NEIGHBOR_SOUTH;
    else if (fHeading > 225 && fHeading < 315)
        ePos = NEIGHBOR_WEST;
    return CMTile(m_iCurrentTile).GetNeighborTileId(ePos);
}

void Map3DCodec::GetTileAdded(std::deque<int>* out)
{
    if (out == nullptr)
        return;
    out->clear();
    // CopyCenter and CopyCarAngle take the state mutex inside this lock. Code holding the state
    // mutex must therefore not ask for this lock, or the two threads could block each other.
    m_shAdded.LockW();
    CMPoint center = CopyCenter();
    // Braces evaluate from left to right, and the order matters: the first call sets
    // m_iCurrentTile, from which the other two take their neighbours.
    const int aiNear[3] = {GetTileNeighbor(), GetTileNeighbor(center), GetTileNeighbor(CopyCarAngle())};
    for (int iNear : aiNear)
    {
        if (std::find(m_deqAdd.begin(), m_deqAdd.end(), iNear) != m_deqAdd.end())
            out->push_back(iNear);
    }
    for (int iKey : m_deqAdd)
    {
        if (std::find(std::begin(aiNear), std::end(aiNear), iKey) == std::end(aiNear))
            out->push_back(iKey);
    }
    m_deqAdd.clear();
    m_shAdded.UnlockW();
}

void Map3DCodec::LoadMapSence()
{
    // The box is copied out so that the setters do not have to wait for the mutex while the scene
    // moves.
    CMRect box;
    {
        std::lock_guard<std::mutex> guard(m_mtxState);
        box = m_rctLoadBox;
    }
    // No box yet: nothing to load; the flag stays up for the pass after the
    // box arrives.
    if (!Map3DMoveScene(m_pMapScene, m_iLevel, box))
        return;
    m_bHaveNewData = false;
}

void Map3DCodec::ProcessData()
{
    if (!m_bAccepted)
        return;
    if (m_bHaveNewData)
        LoadMapSence();
    DeleteTile();
}
