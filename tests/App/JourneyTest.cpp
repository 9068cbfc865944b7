// One whole user journey through the program's window over the real engine
// on the demo map, with synthetic input under Xvfb: the start (with its
// heading confirmed in the heading view) and the destination set from the
// map view's context menu, the plan button, play on the simulation toolbar,
// speed 1000, 20 s of driving, stop. Grabs of the map view show the route and
// the vehicle moving along it; the horizon of the run, ADASIS v2 frames on a
// socket-pair CAN bus and ADASIS v3 messages on ZeroMQ, decodes with
// canmatrix and Python protobuf.
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QStackedWidget>
#include <QTest>
#include <QCheckBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include "App/AppEntry.h"
#include "App/MainWindow.h"
#include "App/QNaviWindow.h"
#include "App/QPageNavigator.h"
#include "Common/CMGeoCalc.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "MapMatching/MMInterface.h"
#include "MapView/QGlControl.h"
#include "MapView/QHeadWidget.h"
#include "MapView/QNaviWidget.h"
#include "Simulation/QSimuToolBar.h"
#include "Simulation/QSimulation.h"
#include "tests/App/AppEngine.h"
#include "tests/HorizonProvider/Av2DecodeOutput.h"
#include "tests/MapView/ModalAnswerer.h"
#include "tests/MapView/PixelColours.h"
#include "tests/support/DemoPlaces.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SocketPairCanBus.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"

namespace {

using mapviewtest::ColourNear;

const QColor ROUTE_COLOUR(30, 110, 200);
const QColor CAR_WINDOW(200, 230, 255);  // the car picture's windows
const char* const DBC_FILE = "200v2.0.3-D2.2-ADASIS_v2_Specification.0.dbc";
constexpr unsigned int DRIVE_SPEED = 1000;  // cm per step
constexpr auto DRIVE_TIME = std::chrono::seconds(20);
constexpr int WAIT_MS = 30000;  // generous: the machine may be fully loaded

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

QPoint3D ScreenOf(const QNaviWidget& view, double dLon, double dLat)
{
    return view.WorldToScreen(dLon * CM_NAVI_PER_DEGREE, dLat * CM_NAVI_PER_DEGREE);
}

bool OnCanvas(const QWidget& canvas, const QPoint3D& p, int iMargin)
{
    return p.x >= iMargin && p.y >= iMargin && p.x < canvas.width() - iMargin && p.y < canvas.height() - iMargin;
}

// A click of the button at a canvas point given y upwards.
void ClickCanvas(QWidget& canvas, Qt::MouseButton button, double x, double y)
{
    QTest::mouseClick(&canvas, button, Qt::NoModifier,
                      QPoint(static_cast<int>(x), canvas.height() - static_cast<int>(y)));
}

// Right-clicks the map view at a point (y upwards) and picks the entry of
// its route menu until done() holds, at most three times: a click whose menu
// does not come up or does not take the pick (seldom, under full load) is
// made again, as a user would. What done() says at the end.
bool ChooseFromMenu(QNaviWidget& view, mapviewtest::ModalAnswerer& answerer, const QPoint3D& at,
                    const char* szEntry, const std::function<bool()>& done)
{
    bool bQueued = false;  // the entry still waits in the answerer's queue
    for (int i = 0; i < 3 && !done(); ++i)
    {
        if (!bQueued)
            answerer.Pick(QString::fromUtf8(szEntry));
        const int nMenus = answerer.menus;
        ClickCanvas(view, Qt::RightButton, at.x, at.y);
        bQueued = answerer.menus == nMenus;
    }
    return done();
}

void ClickControl(QWidget& canvas, const QGlControl& control)
{
    const QBoxF& box = control.box();
    ClickCanvas(canvas, Qt::LeftButton, (box.left + box.right) / 2, (box.bottom + box.top) / 2);
}

void ClickAction(QSimuToolBar& toolBar, QAction* pAction)
{
    QWidget* pButton = toolBar.widgetForAction(pAction);
    ASSERT_NE(pButton, nullptr);
    QTest::mouseClick(pButton, Qt::LeftButton);
}

// Every frame that reaches the peer end of the bus, read on a thread of its
// own so that the program's sender never waits on a full socket.
class FrameRecorder
{
public:
    explicit FrameRecorder(int iFd) : m_thread([this, iFd] { Read(iFd); }) {}
    ~FrameRecorder() { Stop(); }
    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_frames.size();
    }
    std::vector<can_frame> Frames()
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_frames;
    }

private:
    void Read(int iFd)
    {
        while (!m_bStop)
        {
            pollfd p{iFd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            can_frame frame{};
            const ssize_t n = recv(iFd, &frame, sizeof(frame), 0);
            if (n <= 0)
                return;  // the program closed its end
            if (n == static_cast<ssize_t>(sizeof(frame)))
            {
                std::lock_guard<std::mutex> guard(m_mtx);
                m_frames.push_back(frame);
            }
        }
    }

    std::atomic<bool> m_bStop{false};
    std::mutex m_mtx;
    std::vector<can_frame> m_frames;
    std::thread m_thread;
};

// What the map view showed at one moment: the grab, and where the vehicle
// was drawn (degrees and canvas pixels, y upwards).
struct Shot
{
    QImage image;
    HMI_POINT place;
    QPoint3D screen;
};

Shot Grab(QNaviWidget& view)
{
    Shot shot;
    {
        testsupport::OutputCapture quiet;
        shot.image = view.grabFramebuffer();
    }
    // Nothing else runs on this thread between the frame and these reads.
    shot.place = view.GetVehiclePlace();
    shot.screen = ScreenOf(view, shot.place.x, shot.place.y);
    return shot;
}

double Metres(const HMI_POINT& a, const HMI_POINT& b)
{
    return CalcSphericalDistance(CMPoint(a.x, a.y), OGRPoint(b.x, b.y));
}

// One summary line of the v3 listener.
struct V3Line
{
    double dTime = 0;
    std::string strKind;  // message type, or "error"
    std::vector<long long> values;
    std::string strText;
};

std::vector<V3Line> ReadV3Summary(const std::string& strText)
{
    std::vector<V3Line> lines;
    std::istringstream in(strText);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        V3Line v;
        v.strText = line;
        fields >> v.dTime >> v.strKind;
        long long ll = 0;
        while (fields >> ll)
            v.values.push_back(ll);
        lines.push_back(v);
    }
    return lines;
}

// Ends the engine in the program's shut-down order when the test stops
// early: the window's engine resources, the engine (which closes the bus),
// then the widgets.
struct EngineRun
{
    std::unique_ptr<MainWindow> pWindow;
    bool bEnded = false;
    void End()
    {
        if (bEnded)
            return;
        bEnded = true;
        testsupport::OutputCapture quiet;
        if (pWindow)
            pWindow->Release();
        ME_Destroy();
        pWindow.reset();
    }
    ~EngineRun() { End(); }
};

TEST(JourneyTest, PlacesFromTheMenuAPlanAndTwentySecondsOfSimulationShowOnTheMapAndDecodeAsAHorizon)
{
    TAVRIN_SKIP_WHILE_PORT_TAKEN(7755);  // the receiver listens to the engine there
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (xvfb-run)";
    apptest::ProgramWorkDir work;
    const apptest::ProgramDir& dir = work.Dir();
    // Both horizons: v2 on the CAN bus and v3 on ZeroMQ (the demo map has
    // lanes). CAN on: its interface does not open here, a socket pair stands
    // in for it.
    dir.WriteFile("config/hpconfig.ini", "AdasisVersion = 1\n");
    dir.WriteFile("config/hmiconfig.ini", testsupport::ReadFileText(dir / "config/hmiconfig.ini") + "CanUsed=1\n");
    testsupport::SocketPairCanBus bus;
    ASSERT_TRUE(bus.IsOpen());
    FrameRecorder frames(bus.PeerFd());
    EngineRun run;  // ends before the bus goes
    {
        testsupport::OutputCapture quiet;
        ME_Initialize();
    }
    ASSERT_TRUE(GetSingleton4CommonCan()->zevra_UseCan());
    GetSingleton4CommonCan()->zevra_AttachCAN(bus.ReleaseNodeFd());

    // The v3 listener, subscribed before the window opens.
    testsupport::TempDir scratch;
    QProcess listener;
    listener.setProcessChannelMode(QProcess::MergedChannels);
    listener.start("/usr/bin/python3",
                   {TAVRIN_TEST_SOURCE_DIR "/journey_v3_listen.py", HP_V3_PYTHON_DIR,
                    QString::fromStdString(scratch / "v3.bin"), QString::fromStdString(scratch / "v3.txt"),
                    QString::fromStdString(scratch / "ready"), QString::fromStdString(scratch / "stop"), "240"});
    ASSERT_TRUE(listener.waitForStarted(WAIT_MS));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QString::fromStdString(scratch / "ready")); }, WAIT_MS))
        << listener.readAll().toStdString();

    {
        testsupport::OutputCapture quiet;
        run.pWindow = std::make_unique<MainWindow>(nullptr);
        app::ShowMainWindow(*run.pWindow);
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(run.pWindow.get(), WAIT_MS));
    QNaviWindow* pMap = run.pWindow->GetNavigator()->GetNaviWindow();
    QNaviWidget* pView = pMap->GetNaviWidget();
    QHeadWidget* pHead = pMap->GetHeadWidget();
    QSimuToolBar* pToolBar = pMap->GetSimuToolBar();

    // The start on the town's southern street, a waypoint on its main street
    // and the destination further east on it: about 2.3 km (592 m to T10,
    // 488 m to T11, the 658 m to T21 and 592 m on), longer than 20 s at
    // speed 1000 (at most 2 km).
    const CMPoint start = testsupport::DemoPointBetween("T00", "T10", 0.1);
    const CMPoint via = testsupport::DemoPointBetween("T11", "T21", 0.5);
    const CMPoint dest = testsupport::DemoPointBetween("T21", "T31", 0.9);
    // The map zoomed out (as with the wheel) until the places are on it.
    const double dSpanX = std::abs(dest.getX() - start.getX()) * CM_NAVI_PER_DEGREE;
    const double dSpanY = std::max(std::abs(dest.getY() - start.getY()) * CM_NAVI_PER_DEGREE, 1.0);
    pView->SetCenter(start.getX() * CM_NAVI_PER_DEGREE, start.getY() * CM_NAVI_PER_DEGREE, 0);
    pView->SetScale(0.4 * std::min(pView->width() / dSpanX, pView->height() / dSpanY));
    Grab(*pView);

    // Live positions off ("关闭GPS"): the start is the user's to set.
    QTest::mouseClick(pMap->GetGpsCheckBox(), Qt::LeftButton);
    ASSERT_FALSE(MM_GetPositionModel());

    mapviewtest::ModalAnswerer answerer;
    // The start from the menu, then its heading: east, a click right of the
    // heading view's centre, and the confirm button.
    const QPoint3D atStart = ScreenOf(*pView, start.getX(), start.getY());
    ASSERT_TRUE(OnCanvas(*pView, atStart, 10)) << atStart.x << ", " << atStart.y;
    ASSERT_TRUE(ChooseFromMenu(*pView, answerer, atStart, "设为起点",
                               [&] { return pMap->GetViewStack()->currentIndex() == 1; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pHead->GetConfirmButton() != nullptr && pHead->width() > 400; },
                                WAIT_MS));
    ClickCanvas(*pHead, Qt::LeftButton, pHead->width() / 2 + 100, pHead->height() / 2);
    EXPECT_NEAR(pHead->GetHeading(), 90, 1);
    {
        testsupport::OutputCapture quiet;
        ClickControl(*pHead, *pHead->GetConfirmButton());
    }
    ASSERT_EQ(pMap->GetViewStack()->currentIndex(), 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pView, WAIT_MS));
    const HMI_POINT startPlace = pView->GetVehiclePlace();
    const double dPick = 2 / pView->GetScale() / CM_NAVI_PER_DEGREE;  // two pixels
    EXPECT_NEAR(startPlace.x, start.getX(), dPick);
    EXPECT_NEAR(startPlace.y, start.getY(), dPick);
    EXPECT_NEAR(startPlace.heading, 90, 1);

    // The waypoint and the destination from the menu; the plan button
    // appears.
    Grab(*pView);
    const QPoint3D atVia = ScreenOf(*pView, via.getX(), via.getY());
    ASSERT_TRUE(OnCanvas(*pView, atVia, 10)) << atVia.x << ", " << atVia.y;
    ASSERT_TRUE(
        ChooseFromMenu(*pView, answerer, atVia, "设为途径地", [&] { return pView->GetWayPoints().count == 1; }));
    const QPoint3D atDest = ScreenOf(*pView, dest.getX(), dest.getY());
    ASSERT_TRUE(OnCanvas(*pView, atDest, 10)) << atDest.x << ", " << atDest.y;
    ASSERT_TRUE(ChooseFromMenu(*pView, answerer, atDest, "设为终点", [&] { return pView->isRoutePlanReady(); }));
    EXPECT_NEAR(pView->GetDestPlace().x, dest.getX(), dPick);
    ASSERT_TRUE(pView->GetPlanButton()->isVisible());
    EXPECT_FALSE(pToolBar->PlayAction()->isEnabled());
    {
        testsupport::OutputCapture quiet;
        ClickControl(*pView, *pView->GetPlanButton());
    }
    ASSERT_TRUE(answerer.boxes.empty()) << answerer.boxes[0].text.toStdString();
    const RC_ROUT_CALCULATION_RESULT& route = pView->GetRouteResult();
    ASSERT_TRUE(route.IsExistRoute());
    EXPECT_NEAR(route.m_dLength, 2330, 30);
    ASSERT_TRUE(pToolBar->PlayAction()->isEnabled());

    // The planned route on the map: its colour a quarter of the way along
    // each of its links from where it enters (the town's streets are
    // straight; the places carry their icons).
    {
        const Shot planned = Grab(*pView);
        int nChecked = 0;
        for (const RCResult* pLeg : route.m_vecResult)
            for (size_t i = 0; i < pLeg->m_vecLink.size(); ++i)
            {
                const RCResultLink* pLink = pLeg->m_vecLink[i];
                const QPoint3D p = ScreenOf(*pView, 0.75 * pLink->m_stHead.getX() + 0.25 * pLink->m_stTail.getX(),
                                            0.75 * pLink->m_stHead.getY() + 0.25 * pLink->m_stTail.getY());
                if (!OnCanvas(*pView, p, 5))
                    continue;
                ++nChecked;
                EXPECT_TRUE(ColourNear(planned.image, p.x, p.y, ROUTE_COLOUR)) << "link " << i << " at " << p.x
                                                                               << ", " << p.y;
            }
        EXPECT_GE(nChecked, 4);
    }

    // Play, then faster up to speed 1000.
    ClickAction(*pToolBar, pToolBar->PlayAction());
    ASSERT_NE(QSimuToolBar::m_pSimulation, nullptr);
    EXPECT_TRUE(pView->IsSimulationRunning());
    for (int i = 0; i < 40 && QSimuToolBar::m_uiSpeed < DRIVE_SPEED; ++i)
        ClickAction(*pToolBar, pToolBar->FasterAction());
    ASSERT_EQ(QSimuToolBar::m_uiSpeed, DRIVE_SPEED);
    ASSERT_EQ(QSimuToolBar::m_pSimulation->GetSpeed(), DRIVE_SPEED);
    const auto driveEnd = std::chrono::steady_clock::now() + DRIVE_TIME;

    // Three grabs while it drives, each once the vehicle has left the place
    // of the one before by more than its picture, with both places clear of
    // the places' icons (the view zooms while it follows): the car is drawn
    // where the vehicle is, on the route, and where it was the route shows
    // again.
    const auto pixels = [&](double dLonA, double dLatA, double dLonB, double dLatB) {
        const QPoint3D a = ScreenOf(*pView, dLonA, dLatA);
        const QPoint3D b = ScreenOf(*pView, dLonB, dLatB);
        return std::hypot(a.x - b.x, a.y - b.y);
    };
    const auto clearOfIcons = [&](const HMI_POINT& p) {
        return pixels(p.x, p.y, start.getX(), start.getY()) > 80 && pixels(p.x, p.y, via.getX(), via.getY()) > 40 &&
               pixels(p.x, p.y, dest.getX(), dest.getY()) > 80;
    };
    std::vector<Shot> shots;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const HMI_POINT now = pView->GetVehiclePlace();
                if (shots.empty())
                    return clearOfIcons(now);
                const HMI_POINT& before = shots.back().place;
                return clearOfIcons(now) && clearOfIcons(before) && pixels(now.x, now.y, before.x, before.y) > 60;
            },
            WAIT_MS))
            << "grab " << i;
        shots.push_back(Grab(*pView));
        if (i == 0)
            continue;
        const HMI_POINT before = shots[i - 1].place;
        const Shot& shot = shots.back();
        const QPoint3D was = ScreenOf(*pView, before.x, before.y);
        ASSERT_TRUE(OnCanvas(*pView, was, 5)) << "grab " << i << ": " << was.x << ", " << was.y;
        EXPECT_TRUE(ColourNear(shot.image, was.x, was.y, ROUTE_COLOUR, 5)) << "grab " << i;
        EXPECT_FALSE(ColourNear(shot.image, was.x, was.y, CAR_WINDOW, 5)) << "grab " << i;
    }
    for (size_t i = 0; i < shots.size(); ++i)
    {
        const Shot& shot = shots[i];
        EXPECT_TRUE(ColourNear(shot.image, shot.screen.x, shot.screen.y, CAR_WINDOW, 14)) << "grab " << i;
        EXPECT_TRUE(ColourNear(shot.image, shot.screen.x, shot.screen.y, ROUTE_COLOUR, 40)) << "grab " << i;
        if (i > 0)
        {
            EXPECT_NE(shot.image, shots[i - 1].image) << "grab " << i;
        }
    }

    // The rest of the 20 s, then stop.
    QTest::qWait(static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(driveEnd - std::chrono::steady_clock::now())
               .count())));
    ASSERT_NE(QSimuToolBar::m_pSimulation, nullptr) << "the drive ended before the 20 s";
    const HMI_POINT endPlace = pView->GetVehiclePlace();
    const size_t nDriveFrames = frames.Count();
    const double dStopTime = WallSeconds();
    ClickAction(*pToolBar, pToolBar->StopAction());
    EXPECT_EQ(QSimuToolBar::m_pSimulation, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pView->IsSimulationRunning(); }, WAIT_MS));
    EXPECT_TRUE(pToolBar->PlayAction()->isEnabled());
    EXPECT_FALSE(pToolBar->StopAction()->isEnabled());
    EXPECT_GT(Metres(endPlace, startPlace), 300) << "driven in 20 s at speed " << DRIVE_SPEED;

    run.End();
    frames.Stop();
    scratch.WriteFile("stop", "");
    ASSERT_TRUE(listener.waitForFinished(WAIT_MS)) << listener.readAll().toStdString();
    EXPECT_EQ(listener.exitCode(), 0) << listener.readAll().toStdString();

    // ADASIS v2: every frame of the run decodes as one of the DBC file's
    // messages; the vehicle's offsets on its path rise while it drives.
    const std::vector<can_frame> v2 = frames.Frames();
    std::ostringstream lines;
    std::vector<size_t> positions;
    for (size_t i = 0; i < v2.size(); ++i)
    {
        char hex[17];
        for (int b = 0; b < 8; ++b)
            std::snprintf(hex + 2 * b, 3, "%02x", v2[i].data[b]);
        lines << v2[i].can_id << " " << hex << "\n";
        if (v2[i].can_id == 0x3A0u && i < nDriveFrames)
            positions.push_back(i);
    }
    const std::string strOut = testsupport::ReadCommandOutput(
        std::string("/usr/bin/python3 ") + TAVRIN_HP_TEST_DIR + "/av2_canmatrix_decode.py '" + (dir / DBC_FILE) +
        "' '" + scratch.WriteFile("v2.txt", lines.str()) + "' 2>&1");
    const Av2DecodeOutput decoded = ParseAv2DecodeOutput(strOut);
    ASSERT_EQ(decoded.lEnd, static_cast<long>(v2.size())) << strOut.substr(0, 2000);
    Av2FrameFields fields = Av2NamesAndOffsets(decoded);
    std::map<size_t, std::string>& names = fields.names;
    std::map<size_t, long>& offsets = fields.offsets;
    std::map<std::string, size_t> perName;
    for (size_t i = 0; i < v2.size(); ++i)
    {
        ASSERT_EQ(names[i].rfind("ADAS_", 0), 0u) << "frame " << i << ": " << names[i];
        ++perName[names[i]];
    }
    EXPECT_GT(perName["ADAS_Segment"], 0u);
    EXPECT_GT(perName["ADAS_Profile_Long"], 0u);
    ASSERT_GE(positions.size(), 20u) << "POSITION frames while driving";
    long lPrevious = -1;
    for (const size_t i : positions)
    {
        ASSERT_EQ(offsets.count(i), 1u) << "frame " << i;
        EXPECT_GE(offsets[i], lPrevious) << "frame " << i;
        lPrevious = offsets[i];
    }
    EXPECT_GT(offsets[positions.back()] - offsets[positions.front()], 200) << "metres along the path";

    // ADASIS v3: every message decodes; the path is announced, every
    // position while it drives names the path announced last, and the
    // vehicle's offset on one path rises from every position to the next
    // (through the turns too); the profiles pass the provider tests' decoder.
    const std::vector<V3Line> v3 = ReadV3Summary(testsupport::ReadFileText(scratch / "v3.txt"));
    std::map<std::string, size_t> perType;
    std::vector<std::pair<long long, long long>> v3Positions;  // path id, offset
    long long llAnnounced = -1;
    for (const V3Line& line : v3)
    {
        EXPECT_NE(line.strKind, "error") << line.strText;
        ++perType[line.strKind];
        if (line.strKind == "4" && !line.values.empty())
            llAnnounced = line.values[0];
        if (line.strKind == "0" && line.dTime < dStopTime && line.values.size() == 2)
        {
            EXPECT_EQ(line.values[0], llAnnounced) << line.strText;
            v3Positions.emplace_back(line.values[0], line.values[1]);
        }
    }
    // The route to show is the path a drive on lanes publishes when it
    // starts: the path made after the plan goes out with it empty, and this
    // drive, on the roads of the zoomed-out map, publishes none.
    std::vector<long long> shown;  // points of each route to show, in order
    for (const V3Line& line : v3)
    {
        if (line.strKind == "2" && line.values.size() == 2 && line.values[0] == 121)
            shown.push_back(line.values[1]);
    }
    EXPECT_FALSE(shown.empty()) << "the route to show goes out with the path";
    for (long long llPoints : shown)
        EXPECT_EQ(llPoints, 0) << "the route to show";
    EXPECT_GT(perType["4"], 0u) << "path control";
    EXPECT_GT(perType["2"], 0u) << "global data";
    EXPECT_GT(perType["1"], 0u) << "profiles";
    ASSERT_GE(v3Positions.size(), 20u);
    for (size_t i = 1; i < v3Positions.size(); ++i)
    {
        if (v3Positions[i].first == v3Positions[i - 1].first)
        {
            EXPECT_GT(v3Positions[i].second, v3Positions[i - 1].second) << "position " << i;
        }
    }
    QProcess decoder;
    decoder.setProcessChannelMode(QProcess::MergedChannels);
    decoder.start("/usr/bin/python3", {TAVRIN_HP_TEST_DIR "/v3_peer.py", "--decode", HP_V3_PYTHON_DIR,
                                       QString::fromStdString(scratch / "v3.bin"),
                                       QString::fromStdString(scratch / "profiles.txt")});
    ASSERT_TRUE(decoder.waitForFinished(WAIT_MS));
    EXPECT_EQ(decoder.exitCode(), 0) << decoder.readAll().toStdString();
    EXPECT_NE(testsupport::ReadFileText(scratch / "profiles.txt").find("profile "), std::string::npos);
}

}  // namespace
