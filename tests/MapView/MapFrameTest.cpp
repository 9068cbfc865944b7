#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "Common/CMCommon.h"
#include "Common/CMGeoCalc.h"
#include "Common/CMPoint.h"
#include "Common/CMTile.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELink.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "MapMatching/MMInterface.h"
#include "MapView/KSimuData.h"
#include "MapView/QConfig.h"
#include "MapView/QNaviWidget.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "RouteCalculation/RCResult.h"
#include "tests/MapView/MapViewTestCanvas.h"
#include "tests/MapView/ViewEngine.h"
#include "tests/MapView/ViewWorkDir.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"

using mapviewtest::DEMO_LAT;
using mapviewtest::DEMO_LON;
using mapviewtest::NearColour;
using mapviewtest::PixelAt;

namespace {


// Lengths along a line of points, metres.
double Metres(const CMPoint& a, const CMPoint& b)
{
    return CalcSphericalDistance(a, b);
}

// ---- Dashed lines and quad strips --------------------------------------

TEST(DashLineTest, TwelveMetresStraightGiveTwoDashes)
{
    const CMPoint start(116.3, 39.9);
    const std::vector<CMPoint> line = {start, GetNextPoint(start, 30, 12)};
    const std::vector<CMPoint> v = QNaviWidget::DashLineVertices(line, 4, 4);
    ASSERT_GE(v.size(), 4u);
    // Pairs: 0-4 m and 8-12 m; a last unpaired vertex is not drawn.
    const double expected[4] = {0, 4, 8, 12};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(Metres(start, v[i]), expected[i], 1e-3) << i;
    EXPECT_EQ(v.size() / 2, 2u);
}

TEST(DashLineTest, DashesRunOnAcrossVertices)
{
    // 2 m, then 10 m turning left: dashes 0-2 and 2-4 (over the vertex) and
    // 8-12 m along the line.
    const CMPoint p0(116.3, 39.9);
    const CMPoint p1 = GetNextPoint(p0, 0, 2);
    const CMPoint p2 = GetNextPoint(p1, 90, 10);
    const std::vector<CMPoint> v = QNaviWidget::DashLineVertices({p0, p1, p2}, 4, 4);
    ASSERT_GE(v.size(), 6u);
    EXPECT_EQ(v[0], p0);
    EXPECT_EQ(v[1], p1);
    EXPECT_EQ(v[2], p1);
    EXPECT_NEAR(Metres(p1, v[3]), 2, 1e-3);
    EXPECT_NEAR(Metres(p1, v[4]), 6, 1e-3);
    EXPECT_NEAR(Metres(p1, v[5]), 10, 1e-3);
}

TEST(DashLineTest, ShortAndDegenerateLines)
{
    const CMPoint p(116.3, 39.9);
    // Under one dash: a single dash over the whole line.
    const CMPoint q = GetNextPoint(p, 0, 3);
    std::vector<CMPoint> v = QNaviWidget::DashLineVertices({p, q}, 4, 4);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0], p);
    EXPECT_EQ(v[1], q);
    // One point: nothing; two equal points: one zero-length dash.
    EXPECT_TRUE(QNaviWidget::DashLineVertices({p}, 4, 4).empty());
    v = QNaviWidget::DashLineVertices({p, p}, 4, 4);
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0], p);
    EXPECT_EQ(v[1], p);
}

TEST(QuadStripTest, PointsOfTheShorterLineArePairedInProportion)
{
    using V = std::vector<std::pair<int, int>>;
    // S0 T0, S1 T1, S1 T2, S1 T3.
    EXPECT_EQ(QNaviWidget::QuadStripOrder(2, 4), (V{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 2}, {0, 1}, {1, 3}}));
    // The second line the shorter one: it comes first in every pair.
    EXPECT_EQ(QNaviWidget::QuadStripOrder(4, 2), (V{{1, 0}, {0, 0}, {1, 1}, {0, 1}, {1, 1}, {0, 2}, {1, 1}, {0, 3}}));
    EXPECT_EQ(QNaviWidget::QuadStripOrder(3, 3), (V{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}));
    EXPECT_TRUE(QNaviWidget::QuadStripOrder(0, 3).empty());
}

// ---- The frame over the demo map ---------------------------------------

class FrameView : public QNaviWidget
{
public:
    using QNaviWidget::QNaviWidget;
    // Drawn after the frame, in world coordinates.
    std::function<void(FrameView&)> after;
    void OnPaintWorld() override
    {
        QNaviWidget::OnPaintWorld();
        if (after)
            after(*this);
    }
    // Lane level with lines at their full width.
    void SetHD(bool b)
    {
        m_bHDLevel = b;
        m_dHDScaleRatio = b ? 1.0 : 0.0;
    }
    // The recorded and shown tile sets, and a road-cache entry of one
    // polyline for each tile of roads.
    void SetTileRecord(const std::set<int>& recorded, const std::set<int>& shown, const std::set<int>& roads)
    {
        m_setTileKeys = recorded;
        m_setShowTileKeys = shown;
        DeleteMapTileRoads(true);
        for (int iTile : roads)
        {
            ROAD_SEGMENTS*& pSegments = m_mapTileRoads[iTile][5];
            pSegments = new ROAD_SEGMENTS();
            pSegments->links.insert(new HMI_LINK());
        }
    }
    std::set<int>& AddedTiles() { return m_setAddTileKeys; }
    // Puts a texture into a slot of the view's table; returns the one it held.
    unsigned SwapTexture(NaviTexture eSlot, unsigned uTexture)
    {
        std::swap(m_uTextures[eSlot], uTexture);
        return uTexture;
    }
};

// The tile signals of the view in the order they came.
struct SignalLog
{
    std::vector<std::string> events;
    int loads = 0;

    explicit SignalLog(QNaviWidget& view)
    {
        QObject::connect(&view, &QNaviWidget::PostLoadDataBox, [this](double, double, double, double) { ++loads; });
        QObject::connect(&view, &QNaviWidget::PostDeleteTileKey,
                         [this](int id) { events.push_back("D" + std::to_string(id)); });
        QObject::connect(&view, &QNaviWidget::PostAddTileKey,
                         [this](int id) { events.push_back("A" + std::to_string(id)); });
        QObject::connect(&view, &QNaviWidget::PostHaveNewData,
                         [this](bool b) { events.push_back(b ? "H1" : "H0"); });
    }
    void Clear()
    {
        events.clear();
        loads = 0;
    }
};

class MapFrameTest : public mapviewtest::DemoMapSuite
{
protected:
    void SetUp() override { MM_SetPositionModel(false); }

    // A view of w by h pixels centred on the point at the scale, not shown
    // yet (showing it paints the first frame).
    std::unique_ptr<FrameView> MakeView(double dLon, double dLat, double dScale)
    {
        m_pWorkDir = std::make_unique<mapviewtest::ViewWorkDir>(
            "[InitPosition]\nLon=" + std::to_string(dLon * CM_NAVI_PER_DEGREE) +
            "\nLat=" + std::to_string(dLat * CM_NAVI_PER_DEGREE) + "\nAlt=0\nHeading=0\n");
        m_pConfig = std::make_unique<QConfig>();
        auto pView = std::make_unique<FrameView>(m_pConfig.get());
        pView->LoadMap();
        pView->SetScale(dScale);
        return pView;
    }
    // Shows the view, 800 by 600 pixels: its first frame.
    void Show(QNaviWidget& view)
    {
        testsupport::OutputCapture quiet;
        EXPECT_TRUE(mapviewtest::ShowCanvas(view, 800, 600));
    }
    QImage Frame(QNaviWidget& view)
    {
        testsupport::OutputCapture quiet;
        return view.grabFramebuffer();
    }

    std::unique_ptr<mapviewtest::ViewWorkDir> m_pWorkDir;
    std::unique_ptr<QConfig> m_pConfig;
};

// The ids of the scene's tiles.
std::set<int> SceneTiles(QNaviWidget& view)
{
    std::set<int> ids;
    for (const auto& tile : view.GetScene()->GetTiles())
        ids.insert(tile.first);
    return ids;
}

// Every tile of the scene announced as added, then new data once per flag.
std::vector<std::string> AllAdded(QNaviWidget& view, int iNewData)
{
    std::vector<std::string> events;
    for (int id : SceneTiles(view))
        events.push_back("A" + std::to_string(id));
    events.insert(events.end(), iNewData, "H1");
    return events;
}

TEST_F(MapFrameTest, AStillViewDoesNotReloadAndAReloadAnnouncesInOrder)
{
    // The base tile of the demo town; the view starts half a tile west of
    // it, so that the loaded area (about 1.5 tile widths) holds no tile east
    // of it.
    CMPoint origin(116.3, 39.9);
    origin.WGS2NDS();
    CMRect base = CMTile(GetTileIdViaCoord(origin, 13)).GetBox();
    base.NDS2WGS();
    const double w = base.Width();
    const double dLat = base.Center().getY();
    auto pView = MakeView(base.Left() - w / 2, dLat, 0.02);
    SignalLog log(*pView);
    Show(*pView);  // the first frame loads
    EXPECT_EQ(log.loads, 1);
    const std::set<int> before = SceneTiles(*pView);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(pView->GetShowTileKeys(), before);

    log.Clear();
    Frame(*pView);
    Frame(*pView);
    EXPECT_EQ(log.loads, 0);
    EXPECT_TRUE(log.events.empty());

    // A reload that brings no new tile: no deletion is announced.
    pView->SetRedrawNeeded(true);
    Frame(*pView);
    EXPECT_EQ(log.loads, 1);
    for (const std::string& event : log.events)
        EXPECT_NE(event[0], 'D') << event;

    // Two and a half tile widths east: the base tile goes, its east
    // neighbour comes.
    std::set<int> cached;
    for (const auto& entry : pView->GetRoadCache())
        cached.insert(entry.first);
    pView->SetCenter((base.Left() + 2 * w) * CM_NAVI_PER_DEGREE, dLat * CM_NAVI_PER_DEGREE, 0);
    pView->SetRedrawNeeded(true);
    log.Clear();
    Frame(*pView);
    const std::set<int> after = SceneTiles(*pView);
    std::vector<std::string> expected;
    for (int id : before)
        if (after.count(id) == 0)
            expected.push_back("D" + std::to_string(id));
    ASSERT_FALSE(expected.empty());
    for (int id : after)
        if (before.count(id) == 0 || cached.count(id) == 0)
            expected.push_back("A" + std::to_string(id));
    ASSERT_NE(expected.back()[0], 'D');
    expected.push_back("H1");
    // Tile signals ascending (std::set order), deletions first, then new data.
    ASSERT_GE(log.events.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.events.begin(), log.events.begin() + expected.size()), expected);
    // The gone tiles' roads left the cache.
    for (int id : before)
    {
        if (after.count(id) == 0)
        {
            EXPECT_EQ(pView->GetRoadCache().count(id), 0u);
        }
    }
}

// The keys of the road cache.
std::set<int> CachedTiles(const QNaviWidget& view)
{
    std::set<int> ids;
    for (const auto& entry : view.GetRoadCache())
        ids.insert(entry.first);
    return ids;
}

TEST_F(MapFrameTest, TileDiffFreesLostTilesAtOnceAndReportsThemWithTheNextAddition)
{
    auto pView = MakeView(DEMO_LON, DEMO_LAT, 0.02);
    using Set = std::set<int>;
    pView->SetTileRecord({1, 2, 3}, {1, 2, 3}, {1, 2, 3});
    Set deleted = {9};
    Set added = {9};

    // Tile 3 lost and none gained: its roads go, nothing to announce, the
    // record keeps it.
    Set current = {1, 2};
    EXPECT_FALSE(pView->IsExistTileKey(current, deleted, added));
    EXPECT_EQ(deleted, Set({3}));
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(CachedTiles(*pView), Set({1, 2}));
    EXPECT_EQ(pView->GetTileKeys(), Set({1, 2, 3}));

    // A tile that stays without roads comes again with a new one; the lost
    // tile is still reported gone.
    pView->SetTileRecord({1, 2, 3}, {1, 2}, {1});
    current = {1, 2, 4};
    EXPECT_TRUE(pView->IsExistTileKey(current, deleted, added));
    EXPECT_EQ(deleted, Set({3}));
    EXPECT_EQ(added, Set({2, 4}));

    // Tiles not shown before join the added set without emptying it, and the
    // scene's tiles become the shown set.
    pView->SetTileRecord({1, 2}, {1, 2}, {1, 2});
    pView->AddedTiles() = {7};
    Set shown = {1, 4, 5};
    EXPECT_TRUE(pView->CheckShowTile(shown));
    EXPECT_EQ(pView->GetAddTileKeys(), Set({4, 5, 7}));
    EXPECT_EQ(pView->GetShowTileKeys(), Set({1, 4, 5}));
    shown = {1, 4};
    EXPECT_FALSE(pView->CheckShowTile(shown));
    EXPECT_EQ(pView->GetShowTileKeys(), Set({1, 4}));
}

TEST_F(MapFrameTest, ALevelChangeAnnouncesEveryTileAndDeletesNone)
{
    auto pView = MakeView(DEMO_LON, DEMO_LAT, 0.02);
    Show(*pView);
    SignalLog log(*pView);
    pView->SetLevelChanged(true);
    pView->SetRedrawNeeded(true);
    Frame(*pView);
    // New data for the tiles, and again for the tiles shown afresh.
    EXPECT_EQ(log.events, AllAdded(*pView, 2));
    EXPECT_FALSE(pView->IsLevelChanged());
    EXPECT_TRUE(pView->GetDeleteTileKeys().empty());
}

TEST_F(MapFrameTest, AtLaneLevelTheRoadCacheStaysEmptyAndTilesAreAnnouncedAgain)
{
    auto pView = MakeView(DEMO_LON, DEMO_LAT, 0.2);
    pView->SetHD(true);
    SignalLog log(*pView);
    Show(*pView);
    EXPECT_TRUE(pView->GetRoadCache().empty());
    log.Clear();
    pView->SetRedrawNeeded(true);
    Frame(*pView);
    EXPECT_EQ(log.events, AllAdded(*pView, 1));
}

TEST_F(MapFrameTest, WithoutASceneNothingIsLoaded)
{
    m_pWorkDir = std::make_unique<mapviewtest::ViewWorkDir>();
    m_pConfig = std::make_unique<QConfig>();
    FrameView view(m_pConfig.get());  // no LoadMap
    SignalLog log(view);
    ASSERT_TRUE(mapviewtest::ShowCanvas(view, 200, 200));
    Frame(view);
    EXPECT_EQ(log.loads, 0);
    EXPECT_TRUE(view.GetRoadCache().empty());
}

// Whether a colour is found within r pixels of the screen point.
bool ColourNear(const QImage& image, const QPoint3D& p, const QColor& colour, int r = 2, int iTolerance = 12)
{
    return mapviewtest::ColourNear(image, p.x, p.y, colour, r, iTolerance);
}

QColor ClassColour(int iClass)
{
    if (iClass == 1 || iClass == 3)
        return QColor(64, 186, 126);
    if (iClass == 2 || iClass == 4)
        return QColor(231, 180, 55);
    if (iClass == 5 || iClass == 6)
        return QColor(213, 202, 44);
    if (iClass == 7)
        return QColor(150, 150, 150);
    return QColor(200, 200, 200);
}

TEST_F(MapFrameTest, SdGrabShowsTheRoadClassColoursOnTheirLinks)
{
    auto pView = MakeView(DEMO_LON, DEMO_LAT, 0.03);
    Show(*pView);
    const QImage image = Frame(*pView);
    // Per class: links whose middle vertex is on screen, and how many show
    // the class colour there.
    std::map<int, std::pair<int, int>> seen;
    for (const auto& entry : pView->GetScene()->GetLinks())
    {
        const CMLine* pShape = entry.second->GetShapePoints();
        if (pShape->getNumPoints() < 2)
            continue;
        // The middle of the first segment: away from junctions.
        const double x = (pShape->getX(0) + pShape->getX(1)) / 2 * CM_NAVI_PER_DEGREE;
        const double y = (pShape->getY(0) + pShape->getY(1)) / 2 * CM_NAVI_PER_DEGREE;
        const QPoint3D p = pView->WorldToScreen(x, y);
        if (p.x < 40 || p.y < 40 || p.x > 760 || p.y > 560)
            continue;
        const int iClass = entry.second->GetPriorityRoadClass();
        auto& counts = seen[iClass];
        ++counts.first;
        if (ColourNear(image, p, ClassColour(iClass)))
            ++counts.second;
    }
    ASSERT_FALSE(seen.empty());
    for (const auto& entry : seen)
    {
        // Most links show their colour (a crossing road of a lower class may
        // cover a few).
        EXPECT_GE(entry.second.second * 2, entry.second.first) << "class " << entry.first;
        EXPECT_GT(entry.second.second, 0) << "class " << entry.first;
    }
}

TEST_F(MapFrameTest, LaneLevelGrabShowsBoundariesAndTrafficLights)
{
    auto pView = MakeView(DEMO_LON, DEMO_LAT, 0.2);
    pView->SetHD(true);
    pView->PostShowMarkingStatus(true);
    Show(*pView);
    // Centre on a traffic light of the scene.
    const NDSLandmarkTrafficLight* pLight = nullptr;
    const MELaneBoundary* pBoundary = nullptr;
    for (const auto& tile : pView->GetScene()->GetTiles())
    {
        METile* pTile = tile.second->GetMeTile();
        if (pTile == nullptr)
            continue;
        if (pLight == nullptr && !pTile->GetTrafficLights().empty())
            pLight = pTile->GetTrafficLights().begin()->second;
        if (pBoundary == nullptr && pTile->GetLaneBoundaries() != nullptr && !pTile->GetLaneBoundaries()->empty())
            pBoundary = pTile->GetLaneBoundaries()->begin()->second;
    }
    ASSERT_NE(pLight, nullptr);
    ASSERT_NE(pBoundary, nullptr);

    pView->SetCenter(pLight->GetPosition().getX() * CM_NAVI_PER_DEGREE,
                     pLight->GetPosition().getY() * CM_NAVI_PER_DEGREE, 0);
    QImage image = Frame(*pView);
    // The icon stands on the light: its red lamp above the point.
    bool bRed = false;
    for (int dy = 0; dy < 71 && !bRed; dy += 2)
        bRed = ColourNear(image, QPoint3D(400, 300 + dy, 0), QColor(220, 30, 30), 6, 20);
    EXPECT_TRUE(bRed);

    // A boundary's first vertex: the colour of its first element there.
    const CMLine& shape = pBoundary->GetShape();
    pView->SetCenter(shape.getX(0) * CM_NAVI_PER_DEGREE, shape.getY(0) * CM_NAVI_PER_DEGREE, 0);
    pView->PostShowMarkingStatus(false);
    image = Frame(*pView);
    ASSERT_FALSE(pBoundary->GetGridBoundaries().empty());
    const unsigned uColour = pBoundary->GetGridBoundaries().front()->GetColor();
    const QColor expected = uColour == 6 ? QColor(230, 230, 50) : uColour == 0 || uColour == 15 ? QColor(Qt::white)
                                                                                                  : QColor(200, 200, 200);
    EXPECT_TRUE(ColourNear(image, QPoint3D(400, 300, 0), expected, 3, 30))
        << "colour code " << uColour << " type " << pBoundary->GetGridBoundaries().front()->GetType() << " at "
        << shape.getX(0) << "," << shape.getY(0) << " n " << shape.getNumPoints() << " range "
        << pBoundary->GetGridBoundaries().front()->GetShapeStartIndex() << "-"
        << pBoundary->GetGridBoundaries().front()->GetShapeEndIndex() << " pixel "
        << PixelAt(image, 400, 300).name().toStdString();
}

TEST_F(MapFrameTest, LaneArrowsPointAlongTheLaneAndLeftAndRightDrawsNothing)
{
    auto pView = MakeView(DEMO_LON, DEMO_LAT, 0.2);
    pView->SetHD(true);
    Show(*pView);
    const QColor background = PixelAt(Frame(*pView), 0, 0);
    // A clear spot: the centre of an empty part of the view, far from the town.
    pView->SetCenter(DEMO_LON * CM_NAVI_PER_DEGREE, (DEMO_LAT + 0.5) * CM_NAVI_PER_DEGREE, 0);
    for (const unsigned uType : {1u, 6u})
    {
        pView->after = [uType](FrameView& view) {
            // Tip at the centre, pointing north: the angle points back south.
            CMPoint tip(DEMO_LON, DEMO_LAT + 0.5);
            view.DrawHDArrow(tip, 270, uType, 1.0);
        };
        const QImage image = Frame(*pView);
        // 1 m is about 6.6 pixels here: the head 1 m behind the tip, the
        // shaft 4 m behind it.
        const bool bHead = NearColour(PixelAt(image, 400, 300 - 7), Qt::white, 30);
        const bool bShaft = NearColour(PixelAt(image, 400, 300 - 26), Qt::white, 30);
        const bool bAhead = NearColour(PixelAt(image, 400, 300 + 7), background, 12);
        EXPECT_EQ(bHead, uType == 1) << uType;
        EXPECT_EQ(bShaft, uType == 1) << uType;
        EXPECT_TRUE(bAhead) << uType;
    }
}

TEST(CollectPointTest, IndexesPastTheShapeAreNotRead)
{
    CMLine line;
    line.addPoint(116.30, 39.90);
    line.addPoint(116.31, 39.90);
    line.addPoint(116.32, 39.90);
    std::vector<CMPoint> out = {CMPoint(1, 1)};
    QNaviWidget::CollectPoint(&line, 1, 9, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], CMPoint(116.32, 39.90));
    QNaviWidget::CollectPoint(&line, 5, 9, out);
    EXPECT_TRUE(out.empty());
    QNaviWidget::CollectPoint(nullptr, 0, 1, out);
    EXPECT_TRUE(out.empty());
}

// ---- Texts of the screen frame, direction arrows, route pieces ----------

// A grab of the view with what the frame wrote to standard output.
std::pair<QImage, std::string> FrameAndOutput(QNaviWidget& view)
{
    testsupport::OutputCapture capture;
    QImage image = view.grabFramebuffer();
    return {image, capture.Stop()};
}

// How many pixels of the colour lie in the screen box [x0, x1] x [y0, y1].
int CountColour(const QImage& image, int x0, int y0, int x1, int y1, const QColor& colour, int iTolerance)
{
    int n = 0;
    for (int x = std::max(x0, 0); x <= x1 && x < image.width(); ++x)
        for (int y = std::max(y0, 0); y <= y1 && y < image.height(); ++y)
            n += NearColour(PixelAt(image, x, y), colour, iTolerance) ? 1 : 0;
    return n;
}

const QColor TILE_KEY_COLOUR(180, 5, 125);
const QColor ROAD_KEY_COLOUR(80, 80, 80);

TEST_F(MapFrameTest, TileLabelsStandAtTheirTilesCornersWithTheTileSwitch)
{
    // A tile corner of the demo town at the screen point (300, 250).
    CMPoint origin(116.3, 39.9);
    origin.WGS2NDS();
    const int iTile = GetTileIdViaCoord(origin, 13);
    CMRect base = CMTile(iTile).GetBox();
    base.NDS2WGS();
    const double dScale = 0.02;
    auto pView = MakeView(base.Left() + 100 / dScale / CM_NAVI_PER_DEGREE,
                          base.Buttom() + 50 / dScale / CM_NAVI_PER_DEGREE, dScale);
    Show(*pView);
    const QPoint3D corner = pView->WorldToScreen(base.Left() * CM_NAVI_PER_DEGREE, base.Buttom() * CM_NAVI_PER_DEGREE);
    ASSERT_NEAR(corner.x, 300, 1);
    ASSERT_NEAR(corner.y, 250, 1);

    // Switches off, or only one of them: no label.
    for (const auto& switches : {std::make_pair(false, false), std::make_pair(true, false), std::make_pair(false, true)})
    {
        pView->PostAuxiliaryDebugInfoStatus(switches.first);
        pView->PostShowTileStatus(switches.second);
        const QImage image = Frame(*pView);
        EXPECT_TRUE(pView->GetScreenTexts().empty());
        EXPECT_EQ(CountColour(image, 300, 250, 400, 280, TILE_KEY_COLOUR, 40), 0);
    }

    pView->PostAuxiliaryDebugInfoStatus(true);
    pView->PostShowTileStatus(true);
    const QImage image = Frame(*pView);
    // One label per tile whose corner is on the window: its id, 5 pixels
    // right of and above the corner.
    std::map<std::string, std::pair<double, double>> expected;
    for (const auto& tile : pView->GetScene()->GetTiles())
    {
        CMRect box = tile.second->GetBox();
        box.NDS2WGS();
        const QPoint3D p = pView->WorldToScreen(box.Left() * CM_NAVI_PER_DEGREE, box.Buttom() * CM_NAVI_PER_DEGREE);
        if (p.x >= 0 && p.y >= 0 && p.x <= 800 && p.y <= 600)
            expected[std::to_string(tile.first)] = {p.x + 5, p.y + 5};
    }
    ASSERT_EQ(expected.count(std::to_string(iTile)), 1u);
    ASSERT_EQ(pView->GetScreenTexts().size(), expected.size());
    for (const QNaviWidget::ScreenText& text : pView->GetScreenTexts())
    {
        const auto it = expected.find(text.text.toStdString());
        ASSERT_NE(it, expected.end()) << text.text.toStdString();
        EXPECT_NEAR(text.x, it->second.first, 1e-6);
        EXPECT_NEAR(text.y, it->second.second, 1e-6);
        EXPECT_EQ(text.colour, TILE_KEY_COLOUR);
        EXPECT_EQ(text.font.family(), "Times");
        EXPECT_EQ(text.font.pointSize(), 14);
        EXPECT_EQ(text.font.weight(), 75);
    }
    // The text shows in its colour right of and above the corner, over the
    // tile outlines drawn under it.
    EXPECT_GE(CountColour(image, 305, 255, 420, 275, TILE_KEY_COLOUR, 40), 10);
    EXPECT_EQ(CountColour(image, 180, 230, 295, 245, TILE_KEY_COLOUR, 40), 0);
    // The painter leaves the canvas's drawing state as it found it: the
    // frame after a labelled one is the same picture.
    EXPECT_TRUE(Frame(*pView) == image);
}

// A one-way demo link with at least two shape points whose first segment's
// middle and direction-arrow point both lie near the view centre area.
MELink* OneWayLinkWithPoints(DMMapScene* pScene)
{
    for (const auto& entry : pScene->GetLinks())
    {
        MELink* pLink = entry.second;
        if (pLink != nullptr && pLink->GetShapePoints()->getNumPoints() == 2 && pLink->GetTravelDirection() != TRAVEL_BOTH &&
            CalcSphericalDistance(CMPoint(pLink->GetShapePoints()->getX(0), pLink->GetShapePoints()->getY(0)),
                                  CMPoint(pLink->GetShapePoints()->getX(1), pLink->GetShapePoints()->getY(1))) > 40)
            return pLink;
    }
    return nullptr;
}

TEST_F(MapFrameTest, LinkKeyLabelsAboveScaleFiveHundredthsAndNoneForAOnePointLink)
{
    auto pView = MakeView(DEMO_LON, DEMO_LAT, 0.06);
    Show(*pView);
    MELink* pLink = OneWayLinkWithPoints(pView->GetScene());
    ASSERT_NE(pLink, nullptr);
    const CMLine* pShape = pLink->GetShapePoints();
    const double x = (pShape->getX(0) + pShape->getX(1)) / 2 * CM_NAVI_PER_DEGREE;
    const double y = (pShape->getY(0) + pShape->getY(1)) / 2 * CM_NAVI_PER_DEGREE;
    pView->SetCenter(x, y, 0);
    pView->PostAuxiliaryDebugInfoStatus(true);
    pView->PostShowRoadKeyStatus(true);
    const GeoLineKey key = pLink->GetKey();
    const std::string strLabel =
        "[" + std::to_string(key.m_iTileId) + "-" + std::to_string(key.m_usIndex) + "-" + std::to_string(key.m_usOrdinal) + "]";
    const auto labelOf = [&strLabel](const QNaviWidget& view) -> const QNaviWidget::ScreenText* {
        for (const QNaviWidget::ScreenText& text : view.GetScreenTexts())
            if (text.text.toStdString() == strLabel)
                return &text;
        return nullptr;
    };

    struct Case
    {
        double dScale;
        bool bSwitch;
        bool bLabels;
    };
    for (const Case& c : {Case{0.05, true, false}, Case{0.051, true, true}, Case{0.06, false, false}})
    {
        pView->SetScale(c.dScale);
        pView->PostShowRoadKeyStatus(c.bSwitch);
        const QImage image = Frame(*pView);
        EXPECT_EQ(!pView->GetScreenTexts().empty(), c.bLabels) << c.dScale;
        EXPECT_EQ(labelOf(*pView) != nullptr, c.bLabels) << c.dScale;
        EXPECT_EQ(CountColour(image, 400, 300, 480, 316, ROAD_KEY_COLOUR, 30) >= 5, c.bLabels) << c.dScale;
    }
    pView->SetScale(0.06);
    pView->PostShowRoadKeyStatus(true);
    Frame(*pView);
    const QNaviWidget::ScreenText* pText = labelOf(*pView);
    ASSERT_NE(pText, nullptr);
    EXPECT_NEAR(pText->x, 400, 1);
    EXPECT_NEAR(pText->y, 300, 1);
    EXPECT_EQ(pText->colour, ROAD_KEY_COLOUR);
    EXPECT_EQ(pText->font.pointSize(), 12);
    EXPECT_EQ(pText->font.weight(), 81);

    // The same link with one shape point: no label; the tracer names it.
    const CMLine saved = *pShape;
    pLink->GetShapePoints()->setNumPoints(1);
    const auto result = FrameAndOutput(*pView);
    *pLink->GetShapePoints() = saved;
    EXPECT_EQ(labelOf(*pView), nullptr);
    const std::string strTrace = "Link: " + strLabel.substr(1, strLabel.size() - 2) + "  Count: 1>>>";
    EXPECT_NE(result.second.find(strTrace), std::string::npos) << result.second;
}

TEST_F(MapFrameTest, DirectionArrowsOnlyOnOneWayLinksWithTwoPointsFromScaleFourHundredths)
{
    auto pView = MakeView(DEMO_LON, DEMO_LAT, 0.05);
    Show(*pView);
    MELink* pLink = OneWayLinkWithPoints(pView->GetScene());
    ASSERT_NE(pLink, nullptr);
    // A blue arrow texture; with two points the arrow stands at the
    // middle of the link.
    const QColor blue(0, 0, 255);
    const unsigned uOld = pView->SwapTexture(QNaviWidget::TEX_DIRECTION, mapviewtest::MakeTexture(*pView, blue));
    const CMLine* pShape = pLink->GetShapePoints();
    pView->SetCenter((pShape->getX(0) + pShape->getX(1)) / 2 * CM_NAVI_PER_DEGREE,
                     (pShape->getY(0) + pShape->getY(1)) / 2 * CM_NAVI_PER_DEGREE, 0);
    pView->PostAuxiliaryDebugInfoStatus(true);
    pView->PostShowDirectionStatus(true);

    const int iDirection = pLink->GetTravelDirection();
    const CMLine saved = *pShape;
    struct Case
    {
        const char* szName;
        double dScale;
        int iDirection;
        int iPoints;
        bool bArrow;
    };
    for (const Case& c : {Case{"one way", 0.05, iDirection, 2, true}, Case{"just at 0.04", 0.04, iDirection, 2, true},
                          Case{"below 0.04", 0.039, iDirection, 2, false}, Case{"both ways", 0.05, 3, 2, false},
                          Case{"one point", 0.05, iDirection, 1, false}})
    {
        pView->SetScale(c.dScale);
        pLink->SetTravelDirection(c.iDirection);
        pLink->GetShapePoints()->setNumPoints(c.iPoints);
        const QImage image = FrameAndOutput(*pView).first;
        pLink->SetTravelDirection(iDirection);
        *pLink->GetShapePoints() = saved;
        // 33 by 11 pixels about the centre, turned with the link.
        EXPECT_EQ(CountColour(image, 395, 295, 405, 305, blue, 20) > 20, c.bArrow) << c.szName;
    }
    // Switch off: none.
    pView->PostShowDirectionStatus(false);
    EXPECT_EQ(CountColour(Frame(*pView), 395, 295, 405, 305, blue, 20), 0);
    pView->makeCurrent();
    const GLuint uTest = pView->SwapTexture(QNaviWidget::TEX_DIRECTION, uOld);
    glDeleteTextures(1, &uTest);
    pView->doneCurrent();
}

TEST_F(MapFrameTest, ARoutePieceIsDrawnThroughItsShapePoints)
{
    auto pView = MakeView(DEMO_LON, DEMO_LAT + 0.5, 0.2);
    Show(*pView);
    // An L from 20 m west of the centre to the centre, then 20 m north;
    // 1 m is about 6.6 pixels.
    const CMPoint centre(DEMO_LON, DEMO_LAT + 0.5);
    KSimuData piece;
    piece.GetShapePointBuf() = {GetNextPoint(centre, 180, 20), centre, GetNextPoint(centre, 90, 20)};
    for (const size_t nPoints : {size_t(3), size_t(1)})
    {
        piece.GetShapePointBuf().resize(nPoints);
        pView->after = [&piece](FrameView& view) {
            glColor3ub(0, 0, 255);
            glLineWidth(3);
            view.DrawLine(piece, 1.0);
        };
        const QImage image = Frame(*pView);
        const QColor blue(0, 0, 255);
        const bool bLine = nPoints > 1;
        EXPECT_EQ(NearColour(PixelAt(image, 400 - 60, 300), blue, 30), bLine) << nPoints;
        EXPECT_EQ(NearColour(PixelAt(image, 400, 300 + 60), blue, 30), bLine) << nPoints;
        // Nothing off the piece.
        EXPECT_FALSE(NearColour(PixelAt(image, 400 + 60, 300), blue, 30)) << nPoints;
    }
}

}  // namespace
