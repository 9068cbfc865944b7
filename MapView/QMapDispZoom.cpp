/*
 * Turns wheel deltas into a new scale, and from it the lane-level flag, the map level and, when
 * zooming about the pointer, a shifted centre. ZoomStep drives it: GetMapLevel picks the level and
 * resets the smallest scale, which then bounds the new scale. A running simulation takes a shorter
 * path that leaves level, flag and centre alone.
 */
#include "MapView/QMapDispZoom.h"

#include <algorithm>
#include <cmath>

#include <QWheelEvent>

#include "MapView/QEventManage.h"

QMapDispZoom::QMapDispZoom(QWidget* parent) : QMapBase(parent)
{
    SetZoomType(ZOOM_POINTER);
    connect(this, SIGNAL(PostIsHDLevel(bool)), QEventManage::GetInstance(), SLOT(HandleIsHDLevel(bool)));
}

// At lane level in a simulation the bounds are 0.08 and 0.42, so scale 0.25 gives 0.17 / 0.34 =
// 0.5. The two bounds must differ.
void QMapDispZoom::UpdateHDScaleRatio()
{
    m_dHDScaleRatio = (m_dScale - m_dMinScale) / (m_dMaxScale - m_dMinScale);
}

void QMapDispZoom::ProcesswheelEvent(QWheelEvent* event, int x, int y)
{
    ZoomStep(event->angleDelta().y(), x, y);
}

void QMapDispZoom::ZoomStep(int iDelta, int x, int y)
{
    // Qt reports eighths of a degree and a usual notch is 15 degrees, so 120 gives 1; smaller
    // deltas give fractional steps.
    const double dSteps = iDelta / 8.0 / 15.0;
    double dScale = m_dScale * std::pow(1.125, dSteps);

    if (m_bSimulationRunning)
    {
        if (m_bHDLevel)
        {
            m_dMinScale = m_dHDLevelScale;
            m_dMaxScale = 0.42;
        }
        else
        {
            m_dMaxScale = m_dHDLevelScale;
        }
        dScale = std::max(dScale, m_dMinScale);
        dScale = std::min(dScale, m_dMaxScale);
        SetScale(dScale);
        UpdateHDScaleRatio();
        return;
    }

    m_bHDLevel = dScale > m_dHDLevelScale;
    emit PostIsHDLevel(m_bHDLevel);

    // Must precede the clamping below, because it also sets m_dMinScale to a level's entry scale.
    m_cMapLevel = GetMapLevel(dScale, iDelta < 0);

    if (m_cMapLevel == m_cLowestMapLevel && dScale < m_dMinScale)
        dScale = m_dMinScale;
    if (dScale > m_dMaxScale)
        dScale = m_dMaxScale;

    if (m_eZoomType == ZOOM_NONE)
        return;
    // The centre is moved while m_dScale still holds the old scale, which ScreenToWorld needs to
    // find the point under the pointer.
    if (m_eZoomType == ZOOM_POINTER)
        UpdateCenter(x, y, dScale);
    SetScale(dScale);
    if (m_bHDLevel)
        UpdateHDScaleRatio();
}

signed char QMapDispZoom::GetMapLevel(double dScale, bool bZoomOut)
{
    const std::vector<signed char>& levels = m_vecMapLevels;
    signed char cCur = m_cMapLevel;
    const auto itCur = std::find(levels.begin(), levels.end(), cCur);
    // A level absent from the list is treated as the first one.
    size_t i = itCur == levels.end() ? 0 : static_cast<size_t>(itCur - levels.begin());
    double dThreshold = 0;

    if (!bZoomOut)
    {
        if (cCur == 13)
            return 13;
        if (i > 0)
        {
            --i;
            cCur = levels[i];
        }
    }

    for (;;)
    {
        // A level without an entry keeps the previous threshold, 0 at first.
        auto it = m_mapLevelScale.find(cCur);
        if (it != m_mapLevelScale.end())
        {
            dThreshold = it->second;
            m_dMinScale = dThreshold;
        }

        if (bZoomOut)
        {
            // With entries 0.05, 0.03 and 0.01 for 13, 10 and 8, scale 0.02 passes 13 and 10 and
            // stops at 8, if the lowest level allows it.
            if (dScale > dThreshold)
                return cCur;
        }
        else
        {
            if (dThreshold > dScale && i + 1 < levels.size())
            {
                // Not far enough in for the finer level: stay one coarser.
                ++i;
                cCur = levels[i];
                it = m_mapLevelScale.find(cCur);
                if (it != m_mapLevelScale.end())
                {
                    dThreshold = it->second;
                    m_dMinScale = dThreshold;
                }
                return cCur;
            }
            cCur = levels[i];
            m_bRedrawNeeded = true;
            m_bLevelChanged = true;
            return cCur;
        }

        // Zooming out at or below the entry of this level: one coarser.
        ++i;
        if (i >= levels.size())
            return cCur;
        cCur = levels[i];
        if (m_cLowestMapLevel > cCur)
            return m_cLowestMapLevel;
        m_bLevelChanged = true;
        if (cCur <= 0)
            return cCur;
    }
}

void QMapDispZoom::UpdateCenter(int x, int y, double dNewScale)
{
    const QPoint3D p = ScreenToWorld(x, y);
    // With the pointer 200 pixels right of the middle and a new scale of 0.04, the centre lands
    // 5000 units west of the point.
    SetCenter(p.x - (x - m_dWidth / 2) / dNewScale, p.y - (y - m_dHeight / 2) / dNewScale, 0);
}
