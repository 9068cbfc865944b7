// Route set-up on the map view over the demo map with the real route
// service: the route menu, the waypoint limit, the criteria, planning with
// its report, the delete entries, the route file, and a planned route on
// screen.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>

#include "Common/CMObservable.h"
#include "Common/CMPoint.h"
#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "MapView/QConfig.h"
#include "MapView/QEventManage.h"
#include "MapView/QGlControl.h"
#include "MapView/QNaviWidget.h"
#include "RouteCalculation/RCInterface.h"
#include "tests/MapView/MapViewTestCanvas.h"
#include "tests/MapView/ModalAnswerer.h"
#include "tests/MapView/ViewEngine.h"
#include "tests/MapView/ViewWorkDir.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/DemoPlaces.h"
#include "tests/support/OutputCapture.h"

using mapviewtest::ColourNear;
using mapviewtest::ModalAnswerer;
using mapviewtest::NearColour;
using mapviewtest::PixelAt;

namespace {

// Drives the map view through menu entries, mouse events and setters, and reads the outcome from
// its state, its signals, the message boxes and the pixels of grabbed frames. MakeView prepares a
// working directory with settings, then the configuration and the view; a test sets places, plans
// and checks what came back. The position model, the published route and the display module's copy
// of it are shared by all views, so SetUp resets them before each test. The route file is the one
// state handed from one view to the next, through the working directory.
const QColor ROUTE_COLOUR(30, 110, 200);
const QColor START_PIN(40, 160, 60);
const QColor DEST_PIN(210, 40, 40);

using testsupport::DemoNodePoint;

// k runs from strFrom towards strTo: 0.5 is the middle of the street, and 0.75 on T00-T10 lies
// between the start and T10. The tests choose places before or beyond a start or destination at
// 0.5 this way.
CMPoint Between(const std::string& strFrom, const std::string& strTo, double k = 0.5)
{
    return testsupport::DemoPointBetween(strFrom, strTo, k);
}

// The start on the town's southern street, heading east.
const CMPoint& Start()
{
    // Built on the first call and not during static initialisation, whose order across source
    // files is not fixed.
    static const CMPoint s_start = Between("T00", "T10");
    return s_start;
}

// The position is written in navi units, not degrees, so both coordinates are scaled first.
// bSaveRoute switches the route file on, which only the route file tests need.
std::string Settings(const CMPoint& start, double dHeading, bool bSaveRoute)
{
    return "[InitPosition]\nLon=" + std::to_string(start.getX() * CM_NAVI_PER_DEGREE) +
           "\nLat=" + std::to_string(start.getY() * CM_NAVI_PER_DEGREE) + "\nAlt=0\nHeading=" +
           std::to_string(dHeading) + "\n\n[Debug]\nSaveRoute=" + (bSaveRoute ? "true" : "false") + "\n";
}

QString U(const char* sz)
{
    return QString::fromUtf8(sz);
}

// The view with its clicked point settable.
class RouteView : public QNaviWidget
{
public:
    using QNaviWidget::QNaviWidget;
    // Finds an entry by its exact visible text. ADD_FAILURE does not stop the test, and the null
    // that follows goes straight to callers that dereference it, so a changed menu text has to be
    // changed here as well.
    QAction* Entry(const char* szText) const
    {
        for (QAction* pAction : GetRouteMenu()->actions())
        {
            if (pAction->text() == QString::fromUtf8(szText))
                return pAction;
        }
        ADD_FAILURE() << "no entry " << szText;
        return nullptr;
    }
    // Hands the entry straight to the handler, with no menu opened and no tick toggled. Tests of
    // the ticks use trigger() on the entry instead, which toggles first.
    void Choose(const char* szText) { HandleRouteMenu(Entry(szText)); }
};

// The demo map with the display module, map matching and the route service;
// the display module observes the routes.
class RoutePlanTest : public mapviewtest::DemoRouteSuite
{
protected:
    // The order counts: the display module observes the routes, so deleting one can itself leave a
    // change behind. Fetching the result afterwards takes that change away, and tests can then
    // expect MD_IsRCResultChanged() to be false.
    void SetUp() override
    {
        MM_SetPositionModel(false);
        testsupport::OutputCapture quiet;
        RC_DeleteRoute();
        RC_ROUT_CALCULATION_RESULT drained;
        MD_GetRCResult(drained);  // no route change left over
        drained.clear();
    }

    // A view over the settings in a fresh working directory (or in the
    // current one), shown when asked.
    std::unique_ptr<RouteView> MakeView(const std::string& strSettings, bool bShow, bool bNewDir = true)
    {
        // With bNewDir false and a directory present, strSettings is ignored: the settings and the
        // route file already there stay in force. The tests that reopen a view rely on this.
        if (bNewDir || m_pWorkDir == nullptr)
            m_pWorkDir = std::make_unique<mapviewtest::ViewWorkDir>(strSettings);
        // Replacing the configuration destroys the previous one, to which an earlier view still
        // holds a pointer. So a test has to drop its old view before it calls MakeView again.
        m_pConfig = std::make_unique<QConfig>();
        auto pView = std::make_unique<RouteView>(m_pConfig.get());
        pView->LoadMap();
        pView->SetScale(0.012);
        if (bShow)
        {
            testsupport::OutputCapture quiet;
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
            // stand in a function that returns the view.
            EXPECT_TRUE(mapviewtest::ShowCanvas(*pView, 800, 600));
        }
        return pView;
    }
    QImage Frame(QNaviWidget& view)
    {
        testsupport::OutputCapture quiet;
        return view.grabFramebuffer();
    }
    // Calls the plan handler directly, without the button. The tests read route, signals and boxes
    // right after it, so they depend on the plan being finished on return. Where a plan is
    // expected to fail, a ModalAnswerer is set up first to take the message box.
    void Plan(QNaviWidget& view)
    {
        testsupport::OutputCapture quiet;
        view.HandleRoutePlan();
    }
    QString RouteFile() const { return QString::fromStdString(m_pWorkDir->Dir() / "saveroute.log"); }

    std::unique_ptr<mapviewtest::ViewWorkDir> m_pWorkDir;
    // A member, so that it outlives the view, which is a local of the test and goes first.
    std::unique_ptr<QConfig> m_pConfig;
};

// ---- The menu ---------------------------------------------------------------

TEST_F(RoutePlanTest, MenuEntriesInOrderWithTheirCheckStates)
{
    auto pView = MakeView(Settings(Start(), 90, false), false);
    struct Entry
    {
        const char* szText;  // null: a separator
        bool bCheckable;
        bool bChecked;
    };
    const Entry expected[] = {
        {"取得坐标", false, false}, {nullptr, false, false},   {"设为起点", false, false},
        {"设为途径地", false, false}, {"设为终点", false, false}, {nullptr, false, false},
        {"删除途径地", false, false}, {"删除路线", false, false}, {nullptr, false, false},
        {"推荐优先", true, true},    {"距离优先", true, false},   {"时间优先", true, false},
    };
    const QList<QAction*> actions = pView->GetRouteMenu()->actions();
    // Fatal on purpose: the loop below indexes expected by the menu's own size, and a longer menu
    // would read past the end of the array.
    ASSERT_EQ(actions.size(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < actions.size(); ++i)
    {
        const Entry& e = expected[i];
        EXPECT_EQ(actions[i]->isSeparator(), e.szText == nullptr) << i;
        if (e.szText != nullptr)
        {
            EXPECT_EQ(actions[i]->text(), U(e.szText)) << i;
        }
        EXPECT_EQ(actions[i]->isCheckable(), e.bCheckable) << i;
        EXPECT_EQ(actions[i]->isChecked(), e.bChecked) << i;
    }
    EXPECT_EQ(pView->GetRouteCond(), RC_COND_RECOMMEND);
}

TEST_F(RoutePlanTest, TheOriginEntryIsGreyedWhileLivePositionsAreOnAndFollowModeOpensNoMenu)
{
    auto pView = MakeView(Settings(Start(), 90, false), true);
    ModalAnswerer answerer;
    for (bool bLive : {true, false})
    {
        MM_SetPositionModel(bLive);
        mapviewtest::SendMouse(*pView, QEvent::MouseButtonRelease, Qt::RightButton, QPointF(300, 300));
        // Read after the click: the same entry has to turn from disabled to enabled between the
        // two rounds, so its state must follow the position model at each opening. The menu itself
        // opens in both rounds.
        EXPECT_EQ(pView->Entry("设为起点")->isEnabled(), !bLive);
    }
    EXPECT_EQ(answerer.menus, 2);
    // In follow mode the same right click must not raise the count, which therefore stays at the 2
    // of the loop above.
    pView->SetDispMode(DISP_MODE_FOLLOW);
    mapviewtest::SendMouse(*pView, QEvent::MouseButtonRelease, Qt::RightButton, QPointF(300, 300));
    EXPECT_EQ(answerer.menus, 2);
    MM_SetPositionModel(false);
}

TEST_F(RoutePlanTest, TheNinthWayPointIsRefusedWithTheLimitMessage)
{
    auto pView = MakeView(Settings(Start(), 90, false), true);
    QSignalSpy places(pView.get(), &QNaviWidget::PostRPPlace);
    ModalAnswerer answerer;
    // Through the menu, at nine points along the street.
    for (int i = 0; i < 9; ++i)
    {
        answerer.Pick(U("设为途径地"));
        // The clicks run from x = 100 to x = 500 in steps of 50, so each waypoint has a place of
        // its own and can be told apart afterwards.
        mapviewtest::SendMouse(*pView, QEvent::MouseButtonRelease, Qt::RightButton, QPointF(100 + 50 * i, 300));
    }
    EXPECT_EQ(answerer.menus, 9);
    // Nine menus but one box: the first eight choices pass silently and only the ninth is refused.
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].title, U("途径地"));
    EXPECT_EQ(answerer.boxes[0].text, U("途径地不能超过8个！"));
    EXPECT_EQ(answerer.boxes[0].buttons, 1);
    EXPECT_EQ(pView->GetWayPoints().count, 8);
    ASSERT_EQ(pView->GetWayPoints().points.size(), 8u);
    ASSERT_EQ(places.count(), 8);
    // The signal numbers places differently from the setter: a waypoint is posted as 1, while
    // SetRPPlace takes 2 for a waypoint and 1 for the destination.
    EXPECT_EQ(places[0][0].toInt(), 1);
    // The eighth kept its own place: the ninth click changed nothing.
    const QPoint3D eighth = pView->ScreenToWorld(100 + 50 * 7, 300);
    // The eighth click was at x = 450 and the refused one at x = 500, so an overwritten last entry
    // would show here. Waypoints are kept in degrees and ScreenToWorld answers in navi units,
    // hence the division.
    EXPECT_NEAR(pView->GetWayPoints().points[7].x, eighth.x / CM_NAVI_PER_DEGREE, 1e-9);

    // A ninth given by SetRPPlace is refused the same way.
    pView->SetRPPlace(2, eighth.x, eighth.y, 45, 0);
    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[1].text, U("途径地不能超过8个！"));
    EXPECT_EQ(pView->GetWayPoints().count, 8);
    // The refusal comes before the signal: the second box is shown, yet still only eight places
    // have been posted.
    EXPECT_EQ(places.count(), 8);
}

TEST_F(RoutePlanTest, ACriterionChosenTwiceStaysAndAnotherReplacesIt)
{
    auto pView = MakeView(Settings(Start(), 90, false), false);
    QSignalSpy status(pView.get(), &QNaviWidget::PostRoutePlanStatus);
    // trigger() toggles the entry first, as the menu does.
    pView->Entry("距离优先")->trigger();
    // The toggle of this second trigger() would clear the tick, so the view has to make sure that
    // the chosen criterion stays ticked.
    pView->Entry("距离优先")->trigger();
    EXPECT_TRUE(pView->Entry("距离优先")->isChecked());
    EXPECT_FALSE(pView->Entry("推荐优先")->isChecked());
    EXPECT_EQ(pView->GetRouteCond(), RC_COND_DISTANCE);
    pView->Entry("时间优先")->trigger();
    EXPECT_EQ(pView->GetRouteCond(), RC_COND_TIME);
    pView->Entry("推荐优先")->trigger();
    EXPECT_TRUE(pView->Entry("推荐优先")->isChecked());
    EXPECT_FALSE(pView->Entry("距离优先")->isChecked());
    EXPECT_FALSE(pView->Entry("时间优先")->isChecked());
    EXPECT_EQ(pView->GetRouteCond(), RC_COND_RECOMMEND);
    // Choosing a criterion only stores it for the next plan; neither a status nor a route change
    // may follow from it.
    EXPECT_EQ(status.count(), 0);  // no plan ran
    EXPECT_FALSE(MD_IsRCResultChanged());
}

// ---- Planning and its report ------------------------------------------------

TEST(RoutePlanTextTest, StatusTextsAndCriterionLabels)
{
    // The number always appears, and a status without wording keeps its empty brackets, as 7, 8
    // and 42 show. The double space before the bracket and the space after it belong to the text
    // and are compared too.
    const std::pair<int, const char*> failures[] = {
        {0, "道路计算失败:0  [失败] "},
        {2, "道路计算失败:2  [规划中] "},
        {3, "道路计算失败:3  [参数错误] "},
        {4, "道路计算失败:4  [起点离道路太远] "},
        {5, "道路计算失败:5  [终点离道路太远] "},
        {6, "道路计算失败:6  [途径地离道路太远] "},
        {7, "道路计算失败:7  [] "},
        {8, "道路计算失败:8  [] "},
        {9, "道路计算失败:9  [道路级规划成功，但是车道级规划失败] "},
        {42, "道路计算失败:42  [] "},
    };
    for (const auto& c : failures)
        EXPECT_EQ(QNaviWidget::RoutePlanFailureText(c.first), U(c.second)) << c.first;
    // The last pair, 1, is none of the three criteria and must give an empty label.
    const std::pair<unsigned, const char*> labels[] = {
        {RC_COND_RECOMMEND, "推荐优先"}, {RC_COND_DISTANCE, "距离优先"}, {RC_COND_TIME, "时间优先"}, {1, ""}};
    for (const auto& c : labels)
        EXPECT_EQ(QNaviWidget::RouteCondText(c.first), U(c.second)) << c.first;
}

TEST_F(RoutePlanTest, FailedPlansShowTheStatusAndListTheRequest)
{
    struct Case
    {
        CMPoint start;
        CMPoint dest;
        int iStatus;
        const char* szText;
    };
    // The far start first: the next plan starts from its own view's place
    // (each view works in a fresh directory with its own settings).
    const Case cases[] = {
        // A start in the fields south of the town, far from any road.
        {CMPoint(Start().getX(), Start().getY() - 0.05), Between("T10", "T20"), 4,
         "道路计算失败:4  [起点离道路太远] "},
        // Start and destination a few metres apart on one street.
        {Start(), Between("T00", "T10", 0.55), 8, "道路计算失败:8  [] "},
    };
    for (const Case& c : cases)
    {
        auto pView = MakeView(Settings(c.start, 90, false), false);
        // Type 1 is the destination here. The setter takes navi units while the cases hold
        // degrees.
        pView->SetRPPlace(1, c.dest.getX() * CM_NAVI_PER_DEGREE, c.dest.getY() * CM_NAVI_PER_DEGREE, 0, 0);
        QSignalSpy shown(pView.get(), &QNaviWidget::PostRoutePlanStatusShow);
        ModalAnswerer answerer;
        Plan(*pView);
        ASSERT_EQ(answerer.boxes.size(), 1u) << c.iStatus;
        EXPECT_EQ(answerer.boxes[0].title, U("道路计算"));
        EXPECT_EQ(answerer.boxes[0].text, U(c.szText));
        EXPECT_EQ(shown.count(), 1);
        // Built from the places the view holds and not from the case's own points, since a trip
        // through navi units can change the last of the eight decimals. In the report a start is
        // Type(1) and a destination Type(3).
        const QStringList expected = {
            U("推荐优先"),
            U("规划信息") + QString::asprintf("[1]:Type(1), Point(%0.8f, %0.8f)", pView->GetStartPlace().x,
                                               pView->GetStartPlace().y),
            U("规划信息") + QString::asprintf("[2]:Type(3), Point(%0.8f, %0.8f)", pView->GetDestPlace().x,
                                               pView->GetDestPlace().y),
        };
        // A failed plan lists the criterion and the requested places but no length line, so there
        // are three entries where a successful plan with the same places has four.
        EXPECT_EQ(pView->GetRouteInfo(), expected);
        EXPECT_FALSE(pView->GetRouteResult().IsExistRoute());
    }
}

TEST_F(RoutePlanTest, APlanWithoutAnyPlaceSendsNothingAndSaysSo)
{
    // No valid start, no waypoint, no destination.
    auto pView = MakeView(Settings(CMPoint(0, 0), 0, false), false);
    ModalAnswerer answerer;
    Plan(*pView);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    // Status 3 is shown although no request reached the route service; the check on the display
    // module below confirms that nothing was published.
    EXPECT_EQ(answerer.boxes[0].text, U("道路计算失败:3  [参数错误] "));
    EXPECT_TRUE(pView->GetTakeOverButton() == nullptr || pView->GetTakeOverButton()->isVisible());
    EXPECT_FALSE(MD_IsRCResultChanged());  // the route service published nothing
}

TEST_F(RoutePlanTest, ASuccessfulPlanReportsTheRouteAndItsBox)
{
    const CMPoint dest = Between("T10", "T20");
    auto pView = MakeView(Settings(Start(), 90, false), false);
    pView->SetRPPlace(1, dest.getX() * CM_NAVI_PER_DEGREE, dest.getY() * CM_NAVI_PER_DEGREE, 0, 0);
    QSignalSpy status(pView.get(), &QNaviWidget::PostRoutePlanStatus);
    QSignalSpy rect(pView.get(), &QNaviWidget::PostLaneSimulationRect);
    ModalAnswerer answerer;
    Plan(*pView);
    EXPECT_TRUE(answerer.boxes.empty());
    ASSERT_EQ(status.count(), 1);
    // 1 is the ready state; the delete entries post 2 for no route.
    EXPECT_EQ(status[0][0].toInt(), 1);
    const RC_ROUT_CALCULATION_RESULT& route = pView->GetRouteResult();
    ASSERT_TRUE(route.IsExistRoute());
    ASSERT_EQ(route.m_vecPlace.size(), 2u);
    // The route's length is in metres and the view's in whole centimetres, with the rest cut off
    // and not rounded: 712.346 m becomes 71234.
    EXPECT_EQ(pView->GetRouteLength(), static_cast<std::uint64_t>(route.m_dLength * 100));
    const QStringList& info = pView->GetRouteInfo();
    // Criterion, length, then one line for each of the two places.
    ASSERT_EQ(info.size(), 4);
    EXPECT_EQ(info[0], U("推荐优先"));
    // Six significant digits, not six decimals: 1234.567 is shown as 1234.57.
    EXPECT_EQ(info[1], U("路线长度:") + QString::number(route.m_dLength, 'g', 6) + "m");
    EXPECT_TRUE(info[2].startsWith(U("规划信息[1]:Key(") + QString::number(route.m_vecPlace[0].m_stLinkKey.m_stKey.m_iTileId)));
    EXPECT_TRUE(info[3].contains("Type(3)"));
    // The limits are float values widened to double. 0.01f differs from 0.01 by far more than
    // EXPECT_DOUBLE_EQ allows, so a plain double literal would fail here.
    EXPECT_DOUBLE_EQ(pView->GetSimScaleMin(), static_cast<double>(0.01f));
    EXPECT_DOUBLE_EQ(pView->GetSimScaleMax(), static_cast<double>(0.25f));
    // The route box holds both places and was posted.
    ASSERT_EQ(rect.count(), 1);
    EXPECT_TRUE(pView->GetRouteBox().Contains(Start()));
    EXPECT_TRUE(pView->GetRouteBox().Contains(dest));
    EXPECT_EQ(rect[0][0].toDouble(), pView->GetRouteBox().Left());
    EXPECT_EQ(rect[0][3].toDouble(), pView->GetRouteBox().Top());

    // With live positions on, a success posts no ready state.
    MM_SetPositionModel(true);
    // Clears the entry of the first plan, so that the count below belongs to the second one alone.
    status.clear();
    Plan(*pView);
    EXPECT_EQ(status.count(), 0);
    MM_SetPositionModel(false);
}

TEST_F(RoutePlanTest, TheDeleteEntriesDropTheRouteAndPostNoRoute)
{
    const CMPoint dest = Between("T10", "T20");
    auto pView = MakeView(Settings(Start(), 90, false), false);
    // The waypoint at 0.2 lies on the way to the destination at 0.5 of the same street, so the
    // route passes it without a detour.
    pView->SetRPPlace(2, Between("T10", "T20", 0.2).getX() * CM_NAVI_PER_DEGREE,
                      Between("T10", "T20", 0.2).getY() * CM_NAVI_PER_DEGREE, 0, 0);
    pView->SetRPPlace(1, dest.getX() * CM_NAVI_PER_DEGREE, dest.getY() * CM_NAVI_PER_DEGREE, 0, 0);
    Plan(*pView);
    ASSERT_TRUE(pView->GetRouteResult().IsExistRoute());
    // Gives the view a drive text, so that the later check for an empty one has something to lose.
    pView->HandleDriveLengthUpdate(100, 200);

    std::vector<std::string> log;
    // Both connections write into one log, because the order between two senders matters and
    // separate signal spies would not show it. P stands for a posted place and S for a posted
    // status, each followed by its number.
    QObject::connect(pView.get(), &QNaviWidget::PostRPPlace,
                     [&](int iType, double, double, double, double, int) { log.push_back("P" + std::to_string(iType)); });
    // The event manager is a single shared object, so the view is given as context: Qt drops the
    // connection when the view is destroyed.
    QObject::connect(QEventManage::GetInstance(), &QEventManage::PostRoutePlanStatus, pView.get(),
                     [&](int iRet) { log.push_back("S" + std::to_string(iRet)); });
    const HMI_POINT vehicle = pView->GetVehiclePlace();

    testsupport::OutputCapture quiet;
    pView->Choose("删除途径地");
    EXPECT_EQ(pView->GetWayPoints().count, 0);
    EXPECT_TRUE(pView->GetWayPoints().points.empty());
    // Removing the waypoints drops the whole route, which was planned through them, in the view as
    // well as in the display module. The destination stays, so a new plan remains possible.
    EXPECT_FALSE(pView->GetRouteResult().IsExistRoute());
    EXPECT_TRUE(pView->GetDriveText().isEmpty());
    EXPECT_TRUE(pView->GetRouteInfo().isEmpty());
    RC_ROUT_CALCULATION_RESULT shown;
    MD_GetRCResult(shown);
    EXPECT_FALSE(shown.IsExistRoute());
    EXPECT_TRUE(pView->GetDestPlace().IsCrdValidWGS());
    // Again without waypoints: still no route posted.
    pView->Choose("删除途径地");
    // One S2 for each of the two choices and no P entry: deleting waypoints posts no place, even
    // when there were some.
    EXPECT_EQ(log, (std::vector<std::string>{"S2", "S2"}));

    log.clear();
    pView->Choose("删除路线");
    // Deleting the route also takes the destination, announced as place -1 before the status. The
    // vehicle's place is compared below because it must survive this.
    EXPECT_EQ(log, (std::vector<std::string>{"P-1", "S2"}));
    EXPECT_FALSE(pView->GetDestPlace().IsCrdValidWGS());
    EXPECT_FALSE(pView->isRoutePlanReady());
    EXPECT_EQ(pView->GetVehiclePlace().x, vehicle.x);
    EXPECT_EQ(pView->GetVehiclePlace().y, vehicle.y);
}

TEST_F(RoutePlanTest, TakeOverWithoutAPublishedRouteFailsAndShowsThePlanButton)
{
    auto pView = MakeView(Settings(Start(), 90, false), true);
    // A waypoint is set only so that the failed take-over has one to remove; the destination is
    // noted next to show that it is left alone.
    pView->SetRPPlace(2, Start().getX() * CM_NAVI_PER_DEGREE, Start().getY() * CM_NAVI_PER_DEGREE, 0, 0);
    const HMI_POINT dest = pView->GetDestPlace();
    ModalAnswerer answerer;
    pView->HandleSearchRoute();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    // Unlike the text of a failed plan, this one ends after the number, without brackets or
    // wording.
    EXPECT_EQ(answerer.boxes[0].text, U("道路计算失败:0"));
    EXPECT_EQ(pView->GetWayPoints().count, 0);
    EXPECT_EQ(pView->GetDestPlace().x, dest.x);
    EXPECT_TRUE(pView->GetPlanButton()->isVisible());
    // On live positions take-over does nothing.
    MM_SetPositionModel(true);
    pView->HandleSearchRoute();
    // Still the one box from before, so the second call ended without a message.
    EXPECT_EQ(answerer.boxes.size(), 1u);
    MM_SetPositionModel(false);
}

// ---- The route file -----------------------------------------------------------

QStringList FileLines(const QString& path)
{
    QFile file(path);
    // A missing file gives a marker line, so it cannot be mistaken for an empty file, which gives
    // a single empty string.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    // Text that ends with a line end leaves an empty last element: "a\nb\n" gives three entries.
    return QString::fromUtf8(file.readAll()).split('\n');
}

TEST_F(RoutePlanTest, TheRouteFileHoldsTheRoutesPlacesAndTheNextStartPlansIt)
{
    const CMPoint dest = Between("T10", "T20");
    auto pView = MakeView(Settings(Start(), 90, true), false);
    pView->SetRPPlace(1, dest.getX() * CM_NAVI_PER_DEGREE, dest.getY() * CM_NAVI_PER_DEGREE, 0, 0);
    Plan(*pView);
    ASSERT_TRUE(pView->GetRouteResult().IsExistRoute());
    // Both places are copied now because the view is gone before they are compared.
    const HMI_POINT start = pView->GetVehiclePlace();
    const HMI_POINT end = pView->GetDestPlace();
    // Destroying the view is what writes the route file.
    pView.reset();

    const QStringList expected = {
        QString::asprintf("%0.7f,%0.7f,0.0000000,90.0,1", start.x, start.y),
        QString::asprintf("%0.7f,%0.7f,0.0000000,361.0,3", end.x, end.y),
        QString(),  // the last line ends with a line end
    };
    EXPECT_EQ(FileLines(RouteFile()), expected);
    // Written through a temporary file that is gone.
    EXPECT_EQ(QDir(QString::fromStdString(m_pWorkDir->Dir().Path())).entryList({"saveroute.log*"}, QDir::Files),
              QStringList{"saveroute.log"});

    // The next start in the same place: the saved start with its heading,
    // the destination, and a plan on the first frame.
    pView = MakeView(Settings(CMPoint(116.2, 39.8), 0, true), false, false);
    // The file holds seven decimals, so a reloaded coordinate can be off by up to half of 1e-7.
    // The match also shows that the saved start was used, not the position in the settings.
    EXPECT_NEAR(pView->GetVehiclePlace().x, start.x, 1e-7);
    EXPECT_NEAR(pView->GetVehiclePlace().y, start.y, 1e-7);
    EXPECT_EQ(pView->GetVehiclePlace().heading, 90);
    EXPECT_NEAR(pView->GetDestPlace().x, end.x, 1e-7);
    // MakeView was told not to show the view, so the plan is still waiting here. Showing it draws
    // the first frame, which runs the plan.
    EXPECT_TRUE(pView->IsRePlanPending());
    // Connected before the view is shown, since the plan's status is posted while ShowCanvas runs.
    QSignalSpy status(pView.get(), &QNaviWidget::PostRoutePlanStatus);
    {
        testsupport::OutputCapture quiet;
        ASSERT_TRUE(mapviewtest::ShowCanvas(*pView, 800, 600));
    }
    EXPECT_FALSE(pView->IsRePlanPending());
    EXPECT_TRUE(pView->GetPlanButton()->isVisible());
    EXPECT_TRUE(pView->GetRouteResult().IsExistRoute());
    ASSERT_GE(status.count(), 1);
    EXPECT_EQ(status[0][0].toInt(), 1);
}

TEST_F(RoutePlanTest, NoRouteAtCloseLeavesAnEmptyFileThatPlansNothing)
{
    auto pView = MakeView(Settings(Start(), 90, true), false);
    pView.reset();
    // One empty string means that the file exists and holds nothing; a file that was never written
    // would give the marker line of FileLines.
    const QStringList empty = {QString()};
    EXPECT_EQ(FileLines(RouteFile()), empty);
    // Reopened in the same directory and shown at once, so a plan left waiting would already have
    // run by the checks below.
    pView = MakeView(Settings(Start(), 90, true), true, false);
    EXPECT_FALSE(pView->IsRePlanPending());
    EXPECT_FALSE(pView->GetRouteResult().IsExistRoute());
    EXPECT_FALSE(pView->GetPlanButton()->isVisible());
}

TEST_F(RoutePlanTest, LoadingKeepsEightWayPointsAndSkipsBadLines)
{
    std::string strFile = "116.3000000,39.9000000,0.0000000,45.0,1\n";
    // Ten waypoints with longitudes 116.30 to 116.39, two more than the view keeps. The first
    // eight stay, so the last one kept is 116.37.
    for (int i = 0; i < 10; ++i)
        strFile += "116.3" + std::to_string(i) + ",39.91,0,361.0,2\n";
    strFile += "116.31,39.92,0\n";       // fewer than five fields: skipped
    strFile += "east,39.93,0,361.0,3\n";  // no number: longitude 0
    m_pWorkDir = std::make_unique<mapviewtest::ViewWorkDir>(Settings(Start(), 90, true));
    // Written before the view is made, because the view takes its places from the file while it is
    // being set up. The empty settings passed to MakeView have no effect, as the directory already
    // exists.
    m_pWorkDir->Dir().WriteFile("saveroute.log", strFile);
    auto pView = MakeView(std::string(), false, false);
    EXPECT_DOUBLE_EQ(pView->GetVehiclePlace().x, 116.3);
    EXPECT_DOUBLE_EQ(pView->GetVehiclePlace().heading, 45.0);
    ASSERT_EQ(pView->GetWayPoints().count, 8);
    ASSERT_EQ(pView->GetWayPoints().points.size(), 8u);
    EXPECT_DOUBLE_EQ(pView->GetWayPoints().points[7].x, 116.37);
    // A line whose number cannot be read still counts as a place, with 0 for that field; only a
    // line with too few fields is dropped.
    EXPECT_EQ(pView->GetDestPlace().x, 0.0);
    EXPECT_DOUBLE_EQ(pView->GetDestPlace().y, 39.93);
    EXPECT_FALSE(pView->IsRePlanPending());  // a destination at longitude 0 is not valid
}

// ---- A planned route on screen ------------------------------------------------

TEST_F(RoutePlanTest, ARoutePlannedThroughTheMenuIsDrawnWithItsMarkers)
{
    const CMPoint dest = Between("T10", "T20");
    auto pView = MakeView(Settings(Start(), 90, false), true);
    Frame(*pView);
    // The destination through the menu, at its place on screen.
    const QPoint3D at = pView->WorldToScreen(dest.getX() * CM_NAVI_PER_DEGREE, dest.getY() * CM_NAVI_PER_DEGREE);
    ModalAnswerer answerer;
    answerer.Pick(U("设为终点"));
    // WorldToScreen counts y from the bottom edge and mouse events count it from the top, so in a
    // view 600 pixels high the click goes to 600 - y.
    mapviewtest::SendMouse(*pView, QEvent::MouseButtonRelease, Qt::RightButton, QPointF(at.x, 600 - at.y));
    ASSERT_TRUE(pView->isRoutePlanReady());
    // Allows two pixels of error. The scale is in pixels per navi unit, so at 0.012 two pixels are
    // about 167 units, which the second division turns into degrees.
    EXPECT_NEAR(pView->GetDestPlace().x, dest.getX(), 2 / pView->GetScale() / CM_NAVI_PER_DEGREE);
    // The window shows the plan button once a destination exists; a click
    // on it plans.
    pView->enableRoutePlan(pView->isRoutePlanReady());
    {
        testsupport::OutputCapture quiet;
        // The button needs press and release at the same spot, whereas the menu above opened on
        // the release alone. The height 494 is counted from the bottom, like the other screen
        // places.
        mapviewtest::SendMouse(*pView, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(774, 600 - 494));
        mapviewtest::SendMouse(*pView, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(774, 600 - 494));
    }
    EXPECT_TRUE(answerer.boxes.empty());
    const RC_ROUT_CALCULATION_RESULT& route = pView->GetRouteResult();
    ASSERT_TRUE(route.IsExistRoute());
    const QImage image = Frame(*pView);

    // The route colour along the streets between the places, and none on
    // the street beyond the destination: the route is cut there.
    const auto onScreen = [&](const CMPoint& place) {
        return pView->WorldToScreen(place.getX() * CM_NAVI_PER_DEGREE, place.getY() * CM_NAVI_PER_DEGREE);
    };
    // The start is at 0.5 of T00-T10 and the destination at 0.5 of T10-T20, so these three places
    // lie on the route: before the node, at it and after it.
    for (const CMPoint& on : {Between("T00", "T10", 0.75), DemoNodePoint("T10"), Between("T10", "T20", 0.25)})
    {
        const QPoint3D p = onScreen(on);
        EXPECT_TRUE(ColourNear(image, p.x, p.y, ROUTE_COLOUR)) << p.x << ", " << p.y;
    }
    const QPoint3D beyond = onScreen(Between("T10", "T20", 0.7));
    EXPECT_FALSE(ColourNear(image, beyond.x, beyond.y, ROUTE_COLOUR)) << beyond.x;
    // The pins stand on their places: their heads are drawn above them.
    for (const auto& pin : {std::make_pair(Start(), START_PIN), std::make_pair(dest, DEST_PIN)})
    {
        const QPoint3D p =
            pView->WorldToScreen(pin.first.getX() * CM_NAVI_PER_DEGREE, pin.first.getY() * CM_NAVI_PER_DEGREE);
        // Screen y counts upwards, so + 46 is above the place and - 20 below it.
        EXPECT_TRUE(ColourNear(image, p.x, p.y + 46, pin.second)) << p.x << ", " << p.y;
        EXPECT_FALSE(ColourNear(image, p.x, p.y - 20, pin.second, 1)) << "below the place";
    }
    // The route information, last line lowest, with the drive text, once
    // the debug layers ask for it. Each line fits the 800 pixels whole; the
    // lowest, a place's key and point, would run into the drive text at the
    // bottom right, so the lines start one row higher.
    pView->PostAuxiliaryDebugInfoStatus(true);
    QSignalSpy detailed(pView.get(), &QNaviWidget::PostShowRouteDetailed);
    pView->PostShowRouteDebugStatus(true);
    ASSERT_EQ(detailed.count(), 1);
    pView->HandleDriveLengthUpdate(150, 250);
    Frame(*pView);
    const QStringList& info = pView->GetRouteInfo();
    std::vector<std::tuple<QString, double, double>> texts;
    // Other texts may be on screen too, so only those in the two colours of the route information
    // and the drive text are kept, in drawing order.
    for (const QNaviWidget::ScreenText& t : pView->GetScreenTexts())
    {
        if (t.colour == QColor(255, 0, 0) || t.colour == QColor(0, 135, 80))
            texts.emplace_back(t.text, t.x, t.y);
    }
    // One more than the information lines, for the drive text, which comes last.
    ASSERT_EQ(texts.size(), static_cast<size_t>(info.size()) + 1);
    // Runs from the bottom up: with four lines, i = 0 is info[3] at height 50 and i = 3 is info[0]
    // at height 140.
    for (int i = 0; i < info.size(); ++i)
        EXPECT_EQ(texts[i], std::make_tuple(info[info.size() - 1 - i], 10.0, 50.0 + 30 * i)) << i;
    EXPECT_EQ(texts.back(), std::make_tuple(pView->GetDriveText(), 800.0 - 205, 20.0));
    pView->PostAuxiliaryDebugInfoStatus(false);

    // With the live position input on, the start pin is left out.
    MM_SetPositionModel(true);
    // Grabbed while live positions are on; the model is switched back before the checks, which
    // need only the image. The destination pin must still be there.
    const QImage live = Frame(*pView);
    MM_SetPositionModel(false);
    const QPoint3D s = onScreen(Start());
    const QPoint3D d = onScreen(dest);
    EXPECT_FALSE(ColourNear(live, s.x, s.y + 46, START_PIN));
    EXPECT_TRUE(ColourNear(live, d.x, d.y + 46, DEST_PIN));
}

TEST_F(RoutePlanTest, AtLevelTwelveTheRouteIsHeadToTailSegmentsAtThirteenTheCutShapes)
{
    const CMPoint dest = Between("T10", "T20");
    auto pView = MakeView(Settings(Start(), 90, false), true);
    pView->SetRPPlace(1, dest.getX() * CM_NAVI_PER_DEGREE, dest.getY() * CM_NAVI_PER_DEGREE, 0, 0);
    Plan(*pView);
    ASSERT_TRUE(pView->GetRouteResult().IsExistRoute());
    // The same route with every head and tail 0.002 degree north of the
    // street, published to the display.
    constexpr double NORTH = 0.002;
    // Works on a clone, so the view's own route keeps its heads and tails. The shift moves only
    // these two points of each link and leaves the link keys alone, which separates the two ways
    // of drawing.
    RC_ROUT_CALCULATION_RESULT* pShifted = pView->GetRouteResult().clone();
    for (RCResult* pLeg : pShifted->m_vecResult)
    {
        for (RCResultLink* pLink : pLeg->m_vecLink)
        {
            pLink->m_stHead = CMPoint(pLink->m_stHead.getX(), pLink->m_stHead.getY() + NORTH);
            pLink->m_stTail = CMPoint(pLink->m_stTail.getX(), pLink->m_stTail.getY() + NORTH);
        }
    }
    // Published to the display module, which is where the drawing gets its route. The clone
    // belongs to the test and is released by hand afterwards.
    MD_SetRCResult(*pShifted);
    pShifted->clear();
    delete pShifted;

    const CMPoint street = Between("T00", "T10", 0.75);
    // 0.002 degree is about 220 m, far enough from the street for the two places not to be
    // confused.
    const CMPoint shifted(street.getX(), street.getY() + NORTH);
    const auto routeAt = [&](const QImage& image, const CMPoint& place) {
        const QPoint3D p = pView->WorldToScreen(place.getX() * CM_NAVI_PER_DEGREE, place.getY() * CM_NAVI_PER_DEGREE);
        return ColourNear(image, p.x, p.y, ROUTE_COLOUR);
    };
    QImage image = Frame(*pView);  // level 13
    // At level 13 the line follows the street's own geometry, so the shifted ends do not show.
    EXPECT_TRUE(routeAt(image, street));
    EXPECT_FALSE(routeAt(image, shifted));
    pView->SetMapLevel(12);
    image = Frame(*pView);
    // At level 12 the line joins each head to its tail, so the whole route moves north with them
    // and the street stays free.
    EXPECT_TRUE(routeAt(image, shifted));
    EXPECT_FALSE(routeAt(image, street));
}

TEST_F(RoutePlanTest, AtLaneLevelTheRouteIsABandOverItsLanes)
{
    const CMPoint dest = Between("T10", "T20");
    auto pView = MakeView(Settings(Start(), 90, false), true);
    pView->SetRPPlace(1, dest.getX() * CM_NAVI_PER_DEGREE, dest.getY() * CM_NAVI_PER_DEGREE, 0, 0);
    Plan(*pView);
    const RC_ROUT_CALCULATION_RESULT& route = pView->GetRouteResult();
    ASSERT_TRUE(route.IsExistRoute());
    // A lane of the route's first link that lies between the places.
    const RCResultLink* pFirst = route.m_vecResult[0]->m_vecLink[0];
    ASSERT_FALSE(pFirst->m_vecLaneGroup.empty());
    ASSERT_FALSE(pFirst->m_vecLaneGroup.back().m_vecLaneInfo.empty());
    // Taken from the last lane group of the first link: the start is in the middle of that street,
    // so the last group is the one ahead of it. The key is copied, to be looked up in the scene
    // later.
    const ME_LANE_LINK_KEY lane = pFirst->m_vecLaneGroup.back().m_vecLaneInfo[0].m_stKey;
    const CMPoint on = Between("T00", "T10", 0.8);
    pView->SetCenter(on.getX() * CM_NAVI_PER_DEGREE, on.getY() * CM_NAVI_PER_DEGREE, 0);
    pView->SetScale(0.2);
    pView->SetHDLevel(true);
    pView->SetRedrawNeeded(true);
    // A frame is drawn at lane level first, so that the scene has moved to the new centre and
    // detail before it is asked for the lane.
    Frame(*pView);
    const MELaneLink* pLane = pView->GetScene()->FindLaneLink(lane);
    ASSERT_NE(pLane, nullptr);
    const CMLine& centre = pLane->GetCenterLine();
    ASSERT_GE(centre.getNumPoints(), 2);
    // The centre line's point nearest the view centre lies on the band.
    CMPoint foot;
    // The centre of the view lies on the street's line, which need not be inside the lane, so it
    // is projected onto the lane's centre line to get a point that the band must cover.
    centre.Project(on, foot);
    const QImage image = Frame(*pView);
    const QPoint3D p = pView->WorldToScreen(foot.getX() * CM_NAVI_PER_DEGREE, foot.getY() * CM_NAVI_PER_DEGREE);
    EXPECT_TRUE(ColourNear(image, p.x, p.y, ROUTE_COLOUR, 4)) << p.x << ", " << p.y;
}

}  // namespace
