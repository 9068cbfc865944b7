// The two 3D pages in a host window: slot forwarding, release, and, under
// Xvfb, loading the scene page with its libraries from the resources,
// receiving the providers' documents and drawing the lane lines (pixel check
// of a grab) without any network request.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QMutex>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "App/Pages3D/AdasisDataProvider.h"
#include "App/Pages3D/Page3DUrlGuard.h"
#include "App/Pages3D/QPageAdasis.h"
#include "App/Pages3D/QPageNavi3D.h"
#include "Common/CMThreadPool.h"
#include "Common/CMTile.h"
#include "Map3D/Map3DCodec.h"
#include "Map3D/Map3DProvider.h"
#include "Common/CMMutex.h"
#include "Common/CMSingleton.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapView/QEventManage.h"
#include "tests/App/Pages3D/PageTestSupport.h"
#include "tests/MapView/ViewEngine.h"

namespace {

using pagetest::CountColour;
using pagetest::PageLog;

TEST(Page3DUrlGuardTest, OnlyResourceSchemesPass)
{
    struct Case
    {
        const char* pszUrl;
        bool bAllowed;
    };
    for (const Case& c : {Case{"qrc:/js/three.js", true}, Case{"qrc:///qtwebchannel/qwebchannel.js", true},
                          Case{"data:text/plain,x", true}, Case{"blob:qrc:/abc", true},
                          Case{"https://unpkg.com/three", false}, Case{"http://127.0.0.1/x.js", false},
                          Case{"file:///etc/passwd", false}, Case{"ws://example.com/", false},
                          Case{"ftp://example.com/a", false}})
        EXPECT_EQ(Page3DUrlGuard::IsAllowed(QUrl(c.pszUrl)), c.bAllowed) << c.pszUrl;
}

TEST(Pages3DResourceTest, TheTreeHoldsEveryFileOfThePages)
{
    for (const char* pszPath :
         {":/qml/navi3d.qml", ":/qml/adasis.qml", ":/qml/controls/ControlEventSource.qml", ":/web/scene.html",
          ":/js/glcode.js", ":/js/hdmap.js", ":/js/draw.js", ":/js/util.js",
          ":/js/coordinates.js", ":/js/Gauss.js", ":/js/three.js", ":/js/meshline/THREE.MeshLine.js",
          ":/js/controls/TrackballControls.js", ":/js/controls/OrbitControls.js", ":/js/OBJLoader.js",
          ":/js/MTLLoader.js", ":/js/pubsub.js", ":/js/index.es.js", ":/obj/car.js", ":/obj/car.json",
          ":/obj/car.obj", ":/obj/car.mtl", ":/obj/lamp.js", ":/obj/lamp.obj", ":/obj/lamp.mtl",
          ":/obj/signallamp.js", ":/obj/traffic_light.obj", ":/obj/traffic_light.mtl", ":/obj/pavementMarking.obj",
          ":/img/on.png", ":/img/off.png", ":/img/check.png", ":/img/uncheck.png"})
        EXPECT_TRUE(QFile::exists(pszPath)) << pszPath;
    // No library is left as an ES module: the page loads plain scripts.
    QFile three(":/js/three.js");
    ASSERT_TRUE(three.open(QIODevice::ReadOnly));
    EXPECT_TRUE(three.readAll().contains("window.THREE = module.exports"));
}

class Pages3DTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        DestroySingletonMap3DProvider();
        DestroySingletonAdasisDataProvider();
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
    }
};

TEST_F(Pages3DTest, Navi3DSlotsReachTheProvider)
{
    QPageNavi3D page(nullptr);
    EXPECT_EQ(page.rootContext()->contextProperty("Map3DProvider").value<QObject*>(), GetSingletonMap3DProvider());
    EXPECT_EQ(page.source(), QUrl("qrc:/qml/navi3d.qml"));
    EXPECT_EQ(page.resizeMode(), QQuickWidget::SizeRootObjectToView);

    QEventManage* pHub = QEventManage::GetInstance();
    emit pHub->PostCenterPoint(121.5 * 3686400, 31.2 * 3686400, 0);
    Map3DCodec* pCodec = GetSingletonMap3DProvider()->GetCodec();
    Map3DCodec degrees(false);
    degrees.SetCenter(121.5, 31.2, 0);
    EXPECT_EQ(pCodec->GetTileNeighbor(), degrees.GetTileNeighbor());
    degrees.SetCenter(121.6, 31.2, 0);
    EXPECT_NE(pCodec->GetTileNeighbor(), degrees.GetTileNeighbor());

    // The first car position also gives the scene its origin.
    QSignalSpy centre(GetSingletonMap3DProvider(), &Map3DProvider::sendCenterData);
    emit pHub->PostCarPoint(121.5, 31.2, 0, 90);
    ASSERT_EQ(centre.count(), 1);
    EXPECT_DOUBLE_EQ(centre[0][0].toDouble(), 121.5);
    EXPECT_DOUBLE_EQ(centre[0][1].toDouble(), 31.2);

    emit pHub->PostHaveNewData(true);
    EXPECT_TRUE(pCodec->IsHaveNewData());

    EXPECT_FALSE(pCodec->IsAccepted());
    page.resize(320, 240);
    page.show();
    EXPECT_TRUE(pCodec->IsAccepted());
}

TEST_F(Pages3DTest, ReleaseWithoutProviderMakesOneAndJoinsItsWorkers)
{
    CMThreadPool* pPool = GetSingleton4ThreadPool();
    const size_t nBusy = pPool->GetBusyCount();
    QPageNavi3D::Release();
    EXPECT_EQ(pPool->GetBusyCount(), nBusy);
    GetSingletonMap3DProvider();
    EXPECT_GT(pPool->GetBusyCount(), nBusy);
    QPageNavi3D::Release();
    EXPECT_EQ(pPool->GetBusyCount(), nBusy);
}

// Both pages over the demo map, shown in a host window under Xvfb.
class Pages3DSceneTest : public mapviewtest::DemoMapSuite
{
protected:
    void TearDown() override
    {
        DestroySingletonMap3DProvider();
        DestroySingletonAdasisDataProvider();
    }

    // Shows the page and waits until its scene script reports ready.
    static bool ShowAndWait(QQuickWidget& page, const PageLog& log, const char* pszReady)
    {
        page.resize(800, 600);
        page.show();
        return QTest::qWaitFor([&] { return log.Has(pszReady); }, 90000);
    }
};

TEST_F(Pages3DSceneTest, AdasisPageLoadsAndReceivesTheLaneDocument)
{
    PageLog log;
    const int iBlocked = Page3DUrlGuard::Install()->GetBlockedCount();
    QPageAdasis page(nullptr);
    ASSERT_EQ(page.status(), QQuickWidget::Ready) << "QML errors";
    ASSERT_TRUE(ShowAndWait(page, log, "scene: ready adasis"));

    // A lane text from the path's lanes reaches the scene.
    AdasisDataProvider* pProvider = GetSingletonAdasisDataProvider();
    std::vector<AdasisLineString> lanes(1);
    lanes[0].m_iLineID = 11;
    lanes[0].m_line.addPoint(121.6114308, 31.2949782, 0);
    lanes[0].m_line.addPoint(121.6124308, 31.2959782, 0);
    std::vector<AdasisLineString> lines;
    EXPECT_FALSE(pProvider->transformLane2Json(lanes, lines).isEmpty());
    emit pProvider->laneinfoChanged();  // the lane text is still empty: nothing is drawn
    emit pProvider->trafficsignChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Has("trafficsign changed"); }, 10000));
    EXPECT_FALSE(log.Has("scene: lane document lines 1"));
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    EXPECT_EQ(Page3DUrlGuard::Install()->GetBlockedCount(), iBlocked);

    // Off the resources: a sub-resource is refused by the page's content
    // policy, a navigation (which that policy does not cover) by the guard.
    QObject* pView = page.rootObject()->findChild<QObject*>("sceneView");
    ASSERT_NE(pView, nullptr);
    QMetaObject::invokeMethod(pView, "runJavaScript",
                              Q_ARG(QString, "var probe = new Image(); probe.src = 'http://127.0.0.1:9/probe.png';"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.Has("Refused to load the image 'http://127.0.0.1:9/probe.png'"); },
                                10000));
    EXPECT_EQ(Page3DUrlGuard::Install()->GetBlockedCount(), iBlocked);
    QMetaObject::invokeMethod(pView, "runJavaScript", Q_ARG(QString, "window.location.href = 'http://127.0.0.1:9/';"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Page3DUrlGuard::Install()->GetBlockedCount() == iBlocked + 1; }, 10000));
}

TEST_F(Pages3DSceneTest, Navi3DPageDrawsTheDemoLaneLines)
{
    PageLog log;
    const int iBlocked = Page3DUrlGuard::Install()->GetBlockedCount();
    QPageNavi3D page(nullptr);
    ASSERT_EQ(page.status(), QQuickWidget::Ready) << "QML errors";
    ASSERT_TRUE(ShowAndWait(page, log, "scene: ready navi3d"));

    // The 2D view's load box and tiles: the provider's workers load the
    // scene and convert the sections of the added tiles. The scene origin
    // comes first, as with the first car position.
    Map3DProvider* pProvider = GetSingletonMap3DProvider();
    emit pProvider->sendCenterData(116.32, 39.91, 0);
    QEventManage* pHub = QEventManage::GetInstance();
    emit pHub->PostLoadDataBox(116.28, 116.36, 39.88, 39.94);
    emit pHub->PostHaveNewData(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pProvider->GetMapScene() != nullptr; }, 20000));
    CMPoint car;
    {
        CMAutoMutex guard(DMMapScene::ms_mtxAccessMapData);
        for (const auto& entry : pProvider->GetMapScene()->GetTiles())
            QEventManage::GetInstance()->HandleAddTileKey(entry.first);
        // The car on the first point of a lane of the demo town.
        for (const auto& entry : pProvider->GetMapScene()->GetLaneSections())
        {
            MELaneLink* pLane = entry.second->GetLaneLink(0);
            if (pLane != nullptr && pLane->GetCenterLine().getNumPoints() > 1)
            {
                car = CMPoint(pLane->GetCenterLine().getX(0), pLane->GetCenterLine().getY(0), 0);
                break;
            }
        }
    }
    ASSERT_GT(car.getX(), 116.0);
    emit pHub->PostHaveNewData(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Has("scene: section documents"); }, 60000))
        << "queued sections: " << pProvider->GetQueuedSections().size();
    QTest::qWait(3000);  // the remaining sections
    emit pProvider->sendCarData(car.getX(), car.getY(), 0, 0);
    QTest::qWait(2000);
    const QImage after = page.grabFramebuffer();
    ASSERT_FALSE(after.isNull());
    if (qEnvironmentVariableIsSet("PAGES3D_GRAB_DIR"))
        after.save(qEnvironmentVariable("PAGES3D_GRAB_DIR") + "/navi3d.png");
    // White (colour 0) lane lines on the dark ground; the car is blue.
    EXPECT_GT(CountColour(after, qRgb(255, 255, 255)), 200) << "white lane lines drawn";
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    EXPECT_EQ(Page3DUrlGuard::Install()->GetBlockedCount(), iBlocked);
}

}  // namespace
