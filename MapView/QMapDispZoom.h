#pragma once

#include <map>
#include <vector>

#include "MapView/QMapBase.h"

// The canvas with wheel zooming: the scale follows the wheel, the map level
// follows the scale (through the level entry scales), and the lane-level
// flag tells whether the scale is above the lane-level threshold. Scales are
// pixels per world unit.
class QMapDispZoom : public QMapBase
{
    Q_OBJECT

public:
    // Zoom about the pointer; PostIsHDLevel wired to the event hub.
    explicit QMapDispZoom(QWidget* parent = nullptr);

    void SetZoomType(ZoomType eType) override { m_eZoomType = eType; }
    // The lower bound for zooming out (the map view sets it on every resize).
    virtual void SetMinScale(double dScale) { m_dMinScale = dScale; }
    double GetMinScale() const { return m_dMinScale; }
    void SetMaxScale(double dScale) { m_dMaxScale = dScale; }
    double GetMaxScale() const { return m_dMaxScale; }

    // One wheel step at (x, y) in screen coordinates: 120 (one notch) scales
    // by 1.125, -120 by 1 / 1.125; the level and the lane-level flag follow,
    // within the scale bounds. During a simulation only the scale changes,
    // between 0.08 and 0.42 at lane level, up to 0.08 otherwise.
    void ProcesswheelEvent(QWheelEvent* event, int x, int y) override;
    // The same with the wheel delta given directly.
    void ZoomStep(int iDelta, int x, int y);

    // The map level for a new scale: one level finer at most when zooming in,
    // possibly several coarser when zooming out, never coarser than the
    // lowest map level. Updates the smallest scale and the level flags.
    signed char GetMapLevel(double dScale, bool bZoomOut);
    using QMapBase::GetMapLevel;
    // Moves the centre so that the world point under (x, y) stays there at
    // the new scale.
    void UpdateCenter(int x, int y, double dNewScale);
    // (scale - smallest) / (largest - smallest), as last updated at lane level.
    double GetHDScaleRatio() const { return m_dHDScaleRatio; }

    // Level entry scales: zooming in enters a level once the scale reaches
    // its entry, zooming out leaves it once the scale is at or below it.
    void SetLevelEntryScale(signed char cLevel, double dScale) { m_mapLevelScale[cLevel] = dScale; }
    const std::map<signed char, double>& GetLevelEntryScales() const { return m_mapLevelScale; }
    const std::vector<signed char>& GetMapLevels() const { return m_vecMapLevels; }

signals:
    void PostIsHDLevel(bool bShow);

protected:
    void UpdateHDScaleRatio();

    double m_dMinScale = 0.02;
    double m_dMaxScale = 0.42;
    double m_dHDLevelScale = 0.08;
    double m_dHDScaleRatio = 0;
    std::vector<signed char> m_vecMapLevels{13, 10, 8, 6, 4};
    std::map<signed char, double> m_mapLevelScale;
};
