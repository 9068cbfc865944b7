/*
 * Tests zooming by wheel and dragging by mouse on an 800 x 600 canvas, plus the box type and the
 * check box control. A wheel step yields a candidate scale, from which map level and lane-level
 * flag are derived, and the zoom type decides whether and about which point the scale is applied.
 * Visible controls under the pointer, a running drag and a lane-level simulation each change that
 * path. Most tests set scale and level directly, send one event and read the state back, so the
 * order of the setters and events matters.
 */
#include "MapView/QMapDispCtrl.h"
#include "MapView/QMapDispZoom.h"

#include <cmath>
#include <ostream>
#include <string>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "Common/CMPoint.h"
#include "MapView/QEventManage.h"
#include "tests/MapView/MapViewTestCanvas.h"

namespace {

using namespace mapviewtest;
using Zoom = RecordingCanvas<QMapDispZoom>;
using Ctrl = RecordingCanvas<QMapDispCtrl>;

const QPoint3D kZoomCenter(116.3 * CM_NAVI_PER_DEGREE, 39.9 * CM_NAVI_PER_DEGREE, 0);

// An 800 x 600 canvas on screen, centred on kZoomCenter at scale 0.05.
template <class Canvas>
class CanvasTest : public ::testing::Test
{
protected:
    // Centre and scale are set after the canvas is shown, so each test starts from these values
    // and not from what showing it left behind.
    void SetUp() override
    {
        ASSERT_TRUE(ShowCanvas(m_canvas, 800, 600));
        m_canvas.SetCenter(kZoomCenter.x, kZoomCenter.y, 0);
        m_canvas.SetScale(0.05);
    }
    Canvas m_canvas;
};

// FillLevels is called by the tests that need level changes; the others run with the canvas's own
// lowest level of 13, where zooming out can't leave that level.
class QMapDispZoomTest : public CanvasTest<Zoom>
{
protected:
    // The view's level table of the checks below.
    void FillLevels()
    {
        // The scale is the lower limit of a level: below 0.04 level 13 is left, below 0.01 level
        // 10, below 0.002 level 8. Levels in between have no entry and are passed over.
        m_canvas.SetLevelEntryScale(13, 0.04);
        m_canvas.SetLevelEntryScale(10, 0.01);
        m_canvas.SetLevelEntryScale(8, 0.002);
        m_canvas.SetLowestMapLevel(4);
    }
};

struct WheelCase
{
    // Also serves as the suffix of the test name, so it must be unique and contain only letters,
    // digits or underscores.
    const char* pszName;
    int iDelta;
    // Expected ratio of new to old scale.
    double dFactor;
};

// GoogleTest finds this overload through the argument's type and prints the name in messages
// instead of the raw bytes.
void PrintTo(const WheelCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class QMapDispZoomWheelTest : public QMapDispZoomTest, public ::testing::WithParamInterface<WheelCase>
{
};

// A delta of 120 is one step of 1.125, and 240 is two steps: 1.125 * 1.125 = 1.265625. Zooming out
// divides by the same factor, so equal steps in and out cancel.
TEST_P(QMapDispZoomWheelTest, WheelScalesByPowersOfOnePointOneTwoFive)
{
    m_canvas.SetZoomType(ZOOM_CENTER);
    SendWheel(m_canvas, QPointF(400, 300), GetParam().iDelta);
    EXPECT_DOUBLE_EQ(0.05 * GetParam().dFactor, m_canvas.GetScale());
    EXPECT_EQ(13, m_canvas.GetMapLevel());  // the finest level stays
}

INSTANTIATE_TEST_SUITE_P(Deltas, QMapDispZoomWheelTest,
                         ::testing::Values(WheelCase{"In120", 120, 1.125}, WheelCase{"Out120", -120, 1 / 1.125},
                                           WheelCase{"In240", 240, 1.265625},
                                           WheelCase{"Out240", -240, 1 / 1.265625}),
                         [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.pszName); });

// The second argument of GetMapLevel tells the direction, true for zooming out. Despite its name
// the call also changes state: it updates the smallest scale and sets the change flags.
TEST_F(QMapDispZoomTest, ZoomOutPassesSeveralLevelsZoomInOneAtMost)
{
    FillLevels();
    m_canvas.SetMapLevel(13);
    // 0.005 lies below the limits 0.04 and 0.01 but above 0.002, so the search passes level 10 and
    // stops at 8 in a single call.
    EXPECT_EQ(8, m_canvas.GetMapLevel(0.005, true));
    EXPECT_DOUBLE_EQ(0.002, m_canvas.GetMinScale());
    EXPECT_TRUE(m_canvas.IsLevelChanged());

    m_canvas.SetMapLevel(8);
    // Both flags are cleared first, so the checks below see only what the following call sets.
    m_canvas.SetLevelChanged(false);
    m_canvas.SetRedrawNeeded(false);
    // 0.012 has passed the 0.01 of level 10, the next entry above 8.
    EXPECT_EQ(10, m_canvas.GetMapLevel(0.012, false));
    EXPECT_TRUE(m_canvas.IsLevelChanged());
    EXPECT_TRUE(m_canvas.IsRedrawNeeded());

    // Not yet far enough in for level 10: stays at 8.
    m_canvas.SetMapLevel(8);
    EXPECT_EQ(8, m_canvas.GetMapLevel(0.005, false));
    // At 13 zooming in never changes the level.
    m_canvas.SetMapLevel(13);
    EXPECT_EQ(13, m_canvas.GetMapLevel(0.4, false));
    // Never coarser than the lowest map level.
    m_canvas.SetLowestMapLevel(10);
    m_canvas.SetMapLevel(13);
    // 0.0001 is below each entry of the table, so only the lowest level stops the search.
    EXPECT_EQ(10, m_canvas.GetMapLevel(0.0001, true));
}

TEST_F(QMapDispZoomTest, WheelThroughTheLevels)
{
    FillLevels();
    m_canvas.SetZoomType(ZOOM_CENTER);
    m_canvas.SetScale(0.0056);
    m_canvas.SetMapLevel(13);
    // The new scale falls below the 0.01 of level 10, so one wheel step goes from 13 straight to
    // 8.
    SendWheel(m_canvas, QPointF(400, 300), -120);  // 0.0056 / 1.125 = 0.004977...
    EXPECT_EQ(8, m_canvas.GetMapLevel());
    EXPECT_DOUBLE_EQ(0.0056 / 1.125, m_canvas.GetScale());

    m_canvas.SetScale(0.0107);
    // Starts at level 8, left by the previous step; 0.0107 * 1.125 = 0.0120375 is beyond 0.01,
    // which leads to 10.
    SendWheel(m_canvas, QPointF(400, 300), 120);  // 0.0120375
    EXPECT_EQ(10, m_canvas.GetMapLevel());
}

TEST_F(QMapDispZoomTest, ScaleStaysWithinItsBounds)
{
    m_canvas.SetZoomType(ZOOM_CENTER);
    m_canvas.SetScale(0.021);
    // Four steps would give 0.021 / 1.6018, about 0.0131, so the result is held at 0.02.
    SendWheel(m_canvas, QPointF(400, 300), -480);
    EXPECT_DOUBLE_EQ(0.02, m_canvas.GetScale());  // lowest level 13: the smallest scale holds
    m_canvas.SetScale(0.41);
    // 0.41 * 1.6018 is about 0.657, which is cut to the upper bound 0.42.
    SendWheel(m_canvas, QPointF(400, 300), 480);
    EXPECT_DOUBLE_EQ(0.42, m_canvas.GetScale());
}

TEST_F(QMapDispZoomTest, LaneLevelFlagIsPostedOnEveryStep)
{
    QSignalSpy spy(QEventManage::GetInstance(), &QEventManage::PostIsHDLevel);
    m_canvas.SetZoomType(ZOOM_CENTER);
    m_canvas.SetScale(0.075);
    SendWheel(m_canvas, QPointF(400, 300), 120);  // 0.084375
    EXPECT_TRUE(m_canvas.IsHDLevel());
    // The ratio measures the scale from 0.02 over a span of 0.4: 0.064375 / 0.4 = 0.1609375.
    EXPECT_NEAR((0.084375 - 0.02) / 0.4, m_canvas.GetHDScaleRatio(), 1e-12);
    SendWheel(m_canvas, QPointF(400, 300), -120);
    EXPECT_FALSE(m_canvas.IsHDLevel());
    // One message per wheel step, carrying the flag as it stands after that step.
    ASSERT_EQ(2, spy.count());
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
}

// Level and flag follow the scale the wheel would have produced, about 0.00498 and then 0.09,
// although the scale itself is never applied.
TEST_F(QMapDispZoomTest, ZoomTypeNoneChangesLevelAndFlagButNotTheScale)
{
    FillLevels();
    m_canvas.SetZoomType(ZOOM_NONE);
    m_canvas.SetScale(0.0056);
    SendWheel(m_canvas, QPointF(400, 300), -120);
    EXPECT_EQ(8, m_canvas.GetMapLevel());
    EXPECT_DOUBLE_EQ(0.0056, m_canvas.GetScale());
    m_canvas.SetScale(0.08);
    SendWheel(m_canvas, QPointF(400, 300), 120);
    EXPECT_TRUE(m_canvas.IsHDLevel());
    EXPECT_DOUBLE_EQ(0.08, m_canvas.GetScale());
}

TEST_F(QMapDispZoomTest, ZoomAboutThePointerKeepsTheWorldPointUnderIt)
{
    ASSERT_EQ(ZOOM_POINTER, m_canvas.GetZoomType());  // the layer's own choice
    const QPoint3D before = m_canvas.ScreenToWorld(600, 450);
    SendWheel(m_canvas, QPointF(600, 600 - 450), 120);
    EXPECT_DOUBLE_EQ(0.05 * 1.125, m_canvas.GetScale());
    // The centre has to move to make this hold. The point 150 pixels above the centre is 150 /
    // 0.05 = 3000 units up before the step and 150 / 0.05625, about 2667, after it, so the centre
    // rises by about 333.
    const QPoint3D after = m_canvas.ScreenToWorld(600, 450);
    EXPECT_NEAR(before.x, after.x, 1e-6);
    EXPECT_NEAR(before.y, after.y, 1e-6);
}

TEST_F(QMapDispZoomTest, DuringASimulationAtLaneLevelTheScaleStaysInTheLaneRange)
{
    m_canvas.SetSimulationRunning(true);
    m_canvas.SetHDLevel(true);
    m_canvas.SetScale(0.1);
    m_canvas.SetMapLevel(13);
    QSignalSpy spy(QEventManage::GetInstance(), &QEventManage::PostIsHDLevel);
    // Unrestricted, twenty steps out would bring 0.1 down to about 0.0095; the scale is checked
    // after each step, so a brief dip below 0.08 would be caught too.
    for (int i = 0; i < 20; ++i)
    {
        SendWheel(m_canvas, QPointF(400, 300), -120);
        EXPECT_GE(m_canvas.GetScale(), 0.08);
    }
    for (int i = 0; i < 40; ++i)
    {
        SendWheel(m_canvas, QPointF(400, 300), 120);
        EXPECT_LE(m_canvas.GetScale(), 0.42);
    }
    EXPECT_DOUBLE_EQ(0.42, m_canvas.GetScale());
    // The spy was attached after SetHDLevel, so it sees the wheel steps only.
    EXPECT_EQ(0, spy.count());  // nothing posted, the level untouched
    EXPECT_TRUE(m_canvas.IsHDLevel());
}

TEST_F(QMapDispZoomTest, WheelOverAVisibleControlDoesNotZoom)
{
    RecordingControl control;
    control.MoveWindow(700, 500, 50, 50);
    m_canvas.AddControl(&control);
    // (720, 520) lies in the control's box of 700 to 750 by 500 to 550. The control takes the
    // event, so neither the zoom nor the canvas's wheel hook sees it.
    SendWheel(m_canvas, QPointF(720, 600 - 520), 120);
    EXPECT_DOUBLE_EQ(0.05, m_canvas.GetScale());
    EXPECT_EQ(1u, control.wheels.size());
    EXPECT_TRUE(m_canvas.wheels.empty());

    control.setVisible(false);
    SendWheel(m_canvas, QPointF(720, 600 - 520), 120);
    EXPECT_DOUBLE_EQ(0.05 * 1.125, m_canvas.GetScale());
}

TEST(QBoxFTest, Operations)
{
    QBoxF box;
    // The box is laid around the centre: 10 - 2 = 8 to 12 and 20 - 3 = 17 to 23. The z of 5 is not
    // kept, as the centre read back below has z 0.
    box.set(QPoint3D(10, 20, 5), 4, 6);
    EXPECT_EQ(8, box.left);
    EXPECT_EQ(17, box.bottom);
    EXPECT_EQ(12, box.right);
    EXPECT_EQ(23, box.top);
    EXPECT_EQ(4, box.width());
    EXPECT_EQ(6, box.height());
    // Returns a new box grown about the same centre, 4 * 1.5 = 6 by 6 * 1.5 = 9.
    const QBoxF big = box.scale(1.5);
    EXPECT_EQ(6, big.width());
    EXPECT_EQ(9, big.height());
    EXPECT_EQ(10, big.center().x);
    EXPECT_EQ(20, big.center().y);
    EXPECT_EQ(0, big.center().z);
    EXPECT_TRUE(box.isContain(8, 17));    // a corner
    EXPECT_TRUE(box.isContain(12, 20));   // an edge
    EXPECT_FALSE(box.isContain(12.0001, 20));
}

using QMapDispCtrlTest = CanvasTest<Ctrl>;

TEST_F(QMapDispCtrlTest, LeftDragMovesTheCentreWithThePointer)
{
    SendMouse(m_canvas, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(100, 500));  // screen (100, 100)
    EXPECT_TRUE(m_canvas.IsDragging());
    EXPECT_EQ(Qt::ClosedHandCursor, m_canvas.cursor().shape());
    SendMouse(m_canvas, QEvent::MouseMove, Qt::LeftButton, QPointF(130, 490));  // screen (130, 110)
    SendMouse(m_canvas, QEvent::MouseMove, Qt::LeftButton, QPointF(150, 480));  // screen (150, 120)
    // The map follows the pointer, so the centre goes the opposite way: 50 pixels right and 20 up
    // move it by -1000 and -400 units. Both moves add up to the full distance from the press.
    EXPECT_DOUBLE_EQ(kZoomCenter.x - 50 / 0.05, m_canvas.GetCenter().x);
    EXPECT_DOUBLE_EQ(kZoomCenter.y - 20 / 0.05, m_canvas.GetCenter().y);
    // The last step covers only the latest move, from (130, 110) to (150, 120), not the whole
    // drag.
    EXPECT_EQ(20, m_canvas.GetLastStepX());
    EXPECT_EQ(10, m_canvas.GetLastStepY());

    // The wheel is ignored while dragging.
    SendWheel(m_canvas, QPointF(150, 480), 120);
    EXPECT_DOUBLE_EQ(0.05, m_canvas.GetScale());

    SendMouse(m_canvas, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(150, 480));
    EXPECT_FALSE(m_canvas.IsDragging());
    EXPECT_EQ(Qt::ArrowCursor, m_canvas.cursor().shape());
    // After the release a move must not shift the centre, and the wheel works again.
    SendMouse(m_canvas, QEvent::MouseMove, Qt::NoButton, QPointF(300, 300));
    EXPECT_DOUBLE_EQ(kZoomCenter.x - 50 / 0.05, m_canvas.GetCenter().x);
    SendWheel(m_canvas, QPointF(400, 300), 120);
    EXPECT_DOUBLE_EQ(0.05 * 1.125, m_canvas.GetScale());
}

TEST_F(QMapDispCtrlTest, NoDragWhenMovingIsOffOrWithTheRightButton)
{
    SendMouse(m_canvas, QEvent::MouseButtonPress, Qt::RightButton, QPointF(100, 500));
    EXPECT_FALSE(m_canvas.IsDragging());
    // Switching movement off blocks the start of a drag, so the following move with the button
    // held leaves the centre alone.
    m_canvas.SetEnableMove(false);
    SendMouse(m_canvas, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(100, 500));
    EXPECT_FALSE(m_canvas.IsDragging());
    SendMouse(m_canvas, QEvent::MouseMove, Qt::LeftButton, QPointF(200, 400));
    EXPECT_DOUBLE_EQ(kZoomCenter.x, m_canvas.GetCenter().x);
}

TEST_F(QMapDispCtrlTest, CheckBoxClickShowsTheOtherTextureAndCarriesTheNewState)
{
    const unsigned uRed = MakeTexture(m_canvas, QColor(255, 0, 0));
    const unsigned uBlue = MakeTexture(m_canvas, QColor(0, 0, 255));
    ASSERT_NE(0u, uRed);
    ASSERT_NE(0u, uBlue);
    // The first texture stands for the checked state, in which the box starts, and the second for
    // unchecked.
    QGlCheckBox box(uRed, uBlue);
    box.MoveWindow(700, 500, 40, 40);
    m_canvas.AddControl(&box);
    EXPECT_TRUE(box.isChecked());
    QSignalSpy clicked(&box, SIGNAL(clicked(bool)));

    QImage image = m_canvas.grabFramebuffer();
    EXPECT_EQ(QColor(255, 0, 0), PixelAt(image, 720, 520));  // checked: the first texture
    EXPECT_EQ(QColor(255, 255, 255), PixelAt(image, 690, 520));

    SendMouse(m_canvas, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(720, 80));
    EXPECT_EQ(QGlControl::BTN_PRESSED, box.getBtnStatus());
    // The click is reported on the release, after the state has flipped, so the signal carries
    // false. The status becomes hover because the pointer is still over the box.
    SendMouse(m_canvas, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(720, 80));
    EXPECT_EQ(QGlControl::BTN_HOVER, box.getBtnStatus());
    ASSERT_EQ(1, clicked.count());
    EXPECT_FALSE(clicked.at(0).at(0).toBool());
    EXPECT_FALSE(m_canvas.IsDragging());  // the control took the press

    // The box is hovered now, so its 40 pixels become 48, from x 696 to 744 around 720. The probe
    // at 697 would lie outside the unscaled box, which starts at 700.
    image = m_canvas.grabFramebuffer();
    EXPECT_EQ(QColor(0, 0, 255), PixelAt(image, 720, 520));
    // Hovered: drawn 1.2 times larger about its centre (48 px wide).
    EXPECT_EQ(QColor(0, 0, 255), PixelAt(image, 697, 520));

    // A button with texture 0 and a check box missing one texture draw nothing.
    QGlButton empty;
    empty.MoveWindow(100, 100, 40, 40);
    // Starts checked like the box above and has that texture, yet stays invisible: both textures
    // are needed before either is drawn.
    QGlCheckBox half(uRed, 0);
    half.MoveWindow(200, 100, 40, 40);
    m_canvas.AddControl(&empty);
    m_canvas.AddControl(&half);
    image = m_canvas.grabFramebuffer();
    EXPECT_EQ(QColor(255, 255, 255), PixelAt(image, 120, 120));
    EXPECT_EQ(QColor(255, 255, 255), PixelAt(image, 220, 120));
}

}  // namespace
