#pragma once

#include <ogr_core.h>

#include "Common/CMPoint.h"
#include "Common/CMRect.h"

// Axis-aligned box over an OGR 3D envelope: the rectangle's four bounds and a
// z range. Empty until set (minima +infinity, maxima -infinity).
class CMRect3D
{
public:
    CMRect3D() = default;
    explicit CMRect3D(const OGREnvelope3D& env) : m_envelope(env) {}

    double GetMinX() const { return m_envelope.MinX; }
    double GetMaxX() const { return m_envelope.MaxX; }
    double GetMinY() const { return m_envelope.MinY; }
    double GetMaxY() const { return m_envelope.MaxY; }
    double GetMinZ() const { return m_envelope.MinZ; }
    double GetMaxZ() const { return m_envelope.MaxZ; }

    // The x extent (note: for CMRect, Width is the x extent).
    double Length() const { return m_envelope.MaxX - m_envelope.MinX; }
    // The y extent.
    double Width() const { return m_envelope.MaxY - m_envelope.MinY; }
    // The z extent.
    double High() const { return m_envelope.MaxZ - m_envelope.MinZ; }

    // Unit conversions of all six bounds, z included, without any test.
    void WGS2NDS();
    void WGS2NAVI();
    void NDS2WGS();

    // (MinX + Length() / 2, MinY + Width() / 2, MinZ + High() / 2).
    CMPoint Center() const;
    // The x and y bounds as a rectangle.
    CMRect GetRect2D() const;

    // Inside on x, y and z, bounds included.
    bool Contains(const CMPoint& pt) const;
    // Grows the box to hold the point; the first point sets all six bounds.
    void Expand(const CMPoint& pt);

    const OGREnvelope3D& GetEnvelope() const { return m_envelope; }

private:
    OGREnvelope3D m_envelope;
};
