#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <QColor>
#include <QFile>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QVector>

#include "Common/CMRect.h"
#include "MapMatching/MMRecords.h"
#include "MapModel/MEMapKey.h"
#include "MapView/HMIRecords.h"
#include "MapView/KSimuData.h"
#include "MapView/QCoordItem.h"
#include "MapView/QMapDispCtrl.h"
#include "RouteCalculation/RCResult.h"

class CMLine;
class CMPoint;
struct KSimuData;
class DMMapScene;
class MELaneSection;
class MELink;
class METile;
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
    // The frame's drawing: with a scene, the map layers in their fixed order
    // (lane level: boundaries, stop lines, arrows, centre lines, traffic
    // lights; else the SD roads), the vehicle and the tile outlines. The
    // frame's work before it is OnFrameStep.
    void OnPaintWorld() override;
    // Link-key labels, then tile labels, painted over the map.
    void OnPaintScreen() override;

    // Per-frame steps: the GPS verdict (posting PostRoutePlanStatus(2) while
    // live positioning is on outside a simulation), and the vehicle place
    // from map matching (kept when the position is not a valid coordinate;
    // PostCarPoint always).
    void UpdateGPSInfo();
    void UpdatePosition();
    // The frame's work, at every 50 ms tick whether or not the frame is
    // drawn: the GPS verdict; then, with a scene, the vehicle position, the
    // map update, a saved route's plan and the route copy.
    void OnFrameStep() override;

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

    // The area to load around the viewport: the viewport (world units)
    // widened by dx = 40500 left and right and dy (40500, three times that
    // in heading-up mode) at top and bottom, in degrees.
    void GetDataBox(CMRect& rect, QBoxF& box, double& dx, double& dy);
    // Once per frame: reloads the display scene around the view when the
    // loaded area no longer covers the screen (or a reload was asked for),
    // and announces the tiles that came and went: PostLoadDataBox, then the
    // deleted and the added tile ids in ascending order, PostMapDisplayRect
    // and PostHaveNewData(true). Without a reload the shown set is renewed.
    void UpdateMap();

    // The road cache's tile bookkeeping. IsExistTileKey: deleted := the
    // recorded ids not in current (their roads are freed), added := the ids
    // of current not recorded or without roads; true when added is not
    // empty. CheckShowTile: ids not shown before join the added set, current
    // becomes the shown set (exchanged); true when one joined.
    bool IsExistTileKey(std::set<int>& current, std::set<int>& deleted, std::set<int>& added);
    bool CheckShowTile(std::set<int>& current);
    // On a level change: forgets every tile and frees the road cache. 0.
    int UpdateMapLevelChanged();
    // True for a null link, or when the link is cached under the tile.
    bool IsExistRoadPoints(int iTile, MELink* pLink);
    // Takes the link (shape in degrees, bounds in world units) into the
    // cache under the tile and its priority road class, joined in front of
    // the polyline that waits for it at its head, else behind the one that
    // waits at its tail, else as a polyline of its own.
    void InsertLink(int iTile, MELink* pLink, CMLine& shape, CMRect& bounds);
    // Registers the same-class links that end at the polyline's head node
    // (end 1) or start at its tail node (end 2); false when the key is not
    // in the scene. The last three arguments are not read.
    bool ProcessLinkInOut(GeoLineKey key, HMI_LINK* pLink, ROAD_SEGMENTS* pSegments, signed char end, bool bRoute,
                          short, short);
    // Withdraws the polyline's head (1) or tail (2) registrations.
    void DeleteKeys(HMI_LINK* pLink, ROAD_SEGMENTS* pSegments, signed char end);

    // The fill step of the SD roads for one tile: every link of the tile not
    // cached yet goes into the road cache.
    void FillTileRoads(int iTile, const METile* pTile);

    // Map layers, each at depth z.
    void DrawRoadVector(double z);
    void DrawRoads(double z);
    void DrawHDRoadVector(double z);
    void DrawHDCenterLine(double z);
    void DrawHDStopLine(double z);
    void DrawHDTrafficLights(double z);
    // Road-marking arrows (types 1 to 6) of the shown tiles' lane links, tip
    // at the marking, along the lane's centre line.
    void DrawHDDirectionArrow(double z);
    // The arrow of a marking type with its tip at P; angle points back
    // along the lane (degrees counter-clockwise from east). Type 6 draws
    // nothing.
    void DrawHDArrow(CMPoint& tip, double angle, unsigned type, double z);
    // The direction texture at each one-way link's middle (debug layer).
    void DrawRoadDirection(double z);
    void DrawDirectionArrow(double heading, double x, double y, unsigned char texture, double z);
    // Speed-limit and signal signs, and stop-line icons, of the route's links.
    void DrawSign(double z);
    void DrawLandmark(double z);
    const RC_ROUT_CALCULATION_RESULT& GetRouteResult() const { return m_stRouteResult; }
    void DrawTile(double z);
    // Tile labels: each tile's id at its south-west corner (debug layer).
    void DrawTileKey(double z);
    // Link-key labels "[tile-index-ordinal]" at the middle of each link's
    // first segment (debug layer, scale above 0.05); a link with fewer than
    // two shape points gets none and is reported on standard output.
    void DrawRoadKey(double z);

    // One text of the screen frame: its window point (pixels from the
    // bottom-left corner, where the baseline starts), font and colour.
    struct ScreenText
    {
        QString text;
        double x = 0;
        double y = 0;
        QFont font;
        QColor colour;
    };
    // Queues a text at a window point; the screen frame draws the queue on
    // top of the map when its text layers are done.
    void RenderText(double x, double y, const QString& text, const QFont& font, const QColor& colour);
    // The texts of the last screen frame, in drawing order.
    const std::vector<ScreenText>& GetScreenTexts() const { return m_vecScreenTexts; }

    // Primitives over points in degrees; they set no colour or width.
    void DrawLine(CMPoint& a, CMPoint& b, double z);
    void DrawLine(CMLine& line, double z);
    void DrawLine(const CMLine* line, double z);
    // The shape points first to last inclusive; indexes past the shape are
    // not read.
    void DrawLine(const CMLine* line, unsigned short first, unsigned short last, double z);
    // The shape-point buffer of a route piece; nothing for fewer than two
    // points.
    void DrawLine(KSimuData& data, double z);
    // Clears out, then appends the shape points first to last inclusive
    // (those that exist).
    static void CollectPoint(const CMLine* line, unsigned short first, unsigned short last,
                             std::vector<CMPoint>& out);
    // Dashes of dash metres with gaps of gap metres along the polyline,
    // drawn as GL_LINES; nothing for fewer than two points.
    void DrawDashLine(std::vector<CMPoint>& points, double z, double dash, double gap);
    // The dash ends, in pairs (a last unpaired vertex is not drawn).
    static std::vector<CMPoint> DashLineVertices(const std::vector<CMPoint>& points, double dash, double gap);
    // The band between two polylines as one GL_QUAD_STRIP.
    void DrawQuad(const CMLine& a, const CMLine& b, double z);
    // The strip's vertices in emission order, as (line, index): line 0 is
    // a, 1 is b.
    static std::vector<std::pair<int, int>> QuadStripOrder(int nA, int nB);

    // ---- Route places, the route menu and planning (GUI thread) ----
    //
    // Places are degrees; x and y arguments are world units. The route
    // criterion is RC_COND_RECOMMEND until the menu changes it.

    // The route menu (no parent; its entries belong to the view).
    QMenu* GetRouteMenu() const { return m_pRouteMenu; }
    // Kind 0: the vehicle origin (matched once, the start of the next run in
    // the settings); 1: the destination; 2: a waypoint (at most 8, a ninth
    // is refused with a message box). Other kinds: nothing. The level is not
    // used.
    void SetRPPlace(int iKind, double x, double y, double dHeading, int iLevel);
    // The information lines and the message box of a planning outcome
    // (status RC_STATUS_*); with bFromTakeOver the places are rebuilt from
    // the published route.
    void NotifyRoutePlanStatus(int iStatus, bool bFromTakeOver);
    // The route copy := the display's route when it changed, with new
    // information lines (every frame).
    void UpdateRPResult();
    void UpdateRPResultInfo();
    // Ends the map update: a saved route loaded at start is planned (the
    // plan button shown) on the first frame with a scene.
    void PlanSavedRoute();
    // Reads "saveroute.log" (when route saving is on) during construction:
    // a start line replaces x, y (world units), z and the heading; waypoint
    // and destination lines fill the places. Lines with fewer than five
    // fields are skipped; a field that is no number reads as 0.
    void LoadRCResult(double& x, double& y, double& z, double& dHeading);
    // Writes the route copy's places to "saveroute.log" (when route saving
    // is on) through a temporary file renamed over it; no route: an empty
    // file. A file that cannot be written stays as it was.
    void SaveRCResult();
    // The text of a status in the failure message ("" for 7, 8 and unknown
    // values) and the label of a route criterion ("" for unknown values).
    static QString RoutePlanStatusText(int iStatus);
    static QString RouteCondText(unsigned int uiCond);
    // The failure message box's text for a status.
    static QString RoutePlanFailureText(int iStatus);
    // The request the plan button sends: start (a valid vehicle place, with
    // its heading), the waypoints, the destination (when valid).
    std::vector<RCPlace> BuildRouteRequest() const;

    const HMI_POINT_LIST& GetWayPoints() const { return m_stWayPoints; }
    const QStringList& GetRouteInfo() const { return m_lstRouteInfo; }
    const QString& GetDriveText() const { return m_strDriveText; }
    unsigned int GetRouteCond() const { return m_stRouteCond.m_uiCond; }
    std::uint64_t GetRouteLength() const { return m_nRouteLength; }
    const CMRect& GetRouteBox() const { return m_rctRoute; }
    const QPoint3D& GetFocusPoint() const { return m_ptFocus; }
    const GeoLineKey& GetFocusLinkKey() const { return m_stFocusLinkKey; }
    bool IsRePlanPending() const { return m_bRePlanPending; }
    double GetSimScaleMin() const { return m_dSimScaleMin; }
    double GetSimScaleMax() const { return m_dSimScaleMax; }

    // ---- Route, vehicle, place and debug overlays (each at depth z) ----
    void DrawRoute(double z);
    void DrawHighLevelRoute(double z);
    void DrawHDRoute(double z);
    void DrawLaneBoundary(HMI_BOUNDARY_MAP& boundaries, double z);
    void DrawHDRouteIntersection(double z);
    void DrawDebugSimDataHD(double z);
    void DrawRPPlace(double z);
    void DrawCoordList(double z);
    void DrawRoadMatch(double z);
    void DrawRouteMatch(double z);
    void DrawLinkDebug(double z);
    void DrawShowRouteLink(double z);
    void DrawShowLinkNode(double z);
    void DrawShowLinkInfo(double z);
    void DrawLanegroupDebug(double z);
    void DrawRouteBox(double z);
    // The outline of a box in world units as one line loop.
    void DrawWorldBox(const CMRect& box, double z);
    // Screen layers. The route information: its lines bottom up from the
    // bottom-left corner, each wrapped at its spaces to the canvas's width,
    // and the drive text at the bottom right; when the two would meet, the
    // lines start one row higher.
    void DrawRouteInfo(double z);
    // One text of the route information layer at its window point (pixels
    // from the bottom-left corner, the baseline's start).
    struct InfoText
    {
        QString text;
        double x = 0;
        double y = 0;
        bool bDrive = false;  // the drive text, else a line of the route information
    };
    // The route information layer's texts for a canvas dWidth pixels wide,
    // advance giving a text's width in pixels.
    static std::vector<InfoText> RouteInfoLayout(const QStringList& lines, const QString& strDrive, double dWidth,
                                                 const std::function<int(const QString&)>& advance);
    void DrawChangeLaneNum(double z);
    // The connectors an intersection walk over the route's lane groups
    // finds, as (from lane, to lane): one per run of dummy lane sections
    // (the walk goes on across legs). Groups whose section the lookup does
    // not find are skipped.
    static std::vector<std::pair<ME_LANE_LINK_KEY, ME_LANE_LINK_KEY>> RouteIntersectionJoins(
        const RC_ROUT_CALCULATION_RESULT& route,
        const std::function<const MELaneSection*(const ME_LANE_SECTION_KEY&)>& findSection);
    // The lane-count labels of one piece of a route link, in walking order.
    struct LaneNumLabel
    {
        QString text;     // "from-to"
        MChangeLaneNum at;  // the range's start vertex, world units
    };
    static std::vector<LaneNumLabel> LaneNumLabels(const MELink& link, bool bDir);
    // The link overlay order: the name moves to the end, once.
    void ChangeShowLinkSeque(const QString& name);
    const QStringList& GetShowLinkSeque() const { return m_lstShowLinkSeque; }

    // Layer switches.
    void PostShowRouteMatchStatus(bool b) { m_bShowRouteMatch = b; }
    void PostShowNodesStatus(bool b) { m_bShowNodes = b; }
    // Also switches the left-click link picking; off clears the picked
    // link and the nodes, and posts PostShowLinkAtrribute(0, 0, 13).
    void PostShowLinkInfoStatus(bool b);
    // Also posts PostShowRouteDetailed(b).
    void PostShowRouteDebugStatus(bool b);
    void PostAuxiliaryDebugInfoStatus(bool b) { m_bAuxiliaryDebug = b; }
    void PostShowTileStatus(bool b) { m_bShowTile = b; }
    void PostShowRoadKeyStatus(bool b) { m_bShowRoadKey = b; }
    void PostRoadKeyDebugInfoStatus(bool b) { m_bShowRoadKey = b; }
    void PostShowDirectionStatus(bool b) { m_bShowDirection = b; }
    void PostShowMarkingStatus(bool b) { m_bShowMarking = b; }
    void PostShowCenterLineStatus(bool b) { m_bShowCenterLine = b; }

    // The tile sets and the road cache, for the windows and the tests.
    const std::set<int>& GetTileKeys() const { return m_setTileKeys; }
    const std::set<int>& GetShowTileKeys() const { return m_setShowTileKeys; }
    const std::set<int>& GetAddTileKeys() const { return m_setAddTileKeys; }
    const std::set<int>& GetDeleteTileKeys() const { return m_setDeleteTileKeys; }
    bool HasNewData() const { return m_bHaveNewData; }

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
    const std::map<int, ClassSegments>& GetRoadCache() const { return m_mapTileRoads; }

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
    // The route menu's entries, told apart by their texts.
    void HandleRouteMenu(QAction* pAction);
    // Plans the route from the current places (the plan button; the first
    // frame after a saved route was loaded). Nothing while simulating.
    void HandleRoutePlan();
    // Takes the published route's places over (the take-over button);
    // nothing while simulating, following or on live positions.
    void HandleSearchRoute();
    // Hub notifications. In browse mode only: centre on (fLon, fLat) (world
    // units) and request a reload.
    void HandleCenterPointUpdate(double fLon, double fLat);
    void HandleFocusPointClear();
    void HandlePoiSearchUpdate(void*, int) {}
    // Centimetres (fAllLength: what is left of the segment, below 1 at the
    // route end): driven / route length, each as "%0.2f km" above 100000,
    // else "%0.2f m", joined by " / "; the driven length is capped at the
    // route length and is the route length at the end.
    void HandleDriveLengthUpdate(double fRunLength, double fAllLength);
    void HandleStopButtonStatus(bool bStatus) { m_bStopButtonStatus = bStatus; }
    void HandleSetMapScale(double fScale) { SetScale(fScale); }
    // p is the coordinate table (as its QObject): the list is copied whole.
    void HandleCoordListUpdate(void* p);
    const QVector<QCoordItem>& GetCoordItems() const { return m_vecCoordItems; }
    // 0 (started): follow mode on level 13, check box hidden, the level
    // scales, the current scale and the simulation scale range posted;
    // 5 (ended): browse mode, the vehicle back on the planned start (map
    // matching told, PostLaneSimulationPosition posted), the route deleted
    // unless the stop button ended the run. Other values: nothing.
    void HandleSimulationStatus(int iRet);
    // Focuses the route link of the key text "tile-index-ordinal" (decimal;
    // index and ordinal unsigned 16-bit), drawing its pieces 0 .. diff id;
    // the scene is widened at most twice to find it, and the view centred on
    // its start node while live positions are off. A text without three
    // parts, or tile id 0, is ignored.
    void HandleShowLinkInfo(QString sLinkKey, QString sLinkDiffID);
    // Focuses the link; type 1 also centres the view on its first shape
    // point (scale 0.045) and posts PostShowLinkAtrribute there.
    void HandleShowLinkDetailed(int iTileID, short iLinkID, short iNum, short iType);
    // Type 1: start-node handle, 2: end-node handle (the other cleared);
    // other types change nothing.
    void HandleShowLinkNodePointer(int64_t iPointer, short iType);
    // Focuses the lane group (-1: none) and centres the view on its lane 0
    // (scale 0.5) when the scene has it.
    void HandleShowLaneGroupDetailed(int iTileID, short iLinkID, short iNum, short iLaneGroup);

protected:
    // Everything the frame draws from besides the map data of the shown
    // tiles: the canvas, the places, the vehicle, the route copy (by its
    // revision), the texts, the overlays and layer switches, the tile sets
    // and the simulated path's length.
    bool FrameSignature(QByteArray& out) const override;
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
    // An icon w by h pixels standing on the point (degrees), kept upright
    // on screen in heading-up mode.
    void DrawStandingIcon(unsigned uTexture, double w, double h, const CMPoint& point, double z);
    // The new polyline of InsertLink.
    // The model tiles of the scene (a copy of its tile map) in the shown set.
    std::vector<METile*> ShownTiles() const;
    // The map links of the route, each piece of a route link once.
    std::vector<MELink*> RouteMapLinks();
    void NewRoadPolyline(const GeoLineKey& key, std::uint8_t ucClass, std::list<HMI_POINT>& points,
                         const CMRect& bounds, ROAD_SEGMENTS* pSegments, bool bRoute);
    // Deletes the textures with the view's context current.
    void ReleaseTextures();
    // Draws the queued texts with one painter over the frame, leaving the
    // canvas's OpenGL state as it was.
    void FlushScreenTexts();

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
    std::map<int, ClassSegments> m_mapTileRoads;
    std::set<int> m_setTileKeys;
    std::set<int> m_setShowTileKeys;
    std::set<int> m_setAddTileKeys;
    std::set<int> m_setDeleteTileKeys;
    std::set<GeoLineKey> m_setLinkKeys;
    bool m_bHaveNewData = true;
    bool m_bAuxiliaryDebug = false;
    bool m_bShowTile = false;
    bool m_bShowRoadKey = false;
    bool m_bShowDirection = false;
    bool m_bShowMarking = false;
    bool m_bShowCenterLine = false;
    double m_dSimScaleMin = 0.1;
    double m_dSimScaleMax = 1.0;
    bool m_bShowLinkInfo = false;  // left-click link picking
    bool m_bGpsValid = false;
    bool m_bCenteredOnce = false;
    // Until the simulation tool bar reports its stop command, a stop is not
    // one the user asked for.
    bool m_bStopButtonStatus = false;
    CMRect m_rctRoute;  // degrees
    RC_ROUT_CALCULATION_RESULT m_stRouteResult;  // the route copy; its legs are owned here
    unsigned long m_ulRouteRevision = 0;         // counts every change of the route copy

    // Route planning.
    void InitRouteMenu();
    // Appends a waypoint unless 8 are held (then the limit message); false
    // when refused.
    bool AppendWayPoint(const HMI_POINT& place);
    // A modal information box without parent, one OK button.
    static void ShowInformation(const QString& title, const QString& text);
    QStringList m_lstRouteInfo;
    std::uint64_t m_nRouteLength = 0;  // centimetres
    RCCond m_stRouteCond;
    bool m_bCondRecommend = true;
    bool m_bCondDistance = false;
    bool m_bCondTime = false;
    QAction* m_pActRecommend = nullptr;
    QAction* m_pActDistance = nullptr;
    QAction* m_pActTime = nullptr;
    QFile m_fileRoute;
    bool m_bRePlanPending = false;

    // Overlay state the debug panels set through the hub.
    QVector<QCoordItem> m_vecCoordItems;
    GeoLineKey m_keyRouteLink;    // the route link to show; tile id 0: none
    short m_iRouteLinkDiffID = 0;
    GeoLineKey m_keyShowLink;     // the picked link; tile id 0: none
    ME_LANE_SECTION_KEY m_keyShowLaneGroup;
    std::int64_t m_iShowStartNode = 0;  // node handles (PackNodeKey); 0: none
    std::int64_t m_iShowEndNode = 0;
    QStringList m_lstShowLinkSeque;
    bool m_bShowRouteMatch = false;
    bool m_bShowRouteDebug = false;
    bool m_bShowNodes = false;
    QMetaObject::Connection m_connContext;
    std::vector<ScreenText> m_vecScreenTexts;  // the texts of the screen frame
};
