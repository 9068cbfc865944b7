#pragma once

#include "MapView/QMapDispZoom.h"

// The zooming canvas with dragging: the left mouse button drags the map
// (positions in screen pixels; the map rotation is not counted).
class QMapDispCtrl : public QMapDispZoom
{
    Q_OBJECT

public:
    explicit QMapDispCtrl(QWidget* parent = nullptr);

    void SetEnableMove(bool bEnable) { m_bMoveEnabled = bEnable; }
    bool IsDragging() const { return m_bDragging; }
    // The pixels of the last drag step.
    double GetLastStepX() const { return m_dLastStepX; }
    double GetLastStepY() const { return m_dLastStepY; }

    // A left-button press starts a drag (closed-hand cursor).
    void ProcessmousePressEvent(QMouseEvent* event, int x, int y) override;
    // A left-button release ends it (arrow cursor).
    void ProcessmouseReleaseEvent(QMouseEvent* event, int x, int y) override;
    // While dragging: the centre follows the pointer and the data box on
    // screen moves with it.
    void ProcessmouseMoveEvent(QMouseEvent* event, int x, int y) override;
    // Wheel zoom, except while dragging.
    void ProcesswheelEvent(QWheelEvent* event, int x, int y) override;

protected:
    double m_dLastStepX = 0;
    double m_dLastStepY = 0;
    bool m_bMoveEnabled = true;
    bool m_bDragging = false;
    QPoint3D m_ptPress;
    QPoint3D m_ptLast;
    QPoint3D m_ptCenterAtPress;
};
