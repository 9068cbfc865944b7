/*
 * Hands a path from the thread that builds it to those that read it. Points are appended first and
 * announced afterwards with RaiseFlag; Take then copies them out and lowers the flag. Each method
 * locks the one mutex for its whole body, so points and flag change together.
 */
#include "Common/SimDataPointStore.h"

SimDataPointStore g_SimDataPoints;

void SimDataPointStore::Clear()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_vecPoints.clear();
    m_bHaveSimDataPoints = false;
}

// Leaves the flag alone, so a path still being built is not announced before RaiseFlag.
void SimDataPointStore::Append(const CMPoint& point)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_vecPoints.push_back(point);
}

void SimDataPointStore::Append(const std::vector<CMPoint>& points)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_vecPoints.insert(m_vecPoints.end(), points.begin(), points.end());
}

bool SimDataPointStore::RaiseFlag()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    if (!m_vecPoints.empty())
        m_bHaveSimDataPoints = true;
    return m_bHaveSimDataPoints;
}

bool SimDataPointStore::HaveSimDataPoints() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_bHaveSimDataPoints;
}

std::vector<CMPoint> SimDataPointStore::Copy() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vecPoints;
}

bool SimDataPointStore::Take(std::vector<CMPoint>& points)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_vecPoints.empty())
        return false;
    // Copied, not moved: Copy and Size still see the path, and another Take succeeds even with the
    // flag down.
    points = m_vecPoints;
    m_bHaveSimDataPoints = false;
    return true;
}

std::size_t SimDataPointStore::Size() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vecPoints.size();
}

bool HaveRouteResultPoints()
{
    return g_SimDataPoints.HaveSimDataPoints();
}

// Take's result is dropped, so a list that was not empty beforehand looks the same whether or not
// it was filled.
void GetRouteResultPoints(std::vector<CMPoint>& points)
{
    g_SimDataPoints.Take(points);
}
