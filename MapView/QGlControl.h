#pragma once

#include <QObject>

#include "MapView/QMapTypes.h"

class QMouseEvent;
class QWheelEvent;

// An on-map control that the canvas draws and hit-tests itself (see
// QMapBase::AddControl). Its box is in the canvas's screen pixels, y upwards;
// the positions handed to the input calls are in that system too.
class QGlControl : public QObject
{
    Q_OBJECT

public:
    // Button status: 0 normal, 1 hovered or just released, 2 pressed.
    enum
    {
        BTN_NORMAL = 0,
        BTN_HOVER = 1,
        BTN_PRESSED = 2,
    };

    explicit QGlControl(QObject* parent = nullptr);

    virtual void Init() {}
    // Draws the control in the canvas's screen matrices.
    virtual void OnPanit() = 0;
    // Status 2.
    virtual void mousePressEvent(QMouseEvent* event, int x, int y);
    // Status 1, then clicked(checked).
    virtual void mouseReleaseEvent(QMouseEvent* event, int x, int y);
    // Status 1.
    virtual void mouseMoveEvent(QMouseEvent* event, int x, int y);
    // Status 0.
    virtual void mouseLeaveEvent(QMouseEvent* event, int x, int y);
    // Takes the wheel step and does nothing with it.
    virtual void wheelEvent(QWheelEvent* event, int x, int y);

    // Box (x, y, x + w, y + h) in screen pixels.
    void MoveWindow(int x, int y, int w, int h);
    void setVisible(bool bVisible) { m_bVisible = bVisible; }
    bool isVisible() const { return m_bVisible; }
    // True when (x, y) lies in the box, edges included.
    bool IsPtInRect(int x, int y) const { return m_box.isContain(x, y); }
    int getBtnStatus() const { return m_iBtnStatus; }
    const QBoxF& box() const { return m_box; }

signals:
    void clicked(bool checked = false);

protected:
    // The box to draw: scaled about its centre by 1.2 when hovered, by 1.1
    // when pressed.
    QBoxF PaintBox() const;

    QBoxF m_box;
    bool m_bVisible = true;
    bool m_bChecked = false;
    int m_iBtnStatus = BTN_NORMAL;
};

// A button showing one texture (GL texture name; 0 draws nothing).
class QGlButton : public QGlControl
{
    Q_OBJECT

public:
    explicit QGlButton(unsigned uTexture = 0, QObject* parent = nullptr);
    void LoadImage(unsigned uTexture) { m_uTexture = uTexture; }
    void OnPanit() override;

private:
    unsigned m_uTexture = 0;
};

// A check box showing one texture when checked and another when not; it
// starts checked and draws nothing unless both textures are set. A click
// inverts the state and carries the new state.
class QGlCheckBox : public QGlControl
{
    Q_OBJECT

public:
    QGlCheckBox(unsigned uCheckedTexture = 0, unsigned uUncheckedTexture = 0, QObject* parent = nullptr);
    void LoadImage(unsigned uCheckedTexture, unsigned uUncheckedTexture);
    void setChecked(bool bChecked) { m_bChecked = bChecked; }
    bool isChecked() const { return m_bChecked; }
    // The texture drawn now: the checked one when checked; 0 when either is
    // missing.
    unsigned CurrentTexture() const;

    void mouseReleaseEvent(QMouseEvent* event, int x, int y) override;
    void OnPanit() override;

private:
    unsigned m_uCheckedTexture = 0;
    unsigned m_uUncheckedTexture = 0;
};
