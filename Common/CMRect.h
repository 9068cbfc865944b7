#pragma once

#include <ogr_core.h>

#include "Common/CMPoint.h"
#include "Common/CMSize.h"

class CMPolygon;

// Axis-aligned rectangle over an OGR envelope (MinX, MaxX, MinY, MaxY); y grows
// northwards, so the bottom edge is MinY. Units are those of what it bounds:
// NDS units for tile and scene boxes, degrees or NAVI units for viewports.
// Empty until set: MinX = MinY = +infinity, MaxX = MaxY = -infinity; an empty
// rectangle contains no point and its sizes come out infinite or NaN.
class CMRect
{
public:
    CMRect() = default;
    // [c.x - r, c.x + r] x [c.y - r, c.y + r].
    CMRect(const CMPoint& center, double r);
    // The envelope's four bounds.
    explicit CMRect(const OGREnvelope& env) : m_envelope(env) {}

    // Back to the empty state.
    void Init() { m_envelope = OGREnvelope(); }
    // True once a bound has been set (MinX is not +infinity).
    bool IsInit() const { return m_envelope.IsInit(); }

    // All four bounds exactly equal; a NaN bound never compares equal.
    bool operator==(const CMRect& other) const;

    double Left() const { return m_envelope.MinX; }
    double Right() const { return m_envelope.MaxX; }
    double Top() const { return m_envelope.MaxY; }
    double Buttom() const { return m_envelope.MinY; }
    double Width() const { return m_envelope.MaxX - m_envelope.MinX; }
    double Height() const { return m_envelope.MaxY - m_envelope.MinY; }

    // Corners with z = 0.
    CMPoint LeftButtomCorner() const;
    CMPoint LeftTopCorner() const;
    CMPoint RightButtomCorner() const;
    CMPoint RightTopCorner() const;
    // (MinX + Width() / 2, MinY + Height() / 2), z = 0.
    CMPoint Center() const;
    CMSize GetSize() const { return CMSize(Width(), Height()); }

    // Unit conversions of all four bounds, without any test.
    void WGS2NAVI();
    void WGS2NDS();
    void NDS2WGS();

    // Adds the closed ring (MinX, MinY), (MinX, MaxY), (MaxX, MaxY), (MaxX, MinY),
    // (MinX, MinY) to the polygon: its exterior ring on an empty polygon, an
    // interior ring otherwise.
    void GetPolygon(CMPolygon& polygon) const;

    // Inside on x and y, bounds included; z ignored.
    bool Contains(const CMPoint& pt) const;
    // Grows the rectangle to hold the point; the first point of an empty
    // rectangle sets all four bounds.
    void Expand(const CMPoint& pt);

    const OGREnvelope& GetEnvelope() const { return m_envelope; }

private:
    OGREnvelope m_envelope;
};

// out = the four bounds of in converted; no test.
void NDS2WGS(const CMRect& in, CMRect& out);
void WGS2NDS(const CMRect& in, CMRect& out);
