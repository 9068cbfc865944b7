#pragma once

// Internal to the 3D data side: the pool worker that the tile bookkeeping
// and the 3D map provider each run (it repeats a pass with a pause until its
// pool thread is told to stop, or the pool closes), and the test both apply
// to the load box before they move a scene over it.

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

    // Starts pWork (named strName) on the common pool, calling pass() every
    // uiPauseMS milliseconds. 0; -1, logged, when the pool refuses it or the
    // worker runs already.
    int Start(CMWork* pWork, const std::string& strName, unsigned int uiPauseMS, std::function<void()> pass);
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

// True for a load box that has been set and whose bounds are finite and in
// order (degrees): a scene can be moved over it.
bool IsUsableLoadBox(const CMRect& box);
