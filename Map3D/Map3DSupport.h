#pragma once

// Internal to the 3D data side: what the tile bookkeeping and the 3D map
// provider share: the pool worker each runs (it repeats a pass with a pause
// until its pool thread is told to stop, or the pool closes), the load box
// and the move of each one's display scene over it.

#include <atomic>
#include <functional>
#include <string>

#include "Common/CMRect.h"
#include "Common/CMThread.h"
#include "Common/CMWork.h"

class Map3DWorker
{
public:
    Map3DWorker() = default;
    // Stops the worker when it still runs.
    ~Map3DWorker() { Stop(); }

    // Starts pWork (named already) on the common pool, calling pass() every
    // uiPauseMS milliseconds. 0; -1, logged, when the pool refuses it or the
    // worker runs already.
    int Start(CMWork* pWork, unsigned int uiPauseMS, std::function<void()> pass);
    // Tells the pool thread to stop and waits for the loop to end; nothing
    // when the worker is not running (never started, or ended by the pool's
    // shut-down, which deletes its thread).
    void Stop();
    bool IsRunning() const { return m_bRunning.load(); }

private:
    Map3DWorker(const Map3DWorker&) = delete;
    Map3DWorker& operator=(const Map3DWorker&) = delete;

    static void* Loop(void* pContext);

    CMThread* m_pThread = nullptr;
    std::atomic<bool> m_bRunning{false};
    unsigned int m_uiPauseMS = 0;
    std::function<void()> m_pass;
};

class DMMapScene;

// The box the 2D view has loaded, from its bounds in degrees.
CMRect Map3DLoadBox(double minX, double maxX, double minY, double maxY);

// Moves the scene over the box: allocates it on first use (display scene of
// the level, the box's size as viewport), sets the viewport to the box's size
// and moves it to the box's centre; a new scene is stored once moved, so a
// thread reading the pointer sees none or a placed one. False, nothing done,
// for a box not set yet or not finite and in order.
bool Map3DMoveScene(std::atomic<DMMapScene*>& scene, int iLevel, const CMRect& box);
