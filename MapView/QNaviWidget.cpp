/*
 * Runs the 2D navigation map's life cycle: start position, textures, on-map buttons, display
 * modes, mouse input, and the step that turns matcher positions into the vehicle place. The
 * constructor sets up state and signals; initializeGL later loads the textures and makes the
 * controls, and resizeGL places them and derives the scale limits from the canvas size.
 * UpdateGPSInfo stores the GPS verdict that UpdatePosition then uses when it moves the vehicle
 * and, where needed, the centre. Places are kept in degrees and the centre in world units, so
 * CM_NAVI_PER_DEGREE appears wherever one becomes the other. m_bRedrawNeeded ties input to
 * loading: handlers that jump or zoom out set it, and IsTouchScreenEdge reports it once and clears
 * it.
 */
#include "MapView/QNaviWidget.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>

#include "Common/CMPoint.h"
#include "Common/CMTile.h"
#include "MapDisplay/MDInterface.h"
#include "MapMatching/MMInterface.h"
#include "MapView/LoadTexture.h"
#include "MapView/QConfig.h"
#include "MapView/QEventManage.h"
#include "MapView/QGlControl.h"

namespace {

// Margin factors of the clipping tests: single-precision constants widened.
constexpr double MARGIN_NARROW = static_cast<double>(0.05f);
constexpr double MARGIN_WIDE = static_cast<double>(0.15f);
// Replaces the narrow margin for the height in IsClip while the map is heading up; the width keeps
// the narrow one.
constexpr double MARGIN_HEADING_UP = static_cast<double>(0.6f);

constexpr int CONTROL_SIZE = 32;
constexpr double RESET_SCALE = 0.02;

// The view's texture table, in loading order (NaviTexture up to
// TEX_TABLE_COUNT).
const char* const TEXTURE_FILES[QNaviWidget::TEX_TABLE_COUNT] = {
    "./res/png/car.png",
    "./res/png/icondest.png",
    "./res/png/iconbp1.png",
    "./res/png/iconbp2.png",
    "./res/png/iconbp3.png",
    "./res/png/iconbp4.png",
    "./res/png/iconbp5.png",
    "./res/png/iconbp6.png",
    "./res/png/iconbp7.png",
    "./res/png/iconbp8.png",
    "./res/png/iconbp9.png",
    "./res/png/marker-inside-pink.png",
    "./res/png/Circle_Blue.png",
    "./res/png/Circle_Green.png",
    "./res/png/Circle_Grey.png",
    "./res/png/Circle_Orange.png",
    "./res/png/Circle_Red.png",
    "./res/png/Circle_Yellow.png",
    "./res/png/direction.png",
    "./res/png/iconstart.png",
    "./res/png/Speedlimit_5.png",
    "./res/png/Speedlimit_10.png",
    "./res/png/Speedlimit_20.png",
    "./res/png/Speedlimit_30.png",
    "./res/png/Speedlimit_40.png",
    "./res/png/Speedlimit_50.png",
    "./res/png/Speedlimit_60.png",
    "./res/png/Speedlimit_70.png",
    "./res/png/Speedlimit_80.png",
    "./res/png/Speedlimit_90.png",
    "./res/png/Speedlimit_100.png",
    "./res/png/Speedlimit_110.png",
    "./res/png/Speedlimit_120.png",
    "./res/png/Speedlimit_ng.png",
    "./res/png/Stopline.png",
    "./res/png/sign_empty.png",
    "./res/png/sign_light.png",
    "./res/png/landmark_trafficlight.png",
};

// Level entry scales: divisor of m / 35.5 per level, coarsest last.
const std::pair<signed char, double> LEVEL_DIVISORS[] = {
    {13, 1900}, {10, 5700}, {8, 20900}, {6, 81700}, {4, 203300},
};

}  // namespace

// m_pConfig is set in the initializer list because InitPoint reads the start position through it.
// InitEvent has to run once per view: a second run would connect the same signals again and
// deliver each notification twice.
QNaviWidget::QNaviWidget(QConfig* config, QWidget* parent) : QMapDispCtrl(parent), m_pConfig(config)
{
    // Makes the first IsTouchScreenEdge call answer true, so the first load does not depend on
    // what rectangle is passed in.
    m_bRedrawNeeded = true;
    m_bLevelChanged = false;
    m_bHDLevel = false;
    m_bSimulationRunning = false;
    m_cLowestMapLevel = static_cast<signed char>(m_pConfig->getMaxLevel());
    m_rctDataBoxScreen.Init();
    m_stRouteCond.m_uiCond = RC_COND_RECOMMEND;
    InitPoint();
    InitEvent();
    InitRouteMenu();
}

// The order matters. The route is saved before its copy is cleared, and the textures are released
// before the controls are deleted, because ReleaseTextures still calls LoadImage on them. The
// context connection is cut first so that a context destroyed later cannot call back into a
// half-destroyed view.
QNaviWidget::~QNaviWidget()
{
    SaveRCResult();
    DeleteMapTileRoads(true);
    m_stRouteResult.clear();
    QObject::disconnect(m_connContext);
    ReleaseTextures();
    delete m_pRouteMenu;
    delete m_pHomeButton;
    delete m_pTakeOverButton;
    delete m_pPlanButton;
    delete m_pNaviModeCheckBox;
}

// Called both when the context is about to go and from the destructor, so it must cope with a view
// whose controls were never made. Testing the home button is enough for the four controls, since
// InitControl creates them together.
void QNaviWidget::ReleaseTextures()
{
    DeleteWidgetTextures(this, m_uTextures, TEX_COUNT);
    // The controls must not draw names that are gone.
    if (m_pHomeButton != nullptr)
    {
        m_pHomeButton->LoadImage(0);
        m_pTakeOverButton->LoadImage(0);
        m_pPlanButton->LoadImage(0);
        m_pNaviModeCheckBox->LoadImage(0, 0);
    }
}

void QNaviWidget::LoadMap()
{
    m_pScene = GetMapScene();
}

void QNaviWidget::SetPositionModel(bool bOn)
{
    if (!bOn)
        emit PostRoutePlanStatus(2);
}

// The settings and a saved route give x and y in world units; the places need degrees, hence the
// divisions: 7,372,800 units become 2 degrees. LoadRCResult may overwrite the four values in
// place, so it has to come before anything is derived from them. The vehicle starts as a copy of
// the start place and keeps that position until UpdatePosition gets a valid one.
void QNaviWidget::InitPoint()
{
    double x = 0;
    double y = 0;
    double z = 0;
    double dHeading = 0;
    m_pConfig->getInitPosition(x, y, z, dHeading);
    LoadRCResult(x, y, z, dHeading);  // a saved route's start wins

    m_ptInitial.set(x, y, z);
    m_stStartPlace.x = x / CM_NAVI_PER_DEGREE;
    m_stStartPlace.y = y / CM_NAVI_PER_DEGREE;
    m_stStartPlace.z = z;
    m_stStartPlace.level = GetLevel();
    m_stStartPlace.heading = dHeading;
    m_stVehiclePlace = m_stStartPlace;
    SetCenter(x, y, z);

    // Leaves the start in the matcher as its selected vehicle point, so the
    // vehicle shows there until positions arrive; the result is not used.
    MM_MapMatching(CMPoint(m_stStartPlace.x, m_stStartPlace.y, m_stStartPlace.z), static_cast<float>(dHeading),
                   GetMapLevel(), true);
}

// The first group carries the view's signals to the hub, the second brings the hub's notifications
// back to the view's slots. Other windows are therefore reached through QEventManage and need no
// pointer to this view.
void QNaviWidget::InitEvent()
{
    QEventManage* pHub = QEventManage::GetInstance();
    connect(this, &QNaviWidget::PostRoutePlanStatus, pHub, &QEventManage::HandleRoutePlanStatus);
    connect(this, &QNaviWidget::PostRoutePlanStatusShow, pHub, &QEventManage::HandleRoutePlanStatusShow);
    connect(this, &QNaviWidget::PostRPPlace, pHub, &QEventManage::HandleRPPlace);
    connect(this, &QNaviWidget::PostFocusPointUpdate, pHub, &QEventManage::HandleFocusPointUpdate);
    connect(this, &QNaviWidget::PostShowLinkAtrribute, pHub, &QEventManage::HandleShowLinkAtrribute);
    connect(this, &QNaviWidget::PostLaneSimulationPosition, pHub, &QEventManage::HandleLaneSimulationPosition);
    connect(this, &QNaviWidget::PostLaneSimulationRect, pHub, &QEventManage::HandleLaneSimulationRect);
    connect(this, &QNaviWidget::PostSetSimMapScale, pHub, &QEventManage::HandleSetSimMapScale);
    connect(this, &QNaviWidget::PostSimMapLevelScale, pHub, &QEventManage::HandleReceiveSimMapLevelScale);
    connect(this, &QNaviWidget::PostSimRouteScaleRange, pHub, &QEventManage::HandleReceiveSimRouteScaleRange);
    connect(this, &QNaviWidget::PostShowRouteDetailed, pHub, &QEventManage::HandleShowRouteDetailed);
    // PostIsHDLevel: the zoom layer wires its own signal of that name.
    connect(this, &QNaviWidget::PostCarPoint, pHub, &QEventManage::HandleCarPoint);
    connect(this, &QNaviWidget::PostLoadDataBox, pHub, &QEventManage::HandleLoadDataBox);
    connect(this, &QNaviWidget::PostHaveNewData, pHub, &QEventManage::HandleHaveNewData);
    connect(this, &QNaviWidget::PostDeleteTileKey, pHub, &QEventManage::HandleDeleteTileKey);
    connect(this, &QNaviWidget::PostAddTileKey, pHub, &QEventManage::HandleAddTileKey);

    connect(pHub, &QEventManage::PostCoordListUpdate, this, &QNaviWidget::HandleCoordListUpdate);
    connect(pHub, &QEventManage::PostCenterPointUpdate, this, &QNaviWidget::HandleCenterPointUpdate);
    connect(pHub, &QEventManage::PostFocusPointClear, this, &QNaviWidget::HandleFocusPointClear);
    connect(pHub, &QEventManage::PostPoiSearchUpdate, this, &QNaviWidget::HandlePoiSearchUpdate);
    connect(pHub, &QEventManage::PostDriveLengthUpdate, this, &QNaviWidget::HandleDriveLengthUpdate);
    connect(pHub, &QEventManage::PostSimulationStatus, this, &QNaviWidget::HandleSimulationStatus);
    connect(pHub, &QEventManage::PostStopButtonStatus, this, &QNaviWidget::HandleStopButtonStatus);
    connect(pHub, &QEventManage::PostMapScale, this, &QNaviWidget::HandleSetMapScale);
    connect(pHub, &QEventManage::PostShowLinkInfo, this, &QNaviWidget::HandleShowLinkInfo);
    connect(pHub, &QEventManage::PostShowLinkDetailed, this, &QNaviWidget::HandleShowLinkDetailed);
    connect(pHub, &QEventManage::PostShowLinkNodePointer, this, &QNaviWidget::HandleShowLinkNodePointer);
    connect(pHub, &QEventManage::PostShowLaneGroupDetailed, this, &QNaviWidget::HandleShowLaneGroupDetailed);
}

void QNaviWidget::initializeGL()
{
    QMapDispCtrl::initializeGL();
    // A new context (the first, or one made again after a re-parenting):
    // the textures of a destroyed one went with it.
    QObject::disconnect(m_connContext);
    // The signal comes while the old context still exists, which is the last moment its texture
    // names can be deleted. The handle is kept so that the next initializeGL or the destructor can
    // cut exactly this connection.
    m_connContext = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { ReleaseTextures(); });
    GenerateTexture();
    InitControl();
}

// The loop index is both the file's position and the NaviTexture slot, so TEXTURE_FILES and the
// enum must change together. Inserting a picture in one alone would shift the later icons,
// including the speed signs that GetSpeedLimitTexture finds by arithmetic.
void QNaviWidget::GenerateTexture()
{
    DeleteTextures(m_uTextures, TEX_TABLE_COUNT);  // replaced names go
    for (int i = 0; i < TEX_TABLE_COUNT; ++i)
        m_uTextures[i] = LoadTexture(TEXTURE_FILES[i]);
}

// Handles just the slots from TEX_TABLE_COUNT on, leaving those filled by GenerateTexture alone.
// The pictures are loaded for every new context, while the controls are made once and survive it.
void QNaviWidget::InitControl()
{
    DeleteTextures(m_uTextures + TEX_TABLE_COUNT, TEX_COUNT - TEX_TABLE_COUNT);
    m_uTextures[TEX_HOME] = LoadTexture("./res/png/home.png");
    m_uTextures[TEX_SEARCH_MAP] = LoadTexture("./res/png/search_map.png");
    m_uTextures[TEX_NAVIGATION] = LoadTexture("./res/png/navigation.png");
    m_uTextures[TEX_BROWSER] = LoadTexture("./res/png/browser.png");
    m_uTextures[TEX_CAR_RED] = LoadTexture("./res/png/Car_red.png");

    // Without this guard a second context would add another set of controls and connections, and
    // the pointers to the first set would be lost.
    if (m_pHomeButton == nullptr)
    {
        m_pHomeButton = new QGlButton(0, nullptr);
        connect(m_pHomeButton, &QGlControl::clicked, this, &QNaviWidget::HandleNaviReset);
        m_pTakeOverButton = new QGlButton(0, nullptr);
        connect(m_pTakeOverButton, &QGlControl::clicked, this, &QNaviWidget::HandleSearchRoute);
        m_pPlanButton = new QGlButton(0, nullptr);
        connect(m_pPlanButton, &QGlControl::clicked, this, &QNaviWidget::HandleRoutePlan);
        m_pNaviModeCheckBox = new QGlCheckBox(0, 0, nullptr);
        connect(m_pNaviModeCheckBox, &QGlControl::clicked, this, &QNaviWidget::HandleNaviModeChanged);
        AddControl(m_pHomeButton);
        AddControl(m_pTakeOverButton);
        AddControl(m_pPlanButton);
        AddControl(m_pNaviModeCheckBox);
        m_pPlanButton->setVisible(false);
        m_pNaviModeCheckBox->setVisible(!m_pConfig->isUseCarPostion());
    }
    // Stays outside the guard above, because the texture names are new after each context change
    // even when the controls are old.
    m_pHomeButton->LoadImage(m_uTextures[TEX_HOME]);
    m_pTakeOverButton->LoadImage(m_uTextures[TEX_SEARCH_MAP]);
    m_pPlanButton->LoadImage(m_uTextures[TEX_NAVIGATION]);
    m_pNaviModeCheckBox->LoadImage(m_uTextures[TEX_BROWSER], m_uTextures[TEX_CAR_RED]);
}

void QNaviWidget::resizeGL(int w, int h)
{
    QMapDispCtrl::resizeGL(w, h);
    if (m_pHomeButton != nullptr)
    {
        // 42 is the 32-pixel control plus 10, matching the check box's x of 10. The 40-pixel steps
        // from 42 to 82 to 122 leave 8 pixels between neighbouring buttons.
        m_pHomeButton->MoveWindow(w - 42, h - 42, CONTROL_SIZE, CONTROL_SIZE);
        m_pTakeOverButton->MoveWindow(w - 42, h - 82, CONTROL_SIZE, CONTROL_SIZE);
        m_pPlanButton->MoveWindow(w - 42, h - 122, CONTROL_SIZE, CONTROL_SIZE);
        m_pNaviModeCheckBox->MoveWindow(10, h - 42, CONTROL_SIZE, CONTROL_SIZE);
    }
    // The same formula as in InitMapLevelScale, with the configured region as divisor: a larger
    // region gives a smaller minimum scale, so the map can be zoomed out further. The shorter side
    // decides.
    SetMinScale(std::min<double>(w, h) / 35.5 / m_pConfig->getMaxDispRegion());
    InitMapLevelScale();
}

void QNaviWidget::InitMapLevelScale()
{
    const double m = std::min(m_dWidth, m_dHeight);
    m_mapLevelScale.clear();
    for (const auto& entry : LEVEL_DIVISORS)
        m_mapLevelScale[entry.first] = m / 35.5 / entry.second;
}

void QNaviWidget::SetDispMode(DispMode eMode)
{
    m_eDispMode = eMode;
    if (eMode == DISP_MODE_BROWSE)
    {
        SetZoomType(ZOOM_POINTER);
        SetEnableMove(true);
        SetMapMode(MAP_NORTH_UP);
    }
    else if (eMode == DISP_MODE_FOLLOW)
    {
        SetZoomType(ZOOM_CENTER);
        SetEnableMove(false);
        SetMapMode(MAP_HEADING_UP);
    }
}

void QNaviWidget::HandleNaviModeChanged(bool bRet)
{
    SetDispMode(bRet ? DISP_MODE_BROWSE : DISP_MODE_FOLLOW);
}

void QNaviWidget::HandleNaviReset()
{
    Reset();
}

void QNaviWidget::Reset()
{
    if (m_bSimulationRunning || m_eDispMode == DISP_MODE_FOLLOW)
        return;
    // The initial point is already in world units, whereas the vehicle place is in degrees; that
    // is why only the branch below multiplies.
    double x = m_ptInitial.x;
    double y = m_ptInitial.y;
    if (m_stVehiclePlace.IsCrdValidWGS())
    {
        x = m_stVehiclePlace.x * CM_NAVI_PER_DEGREE;
        y = m_stVehiclePlace.y * CM_NAVI_PER_DEGREE;
    }
    SetCenter(x, y, 0);
    SetScale(RESET_SCALE);
    m_bRedrawNeeded = true;
}

// Has no effect until InitControl has made the button, which starts hidden.
void QNaviWidget::enableRoutePlan(bool bEnable)
{
    if (m_pPlanButton != nullptr)
        m_pPlanButton->setVisible(bEnable);
}

// Ignored in follow mode, where UpdatePosition sets the centre back to the vehicle whenever it has
// a valid position.
void QNaviWidget::HandleCenterPointUpdate(double fLon, double fLat)
{
    if (m_eDispMode != DISP_MODE_BROWSE)
        return;
    SetCenter(fLon, fLat, 0);
    m_bRedrawNeeded = true;
}

void QNaviWidget::HandleFocusPointClear()
{
    m_ptFocus.x = 0;
    m_ptFocus.y = 0;
}

void QNaviWidget::ProcessmouseReleaseEvent(QMouseEvent* event, int x, int y)
{
    QMapDispCtrl::ProcessmouseReleaseEvent(event, x, y);
    if (m_eDispMode != DISP_MODE_BROWSE)
        return;
    if (event->button() == Qt::RightButton)
    {
        // Stored before the menu opens: exec runs its own event loop and returns after the menu
        // closes, so a chosen entry is handled while this call is still waiting.
        m_ptClicked = ScreenToWorld(x, y);
        if (m_pRouteMenu == nullptr)
            return;
        const QList<QAction*> actions = m_pRouteMenu->actions();
        // The entry is addressed by its position, so the order in which InitRouteMenu adds the
        // actions matters here. It is disabled while live positioning is on.
        if (actions.size() > 2)
            actions[2]->setEnabled(!MM_GetPositionModel());
        m_pRouteMenu->exec(QCursor::pos());
    }
    else if (event->button() == Qt::LeftButton && m_bShowLinkInfo)
    {
        m_ptClicked = ScreenToWorld(x, y);
        emit PostShowLinkAtrribute(m_ptClicked.x, m_ptClicked.y, GetMapLevel());
    }
}

void QNaviWidget::ProcesswheelEvent(QWheelEvent* event, int x, int y)
{
    QMapDispCtrl::ProcesswheelEvent(event, x, y);
    if (event->angleDelta().y() < 0)
        m_bRedrawNeeded = true;
}

void QNaviWidget::UpdateGPSInfo()
{
    m_bGpsValid = MM_GetGpsInfoIsVaild();
    if (!m_bSimulationRunning && MM_GetPositionModel())
        emit PostRoutePlanStatus(2);
}

// Takes the raw GPS position when live positioning is on, otherwise the matcher's vehicle
// position, and in lane-level display the original point instead of the matched one. An invalid
// coordinate leaves the place, heading and centre as they were, but the height fallback and
// PostCarPoint at the end still run.
void QNaviWidget::UpdatePosition()
{
    const bool bLive = MM_GetPositionModel();
    m_stPosition = bLive ? MM_GetOriGpsPosition() : MM_GetVehiclePosition();
    const CMPoint& p = m_bHDLevel ? m_stPosition.m_stOriPoint : m_stPosition.m_stPoint;

    if (IsValidCoord(p))
    {
        m_stVehiclePlace.x = p.getX();
        m_stVehiclePlace.y = p.getY();
        m_stVehiclePlace.z = p.getZ();
        m_stVehiclePlace.level = GetLevel();
        m_stVehiclePlace.heading = m_stPosition.m_fHeading;
        SetCarAngle(m_stPosition.m_fHeading);
        // On live positions the start place moves along with the vehicle; otherwise it keeps its
        // earlier value.
        if (bLive)
            m_stStartPlace = m_stVehiclePlace;
        // Jumps to the vehicle a single time, at the first valid coordinate with a valid GPS
        // verdict. After that a browsing user can pan away without being pulled back.
        if (!m_bCenteredOnce && m_bGpsValid)
        {
            m_bCenteredOnce = true;
            SetCenter(m_stVehiclePlace.x * CM_NAVI_PER_DEGREE, m_stVehiclePlace.y * CM_NAVI_PER_DEGREE, 0);
        }
        if (m_eDispMode == DISP_MODE_FOLLOW)
            SetCenter(m_stVehiclePlace.x * CM_NAVI_PER_DEGREE, m_stVehiclePlace.y * CM_NAVI_PER_DEGREE, 0);
        if (m_eDispMode == DISP_MODE_FOLLOW || bLive)
        {
            _MM_MAP_MATCHING_RESULT result;
            MD_GetMMResult(result);
            if (result.m_bValid)
            {
                m_stFocusLinkKey = result.m_stLinkKey;
                emit PostFocusPointUpdate(result.m_stMatchedPoint.getX() * CM_NAVI_PER_DEGREE,
                                          result.m_stMatchedPoint.getY() * CM_NAVI_PER_DEGREE, 13, 1);
            }
        }
    }
    // Truncation makes any height strictly between -1 and 1 count as missing: 0.4 is replaced by
    // the lane point's height, 1.2 is kept.
    if (std::trunc(m_stVehiclePlace.z) == 0)  // NaN keeps its value
        m_stVehiclePlace.z = MM_GetSelectMMResult().m_stLanePoint.getZ();

    // The bias goes into the posted angle alone; the stored heading, which DrawVehicle uses, stays
    // without it.
    emit PostCarPoint(m_stVehiclePlace.x, m_stVehiclePlace.y, m_stVehiclePlace.z,
                      m_stVehiclePlace.heading + m_pConfig->getAngleBias());
}

// Dividing pixels by the scale gives world units, so the car keeps its size on screen at any zoom:
// at scale 0.02 the extents are 60 / 0.02 / 2 = 1500 and 68 / 0.02 / 2 = 1700 units.
void QNaviWidget::DrawVehicle(double z)
{
    DrawWorldTexture(m_uTextures[TEX_CAR], 60 / m_dScale / 2, 68 / m_dScale / 2,
                     m_stVehiclePlace.x * CM_NAVI_PER_DEGREE, m_stVehiclePlace.y * CM_NAVI_PER_DEGREE, z,
                     m_stVehiclePlace.heading);
}

// For a visible box 1000 units wide and high the margins are about 50 on each side, but about 600
// at top and bottom in heading-up mode. The comparisons are strict, so a rectangle that just
// touches the widened box is still drawn.
bool QNaviWidget::IsClip(CMRect& rect)
{
    const QBoxF box = GetViewPort();
    const double mx = MARGIN_NARROW * box.width();
    const double my = (m_eMapMode == MAP_HEADING_UP ? MARGIN_HEADING_UP : MARGIN_NARROW) * box.height();
    const double dMinX = box.left - mx;
    const double dMaxX = box.right + mx;
    const double dMinY = box.bottom - my;
    const double dMaxY = box.top + my;
    // Not a proper rectangle: empty, or NaN bounds.
    if (!(rect.Right() >= rect.Left()) || !(rect.Top() >= rect.Buttom()))
        return true;
    return dMinX > rect.Right() || rect.Left() > dMaxX || rect.Buttom() > dMaxY || dMinY > rect.Top();
}

// The margin comes from the width for the vertical sides too. On an 800 by 600 canvas it is about
// 40 pixels, or 120 when wide, so a rectangle whose top is at -50 is clipped with the narrow
// margin and kept with the wide one.
bool QNaviWidget::IsScreenClip(CMRect& rect, bool bWide)
{
    const double m = m_dWidth * (bWide ? MARGIN_WIDE : MARGIN_NARROW);
    return -m > rect.Right() || rect.Left() > m_dWidth + m || rect.Buttom() > m_dHeight + m || -m > rect.Top();
}

bool QNaviWidget::IsScreenClip(QPoint3D& point)
{
    return point.x < 0 || point.x > m_dWidth || point.y > m_dHeight || point.y < 0;
}

// The conversions must run in this order: tile units to degrees, degrees to world units, world
// units to pixels. They change the box in place, which is a local copy.
bool QNaviWidget::IsTileScreenClip(int iTileID)
{
    CMRect box = CMTile(iTileID).GetBox();
    box.NDS2WGS();
    box.WGS2NAVI();
    WorldToScreen(box);
    return IsScreenClip(box, true);
}

// Has a side effect: a pending request is used up by the call, so a caller that drops the result
// loses the reload.
bool QNaviWidget::IsTouchScreenEdge(CMRect& rect, bool bWide)
{
    if (m_bRedrawNeeded)
    {
        m_bRedrawNeeded = false;
        return true;
    }
    // The loaded rectangle must reach beyond the canvas by the margin on all four sides. On an 800
    // by 600 canvas with the wide margin it has to span about -120 to 920 across and -120 to 720
    // up; falling short on one side is enough for true.
    const double m = m_dWidth * (bWide ? MARGIN_WIDE : MARGIN_NARROW);
    return rect.Left() > -m || m_dWidth + m > rect.Right() || rect.Buttom() > -m || m_dHeight + m > rect.Top();
}

void QNaviWidget::GLLineWidth(float fWidth)
{
    float w = static_cast<float>(GetHDScaleRatio() * fWidth);
    if (w < 1.0f)
        w = 1.0f;
    glLineWidth(w);
}

unsigned QNaviWidget::GetSpeedLimitTexture(short iSpeed) const
{
    // Keyed on the speed itself: 15 or 65 have no sign of their own.
    if (iSpeed == 5)
        return m_uTextures[TEX_SPEEDLIMIT_5];
    // The signs from 10 to 120 lie in consecutive slots, so 80 gives offset 80 / 10 - 1 = 7, the
    // eighth of them. Zero, negative values and those not divisible by 10 fall through to the last
    // return.
    if (iSpeed >= 10 && iSpeed <= 120 && iSpeed % 10 == 0)
        return m_uTextures[TEX_SPEEDLIMIT_10 + iSpeed / 10 - 1];
    return m_uTextures[TEX_SPEEDLIMIT_NG];
}

// The table is filled by resizeGL, so before the first resize the lookup finds nothing and the
// lower bound stays as it is.
long QNaviWidget::SetLevel13()
{
    SetMapLevel(13);
    const auto it = m_mapLevelScale.find(13);
    if (it != m_mapLevelScale.end())
        m_dMinScale = it->second;
    return 0;
}

// The cache owns its polylines through raw pointers, so they are freed before their map entries
// go; erasing an entry first would leak them. Pointers obtained earlier through GetRoadCache are
// invalid afterwards for the tiles removed.
void QNaviWidget::DeleteMapTileRoads(bool bAll)
{
    const auto freeEntry = [](ClassSegments& classes) {
        for (auto& entry : classes)
        {
            if (entry.second == nullptr)
                continue;
            entry.second->Clear();
            delete entry.second;
        }
        classes.clear();
    };
    if (bAll)
    {
        for (auto& tile : m_mapTileRoads)
            freeEntry(tile.second);
        m_mapTileRoads.clear();
        return;
    }
    // Reads the set of deleted ids without emptying it. An id that has no cached roads is skipped,
    // so repeating the call with the same set does nothing more.
    for (int iTile : m_setDeleteTileKeys)
    {
        const auto it = m_mapTileRoads.find(iTile);
        if (it == m_mapTileRoads.end())
            continue;
        freeEntry(it->second);
        m_mapTileRoads.erase(it);
    }
}
