/*
 * Runs a map canvas. A timer advances the frame's work and asks for a repaint only when the
 * picture would differ; paintGL then draws the world around the centre, the screen content and the
 * controls. Mouse positions are flipped to y upwards and offered to the controls first, and what
 * none takes goes to the Process handlers. Drawing and coordinate conversion share the centre,
 * scale and rotation angle. The angle is renewed in paintGL, so conversions between frames use the
 * one last painted.
 */
#include "MapView/QMapBase.h"

#include <cmath>

#include <GL/gl.h>
#include <QDataStream>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QTimerEvent>
#include <QWheelEvent>

#include "Common/CMGeoCalc.h"
#include "Common/CMPoint.h"
#include "MapView/QEventManage.h"
#include "MapView/QGlControl.h"
#include "MapView/QGlQuad.h"
#include "MapView/Triangulate.h"

namespace {

constexpr double DEGREE_TO_RADIAN = 0.017453292519943295;
// One entry of the latitude table per 1/6 degree.
constexpr double LAT_TABLE_STEP = 614400.0;
// 540 steps of 1/6 degree cover 0 up to 90 degrees; the last entry stands for 89.83.
constexpr int LAT_TABLE_SIZE = 540;
// 25/9 degree, the span over which the table compares ground distances.
constexpr double LAT_TABLE_SPAN = 10240000.0;

// The matrix as 16 floats in OpenGL's column order.
void MakeGLMatrix(const CMatrixD& m, float out[16])
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
            out[4 * c + r] = static_cast<float>(m.m_dValues[4 * r + c]);
    }
}

}  // namespace

QMapBase::QMapBase(QWidget* parent) : QOpenGLWidget(parent)
{
    InitLonDisPerLat();
    SetBackGroundColor(255, 255, 255, 255);
    SetLevelRange(-100, 100);
    // Without tracking Qt sends moves only while a button is held, and controls would not show the
    // hovered state.
    setMouseTracking(true);
    // At most about 20 checks a second; an unchanged picture costs no repaint.
    SetRefreshTime(50);
    connect(this, SIGNAL(PostCenterPoint(double, double, double)), QEventManage::GetInstance(),
            SLOT(HandleCenterPoint(double, double, double)));
}

QMapBase::~QMapBase() = default;

// Each entry is the ground length of a span to the east divided by that of the same span to the
// north. It is near 1 at the equator and about one half at 60 degrees, entry 360, where meridians
// have drawn together.
void QMapBase::InitLonDisPerLat()
{
    for (int i = 0; i < LAT_TABLE_SIZE; ++i)
    {
        const double dLat = i * LAT_TABLE_STEP / CM_NAVI_PER_DEGREE;
        const double dSpan = LAT_TABLE_SPAN / CM_NAVI_PER_DEGREE;
        const CMPoint origin(0, dLat);
        const double dEast = CalcSphericalDistance(origin, OGRPoint(dSpan, dLat));
        const double dNorth = CalcSphericalDistance(origin, OGRPoint(0, dLat + dSpan));
        m_fLonDisPerLat[i] = static_cast<float>(dEast / dNorth);
    }
}

double QMapBase::LonDisPerLat(double dLatitude) const
{
    // The table covers 0 .. 90 degrees north; a southern latitude reads its
    // northern mirror, anything beyond the last entry reads the last entry.
    if (std::isnan(dLatitude))
        return m_fLonDisPerLat[0];
    // The latitude is in map units: 40 degrees is 147,456,000, which gives entry 240, north or
    // south.
    const double dIndex = std::trunc(std::fabs(dLatitude) / LAT_TABLE_STEP);
    // The limit is tested on the double, because converting a value too large for int is
    // undefined.
    const int iIndex = dIndex >= LAT_TABLE_SIZE - 1 ? LAT_TABLE_SIZE - 1 : static_cast<int>(dIndex);
    return m_fLonDisPerLat[iIndex];
}

// The old timer is stopped first, so one refresh timer runs at a time; timerEvent recognises it by
// the stored id.
void QMapBase::SetRefreshTime(int iMilliseconds)
{
    if (m_iRefreshTimerId != 0)
        killTimer(m_iRefreshTimerId);
    m_iRefreshTimerId = startTimer(iMilliseconds, Qt::CoarseTimer);
}

// The signal goes out even if the centre is unchanged. A slot that answers it by calling SetCenter
// on the same canvas would therefore recurse.
void QMapBase::SetCenter(double x, double y, double z)
{
    m_ptCenter.set(x, y, z);
    emit PostCenterPoint(x, y, z);
}

// Only stores the range. The projection takes it up at the next resizeGL or
// CreateProjectTransMatrix, while paintControl reads m_dFar at the next frame.
void QMapBase::SetLevelRange(double dNear, double dFar)
{
    m_dNear = dNear;
    m_dFar = dFar;
}

// Needs a scale other than 0. With 800 pixels and scale 0.5 the box reaches 800 units to each side
// of the centre. Rotation is left out, so in a turned map the corners of the canvas show points
// outside it.
QBoxF QMapBase::GetViewPort()
{
    const double dHalfWidth = m_dWidth / 2 / m_dScale;
    const double dHalfHeight = m_dHeight / 2 / m_dScale;
    m_boxViewport.set(m_ptCenter.x - dHalfWidth, m_ptCenter.y - dHalfHeight, m_ptCenter.x + dHalfWidth,
                      m_ptCenter.y + dHalfHeight);
    return m_boxViewport;
}

// The canvas stores the bare pointer and does not delete it; the caller keeps the control alive
// while the canvas can draw or receive input.
void QMapBase::AddControl(QGlControl* pControl)
{
    m_lstControls.append(pControl);
}

// Undoes WorldToScreen in reverse order: first the shift and scale, then the rotation by the
// opposite angle. With an angle of 90, a pixel straight above the centre gives a point to the east
// of it.
QPoint3D QMapBase::ScreenToWorld(double sx, double sy) const
{
    double x = (sx - m_dWidth / 2) / m_dScale + m_ptCenter.x;
    double y = (sy - m_dHeight / 2) / m_dScale + m_ptCenter.y;
    if (m_eMapMode == MAP_HEADING_UP)
    {
        // Adding 360 before the remainder makes a negative angle positive: -90 becomes 270.
        const double dTheta = 3.1415927410125732 * std::fmod(360 + m_dRotationAngle, 360) / 180;
        const double dx = x - m_ptCenter.x;
        const double dy = y - m_ptCenter.y;
        x = m_ptCenter.x + dy * std::sin(dTheta) + dx * std::cos(dTheta);
        y = m_ptCenter.y + dy * std::cos(dTheta) - dx * std::sin(dTheta);
    }
    return QPoint3D(x, y, 0);
}

// Turns the point about the centre as glRotated does in paintGL, then scales and shifts it. In a
// north-up map 800 pixels wide at scale 0.5, a point 100 units east of the centre gets x 450.
QPoint3D QMapBase::WorldToScreen(double x, double y) const
{
    if (m_eMapMode == MAP_HEADING_UP)
    {
        const double dTheta = m_dRotationAngle * DEGREE_TO_RADIAN;
        const double dx = x - m_ptCenter.x;
        const double dy = y - m_ptCenter.y;
        x = m_ptCenter.x + dx * std::cos(dTheta) - dy * std::sin(dTheta);
        y = m_ptCenter.y + dy * std::cos(dTheta) + dx * std::sin(dTheta);
    }
    return QPoint3D(m_dScale * (x - m_ptCenter.x) + m_dWidth / 2, m_dScale * (y - m_ptCenter.y) + m_dHeight / 2, 0);
}

void QMapBase::WorldToScreen(CMRect& rect) const
{
    const double corners[4][2] = {{rect.Left(), rect.Buttom()},
                                  {rect.Left(), rect.Top()},
                                  {rect.Right(), rect.Top()},
                                  {rect.Right(), rect.Buttom()}};
    // The rectangle is both input and output, so its corners were copied before this reset. In a
    // turned map the result is the upright box around the four turned corners, larger than the
    // rectangle itself.
    rect.Init();
    for (const auto& corner : corners)
    {
        const QPoint3D p = WorldToScreen(corner[0], corner[1]);
        rect.Expand(CMPoint(p.x, p.y));
    }
}

// The matrix in paintGL contains no shift by the map centre, so it has to be subtracted here. This
// also keeps the numbers small: at 116 degrees a coordinate is 427,622,400, where a float resolves
// only steps of 32 units.
void QMapBase::QtWorldVertex(double x, double y, double z)
{
    glVertex3d(x - m_ptCenter.x, y - m_ptCenter.y, z - m_ptCenter.z);
}

void QMapBase::QtScreenVertex(double x, double y, double z)
{
    glVertex3d(x, y, z);
}

void QMapBase::FillTriangles(const std::vector<Vector2d>& points, double z, bool bWorld)
{
    std::vector<Vector2d> triangles;
    Triangulate::Process(points, triangles);
    // Processing may yield no triangles; then nothing is drawn. Otherwise each three consecutive
    // points form one triangle.
    if (triangles.empty())
        return;
    glBegin(GL_TRIANGLES);
    for (const Vector2d& p : triangles)
    {
        if (bWorld)
            QtWorldVertex(p.GetX(), p.GetY(), z);
        else
            QtScreenVertex(p.GetX(), p.GetY(), z);
    }
    glEnd();
}

void QMapBase::DrawWorldPolygon(std::vector<Vector2d>& points, double z)
{
    FillTriangles(points, z, true);
}

void QMapBase::DrawScreenPolygon(std::vector<Vector2d>& points, double z)
{
    FillTriangles(points, z, false);
}

// p1 to p2 is one side; p3 lies dWidth away from p2, and p4 goes back from p3 by the length of the
// first side. An offset other than 0 slants the figure into a parallelogram. The remainder wraps
// angles: at 300, p3 is taken at 30 and p4 at 120.
std::vector<CMPoint> QMapBase::RectangleCorners(const CMPoint& p1, const CMPoint& p2, double dAngleOffset,
                                                double dWidth)
{
    const double dAngle = CalcAngle(p1, p2);
    const CMPoint p3 = GetNextPoint(p2, std::fmod(dAngle + 90 + dAngleOffset, 360), dWidth);
    const CMPoint p4 = GetNextPoint(p3, std::fmod(dAngle + 180, 360), CalcSphericalDistance(p1, p2));
    return {p1, p2, p3, p4};
}

// p1 to p2 is the base, and the apex stands dHeight from its middle at a right angle.
std::vector<CMPoint> QMapBase::TriangleCorners(const CMPoint& p1, const CMPoint& p2, double dHeight)
{
    const CMPoint mid((p1.getX() + p2.getX()) / 2, (p1.getY() + p2.getY()) / 2);
    const CMPoint apex = GetNextPoint(mid, std::fmod(CalcAngle(p1, p2) + 90, 360), dHeight);
    return {p1, p2, apex};
}

// The bearing leads from the tip back to the base, opposite to where the arrow points: for an
// arrow towards 0 it is 180, with the base corners at 270 and 90 from the base's middle.
std::vector<CMPoint> QMapBase::ArrowCorners(const CMPoint& tip, double dBearing, double dLength,
                                            double dHalfWidth)
{
    const CMPoint base = GetNextPoint(tip, dBearing, dLength);
    const CMPoint left = GetNextPoint(base, std::fmod(dBearing + 90, 360), dHalfWidth);
    const CMPoint right = GetNextPoint(base, std::fmod(dBearing + 270, 360), dHalfWidth);
    return {tip, left, right};
}

// Takes corners in degrees, since the geodesic helpers work in them, and converts them to world
// units just before drawing.
void QMapBase::FillPolygonDegrees(const std::vector<CMPoint>& corners, double z)
{
    std::vector<Vector2d> points;
    points.reserve(corners.size());
    for (const CMPoint& p : corners)
        points.emplace_back(p.getX() * CM_NAVI_PER_DEGREE, p.getY() * CM_NAVI_PER_DEGREE);
    DrawWorldPolygon(points, z);
}

void QMapBase::DrawRectangle(CMPoint& p1, CMPoint& p2, double dWidth, double z)
{
    FillPolygonDegrees(RectangleCorners(p1, p2, 0, dWidth), z);
}

// With five arguments the third is the angle offset, with four it is the width; adding or dropping
// one changes the meaning without a compile error.
void QMapBase::DrawRectangle(CMPoint& p1, CMPoint& p2, double dAngleOffset, double dWidth, double z)
{
    FillPolygonDegrees(RectangleCorners(p1, p2, dAngleOffset, dWidth), z);
}

void QMapBase::DrawTriangulate(CMPoint& p1, CMPoint& p2, double dHeight, double z)
{
    FillPolygonDegrees(TriangleCorners(p1, p2, dHeight), z);
}

void QMapBase::DrawTriangulate(CMPoint& tip, double dBearing, double dLength, double dHalfWidth, double z)
{
    FillPolygonDegrees(ArrowCorners(tip, dBearing, dLength, dHalfWidth), z);
}

// Width and height are in world units and grow with the scale. For a fixed pixel size the caller
// divides by m_dScale.
void QMapBase::DrawWorldTexture(unsigned uTexture, double w, double h, double x, double y, double z)
{
    const double cx = x - m_ptCenter.x;
    const double cy = y - m_ptCenter.y;
    DrawTexturedQuad(uTexture, cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, z - m_ptCenter.z);
}

void QMapBase::DrawScreenTexture(unsigned uTexture, double w, double h, double x, double y, double z)
{
    DrawTexturedQuad(uTexture, x - w / 2, y - h / 2, x + w / 2, y + h / 2, z);
}

void QMapBase::DrawWorldTexture(unsigned uTexture, double w, double h, double x, double y, double z, double dAngle)
{
    glPushMatrix();
    // Moving first and rotating second turns the picture about its own centre; in the other order
    // it would swing around the canvas centre. The minus sign makes the angle clockwise.
    glTranslated(x - m_ptCenter.x, y - m_ptCenter.y, z - m_ptCenter.z);
    glRotated(-dAngle, 0, 0, 1);
    DrawTexturedQuad(uTexture, -w / 2, -h / 2, w / 2, h / 2, 0);
    glPopMatrix();
}

void QMapBase::enableLineStipple(int iFactor, unsigned short uPattern)
{
    glLineStipple(iFactor, uPattern);
    glEnable(GL_LINE_STIPPLE);
}

void QMapBase::disableLineStipple()
{
    glDisable(GL_LINE_STIPPLE);
}

void QMapBase::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_iRefreshTimerId)
    {
        QOpenGLWidget::timerEvent(event);
        return;
    }
    // A hidden canvas is not painted: its frame's work waits as well.
    if (!isVisible())
        return;
    // The step comes before the comparison because it may change what the signature records. The
    // flag keeps paintGL from doing the step a second time; a repaint that did not come from here
    // does its own.
    OnFrameStep();
    m_bFrameStepDone = true;
    if (IsFrameChanged())
        update();
}

// False means the frame cannot be compared, so a canvas that does not override this is repainted
// at every visible tick.
bool QMapBase::FrameSignature(QByteArray&) const
{
    return false;
}

// Whatever affects the picture must be written here or by the override, or its change alone causes
// no repaint. The rotation is covered by the car angle and the map mode, from which paintGL
// derives it.
void QMapBase::AppendCanvasSignature(QDataStream& out) const
{
    out << m_dWidth << m_dHeight << m_ptCenter.x << m_ptCenter.y << m_ptCenter.z << m_dScale << m_dCarAngle
        << static_cast<qint32>(m_eMapMode) << static_cast<qint32>(m_cMapLevel) << m_bHDLevel << m_colorBackground
        << static_cast<quint32>(m_lstControls.size());
    for (const QGlControl* pControl : m_lstControls)
    {
        out << pControl->isVisible() << static_cast<qint32>(pControl->getBtnStatus()) << pControl->box().left
            << pControl->box().bottom;
        if (const auto* pCheckBox = qobject_cast<const QGlCheckBox*>(pControl))
            out << pCheckBox->isChecked() << pCheckBox->CurrentTexture();
    }
}

// Doubt leads to a repaint: after input, before the first signature, or when none can be made.
// Only equal bytes skip the frame.
bool QMapBase::IsFrameChanged() const
{
    if (m_bInputSinceFrame || m_baDrawnSignature.isEmpty())
        return true;
    QByteArray signature;
    return !FrameSignature(signature) || signature != m_baDrawnSignature;
}

void QMapBase::EventPosition(const QPointF& pos, int& x, int& y) const
{
    x = static_cast<int>(pos.x());
    // Qt counts y downwards from the top, the canvas upwards from the bottom: in a height of 600,
    // y 10 becomes 590.
    y = static_cast<int>(height() - pos.y());
}

// Overlapping controls all get the event, not just the top one. The result tells the caller
// whether to keep it from the map.
bool QMapBase::DispatchToControls(int x, int y, const std::function<void(QGlControl*)>& call)
{
    bool bTaken = false;
    const QList<QGlControl*> controls = m_lstControls;  // a handler may change the list
    for (QGlControl* pControl : controls)
    {
        if (pControl->isVisible() && pControl->IsPtInRect(x, y))
        {
            call(pControl);
            bTaken = true;
        }
    }
    return bTaken;
}

void QMapBase::mousePressEvent(QMouseEvent* event)
{
    // The handlers may change something the signature does not contain, so any input forces a
    // repaint at the next tick.
    m_bInputSinceFrame = true;
    int x = 0;
    int y = 0;
    EventPosition(event->localPos(), x, y);
    if (!DispatchToControls(x, y, [&](QGlControl* pControl) { pControl->mousePressEvent(event, x, y); }))
        ProcessmousePressEvent(event, x, y);
}

// Routed by the position of the release alone: one that ends over a control does not reach
// ProcessmouseReleaseEvent, even if the press was on the map.
void QMapBase::mouseReleaseEvent(QMouseEvent* event)
{
    m_bInputSinceFrame = true;
    int x = 0;
    int y = 0;
    EventPosition(event->localPos(), x, y);
    if (!DispatchToControls(x, y, [&](QGlControl* pControl) { pControl->mouseReleaseEvent(event, x, y); }))
        ProcessmouseReleaseEvent(event, x, y);
}

void QMapBase::mouseMoveEvent(QMouseEvent* event)
{
    m_bInputSinceFrame = true;
    int x = 0;
    int y = 0;
    EventPosition(event->localPos(), x, y);
    // In list order: controls under the pointer get the move, hovered or
    // pressed ones it has left are told so.
    bool bTaken = false;
    const QList<QGlControl*> controls = m_lstControls;
    for (QGlControl* pControl : controls)
    {
        if (!pControl->isVisible())
            continue;
        if (pControl->IsPtInRect(x, y))
        {
            pControl->mouseMoveEvent(event, x, y);
            bTaken = true;
        }
        else if (pControl->getBtnStatus() != QGlControl::BTN_NORMAL)
        {
            // A leave does not count as taken, so the map still gets this move once the pointer is
            // outside every visible control.
            pControl->mouseLeaveEvent(event, x, y);
        }
    }
    if (!bTaken)
        ProcessmouseMoveEvent(event, x, y);
}

void QMapBase::wheelEvent(QWheelEvent* event)
{
    m_bInputSinceFrame = true;
    int x = 0;
    int y = 0;
    EventPosition(event->position(), x, y);
    if (!DispatchToControls(x, y, [&](QGlControl* pControl) { pControl->wheelEvent(event, x, y); }))
        ProcesswheelEvent(event, x, y);
}

void QMapBase::initializeGL()
{
    glEnable(GL_POINT_SMOOTH);
    glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    // Smoothed points and lines store their edge coverage in alpha and need blending to show it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    // At equal depth the later drawing wins, so calls at the same height stack in the order they
    // are made.
    glDepthFunc(GL_LEQUAL);
    glLineWidth(5);
    glShadeModel(GL_FLAT);
}

void QMapBase::resizeGL(int w, int h)
{
    m_dWidth = w;
    m_dHeight = h;
    // Reads the width and height just stored, so it has to follow them.
    GetViewPort();
    // The GL viewport is in device pixels; the projection in widget pixels.
    const qreal dRatio = devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(w * dRatio), static_cast<GLsizei>(h * dRatio));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one widget pixel with the origin at the bottom left, the same system as the
    // flipped mouse positions. On a display with ratio 2, an 800 by 600 widget fills a viewport of
    // 1600 by 1200.
    glOrtho(0, w, 0, h, m_dNear, m_dFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void QMapBase::paintGL()
{
    if (!m_bFrameStepDone)
        OnFrameStep();
    m_bFrameStepDone = false;
    // The background is chosen anew for each frame, so a colour set from outside does not last
    // past this point.
    if (m_bHDLevel)
        SetBackGroundColor(3, 29, 53, 255);
    else
        SetBackGroundColor(255, 255, 255, 255);
    glClearColor(static_cast<GLfloat>(m_colorBackground.redF()), static_cast<GLfloat>(m_colorBackground.greenF()),
                 static_cast<GLfloat>(m_colorBackground.blueF()), static_cast<GLfloat>(m_colorBackground.alphaF()));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Set before OnPaintWorld, which may use the conversions and has to find the angle of this
    // frame.
    m_dRotationAngle = m_eMapMode != MAP_NORTH_UP ? m_dCarAngle : 0;
    m_dLongitudeFactor = LonDisPerLat(m_ptCenter.y);
    // OpenGL applies these to a vertex from the last to the first: scale, rotate, then move to the
    // middle of the canvas. The map centre, vertex (0, 0), thus lands in the middle; the z scale
    // of 1 leaves heights alone.
    glTranslated(m_dWidth / 2, m_dHeight / 2, 0);
    glRotated(m_dRotationAngle, 0, 0, 1);
    glScaled(m_dScale, m_dScale, 1);
    OnPaintWorld();
    glPopMatrix();

    // The world matrix has been popped, so this draws in plain screen pixels. The controls come
    // last.
    OnPaintScreen();
    paintControl();

    ++m_ulFrames;
    m_bInputSinceFrame = false;
    // Taken after painting, so it describes what is on screen. If FrameSignature adds nothing, the
    // empty array makes the next tick repaint.
    m_baDrawnSignature.clear();
    FrameSignature(m_baDrawnSignature);
}

void QMapBase::paintControl()
{
    glPushMatrix();
    // With the default range heights up to 100 are visible and larger ones are nearer, so the
    // controls at 90 cover drawings below that.
    glTranslated(0, 0, m_dFar - 10);
    for (QGlControl* pControl : m_lstControls)
    {
        if (pControl->isVisible())
            pControl->OnPanit();
    }
    glPopMatrix();
}

void QMapBase::Draw3DElementsReady()
{
    if (m_eProjectModel != PROJECT_ORTHO)
        return;
    // The GL part needs the canvas's context; the matrices are built anyway.
    QOpenGLContext* pContext = context();
    // The context is made current only if it is not already, and only then released again, so a
    // call from within painting keeps its context.
    const bool bMakeCurrent = pContext != nullptr && QOpenGLContext::currentContext() != pContext;
    if (bMakeCurrent)
        makeCurrent();
    if (pContext != nullptr)
        CreateProjectTransMatrix();
    CteateWorldViewTransMatrix();
    CalulateWorldViewProjectMatrix();
    if (pContext != nullptr)
        ExecuteWorldViewMatrix();
    if (bMakeCurrent)
        doneCurrent();
}

void QMapBase::CreateProjectTransMatrix()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, m_dWidth, 0, m_dHeight, m_dNear, m_dFar);
    // Back to the modelview matrix, which the drawing code expects to be the current one.
    glMatrixMode(GL_MODELVIEW);
}

void QMapBase::CteateWorldViewTransMatrix()
{
    const double dTheta = m_dRotationAngle * DEGREE_TO_RADIAN;
    const double c = std::cos(dTheta);
    const double s = std::sin(dTheta);
    const CMatrixD rotation(c, s, 0, 0,
                            -s, c, 0, 0,
                            0, 0, 1, 0,
                            0, 0, 0, 1);
    CMatrixD longitude;
    // Only the x entry is written, so this relies on a new CMatrixD being the identity.
    longitude.m_dValues[0] = m_dLongitudeFactor;
    CMatrixD scale;
    scale.setScale(Ogre::Vector3(static_cast<float>(m_dScale), static_cast<float>(m_dScale), 1.0f));
    // A vertex is scaled first, then multiplied in x by the longitude factor, then rotated. There
    // is no shift to the middle of the canvas as in paintGL.
    m_matWorldView = rotation * longitude * scale;
}

void QMapBase::CalulateWorldViewProjectMatrix()
{
    m_matCombined = m_matWorldView;
}

void QMapBase::ExecuteWorldViewMatrix()
{
    float values[16];
    MakeGLMatrix(m_matWorldView, values);
    glMatrixMode(GL_MODELVIEW);
    // Replaces the current modelview matrix instead of multiplying into it, so earlier
    // translations or rotations are lost.
    glLoadMatrixf(values);
}

void QMapBase::ExecuteProjectMatrix()
{
    float values[16];
    MakeGLMatrix(m_matProject, values);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(values);
    glMatrixMode(GL_MODELVIEW);
}
