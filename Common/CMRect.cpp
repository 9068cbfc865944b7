/*
 * Builds, converts and queries a box kept as four doubles in one OGR envelope. The member
 * conversions rescale that envelope in place, while the free functions convert a copy and assign
 * the result. Nothing records the current unit, so converting twice scales twice, and points
 * passed in must be in the box's own unit.
 */
#include "Common/CMRect.h"

#include "Common/CMEnvelopeUnits.h"
#include "Common/CMPolygon.h"

using cm_envelope::Divide;
using cm_envelope::Scale;

CMRect::CMRect(const CMPoint& center, double r)
{
    m_envelope.MinX = center.getX() - r;
    m_envelope.MaxX = center.getX() + r;
    m_envelope.MinY = center.getY() - r;
    m_envelope.MaxY = center.getY() + r;
}

bool CMRect::operator==(const CMRect& other) const
{
    return m_envelope.MinX == other.m_envelope.MinX && m_envelope.MaxX == other.m_envelope.MaxX &&
           m_envelope.MinY == other.m_envelope.MinY && m_envelope.MaxY == other.m_envelope.MaxY;
}

CMPoint CMRect::LeftButtomCorner() const
{
    return CMPoint(m_envelope.MinX, m_envelope.MinY);
}

CMPoint CMRect::LeftTopCorner() const
{
    return CMPoint(m_envelope.MinX, m_envelope.MaxY);
}

CMPoint CMRect::RightButtomCorner() const
{
    return CMPoint(m_envelope.MaxX, m_envelope.MinY);
}

CMPoint CMRect::RightTopCorner() const
{
    return CMPoint(m_envelope.MaxX, m_envelope.MaxY);
}

CMPoint CMRect::Center() const
{
    // On an empty rectangle this adds +infinity and -infinity, so both coordinates are NaN.
    return CMPoint(m_envelope.MinX + Width() / 2, m_envelope.MinY + Height() / 2);
}

void CMRect::WGS2NAVI()
{
    Scale(m_envelope, CM_NAVI_PER_DEGREE);
}

void CMRect::WGS2NDS()
{
    Scale(m_envelope, CM_NDS_PER_DEGREE);
}

void CMRect::NDS2WGS()
{
    Divide(m_envelope, CM_NDS_PER_DEGREE);
}

void CMRect::GetPolygon(CMPolygon& polygon) const
{
    OGRLinearRing ring;
    // The corners run clockwise from the bottom left; closeRings then repeats the first one.
    ring.addPoint(m_envelope.MinX, m_envelope.MinY);
    ring.addPoint(m_envelope.MinX, m_envelope.MaxY);
    ring.addPoint(m_envelope.MaxX, m_envelope.MaxY);
    ring.addPoint(m_envelope.MaxX, m_envelope.MinY);
    ring.closeRings();
    polygon.addRing(&ring);
}

bool CMRect::Contains(const CMPoint& pt) const
{
    const double x = pt.getX();
    const double y = pt.getY();
    return m_envelope.MinX <= x && x <= m_envelope.MaxX && m_envelope.MinY <= y && y <= m_envelope.MaxY;
}

void CMRect::Expand(const CMPoint& pt)
{
    const double x = pt.getX();
    const double y = pt.getY();
    // Without this branch, the first point would move only the minima of an empty box and leave
    // the maxima at -infinity.
    if (!m_envelope.IsInit())
    {
        m_envelope.MinX = m_envelope.MaxX = x;
        m_envelope.MinY = m_envelope.MaxY = y;
        return;
    }
    if (m_envelope.MinX > x)
        m_envelope.MinX = x;
    else if (m_envelope.MaxX < x)
        m_envelope.MaxX = x;
    if (m_envelope.MinY > y)
        m_envelope.MinY = y;
    else if (m_envelope.MaxY < y)
        m_envelope.MaxY = y;
}

void NDS2WGS(const CMRect& in, CMRect& out)
{
    // Working on a copy lets in and out be the same object.
    OGREnvelope env = in.GetEnvelope();
    Divide(env, CM_NDS_PER_DEGREE);
    out = CMRect(env);
}

void WGS2NDS(const CMRect& in, CMRect& out)
{
    OGREnvelope env = in.GetEnvelope();
    Scale(env, CM_NDS_PER_DEGREE);
    out = CMRect(env);
}
