/*
 * Keeps the box and button status of controls drawn inside the canvas and turns a mouse release
 * into clicked. The canvas decides which control gets an event; the handlers here only record the
 * status, which PaintBox turns into the size of the next drawing.
 */
#include "MapView/QGlControl.h"

#include "MapView/QGlQuad.h"

QGlControl::QGlControl(QObject* parent) : QObject(parent) {}

void QGlControl::mousePressEvent(QMouseEvent*, int, int)
{
    m_iBtnStatus = BTN_PRESSED;
}

// The status is set before the signal, so a slot connected to clicked already sees the control as
// hovered. A plain button sends false.
void QGlControl::mouseReleaseEvent(QMouseEvent*, int, int)
{
    m_iBtnStatus = BTN_HOVER;
    emit clicked(m_bChecked);
}

void QGlControl::mouseMoveEvent(QMouseEvent*, int, int)
{
    m_iBtnStatus = BTN_HOVER;
}

void QGlControl::mouseLeaveEvent(QMouseEvent*, int, int)
{
    m_iBtnStatus = BTN_NORMAL;
}

// Although nothing happens here, the canvas counts the step as taken, so the map under a control
// does not get it.
void QGlControl::wheelEvent(QWheelEvent*, int, int) {}

void QGlControl::MoveWindow(int x, int y, int w, int h)
{
    m_box.set(x, y, x + w, y + h);
}

// Only the picture grows; hit tests keep using m_box. A 48 pixel box is drawn 57.6 pixels wide
// when hovered, 4.8 more on each side.
QBoxF QGlControl::PaintBox() const
{
    if (m_iBtnStatus == BTN_HOVER)
        return m_box.scale(1.2);
    if (m_iBtnStatus == BTN_PRESSED)
        return m_box.scale(1.1);
    return m_box;
}

QGlButton::QGlButton(unsigned uTexture, QObject* parent) : QGlControl(parent), m_uTexture(uTexture) {}

void QGlButton::OnPanit()
{
    if (m_uTexture == 0)
        return;
    const QBoxF box = PaintBox();
    DrawTexturedQuad(m_uTexture, box.left, box.bottom, box.right, box.top, 0);
}

QGlCheckBox::QGlCheckBox(unsigned uCheckedTexture, unsigned uUncheckedTexture, QObject* parent)
    : QGlControl(parent), m_uCheckedTexture(uCheckedTexture), m_uUncheckedTexture(uUncheckedTexture)
{
    m_bChecked = true;
}

void QGlCheckBox::LoadImage(unsigned uCheckedTexture, unsigned uUncheckedTexture)
{
    m_uCheckedTexture = uCheckedTexture;
    m_uUncheckedTexture = uUncheckedTexture;
}

unsigned QGlCheckBox::CurrentTexture() const
{
    if (m_uCheckedTexture == 0 || m_uUncheckedTexture == 0)
        return 0;
    return m_bChecked ? m_uCheckedTexture : m_uUncheckedTexture;
}

// The state is inverted before the base call because that call emits m_bChecked: a click on a
// checked box sends clicked(false).
void QGlCheckBox::mouseReleaseEvent(QMouseEvent* event, int x, int y)
{
    m_bChecked = !m_bChecked;
    QGlControl::mouseReleaseEvent(event, x, y);
}

void QGlCheckBox::OnPanit()
{
    const unsigned uTexture = CurrentTexture();
    if (uTexture == 0)
        return;
    const QBoxF box = PaintBox();
    DrawTexturedQuad(uTexture, box.left, box.bottom, box.right, box.top, 0);
}
