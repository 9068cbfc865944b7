// The main window and its navigation page over the real engine on the demo
// map, and the order of the program's shut-down.
#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/AppEntry.h"
#include "App/LinkInfo/QLinkInfoDebugWidget.h"
#include "App/MainWindow.h"
#include "App/Position/QPositonWidget.h"
#include "App/PropertyTree/QtProperty.h"
#include "App/PropertyTree/QtTreePropertyBrowser.h"
#include "App/QNaviWindow.h"
#include "App/QPageNavigator.h"
#include "App/RouteDebug/QRouteDebugWidget.h"
#include "Common/CMPoint.h"
#include "MapMatching/MMInterface.h"
#include "MapView/QEventManage.h"
#include "MapView/QGlControl.h"
#include "MapView/QHeadWidget.h"
#include "MapView/QNaviWidget.h"
#include "RouteCalculation/RCInterface.h"
#include "Simulation/QSimuToolBar.h"
#include "tests/App/AppEngine.h"
#include "tests/support/DemoPlaces.h"
#include "tests/support/OutputCapture.h"

namespace {

// Suite: the engine runs for all tests.
class MainWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pWork = new apptest::ProgramWorkDir;
        testsupport::OutputCapture quiet;
        ME_Initialize();
    }
    static void TearDownTestSuite()
    {
        {
            testsupport::OutputCapture quiet;
            ME_Destroy();
        }
        delete s_pWork;
        s_pWork = nullptr;
    }
    std::unique_ptr<MainWindow> MakeWindow()
    {
        testsupport::OutputCapture quiet;
        return std::make_unique<MainWindow>(nullptr);
    }

    static inline apptest::ProgramWorkDir* s_pWork = nullptr;
};

TEST_F(MainWindowTest, StartsWithOneIconAndTheMapPageWhereOnlyTheMapWindowIsShown)
{
    auto pWindow = MakeWindow();
    ASSERT_EQ(pWindow->GetIconStrip()->count(), 1);
    EXPECT_TRUE(pWindow->GetIconStrip()->item(0)->text().isEmpty());
    EXPECT_FALSE(pWindow->GetIconStrip()->item(0)->icon().isNull());
    EXPECT_EQ(pWindow->GetIconStrip()->maximumHeight(), 72);
    ASSERT_EQ(pWindow->GetPageStack()->count(), 1);
    QPageNavigator* pPage = pWindow->GetNavigator();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pWindow->GetPageStack()->currentWidget(), pPage);

    ASSERT_EQ(pPage->GetTitleList()->count(), 1);
    EXPECT_EQ(pPage->GetTitleList()->item(0)->text(), QString::fromUtf8("地图"));
    QSplitter* pSplitter = pPage->GetSplitter();
    ASSERT_EQ(pSplitter->count(), 4);
    const QWidget* order[] = {pPage->GetPositionPanel(), pPage->GetLinkPanel(), pPage->GetRoutePanel(),
                              pPage->GetNaviWindow()};
    const int stretch[] = {1, 1, 1, 2};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(pSplitter->widget(i), order[i]) << i;
        EXPECT_EQ(pSplitter->widget(i)->sizePolicy().horizontalStretch(), stretch[i]) << i;
        EXPECT_EQ(pSplitter->widget(i)->isHidden(), i != 3) << i;
    }
}

TEST_F(MainWindowTest, EachPanelSlotShowsAndHidesExactlyItsPanel)
{
    auto pWindow = MakeWindow();
    QPageNavigator* pPage = pWindow->GetNavigator();
    struct Case
    {
        void (QPageNavigator::*slot)(bool);
        QWidget* pPanel;
    };
    const Case cases[] = {
        {&QPageNavigator::HandleUseDebugInfo, pPage->GetPositionPanel()},
        {&QPageNavigator::HandleUseLinkDebugInfo, pPage->GetLinkPanel()},
        {&QPageNavigator::HandleUseRouteDebugInfo, pPage->GetRoutePanel()},
    };
    const QWidget* panels[] = {pPage->GetPositionPanel(), pPage->GetLinkPanel(), pPage->GetRoutePanel()};
    for (const Case& c : cases)
    {
        for (bool bShow : {true, true, false, false})
        {
            (pPage->*c.slot)(bShow);
            for (const QWidget* p : panels)
                EXPECT_EQ(p->isHidden(), p == c.pPanel ? !bShow : true);
            EXPECT_FALSE(pPage->GetNaviWindow()->isHidden());
        }
    }
}

TEST_F(MainWindowTest, UnderTheVersionSwitchTheWindowHasNoPageAndReleaseDoesNothing)
{
    const std::string strSettings = testsupport::ReadFileText("config/hmiconfig.ini");
    std::string strTest = strSettings;
    strTest.replace(strTest.find("Test=false"), 10, "Test=true");
    s_pWork->Dir().WriteFile("config/hmiconfig.ini", strTest);
    auto pWindow = MakeWindow();
    s_pWork->Dir().WriteFile("config/hmiconfig.ini", strSettings);

    EXPECT_EQ(pWindow->GetIconStrip()->count(), 0);
    EXPECT_EQ(pWindow->GetPageStack()->count(), 0);
    EXPECT_EQ(pWindow->GetNavigator(), nullptr);
    pWindow->Release();
}

// ---- The map window ----

QString Label(int i)
{
    return QString::fromUtf8(QNaviWindow::LAYER_LABELS[i]);
}

TEST_F(MainWindowTest, TheDebugMenuHoldsTheNineLayersOffAndEachTriggerTwiceRestoresIt)
{
    auto pWindow = MakeWindow();
    QNaviWindow* pMap = pWindow->GetNavigator()->GetNaviWindow();
    const QList<QAction*> actions = pMap->GetDebugMenu()->actions();
    ASSERT_GE(actions.size(), QNaviWindow::LAYER_COUNT);
    for (int i = 0; i < QNaviWindow::LAYER_COUNT; ++i)
    {
        EXPECT_EQ(actions[i]->text(), Label(i));
        EXPECT_TRUE(actions[i]->isCheckable());
        EXPECT_FALSE(actions[i]->isChecked());
        for (bool bOn : {true, false})
        {
            actions[i]->trigger();
            EXPECT_EQ(pMap->GetLayerFlag(i), bOn) << i;
            EXPECT_EQ(actions[i]->isChecked(), bOn) << i;
        }
    }
    // A text that is no layer's changes nothing.
    QAction other("Tile ", nullptr);
    pMap->HandleAuxiliaryMenu(&other);
    for (int i = 0; i < QNaviWindow::LAYER_COUNT; ++i)
        EXPECT_FALSE(pMap->GetLayerFlag(i));
}

TEST_F(MainWindowTest, LinkInfoAndRouteDebugSwitchedOffHideTheirPanelAndTheMenuShowsThem)
{
    auto pWindow = MakeWindow();
    QPageNavigator* pPage = pWindow->GetNavigator();
    QNaviWindow* pMap = pPage->GetNaviWindow();
    QSignalSpy linkPick(QEventManage::GetInstance(), &QEventManage::PostShowLinkAtrribute);
    QSignalSpy routeShown(QEventManage::GetInstance(), &QEventManage::PostShowRouteDetailed);
    struct Case
    {
        int iLayer;
        const char* pszShowText;
        QWidget* pPanel;
    };
    const Case cases[] = {
        {4, QNaviWindow::SHOW_LINK_PANEL_TEXT, pPage->GetLinkPanel()},
        {6, QNaviWindow::SHOW_ROUTE_PANEL_TEXT, pPage->GetRoutePanel()},
    };
    for (const Case& c : cases)
    {
        QAction* pShow = nullptr;
        for (QAction* pAction : pMap->GetDebugMenu()->actions())
            if (pAction->text() == QString::fromUtf8(c.pszShowText))
                pShow = pAction;
        ASSERT_NE(pShow, nullptr) << c.pszShowText;
        pShow->trigger();
        EXPECT_FALSE(c.pPanel->isHidden());
        pMap->GetLayerAction(c.iLayer)->trigger();  // on: the panel stays
        EXPECT_FALSE(c.pPanel->isHidden());
        pMap->GetLayerAction(c.iLayer)->trigger();  // off: the panel goes
        EXPECT_TRUE(c.pPanel->isHidden());
    }
    // Link Info off clears the link panel's pick; the route layer tells the
    // route panel each state.
    ASSERT_EQ(linkPick.count(), 1);
    EXPECT_EQ(linkPick[0], (QList<QVariant>{0.0, 0.0, QVariant::fromValue<short>(13)}));
    ASSERT_EQ(routeShown.count(), 2);
    EXPECT_EQ(routeShown[0][0].toBool(), true);
    EXPECT_EQ(routeShown[1][0].toBool(), false);
}

// The route result panel is wired to the bus: the route layer switched on
// shows the held route, and the map view's report of a new route rebuilds it.
TEST_F(MainWindowTest, TheRouteLayerAndEachReportedRouteFillTheRoutePanel)
{
    auto pWindow = MakeWindow();
    QPageNavigator* pPage = pWindow->GetNavigator();
    QNaviWindow* pMap = pPage->GetNaviWindow();
    QtTreePropertyBrowser* pTree = pPage->GetRoutePanel()->GetPropertyBrowser();
    const auto plan = [](const char* szFrom, const char* szTo) {
        std::vector<RCPlace> places = {
            testsupport::RoutePlace(RC_PLACE_START, testsupport::DemoPointBetween(szFrom, szTo, 0.2), 90),
            testsupport::RoutePlace(RC_PLACE_DEST, testsupport::DemoPointBetween(szFrom, szTo, 0.8), 361)};
        testsupport::OutputCapture quiet;
        return RC_PlanRoute(places, RCCond());
    };
    ASSERT_EQ(plan("T00", "T10"), 1);
    pMap->GetNaviWidget()->UpdateRPResult();  // the map view takes the route first
    EXPECT_EQ(pTree->topLevelItems().size(), 0) << "layer off";

    {
        testsupport::OutputCapture quiet;
        pMap->GetLayerAction(6)->trigger();
    }
    ASSERT_EQ(pTree->topLevelItems().size(), 1);
    EXPECT_EQ(pTree->topLevelItems()[0]->property()->propertyName(), "Section  1");

    ASSERT_EQ(plan("T01", "T11"), 1);
    {
        testsupport::OutputCapture quiet;
        pMap->GetNaviWidget()->UpdateRPResult();
    }
    ASSERT_EQ(pTree->topLevelItems().size(), 1);
    // The base rows show the new route's start.
    const CMPoint start = testsupport::DemoPointBetween("T01", "T11", 0.2);
    const QtBrowserItem* pBase = pTree->topLevelItems()[0]->children().value(0);
    ASSERT_NE(pBase, nullptr);
    ASSERT_GE(pBase->property()->subProperties().size(), 2);
    EXPECT_EQ(pBase->property()->subProperties()[1]->valueText(),
              QString::asprintf("%.07f,%.07f", start.getX(), start.getY()));

    {
        testsupport::OutputCapture quiet;
        pMap->GetLayerAction(6)->trigger();
        RC_DeleteRoute();
    }
    EXPECT_EQ(pTree->topLevelItems().size(), 0);
}

TEST_F(MainWindowTest, HeadingConfirmationPassesTheHeadingViewsPlaceOnlyOnConfirm)
{
    auto pWindow = MakeWindow();
    QNaviWindow* pMap = pWindow->GetNavigator()->GetNaviWindow();
    QSignalSpy places(QEventManage::GetInstance(), &QEventManage::PostRPPlace);
    const double x = 116.312 * CM_NAVI_PER_DEGREE;
    const double y = 39.911 * CM_NAVI_PER_DEGREE;
    const std::string strBefore = testsupport::ReadFileText("config/hmiconfig.ini");

    emit pMap->GetNaviWidget()->PostHeadingAdjust(x, y);
    EXPECT_EQ(pMap->GetViewStack()->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(pMap->GetHeadWidget()->GetScale(), 0.03);
    EXPECT_DOUBLE_EQ(pMap->GetHeadWidget()->GetCenter().x, x);
    EXPECT_DOUBLE_EQ(pMap->GetHeadWidget()->GetCenter().y, y);

    pMap->GetHeadWidget()->HandleHeadingCancel();
    EXPECT_EQ(pMap->GetViewStack()->currentIndex(), 0);
    EXPECT_EQ(places.count(), 0);
    EXPECT_EQ(testsupport::ReadFileText("config/hmiconfig.ini"), strBefore);

    emit pMap->GetNaviWidget()->PostHeadingAdjust(x, y);
    {
        testsupport::OutputCapture quiet;
        pMap->GetHeadWidget()->HandleHeadingConfirm();
    }
    EXPECT_EQ(pMap->GetViewStack()->currentIndex(), 0);
    ASSERT_EQ(places.count(), 1);
    EXPECT_EQ(places[0][0].toInt(), 0);
    EXPECT_DOUBLE_EQ(places[0][1].toDouble(), x);
    EXPECT_DOUBLE_EQ(places[0][2].toDouble(), y);
    EXPECT_NE(testsupport::ReadFileText("config/hmiconfig.ini").find("Lon=" + std::to_string(static_cast<int>(x))),
              std::string::npos);
    s_pWork->Dir().WriteFile("config/hmiconfig.ini", strBefore);
}

TEST_F(MainWindowTest, CloseGpsSwitchesLivePositionsAndUncheckingAnnouncesTheRouteCleared)
{
    auto pWindow = MakeWindow();
    QNaviWindow* pMap = pWindow->GetNavigator()->GetNaviWindow();
    QSignalSpy status(QEventManage::GetInstance(), &QEventManage::PostRoutePlanStatus);
    MM_SetPositionModel(true);
    pMap->GetGpsCheckBox()->click();
    EXPECT_FALSE(MM_GetPositionModel());
    EXPECT_EQ(status.count(), 0);
    pMap->GetGpsCheckBox()->click();
    EXPECT_TRUE(MM_GetPositionModel());
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].toInt(), 2);
    MM_SetPositionModel(false);
}

TEST_F(MainWindowTest, PositionBoxShowsAndHidesThePositionPanel)
{
    auto pWindow = MakeWindow();
    QPageNavigator* pPage = pWindow->GetNavigator();
    QCheckBox* pBox = pPage->GetNaviWindow()->GetPositionCheckBox();
    EXPECT_FALSE(pBox->isChecked());
    for (bool bShown : {true, false, true})
    {
        pBox->click();
        EXPECT_EQ(pPage->GetPositionPanel()->isHidden(), !bShown);
    }
}

// The position panel's points reach the map view over the bus: the view
// copies the table's list whole on every change.
TEST_F(MainWindowTest, PointsAddedInThePositionPanelReachTheMapViewsList)
{
    auto pWindow = MakeWindow();
    QPageNavigator* pPage = pWindow->GetNavigator();
    QNaviWidget* pView = pPage->GetNaviWindow()->GetNaviWidget();
    EXPECT_TRUE(pView->GetCoordItems().isEmpty());
    pPage->GetPositionPanel()->AppendItem(429465600, 147456000);
    pPage->GetPositionPanel()->AppendItem(427622400, 147456000);
    ASSERT_EQ(pView->GetCoordItems().size(), 2);
    EXPECT_EQ(pView->GetCoordItems()[1].coord.longitude, 427622400);
    EXPECT_EQ(pView->GetCoordItems()[1].coord.latitude, 147456000);
    EXPECT_TRUE(pView->GetCoordItems()[1].shown);
    // An address that is not a coordinate table changes nothing.
    QObject other;
    pView->HandleCoordListUpdate(&other);
    pView->HandleCoordListUpdate(nullptr);
    EXPECT_EQ(pView->GetCoordItems().size(), 2);
}

TEST_F(MainWindowTest, AMapViewPickFillsTheLinkPanelWhichNamesTheLinkBack)
{
    auto pWindow = MakeWindow();
    QPageNavigator* pPage = pWindow->GetNavigator();
    QNaviWidget* pView = pPage->GetNaviWindow()->GetNaviWidget();
    QtTreePropertyBrowser* pTree = pPage->GetLinkPanel()->GetPropertyBrowser();
    QSignalSpy detailed(QEventManage::GetInstance(), &QEventManage::PostShowLinkDetailed);
    const CMPoint street = testsupport::DemoPointBetween("T00", "T10");
    {
        testsupport::OutputCapture quiet;
        emit pView->PostShowLinkAtrribute(street.getX() * 3686400.0, street.getY() * 3686400.0, 13);
    }
    EXPECT_EQ(pTree->topLevelItems().size(), 13);
    ASSERT_EQ(detailed.count(), 1);
    EXPECT_NE(detailed[0][0].toInt(), 0);
    // Switching the pick mode off empties the panel.
    pView->PostShowLinkInfoStatus(false);
    EXPECT_TRUE(pTree->topLevelItems().isEmpty());
    pWindow->Release();
}

TEST_F(MainWindowTest, ShownTheMapViewDrawsTheDemoTownAndThePlanButtonFollowsThePlaces)
{
    auto pWindow = MakeWindow();
    pWindow->resize(app::WINDOW_WIDTH, app::WINDOW_HEIGHT);
    {
        testsupport::OutputCapture quiet;
        pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow.get()));
        QTest::qWait(300);
    }
    QNaviWindow* pMap = pWindow->GetNavigator()->GetNaviWindow();
    QNaviWidget* pView = pMap->GetNaviWidget();

    // Roads: pixels that are neither the background nor white.
    QImage frame;
    {
        testsupport::OutputCapture quiet;
        frame = pView->grabFramebuffer();
    }
    int nRoad = 0;
    for (int y = 0; y < frame.height(); y += 2)
        for (int x = 0; x < frame.width(); x += 2)
            if (frame.pixelColor(x, y) != pView->GetBackGroundColor())
                ++nRoad;
    EXPECT_GT(nRoad, 200);

    // The plan button: kind -1 hides it; another kind shows it only once a
    // destination is set, and otherwise leaves it.
    QGlButton* pPlan = pView->GetPlanButton();
    ASSERT_NE(pPlan, nullptr);
    ASSERT_FALSE(pView->isRoutePlanReady());
    pView->enableRoutePlan(true);
    pMap->HandleRPPlace(1, 0, 0, 0, 0, 13);
    EXPECT_TRUE(pPlan->isVisible());
    pMap->HandleRPPlace(-1, 0, 0, 0, 0, 0);
    EXPECT_FALSE(pPlan->isVisible());
    pMap->HandleRPPlace(1, 0, 0, 0, 0, 13);
    EXPECT_FALSE(pPlan->isVisible());

    pWindow->Release();
    EXPECT_EQ(pMap->GetSimuToolBar(), nullptr);
    pWindow->Release();
}

// ---- The entry ----

TEST(EntryTest, AnExceptionEscapingStartUpIsOneLineOnStandardErrorAndStatusOne)
{
    struct Case
    {
        std::function<int()> body;
        int iStatus;
        const char* pszError;
    };
    const Case cases[] = {
        {[]() -> int { throw std::runtime_error("config/mmconfig.ini cannot be opened"); }, 1,
         "TAVRIN_SDK: stopped: config/mmconfig.ini cannot be opened\n"},
        {[]() -> int { throw 42; }, 1, "TAVRIN_SDK: stopped by an unknown error\n"},
        {[] { return 0; }, 0, ""},
    };
    for (const Case& c : cases)
    {
        testsupport::OutputCapture error(testsupport::OutputCapture::STDERR);
        const int iStatus = app::RunGuarded(c.body);
        EXPECT_EQ(error.Stop(), c.pszError);
        EXPECT_EQ(iStatus, c.iStatus);
    }
}

TEST(EntryTest, TheTitleCarriesTheVersion)
{
    EXPECT_EQ(app::WindowTitle(), QString("TAVRIN_SDK(V1.0.0527_NDS2.5.3.1.1)"));
}

// The shut-down order, recorded: the window's Release (seen as the
// simulation toolbar going), ME_Destroy with the module calls it makes, then
// the logging shut-down; destroying the window afterwards calls no engine
// module.
std::vector<std::string> g_vecEvents;

MEModuleCalls RecordingModuleCalls(const MEModuleCalls& real)
{
    static MEModuleCalls s_real;
    s_real = real;
    MEModuleCalls calls = real;
#define TAVRIN_RECORD(name)                   \
    calls.name = [] {                         \
        g_vecEvents.push_back(#name);         \
        return s_real.name();                 \
    }
    TAVRIN_RECORD(CM_Destroy);
    TAVRIN_RECORD(MD_Destroy);
    TAVRIN_RECORD(HP_Destroy);
    TAVRIN_RECORD(RC_Destroy);
    TAVRIN_RECORD(MPP_Destroy);
    TAVRIN_RECORD(MM_Destroy);
    TAVRIN_RECORD(DM_Destroy);
    TAVRIN_RECORD(MS_Destroy);
    TAVRIN_RECORD(CM_Initialize);
    TAVRIN_RECORD(MM_Initialize);
#undef TAVRIN_RECORD
    return calls;
}

class ShutDownOrderTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(ShutDownOrderTest, ReleaseThenEngineThenLoggingAndNoEngineCallAfterwards)
{
    apptest::ProgramWorkDir work;
    if (GetParam())
    {
        std::string strText = testsupport::ReadFileText("config/hmiconfig.ini");
        strText.replace(strText.find("Test=false"), 10, "Test=true");
        work.Dir().WriteFile("config/hmiconfig.ini", strText);
    }
    const MEModuleCalls calls = RecordingModuleCalls(apptest::ModuleCallsFor(work.Dir().Path()));
    ME_SetModuleCalls(&calls);
    g_vecEvents.clear();
    app::EngineCalls engine = app::DefaultEngineCalls();
    engine.Destroy = [] {
        g_vecEvents.push_back("ME_Destroy");
        return app::DefaultEngineCalls().Destroy();
    };
    // log4cplus stays up for the rest of the test program.
    engine.ShutdownLog = [] { g_vecEvents.push_back("ShutdownLogger"); };

    std::unique_ptr<MainWindow> pWindow;
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(engine.Initialize(), 0);
        pWindow = std::make_unique<MainWindow>(nullptr);
    }
    if (pWindow->GetNavigator() != nullptr)
        QObject::connect(pWindow->GetNavigator()->GetNaviWindow()->GetSimuToolBar(), &QObject::destroyed,
                         [] { g_vecEvents.push_back("Release"); });
    g_vecEvents.clear();
    {
        testsupport::OutputCapture quiet;
        app::ShutDown(*pWindow, engine);
    }
    pWindow.reset();

    std::vector<std::string> expected;
    if (!GetParam())
        expected.push_back("Release");
    for (const char* pszStep : {"ME_Destroy", "CM_Destroy", "MD_Destroy", "HP_Destroy", "RC_Destroy", "MPP_Destroy",
                                "MM_Destroy", "DM_Destroy", "MS_Destroy", "ShutdownLogger"})
        expected.push_back(pszStep);
    EXPECT_EQ(g_vecEvents, expected);
}

INSTANTIATE_TEST_SUITE_P(Pages, ShutDownOrderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "VersionSwitch" : "NavigationPage");
                         });

}  // namespace
