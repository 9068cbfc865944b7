// Keeps repeated log lines of one kind to one a second.
#include "Common/log/CMLogThrottle.h"

CMLogThrottle::CMLogThrottle(std::chrono::milliseconds interval) : m_interval(interval)
{
}

bool CMLogThrottle::Allow(unsigned& nHeld)
{
    return AllowAt(Clock::now(), nHeld);
}

bool CMLogThrottle::AllowAt(Clock::time_point now, unsigned& nHeld)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    // With an interval of 1000 ms, calls at 0, 300, 700 and 1200 ms give true, false, false, true;
    // the last one hands out 2 held lines.
    if (m_bWritten && now - m_lastWritten < m_interval)
    {
        ++m_nHeld;
        nHeld = m_nHeld;
        return false;
    }
    nHeld = m_nHeld;
    m_nHeld = 0;
    m_bWritten = true;
    // Moved only by a written line, so a steady flood still gets one line through per interval.
    m_lastWritten = now;
    return true;
}

unsigned CMLogThrottle::Reset()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    const unsigned nHeld = m_nHeld;
    m_nHeld = 0;
    // The next Allow passes at once, however recent the last line was.
    m_bWritten = false;
    return nHeld;
}

std::string CMLogThrottle::HeldBack(unsigned nHeld)
{
    return nHeld > 0 ? " (" + std::to_string(nHeld) + " more since the last line)" : std::string();
}
