/*
 * Operates a 400 x 300 heading view with simulated mouse releases and reads back the heading, the
 * posted outcome and the drawn pixels. A left release on free canvas sets the heading from the
 * canvas centre to that point, while a release on one of the two buttons only posts true or false.
 * Points are given with y upwards and are flipped once, in the fixture's Release.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QSignalSpy>

#include "Common/CMPoint.h"
#include "MapView/QGlControl.h"
#include "MapView/QHeadWidget.h"
#include "tests/MapView/MapViewTestCanvas.h"
#include "tests/MapView/ViewWorkDir.h"

using mapviewtest::NearColour;
using mapviewtest::PixelAt;
using mapviewtest::SendMouse;
using mapviewtest::ShowCanvas;
using mapviewtest::ViewWorkDir;

namespace {

// A 400 x 300 heading view over the build's pictures, without a scene.
class HeadWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(ShowCanvas(m_view, 400, 300)); }

    // A release at a canvas point (y upwards).
    void Release(Qt::MouseButton button, int x, int y)
    {
        // Qt counts y downwards from the top, so canvas point (200, 250) is sent as widget point
        // (200, 50).
        SendMouse(m_view, QEvent::MouseButtonRelease, button, QPointF(x, 300 - y));
    }

    // Must stay declared before the view: members are constructed in order and destroyed in
    // reverse, so the directory is set up before the view and outlives it.
    ViewWorkDir m_dir;
    QHeadWidget m_view;
};

}  // namespace

TEST_F(HeadWidgetTest, LeftReleaseTurnsTheCarTowardsThePoint)
{
    const struct
    {
        int x, y;
        // Degrees clockwise from straight up, seen from the centre (200, 150): (300, 250) lies 100
        // right and 100 up, giving 45. The last case is the centre itself, which has no direction
        // and must give 0 instead of keeping the previous 45.
        double dHeading;
    } cases[] = {{200, 250, 0}, {300, 150, 90}, {200, 50, 180}, {100, 150, 270}, {300, 250, 45}, {200, 150, 0}};
    for (const auto& c : cases)
    {
        Release(Qt::LeftButton, c.x, c.y);
        EXPECT_NEAR(m_view.GetHeading(), c.dHeading, 1e-4) << c.x << ", " << c.y;
    }
    Release(Qt::LeftButton, 300, 150);
    // As a left release this point would give 0; the heading has to stay at 90.
    Release(Qt::RightButton, 200, 250);
    EXPECT_NEAR(m_view.GetHeading(), 90, 1e-4);
}

TEST_F(HeadWidgetTest, ButtonsSitBesideTheCarAndPostTheOutcomeOnly)
{
    ASSERT_NE(m_view.GetConfirmButton(), nullptr);
    EXPECT_EQ(m_view.GetConfirmButton()->box().left, 32);
    EXPECT_EQ(m_view.GetConfirmButton()->box().bottom, 126);
    EXPECT_EQ(m_view.GetConfirmButton()->box().right, 80);
    EXPECT_EQ(m_view.GetCancelButton()->box().left, 320);
    EXPECT_EQ(m_view.GetCancelButton()->box().bottom, 126);
    EXPECT_NE(m_view.GetCarTexture(), 0u);

    Release(Qt::LeftButton, 300, 150);  // heading 90
    // Created after the heading release, so the counts below start with the button releases.
    QSignalSpy spy(&m_view, &QHeadWidget::PostHeadingAdjustStatus);
    Release(Qt::LeftButton, 56, 150);  // on confirm
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy[0][0].toBool());
    // Taken as a heading, the point (56, 150) left of the centre would have given 270.
    EXPECT_NEAR(m_view.GetHeading(), 90, 1e-4);
    Release(Qt::LeftButton, 344, 150);  // on cancel
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy[1][0].toBool());
}

TEST_F(HeadWidgetTest, PlaceIsTheCentreWithTheHeadingAndLevel)
{
    m_view.SetCenter(1000, 2000, 0);
    m_view.SetLevel(13);
    Release(Qt::LeftButton, 100, 150);
    // Starts at a value other than the expected 0, so the check proves that the call wrote it.
    int iType = -1;
    double x = 0;
    double y = 0;
    double dHeading = 0;
    int iLevel = 0;
    m_view.GetRPPlace(iType, x, y, dHeading, iLevel);
    EXPECT_EQ(iType, 0);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 2000);
    EXPECT_NEAR(dHeading, 270, 1e-4);
    EXPECT_EQ(iLevel, 13);
}

TEST_F(HeadWidgetTest, WithoutSceneOnlyTheBackgroundAndButtonsAreDrawn)
{
    ASSERT_EQ(m_view.GetScene(), nullptr);
    const QImage image = m_view.grabFramebuffer();
    // (200, 150) is the canvas centre; (40, 150) lies within the confirm button, which spans x 32
    // to 80.
    EXPECT_TRUE(NearColour(PixelAt(image, 200, 150), Qt::white));  // no car
    EXPECT_TRUE(NearColour(PixelAt(image, 40, 150), QColor(40, 170, 70)));  // the confirm picture
}
