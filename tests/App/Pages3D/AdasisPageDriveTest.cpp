// The ADASIS page over the real engine: a route planned on the demo town and
// driven with positions along it; the lanes of the ADASIS v3 path reach the
// page and are drawn (pixel check of a grab under Xvfb).
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "App/Pages3D/AdasisDataProvider.h"
#include "App/Pages3D/QPageAdasis.h"
#include "Common/CMGeoCalc.h"
#include "HorizonProvider/HPInterface.h"
#include "MapDisplay/MDInterface.h"
#include "MapDisplay/MEInterface.h"
#include "MapMatching/MMInterface.h"
#include "RouteCalculation/RCInterface.h"
#include "tests/App/AppEngine.h"
#include "tests/App/Pages3D/PageTestSupport.h"
#include "tests/support/DemoPlaces.h"
#include "tests/support/OutputCapture.h"

namespace {

using pagetest::CountLight;
using pagetest::PageLog;

// Positions every 100 ms at dSpeed m/s along the line through the points.
std::vector<_MM_VEHICLE_POSITION> DriveAlong(const std::vector<CMPoint>& line, double dSpeed)
{
    // Fewer than two points give no positions, because the loop condition adds to i instead of
    // subtracting from an unsigned size.
    std::vector<_MM_VEHICLE_POSITION> positions;
    for (size_t i = 0; i + 1 < line.size(); ++i)
    {
        const CMPoint& a = line[i];
        const CMPoint& b = line[i + 1];
        const double dLength = a.Distance(b);
        const float fHeading = static_cast<float>(ToNDSAngle(CalcAngle(a, b)));
        // One step is the way covered in 100 ms, 1.2 m at 12 m/s. The end of a segment is left
        // out, since the next segment starts there with d = 0, so the very last point of the line
        // is not sent. A segment of length zero adds nothing, which also keeps the division below
        // away from zero.
        for (double d = 0; d < dLength; d += dSpeed / 10)
        {
            const double t = d / dLength;
            _MM_VEHICLE_POSITION position;
            position.m_stPoint = CMPoint(a.getX() + (b.getX() - a.getX()) * t, a.getY() + (b.getY() - a.getY()) * t);
            position.m_stOriPoint = position.m_stPoint;
            position.m_fHeading = fHeading;
            position.m_fSpeed = static_cast<float>(dSpeed);
            position.m_iStatus = 4;
            positions.push_back(position);
        }
    }
    return positions;
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(AdasisPageDriveTest, TheLanesOfADrivenRouteAreDrawnOnThePage)
{
    apptest::ProgramWorkDir work;
    // Written before ME_Initialize, so that the setting is in place when the engine starts. The
    // test later waits for the v3 path.
    work.Dir().WriteFile("config/hpconfig.ini", "AdasisVersion = 3\n");
    {
        testsupport::OutputCapture quiet;
        ME_Initialize();
    }

    // East along the town's first street, from the middle of T00-T10 to the
    // middle of T20-T30.
    const CMPoint start = testsupport::DemoPointBetween("T00", "T10");
    const CMPoint dest = testsupport::DemoPointBetween("T20", "T30");
    std::vector<RCPlace> places = {testsupport::RoutePlace(RC_PLACE_START, start, 90),
                                   testsupport::RoutePlace(RC_PLACE_DEST, dest, 361)};
    RCCond cond;
    cond.m_uiCond = RC_COND_RECOMMEND;
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(RC_PlanRoute(places, cond), 1);
    }

    // Three seconds of the drive; the horizon makes the path and follows the car.
    const std::vector<_MM_VEHICLE_POSITION> drive =
        DriveAlong({start, testsupport::DemoNodePoint("T10"), testsupport::DemoNodePoint("T20"), dest}, 12.0);
    // The loop below reads the first 30 entries without a check of its own. At 1.2 m a step they
    // cover about 36 m.
    ASSERT_GT(drive.size(), 30u);
    {
        testsupport::OutputCapture quiet;
        for (size_t i = 0; i < 30; ++i)
        {
            // A copy, because the drive is const and the timestamp has to be the moment of
            // sending, not the moment the list was built.
            _MM_VEHICLE_POSITION position = drive[i];
            position.m_llTimestamp = NowMs();
            MM_SetVehiclePosition(&position);
            // Keeps Qt's event loop running, unlike a plain sleep. The pause matches the spacing
            // of DriveAlong, so the car really moves at about the speed it reports.
            QTest::qWait(100);
        }
    }
    std::map<unsigned, HPLaneGroupInfo> groups;
    // The path may not be ready once the last position is sent, so it is polled for up to five
    // seconds. The same call fills the groups used below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !HP_GetPathLaneGroup(groups).empty(); }, 5000)) << "no v3 path";
    size_t nLanes = 0;
    bool bCarOnPath = false;
    _MM_MAP_MATCHING_RESULT matched;
    MD_GetMMResult(matched);
    for (const auto& entry : groups)
    {
        nLanes += entry.second.m_vLanes.size();
        bCarOnPath = bCarOnPath || entry.second.m_stKey == matched.m_stLaneSectionKey;
    }
    ASSERT_GT(nLanes, 2u);
    EXPECT_TRUE(bCarOnPath) << "the car is matched on a lane group of the path";

    // Created before the page so that no early script message is missed, and outside its block so
    // that the log outlives the page.
    PageLog log;
    {
        QPageAdasis page(nullptr);
        ASSERT_EQ(page.status(), QQuickWidget::Ready) << "QML errors";
        page.resize(800, 600);
        page.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.Has("scene: ready adasis"); }, 90000));
        // The ready message comes from the script, so the view gets another second to paint before
        // the grab.
        QTest::qWait(1000);
        const QImage before = page.grabFramebuffer();

        AdasisDataProvider* pProvider = GetSingletonAdasisDataProvider();
        // Called directly, so the lane document is built at a known moment, after the grab without
        // lanes.
        pProvider->getLane();
        const QJsonArray features = QJsonDocument::fromJson(pProvider->getLaneJson().toUtf8())["features"].toArray();
        EXPECT_EQ(static_cast<size_t>(features.size()), nLanes) << "one line per lane of the path";
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.Has("scene: lane document lines"); }, 10000));
        const std::string strLines = log.Last("scene: lane document lines");
        EXPECT_EQ(strLines.substr(strLines.rfind(' ') + 1), std::to_string(features.size())) << strLines;
        QTest::qWait(1000);
        const QImage after = page.grabFramebuffer();
        ASSERT_FALSE(after.isNull());
        if (qEnvironmentVariableIsSet("PAGES3D_GRAB_DIR"))
        {
            before.save(qEnvironmentVariable("PAGES3D_GRAB_DIR") + "/adasis-before.png");
            after.save(qEnvironmentVariable("PAGES3D_GRAB_DIR") + "/adasis.png");
        }
        // White (colour 0) lane lines on the dark ground, along the street
        // east of the path's start, the scene's origin in the middle.
        EXPECT_EQ(CountLight(before), 0) << "nothing light before the lanes";
        EXPECT_GT(CountLight(after), 150) << "light lane lines drawn";
        // Only the right half is counted; in a grab 800 pixels wide that is x from 400 to 799.
        EXPECT_GT(CountLight(after.copy(after.width() / 2, 0, after.width() / 2, after.height())), 150)
            << "east of the origin";
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    }
    // The page is already destroyed here, so nothing shown still uses the provider. Its worker is
    // joined before the engine is taken down.
    QPageAdasis::Release();
    testsupport::OutputCapture quiet;
    ME_Destroy();
}

}  // namespace
