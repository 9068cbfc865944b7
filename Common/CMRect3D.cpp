/*
 * Gives a box with a z range the same operations as the flat rectangle. The conversions hand the
 * whole envelope to the shared helpers, so heights are rescaled by the per-degree factor too.
 * Containment and growth treat z like x and y, and the flat rectangle is made by dropping it.
 */
#include "Common/CMRect3D.h"

#include "Common/CMEnvelopeUnits.h"

using cm_envelope::Divide;
using cm_envelope::Scale;

void CMRect3D::WGS2NDS()
{
    Scale(m_envelope, CM_NDS_PER_DEGREE);
}

void CMRect3D::WGS2NAVI()
{
    Scale(m_envelope, CM_NAVI_PER_DEGREE);
}

void CMRect3D::NDS2WGS()
{
    Divide(m_envelope, CM_NDS_PER_DEGREE);
}

CMPoint CMRect3D::Center() const
{
    return CMPoint(m_envelope.MinX + Length() / 2, m_envelope.MinY + Width() / 2,
                   m_envelope.MinZ + High() / 2);
}

CMRect CMRect3D::GetRect2D() const
{
    // Infinite bounds are copied as they are, so an empty box gives an empty rectangle.
    OGREnvelope env;
    env.MinX = m_envelope.MinX;
    env.MaxX = m_envelope.MaxX;
    env.MinY = m_envelope.MinY;
    env.MaxY = m_envelope.MaxY;
    return CMRect(env);
}

bool CMRect3D::Contains(const CMPoint& pt) const
{
    const double x = pt.getX();
    const double y = pt.getY();
    const double z = pt.getZ();
    return m_envelope.MinX <= x && x <= m_envelope.MaxX && m_envelope.MinY <= y &&
           y <= m_envelope.MaxY && m_envelope.MinZ <= z && z <= m_envelope.MaxZ;
}

void CMRect3D::Expand(const CMPoint& pt)
{
    const double x = pt.getX();
    const double y = pt.getY();
    const double z = pt.getZ();
    // The first point sets both ends of each axis, since the else-if pairs below move at most one.
    if (!m_envelope.IsInit())
    {
        m_envelope.MinX = m_envelope.MaxX = x;
        m_envelope.MinY = m_envelope.MaxY = y;
        m_envelope.MinZ = m_envelope.MaxZ = z;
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
    if (m_envelope.MinZ > z)
        m_envelope.MinZ = z;
    else if (m_envelope.MaxZ < z)
        m_envelope.MaxZ = z;
}
