// The map view's route set-up: the route menu, the places, planning through
// the route service with its report, taking the published route over, and
// the route file "saveroute.log" that carries the last route's places to the
// next start.

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QTextStream>

#include "Common/CMPoint.h"
#include "Common/log/CMLog.h"
#include "MapDisplay/MDInterface.h"
#include "MapMatching/MMInterface.h"
#include "MapView/QConfig.h"
#include "MapView/QEventManage.h"
#include "MapView/QGlControl.h"
#include "MapView/QNaviWidget.h"
#include "RouteCalculation/RCInterface.h"

namespace {

// A relative name, so the file is looked for in the working directory of the process. LoadRCResult
// and SaveRCResult have to use the same one.
const char* const ROUTE_FILE = "saveroute.log";
// Holds for each way a waypoint can be added: the menu, SetRPPlace, a route taken over and the
// route file.
constexpr int MAX_WAY_POINTS = 8;
// Lies beyond a full turn, so it cannot be taken for a real heading.
constexpr float HEADING_UNKNOWN = 361.0f;

// The menu entries, in menu order.
const char* const TEXT_FOCUS = "取得坐标";
// These texts are more than captions: HandleRouteMenu recognises the chosen entry by comparing
// them, so no two may be equal. RouteCondText uses the three criteria in the report as well.
const char* const TEXT_ORIGIN = "设为起点";
const char* const TEXT_WAY_POINT = "设为途径地";
const char* const TEXT_DEST = "设为终点";
const char* const TEXT_DELETE_WAY_POINT = "删除途径地";
const char* const TEXT_DELETE_ROUTE = "删除路线";
const char* const TEXT_RECOMMEND = "推荐优先";
const char* const TEXT_DISTANCE = "距离优先";
const char* const TEXT_TIME = "时间优先";

const char* const TITLE_ROUTE = "道路计算";
const char* const TITLE_WAY_POINT = "途径地";

// Takes degrees; callers that hold map units divide by CM_NAVI_PER_DEGREE first.
HMI_POINT Place(double dLon, double dLat, double dAlt, int iLevel, double dHeading)
{
    HMI_POINT place;
    place.x = dLon;
    place.y = dLat;
    place.z = dAlt;
    place.level = iLevel;
    place.heading = dHeading;
    return place;
}

// "规划信息[i]:Key(t, l, o), Type(k), Point(x, y)" of a published place.
QString PlaceInfoLine(int i, const RCPlace& place)
{
    const GeoLineKey& key = place.m_stLinkKey.m_stKey;
    return QString::fromUtf8("规划信息") + QString::asprintf("[%d]:", i) +
           QString::asprintf("Key(%d, %d, %d), Type(%d), Point(%0.8f, %0.8f)", key.m_iTileId, key.m_usIndex,
                             key.m_usOrdinal, static_cast<int>(place.m_uiType), place.m_stPoint.getX(),
                             place.m_stPoint.getY());
}

// "规划信息[i]:Type(k), Point(x, y)" of a requested place.
QString RequestInfoLine(int i, int iType, const HMI_POINT& place)
{
    return QString::fromUtf8("规划信息") + QString::asprintf("[%d]:", i) +
           QString::asprintf("Type(%d), Point(%0.8f, %0.8f)", iType, place.x, place.y);
}

// A field of a route-file line as a number; 0 when it is none.
double FieldToDouble(const QString& field)
{
    // A damaged or empty field thus becomes 0 and does not stop the loading of the file.
    bool bOk = false;
    const double d = field.toDouble(&bOk);
    return bOk ? d : 0.0;
}

}  // namespace

void QNaviWidget::InitRouteMenu()
{
    // The menu is created without a parent, so Qt's parent chain does not delete it. The actions
    // have the widget as their parent.
    m_pRouteMenu = new QMenu();
    const auto add = [this](const char* szText, bool bCheckable) {
        QAction* pAction = new QAction(QString::fromUtf8(szText), this);
        pAction->setCheckable(bCheckable);
        m_pRouteMenu->addAction(pAction);
        return pAction;
    };
    add(TEXT_FOCUS, false);
    m_pRouteMenu->addSeparator();
    add(TEXT_ORIGIN, false);
    add(TEXT_WAY_POINT, false);
    add(TEXT_DEST, false);
    m_pRouteMenu->addSeparator();
    add(TEXT_DELETE_WAY_POINT, false);
    add(TEXT_DELETE_ROUTE, false);
    m_pRouteMenu->addSeparator();
    // These three actions are kept in members because HandleRouteMenu has to move the check mark
    // between them later.
    m_pActRecommend = add(TEXT_RECOMMEND, true);
    m_pActDistance = add(TEXT_DISTANCE, true);
    m_pActTime = add(TEXT_TIME, true);
    m_pActRecommend->setChecked(m_bCondRecommend);
    m_pActDistance->setChecked(m_bCondDistance);
    m_pActTime->setChecked(m_bCondTime);
    // The signal carries the chosen action, so one handler serves all entries.
    connect(m_pRouteMenu, &QMenu::triggered, this, &QNaviWidget::HandleRouteMenu);
}

void QNaviWidget::ShowInformation(const QString& title, const QString& text)
{
    // The box is modal: the call returns only after the user has closed it, so callers stand still
    // at this point while the event loop goes on running.
    QMessageBox::information(nullptr, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

bool QNaviWidget::AppendWayPoint(const HMI_POINT& place)
{
    // With a count of 7 the place is still added and makes eight; with 8 it is refused. Callers
    // use the result to send their signal only for a place that was stored.
    if (m_stWayPoints.count > MAX_WAY_POINTS - 1)
    {
        ShowInformation(QString::fromUtf8(TITLE_WAY_POINT),
                        QString::fromUtf8("途径地不能超过") + QString::number(MAX_WAY_POINTS) +
                            QString::fromUtf8("个！"));
        return false;
    }
    m_stWayPoints.points.push_back(place);
    // The count repeats the size of the vector and must change with it: the limit and the deletion
    // read the count, while drawing and planning walk the vector.
    m_stWayPoints.count = static_cast<std::int32_t>(m_stWayPoints.points.size());
    return true;
}

void QNaviWidget::HandleRouteMenu(QAction* pAction)
{
    if (pAction == nullptr)
        return;
    const QString text = pAction->text();
    const double x = m_ptClicked.x;
    const double y = m_ptClicked.y;
    // The click is held in map units. Places are stored in degrees, while the signals below pass x
    // and y on in map units, so both forms are needed.
    const double dLon = x / CM_NAVI_PER_DEGREE;
    const double dLat = y / CM_NAVI_PER_DEGREE;
    const double dAlt = GetAltitude();
    const int iLevel = GetLevel();

    if (text == QString::fromUtf8(TEXT_FOCUS))
    {
        m_ptFocus = m_ptClicked;
        const _MM_MAP_MATCHING_RESULT result =
            MM_MapMatching(CMPoint(dLon, dLat, m_ptClicked.z), HEADING_UNKNOWN, GetMapLevel(), false);
        // The old key is cleared before the result is looked at. A click away from any road then
        // leaves no focus link, and the match overlays stop drawing.
        m_stFocusLinkKey = GeoLineKey();
        if (result.m_bValid)
            m_stFocusLinkKey = result.m_stLinkKey;
        emit PostFocusPointUpdate(x, y, GetMapLevel(), 0);
    }
    else if (text == QString::fromUtf8(TEXT_ORIGIN))
    {
        // BuildRouteRequest takes its start from m_stVehiclePlace, not from this place, and
        // HandleRoutePlan copies the vehicle's place over this one when it is valid.
        m_stStartPlace = Place(dLon, dLat, dAlt, iLevel, 0);
        emit PostHeadingAdjust(x, y);
    }
    else if (text == QString::fromUtf8(TEXT_WAY_POINT))
    {
        if (AppendWayPoint(Place(dLon, dLat, dAlt, iLevel, 0)))
            emit PostRPPlace(1, x, y, dAlt, 0, iLevel);
    }
    else if (text == QString::fromUtf8(TEXT_DEST))
    {
        m_stDestPlace = Place(dLon, dLat, dAlt, iLevel, 0);
        emit PostRPPlace(2, x, y, dAlt, 0, iLevel);
    }
    else if (text == QString::fromUtf8(TEXT_DELETE_WAY_POINT) || text == QString::fromUtf8(TEXT_DELETE_ROUTE))
    {
        // Both entries share this branch because the current route no longer fits in either case:
        // it is dropped in route calculation, in this widget and in the map display. Only deleting
        // the whole route also clears the destination and all waypoints; the start place stays.
        const bool bAll = text == QString::fromUtf8(TEXT_DELETE_ROUTE);
        m_strDriveText.clear();
        m_lstRouteInfo.clear();
        if (bAll)
        {
            m_stDestPlace.x = 0;
            m_stDestPlace.y = 0;
            m_stWayPoints.count = 0;
            m_stWayPoints.points.clear();
        }
        else if (m_stWayPoints.count > 0)
        {
            // Removes the waypoint added last, so choosing the entry repeatedly empties the list
            // from its end.
            m_stWayPoints.points.pop_back();
            m_stWayPoints.count = static_cast<std::int32_t>(m_stWayPoints.points.size());
        }
        RC_DeleteRoute();
        m_stRouteResult.clear();
        // Raised with each change of m_stRouteResult in this file, so that a number kept from
        // earlier shows whether the route is still the same.
        ++m_ulRouteRevision;
        MD_SetRCResult(m_stRouteResult);
        if (bAll)
            emit PostRPPlace(-1, 0, 0, 0, 0, 0);
        emit QEventManage::GetInstance()->PostRoutePlanStatus(2);
    }
    else
    {
        struct Criterion
        {
            const char* szText;
            bool* pFlag;
            unsigned int uiCond;
        };
        const Criterion criteria[] = {
            {TEXT_RECOMMEND, &m_bCondRecommend, RC_COND_RECOMMEND},
            {TEXT_DISTANCE, &m_bCondDistance, RC_COND_DISTANCE},
            {TEXT_TIME, &m_bCondTime, RC_COND_TIME},
        };
        // The three criteria behave like radio buttons, although their actions can be checked one
        // by one.
        for (const Criterion& chosen : criteria)
        {
            if (text != QString::fromUtf8(chosen.szText))
                continue;
            if (*chosen.pFlag)
            {
                pAction->setChecked(true);  // the menu unchecked it: the choice stays
                return;
            }
            // The comparison is by address, so the chosen entry's flag becomes true and the other
            // two false, and exactly one criterion remains set.
            for (const Criterion& each : criteria)
                *each.pFlag = &each == &chosen;
            m_pActRecommend->setChecked(m_bCondRecommend);
            m_pActDistance->setChecked(m_bCondDistance);
            m_pActTime->setChecked(m_bCondTime);
            // Only stored here. It takes effect with the next call of HandleRoutePlan; the route
            // on the map is not planned again.
            m_stRouteCond.m_uiCond = chosen.uiCond;
            return;
        }
    }
}

// Expects x and y in map units. Kind 0 sets the vehicle, 1 the destination and 2 a waypoint; other
// values change nothing.
void QNaviWidget::SetRPPlace(int iKind, double x, double y, double dHeading, int iLevel)
{
    const double dLon = x / CM_NAVI_PER_DEGREE;
    const double dLat = y / CM_NAVI_PER_DEGREE;
    const double dAlt = GetAltitude();
    const int iPlaceLevel = GetLevel();
    (void)iLevel;  // accepted for the callers; places take the view's level
    switch (iKind)
    {
        case 0:
        {
            m_stVehiclePlace = Place(dLon, dLat, dAlt, iPlaceLevel, dHeading);
            const _MM_MAP_MATCHING_RESULT result =
                MM_MapMatching(CMPoint(dLon, dLat, dAlt), static_cast<float>(dHeading), 13, true);
            // The height of the matched lane point, divided by 100, replaces the view's altitude
            // set just above. The centre, the signal and the saved position all use the new value,
            // so the match has to come before them.
            m_stVehiclePlace.z = result.m_stLanePoint.getZ() / 100;
            SetCarAngle(static_cast<float>(dHeading));
            SetCenter(x, y, m_stVehiclePlace.z);
            emit PostRPPlace(0, x, y, m_stVehiclePlace.z, dHeading, iPlaceLevel);
            m_pConfig->setOrgPosition(x, y, m_stVehiclePlace.z, dHeading);
            break;
        }
        case 1:
            m_stDestPlace = Place(dLon, dLat, dAlt, iPlaceLevel, dHeading);
            emit PostRPPlace(1, x, y, dAlt, dHeading, iPlaceLevel);
            break;
        case 2:
            // A refused waypoint sends no signal, so listeners hear only of places that are in the
            // list.
            if (AppendWayPoint(Place(dLon, dLat, dAlt, iPlaceLevel, dHeading)))
                emit PostRPPlace(2, x, y, dAlt, dHeading, iPlaceLevel);
            break;
        default:
            break;
    }
}

// Puts the places in driving order: vehicle, waypoints as they were added, destination. An end
// without valid coordinates is left out, so the request may be incomplete or empty;
// HandleRoutePlan itself only turns away the empty one.
std::vector<RCPlace> QNaviWidget::BuildRouteRequest() const
{
    std::vector<RCPlace> request;
    if (m_stVehiclePlace.IsCrdValidWGS())
    {
        RCPlace start;
        start.m_uiType = RC_PLACE_START;
        start.m_stPoint = CMPoint(m_stVehiclePlace.x, m_stVehiclePlace.y);
        // The start is the only place with a real heading, namely the one the vehicle has now.
        start.m_fHeading = static_cast<float>(m_stVehiclePlace.heading);
        request.push_back(start);
    }
    for (const HMI_POINT& wayPoint : m_stWayPoints.points)
    {
        RCPlace via;
        via.m_uiType = RC_PLACE_VIA;
        via.m_stPoint = CMPoint(wayPoint.x, wayPoint.y);
        via.m_fHeading = 361.0f;  // none: the route passes it the way it comes
        request.push_back(via);
    }
    if (m_stDestPlace.IsCrdValidWGS())
    {
        RCPlace dest;
        dest.m_uiType = RC_PLACE_DEST;
        dest.m_stPoint = CMPoint(m_stDestPlace.x, m_stDestPlace.y);
        dest.m_fHeading = 361.0f;  // none: the route arrives the way it comes
        request.push_back(dest);
    }
    return request;
}

void QNaviWidget::HandleRoutePlan()
{
    if (m_bSimulationRunning)
        return;
    // The button stays hidden until the report at the end is done, including the time a message
    // box is open.
    if (m_pTakeOverButton != nullptr)
        m_pTakeOverButton->setVisible(false);
    // The old route goes before the new one is requested, so a failed plan does not leave it on
    // the map.
    RC_DeleteRoute();
    m_stRouteResult.clear();
    ++m_ulRouteRevision;

    // Start icon, report and request then all refer to the same point.
    if (m_stVehiclePlace.IsCrdValidWGS())
        m_stStartPlace = m_stVehiclePlace;
    std::vector<RCPlace> request = BuildRouteRequest();
    // Preset for the empty request: the report shows a parameter error although route calculation
    // was never asked.
    int iStatus = RC_STATUS_PARAM_ERROR;
    if (request.empty())
        CMLogError("route plan without any place: nothing sent to route calculation");
    else
        iStatus = RC_PlanRoute(request, m_stRouteCond);
    if (iStatus == RC_STATUS_SUCCESS)
    {
        if (!MM_GetPositionModel())
            emit PostRoutePlanStatus(1);
        // The float 0.01f widened to double is not equal to the double 0.01, so exact comparisons
        // need the same expression.
        m_dSimScaleMin = static_cast<double>(0.01f);
        m_dSimScaleMax = static_cast<double>(0.25f);
    }
    NotifyRoutePlanStatus(iStatus, false);
    if (m_pTakeOverButton != nullptr)
        m_pTakeOverButton->setVisible(true);
}

QString QNaviWidget::RoutePlanStatusText(int iStatus)
{
    // Success and unknown codes have no text. RoutePlanFailureText then shows the number with
    // empty brackets, which still identifies the status.
    switch (iStatus)
    {
        case RC_STATUS_FAILED:
            return QString::fromUtf8("失败");
        case RC_STATUS_PLANNING:
            return QString::fromUtf8("规划中");
        case RC_STATUS_PARAM_ERROR:
            return QString::fromUtf8("参数错误");
        case RC_STATUS_START_UNMATCHED:
            return QString::fromUtf8("起点离道路太远");
        case RC_STATUS_DEST_UNMATCHED:
            return QString::fromUtf8("终点离道路太远");
        case RC_STATUS_VIA_UNMATCHED:
            return QString::fromUtf8("途径地离道路太远");
        case RC_STATUS_LANE_FAILED:
            return QString::fromUtf8("道路级规划成功，但是车道级规划失败");
        default:
            return QString();
    }
}

QString QNaviWidget::RouteCondText(unsigned int uiCond)
{
    // Only a value that equals one of the three criteria has a text; anything else gives an empty
    // line in the report.
    switch (uiCond)
    {
        case RC_COND_RECOMMEND:
            return QString::fromUtf8(TEXT_RECOMMEND);
        case RC_COND_DISTANCE:
            return QString::fromUtf8(TEXT_DISTANCE);
        case RC_COND_TIME:
            return QString::fromUtf8(TEXT_TIME);
        default:
            return QString();
    }
}

QString QNaviWidget::RoutePlanFailureText(int iStatus)
{
    return QString::fromUtf8("道路计算失败:") + QString::number(iStatus) + "  [" + RoutePlanStatusText(iStatus) +
           "] ";
}

// The common end of planning and take-over. On success it fetches the published route, writes the
// report and sets the route box; otherwise it shows the failure and lists the requested places.
// The report is rebuilt from nothing each time.
void QNaviWidget::NotifyRoutePlanStatus(int iStatus, bool bFromTakeOver)
{
    m_lstRouteInfo.clear();
    m_lstRouteInfo.append(RouteCondText(m_stRouteCond.m_uiCond));
    if (iStatus == RC_STATUS_SUCCESS)
    {
        MD_GetRCResult(m_stRouteResult);
        ++m_ulRouteRevision;
        // A result without places is not treated as a route: the user gets a message, and the
        // method leaves before the places, the view and the route box are touched.
        if (m_stRouteResult.m_vecPlace.empty())
        {
            if (bFromTakeOver)
                iStatus = RC_STATUS_FAILED;
            ShowInformation(QString::fromUtf8(TITLE_ROUTE),
                            QString::fromUtf8("道路计算失败:") + QString::number(iStatus));
            return;
        }
        const bool bNoWayPoints = m_stWayPoints.points.empty();
        // The places are read back from the route only on a take-over with no waypoints at hand.
        // After a plan made here, the places the user set stay as they are. This is decided before
        // the loop, because AppendWayPoint fills the list during it.
        const bool bRebuild = bNoWayPoints && bFromTakeOver;
        // Kept in hundredths of a metre, with the rest cut off: 1234.567 m becomes 123456.
        m_nRouteLength = static_cast<std::uint64_t>(m_stRouteResult.m_dLength * 100);
        m_lstRouteInfo.append(QString::fromUtf8("路线长度:") + QString::number(m_stRouteResult.m_dLength, 'g', 6) +
                              "m");
        OGREnvelope routeEnvelope;
        const int nPlaces = static_cast<int>(m_stRouteResult.m_vecPlace.size());
        // Counts from 1, as the report lines do. When rebuilding from four places, the first
        // becomes the start, the second and third become waypoints and the fourth the destination;
        // a single place becomes the start only.
        for (int i = 1; i <= nPlaces; ++i)
        {
            const RCPlace& place = m_stRouteResult.m_vecPlace[i - 1];
            routeEnvelope.Merge(place.m_stPoint.getX(), place.m_stPoint.getY());
            m_lstRouteInfo.append(PlaceInfoLine(i, place));
            if (!bRebuild)
                continue;
            const HMI_POINT rebuilt =
                Place(place.m_stPoint.getX(), place.m_stPoint.getY(), GetAltitude(), GetLevel(), 0);
            if (i == 1)
                m_stStartPlace = rebuilt;
            else if (i == nPlaces)
                m_stDestPlace = rebuilt;
            else
                AppendWayPoint(rebuilt);
        }
        if (bRebuild)
        {
            HandleSimulationStatus(5);
            emit PostRoutePlanStatus(2);
        }
        else
        {
            // SetCenter takes map units, hence the multiplication, while the signal below passes
            // the same place on in degrees.
            SetCenter(m_stStartPlace.x * CM_NAVI_PER_DEGREE, m_stStartPlace.y * CM_NAVI_PER_DEGREE, 0);
            emit PostLaneSimulationPosition(m_stStartPlace.x, m_stStartPlace.y, m_stStartPlace.z,
                                            m_stStartPlace.heading);
        }
        CMRect dataBox;
        QBoxF viewport;
        double dx = 0;
        double dy = 0;
        GetDataBox(dataBox, viewport, dx, dy);
        OGREnvelope box = dataBox.GetEnvelope();
        // The box spans the visible data box and the route's places. It takes in no link shapes,
        // so a route that swings out between two places may leave it. DrawRouteBox shows the
        // result.
        box.Merge(routeEnvelope);
        m_rctRoute = CMRect(box);
        emit PostLaneSimulationRect(m_rctRoute.Left(), m_rctRoute.Right(), m_rctRoute.Buttom(), m_rctRoute.Top());
    }
    else
    {
        ShowInformation(QString::fromUtf8(TITLE_ROUTE), RoutePlanFailureText(iStatus));
        // There is no result to list, so the lines show what was asked for. The numbers run on:
        // start 1, waypoints from 2, destination last.
        int i = 1;
        m_lstRouteInfo.append(RequestInfoLine(i++, RC_PLACE_START, m_stStartPlace));
        for (const HMI_POINT& wayPoint : m_stWayPoints.points)
            m_lstRouteInfo.append(RequestInfoLine(i++, RC_PLACE_VIA, wayPoint));
        m_lstRouteInfo.append(RequestInfoLine(i, RC_PLACE_DEST, m_stDestPlace));
    }
    emit PostRoutePlanStatusShow(1);
}

void QNaviWidget::HandleSearchRoute()
{
    if (m_bSimulationRunning || m_eDispMode == DISP_MODE_FOLLOW || MM_GetPositionModel())
        return;
    if (m_pPlanButton != nullptr)
        m_pPlanButton->setVisible(false);
    // This has to come before the report: with waypoints left in the list, NotifyRoutePlanStatus
    // would not rebuild the places from the route taken over.
    m_stWayPoints.Clear();
    // No plan is requested here. Success is passed in to make the method fetch the published
    // route; if that has no places, it reports the failure itself.
    NotifyRoutePlanStatus(RC_STATUS_SUCCESS, true);
    if (m_pPlanButton != nullptr)
        m_pPlanButton->setVisible(true);
}

void QNaviWidget::UpdateRPResult()
{
    // The route is fetched only when it has changed, so calling this often costs little and leaves
    // the revision alone.
    if (!MD_IsRCResultChanged())
        return;
    MD_GetRCResult(m_stRouteResult);
    ++m_ulRouteRevision;
    UpdateRPResultInfo();
}

// Refreshes the length and the report only. Unlike NotifyRoutePlanStatus, it leaves the places,
// the view centre and the route box untouched.
void QNaviWidget::UpdateRPResultInfo()
{
    m_lstRouteInfo.clear();
    m_lstRouteInfo.append(RouteCondText(m_stRouteCond.m_uiCond));
    m_nRouteLength = static_cast<std::uint64_t>(m_stRouteResult.m_dLength * 100);
    m_lstRouteInfo.append(QString::fromUtf8("路线长度:") + QString::number(m_stRouteResult.m_dLength, 'g', 6) + "m");
    for (int i = 1; i <= static_cast<int>(m_stRouteResult.m_vecPlace.size()); ++i)
        m_lstRouteInfo.append(PlaceInfoLine(i, m_stRouteResult.m_vecPlace[i - 1]));
    emit PostRoutePlanStatusShow(1);
}

void QNaviWidget::PlanSavedRoute()
{
    if (!m_bRePlanPending)
        return;
    // Cleared before the planning starts. HandleRoutePlan may open a message box, whose event loop
    // could lead back here, and the saved route must be planned just once.
    m_bRePlanPending = false;
    enableRoutePlan(true);
    HandleRoutePlan();
}

// The start goes back through the references, with x and y in map units, while waypoints and
// destination go straight into the members. If saving is off, or the file is missing or has no
// start line, the references keep the values the caller put in.
void QNaviWidget::LoadRCResult(double& x, double& y, double& z, double& dHeading)
{
    if (!m_pConfig->IsSaveRoute())
        return;
    m_fileRoute.setFileName(QString::fromUtf8(ROUTE_FILE));
    if (!m_fileRoute.exists() || !m_fileRoute.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&m_fileRoute);
    while (!in.atEnd())
    {
        // Empty parts are kept so that a missing value does not shift the fields after it. The
        // order is the one SaveRCResult writes: longitude, latitude, altitude, heading, type.
        const QStringList fields = in.readLine().split(',', Qt::KeepEmptyParts);
        if (fields.size() < 5)
        {
            // Blank lines are passed over silently; only a short line with some content is logged.
            if (!fields.join(QString()).trimmed().isEmpty())
                CMLogError("saveroute.log: a line with fewer than five fields skipped");
            continue;
        }
        const double dLon = FieldToDouble(fields[0]);
        const double dLat = FieldToDouble(fields[1]);
        const double dAlt = FieldToDouble(fields[2]);
        const float fHeading = static_cast<float>(FieldToDouble(fields[3]));
        bool bOk = false;
        const unsigned short usType = fields[4].toUShort(&bOk, 10);
        switch (bOk ? usType : 0)
        {
            case RC_PLACE_START:
                x = dLon * CM_NAVI_PER_DEGREE;
                y = dLat * CM_NAVI_PER_DEGREE;
                z = dAlt;
                dHeading = fHeading;
                break;
            case RC_PLACE_VIA:
                // The same limit as in AppendWayPoint, but without its message box: surplus
                // waypoints in the file are dropped silently.
                if (m_stWayPoints.count <= MAX_WAY_POINTS - 1)
                {
                    m_stWayPoints.points.push_back(Place(dLon, dLat, dAlt, GetLevel(), 0));
                    m_stWayPoints.count = static_cast<std::int32_t>(m_stWayPoints.points.size());
                }
                break;
            case RC_PLACE_DEST:
                m_stDestPlace = Place(dLon, dLat, dAlt, GetLevel(), 0);
                break;
            default:
                break;
        }
    }
    m_fileRoute.close();
    // Nothing is planned here; the flag leaves that to PlanSavedRoute. Without a valid destination
    // no plan becomes pending.
    if (m_stDestPlace.IsCrdValidWGS())
        m_bRePlanPending = true;
}

void QNaviWidget::SaveRCResult()
{
    if (!m_pConfig->IsSaveRoute())
        return;
    // Written beside and renamed over the old file, so that a crash or a
    // full disk never leaves half a route behind.
    QSaveFile file(QString::fromUtf8(ROUTE_FILE));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        CMLogError("saveroute.log cannot be written");
        return;
    }
    // Without a route no lines are written, but the file is still committed. The empty file
    // replaces the old one, so the next start does not bring back a deleted route.
    if (m_stRouteResult.IsExistRoute())
    {
        for (const RCPlace& place : m_stRouteResult.m_vecPlace)
        {
            // Seven decimals of a degree are about one centimetre on the ground. The five fields
            // must keep this order, since LoadRCResult reads them by position.
            const QByteArray line = QString::asprintf("%0.7f,%0.7f,%0.7f,%0.1f,%d\n", place.m_stPoint.getX(),
                                                      place.m_stPoint.getY(), place.m_stPoint.getZ(),
                                                      static_cast<double>(place.m_fHeading),
                                                      static_cast<int>(place.m_uiType))
                                        .toUtf8();
            file.write(line);
        }
    }
    // QSaveFile remembers a failed write and then refuses to commit, so this single test also
    // covers the writes in the loop, and the old file stays in place.
    if (!file.commit())
        CMLogError("saveroute.log cannot be written");
}
