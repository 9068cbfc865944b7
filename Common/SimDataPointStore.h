#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "Common/CMPoint.h"

// The lane-level path of the running drive simulation (degrees: x longitude,
// y latitude, z altitude, in driving order) with the flag that tells the
// ADASIS v3 sender a path waits to be sent. The simulation thread writes it;
// the horizon provider's worker, the map view and the 3D guide route read
// it. One mutex guards the points and the flag: every reader gets a copy
// made under it, never a reference into the list. The flag is up only while
// the store holds points that the sender has not taken.
class SimDataPointStore
{
public:
    // Empties the store and lowers the flag.
    void Clear();
    // Appends points at the end of the path.
    void Append(const CMPoint& point);
    void Append(const std::vector<CMPoint>& points);
    // Raises the flag when the store holds points; returns whether it is up.
    bool RaiseFlag();
    // True while a path waits for the sender.
    bool HaveSimDataPoints() const;
    // A copy of the whole path (empty when the store is empty).
    std::vector<CMPoint> Copy() const;
    // When the store holds points: replaces the caller's list by a copy of
    // them, lowers the flag and returns true. An empty store leaves the list
    // and the flag as they are and returns false. The store keeps its points.
    bool Take(std::vector<CMPoint>& points);
    std::size_t Size() const;

private:
    mutable std::mutex m_mtx;
    std::vector<CMPoint> m_vecPoints;
    bool m_bHaveSimDataPoints = false;
};

// The process-wide store: empty with its flag down from start to exit.
extern SimDataPointStore g_SimDataPoints;

// The store's flag: true while a path waits for the ADASIS v3 sender.
bool HaveRouteResultPoints();
// Fills points with the stored path and lowers the flag; an empty store
// leaves points and the flag as they are.
void GetRouteResultPoints(std::vector<CMPoint>& points);
