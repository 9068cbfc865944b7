// The map view's handlers of the event hub and its debug-layer switches,
// over the display scene of the demo map.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QSignalSpy>

#include "Common/CMObservable.h"
#include "Common/CMPoint.h"
#include "Common/CMTile.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapMatching/MMInterface.h"
#include "MapView/QConfig.h"
#include "MapView/QEventManage.h"
#include "MapView/QGlControl.h"
#include "MapView/QNaviWidget.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCRouteCalculation.h"
#include "tests/MapView/MapViewTestCanvas.h"
#include "tests/MapView/ViewEngine.h"
#include "tests/MapView/ViewWorkDir.h"
#include "tests/support/OutputCapture.h"

using mapviewtest::DEMO_LAT;
using mapviewtest::DEMO_LON;

namespace {

// The view with the state the handlers write reachable.
class BusView : public QNaviWidget
{
public:
    using QNaviWidget::QNaviWidget;
    // Takes centimetres, so the drive text can be checked without calculating a route: 250000
    // reads as 2.50 km.
    void SetRouteLength(std::uint64_t n) { m_nRouteLength = n; }
    const QString& DriveText() const { return m_strDriveText; }
    const GeoLineKey& RouteLinkKey() const { return m_keyRouteLink; }
    short RouteLinkDiffID() const { return m_iRouteLinkDiffID; }
    const GeoLineKey& ShowLinkKey() const { return m_keyShowLink; }
    const ME_LANE_SECTION_KEY& ShowLaneGroup() const { return m_keyShowLaneGroup; }
    std::int64_t StartNode() const { return m_iShowStartNode; }
    std::int64_t EndNode() const { return m_iShowEndNode; }
    bool LinkPicking() const { return m_bShowLinkInfo; }
    bool RouteDebug() const { return m_bShowRouteDebug; }
    void SetStartPlace(const HMI_POINT& place) { m_stStartPlace = place; }
    // Sets the flag that decides at the end of a run whether the route stays: true keeps it, false
    // lets it be deleted.
    void SetStopButton(bool b) { m_bStopButtonStatus = b; }
};

// Counts the route service's notifications (a route deleted is one).
struct RouteNotes : CMObserver
{
    // Update ignores its arguments and just counts, so a test puts n back to 0 right before the
    // step it measures.
    int n = 0;
    void Update(CMObservable*, void*) override { ++n; }
};

// Gives each test a fresh view and drives it through the hub: a test calls a Handle function on
// QEventManage::GetInstance() and reads the view straight after. No event loop runs in between, so
// the checks hold only if the hub reaches the view within the call itself.
class NaviWidgetBusTest : public mapviewtest::DemoMapSuite
{
protected:
    void SetUp() override
    {
        // With live positions a route link does not centre the view, so they are switched off
        // before the view is made.
        MM_SetPositionModel(false);
        m_pWorkDir = std::make_unique<mapviewtest::ViewWorkDir>(
            "[InitPosition]\nLon=" + std::to_string(DEMO_LON * CM_NAVI_PER_DEGREE) +
            "\nLat=" + std::to_string(DEMO_LAT * CM_NAVI_PER_DEGREE) + "\nAlt=0\nHeading=0\n");
        // The view takes the configuration as a raw pointer, so the configuration is made first
        // and has to outlive it.
        m_pConfig = std::make_unique<QConfig>();
        m_pView = std::make_unique<BusView>(m_pConfig.get());
        // The tests use GetScene() without a null check and so depend on this load.
        m_pView->LoadMap();
    }
    void TearDown() override
    {
        // The view goes before positions turn live again, so it cannot react to the switch. The
        // configuration and the working directory follow with the fixture's members.
        m_pView.reset();
        MM_SetPositionModel(true);
    }
    // Shown (the controls exist then), 800 x 600.
    void Show()
    {
        testsupport::OutputCapture quiet;
        // ASSERT_TRUE needs a void function and leaves just this helper: after a failure the
        // calling test still runs on.
        ASSERT_TRUE(mapviewtest::ShowCanvas(*m_pView, 800, 600));
    }
    // A link of the demo town's tile, with the display scene moved where
    // the handlers move it for that tile (its centre); its key in *pKey.
    MELink* SceneLink(GeoLineKey* pKey)
    {
        CMPoint demo(DEMO_LON, DEMO_LAT, 0);
        demo.WGS2NDS();
        const int iTile = GetTileIdViaCoord(demo, 13);
        CMPoint centre = CMTile(iTile).GetCenter();
        testsupport::OutputCapture quiet;
        MD_MoveTo(centre);
        // The scene can hold links of other tiles, so the tile is compared first. The remaining
        // conditions let callers use the link, its start node and shape point 0 unchecked. If no
        // link fits, *pKey stays as it was.
        for (const auto& entry : m_pView->GetScene()->GetLinks())
            if (entry.first.m_iTileId == iTile && entry.second != nullptr &&
                entry.second->GetStartNode() != nullptr && entry.second->GetShapePoints()->getNumPoints() > 1)
            {
                *pKey = entry.first;
                // The link still belongs to the scene: callers must not delete it, and a later
                // move of the scene may free it.
                return entry.second;
            }
        return nullptr;
    }

    // Members are destroyed from the last to the first, so the view goes before the configuration
    // it points to, and the directory goes last.
    std::unique_ptr<mapviewtest::ViewWorkDir> m_pWorkDir;
    std::unique_ptr<QConfig> m_pConfig;
    std::unique_ptr<BusView> m_pView;
};

TEST_F(NaviWidgetBusTest, DriveTextShowsDrivenAndRouteLengthInMetresOrKilometres)
{
    struct Case
    {
        std::uint64_t nRoute;  // centimetres
        // Also centimetres: 5000 / 100 = 50.00 m. Of dLeft the rows tell apart just zero and not
        // zero.
        double dRun;
        double dLeft;
        const char* pszText;
    };
    // The unit is chosen for each length on its own. 100000 cm is 1000 m and stays in metres,
    // while 250000 cm is above that and becomes 2.50 km. A run of 400000 cm is first cut to the
    // route's 250000 cm.
    const Case cases[] = {
        {250000, 5000, 300, "50.00 m / 2.50 km"},
        {250000, 5000, 0, "2.50 km / 2.50 km"},       // the route end shows the whole route
        {250000, 100000, 300, "1000.00 m / 2.50 km"},  // exactly 1 km is still metres
        {250000, 400000, 300, "2.50 km / 2.50 km"},    // never past the route
        {0, 5000, 300, "0.00 m / 0.00 m"},             // no route
        {0, 5000, 0, "0.00 m / 0.00 m"},
    };
    for (const Case& c : cases)
    {
        m_pView->SetRouteLength(c.nRoute);
        QEventManage::GetInstance()->HandleDriveLengthUpdate(c.dRun, c.dLeft);
        EXPECT_EQ(m_pView->DriveText().toStdString(), c.pszText) << c.dRun << " " << c.dLeft;
    }
}

TEST_F(NaviWidgetBusTest, RouteLinkKeyTextsAreParsedOrIgnored)
{
    struct Case
    {
        const char* pszKey;
        const char* pszDiff;
        GeoLineKey key;
        short iDiff;
    };
    // The rows share one view and their order counts. The third row sends "2" but expects 1, the
    // value the second row left, because a text of two parts is given up before the difference is
    // read. The fourth has three parts, so its 4 is taken although the key is cleared.
    const Case cases[] = {
        {"1234-5-0", "2", GeoLineKey(1234, 5, 0), 2},
        {"1234-65535-3", "1", GeoLineKey(1234, 65535, 3), 1},  // link indexes are unsigned
        {"1234-5", "2", GeoLineKey(), 1},                       // not a key: cleared, nothing else
        {"a-b-c", "4", GeoLineKey(), 4},                        // no numbers: tile 0, cleared
    };
    // Taken before the first key is sent, so the comparison after the loop covers the four rows
    // together.
    const QPoint3D centre = m_pView->GetCenter();
    for (const Case& c : cases)
    {
        QEventManage::GetInstance()->HandleShowLinkInfo(c.pszKey, c.pszDiff);
        EXPECT_EQ(m_pView->RouteLinkKey(), c.key) << c.pszKey;
        EXPECT_EQ(m_pView->RouteLinkDiffID(), c.iDiff) << c.pszKey;
    }
    // Tile 1234 is no tile of the scene's level: given up, no centring.
    EXPECT_EQ(m_pView->GetCenter().x, centre.x);
    EXPECT_EQ(m_pView->GetCenter().y, centre.y);
    // More than one good key was sent, yet the name stands in the list once.
    EXPECT_EQ(m_pView->GetShowLinkSeque(), QStringList{"RouteLink"});
}

TEST_F(NaviWidgetBusTest, ARouteLinkOfTheSceneCentresTheViewOnItsStartNodeUnlessPositionsAreLive)
{
    GeoLineKey key;
    MELink* pLink = SceneLink(&key);
    ASSERT_NE(pLink, nullptr);
    // Tile, index and ordinal joined by hyphens, the form the handler takes apart again.
    const QString strKey = QString("%1-%2-%3").arg(key.m_iTileId).arg(key.m_usIndex).arg(key.m_usOrdinal);
    const CMPoint* pNode = pLink->GetStartNode()->GetPosition();

    // The same text is sent twice, first with live positions and then without, so the position
    // model is the one thing that can explain the different centre.
    MM_SetPositionModel(true);
    const QPoint3D centre = m_pView->GetCenter();
    QEventManage::GetInstance()->HandleShowLinkInfo(strKey, "0");
    EXPECT_EQ(m_pView->GetCenter().x, centre.x);

    MM_SetPositionModel(false);
    QEventManage::GetInstance()->HandleShowLinkInfo(strKey, "0");
    EXPECT_EQ(m_pView->RouteLinkKey(), key);
    // Node positions are in degrees and the view's centre is in navigation units, hence the
    // factor.
    EXPECT_DOUBLE_EQ(m_pView->GetCenter().x, pNode->getX() * CM_NAVI_PER_DEGREE);
    EXPECT_DOUBLE_EQ(m_pView->GetCenter().y, pNode->getY() * CM_NAVI_PER_DEGREE);
}

TEST_F(NaviWidgetBusTest, ARouteLinkOfANeighbourTileIsFoundByWideningTheScene)
{
    GeoLineKey demoKey;
    ASSERT_NE(SceneLink(&demoKey), nullptr);  // the scene holds the demo town's tile
    DMMapScene* pScene = m_pView->GetScene();
    // Kept because the window is put back twice: after the search for a key and at the end.
    const CMSize viewport = pScene->GetViewport();
    const CMRect demoBox = pScene->GetBox();
    // A copy turned into degrees for MoveTo; the box itself stays in NDS coordinates for the tile
    // arithmetic below.
    CMPoint demoCentre = demoBox.Center();
    demoCentre.NDS2WGS();
    // The east neighbour, and the window the handler's widening makes: the
    // union of both tiles around the old centre.
    CMPoint east = demoBox.Center();
    // One box width east of the centre is taken as a point of the neighbour tile, and its tile
    // number is read from there.
    east.setX(east.getX() + demoBox.Width());
    const int iEast = GetTileIdViaCoord(east, 13);
    CMRect widened = demoBox;
    // Stretching the box to the neighbour's far corner gives a window of both tiles. Its size is
    // then used around the old centre, so with a box one tile wide it reaches a full tile width to
    // the east.
    widened.Expand(CMTile(iEast).GetBox().RightTopCorner());
    widened.NDS2WGS();
    GeoLineKey key;
    CMPoint node;
    {
        testsupport::OutputCapture quiet;
        // The size is set before the move, so that the move loads for the wider window.
        pScene->SetViewport(widened.GetSize());
        pScene->MoveTo(demoCentre);
        for (const auto& entry : pScene->GetLinks())
            if (entry.first.m_iTileId == iEast && entry.second != nullptr && entry.second->GetStartNode() != nullptr)
            {
                key = entry.first;
                // Copied by value, since moving the scene back may free the link and its node.
                node = *entry.second->GetStartNode()->GetPosition();
                break;
            }
        pScene->SetViewport(viewport);
        pScene->MoveTo(demoCentre);
    }
    // The key keeps its default, uninitialised state when the loop found nothing.
    ASSERT_TRUE(key.IsInit()) << "no link in tile " << iEast;
    // The link has to be gone again. If it were still loaded, the handler could find it without
    // widening and the test would prove nothing.
    ASSERT_EQ(pScene->GetLinks().count(key), 0u);

    const QString strKey = QString("%1-%2-%3").arg(key.m_iTileId).arg(key.m_usIndex).arg(key.m_usOrdinal);
    {
        testsupport::OutputCapture quiet;
        QEventManage::GetInstance()->HandleShowLinkInfo(strKey, "0");
    }
    EXPECT_EQ(pScene->GetLinks().count(key), 1u);
    EXPECT_DOUBLE_EQ(m_pView->GetCenter().x, node.getX() * CM_NAVI_PER_DEGREE);
    EXPECT_DOUBLE_EQ(m_pView->GetCenter().y, node.getY() * CM_NAVI_PER_DEGREE);
    // The display scene is also what SceneLink moves through MD_MoveTo, so the original window
    // size is restored for later use.
    pScene->SetViewport(viewport);
}

TEST_F(NaviWidgetBusTest, ALinkOfThePositionPanelIsFocusedAndPickedForTheLinkPanel)
{
    GeoLineKey key;
    MELink* pLink = SceneLink(&key);
    ASSERT_NE(pLink, nullptr);
    // The move to the link's tile may free the link: its point first.
    const double x = pLink->GetShapePoints()->getX(0) * CM_NAVI_PER_DEGREE;
    const double y = pLink->GetShapePoints()->getY(0) * CM_NAVI_PER_DEGREE;
    QSignalSpy picks(QEventManage::GetInstance(), &QEventManage::PostShowLinkAtrribute);

    // Type 0 (the link panel itself): focus only.
    QEventManage::GetInstance()->HandleShowLinkDetailed(key.m_iTileId, static_cast<short>(key.m_usIndex),
                                                        static_cast<short>(key.m_usOrdinal), 0);
    EXPECT_EQ(m_pView->ShowLinkKey(), key);
    EXPECT_EQ(picks.count(), 0);

    // Type 1: centred on the first shape point at scale 0.045, and picked.
    {
        testsupport::OutputCapture quiet;
        // The casts to short carry the bits of unsigned numbers: an index of 65535 travels as -1
        // and has to come back as 65535 in the stored key.
        QEventManage::GetInstance()->HandleShowLinkDetailed(key.m_iTileId, static_cast<short>(key.m_usIndex),
                                                            static_cast<short>(key.m_usOrdinal), 1);
    }
    EXPECT_DOUBLE_EQ(m_pView->GetCenter().x, x);
    EXPECT_DOUBLE_EQ(m_pView->GetCenter().y, y);
    EXPECT_DOUBLE_EQ(m_pView->GetScale(), 0.045);
    // Fatal on purpose: picks[0] below must not be read from an empty list.
    ASSERT_EQ(picks.count(), 1);
    EXPECT_DOUBLE_EQ(picks[0][0].toDouble(), x);
    EXPECT_DOUBLE_EQ(picks[0][1].toDouble(), y);
    EXPECT_EQ(m_pView->GetShowLinkSeque(), QStringList{"LinkDetailed"});

    // Tile 0: the focus goes, nothing else.
    QEventManage::GetInstance()->HandleShowLinkDetailed(0, 1, 2, 1);
    // The key is stored as sent, with index 1 and ordinal 2, although tile 0 leads to no pick.
    EXPECT_EQ(m_pView->ShowLinkKey(), GeoLineKey(0, 1, 2));
    EXPECT_EQ(picks.count(), 1);

    // The route link comes on top, each name once.
    m_pView->ChangeShowLinkSeque("RouteLink");
    // The repeated call must neither add a second entry nor change the order.
    m_pView->ChangeShowLinkSeque("RouteLink");
    EXPECT_EQ(m_pView->GetShowLinkSeque(), (QStringList{"LinkDetailed", "RouteLink"}));
    // A name already in the list moves to the end, so the last one asked for is on top.
    m_pView->ChangeShowLinkSeque("LinkDetailed");
    EXPECT_EQ(m_pView->GetShowLinkSeque(), (QStringList{"RouteLink", "LinkDetailed"}));
}

TEST_F(NaviWidgetBusTest, NodeHandlesKeepAtMostOneNode)
{
    struct Case
    {
        // Plain numbers stand in for node handles here, and this test draws no frame with them.
        std::int64_t iPointer;
        short iType;
        std::int64_t iStart;
        std::int64_t iEnd;
    };
    // The rows build on each other. Type 1 sets the start node and clears the end, type 2 does the
    // reverse, and type 3 leaves 0 and 22 from the row before. Handle 0 with type 1 clears both.
    const Case steps[] = {
        {11, 1, 11, 0}, {22, 2, 0, 22}, {33, 3, 0, 22}, {44, 1, 44, 0}, {0, 1, 0, 0},
    };
    for (const Case& c : steps)
    {
        QEventManage::GetInstance()->HandleShowLinkNodePointer(c.iPointer, c.iType);
        EXPECT_EQ(m_pView->StartNode(), c.iStart) << c.iPointer;
        EXPECT_EQ(m_pView->EndNode(), c.iEnd) << c.iPointer;
    }
}

TEST_F(NaviWidgetBusTest, ALaneGroupIsFocusedOnItsFirstLaneOrCleared)
{
    CMPoint centre(DEMO_LON, DEMO_LAT, 0);
    {
        testsupport::OutputCapture quiet;
        MD_MoveTo(centre);
    }
    const MELaneSection* pSection = nullptr;
    ME_LANE_SECTION_KEY key;
    // Takes the first section whose lane 0 has a centre line with a point, because the handler is
    // expected to centre on that point.
    for (const auto& entry : m_pView->GetScene()->GetLaneSections())
        if (entry.second != nullptr && entry.second->GetLaneLink(0) != nullptr &&
            entry.second->GetLaneLink(0)->GetCenterLine().getNumPoints() > 0)
        {
            key = entry.first;
            pSection = entry.second;
            break;
        }
    ASSERT_NE(pSection, nullptr);
    const GeoLineKey& link = key.m_stLinkKey;
    {
        testsupport::OutputCapture quiet;
        QEventManage::GetInstance()->HandleShowLaneGroupDetailed(link.m_iTileId, static_cast<short>(link.m_usIndex),
                                                                 static_cast<short>(link.m_usOrdinal),
                                                                 static_cast<short>(key.m_usLaneGroupId));
    }
    EXPECT_EQ(m_pView->ShowLaneGroup(), key);
    const CMLine& line = pSection->GetLaneLink(0)->GetCenterLine();
    EXPECT_DOUBLE_EQ(m_pView->GetCenter().x, line.getX(0) * CM_NAVI_PER_DEGREE);
    EXPECT_DOUBLE_EQ(m_pView->GetScale(), 0.5);

    // Group -1 clears the whole key: tile, index 1 and ordinal 2 are dropped as well, unlike a
    // link of tile 0, whose numbers are kept.
    QEventManage::GetInstance()->HandleShowLaneGroupDetailed(link.m_iTileId, 1, 2, -1);
    EXPECT_EQ(m_pView->ShowLaneGroup(), ME_LANE_SECTION_KEY());
}

TEST_F(NaviWidgetBusTest, LinkInfoSwitchedOffClearsThePickAndRouteDebugTellsTheRoutePanel)
{
    QSignalSpy picks(QEventManage::GetInstance(), &QEventManage::PostShowLinkAtrribute);
    QSignalSpy route(QEventManage::GetInstance(), &QEventManage::PostShowRouteDetailed);
    m_pView->PostShowLinkInfoStatus(true);
    EXPECT_TRUE(m_pView->LinkPicking());
    // Type 0 and the node handle set a focus without posting a pick, so the single pick counted
    // later comes from switching off.
    QEventManage::GetInstance()->HandleShowLinkDetailed(5, 6, 7, 0);
    QEventManage::GetInstance()->HandleShowLinkNodePointer(99, 2);
    EXPECT_EQ(picks.count(), 0);
    m_pView->PostShowLinkInfoStatus(false);
    EXPECT_FALSE(m_pView->LinkPicking());
    EXPECT_EQ(m_pView->ShowLinkKey(), GeoLineKey());
    EXPECT_EQ(m_pView->EndNode(), 0);
    ASSERT_EQ(picks.count(), 1);
    // The level is wrapped as a short because the comparison of QVariant lists looks at the stored
    // type too.
    EXPECT_EQ(picks[0], (QList<QVariant>{0.0, 0.0, QVariant::fromValue<short>(13)}));

    for (bool b : {true, false})
    {
        m_pView->PostShowRouteDebugStatus(b);
        EXPECT_EQ(m_pView->RouteDebug(), b);
        // takeFirst removes the signal, so the second round reads its own and not the first one's.
        EXPECT_EQ(route.takeFirst()[0].toBool(), b);
    }
}

TEST_F(NaviWidgetBusTest, ASimulationFollowsTheVehicleAndItsEndPutsItBackOnTheStart)
{
    // Needed here because the test reads the check box, which exists once the view has been shown.
    Show();
    HMI_POINT start;
    // A little east of the position in the settings, so that a return to the start place differs
    // from a return to the initial position.
    start.x = DEMO_LON + 0.001;
    start.y = DEMO_LAT;
    start.z = 0;
    start.heading = 90;
    start.level = 13;
    m_pView->SetStartPlace(start);
    QSignalSpy levelScales(QEventManage::GetInstance(), &QEventManage::PostSimMapLevelScale);
    QSignalSpy scale(QEventManage::GetInstance(), &QEventManage::PostSetMapScale);
    QSignalSpy range(QEventManage::GetInstance(), &QEventManage::PostSimRouteScaleRange);
    QSignalSpy back(QEventManage::GetInstance(), &QEventManage::PostLaneSimulationPosition);

    // Code 0 starts a run and code 5, sent further down, ends it.
    QEventManage::GetInstance()->HandleSimulationStatus(0);
    EXPECT_EQ(m_pView->GetDispMode(), DISP_MODE_FOLLOW);
    EXPECT_TRUE(m_pView->IsSimulationRunning());
    EXPECT_EQ(m_pView->GetMapLevel(), 13);
    EXPECT_FALSE(m_pView->GetNaviModeCheckBox()->isVisible());
    ASSERT_EQ(levelScales.count(), static_cast<int>(m_pView->GetLevelEntryScales().size()));
    EXPECT_EQ(levelScales[0][0].toInt(), 13);  // finest level first
    ASSERT_EQ(scale.count(), 1);
    EXPECT_DOUBLE_EQ(scale[0][0].toDouble(), m_pView->GetScale());
    ASSERT_EQ(range.count(), 1);
    EXPECT_DOUBLE_EQ(range[0][0].toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(range[0][1].toDouble(), 1.0);

    // Pause, resume, faster, slower and unknown codes change nothing.
    for (int iCode : {1, 2, 3, 4, 6, -1, 42})
        QEventManage::GetInstance()->HandleSimulationStatus(iCode);
    EXPECT_EQ(m_pView->GetDispMode(), DISP_MODE_FOLLOW);
    EXPECT_EQ(back.count(), 0);

    // While following, centring requests are ignored.
    const QPoint3D centre = m_pView->GetCenter();
    // 1000 is far from the demo town, so an accepted request would show in the centre's x.
    QEventManage::GetInstance()->HandleCenterPointUpdate(1000, 2000);
    EXPECT_EQ(m_pView->GetCenter().x, centre.x);

    // With the stop button set, the end of the run leaves the route alone and this test sees just
    // the return to the start.
    QEventManage::GetInstance()->HandleStopButtonStatus(true);
    QEventManage::GetInstance()->HandleSimulationStatus(5);
    EXPECT_EQ(m_pView->GetDispMode(), DISP_MODE_BROWSE);
    EXPECT_FALSE(m_pView->IsSimulationRunning());
    EXPECT_TRUE(m_pView->GetNaviModeCheckBox()->isVisible());
    EXPECT_DOUBLE_EQ(m_pView->GetVehiclePlace().x, start.x);
    EXPECT_DOUBLE_EQ(m_pView->GetCenter().x, start.x * CM_NAVI_PER_DEGREE);
    ASSERT_EQ(back.count(), 1);
    EXPECT_DOUBLE_EQ(back[0][0].toDouble(), start.x);
    EXPECT_DOUBLE_EQ(back[0][3].toDouble(), 90.0);
}

TEST_F(NaviWidgetBusTest, TheEndOfARunDeletesTheRouteButTheStopButtonKeepsIt)
{
    RouteNotes notes;
    // The route service now holds the address of a local object, so it has to be detached before
    // the function ends.
    RC_SubscribeRCResult(&notes);
    struct Case
    {
        bool bStopButton;
        int iDeletions;
    };
    for (const Case& c : {Case{true, 0}, Case{false, 1}})
    {
        GetSingleton4RouteCalculation()->AddRCSingleResult(new RCResult);
        // Reset after the result is added, so a notification from adding does not count as a
        // deletion.
        notes.n = 0;
        m_pView->SetStopButton(c.bStopButton);
        QEventManage::GetInstance()->HandleSimulationStatus(0);
        QEventManage::GetInstance()->HandleSimulationStatus(5);
        EXPECT_EQ(notes.n, c.iDeletions) << c.bStopButton;
    }
    // Clears what is left of the results before the observer is taken off.
    RC_DeleteRoute();
    GetSingleton4RouteCalculation()->Detach(&notes);
}

}  // namespace
