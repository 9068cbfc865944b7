#pragma once

#include <cstdint>
#include <map>
#include <set>

#include <QString>

#include "Common/CMRect.h"
#include "MapMatching/MMRecords.h"
#include "MapModel/MEMapKey.h"
#include "MapView/HMIRecords.h"
#include "MapView/QMapDispCtrl.h"

class DMMapScene;
class QConfig;
class QGlButton;
class QGlCheckBox;
class QMenu;
class QAction;

// Display mode of the navigation map view.
enum DispMode : std::int32_t
{
    DISP_MODE_BROWSE = 0,  // dragging on, north up, the wheel zooms about the pointer
    DISP_MODE_FOLLOW = 1,  // follows the vehicle: dragging off, heading up, zoom about the centre
};

// The 2D navigation map: the canvas with zoom and panning that shows the
// display scene, the vehicle and its overlays, with the home, take-over and
// plan buttons and the browse/follow check box. Each 50 ms frame reads the
// vehicle position from map matching.
//
// Units: places (start, destination, vehicle) in degrees; points, the
// centre and the road cache in world units of 1/3,686,400 degree; canvas
// points in pixels from the bottom-left corner. GUI thread only.
class QNaviWidget : public QMapDispCtrl
{
    Q_OBJECT

public:
    // Textures, by slot: the view's table first (in loading order), then the
    // pictures of the on-map controls.
    enum NaviTexture
    {
        TEX_CAR = 0,
        TEX_DEST,
        TEX_WAYPOINT_1,  // to TEX_WAYPOINT_1 + 8
        TEX_MARKER_PINK = TEX_WAYPOINT_1 + 9,
        TEX_CIRCLE_BLUE,
        TEX_CIRCLE_GREEN,
        TEX_CIRCLE_GREY,
        TEX_CIRCLE_ORANGE,
        TEX_CIRCLE_RED,
        TEX_CIRCLE_YELLOW,
        TEX_DIRECTION,
        TEX_START,
        TEX_SPEEDLIMIT_5,
        TEX_SPEEDLIMIT_10,  // to TEX_SPEEDLIMIT_10 + 11 (120)
        TEX_SPEEDLIMIT_NG = TEX_SPEEDLIMIT_10 + 12,
        TEX_STOPLINE,
        TEX_SIGN_EMPTY,
        TEX_SIGN_LIGHT,
        TEX_TRAFFIC_LIGHT,
        TEX_TABLE_COUNT,  // end of the view's table
        TEX_HOME = TEX_TABLE_COUNT,
        TEX_SEARCH_MAP,
        TEX_NAVIGATION,
        TEX_BROWSER,
        TEX_CAR_RED,
        TEX_COUNT
    };

    // Builds the view over the settings, which it keeps without owning
    // (never null; they must outlive the view): the start position from the
    // settings, the view centred on it, the matcher told it, the hub wired.
    // No OpenGL resource is made here.
    QNaviWidget(QConfig* config, QWidget* parent = nullptr);
    // Frees the road cache, deletes the textures in the view's context and
    // the controls; calls no engine function.
    ~QNaviWidget() override;

    // Scene := the display scene (null before the display starts).
    void LoadMap();
    DMMapScene* GetScene() const { return m_pScene; }

    // Settings of the main window's tool bar.
    void SetLevel(int iLevel) { m_iLevel = iLevel; }
    void SetUseAlt(bool bUse) { m_bUseAlt = bUse; }
    void SetAlltitude(double dAltitude) { m_dAltitude = dAltitude; }
    void SetMatchResult(bool bShow) { m_bShowMatchResult = bShow; }
    // Accepted; they change nothing the view draws or does.
    void SetAllLevelVisable(bool) {}
    void SetUseCarPos(bool) {}
    // False (live positions on again) posts PostRoutePlanStatus(2); true
    // does nothing.
    void SetPositionModel(bool bOn);
    // 31 while altitude is used, else the level set.
    int GetLevel() const { return m_bUseAlt ? 31 : m_iLevel; }
    double GetAltitude() const { return m_dAltitude; }

    // Mode 0: zoom about the pointer, dragging on, north up; mode 1: zoom
    // about the centre, dragging off, heading up; another value is only
    // stored.
    void SetDispMode(DispMode eMode);
    DispMode GetDispMode() const { return m_eDispMode; }
    // The home button: nothing while simulating or following; otherwise
    // centre on the vehicle place (or the initial point when the vehicle
    // place is not valid), scale 0.02, reload requested.
    void Reset() override;
    // Shows or hides the plan button.
    void enableRoutePlan(bool bEnable);
    // True when the destination place holds a valid coordinate.
    bool isRoutePlanReady() const { return m_stDestPlace.IsCrdValidWGS(); }

    // Panning release; then a right click in browse mode opens the route
    // menu (when there is one), a left click in browse mode with link
    // picking on posts PostShowLinkAtrribute at the clicked world point.
    void ProcessmouseReleaseEvent(QMouseEvent* event, int x, int y) override;
    // Panning wheel zoom; zooming out requests a reload.
    void ProcesswheelEvent(QWheelEvent* event, int x, int y) override;
    // The frame: GPS verdict; then, with a scene, the vehicle position and
    // the vehicle.
    void OnPaintWorld() override;
    void OnPaintScreen() override {}

    // Per-frame steps: the GPS verdict (posting PostRoutePlanStatus(2) while
    // live positioning is on outside a simulation), and the vehicle place
    // from map matching (kept when the position is not a valid coordinate;
    // PostCarPoint always).
    void UpdateGPSInfo();
    void UpdatePosition();

    // Clipping tests. IsClip: a world rectangle outside the visible box
    // widened by 5 % (60 % vertically in heading-up mode), or not a proper
    // rectangle (empty or NaN). IsScreenClip: a screen rectangle outside the
    // canvas widened on every side by 5 % (15 % when wide) of its width; a
    // screen point outside [0, width] x [0, height]. IsTileScreenClip: the
    // tile's box on screen, wide margin. IsTouchScreenEdge: a pending reload
    // request (cleared here), or the loaded rectangle (screen) not covering
    // the widened canvas. True means: do not draw, resp. reload.
    bool IsClip(CMRect& rect);
    bool IsScreenClip(CMRect& rect, bool bWide);
    bool IsScreenClip(QPoint3D& point);
    bool IsTileScreenClip(int iTileID);
    bool IsTouchScreenEdge(CMRect& rect, bool bWide);
    // Line width := fWidth times the lane-level ratio, never below 1 pixel.
    void GLLineWidth(float fWidth);
    // The sign texture of a speed (km/h): 5, 10, 20 .. 120; any other value
    // the "no sign" texture. 0 when that picture could not be loaded.
    unsigned GetSpeedLimitTexture(short iSpeed) const;
    // Map level 13; its entry scale, when known, becomes the lower scale
    // bound. 0.
    long SetLevel13();
    // Frees the whole road cache (true) or the entries of the deleted tiles
    // (false).
    void DeleteMapTileRoads(bool bAll);

    // State, for the frame layers and the windows.
    const HMI_POINT& GetVehiclePlace() const { return m_stVehiclePlace; }
    const HMI_POINT& GetStartPlace() const { return m_stStartPlace; }
    const HMI_POINT& GetDestPlace() const { return m_stDestPlace; }
    const QPoint3D& GetInitialPoint() const { return m_ptInitial; }
    const QPoint3D& GetClickedPoint() const { return m_ptClicked; }
    bool IsGpsValid() const { return m_bGpsValid; }
    bool IsCenteredOnce() const { return m_bCenteredOnce; }
    unsigned GetTexture(NaviTexture eSlot) const { return m_uTextures[eSlot]; }
    QGlButton* GetHomeButton() const { return m_pHomeButton; }
    QGlButton* GetTakeOverButton() const { return m_pTakeOverButton; }
    QGlButton* GetPlanButton() const { return m_pPlanButton; }
    QGlCheckBox* GetNaviModeCheckBox() const { return m_pNaviModeCheckBox; }
    // The road cache: tile id -> priority road class -> polylines.
    typedef std::map<std::uint8_t, ROAD_SEGMENTS*> ClassSegments;

signals:
    void PostRoutePlanStatus(int iRet);
    void PostRoutePlanStatusShow(int iRet);
    void PostRPPlace(int iType, double x = 0, double y = 0, double z = 0, double fHeading = 0, int iLevel = 0);
    void PostHeadingAdjust(double x, double y);
    void PostFocusPointUpdate(double fLon, double fLat, short iMapLevel, short iType);
    void PostShowLinkAtrribute(double fLon, double fLat, short iMapLevel);
    void PostLaneSimulationPosition(double x, double y, double z, double angle);
    void PostLaneSimulationRect(double xmin, double xmax, double ymin, double ymax);
    void PostMapDisplayRect(double xmin, double xmax, double ymin, double ymax);
    void PostLoadDataBox(double fMinX, double fMaxX, double fMinY, double fMaxY);
    void PostHaveNewData(bool bHave);
    void PostDeleteTileKey(int iKey);
    void PostAddTileKey(int iKey);
    void PostSetSimMapScale(double fScale);
    void PostSimMapLevelScale(int iLevel, double fScale);
    void PostSimRouteScaleRange(double fMin, double fMax);
    void PostShowRouteDetailed(bool bShow);
    // Degrees, altitude, heading in degrees with the settings' bias added.
    void PostCarPoint(double fLon, double fLat, double fAlt, double fAngle);

public slots:
    void HandleNaviReset();
    // Checked: browse mode; unchecked: follow mode.
    void HandleNaviModeChanged(bool bRet);
    void HandleUpdateADAS(void*) {}
    // Route set-up: planned and taken over elsewhere on the view.
    void HandleRouteMenu(QAction*) {}
    void HandleRoutePlan() {}
    void HandleSearchRoute() {}
    // Hub notifications. In browse mode only: centre on (fLon, fLat) (world
    // units) and request a reload.
    void HandleCenterPointUpdate(double fLon, double fLat);
    void HandleFocusPointClear();
    void HandlePoiSearchUpdate(void*, int) {}
    // Centimetres: each length as "%0.2f km" above 100000, else "%0.2f m",
    // joined by " / ".
    void HandleDriveLengthUpdate(double fRunLength, double fAllLength);
    void HandleStopButtonStatus(bool bStatus) { m_bStopButtonStatus = bStatus; }
    void HandleSetMapScale(double fScale) { SetScale(fScale); }
    // Served with the simulation and the debug panels.
    void HandleCoordListUpdate(void*) {}
    void HandleSimulationStatus(int) {}
    void HandleShowLinkInfo(QString, QString) {}
    void HandleShowLinkDetailed(int, short, short, short) {}
    void HandleShowLinkNodePointer(int64_t, short) {}
    void HandleShowLaneGroupDetailed(int, short, short, short) {}

protected:
    // The canvas's set-up, the textures, the controls (made once); a new
    // context first lets go of the textures of the old one.
    void initializeGL() override;
    // Controls placed, smallest scale and level entry scales from the size.
    void resizeGL(int w, int h) override;

    void GenerateTexture();
    void InitControl();
    void InitMapLevelScale();
    void InitPoint();
    void InitEvent();
    // The car picture, 30 by 34 pixels, at the vehicle place, turned by its
    // heading.
    void DrawVehicle(double z);
    // Deletes the textures with the view's context current.
    void ReleaseTextures();

    DMMapScene* m_pScene = nullptr;
    unsigned m_uTextures[TEX_COUNT] = {};
    _MM_VEHICLE_POSITION m_stPosition;
    HMI_POINT m_stVehiclePlace;
    QConfig* m_pConfig = nullptr;
    QMenu* m_pRouteMenu = nullptr;
    QPoint3D m_ptClicked;
    DispMode m_eDispMode = DISP_MODE_BROWSE;
    int m_iLevel = 0;
    bool m_bUseAlt = false;
    double m_dAltitude = 0;
    QPoint3D m_ptInitial;
    HMI_POINT m_stStartPlace;
    HMI_POINT m_stDestPlace;
    HMI_POINT_LIST m_stWayPoints;
    QString m_strDriveText;
    QPoint3D m_ptFocus;
    GeoLineKey m_stFocusLinkKey;
    bool m_bShowMatchResult = true;
    QGlButton* m_pHomeButton = nullptr;
    QGlButton* m_pPlanButton = nullptr;
    QGlButton* m_pTakeOverButton = nullptr;
    QGlCheckBox* m_pNaviModeCheckBox = nullptr;
    std::map<int, ClassSegments> m_mapRoadCache;
    std::set<int> m_setTileKeys;
    std::set<int> m_setShowTileKeys;
    std::set<int> m_setAddTileKeys;
    std::set<int> m_setDeleteTileKeys;
    std::set<GeoLineKey> m_setLinkKeys;
    bool m_bHaveNewData = true;
    bool m_bAuxiliaryDebug = false;
    double m_dSimScaleMin = 0.1;
    double m_dSimScaleMax = 1.0;
    bool m_bShowLinkInfo = false;  // left-click link picking
    bool m_bGpsValid = false;
    bool m_bCenteredOnce = false;
    // Until the simulation tool bar reports its stop command, a stop is not
    // one the user asked for.
    bool m_bStopButtonStatus = false;
    CMRect m_rctRoute;
    QMetaObject::Connection m_connContext;
};
