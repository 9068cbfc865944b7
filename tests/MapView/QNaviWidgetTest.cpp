/*
 * Drives the map view through real frames, mouse and wheel events and hub signals, and checks its
 * state, the signals it posts and the pixels it draws. Most tests get their view from MakeView,
 * which writes the settings, builds the configuration, loads the map and shows the canvas in that
 * order. Pixel checks count y from the bottom, while mouse events count it from the top. Position
 * model, match result and route result live outside the view, so tests that change them depend on
 * their being set again. A few tests work without that view: one loads a texture with no context,
 * another draws the heading view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include <GL/gl.h>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>

#include "Common/CMCommon.h"
#include "Common/CMPoint.h"
#include "Common/CMTile.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMInterface.h"
#include "MapView/QConfig.h"
#include "MapView/QEventManage.h"
#include "MapView/LoadTexture.h"
#include "MapView/QGlControl.h"
#include "MapView/QHeadWidget.h"
#include "MapView/QNaviWidget.h"
#include "tests/MapView/MapViewTestCanvas.h"
#include "tests/MapView/ModalAnswerer.h"
#include "tests/MapView/ViewEngine.h"
#include "tests/MapView/ViewWorkDir.h"
#include "tests/support/NdsTestMap.h"

using mapviewtest::DEMO_LAT;
using mapviewtest::DEMO_LON;
using mapviewtest::NearColour;
using mapviewtest::PixelAt;
using mapviewtest::ShowCanvas;
using mapviewtest::ViewWorkDir;

namespace {

// The vehicle picture's body colour and the lane-level background.
const QColor CAR_BLUE(20, 90, 220);
const QColor HD_BACKGROUND(3, 29, 53);


// The view with its protected state reachable by the tests.
class TestNaviWidget : public QNaviWidget
{
public:
    using QNaviWidget::QNaviWidget;
    using QNaviWidget::GenerateTexture;
    // Sets the ratio directly, so line widths can be checked without zooming to a matching scale.
    void SetHDScaleRatio(double d) { m_dHDScaleRatio = d; }
    void SetLinkPicking(bool b) { m_bShowLinkInfo = b; }
    void ClearLevelScales() { m_mapLevelScale.clear(); }
    // Puts an entry with one link into the view's road cache, which then owns it and frees it. A
    // second call with the same tile and class would overwrite the pointer, so callers use
    // different pairs.
    ROAD_SEGMENTS* AddCachedSegments(int iTile, std::uint8_t ucClass)
    {
        // A reference to the map's slot: indexing creates the tile and the class if needed, and
        // the assignment below fills the slot in place.
        ROAD_SEGMENTS*& pSegments = m_mapTileRoads[iTile][ucClass];
        pSegments = new ROAD_SEGMENTS();
        pSegments->links.insert(new HMI_LINK());
        return pSegments;
    }
    std::set<int>& DeletedTiles() { return m_setDeleteTileKeys; }
    size_t CachedTiles() const { return m_mapTileRoads.size(); }
};

// Position in degrees, written in navigation units. strMore lands under [Display], so it must
// consist of lines of that section.
std::string StartSettings(double dLon, double dLat, double dHeading, const std::string& strMore = std::string())
{
    return "[InitPosition]\nLon=" + std::to_string(dLon * CM_NAVI_PER_DEGREE) + "\nLat=" +
           std::to_string(dLat * CM_NAVI_PER_DEGREE) + "\nAlt=0\nHeading=" + std::to_string(dHeading) +
           "\n\n[Display]\n" + strMore;
}

// The engine's map side on the demo map for the whole suite: the display
// module and its scene; map matching answers from its singletons.
class NaviWidgetTest : public mapviewtest::DemoMapSuite
{
protected:
    // Set before each test, because a test may switch live positions off and nothing here switches
    // them back.
    void SetUp() override { MM_SetPositionModel(true); }

    // A view over the settings text, shown at the size, with the display
    // scene.
    std::unique_ptr<TestNaviWidget> MakeView(const std::string& strSettings, int w, int h, bool bPictures = true)
    {
        // The directory with the settings comes before the configuration, and the configuration
        // before the view that points to it. The view is returned to the test body, so it is
        // destroyed before these members are.
        m_pWorkDir = std::make_unique<ViewWorkDir>(strSettings, bPictures);
        m_pConfig = std::make_unique<QConfig>();
        auto pView = std::make_unique<TestNaviWidget>(m_pConfig.get());
        pView->LoadMap();
        // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(ShowCanvas(*pView, w, h));
        return pView;
    }

    std::unique_ptr<ViewWorkDir> m_pWorkDir;
    std::unique_ptr<QConfig> m_pConfig;
};

// The order is both x limits and then both y limits, as in the envelope, and not two corner
// points.
CMRect Rect(double dMinX, double dMaxX, double dMinY, double dMaxY)
{
    OGREnvelope env;
    env.MinX = dMinX;
    env.MaxX = dMaxX;
    env.MinY = dMinY;
    env.MaxY = dMaxY;
    return CMRect(env);
}

// Expects a square of 32 pixels with its origin at the lower left of the canvas. The null check is
// fatal, which is why the function returns void.
void ExpectBox(const QGlControl* pControl, double dLeft, double dBottom)
{
    ASSERT_NE(pControl, nullptr);
    EXPECT_EQ(pControl->box().left, dLeft);
    EXPECT_EQ(pControl->box().bottom, dBottom);
    EXPECT_EQ(pControl->box().right, dLeft + 32);
    EXPECT_EQ(pControl->box().top, dBottom + 32);
}

}  // namespace

TEST_F(NaviWidgetTest, ControlsAndScalesOfAn800By600View)
{
    auto pView = MakeView(std::string(), 800, 600);
    // 800 - 32 - 10 = 758 and 600 - 32 - 10 = 558: a control of 32 pixels, 10 from the right and
    // the top. The two below follow in steps of 40, at 518 and 478.
    ExpectBox(pView->GetHomeButton(), 758, 558);
    ExpectBox(pView->GetTakeOverButton(), 758, 518);
    ExpectBox(pView->GetPlanButton(), 758, 478);
    ExpectBox(pView->GetNaviModeCheckBox(), 10, 558);
    EXPECT_TRUE(pView->GetHomeButton()->isVisible());
    EXPECT_TRUE(pView->GetTakeOverButton()->isVisible());
    EXPECT_FALSE(pView->GetPlanButton()->isVisible());
    // UseCar defaults to true: no check box; it starts checked.
    EXPECT_FALSE(pView->GetNaviModeCheckBox()->isVisible());
    EXPECT_TRUE(pView->GetNaviModeCheckBox()->isChecked());

    EXPECT_DOUBLE_EQ(pView->GetMinScale(), 600 / 35.5 / 1600);
    EXPECT_NEAR(pView->GetMinScale(), 0.0105634, 1e-7);
    const std::map<signed char, double> expected = {
        {13, 600 / 35.5 / 1900}, {10, 600 / 35.5 / 5700}, {8, 600 / 35.5 / 20900},
        {6, 600 / 35.5 / 81700}, {4, 600 / 35.5 / 203300}};
    // The maps are compared exactly, so the expected values are divided in this order; other
    // groupings could differ in the last bit.
    EXPECT_EQ(pView->GetLevelEntryScales(), expected);
    EXPECT_NEAR(pView->GetLevelEntryScales().at(13), 0.0088955, 1e-7);

    // The level scales follow a resize.
    pView->resize(1000, 800);
    // Drawing a frame makes the new size reach the view before the scales and controls are read.
    pView->grabFramebuffer();
    // The scale follows the height: 800 / 35.5 / 1900 is about 0.01186, up from 0.0088955 at 600.
    EXPECT_DOUBLE_EQ(pView->GetLevelEntryScales().at(13), 800 / 35.5 / 1900);
    // The distance of 10 pixels from the corner is kept: 1000 - 42 = 958 and 800 - 42 = 758.
    ExpectBox(pView->GetHomeButton(), 958, 758);
}

TEST_F(NaviWidgetTest, CheckBoxShownWithoutCarPositionAndSwitchesTheMode)
{
    auto pView = MakeView("[Display]\nUseCar=false\n", 800, 600);
    QGlCheckBox* pBox = pView->GetNaviModeCheckBox();
    ASSERT_TRUE(pBox->isVisible());
    EXPECT_EQ(pView->GetDispMode(), DISP_MODE_BROWSE);
    // The box spans 10 to 42 across and 558 to 590 upwards, so its middle is (26, 574), which is
    // 26 from the top.
    const QPointF inBox(26, 600 - 574);  // canvas (26, 574), y from the top
    mapviewtest::SendMouse(*pView, QEvent::MouseButtonRelease, Qt::LeftButton, inBox);
    // Checked stands for browsing, so the first click unchecks the box and starts following with
    // the heading up. The release alone counts as the click; no press is sent.
    EXPECT_FALSE(pBox->isChecked());
    EXPECT_EQ(pView->GetDispMode(), DISP_MODE_FOLLOW);
    EXPECT_EQ(pView->GetMapMode(), MAP_HEADING_UP);
    EXPECT_EQ(pView->GetZoomType(), ZOOM_CENTER);
    mapviewtest::SendMouse(*pView, QEvent::MouseButtonRelease, Qt::LeftButton, inBox);
    EXPECT_EQ(pView->GetDispMode(), DISP_MODE_BROWSE);
    EXPECT_EQ(pView->GetMapMode(), MAP_NORTH_UP);
    EXPECT_EQ(pView->GetZoomType(), ZOOM_POINTER);
}

TEST_F(NaviWidgetTest, WithoutRouteFileTheViewStartsAtTheDefaultPosition)
{
    auto pView = MakeView(std::string(), 400, 300);
    // In navigation units. Divided by the 121.18277642 degrees expected below, 446728187 gives
    // 3686400 units per degree; the y values agree with that.
    EXPECT_EQ(pView->GetCenter().x, 446728187);
    EXPECT_EQ(pView->GetCenter().y, 115303416);
    // Frames with no valid vehicle position keep the start.
    pView->grabFramebuffer();
    // Live positions are on but none is valid, so these frames must not overwrite the place taken
    // at the start.
    pView->grabFramebuffer();
    EXPECT_NEAR(pView->GetVehiclePlace().x, 121.18277642, 1e-8);
    EXPECT_NEAR(pView->GetVehiclePlace().y, 31.27805339, 1e-8);
    EXPECT_EQ(pView->GetStartPlace().x, pView->GetVehiclePlace().x);
    EXPECT_EQ(pView->GetInitialPoint().x, 446728187);
    EXPECT_FALSE(pView->isRoutePlanReady());
    EXPECT_EQ(pView->GetStartPlace().level, 0);
    pView->SetLevel(5);
    EXPECT_EQ(pView->GetLevel(), 5);
    pView->SetUseAlt(true);  // placed points then carry level 31
    // The level of 5 set before gives way while altitude is in use.
    EXPECT_EQ(pView->GetLevel(), 31);
}

TEST_F(NaviWidgetTest, CarPointCarriesTheHeadingBiasAndKeepsAnInvalidPositionOut)
{
    // Has to come before MakeView, which already shows the view.
    MM_SetPositionModel(false);  // the matcher's vehicle position: invalid here
    auto pView = MakeView(StartSettings(DEMO_LON, DEMO_LAT, 355, "AngleBias=10\n"), 400, 300);
    QSignalSpy spy(QEventManage::GetInstance(), &QEventManage::PostCarPoint);
    pView->grabFramebuffer();
    ASSERT_GE(spy.count(), 1);
    const QList<QVariant> args = spy.takeLast();
    // The settings text keeps six decimals of a navigation unit, so the rounding error in degrees
    // is far below this tolerance.
    EXPECT_NEAR(args[0].toDouble(), DEMO_LON, 1e-9);
    EXPECT_NEAR(args[1].toDouble(), DEMO_LAT, 1e-9);
    EXPECT_DOUBLE_EQ(args[3].toDouble(), 365);  // 355 + 10, not wrapped
}

TEST_F(NaviWidgetTest, ResetCentresOnTheVehicleOnlyWhenBrowsing)
{
    auto pView = MakeView(StartSettings(DEMO_LON, DEMO_LAT, 0), 400, 300);
    pView->SetCenter(0, 0, 0);
    pView->SetScale(0.1);
    // Three calls of Reset follow: while following, while browsing during a simulation, and while
    // browsing without one. The first two must leave the view alone.
    pView->SetDispMode(DISP_MODE_FOLLOW);
    pView->SetRedrawNeeded(false);
    pView->Reset();
    EXPECT_EQ(pView->GetCenter().x, 0);
    pView->SetDispMode(DISP_MODE_BROWSE);
    pView->SetSimulationRunning(true);
    pView->Reset();
    // The scale set above survives because a simulation is running, although the view is browsing.
    EXPECT_EQ(pView->GetScale(), 0.1);
    pView->SetSimulationRunning(false);
    pView->Reset();
    EXPECT_DOUBLE_EQ(pView->GetCenter().x, DEMO_LON * CM_NAVI_PER_DEGREE);
    EXPECT_DOUBLE_EQ(pView->GetCenter().y, DEMO_LAT * CM_NAVI_PER_DEGREE);
    // The successful reset also sets a fixed scale and asks for a redraw, which was switched off
    // above.
    EXPECT_EQ(pView->GetScale(), 0.02);
    EXPECT_TRUE(pView->IsRedrawNeeded());
}

TEST_F(NaviWidgetTest, ScreenClipMarginsOfA1000By600Canvas)
{
    auto pView = MakeView(std::string(), 1000, 600);
    // Limits of a canvas of 1000 by 600. The normal margin is 1000 * 0.05 = 50, so x may start at
    // 1050 and y at 650; the wide one is 150, which gives 1150. A rectangle on the limit still
    // counts as visible, one just past it does not.
    struct
    {
        double dMinX, dMaxX, dMinY, dMaxY;
        bool bWide;
        bool bClipped;
    } cases[] = {
        {1050, 1100, 100, 200, false, false},  // left edge on the 50-pixel margin
        {1051, 1100, 100, 200, false, true},
        {100, 200, 650, 700, false, false},  // the vertical margin is 5 % of the width too
        {100, 200, 651, 700, false, true},
        {-100, -50, 100, 200, false, false},
        {-100, -50.5, 100, 200, false, true},
        {1150, 1200, 100, 200, true, false},  // wide: 150 pixels
        {1151, 1200, 100, 200, true, true},
    };
    for (const auto& c : cases)
    {
        CMRect rect = Rect(c.dMinX, c.dMaxX, c.dMinY, c.dMaxY);
        EXPECT_EQ(pView->IsScreenClip(rect, c.bWide), c.bClipped) << c.dMinX << " " << c.dMinY;
    }
    // Points get no margin: -0.5 and 600.5 are outside at once, while x = 1000 lies on the edge
    // and is inside.
    QPoint3D left(-0.5, 10, 0);
    QPoint3D right(1000, 10, 0);
    QPoint3D top(10, 600.5, 0);
    EXPECT_TRUE(pView->IsScreenClip(left));
    EXPECT_FALSE(pView->IsScreenClip(right));
    EXPECT_TRUE(pView->IsScreenClip(top));
}

TEST_F(NaviWidgetTest, TouchScreenEdgeAnswersAReloadRequestOnce)
{
    auto pView = MakeView(std::string(), 1000, 600);
    // Exactly the screen plus margins (5 % of the width, a single-precision
    // factor).
    const double m = 1000 * static_cast<double>(0.05f);
    // 0.05f is slightly above 0.05, so m is a little over 50. A rectangle built with exactly 50
    // would fall short of the margin.
    CMRect covering = Rect(-m, 1000 + m, -m, 600 + m);
    pView->SetRedrawNeeded(true);
    // The rectangle covers everything, so this answer comes from the redraw request alone.
    // Answering clears the request, and the same call two lines down says false.
    EXPECT_TRUE(pView->IsTouchScreenEdge(covering, false));
    EXPECT_FALSE(pView->IsRedrawNeeded());
    EXPECT_FALSE(pView->IsTouchScreenEdge(covering, false));
    // One pixel short on the right is enough to count as touching.
    CMRect shortRect = Rect(-m, 1000 + m - 1, -m, 600 + m);
    EXPECT_TRUE(pView->IsTouchScreenEdge(shortRect, false));
    EXPECT_TRUE(pView->IsTouchScreenEdge(covering, true));  // 150-pixel margin
}

TEST_F(NaviWidgetTest, ClipOfWorldRectangles)
{
    auto pView = MakeView(std::string(), 1000, 600);
    // World units here, and the vertical margin comes from the height, unlike the screen test,
    // which uses the width for both.
    const QBoxF box = pView->GetViewPort();
    const double mx = static_cast<double>(0.05f) * box.width();
    const double my = static_cast<double>(0.05f) * box.height();
    // A default rectangle and one with a NaN limit count as clipped, so they are not drawn.
    CMRect empty;
    CMRect nan = Rect(std::nan(""), 1, 0, 1);
    CMRect inside = Rect(box.left, box.left + 10, box.bottom, box.bottom + 10);
    // Starts exactly on the margin and stays visible; the next one starts a single unit further
    // and is clipped.
    CMRect touching = Rect(box.right + mx, box.right + mx + 10, box.bottom, box.top);
    CMRect beyond = Rect(box.right + mx + 1, box.right + mx + 10, box.bottom, box.top);
    CMRect above = Rect(box.left, box.right, box.top + my + 1, box.top + my + 10);
    EXPECT_TRUE(pView->IsClip(empty));
    EXPECT_TRUE(pView->IsClip(nan));
    EXPECT_FALSE(pView->IsClip(inside));
    EXPECT_FALSE(pView->IsClip(touching));
    EXPECT_TRUE(pView->IsClip(beyond));
    EXPECT_TRUE(pView->IsClip(above));
    // Heading up: 60 % of the height above and below.
    pView->SetDispMode(DISP_MODE_FOLLOW);
    // The rectangle starts one unit beyond 5 % of the height, which is well inside the 60 %
    // allowed while following.
    EXPECT_FALSE(pView->IsClip(above));
}

TEST_F(NaviWidgetTest, TileScreenClipOfTheTileUnderTheCentreAndAFarTile)
{
    auto pView = MakeView(StartSettings(DEMO_LON, DEMO_LAT, 0), 400, 300);
    CMPoint centre(DEMO_LON, DEMO_LAT);
    // The tile number is taken from NDS coordinates, so the point is converted first.
    centre.WGS2NDS();
    EXPECT_FALSE(pView->IsTileScreenClip(centre.GetTileId(13)));
    // One degree is many tiles of level 13, far outside the canvas.
    CMPoint far(DEMO_LON + 1, DEMO_LAT);
    far.WGS2NDS();
    EXPECT_TRUE(pView->IsTileScreenClip(far.GetTileId(13)));
}

TEST_F(NaviWidgetTest, LineWidthFollowsTheLaneLevelRatio)
{
    auto pView = MakeView(std::string(), 400, 300);
    // glGetFloatv reads the current context, so the view's own context has to be current.
    pView->makeCurrent();
    GLfloat fWidth = 0;
    pView->SetHDScaleRatio(0.3);
    pView->GLLineWidth(2);
    glGetFloatv(GL_LINE_WIDTH, &fWidth);
    // 2 * 0.3 = 0.6 is raised to the minimum of 1, while 2 * 0.8 = 1.6 further down passes
    // unchanged.
    EXPECT_FLOAT_EQ(fWidth, 1.0f);
    pView->SetHDScaleRatio(0.8);
    pView->GLLineWidth(2);
    glGetFloatv(GL_LINE_WIDTH, &fWidth);
    EXPECT_FLOAT_EQ(fWidth, 1.6f);
    pView->doneCurrent();
}

TEST_F(NaviWidgetTest, SpeedLimitTexturesByValue)
{
    auto pView = MakeView(std::string(), 400, 300);
    const unsigned uNoSign = pView->GetTexture(QNaviWidget::TEX_SPEEDLIMIT_NG);
    ASSERT_NE(uNoSign, 0u);
    std::set<unsigned> signs;
    signs.insert(pView->GetSpeedLimitTexture(5));
    EXPECT_EQ(pView->GetSpeedLimitTexture(5), pView->GetTexture(QNaviWidget::TEX_SPEEDLIMIT_5));
    for (int iSpeed = 10; iSpeed <= 120; iSpeed += 10)
    {
        const unsigned uTexture = pView->GetSpeedLimitTexture(static_cast<short>(iSpeed));
        // Relies on the signs from 10 to 120 standing in steps of ten in the enumeration: 10 gives
        // an offset of 0, and 120 gives 120 / 10 - 1 = 11.
        EXPECT_EQ(uTexture, pView->GetTexture(
                                static_cast<QNaviWidget::NaviTexture>(QNaviWidget::TEX_SPEEDLIMIT_10 + iSpeed / 10 - 1)));
        signs.insert(uTexture);
    }
    // One sign for 5 and twelve for 10 to 120, so no two speeds share a texture.
    EXPECT_EQ(signs.size(), 13u);
    EXPECT_EQ(signs.count(uNoSign), 0u);
    // Values without a picture fall back to the no-sign texture: zero, negative, between the
    // steps, or above 120.
    for (short iSpeed : {0, -5, 32767, 15, 65, 125, 130, 9})
        EXPECT_EQ(pView->GetSpeedLimitTexture(iSpeed), uNoSign) << iSpeed;
}

TEST_F(NaviWidgetTest, TexturesLiveInTheViewsContextAndAReloadReplacesThem)
{
    auto pView = MakeView(std::string(), 400, 300);
    pView->makeCurrent();
    // Counts the texture names in use below 1024. It shows a leak as a higher count, as long as
    // the names stay in that range.
    const auto liveNames = [] {
        int n = 0;
        for (GLuint u = 1; u < 1024; ++u)
            n += glIsTexture(u) == GL_TRUE;
        return n;
    };
    for (int i = 0; i < QNaviWidget::TEX_COUNT; ++i)
    {
        const unsigned u = pView->GetTexture(static_cast<QNaviWidget::NaviTexture>(i));
        ASSERT_NE(u, 0u) << i;
        EXPECT_EQ(glIsTexture(u), GL_TRUE) << i;
    }
    const int iBefore = liveNames();
    EXPECT_GE(iBefore, static_cast<int>(QNaviWidget::TEX_COUNT));
    // Reloading twice without freeing would add the view's whole set each time; an equal count
    // shows the old textures were deleted.
    pView->GenerateTexture();
    pView->GenerateTexture();
    EXPECT_EQ(liveNames(), iBefore);
    pView->doneCurrent();
}

TEST_F(NaviWidgetTest, UnreadablePicturesGiveZeroAndHiddenImages)
{
    // The last argument leaves the pictures out of the working directory.
    auto pView = MakeView(StartSettings(DEMO_LON, DEMO_LAT, 0), 400, 300, false);
    for (int i = 0; i < QNaviWidget::TEX_COUNT; ++i)
        EXPECT_EQ(pView->GetTexture(static_cast<QNaviWidget::NaviTexture>(i)), 0u) << i;
    EXPECT_EQ(pView->GetSpeedLimitTexture(60), 0u);
    EXPECT_EQ(pView->GetNaviModeCheckBox()->CurrentTexture(), 0u);
    // At lane level the car is a plain white rectangle on the dark ground;
    // the home button draws nothing.
    while (!pView->IsHDLevel())
        pView->ZoomStep(120, 200, 150);
    const QImage image = pView->grabFramebuffer();
    EXPECT_TRUE(NearColour(PixelAt(image, 200, 150), Qt::white));
    // The home button would cover 358 to 390 across and 258 to 290 upwards on this canvas; (374,
    // 274) is its middle.
    EXPECT_TRUE(NearColour(PixelAt(image, 374, 274), HD_BACKGROUND));
}

TEST_F(NaviWidgetTest, GrabShowsTheBackgroundsAndTheVehicleAtItsScreenPlace)
{
    auto pView = MakeView(StartSettings(DEMO_LON, DEMO_LAT, 0), 400, 300);
    ASSERT_NE(pView->GetScene(), nullptr);
    CMPoint place(DEMO_LON, DEMO_LAT);
    // Loads the roads around the town; the later check that the centre is not blue looks at a
    // drawn map.
    MD_MoveTo(place);
    // The vehicle 80 pixels left of and 50 above the centre.
    const double dScale = pView->GetScale();
    // Pixels divided by the scale give world units. The centre moves 80 pixels right and 50 down,
    // so the vehicle appears at 200 - 80 = 120 and 150 + 50 = 200.
    pView->SetCenter(DEMO_LON * CM_NAVI_PER_DEGREE + 80 / dScale, DEMO_LAT * CM_NAVI_PER_DEGREE - 50 / dScale, 0);
    QImage image = pView->grabFramebuffer();
    EXPECT_TRUE(NearColour(PixelAt(image, 5, 5), Qt::white));
    EXPECT_TRUE(NearColour(PixelAt(image, 120, 200), CAR_BLUE));
    // The centre shows the town's roads, not the vehicle.
    EXPECT_FALSE(NearColour(PixelAt(image, 200, 150), CAR_BLUE));

    while (!pView->IsHDLevel())
        pView->ZoomStep(120, 200, 150);
    // The scale is read again because zooming has changed it. The vehicle now sits at 200 + 100 =
    // 300 and 150 - 60 = 90.
    pView->SetCenter(DEMO_LON * CM_NAVI_PER_DEGREE - 100 / pView->GetScale(),
                     DEMO_LAT * CM_NAVI_PER_DEGREE + 60 / pView->GetScale(), 0);
    image = pView->grabFramebuffer();
    EXPECT_TRUE(NearColour(PixelAt(image, 5, 5), HD_BACKGROUND));
    EXPECT_TRUE(NearColour(PixelAt(image, 300, 90), CAR_BLUE));
    EXPECT_TRUE(NearColour(PixelAt(image, 200, 150), HD_BACKGROUND));
}

TEST_F(NaviWidgetTest, WheelOutRequestsAReloadAndLeftClickPicksWhenAsked)
{
    auto pView = MakeView(std::string(), 400, 300);
    pView->SetRedrawNeeded(false);
    mapviewtest::SendWheel(*pView, QPointF(200, 150), 120);  // in, staying at level 13
    EXPECT_FALSE(pView->IsRedrawNeeded());
    // Zooming out shows ground that may not be loaded yet, so it asks for a reload; zooming in
    // shows less than before.
    mapviewtest::SendWheel(*pView, QPointF(200, 150), -120);
    EXPECT_TRUE(pView->IsRedrawNeeded());

    // A right click in browse mode takes the clicked point (the route menu
    // that opens is closed again).
    mapviewtest::ModalAnswerer answerer;
    mapviewtest::SendMouse(*pView, QEvent::MouseButtonRelease, Qt::RightButton, QPointF(50, 60));
    EXPECT_EQ(answerer.menus, 1);
    // The click at 60 from the top is 300 - 60 = 240 from the bottom, which is how ScreenToWorld
    // counts.
    EXPECT_DOUBLE_EQ(pView->GetClickedPoint().x, pView->ScreenToWorld(50, 240).x);
    EXPECT_DOUBLE_EQ(pView->GetClickedPoint().y, pView->ScreenToWorld(50, 240).y);

    QSignalSpy spy(QEventManage::GetInstance(), &QEventManage::PostShowLinkAtrribute);
    // The same click is sent twice, first with picking off and then with it on, so the switch
    // alone accounts for the signal.
    mapviewtest::SendMouse(*pView, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(100, 100));
    EXPECT_EQ(spy.count(), 0);
    pView->SetLinkPicking(true);
    mapviewtest::SendMouse(*pView, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(100, 100));
    ASSERT_EQ(spy.count(), 1);
    const QPoint3D expected = pView->ScreenToWorld(100, 300 - 100);
    EXPECT_DOUBLE_EQ(spy[0][0].toDouble(), expected.x);
    EXPECT_DOUBLE_EQ(spy[0][1].toDouble(), expected.y);
    EXPECT_EQ(spy[0][2].value<short>(), 13);
}

TEST_F(NaviWidgetTest, LevelThirteenTakesItsEntryScaleAsLowerBound)
{
    auto pView = MakeView(std::string(), 800, 600);
    pView->SetMapLevel(8);
    EXPECT_EQ(pView->SetLevel13(), 0);
    EXPECT_EQ(pView->GetMapLevel(), 13);
    // The minimum scale moves from the initial 600 / 35.5 / 1600 to the entry scale of level 13,
    // about 0.0089.
    EXPECT_DOUBLE_EQ(pView->GetMinScale(), 600 / 35.5 / 1900);
    // Without an entry for level 13 the level is still set, but the minimum scale stays at the 0.5
    // given here.
    pView->ClearLevelScales();
    pView->SetMinScale(0.5);
    pView->SetMapLevel(8);
    pView->SetLevel13();
    EXPECT_EQ(pView->GetMapLevel(), 13);
    EXPECT_EQ(pView->GetMinScale(), 0.5);
}

TEST_F(NaviWidgetTest, RoadCacheFreedWholeOrByDeletedTiles)
{
    auto pView = MakeView(std::string(), 400, 300);
    pView->AddCachedSegments(1, 0);
    pView->AddCachedSegments(1, 3);
    pView->AddCachedSegments(2, 0);
    // Tile 1 is cached with two road classes and both must go. Tile 9 is not cached and has to be
    // passed over, which leaves tile 2.
    pView->DeletedTiles() = {1, 9};
    pView->DeleteMapTileRoads(false);
    EXPECT_EQ(pView->CachedTiles(), 1u);
    pView->AddCachedSegments(3, 1);
    // True empties the cache without looking at the set of deleted tiles.
    pView->DeleteMapTileRoads(true);
    EXPECT_EQ(pView->CachedTiles(), 0u);
    pView->AddCachedSegments(4, 1);  // the destructor frees it (leak check)
}

TEST_F(NaviWidgetTest, CentreRequestsOfTheHubOnlyWhileBrowsing)
{
    auto pView = MakeView(std::string(), 400, 300);
    // Cleared first, so that the redraw request can be traced to the accepted centre.
    pView->SetRedrawNeeded(false);
    QEventManage::GetInstance()->HandleCenterPointUpdate(1000, 2000);
    EXPECT_EQ(pView->GetCenter().x, 1000);
    EXPECT_TRUE(pView->IsRedrawNeeded());
    pView->SetDispMode(DISP_MODE_FOLLOW);
    QEventManage::GetInstance()->HandleCenterPointUpdate(3000, 4000);
    EXPECT_EQ(pView->GetCenter().x, 1000);
}

TEST_F(NaviWidgetTest, TexturesAreMadeAgainInTheNewContextAfterAReparent)
{
    auto pView = MakeView(std::string(), 400, 300);
    QWidget frame;
    frame.resize(400, 300);
    // Qt hides a widget when its parent changes, hence the show() below. The frame after that
    // gives the view the chance to load its textures in the new context.
    pView->setParent(&frame);  // the view's context is made anew
    ASSERT_TRUE(ShowCanvas(frame, 400, 300));
    pView->show();
    pView->grabFramebuffer();
    pView->makeCurrent();
    for (int i = 0; i < QNaviWidget::TEX_COUNT; ++i)
    {
        const unsigned u = pView->GetTexture(static_cast<QNaviWidget::NaviTexture>(i));
        ASSERT_NE(u, 0u) << i;
        EXPECT_EQ(glIsTexture(u), GL_TRUE) << i;
    }
    pView->doneCurrent();
    // The frame was declared after the view and is destroyed first. As a child, the view would be
    // deleted by it and then once more by its unique_ptr.
    pView->setParent(nullptr);
}

TEST(LoadTextureTest, WithoutACurrentContextNothingIsMade)
{
    // Provides the pictures, so the 0 comes from the absent context and not from an unreadable
    // file.
    ViewWorkDir dir;
    // A view of an earlier test may have left its context current in this thread.
    if (QOpenGLContext* pContext = QOpenGLContext::currentContext())
        pContext->doneCurrent();
    EXPECT_EQ(LoadTexture("./res/png/car.png"), 0u);
}

// The heading view over the display scene of the demo map.
using HeadViewSceneTest = NaviWidgetTest;

TEST_F(HeadViewSceneTest, DrawsTheCarAtTheCentreTurnedAndTheFrame)
{
    ViewWorkDir dir;
    QHeadWidget view;
    view.LoadMap();
    ASSERT_NE(view.GetScene(), nullptr);
    view.SetCenter(DEMO_LON * CM_NAVI_PER_DEGREE, DEMO_LAT * CM_NAVI_PER_DEGREE, 0);
    view.SetScale(0.03);
    ASSERT_TRUE(ShowCanvas(view, 400, 300));
    QImage image = view.grabFramebuffer();
    EXPECT_TRUE(NearColour(PixelAt(image, 200, 150), CAR_BLUE));
    // 10 pixels above the centre and still on the car, since y counts upwards here.
    EXPECT_TRUE(NearColour(PixelAt(image, 200, 160), CAR_BLUE));  // the nose points up
    EXPECT_TRUE(NearColour(PixelAt(image, 1, 150), QColor(150, 150, 150)));  // the frame
    // Turned to 90: the picture lies across, 34 pixels wide and 30 high.
    mapviewtest::SendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(300, 150));
    image = view.grabFramebuffer();
    // Half of 34 is 17, so 14 to the right is on the car. Half of 30 is 15, so 15 above the centre
    // is just off it, while the upright picture would still reach there.
    EXPECT_TRUE(NearColour(PixelAt(image, 214, 150), CAR_BLUE));
    EXPECT_FALSE(NearColour(PixelAt(image, 200, 165), CAR_BLUE));
}

TEST_F(NaviWidgetTest, FollowModeCentresOnTheVehicleEachFrameAndPostsTheMatchedFocus)
{
    auto pView = MakeView(StartSettings(DEMO_LON, DEMO_LAT, 0), 400, 300);
    // At lane level the raw position counts: the one-shot match leaves the
    // point there as the matcher's raw vehicle point.
    pView->SetHDLevel(true);
    MM_MapMatching(CMPoint(116.32, 39.92, 0), 45, 13, true);
    _MM_MAP_MATCHING_RESULT matched;
    matched.m_bValid = true;
    matched.m_stLinkKey = GeoLineKey(5, 6, 0);
    // Differs from the raw point by 0.01 degree in both directions, so the checks can tell which
    // of the two was used: the vehicle and the centre take the raw point, the focus signal takes
    // this one.
    matched.m_stMatchedPoint = CMPoint(116.33, 39.93);
    MD_SetMMResult(matched);

    pView->SetDispMode(DISP_MODE_FOLLOW);
    // Moved far away, so that just the frame itself can bring the centre to the vehicle.
    pView->SetCenter(0, 0, 0);
    QSignalSpy focus(QEventManage::GetInstance(), &QEventManage::PostFocusPointUpdate);
    pView->grabFramebuffer();
    EXPECT_DOUBLE_EQ(pView->GetVehiclePlace().x, 116.32);
    EXPECT_DOUBLE_EQ(pView->GetVehiclePlace().heading, 45);
    EXPECT_DOUBLE_EQ(pView->GetCenter().x, 116.32 * CM_NAVI_PER_DEGREE);
    EXPECT_DOUBLE_EQ(pView->GetCenter().y, 39.92 * CM_NAVI_PER_DEGREE);
    EXPECT_DOUBLE_EQ(pView->GetStartPlace().x, 116.32);  // live positions move the start
    ASSERT_GE(focus.count(), 1);
    EXPECT_DOUBLE_EQ(focus[0][0].toDouble(), 116.33 * CM_NAVI_PER_DEGREE);
    EXPECT_DOUBLE_EQ(focus[0][1].toDouble(), 39.93 * CM_NAVI_PER_DEGREE);
    EXPECT_EQ(focus[0][2].value<short>(), 13);
    EXPECT_EQ(focus[0][3].value<short>(), 1);

    // Browsing leaves the centre where the user put it.
    pView->SetDispMode(DISP_MODE_BROWSE);
    pView->SetCenter(0, 0, 0);
    pView->grabFramebuffer();
    EXPECT_EQ(pView->GetCenter().x, 0);
    // The match result belongs to the display module and outlives this view, so an empty one is
    // put back.
    MD_SetMMResult(_MM_MAP_MATCHING_RESULT());
}

TEST_F(NaviWidgetTest, LivePositionsPostRouteClearedOutsideASimulation)
{
    auto pView = MakeView(std::string(), 400, 300);
    QSignalSpy spy(QEventManage::GetInstance(), &QEventManage::PostRoutePlanStatus);
    // With live positions and no simulation, drawing a frame posts status 2.
    pView->grabFramebuffer();
    ASSERT_GE(spy.count(), 1);
    EXPECT_EQ(spy.last()[0].toInt(), 2);
    spy.clear();
    pView->SetSimulationRunning(true);
    pView->grabFramebuffer();
    EXPECT_EQ(spy.count(), 0);
    pView->SetPositionModel(true);
    EXPECT_EQ(spy.count(), 0);
    // The simulation flag is still set, so this signal comes from switching live positions off and
    // not from a frame. Switching them on posted nothing.
    pView->SetPositionModel(false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 2);
}

// Idle, the view keeps its 50 ms tick (the vehicle position is read and
// posted every tick) but draws no frame; anything it draws that changes
// brings the next frame.
TEST_F(NaviWidgetTest, AnIdleViewKeepsTickingAndDrawsOnlyWhenWhatItDrawsChanges)
{
    MM_SetPositionModel(false);
    auto pView = MakeView(StartSettings(DEMO_LON, DEMO_LAT, 90), 400, 300);
    QSignalSpy carPoints(QEventManage::GetInstance(), &QEventManage::PostCarPoint);
    // Settled: two frames' time without a frame.
    unsigned long ulFrames = pView->GetFrameCount();
    // Waits until a pause of 120 ms, more than two ticks, passes without a frame. After 50 rounds,
    // about 6 seconds, it goes on anyway and the check below decides.
    for (int i = 0; i < 50; ++i)
    {
        QTest::qWait(120);
        if (pView->GetFrameCount() == ulFrames)
            break;
        ulFrames = pView->GetFrameCount();
    }
    carPoints.clear();
    QTest::qWait(600);
    EXPECT_EQ(pView->GetFrameCount(), ulFrames) << "frames drawn while nothing changed";
    // 600 ms hold about 12 ticks of 50 ms; asking for 6 leaves room for a slow machine.
    EXPECT_GE(carPoints.count(), 6) << "ticks without a frame still post the vehicle";

    struct Change
    {
        const char* szWhat;
        std::function<void(TestNaviWidget&)> apply;
    };
    // The changes pile up on one view in this order. The vehicle entry needs the lane level entry
    // before it, since the raw point is used at that level.
    const Change changes[] = {
        {"centre", [](TestNaviWidget& v) { v.SetCenter(v.GetCenter().x + 100, v.GetCenter().y, 0); }},
        {"scale", [](TestNaviWidget& v) { v.HandleSetMapScale(v.GetScale() * 1.5); }},
        {"destination", [](TestNaviWidget& v) {
             v.SetRPPlace(1, (DEMO_LON + 0.001) * CM_NAVI_PER_DEGREE, DEMO_LAT * CM_NAVI_PER_DEGREE, 0, 13);
         }},
        {"layer", [](TestNaviWidget& v) { v.PostShowTileStatus(true); }},
        {"plan button", [](TestNaviWidget& v) { v.enableRoutePlan(true); }},
        {"drive text", [](TestNaviWidget& v) { v.HandleDriveLengthUpdate(5000, 300); }},
        {"mouse", [](TestNaviWidget& v) {
             mapviewtest::SendMouse(v, QEvent::MouseMove, Qt::NoButton, QPointF(50, 50));
         }},
        {"lane level", [](TestNaviWidget& v) { v.SetHDLevel(true); }},
        // At lane level the vehicle is the raw point of the matcher's
        // selected position.
        {"vehicle", [](TestNaviWidget&) { MM_MapMatching(CMPoint(116.32, 39.92, 0), 45, 13, true); }},
        {"route from the display", [](TestNaviWidget&) {
             RC_ROUT_CALCULATION_RESULT route;
             // The value matters just in that it differs from the route shown so far.
             route.m_dLength = 123;
             MD_SetRCResult(route);
         }},
    };
    for (const Change& change : changes)
    {
        const unsigned long ulBefore = pView->GetFrameCount();
        change.apply(*pView);
        // Waiting for the frame count to rise, with a limit of 3 seconds, keeps the test quick and
        // still tolerates a slow machine.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pView->GetFrameCount() > ulBefore; }, 3000)) << change.szWhat;
        // And quiet again.
        QTest::qWait(150);
        // The first 150 ms let the frames caused by the change finish. The 300 ms after that,
        // about six ticks, must pass without another one.
        const unsigned long ulAfter = pView->GetFrameCount();
        QTest::qWait(300);
        EXPECT_EQ(pView->GetFrameCount(), ulAfter) << change.szWhat;
    }
    // The route result is kept by the display module, so an empty one is left for the tests that
    // follow.
    MD_SetRCResult(RC_ROUT_CALCULATION_RESULT());
}
