#pragma once

#include <atomic>
#include <deque>
#include <mutex>

#include <QObject>

#include "Common/CMPoint.h"
#include "Common/CMRect.h"
#include "Common/CMSharedData.h"
#include "Common/CMWork.h"
#include "Map3D/Map3DSupport.h"

class CMThread;
class DMMapScene;

// Tile bookkeeping of the 3D navigation page: queues the tile ids that the 2D
// map view adds and drops (through the event hub), loads a display scene over
// the box the 2D view has loaded, hands dropped tiles to the 3D map provider
// one per pass and orders added tiles so that the car's own tile, the
// neighbour across the nearest edge and the tile ahead come first.
//
// Its worker "Map3DCodec" runs one pass every 100 ms from construction on and
// does nothing until the page is accepted. Coordinates are WGS84 degrees,
// headings degrees clockwise from north, tile ids packed NDS ids of level 13.
//
// Threads: the slots and setters run on the GUI thread, the pass on the
// worker, GetTileAdded and GetTileDeleted on the provider's worker. The
// delete queue and the waiting id are guarded by the hand-over's lock, the
// add queue by the added-tile slot's lock; the centre, heading and load box
// are copied in and out whole under a mutex of their own, the flags are
// atomic.
class Map3DCodec : public QObject, public CMWork
{
    Q_OBJECT

public:
    // Connects the hub's PostDeleteTileKey and PostAddTileKey; with
    // bStartWorker starts the worker on the thread pool.
    explicit Map3DCodec(bool bStartWorker = true);
    // Stops the worker and waits for it, then frees the scene.
    ~Map3DCodec() override;

    void SetCenter(double x, double y, double z);
    void SetCarAngle(double fAngle);
    void SetLoadDataBox(double minX, double maxX, double minY, double maxY);
    void HaveNewData(bool bHave) { m_bHaveNewData = bHave; }
    void SetAccepted(bool bAccepted) { m_bAccepted = bAccepted; }
    bool IsAccepted() const { return m_bAccepted.load(); }
    bool IsHaveNewData() const { return m_bHaveNewData.load(); }

    // The waiting deleted tile id, which becomes 0; 0 when none waits.
    int GetTileDeleted();
    // Fills out (emptied first) with the added tiles in loading order: the
    // centre's tile, the edge neighbour nearest the centre and the tile ahead
    // (each when queued), then the other queued ids in arrival order; empties
    // the add queue.
    void GetTileAdded(std::deque<int>* out);
    // Moves the front of the delete queue into the hand-over when none waits.
    void DeleteTile();
    // The same for the add queue and the added-tile slot.
    void AddTile();
    // Allocates the scene on first use, sets its viewport to the load box's
    // size, moves it to the box's centre and clears the new-data flag.
    void LoadMapSence();
    // The level-13 tile holding the centre (it becomes the current tile).
    int GetTileNeighbor();
    // The current tile's neighbour across the edge nearest to point (degrees).
    int GetTileNeighbor(CMPoint& point);
    // The current tile's neighbour in the heading's direction (degrees
    // clockwise from north; exact quarter bounds, 360 and more and negative
    // values give north).
    int GetTileNeighbor(double fHeading);
    // True when the id is in the add queue.
    bool IsExistTile(int iKey);

    // One pass of the worker: nothing until accepted; then the scene load when
    // new data was reported, then DeleteTile.
    void ProcessData();

    // The shared read-write lock offered to other users. Each 0.
    int LockForRead() { return m_lockShared.LockR(); }
    int UnLockForRead() { return m_lockShared.UnlockR(); }
    int LockForWrite() { return m_lockShared.LockW(); }
    int UnLockForWrite() { return m_lockShared.UnlockW(); }

    // The scene (null before the first load); for the worker and tests.
    DMMapScene* GetMapScene() const { return m_pMapScene.load(); }
    int GetLevel() const { return m_iLevel; }

public slots:
    void HandleDeleteTileKey(int iKey);
    void HandleAddTileKey(int iKey);

private:
    // Copies of the centre and heading taken under the state mutex.
    CMPoint CopyCenter() const;
    double CopyCarAngle() const;

    Map3DWorker m_worker;
    // Made by the worker at its first move, read by others: published whole.
    std::atomic<DMMapScene*> m_pMapScene{nullptr};
    int m_iLevel = 13;
    int m_iCurrentTile = 0;
    mutable std::mutex m_mtxState;
    double m_fCarAngle = 0;
    CMPoint m_ptCenter;
    CMRect m_rctLoadBox;
    std::atomic<bool> m_bHaveNewData{false};
    std::atomic<bool> m_bAccepted{false};
    CMSharedData<int> m_shDeleted;
    CMSharedData<int> m_shAdded;
    CMSharedData<int> m_lockShared;
    std::deque<int> m_deqDelete;
    std::deque<int> m_deqAdd;
};

// The process-wide codec, created on the first call (GUI thread).
Map3DCodec* GetSingletonMap3DCodec();
