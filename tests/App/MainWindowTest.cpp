// The main window and its navigation page over the real engine on the demo
// map, and the order of the program's shut-down.
#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRect>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/AppEntry.h"
#include "App/LinkInfo/QLinkInfoDebugWidget.h"
#include "App/MainWindow.h"
#include "App/Position/QCoordTable.h"
#include "App/Position/QCoordWidget.h"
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
#include "tests/MapView/ModalAnswerer.h"
#include "tests/support/DemoPlaces.h"
#include "tests/support/OutputCapture.h"

namespace {

// Suite: the engine runs for all tests.
class MainWindowTest : public ::testing::Test
{
protected:
    // The work directory has to exist before ME_Initialize and outlive ME_Destroy, as the tests
    // read and rewrite config/hmiconfig.ini in it while the engine runs. The suite shares this one
    // directory, so a test that changes the settings writes the old text back for the next one.
    static void SetUpTestSuite()
    {
        s_pWork = new apptest::ProgramWorkDir;
        testsupport::OutputCapture quiet;
        ME_Initialize();
    }
    // Reverse order of the set-up: the engine goes while its directory still exists. The inner
    // scope ends the output capture before the directory is deleted.
    static void TearDownTestSuite()
    {
        {
            testsupport::OutputCapture quiet;
            ME_Destroy();
        }
        delete s_pWork;
        s_pWork = nullptr;
    }
    // The window reads the settings while it is constructed, so a test that needs other settings
    // writes the file before this call; changing it afterwards does not alter which pages the
    // window has. Output is captured during construction only, and the caller owns the window,
    // which normally goes at the end of the test.
    std::unique_ptr<MainWindow> MakeWindow()
    {
        testsupport::OutputCapture quiet;
        return std::make_unique<MainWindow>(nullptr);
    }

    // Owned by the suite: made in SetUpTestSuite, deleted in TearDownTestSuite. A raw pointer
    // keeps the directory's lifetime tied to those two calls instead of to the end of the program.
    static inline apptest::ProgramWorkDir* s_pWork = nullptr;
};

// The window is never shown here; the test reads the state that the constructor leaves behind.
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
    // Runs parallel to stretch below: index i names the splitter position, its widget and its
    // factor. Position 3 is the map window, which is why the loop expects every other position to
    // be hidden.
    const QWidget* order[] = {pPage->GetPositionPanel(), pPage->GetLinkPanel(), pPage->GetRoutePanel(),
                              pPage->GetNaviWindow()};
    // With all four widgets open, spare width is shared 1:1:1:2, so the map gets two fifths of it.
    // QSplitter keeps a widget's stretch factor in the widget's size policy, which is where the
    // loop reads it back.
    const int stretch[] = {1, 1, 1, 2};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(pSplitter->widget(i), order[i]) << i;
        EXPECT_EQ(pSplitter->widget(i)->sizePolicy().horizontalStretch(), stretch[i]) << i;
        // isHidden() rather than isVisible(): in a window that was not shown, isVisible() is false
        // for every child, while isHidden() still tells an explicitly hidden panel from one that
        // will appear with its window.
        EXPECT_EQ(pSplitter->widget(i)->isHidden(), i != 3) << i;
    }
}

TEST_F(MainWindowTest, EachPanelSlotShowsAndHidesExactlyItsPanel)
{
    auto pWindow = MakeWindow();
    QPageNavigator* pPage = pWindow->GetNavigator();
    struct Case
    {
        // The slots share one signature, so a pointer to member lets the same loop drive all three
        // panels.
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
        // Each state is sent twice to show that the slot sets the visibility from its argument and
        // does not toggle it. Ending on false leaves the panel hidden, which the next case relies
        // on when it expects the other panels to be hidden.
        for (bool bShow : {true, true, false, false})
        {
            (pPage->*c.slot)(bShow);
            // The panel under test follows bShow; the other two must stay hidden throughout, so a
            // slot wired to the wrong panel fails here twice, once for each panel concerned.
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
    // The 10 is the length of "Test=false". Should the settings not hold that text, find returns
    // npos and replace throws std::out_of_range, so the test stops instead of running on unchanged
    // settings.
    strTest.replace(strTest.find("Test=false"), 10, "Test=true");
    s_pWork->Dir().WriteFile("config/hmiconfig.ini", strTest);
    auto pWindow = MakeWindow();
    // Put back straight after construction and before the first check, so a failing expectation
    // cannot leave the switch on for the tests that follow.
    s_pWork->Dir().WriteFile("config/hmiconfig.ini", strSettings);

    EXPECT_EQ(pWindow->GetIconStrip()->count(), 0);
    EXPECT_EQ(pWindow->GetPageStack()->count(), 0);
    EXPECT_EQ(pWindow->GetNavigator(), nullptr);
    // There is no navigator to release in this state; the call passes by returning normally.
    pWindow->Release();
}

// ---- The map window ----

QString Label(int i)
{
    // The labels are stored as UTF-8 bytes, hence fromUtf8. The index must lie in 0 to LAYER_COUNT
    // - 1, as nothing here checks it.
    return QString::fromUtf8(QNaviWindow::LAYER_LABELS[i]);
}

TEST_F(MainWindowTest, TheDebugMenuHoldsTheNineLayersOffAndEachTriggerTwiceRestoresIt)
{
    auto pWindow = MakeWindow();
    QNaviWindow* pMap = pWindow->GetNavigator()->GetNaviWindow();
    const QList<QAction*> actions = pMap->GetDebugMenu()->actions();
    // At least, not exactly: the same menu also holds the entries that show the link and route
    // panels. The layers must come first and in label order, since the loop uses one index for the
    // action, the label and the flag.
    ASSERT_GE(actions.size(), QNaviWindow::LAYER_COUNT);
    for (int i = 0; i < QNaviWindow::LAYER_COUNT; ++i)
    {
        EXPECT_EQ(actions[i]->text(), Label(i));
        EXPECT_TRUE(actions[i]->isCheckable());
        EXPECT_FALSE(actions[i]->isChecked());
        // Two triggers per layer, on and then off, with the flag and the check mark compared after
        // each. Every layer is therefore off again before the next one is tried.
        for (bool bOn : {true, false})
        {
            actions[i]->trigger();
            EXPECT_EQ(pMap->GetLayerFlag(i), bOn) << i;
            EXPECT_EQ(actions[i]->isChecked(), bOn) << i;
        }
    }
    // A text that is no layer's changes nothing.
    QAction other("Tile ", nullptr);
    // The handler is called directly because this action belongs to no menu. The loop after it
    // finds all flags off, the state the trigger pairs above left.
    pMap->HandleAuxiliaryMenu(&other);
    for (int i = 0; i < QNaviWindow::LAYER_COUNT; ++i)
        EXPECT_FALSE(pMap->GetLayerFlag(i));
}

// For both layers the sequence is: the menu entry shows the panel, layer on leaves it shown, layer
// off hides it. The spies run across both cases, so the counts at the end cover the whole
// sequence.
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
    // The numbers 4 and 6 are layer indexes as used by GetLayerAction: the link information layer
    // and the route debug layer.
    const Case cases[] = {
        {4, QNaviWindow::SHOW_LINK_PANEL_TEXT, pPage->GetLinkPanel()},
        {6, QNaviWindow::SHOW_ROUTE_PANEL_TEXT, pPage->GetRoutePanel()},
    };
    for (const Case& c : cases)
    {
        // Looked up by its text. The pointer stays null when no entry carries that text, and the
        // assertion below stops the test before it is dereferenced.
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
    // One signal from six triggers: neither showing a panel nor switching the layer on sends a
    // pick. The pick sent is longitude 0, latitude 0 on level 13, a point that lies off the map
    // and so shows no link.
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
    // Plans from 20 % to 80 % of the way between two demo nodes straight through the engine,
    // without the map view. The engine then holds the route, and the view learns of it only when
    // the test calls UpdateRPResult. The callers expect 1 on success.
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
        // No new plan is made here: switching the layer on must build the tree from the route that
        // was planned while the layer was off.
        pMap->GetLayerAction(6)->trigger();
    }
    ASSERT_EQ(pTree->topLevelItems().size(), 1);
    EXPECT_EQ(pTree->topLevelItems()[0]->property()->propertyName(), "Section  1");

    ASSERT_EQ(plan("T01", "T11"), 1);
    {
        testsupport::OutputCapture quiet;
        // The layer stays on, so the report alone has to rebuild the tree. One top-level item
        // afterwards means that the old section was replaced and the new one not added to it.
        pMap->GetNaviWidget()->UpdateRPResult();
    }
    ASSERT_EQ(pTree->topLevelItems().size(), 1);
    // The base rows show the new route's start.
    const CMPoint start = testsupport::DemoPointBetween("T01", "T11", 0.2);
    // value(0) yields a null pointer for an empty list where operator[] would be out of range, so
    // a missing child ends in the assertion below.
    const QtBrowserItem* pBase = pTree->topLevelItems()[0]->children().value(0);
    ASSERT_NE(pBase, nullptr);
    ASSERT_GE(pBase->property()->subProperties().size(), 2);
    // The second row holds the start in degrees with seven decimals. The first route began between
    // T00 and T10, so a tree left over from it would show another text here.
    EXPECT_EQ(pBase->property()->subProperties()[1]->valueText(),
              QString::asprintf("%.07f,%.07f", start.getX(), start.getY()));

    {
        testsupport::OutputCapture quiet;
        pMap->GetLayerAction(6)->trigger();
        // The route belongs to the engine, not to the window, and would still be there for the
        // next test of the suite if it were not deleted here.
        RC_DeleteRoute();
    }
    EXPECT_EQ(pTree->topLevelItems().size(), 0);
}

// Runs the heading view twice from the same point: once cancelled, which must leave the bus and
// the settings file untouched, and once confirmed, which must send the place and store it. Stack
// index 0 is the map and index 1 the heading view.
TEST_F(MainWindowTest, HeadingConfirmationPassesTheHeadingViewsPlaceOnlyOnConfirm)
{
    auto pWindow = MakeWindow();
    QNaviWindow* pMap = pWindow->GetNavigator()->GetNaviWindow();
    QSignalSpy places(QEventManage::GetInstance(), &QEventManage::PostRPPlace);
    const double x = 116.312 * CM_NAVI_PER_DEGREE;
    const double y = 39.911 * CM_NAVI_PER_DEGREE;
    const std::string strBefore = testsupport::ReadFileText("config/hmiconfig.ini");

    // Emitting the map view's own signal stands for the user's action there. The window answers by
    // switching the stack and handing scale and centre to the heading view.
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
    // The cast drops the fraction, and find accepts whatever follows the whole number, so the
    // check holds whether or not the file keeps decimals.
    EXPECT_NE(testsupport::ReadFileText("config/hmiconfig.ini").find("Lon=" + std::to_string(static_cast<int>(x))),
              std::string::npos);
    // Confirming has written the new place into the settings shared by the suite; the text read at
    // the start is put back.
    s_pWork->Dir().WriteFile("config/hmiconfig.ini", strBefore);
}

TEST_F(MainWindowTest, CloseGpsSwitchesLivePositionsAndUncheckingAnnouncesTheRouteCleared)
{
    auto pWindow = MakeWindow();
    QNaviWindow* pMap = pWindow->GetNavigator()->GetNaviWindow();
    QSignalSpy status(QEventManage::GetInstance(), &QEventManage::PostRoutePlanStatus);
    // The model is engine-wide state that another test may have left either way, so it is set
    // first. Otherwise the first click could find it off already and prove nothing.
    MM_SetPositionModel(true);
    pMap->GetGpsCheckBox()->click();
    EXPECT_FALSE(MM_GetPositionModel());
    EXPECT_EQ(status.count(), 0);
    pMap->GetGpsCheckBox()->click();
    EXPECT_TRUE(MM_GetPositionModel());
    // The count is still from the spy's start: the first click sent no status, so the single entry
    // belongs to the unchecking, with status 2.
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].toInt(), 2);
    // Leaves live positions off, again because the setting outlives this window.
    MM_SetPositionModel(false);
}

TEST_F(MainWindowTest, PositionBoxShowsAndHidesThePositionPanel)
{
    auto pWindow = MakeWindow();
    QPageNavigator* pPage = pWindow->GetNavigator();
    QCheckBox* pBox = pPage->GetNaviWindow()->GetPositionCheckBox();
    EXPECT_FALSE(pBox->isChecked());
    // One click per entry. The third shows that the panel can be opened again after it was closed.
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
    // The values are map units, 3686400 to a degree: 429465600 is 116.5 degrees and 147456000 is
    // 40 degrees. The second point differs in longitude only, 427622400 being 116.0, so the check
    // of index 1 also proves the order of the list.
    pPage->GetPositionPanel()->AppendItem(429465600, 147456000);
    pPage->GetPositionPanel()->AppendItem(427622400, 147456000);
    ASSERT_EQ(pView->GetCoordItems().size(), 2);
    EXPECT_EQ(pView->GetCoordItems()[1].coord.longitude, 427622400);
    EXPECT_EQ(pView->GetCoordItems()[1].coord.latitude, 147456000);
    EXPECT_TRUE(pView->GetCoordItems()[1].shown);
    // An address that is not a coordinate table changes nothing.
    QObject other;
    // Neither an object of another type nor a null pointer may empty or change the list the view
    // already copied; the size of 2 is checked after both calls.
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
        // Sent from the view's signal and not from the hub, so the link from view to hub to panel
        // is part of what is tested. The point is converted from degrees to map units by the
        // factor 3686400.
        emit pView->PostShowLinkAtrribute(street.getX() * 3686400.0, street.getY() * 3686400.0, 13);
    }
    EXPECT_EQ(pTree->topLevelItems().size(), 13);
    ASSERT_EQ(detailed.count(), 1);
    EXPECT_NE(detailed[0][0].toInt(), 0);
    // Switching the pick mode off empties the panel.
    pView->PostShowLinkInfoStatus(false);
    // The pick mode is switched off at the view, yet the panel empties: this goes over the same
    // path as the pick.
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
        // Runs the event loop for a moment so that pending paint and resize events are handled
        // before the frame is read.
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
    // Every second column of every second row is read, a quarter of the pixels. More than 200 hits
    // therefore stand for some 800 pixels that differ from the background colour.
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
    // The precondition for the sequence below: without it the button could be visible because of
    // an earlier place and not because of enableRoutePlan.
    ASSERT_FALSE(pView->isRoutePlanReady());
    pView->enableRoutePlan(true);
    pMap->HandleRPPlace(1, 0, 0, 0, 0, 13);
    EXPECT_TRUE(pPlan->isVisible());
    pMap->HandleRPPlace(-1, 0, 0, 0, 0, 0);
    EXPECT_FALSE(pPlan->isVisible());
    // The same call showed the button a moment ago and now leaves it hidden, so kind -1 does more
    // than hide: the ready state set by enableRoutePlan(true) does not survive it.
    pMap->HandleRPPlace(1, 0, 0, 0, 0, 13);
    EXPECT_FALSE(pPlan->isVisible());

    pWindow->Release();
    EXPECT_EQ(pMap->GetSimuToolBar(), nullptr);
    // Release may be called again once the toolbar is gone; the second call has to return without
    // touching it.
    pWindow->Release();
}

// The shipped settings start the view in the demo town: at the start scale
// its main street and the junctions along it are on the map, drawn.
TEST_F(MainWindowTest, TheShippedSettingsShowTheTownsStreetsAndJunctionsInTheFirstView)
{
    const std::string strSettings = testsupport::ReadFileText("config/hmiconfig.ini");
    // Takes the settings from the program's own directory in place of the suite's copy. They must
    // be written before MakeWindow, which reads them.
    s_pWork->Dir().WriteFile("config/hmiconfig.ini", testsupport::ReadFileText(TAVRIN_BIN_DIR "/config/hmiconfig.ini"));
    auto pWindow = MakeWindow();
    {
        testsupport::OutputCapture quiet;
        app::ShowMainWindow(*pWindow);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow.get()));
        QTest::qWait(300);
    }
    QNaviWidget* pView = pWindow->GetNavigator()->GetNaviWindow()->GetNaviWidget();
    EXPECT_EQ(pView->GetScale(), 0.02);
    EXPECT_FALSE(pView->IsHDLevel());
    QImage frame;
    {
        testsupport::OutputCapture quiet;
        frame = pView->grabFramebuffer();
    }
    // A road pixel within three pixels of a canvas point (y upwards).
    const auto roadNear = [&](const QPoint3D& p) {
        // Searches a square of 7 by 7 pixels, since a projected point need not fall exactly on a
        // drawn pixel. Canvas y grows upwards and image rows downwards: in a frame 600 high, y =
        // 10 is row 589. The sign of dy does not matter because the range is symmetric.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (frame.pixelColor(static_cast<int>(p.x) + dx, frame.height() - 1 - static_cast<int>(p.y) + dy) !=
                    pView->GetBackGroundColor())
                    return true;
        return false;
    };
    // The margin of 10 pixels is wider than the reach of 3 in roadNear, so the search stays inside
    // the frame: a point at x = 10 reads columns 7 to 13.
    const auto onCanvas = [&](const QPoint3D& p) {
        return p.x >= 10 && p.y >= 10 && p.x < pView->width() - 10 && p.y < pView->height() - 10;
    };
    const auto screen = [&](const CMPoint& p) {
        return pView->WorldToScreen(p.getX() * CM_NAVI_PER_DEGREE, p.getY() * CM_NAVI_PER_DEGREE);
    };
    // Junctions outside the first view are skipped, not failed. The count is checked after the
    // loop, as otherwise a view showing no junction at all would pass.
    int nJunctions = 0;
    for (const char* szNode : {"T00", "T10", "T20", "T30", "T01", "T11", "T21", "T31", "T02", "T12", "T22", "T32"})
    {
        const QPoint3D p = screen(testsupport::DemoNodePoint(szNode));
        if (!onCanvas(p))
            continue;
        ++nJunctions;
        EXPECT_TRUE(roadNear(p)) << szNode << " at " << p.x << ", " << p.y;
    }
    EXPECT_GE(nJunctions, 2);
    // The main street between its two middle junctions.
    for (double k : {0.1, 0.3, 0.5, 0.7, 0.9})
    {
        // Here a point off the canvas is a failure, unlike above: the street between T11 and T21
        // must be in the first view along its length.
        const QPoint3D p = screen(testsupport::DemoPointBetween("T11", "T21", k));
        ASSERT_TRUE(onCanvas(p)) << k;
        EXPECT_TRUE(roadNear(p)) << k << " at " << p.x << ", " << p.y;
    }
    pWindow->Release();
    s_pWork->Dir().WriteFile("config/hmiconfig.ini", strSettings);
}

// ---- The entry ----

TEST(EntryTest, AnExceptionEscapingStartUpIsOneLineOnStandardErrorAndStatusOne)
{
    // Covers the three ways a body can end: a standard exception, whose what() goes into the
    // message, a thrown value of another type, which has no text to show, and a normal return,
    // which keeps its status and writes nothing.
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
        // The capture has to be in place before RunGuarded runs, and Stop() ends it before the
        // results are compared, so a failure message is not swallowed by it.
        testsupport::OutputCapture error(testsupport::OutputCapture::STDERR);
        const int iStatus = app::RunGuarded(c.body);
        EXPECT_EQ(error.Stop(), c.pszError);
        EXPECT_EQ(iStatus, c.iStatus);
    }
}

TEST(EntryTest, TheTitleCarriesTheVersion)
{
    // The expected text is written out in full, so a new version number in the program needs the
    // same change here.
    EXPECT_EQ(app::WindowTitle(), QString("TAVRIN_SDK(V1.0.0527_NDS2.5.3.1.1)"));
}

// The shut-down order, recorded: the window's Release (seen as the
// simulation toolbar going), ME_Destroy with the module calls it makes, then
// the logging shut-down; destroying the window afterwards calls no engine
// module.
std::vector<std::string> g_vecEvents;

// Returns a copy of the call table in which the listed entries note their name and then pass on to
// the real call; other entries stay as they were. The names go into g_vecEvents in the order of
// the calls.
MEModuleCalls RecordingModuleCalls(const MEModuleCalls& real)
{
    // The recording lambdas capture nothing, so they cannot hold the table themselves and reach it
    // through this static. It is assigned separately because a static's initializer runs once,
    // while each test run passes a table for its own directory. Tables returned earlier also
    // forward to the newest one.
    static MEModuleCalls s_real;
    s_real = real;
    MEModuleCalls calls = real;
// The name serves twice: as the text in the event list and as the entry to forward to, so the two
// cannot drift apart.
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
    // The two start calls are recorded as well, so an engine module started again during the
    // shut-down would appear as an extra event and break the comparison.
    TAVRIN_RECORD(CM_Initialize);
    TAVRIN_RECORD(MM_Initialize);
#undef TAVRIN_RECORD
    return calls;
}

// The parameter is the version switch: false runs the window with its navigation page, true
// without any page.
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
    // Notes its name before it calls the default, so ME_Destroy stands ahead of the module calls
    // it makes.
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
    // The toolbar's destroyed signal marks the moment of the window's Release. With the version
    // switch on there is no navigator and no toolbar, and no such event is expected.
    if (pWindow->GetNavigator() != nullptr)
        QObject::connect(pWindow->GetNavigator()->GetNaviWindow()->GetSimuToolBar(), &QObject::destroyed,
                         [] { g_vecEvents.push_back("Release"); });
    // Drops what start-up recorded, among it possibly the two start calls, so the list begins with
    // the shut-down.
    g_vecEvents.clear();
    {
        testsupport::OutputCapture quiet;
        app::ShutDown(*pWindow, engine);
    }
    // The window is destroyed before the lists are compared. An engine call made by its destructor
    // would be appended after ShutdownLogger and fail the test.
    pWindow.reset();

    // Ten steps are common to both runs; the navigation page puts Release before them. The whole
    // list is compared, so order, repeats and extra events count too.
    std::vector<std::string> expected;
    if (!GetParam())
        expected.push_back("Release");
    for (const char* pszStep : {"ME_Destroy", "CM_Destroy", "MD_Destroy", "HP_Destroy", "RC_Destroy", "MPP_Destroy",
                                "MM_Destroy", "DM_Destroy", "MS_Destroy", "ShutdownLogger"})
        expected.push_back(pszStep);
    EXPECT_EQ(g_vecEvents, expected);
}

// The name generator turns the parameter into a readable ending, for example NavigationPage in
// place of an index.
INSTANTIATE_TEST_SUITE_P(Pages, ShutDownOrderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "VersionSwitch" : "NavigationPage");
                         });

}  // namespace

// ---- After arrival ----

namespace {

const QColor ROUTE_BLUE(30, 110, 200);

// A left click on an on-map control, as a user makes it.
void ClickOnMapControl(QNaviWidget& view, const QGlControl& control)
{
    // The control's box has y growing upwards, the mouse position downwards, so the middle height
    // is taken off the view's height: a box from 20 to 60 is clicked 40 pixels above the bottom
    // edge.
    const QBoxF& box = control.box();
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>((box.left + box.right) / 2),
                             view.height() - static_cast<int>((box.bottom + box.top) / 2)));
}

// Whether the route colour lies within four pixels of the canvas points at
// the fractions 0.2 and 0.8 of the straight line from a to b (degrees).
bool RouteDrawnBetween(QNaviWidget& view, const CMPoint& a, const CMPoint& b)
{
    // Both points are searched in one frame, so the route cannot be found at one point before a
    // redraw and at the other after it. The caller must have both points in view, as the search
    // does not check the image bounds.
    QImage image;
    {
        testsupport::OutputCapture quiet;
        image = view.grabFramebuffer();
    }
    for (double k : {0.2, 0.8})
    {
        const QPoint3D p = view.WorldToScreen((a.getX() + k * (b.getX() - a.getX())) * CM_NAVI_PER_DEGREE,
                                              (a.getY() + k * (b.getY() - a.getY())) * CM_NAVI_PER_DEGREE);
        bool bFound = false;
        for (int dy = -4; dy <= 4 && !bFound; ++dy)
            for (int dx = -4; dx <= 4 && !bFound; ++dx)
            {
                const QColor c =
                    image.pixelColor(static_cast<int>(p.x) + dx, image.height() - 1 - static_cast<int>(p.y) + dy);
                // Each channel may differ by up to 29: red 1 to 59, green 81 to 139, blue 171 to
                // 229. Half blended with white the colour is about 142, 182, 227 and fails on red,
                // so a faint edge pixel does not count as the route.
                bFound = std::abs(c.red() - ROUTE_BLUE.red()) < 30 && std::abs(c.green() - ROUTE_BLUE.green()) < 30 &&
                         std::abs(c.blue() - ROUTE_BLUE.blue()) < 30;
            }
        if (!bFound)
            return false;
    }
    return true;
}

}  // namespace

// The car reaches the destination at the default speed: it is put back on
// the start, the route goes and play is disabled; meanwhile the probable path
// ahead (on in the shipped settings) may have been planned. Each plan press
// after that ends in the planned route drawn on the map, and kept, or in a
// message that says why there is none.
TEST_F(MainWindowTest, AfterArrivalEveryPlanPressEndsInADrawnRouteOrAMessage)
{
    const std::string strSettings = testsupport::ReadFileText("config/hmiconfig.ini");
    auto pWindow = MakeWindow();
    {
        testsupport::OutputCapture quiet;
        app::ShowMainWindow(*pWindow);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow.get()));
    }
    QNaviWindow* pMap = pWindow->GetNavigator()->GetNaviWindow();
    QNaviWidget* pView = pMap->GetNaviWidget();
    QSimuToolBar* pToolBar = pMap->GetSimuToolBar();
    // A click toggles the box, so it is made only when live positions are on; otherwise it would
    // switch them on.
    if (MM_GetPositionModel())
        QTest::mouseClick(pMap->GetGpsCheckBox(), Qt::LeftButton);
    ASSERT_FALSE(MM_GetPositionModel());

    // East along the street south of the main street's eastern junction:
    // about 180 m, a waypoint on the way.
    const CMPoint start = testsupport::DemoPointBetween("T21", "T31", 0.2);
    // Half way along the drive: 0.35 lies in the middle of 0.2 and 0.5.
    const CMPoint via = testsupport::DemoPointBetween("T21", "T31", 0.35);
    const CMPoint dest = testsupport::DemoPointBetween("T21", "T31", 0.5);
    // Has to exist before the first step that may open a message box, since a modal box would hold
    // the test until someone answers it. The boxes it met are kept in its list, which the checks
    // below read.
    mapviewtest::ModalAnswerer answerer;
    {
        testsupport::OutputCapture quiet;
        // The first argument is the kind of place: 0 start, 2 waypoint, 1 destination. The
        // destination comes last, and the plan button is expected to be visible after it.
        pView->SetRPPlace(0, start.getX() * CM_NAVI_PER_DEGREE, start.getY() * CM_NAVI_PER_DEGREE, 90, 13);
        pView->SetRPPlace(2, via.getX() * CM_NAVI_PER_DEGREE, via.getY() * CM_NAVI_PER_DEGREE, 0, 13);
        pView->SetRPPlace(1, dest.getX() * CM_NAVI_PER_DEGREE, dest.getY() * CM_NAVI_PER_DEGREE, 0, 13);
    }
    ASSERT_TRUE(pView->GetPlanButton()->isVisible());
    {
        testsupport::OutputCapture quiet;
        ClickOnMapControl(*pView, *pView->GetPlanButton());
    }
    ASSERT_TRUE(answerer.boxes.empty()) << answerer.boxes[0].text.toStdString();
    ASSERT_TRUE(pView->GetRouteResult().IsExistRoute());
    // Kept from the first plan as the measure for the later ones, which use the same three places.
    const double dLength = pView->GetRouteResult().m_dLength;
    ASSERT_TRUE(pToolBar->PlayAction()->isEnabled());

    // Play at the default speed until the car arrives.
    QTest::mouseClick(pToolBar->widgetForAction(pToolBar->PlayAction()), Qt::LeftButton);
    ASSERT_TRUE(pView->IsSimulationRunning());
    {
        testsupport::OutputCapture quiet;
        // Waits up to two minutes but returns as soon as the simulation stops. The half second
        // after it gives the events that follow the arrival time to be handled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pView->IsSimulationRunning(); }, 120000));
        QTest::qWait(500);
    }
    EXPECT_FALSE(pToolBar->PlayAction()->isEnabled());
    EXPECT_NEAR(pView->GetVehiclePlace().x, start.getX(), 1e-6) << "back on the start";

    // Centres the map on the middle of the route, so that the points RouteDrawnBetween looks at
    // are on the canvas.
    pView->SetCenter((start.getX() + dest.getX()) / 2 * CM_NAVI_PER_DEGREE,
                     (start.getY() + dest.getY()) / 2 * CM_NAVI_PER_DEGREE, 0);
    for (int iPress = 0; iPress < 3; ++iPress)
    {
        // The list of boxes grows over the whole test, so a message belongs to this press only if
        // the count rises above this value.
        const size_t nBoxes = answerer.boxes.size();
        ASSERT_TRUE(pView->GetPlanButton()->isVisible()) << "press " << iPress;
        {
            testsupport::OutputCapture quiet;
            ClickOnMapControl(*pView, *pView->GetPlanButton());
            // What the engine and the view make of it over the next second.
            QTest::qWait(1000);
        }
        if (answerer.boxes.size() > nBoxes)
        {
            // A message is an accepted end of a press, but it must have text. The route checks are
            // then skipped, as no route is promised in that case.
            EXPECT_FALSE(answerer.boxes.back().text.isEmpty()) << "press " << iPress;
            continue;
        }
        const RC_ROUT_CALCULATION_RESULT& route = pView->GetRouteResult();
        ASSERT_TRUE(route.IsExistRoute()) << "press " << iPress << ": neither a route nor a message";
        // Start, waypoint and destination make three places. A path with another set of places
        // could also count as an existing route, and this check together with the length tells
        // them apart.
        EXPECT_EQ(route.m_vecPlace.size(), 3u) << "press " << iPress << ": the planned route, not another";
        EXPECT_NEAR(route.m_dLength, dLength, 1) << "press " << iPress;
        EXPECT_TRUE(RouteDrawnBetween(*pView, start, dest)) << "press " << iPress;
        EXPECT_TRUE(pToolBar->PlayAction()->isEnabled()) << "press " << iPress;
    }

    {
        testsupport::OutputCapture quiet;
        // The route outlives the window, so it is removed before the window is released and the
        // settings are put back.
        RC_DeleteRoute();
        pWindow->Release();
    }
    s_pWork->Dir().WriteFile("config/hmiconfig.ini", strSettings);
}

// ---- The panels at the window's default size ----

namespace {

// The route information's red text and the drive text's green, as drawn on
// white (their edges blend with the background; the roads' reds and greens
// lie outside both).
bool IsRouteInfoRed(const QColor& c) { return c.red() >= 235 && c.green() <= 40 && c.blue() <= 40; }
// Accepts red up to 25, green 110 to 160 and blue 55 to 105. The red of the route information
// starts at 235, so no pixel can count for both texts.
bool IsDriveTextGreen(const QColor& c)
{
    return c.red() <= 25 && std::abs(c.green() - 135) <= 25 && std::abs(c.blue() - 80) <= 25;
}

}  // namespace

// A route of three places planned and driven with the route layer on: with
// the route panel or the link attribute panel beside the map, the route
// information's lines end before the canvas's right edge and none of them
// runs into the drive text at the bottom right.
TEST_F(MainWindowTest, WithEitherPanelOpenTheRouteInformationIsWholeAndClearOfTheDriveText)
{
    auto pWindow = MakeWindow();
    {
        testsupport::OutputCapture quiet;
        app::ShowMainWindow(*pWindow);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow.get()));
    }
    QPageNavigator* pPage = pWindow->GetNavigator();
    QNaviWindow* pMap = pPage->GetNaviWindow();
    QNaviWidget* pView = pMap->GetNaviWidget();
    if (MM_GetPositionModel())
        QTest::mouseClick(pMap->GetGpsCheckBox(), Qt::LeftButton);
    const CMPoint start = testsupport::DemoPointBetween("T01", "T11", 0.5);
    const CMPoint via = testsupport::DemoPointBetween("T11", "T21", 0.5);
    const CMPoint dest = testsupport::DemoPointBetween("T21", "T31", 0.9);
    mapviewtest::ModalAnswerer answerer;
    {
        testsupport::OutputCapture quiet;
        pView->SetRPPlace(0, start.getX() * CM_NAVI_PER_DEGREE, start.getY() * CM_NAVI_PER_DEGREE, 90, 13);
        pView->SetRPPlace(2, via.getX() * CM_NAVI_PER_DEGREE, via.getY() * CM_NAVI_PER_DEGREE, 0, 13);
        pView->SetRPPlace(1, dest.getX() * CM_NAVI_PER_DEGREE, dest.getY() * CM_NAVI_PER_DEGREE, 0, 13);
        // The route layer goes on before the plan, as the route information is looked for on the
        // map further down. The plan is started through the handler directly; the button itself is
        // not under test here.
        pMap->GetLayerAction(6)->trigger();
        pView->HandleRoutePlan();
    }
    ASSERT_TRUE(answerer.boxes.empty()) << answerer.boxes[0].text.toStdString();
    ASSERT_TRUE(pView->GetRouteResult().IsExistRoute());
    {
        testsupport::OutputCapture quiet;
        pMap->GetSimuToolBar()->PlayAction()->trigger();
        // Gives the drive a second to get going, so that the drive text is on the canvas when the
        // frames are taken.
        QTest::qWait(1000);
    }
    ASSERT_TRUE(pView->IsSimulationRunning());
    // The map's width with no panel beside it, against which the loop checks that an opened panel
    // really narrows the map.
    const int iAloneWidth = pView->width();

    struct Panel
    {
        const char* szName;
        std::function<void(bool)> show;
    };
    const Panel panels[] = {
        {"route panel", [&](bool b) { pPage->HandleUseRouteDebugInfo(b); }},
        {"link attribute panel", [&](bool b) { pPage->HandleUseLinkDebugInfo(b); }},
    };
    for (const Panel& panel : panels)
    {
        QImage frame;
        {
            testsupport::OutputCapture quiet;
            panel.show(true);
            // The splitter's new layout and the view's redraw go through the event loop, so the
            // frame is taken only after this wait.
            QTest::qWait(500);
            frame = pView->grabFramebuffer();
        }
        SCOPED_TRACE(panel.szName);
        ASSERT_LT(pView->width(), iAloneWidth - 200) << "the panel takes room from the map";
        // Both rectangles start out null, and uniting a null rectangle with a pixel gives that
        // pixel. After the scan each is the smallest box around its text, or still empty if the
        // text was not drawn.
        QRect red;
        QRect green;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
            {
                const QColor c = frame.pixelColor(x, y);
                if (IsRouteInfoRed(c))
                    red |= QRect(x, y, 1, 1);
                else if (IsDriveTextGreen(c))
                    green |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(red.isEmpty()) << "the route information is drawn";
        ASSERT_FALSE(green.isEmpty()) << "the drive text is drawn";
        // A line cut off at the canvas edge would leave colour in the last columns. right() is the
        // last column covered: in a frame 800 wide it must be below 795, so columns 795 to 799
        // stay free.
        EXPECT_LT(red.right(), frame.width() - 5) << "a line runs to the right edge and is cut there";
        EXPECT_LT(green.right(), frame.width() - 5);
        // No route information within two pixels of the drive text.
        const QRect around = green.adjusted(-2, -2, 2, 2);
        int nOver = 0;
        // The bounds are inclusive because right() and bottom() name the last pixel inside. The
        // widened rectangle may reach past the frame, so every position is tested against it
        // before the pixel is read.
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                if (frame.rect().contains(x, y) && IsRouteInfoRed(frame.pixelColor(x, y)))
                    ++nOver;
        EXPECT_EQ(nOver, 0) << "route information pixels over the drive text";
        {
            testsupport::OutputCapture quiet;
            // Hidden again so that the next panel is measured alone beside the map.
            panel.show(false);
        }
    }
    {
        testsupport::OutputCapture quiet;
        // The drive is stopped before its route is deleted, and the window is released last.
        pMap->GetSimuToolBar()->StopAction()->trigger();
        RC_DeleteRoute();
        pWindow->Release();
    }
}

// With the position panel open, its coordinate fields show the widest
// coordinate whole: drawn with the cursor at the text's end they look as with
// it at the start (a field too narrow scrolls the number's start out of
// view); the point list's coordinate column has room for it too.
TEST_F(MainWindowTest, WithThePositionPanelOpenTheCoordinateFieldsShowTheWidestCoordinateWhole)
{
    auto pWindow = MakeWindow();
    {
        testsupport::OutputCapture quiet;
        app::ShowMainWindow(*pWindow);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow.get()));
        // The panel is opened in the window already on screen, so the fields get the width they
        // have beside the map at the default size.
        pWindow->GetNavigator()->HandleUseDebugInfo(true);
        QTest::qWait(300);
    }
    QPositonWidget* pPanel = pWindow->GetNavigator()->GetPositionPanel();
    ASSERT_TRUE(pPanel->isVisible());
    QCoordWidget* pCoord = pPanel->findChild<QCoordWidget*>();
    ASSERT_NE(pCoord, nullptr);

    const QString strDegrees = QString::fromLatin1("-179.9999999,-89.9999999");
    // One unit inside the limits: 180 degrees are 663552000 units and 90 degrees 331776000, at
    // 3686400 to a degree. With both signs negative the text has its greatest length.
    const QString strUnits = QString::fromLatin1("-663551999,-331775999");
    const struct
    {
        const char* szName;
        QLineEdit* pEdit;
        QString strText;
    } fields[] = {
        {"WGS84", pCoord->WGS84Edit(), strDegrees},
        {"1024", pCoord->Coord1024Edit(), strUnits},
        {"focus degrees", pPanel->FocusDegreesEdit(), strDegrees},
        {"focus units", pPanel->FocusUnitsEdit(), strUnits},
    };
    for (const auto& field : fields)
    {
        SCOPED_TRACE(field.szName);
        ASSERT_TRUE(field.pEdit->isVisible());
        // Each field is grabbed twice with the same text and only the cursor moved, so a
        // difference between the pictures comes from the text having scrolled.
        field.pEdit->setText(field.strText);
        field.pEdit->setCursorPosition(0);
        const QImage atStart = field.pEdit->grab().toImage();
        field.pEdit->setCursorPosition(field.strText.size());
        const QImage atEnd = field.pEdit->grab().toImage();
        EXPECT_TRUE(atStart == atEnd) << "the field scrolls: " << field.pEdit->width() << " pixels wide";
    }

    QCoordTable* pTable = pPanel->findChild<QCoordTable*>();
    ASSERT_NE(pTable, nullptr);
    pTable->AppendData(0, -663551999, -331775999, true);
    QTest::qWait(100);
    // Finds the first row with a text in column 1 and does not assume that the new point stands in
    // row 0. The loop ends once the index is valid; with no such row it stays invalid and the
    // assertion below reports it.
    QModelIndex cell;
    for (int iRow = 0; iRow < pTable->model()->rowCount() && !cell.isValid(); ++iRow)
        if (!pTable->model()->index(iRow, 1).data(Qt::DisplayRole).toString().isEmpty())
            cell = pTable->model()->index(iRow, 1);
    ASSERT_TRUE(cell.isValid()) << "the point is listed";
    // The width is measured with the text as the table shows it, which need not be the form of the
    // numbers passed in.
    const QString strShown = cell.data(Qt::DisplayRole).toString();
    // The cell's text margins are three pixels a side.
    EXPECT_GE(pTable->visualRect(cell).width(), pTable->fontMetrics().horizontalAdvance(strShown) + 2 * 3)
        << strShown.toStdString();

    pWindow->Release();
}
