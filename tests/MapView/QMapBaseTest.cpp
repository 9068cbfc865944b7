/*
 * Tests the map canvas base on an 800 x 600 window: coordinate conversion, drawing, mouse dispatch
 * to controls, hub messages and matrices. Tests set centre, scale, mode and car angle, then grab a
 * frame where rotation or longitude factor must be taken over, and only then read results. Drawing
 * is injected through the canvas's paintWorld hook and judged by pixels, while mouse events are
 * judged by what the controls and the canvas recorded. Screen points have their origin at the
 * bottom left, unlike the widget positions that Qt delivers. The last test covers static corner
 * calculations and needs no canvas.
 */
#include "MapView/QMapBase.h"

#include <cmath>

#include <GL/gl.h>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "Common/CMGeoCalc.h"
#include "Common/CMPoint.h"
#include "MapView/QEventManage.h"
#include "tests/MapView/MapViewTestCanvas.h"

namespace {

using namespace mapviewtest;
using Canvas = RecordingCanvas<QMapBase>;

// A world centre near the demo map (116.3 E, 39.9 N).
const QPoint3D kCenter(116.3 * CM_NAVI_PER_DEGREE, 39.9 * CM_NAVI_PER_DEGREE, 0);

class QMapBaseTest : public ::testing::Test
{
protected:
    // A failed assertion here ends the set-up, and the test body is then not run.
    void SetUp() override { ASSERT_TRUE(ShowCanvas(m_canvas, 800, 600)); }
    Canvas m_canvas;
};

// The scale is pixels per world unit, so half the canvas covers 400 / 0.02 = 20000 units across
// and 300 / 0.02 = 15000 units up.
TEST_F(QMapBaseTest, ViewportOfACanvas)
{
    m_canvas.SetCenter(0, 0, 0);
    m_canvas.SetScale(0.02);
    const QBoxF box = m_canvas.GetViewPort();
    EXPECT_DOUBLE_EQ(-20000, box.left);
    EXPECT_DOUBLE_EQ(-15000, box.bottom);
    EXPECT_DOUBLE_EQ(20000, box.right);
    EXPECT_DOUBLE_EQ(15000, box.top);
}

TEST_F(QMapBaseTest, ScreenToWorldUndoesWorldToScreenInBothModes)
{
    for (MPDISPMODE eMode : {MAP_NORTH_UP, MAP_HEADING_UP})
    {
        m_canvas.SetCenter(kCenter.x, kCenter.y, 0);
        m_canvas.SetScale(0.05);
        m_canvas.SetMapMode(eMode);
        m_canvas.SetCarAngle(33.5f);
        m_canvas.grabFramebuffer();  // one frame takes the rotation
        // The car angle is set in both modes, but only heading-up may turn the map; north-up has
        // to report 0.
        EXPECT_DOUBLE_EQ(eMode == MAP_HEADING_UP ? 33.5 : 0.0, m_canvas.GetRotationAngle());
        for (const auto& d : {std::make_pair(0.0, 0.0), std::make_pair(1234.5, -4321.25), std::make_pair(-7000.0, 100.0)})
        {
            const QPoint3D s = m_canvas.WorldToScreen(kCenter.x + d.first, kCenter.y + d.second);
            // The round trip alone would also accept two conversions that are wrong in matching
            // ways; the drawing test below ties them to real pixels.
            const QPoint3D w = m_canvas.ScreenToWorld(s.x, s.y);
            EXPECT_NEAR(kCenter.x + d.first, w.x, 0.01) << eMode;
            EXPECT_NEAR(kCenter.y + d.second, w.y, 0.01) << eMode;
        }
    }
}

TEST_F(QMapBaseTest, ConversionsMatchWhatIsDrawn)
{
    // A filled 20-pixel square around a world point lands where WorldToScreen
    // puts the point, north up and heading up.
    const QPoint3D p(kCenter.x + 3000, kCenter.y - 1500, 0);
    m_canvas.paintWorld = [&](Canvas& c) {
        // Half the side in world units: 10 / 0.05 = 200, which gives 20 pixels at any scale.
        const double h = 10 / c.GetScale();
        std::vector<Vector2d> square = {{p.x - h, p.y - h}, {p.x + h, p.y - h}, {p.x + h, p.y + h}, {p.x - h, p.y + h}};
        glColor4f(1, 0, 0, 1);
        c.DrawWorldPolygon(square, 0);
    };
    m_canvas.SetCenter(kCenter.x, kCenter.y, 0);
    m_canvas.SetScale(0.05);
    for (MPDISPMODE eMode : {MAP_NORTH_UP, MAP_HEADING_UP})
    {
        m_canvas.SetMapMode(eMode);
        m_canvas.SetCarAngle(40);
        const QImage image = m_canvas.grabFramebuffer();
        const QPoint3D s = m_canvas.WorldToScreen(p.x, p.y);
        EXPECT_EQ(QColor(255, 0, 0), PixelAt(image, static_cast<int>(s.x), static_cast<int>(s.y))) << eMode;
        // Turned by 40 degrees, the square still reaches at most about 14 pixels from its centre,
        // half its diagonal, so a point 30 pixels away must be background.
        EXPECT_EQ(QColor(255, 255, 255), PixelAt(image, static_cast<int>(s.x) + 30, static_cast<int>(s.y))) << eMode;
    }
}

TEST_F(QMapBaseTest, FilledLShapeLeavesTheNotchEmpty)
{
    // L-shaped hexagon in world units around the centre, 200 px on a side.
    const double u = 100 / 0.05;
    m_canvas.paintWorld = [&](Canvas&) {
        // The outline has its inward corner at the map centre, so three quadrants are filled and
        // the upper right one stays open. The probes below sit 50 pixels from the centre in both
        // directions, one in each quadrant.
        std::vector<Vector2d> l = {{kCenter.x - u, kCenter.y - u}, {kCenter.x + u, kCenter.y - u},
                                   {kCenter.x + u, kCenter.y},     {kCenter.x, kCenter.y},
                                   {kCenter.x, kCenter.y + u},     {kCenter.x - u, kCenter.y + u}};
        glColor4f(0, 0, 1, 1);
        m_canvas.DrawWorldPolygon(l, 0);
    };
    m_canvas.SetCenter(kCenter.x, kCenter.y, 0);
    m_canvas.SetScale(0.05);
    const QImage image = m_canvas.grabFramebuffer();
    EXPECT_EQ(QColor(0, 0, 255), PixelAt(image, 400 - 50, 300 - 50));
    EXPECT_EQ(QColor(0, 0, 255), PixelAt(image, 400 + 50, 300 - 50));
    EXPECT_EQ(QColor(0, 0, 255), PixelAt(image, 400 - 50, 300 + 50));
    EXPECT_EQ(QColor(255, 255, 255), PixelAt(image, 400 + 50, 300 + 50));  // the notch
}

TEST_F(QMapBaseTest, BackgroundAfterOneRepaint)
{
    QImage image = m_canvas.grabFramebuffer();
    EXPECT_EQ(QColor(255, 255, 255), PixelAt(image, 400, 300));
    // Corner pixels are checked besides the centre to show that the background covers the canvas
    // to its edges.
    EXPECT_EQ(QColor(255, 255, 255), PixelAt(image, 0, 0));
    m_canvas.SetHDLevel(true);  // lane level: the dark background
    image = m_canvas.grabFramebuffer();
    EXPECT_EQ(QColor(3, 29, 53), PixelAt(image, 400, 300));
    EXPECT_EQ(QColor(3, 29, 53), PixelAt(image, 799, 599));
}

TEST_F(QMapBaseTest, PressReachesControlsAndHooksWithYFromTheBottom)
{
    m_canvas.resize(800, 600);
    // Ten pixels below the top edge is y = 600 - 10 = 590 from the bottom.
    SendMouse(m_canvas, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(10, 10));
    ASSERT_EQ(1u, m_canvas.presses.size());
    EXPECT_EQ(10, m_canvas.presses[0].x);
    EXPECT_EQ(590, m_canvas.presses[0].y);

    RecordingControl control;
    // Covers x 0 to 20 and y 580 to 600, the top left corner of the canvas, so the next press
    // lands on it.
    control.MoveWindow(0, 580, 20, 20);
    m_canvas.AddControl(&control);
    SendMouse(m_canvas, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(10.7, 10.6));
    ASSERT_EQ(1u, control.presses.size());
    EXPECT_EQ(10, control.presses[0].x);
    // The order matters: 600 - 10.6 = 589.4 gives 589, whereas truncating before the flip would
    // give 590.
    EXPECT_EQ(589, control.presses[0].y);  // 600 - 10.6, truncated
    EXPECT_EQ(1u, m_canvas.presses.size());  // the control took it
}

// A press is offered to each visible control whose box contains it, not just to the first or
// topmost. The canvas's own hook is called only when no control took the press.
TEST_F(QMapBaseTest, OverlappingControlsBothTakeAPressAndHiddenOnesNone)
{
    RecordingControl a, b, hidden;
    a.MoveWindow(100, 100, 50, 50);
    b.MoveWindow(120, 120, 50, 50);
    hidden.MoveWindow(100, 100, 100, 100);
    hidden.setVisible(false);
    for (RecordingControl* p : {&a, &b, &hidden})
        m_canvas.AddControl(p);

    // (130, 130) lies in all three boxes: 100 to 150, 120 to 170 and the hidden 100 to 200.
    SendMouse(m_canvas, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(130, 600 - 130));
    EXPECT_EQ(1u, a.presses.size());
    EXPECT_EQ(1u, b.presses.size());
    EXPECT_EQ(0u, hidden.presses.size());
    EXPECT_TRUE(m_canvas.presses.empty());

    // A press on the box edge counts as inside.
    SendMouse(m_canvas, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(150, 600 - 150));
    // The count of control a is what proves the edge rule: (150, 150) is its upper right corner,
    // but lies well inside b, which would keep the press from the canvas anyway.
    EXPECT_EQ(2u, a.presses.size());
    EXPECT_TRUE(m_canvas.presses.empty());
}

// A control learns that the pointer left from a move outside its box, and only while its status is
// not normal. That same move also reaches the canvas hook, since no control contains the point.
TEST_F(QMapBaseTest, MovingOffAHoveredControlLeavesIt)
{
    RecordingControl control;
    control.MoveWindow(100, 100, 50, 50);
    m_canvas.AddControl(&control);
    SendMouse(m_canvas, QEvent::MouseMove, Qt::NoButton, QPointF(120, 600 - 120));
    EXPECT_EQ(QGlControl::BTN_HOVER, control.getBtnStatus());
    EXPECT_TRUE(m_canvas.moves.empty());  // the control contained the point

    SendMouse(m_canvas, QEvent::MouseMove, Qt::NoButton, QPointF(300, 300));
    EXPECT_EQ(1u, control.leaves.size());
    EXPECT_EQ(QGlControl::BTN_NORMAL, control.getBtnStatus());
    EXPECT_EQ(1u, m_canvas.moves.size());

    SendMouse(m_canvas, QEvent::MouseMove, Qt::NoButton, QPointF(310, 300));
    EXPECT_EQ(1u, control.leaves.size());  // status 0: no second leave
}

// Repeating the same centre posts again, so listeners can't treat a message as proof of a change.
TEST_F(QMapBaseTest, SetCenterAlwaysPostsTheCentreOnTheHub)
{
    QSignalSpy spy(QEventManage::GetInstance(), &QEventManage::PostCenterPoint);
    m_canvas.SetCenter(1, 2, 3);
    m_canvas.SetCenter(1, 2, 3);
    ASSERT_EQ(2, spy.count());
    EXPECT_EQ(1.0, spy.at(1).at(0).toDouble());
    EXPECT_EQ(2.0, spy.at(1).at(1).toDouble());
    EXPECT_EQ(3.0, spy.at(1).at(2).toDouble());
}

TEST_F(QMapBaseTest, RefreshTimerRepaints)
{
    int nFrames = 0;
    // The hook counts frames; nothing in this test asks for a repaint, so reaching three frames
    // within the time limit depends on the canvas repainting by itself.
    m_canvas.paintWorld = [&](Canvas&) { ++nFrames; };
    EXPECT_TRUE(QTest::qWaitFor([&] { return nFrames >= 3; }, 3000));
}

TEST_F(QMapBaseTest, LatitudeTableComparesGroundDistances)
{
    // East-west over north-south ground distance, about cos(latitude).
    for (double dLat : {0.5, 31.28, 39.9, 60.0})
    {
        // The argument is a latitude in world units, not degrees. At 60 degrees, for example, the
        // result must lie within 0.015 of cos(60) = 0.5.
        const double dFactor = m_canvas.LonDisPerLat(dLat * CM_NAVI_PER_DEGREE);
        EXPECT_NEAR(std::cos(dLat * M_PI / 180), dFactor, 0.015) << dLat;
    }
    // Southern latitudes read their northern mirror; beyond 90 the last entry.
    EXPECT_EQ(m_canvas.LonDisPerLat(39.9 * CM_NAVI_PER_DEGREE), m_canvas.LonDisPerLat(-39.9 * CM_NAVI_PER_DEGREE));
    // 1e12 lies far outside the table; it must be limited to the last entry instead of being used
    // as an index.
    EXPECT_EQ(m_canvas.LonDisPerLat(89.9 * CM_NAVI_PER_DEGREE), m_canvas.LonDisPerLat(1e12));
    EXPECT_TRUE(std::isfinite(m_canvas.LonDisPerLat(89.9 * CM_NAVI_PER_DEGREE)));

    m_canvas.SetCenter(kCenter.x, kCenter.y, 0);
    m_canvas.grabFramebuffer();
    // The stored factor is read after a frame has been drawn for the new centre.
    EXPECT_EQ(m_canvas.LonDisPerLat(kCenter.y), m_canvas.GetLongitudeFactor());
}

TEST_F(QMapBaseTest, MatrixPathBuildsRotationLongitudeAndScale)
{
    m_canvas.SetCenter(kCenter.x, kCenter.y, 0);
    m_canvas.SetScale(0.5);
    // Heading-up is needed for the car angle to enter the rotation, and the frame below must be
    // drawn before the matrices are built from it.
    m_canvas.SetMapMode(MAP_HEADING_UP);
    m_canvas.SetCarAngle(90);
    m_canvas.grabFramebuffer();
    m_canvas.Draw3DElementsReady();
    const double f = m_canvas.GetLongitudeFactor();
    // R(90) = rows (0, 1), (-1, 0); times diag(f, 1) times diag(0.5, 0.5).
    const double expected[16] = {0, 0.5, 0, 0, -0.5 * f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
    {
        // The tolerance absorbs rounding, as the cosine of 90 degrees is not exactly zero in
        // floating point.
        EXPECT_NEAR(expected[i], m_canvas.GetWorldViewMatrix().m_dValues[i], 1e-12) << i;
        EXPECT_EQ(m_canvas.GetWorldViewMatrix().m_dValues[i], m_canvas.GetCombinedMatrix().m_dValues[i]) << i;
    }
}

TEST(QMapBaseGeometryTest, RectangleTriangleAndArrowCorners)
{
    const CMPoint p1(116.3, 39.9);
    const CMPoint p2(116.301, 39.9);  // due east
    // Angles count anticlockwise from east, so 90 is north. Going from p1 to p2, the last argument
    // moves the far side 10 to the left, which puts corner 2 beyond p2 and corner 3 beyond p1.
    const std::vector<CMPoint> rect = QMapBase::RectangleCorners(p1, p2, 0, 10);
    ASSERT_EQ(4u, rect.size());
    EXPECT_NEAR(10, CalcSphericalDistance(rect[1], rect[2]), 0.01);
    EXPECT_NEAR(90, CalcAngle(rect[1], rect[2]), 0.01);  // to the left of east is north
    EXPECT_NEAR(0, CalcSphericalDistance(rect[3], GetNextPoint(p1, 90, 10)), 0.01);

    // The third corner stands 5 off the midpoint of the base, on the left of the direction p1 to
    // p2.
    const std::vector<CMPoint> tri = QMapBase::TriangleCorners(p1, p2, 5);
    ASSERT_EQ(3u, tri.size());
    const CMPoint mid(116.3005, 39.9);
    EXPECT_NEAR(5, CalcSphericalDistance(mid, tri[2]), 0.01);
    EXPECT_GT(tri[2].getY(), mid.getY());

    // The tip comes first, followed by two corners 3 to either side of a base point 8 away from
    // the tip.
    const std::vector<CMPoint> arrow = QMapBase::ArrowCorners(p1, 0, 8, 3);
    ASSERT_EQ(3u, arrow.size());
    EXPECT_EQ(p1, arrow[0]);
    const CMPoint base = GetNextPoint(p1, 0, 8);
    EXPECT_NEAR(3, CalcSphericalDistance(base, arrow[1]), 0.01);
    EXPECT_GT(arrow[1].getY(), base.getY());  // bearing + 90: north of an east-going base
    EXPECT_LT(arrow[2].getY(), base.getY());
}

}  // namespace
