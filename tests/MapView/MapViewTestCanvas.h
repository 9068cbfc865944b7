#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <GL/gl.h>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include "MapView/QGlControl.h"
#include "MapView/QMapBase.h"
#include "tests/MapView/PixelColours.h"

namespace mapviewtest {

// Where a canvas hook or a control was called, in screen coordinates.
struct Call
{
    int x;
    int y;
};

// A canvas of type Base that records its input hooks and draws through a
// function in world coordinates.
template <class Base>
class RecordingCanvas : public Base
{
public:
    void ProcessmousePressEvent(QMouseEvent* e, int x, int y) override
    {
        presses.push_back({x, y});
        Base::ProcessmousePressEvent(e, x, y);
    }
    void ProcessmouseReleaseEvent(QMouseEvent* e, int x, int y) override
    {
        releases.push_back({x, y});
        Base::ProcessmouseReleaseEvent(e, x, y);
    }
    void ProcessmouseMoveEvent(QMouseEvent* e, int x, int y) override
    {
        moves.push_back({x, y});
        Base::ProcessmouseMoveEvent(e, x, y);
    }
    void ProcesswheelEvent(QWheelEvent* e, int x, int y) override
    {
        wheels.push_back({x, y});
        Base::ProcesswheelEvent(e, x, y);
    }
    void OnPaintWorld() override
    {
        if (paintWorld)
            paintWorld(*this);
    }

    std::vector<Call> presses, releases, moves, wheels;
    std::function<void(RecordingCanvas&)> paintWorld;
};

// A control that records what reaches it.
class RecordingControl : public QGlControl
{
public:
    void OnPanit() override {}
    void mousePressEvent(QMouseEvent* e, int x, int y) override
    {
        presses.push_back({x, y});
        QGlControl::mousePressEvent(e, x, y);
    }
    void mouseLeaveEvent(QMouseEvent* e, int x, int y) override
    {
        leaves.push_back({x, y});
        QGlControl::mouseLeaveEvent(e, x, y);
    }
    void wheelEvent(QWheelEvent* e, int x, int y) override
    {
        wheels.push_back({x, y});
        QGlControl::wheelEvent(e, x, y);
    }
    std::vector<Call> presses, leaves, wheels;
};

// Shows the canvas at the size and waits until it is on screen.
inline bool ShowCanvas(QWidget& canvas, int w, int h)
{
    canvas.resize(w, h);
    canvas.show();
    return QTest::qWaitForWindowExposed(&canvas);
}

// Toolkit events at a widget position (y downwards, as Qt gives them).
inline void SendMouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, QPointF pos)
{
    QMouseEvent event(type, pos, w.mapToGlobal(pos.toPoint()), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

inline void SendWheel(QWidget& w, QPointF pos, int iDelta)
{
    QWheelEvent event(pos, w.mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, iDelta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&w, &event);
}

// A 1 x 1 texture of one colour in the canvas's GL context; 0 on failure.
inline unsigned MakeTexture(QMapBase& canvas, QColor color)
{
    canvas.makeCurrent();
    GLuint uTexture = 0;
    glGenTextures(1, &uTexture);
    glBindTexture(GL_TEXTURE_2D, uTexture);
    const unsigned char rgba[4] = {static_cast<unsigned char>(color.red()), static_cast<unsigned char>(color.green()),
                                   static_cast<unsigned char>(color.blue()), 255};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    canvas.doneCurrent();
    return uTexture;
}

}  // namespace mapviewtest
