/*
 * Lets the user set a start heading on a small map: a click computes the heading, the next frame
 * turns the car picture by it, and a button reports the outcome. The textures belong to the OpenGL
 * context and are loaded again for each new one, while the two buttons live as long as the widget
 * and only receive the new texture names. The caller reads the result through GetRPPlace.
 */
#include "MapView/QHeadWidget.h"

#include <cmath>

#include <GL/gl.h>
#include <QMouseEvent>
#include <QOpenGLContext>

#include "Common/CMGeoCalc.h"
#include "Common/CMPoint.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapView/LoadTexture.h"
#include "MapView/QGlControl.h"

namespace {

// resizeGL uses 24, half of this, to centre the buttons vertically, so the two values change
// together.
constexpr int BUTTON_SIZE = 48;

}  // namespace

QHeadWidget::QHeadWidget(QWidget* parent) : QMapDispZoom(parent)
{
    SetZoomType(ZOOM_NONE);
}

QHeadWidget::~QHeadWidget()
{
    // The base class destroys the context after this class's members are gone; the connection is
    // cut so that the handler does not run on them then.
    QObject::disconnect(m_connContext);
    // Must precede the deletes, as it still writes to both buttons.
    ReleaseTextures();
    delete m_pConfirmButton;
    delete m_pCancelButton;
}

void QHeadWidget::ReleaseTextures()
{
    DeleteWidgetTextures(this, m_uTextures, TEX_COUNT);
    if (m_pConfirmButton != nullptr)
        m_pConfirmButton->LoadImage(0);
    if (m_pCancelButton != nullptr)
        m_pCancelButton->LoadImage(0);
}

// The pointer is fetched once and kept. A call made before the display starts stores null, and
// nothing is drawn until it is called again.
void QHeadWidget::LoadMap()
{
    m_pScene = GetMapScene();
}

void QHeadWidget::GetRPPlace(int& type, double& x, double& y, double& heading, int& level)
{
    type = 0;
    x = m_ptCenter.x;
    y = m_ptCenter.y;
    heading = m_dHeading;
    level = m_iLevel;
}

void QHeadWidget::HandleHeadingConfirm()
{
    emit PostHeadingAdjustStatus(true);
}

void QHeadWidget::HandleHeadingCancel()
{
    emit PostHeadingAdjustStatus(false);
}

void QHeadWidget::initializeGL()
{
    QMapDispZoom::initializeGL();
    // A new context (the first, or one made again after a re-parenting):
    // the textures of a destroyed one went with it.
    QObject::disconnect(m_connContext);
    m_connContext = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { ReleaseTextures(); });
    DeleteTextures(m_uTextures, TEX_COUNT);

    m_uTextures[TEX_CAR] = LoadTexture("./res/png/car.png");
    m_uTextures[TEX_CONFIRM] = LoadTexture("./res/png/confrim.png");
    m_uTextures[TEX_CANCEL] = LoadTexture("./res/png/cancel.png");
    // AddControl does not look for duplicates, so registering again for a new context would draw
    // each button twice and deliver each click twice.
    if (m_pConfirmButton == nullptr)
    {
        m_pConfirmButton = new QGlButton(0, nullptr);
        connect(m_pConfirmButton, SIGNAL(clicked()), this, SLOT(HandleHeadingConfirm()));
        AddControl(m_pConfirmButton);
        m_pCancelButton = new QGlButton(0, nullptr);
        connect(m_pCancelButton, SIGNAL(clicked()), this, SLOT(HandleHeadingCancel()));
        AddControl(m_pCancelButton);
    }
    // Outside the block above because each new context brings new texture names.
    m_pConfirmButton->LoadImage(m_uTextures[TEX_CONFIRM]);
    m_pCancelButton->LoadImage(m_uTextures[TEX_CANCEL]);
}

void QHeadWidget::resizeGL(int w, int h)
{
    QMapDispZoom::resizeGL(w, h);
    if (m_pConfirmButton == nullptr)
        return;
    // Both inner edges lie 120 pixels from the centre. On an 800 by 600 canvas confirm spans x 232
    // to 280 and cancel 520 to 568, both y 276 to 324.
    m_pConfirmButton->MoveWindow(w / 2 - 168, h / 2 - 24, BUTTON_SIZE, BUTTON_SIZE);
    m_pCancelButton->MoveWindow(w / 2 + 120, h / 2 - 24, BUTTON_SIZE, BUTTON_SIZE);
}

void QHeadWidget::ProcessmouseReleaseEvent(QMouseEvent* event, int x, int y)
{
    if (event->button() != Qt::LeftButton)
        return;
    const CMPoint c(m_dWidth / 2, m_dHeight / 2);
    const CMPoint p(x, y);
    const double a = CalcAngle(c, p);
    // The sum is 450 - a: a = 90 gives 0, a = 0 gives 90 and a = 270 gives 180. The added 360
    // keeps the dividend positive, so the remainder stays in [0, 360).
    m_dHeading = std::fmod(360 + (180 - (90 + a)), 360);
}

void QHeadWidget::OnPaintWorld()
{
    if (m_pScene == nullptr)
        return;

    // Roads.
    glColor3ub(40, 180, 60);
    glLineWidth(2);
    for (const auto& entry : m_pScene->GetLinks())
    {
        const MELink* pLink = entry.second;
        if (pLink == nullptr)
            continue;
        const CMLine* pShape = pLink->GetShapePoints();
        glBegin(GL_LINE_STRIP);
        // Shape points are in degrees and are converted to world units here. The heights 5, 20 and
        // 100 put the roads under the car and the car under the frame.
        for (int i = 0; i < pShape->getNumPoints(); ++i)
            QtWorldVertex(pShape->getX(i) * CM_NAVI_PER_DEGREE, pShape->getY(i) * CM_NAVI_PER_DEGREE, 5);
        glEnd();
    }

    // The car, turned clockwise by the heading about the canvas centre; it
    // keeps 30 by 34 pixels at every scale.
    glPushMatrix();
    glRotated(m_dHeading, 0, 0, -1);
    // The car sits at the canvas centre, which is the origin after QtWorldVertex-style
    // subtraction, so the rotation turns it in place. At scale 0.5 the width is 60 units, again 30
    // pixels.
    DrawWorldTexture(m_uTextures[TEX_CAR], 30 / m_dScale, 34 / m_dScale, m_ptCenter.x, m_ptCenter.y, 20);
    glPopMatrix();

    // Frame of the visible box.
    const QBoxF box = GetViewPort();
    glColor3ub(150, 150, 150);
    glLineWidth(10);
    glBegin(GL_LINE_LOOP);
    QtWorldVertex(box.left, box.bottom, 100);
    QtWorldVertex(box.right, box.bottom, 100);
    QtWorldVertex(box.right, box.top, 100);
    QtWorldVertex(box.left, box.top, 100);
    glEnd();
}
