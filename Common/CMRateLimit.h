// A gate for repeated log lines of one kind: at most one line per interval.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

// Lets the first of a run of events through, then at most one an interval
// (one second by default) after the last one let through, and counts the
// events held back in between so that the next line can say how many there
// were. One gate per kind of line; any thread may use it.
class CMRateLimit
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit CMRateLimit(std::chrono::milliseconds interval = std::chrono::seconds(1), Clock clock = Clock());

    // True when the event may be logged now; then nHeld is the number of
    // events held back since the last one let through (0 otherwise, and when
    // false). An event that is not let through is counted.
    bool Allow(uint64_t& nHeld);

private:
    std::chrono::steady_clock::time_point Now() const;

    const std::chrono::milliseconds m_interval;
    const Clock m_clock;
    std::mutex m_mtx;
    bool m_bAny = false;
    std::chrono::steady_clock::time_point m_tLast;
    uint64_t m_nHeld = 0;
};
