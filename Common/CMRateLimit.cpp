/*
 * Passes or counts each event under one mutex, so concurrent callers see consistent totals.
 */
#include "Common/CMRateLimit.h"

#include <utility>

CMRateLimit::CMRateLimit(std::chrono::milliseconds interval, Clock clock)
    : m_interval(interval), m_clock(std::move(clock))
{
}

std::chrono::steady_clock::time_point CMRateLimit::Now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

bool CMRateLimit::Allow(uint64_t& nHeld)
{
    const std::chrono::steady_clock::time_point tNow = Now();
    std::lock_guard<std::mutex> lock(m_mtx);
    nHeld = 0;
    // The flag lets the first event pass whatever the clock reads, since m_tLast holds no real
    // time yet.
    if (m_bAny && tNow - m_tLast < m_interval)
    {
        ++m_nHeld;
        return false;
    }
    m_bAny = true;
    m_tLast = tNow;
    nHeld = m_nHeld;
    m_nHeld = 0;
    return true;
}
