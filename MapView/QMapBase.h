#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QOpenGLWidget>

#include "Common/CMRect.h"
#include "Common/CMatrixD.h"
#include "MapView/QMapTypes.h"

class CMPoint;
class QDataStream;
class QGlControl;

// How the zoom layer applies a wheel step.
enum ZoomType
{
    ZOOM_NONE = 0,     // no scale change
    ZOOM_CENTER = 1,   // about the widget centre
    ZOOM_POINTER = 2,  // about the pointer
};

enum MPDISPMODE
{
    MAP_NORTH_UP = 0,
    MAP_HEADING_UP = 1,  // the map turned by the car angle
};

enum PROJECTMODEL
{
    PROJECT_ORTHO = 0,  // the only model the matrix path acts on
};

// The base of every 2D map widget: an OpenGL canvas with a world-to-screen
// transform (centre, scale, rotation), ticking every 50 ms, drawing in
// OpenGL 1.x immediate mode, with on-map controls that it draws and
// hit-tests itself.
//
// Each tick of a visible canvas runs the frame's work besides drawing
// (OnFrameStep) and then repaints, unless the view tells what it draws
// (FrameSignature) and that has not changed since the frame drawn last and
// no mouse or wheel event came in between. A canvas that does not tell
// repaints at every tick.
//
// World coordinates: x longitude, y latitude in 1/3,686,400-degree units, z a
// height for depth ordering. Screen coordinates: pixels from the bottom-left
// corner, y upwards; mouse positions are converted to them (y = height - y)
// before any control or input hook sees them. Geographic points handed to the
// drawing helpers are CMPoint values in degrees.
//
// Derived widgets draw in OnPaintWorld (world coordinates, the transform in
// place) and OnPaintScreen (pixels), and take input through the four
// Process... hooks. GUI thread only.
class QMapBase : public QOpenGLWidget
{
    Q_OBJECT

public:
    // Fills the latitude table, white background, depth range -100 .. 100,
    // mouse tracking on, the 50 ms refresh timer, and PostCenterPoint wired
    // to the event hub.
    explicit QMapBase(QWidget* parent = nullptr);
    ~QMapBase() override;

    virtual void SetZoomType(ZoomType) {}
    virtual void Reset() {}
    // Input hooks, called with screen coordinates when no control took the
    // event; empty here.
    virtual void ProcessmousePressEvent(QMouseEvent*, int, int) {}
    virtual void ProcessmouseReleaseEvent(QMouseEvent*, int, int) {}
    virtual void ProcessmouseMoveEvent(QMouseEvent*, int, int) {}
    virtual void ProcesswheelEvent(QWheelEvent*, int, int) {}
    // Draws the visible controls in list order, in front of the map.
    virtual void paintControl();
    virtual void OnPaintWorld() {}
    virtual void OnPaintScreen() {}

    // Restarts the refresh timer (a coarse timer) with the interval.
    void SetRefreshTime(int iMilliseconds);
    // Frames drawn since construction (paintGL calls), for the windows and
    // the tests.
    unsigned long GetFrameCount() const { return m_ulFrames; }

    // Stores the centre (world units) and emits PostCenterPoint, on every call.
    void SetCenter(double x, double y, double z);
    const QPoint3D& GetCenter() const { return m_ptCenter; }
    // Pixels per world unit.
    void SetScale(double dScale) { m_dScale = dScale; }
    double GetScale() const { return m_dScale; }
    // Vehicle heading in degrees (the heading-up map turns by it).
    void SetCarAngle(float fAngle) { m_dCarAngle = fAngle; }
    void SetMapMode(MPDISPMODE eMode) { m_eMapMode = eMode; }
    MPDISPMODE GetMapMode() const { return m_eMapMode; }
    void SetMapLevel(signed char cLevel) { m_cMapLevel = cLevel; }
    signed char GetMapLevel() const { return m_cMapLevel; }
    void SetLowestMapLevel(signed char cLevel) { m_cLowestMapLevel = cLevel; }
    signed char GetLowestMapLevel() const { return m_cLowestMapLevel; }
    // Depth range of the orthographic projection (from the next resize).
    void SetLevelRange(double dNear, double dFar);
    void SetBackGroundColor(int r, int g, int b, int a) { m_colorBackground = QColor(r, g, b, a); }
    const QColor& GetBackGroundColor() const { return m_colorBackground; }
    ZoomType GetZoomType() const { return m_eZoomType; }
    // Degrees counter-clockwise; taken at each frame.
    double GetRotationAngle() const { return m_dRotationAngle; }
    // Ratio of east-west to north-south ground distance at the centre's
    // latitude; taken at each frame.
    double GetLongitudeFactor() const { return m_dLongitudeFactor; }

    // Flags shared with the zoom layer and the map view.
    bool IsRedrawNeeded() const { return m_bRedrawNeeded; }
    void SetRedrawNeeded(bool b) { m_bRedrawNeeded = b; }
    bool IsLevelChanged() const { return m_bLevelChanged; }
    void SetLevelChanged(bool b) { m_bLevelChanged = b; }
    bool IsHDLevel() const { return m_bHDLevel; }
    void SetHDLevel(bool b) { m_bHDLevel = b; }
    bool IsSimulationRunning() const { return m_bSimulationRunning; }
    void SetSimulationRunning(bool b) { m_bSimulationRunning = b; }

    // The world box shown (rotation not counted); also stored.
    QBoxF GetViewPort();
    // Appends a control (not owned; it must outlive its registration).
    void AddControl(QGlControl* pControl);

    // Conversions between world and screen coordinates (z 0), with the
    // rotation of the last frame in heading-up mode.
    QPoint3D ScreenToWorld(double sx, double sy) const;
    QPoint3D WorldToScreen(double x, double y) const;
    // The rectangle's four corners converted and bounded, in place.
    void WorldToScreen(CMRect& rect) const;

    // Ground distance ratio at a latitude in world units (see
    // GetLongitudeFactor); latitudes from 0 to 90 degrees north and south,
    // the last entry beyond.
    double LonDisPerLat(double dLatitude) const;

    // Drawing helpers, for OnPaintWorld and OnPaintScreen.
    void QtWorldVertex(double x, double y, double z);
    void QtScreenVertex(double x, double y, double z);
    // Fills a simple polygon (world units, resp. pixels) at height z in the
    // current colour; nothing for a polygon the triangulation refuses.
    void DrawWorldPolygon(std::vector<Vector2d>& points, double z);
    void DrawScreenPolygon(std::vector<Vector2d>& points, double z);
    // Fills the rectangle with the side p1 to p2 (degrees) that extends
    // dWidth metres to the left of the direction p1 to p2; with an angle
    // offset (degrees) the side from p2 is turned by it.
    void DrawRectangle(CMPoint& p1, CMPoint& p2, double dWidth, double z);
    void DrawRectangle(CMPoint& p1, CMPoint& p2, double dAngleOffset, double dWidth, double z);
    // The triangle p1, p2 and an apex dHeight metres left of their midpoint.
    void DrawTriangulate(CMPoint& p1, CMPoint& p2, double dHeight, double z);
    // An arrow head: the tip and two corners dHalfWidth metres either side of
    // the point dLength metres from the tip at dBearing (degrees
    // counter-clockwise from east).
    void DrawTriangulate(CMPoint& tip, double dBearing, double dLength, double dHalfWidth, double z);
    // A textured quad w by h centred on (x, y): world units, pixels, and
    // world units turned clockwise by dAngle degrees.
    void DrawWorldTexture(unsigned uTexture, double w, double h, double x, double y, double z);
    void DrawScreenTexture(unsigned uTexture, double w, double h, double x, double y, double z);
    void DrawWorldTexture(unsigned uTexture, double w, double h, double x, double y, double z, double dAngle);
    void enableLineStipple(int iFactor, unsigned short uPattern);
    void disableLineStipple();

    // The matrix path (orthographic model only): loads the projection of
    // resizeGL, builds the world-view matrix R * X * S (rotation, longitude
    // factor, scale) and loads it as the model-view matrix. No view uses it.
    void Draw3DElementsReady();
    const CMatrixD& GetWorldViewMatrix() const { return m_matWorldView; }
    const CMatrixD& GetCombinedMatrix() const { return m_matCombined; }

    // The corner polygons of the geometric helpers, in degrees.
    static std::vector<CMPoint> RectangleCorners(const CMPoint& p1, const CMPoint& p2, double dAngleOffset,
                                                 double dWidth);
    static std::vector<CMPoint> TriangleCorners(const CMPoint& p1, const CMPoint& p2, double dHeight);
    static std::vector<CMPoint> ArrowCorners(const CMPoint& tip, double dBearing, double dLength,
                                             double dHalfWidth);

signals:
    // The new centre, in world units.
    void PostCenterPoint(double fLon, double fLat, double fAlt);

protected:
    // The work of one frame besides drawing; once per tick of a visible
    // canvas, and at the start of a paint that no tick came before (a grab,
    // an exposure). Empty here.
    virtual void OnFrameStep() {}
    // Fills out with everything the next frame would draw from and returns
    // true; false (here) when the view does not tell, and every tick then
    // repaints.
    virtual bool FrameSignature(QByteArray& out) const;
    // The canvas's part of a signature: size, transform, map level, lane
    // level, background and the controls' visibility and state.
    void AppendCanvasSignature(QDataStream& out) const;

    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    // Matrix path steps.
    void CreateProjectTransMatrix();
    void CteateWorldViewTransMatrix();
    void CalulateWorldViewProjectMatrix();
    void ExecuteWorldViewMatrix();
    void ExecuteProjectMatrix();

    double m_dWidth = 0;
    double m_dHeight = 0;
    double m_dNear = -100;
    double m_dFar = 100;
    QColor m_colorBackground{255, 255, 255, 255};
    int m_iRefreshTimerId = 0;
    QPoint3D m_ptCenter;
    double m_dScale = 0.02;
    double m_dLongitudeFactor = 1;
    double m_dRotationAngle = 0;
    double m_dCarAngle = 0;
    MPDISPMODE m_eMapMode = MAP_NORTH_UP;
    ZoomType m_eZoomType = ZOOM_CENTER;
    QBoxF m_boxViewport;
    signed char m_cMapLevel = 13;
    signed char m_cLowestMapLevel = 13;
    PROJECTMODEL m_eProjectModel = PROJECT_ORTHO;
    CMatrixD m_matCombined;
    CMatrixD m_matProject;
    CMatrixD m_matWorldView;
    CMRect m_rctDataBox;        // loaded map data, degrees (kept by the map view)
    CMRect m_rctDataBoxScreen;  // the same in screen pixels; a drag shifts it
    bool m_bRedrawNeeded = true;
    bool m_bLevelChanged = false;
    bool m_bHDLevel = false;
    bool m_bSimulationRunning = false;
    float m_fLonDisPerLat[540] = {};
    QList<QGlControl*> m_lstControls;

private:
    // True when the frame would differ from the last one drawn.
    bool IsFrameChanged() const;
    bool m_bFrameStepDone = false;   // the tick ran the frame's work; its paint need not
    bool m_bInputSinceFrame = true;  // a mouse or wheel event since the last frame
    QByteArray m_baDrawnSignature;   // what the last frame drew from (empty: unknown)
    unsigned long m_ulFrames = 0;

    void InitLonDisPerLat();
    void FillTriangles(const std::vector<Vector2d>& points, double z, bool bWorld);
    void FillPolygonDegrees(const std::vector<CMPoint>& corners, double z);
    // Screen position of a mouse event: x as given, y from the bottom.
    void EventPosition(const QPointF& pos, int& x, int& y) const;
    // Calls every visible control whose box holds (x, y), in list order;
    // true when there was one.
    bool DispatchToControls(int x, int y, const std::function<void(QGlControl*)>& call);
};
