#pragma once

// Keeps repeated log lines of one kind to one a second: the first of a run is
// written at once, the ones that follow within the second are counted, and
// the count goes with the next line written.

#include <chrono>
#include <mutex>
#include <string>

class CMLogThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    // At most one line per interval (one second unless given).
    explicit CMLogThrottle(std::chrono::milliseconds interval = std::chrono::milliseconds(1000));

    // True when a line of this kind may be written now (the first one, or
    // the interval has passed since the last written); nHeld receives how
    // many were held back since that one. False counts this one as held
    // back. Thread-safe.
    bool Allow(unsigned& nHeld);
    // The same at a given time (for tests).
    bool AllowAt(Clock::time_point now, unsigned& nHeld);

    // Ends a run: the next line is written at once. The lines held back
    // since the last one written are forgotten; their count is returned.
    unsigned Reset();

    // " (N more since the last line)" for the lines held back, or nothing.
    static std::string HeldBack(unsigned nHeld);

private:
    std::mutex m_mtx;
    std::chrono::milliseconds m_interval;
    bool m_bWritten = false;
    Clock::time_point m_lastWritten;
    unsigned m_nHeld = 0;
};
