/*
 * Turns left-button drags into map panning on top of the wheel zoom. A press records the pointer
 * and the centre, moves derive a new centre from that record, and a release ends the drag.
 */
#include "MapView/QMapDispCtrl.h"

#include <QMouseEvent>

QMapDispCtrl::QMapDispCtrl(QWidget* parent) : QMapDispZoom(parent) {}

void QMapDispCtrl::ProcessmousePressEvent(QMouseEvent* event, int x, int y)
{
    if (!m_bMoveEnabled || event->button() != Qt::LeftButton)
        return;
    m_bDragging = true;
    m_ptPress.set(x, y, 0);
    m_ptLast.set(x, y, 0);
    m_ptCenterAtPress = m_ptCenter;
    setCursor(Qt::ClosedHandCursor);
}

void QMapDispCtrl::ProcessmouseMoveEvent(QMouseEvent*, int x, int y)
{
    if (!m_bMoveEnabled || !m_bDragging)
        return;
    m_dLastStepX = x - m_ptLast.x;
    m_dLastStepY = y - m_ptLast.y;
    m_ptLast.set(x, y, 0);
    // Measured from the press rather than the last move, so rounding does not build up: at scale
    // 0.02, 10 pixels right puts the centre 500 units west of where it was.
    SetCenter(m_ptCenterAtPress.x - (x - m_ptPress.x) / m_dScale, m_ptCenterAtPress.y - (y - m_ptPress.y) / m_dScale,
              0);
    OGREnvelope box = m_rctDataBoxScreen.GetEnvelope();
    box.MinX += m_dLastStepX;
    box.MaxX += m_dLastStepX;
    box.MinY += m_dLastStepY;
    box.MaxY += m_dLastStepY;
    m_rctDataBoxScreen = CMRect(box);
}

void QMapDispCtrl::ProcessmouseReleaseEvent(QMouseEvent* event, int, int)
{
    if (!m_bMoveEnabled || event->button() != Qt::LeftButton)
        return;
    m_bDragging = false;
    setCursor(Qt::ArrowCursor);
}

void QMapDispCtrl::ProcesswheelEvent(QWheelEvent* event, int x, int y)
{
    // The drag divides its whole offset by the current scale, so a scale change midway would make
    // the map jump.
    if (m_bDragging)
        return;
    QMapDispZoom::ProcesswheelEvent(event, x, y);
}
