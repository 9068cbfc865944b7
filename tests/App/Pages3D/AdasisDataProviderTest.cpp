// The ADASIS page provider: its lane document, its texts, its worker and the
// lane lines of a path over the demo map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtGlobal>

#include "App/Pages3D/AdasisDataProvider.h"
#include "App/Pages3D/QPageAdasis.h"
#include "Common/CMMutex.h"
#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "HorizonProvider/HPRouteV3.h"
#include "HorizonProvider/HProvider_V3.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "tests/MapView/ViewEngine.h"

namespace {

// Collects the debug messages written while it lives.
class DebugCapture
{
public:
    // Qt takes a plain function pointer with no user data, so Handle finds the living object
    // through the static pointer. It is set before the handler is installed, so that the first
    // message already has a place to go. There is one pointer for the whole class, so two captures
    // must not live at once.
    DebugCapture() { s_pMessages = &m_messages; m_previous = qInstallMessageHandler(&DebugCapture::Handle); }
    ~DebugCapture()
    {
        // The earlier handler goes back in first, so that new messages no longer reach Handle when
        // the pointer is cleared.
        qInstallMessageHandler(m_previous);
        s_pMessages = nullptr;
    }
    const std::vector<std::string>& Messages() const { return m_messages; }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (s_pMessages != nullptr)
            s_pMessages->push_back(text.toStdString());
    }
    static inline std::vector<std::string>* s_pMessages = nullptr;
    std::vector<std::string> m_messages;
    QtMessageHandler m_previous = nullptr;
};

AdasisLineString Line(int32_t iId, std::vector<std::vector<double>> points)
{
    // Each inner list must hold x, y and z, as three entries are read from it. An empty outer list
    // gives a line without points, which the skipping cases below use.
    AdasisLineString line;
    line.m_iLineID = iId;
    for (const auto& p : points)
        line.m_line.addPoint(p[0], p[1], p[2]);
    return line;
}

QJsonObject Parse(const QString& text)
{
    // Text that is not a JSON object gives an empty object, so a bad document shows up as failed
    // expectations on its members.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

class AdasisDataProviderTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The provider goes first because its worker occupies a thread of the pool that is
        // destroyed next. With both gone, each test starts with a new provider.
        DestroySingletonAdasisDataProvider();
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
    }
    AdasisDataProvider* Provider() { return GetSingletonAdasisDataProvider(); }
};

TEST_F(AdasisDataProviderTest, OneLaneGivesOneHLaneFeatureWithItsTriples)
{
    std::vector<AdasisLineString> lanes{Line(7, {{121.5, 31.2, 4.0}, {121.501, 31.2005, 4.5}})};
    std::vector<AdasisLineString> lines;
    const QString text = Provider()->transformLane2Json(lanes, lines);

    EXPECT_NE(text.indexOf(R"("name":"HLane")"), -1);
    EXPECT_EQ(text.indexOf('\n'), -1) << "compact JSON";
    const QJsonObject doc = Parse(text);
    EXPECT_EQ(doc["type"].toString(), "FeatureCollection");
    const QJsonArray features = doc["features"].toArray();
    ASSERT_EQ(features.size(), 1);
    const QJsonObject feature = features[0].toObject();
    EXPECT_EQ(feature["type"].toString(), "Feature");
    const QJsonObject properties = feature["properties"].toObject();
    EXPECT_EQ(properties["name"].toString(), "HLane");
    // toString() gives an empty string for a JSON number, so this also proves that the id is
    // written as text.
    EXPECT_EQ(properties["LineID"].toString(), "7");
    EXPECT_EQ(properties["color"].toArray(), (QJsonArray{0}));
    EXPECT_EQ(properties["type"].toArray(), (QJsonArray{0}));
    const QJsonObject geometry = feature["geometry"].toObject();
    EXPECT_EQ(geometry["type"].toString(), "LineString");
    // The comparison is exact: values such as 31.2005 have to survive writing and parsing without
    // rounding, in the order x, y, z.
    EXPECT_EQ(geometry["coordinates"].toArray(), (QJsonArray{QJsonArray{121.5, 31.2, 4.0},
                                                             QJsonArray{121.501, 31.2005, 4.5}}));
}

// Which entries become features, in which order and with which name and id.
TEST_F(AdasisDataProviderTest, FeaturesFollowTheListsAndSkipEmptyLines)
{
    struct Case
    {
        const char* pszName;
        std::vector<AdasisLineString> lanes;
        std::vector<AdasisLineString> lines;
        std::vector<std::pair<QString, QString>> expected;  // name, LineID
        // How often the plain message "error" is expected, once for each line without points.
        size_t nErrors;
    };
    // The id is left at its default, which the "unset id" case expects to be 2147483647, the
    // largest signed 32-bit value.
    AdasisLineString unset;
    unset.m_line.addPoint(121.5, 31.2, 0);
    // Ids are printed as unsigned 32-bit numbers, so -1 comes out as 2^32 - 1 = 4294967295, while
    // the default id is below 2^31 and prints unchanged.
    const std::vector<Case> cases{
        {"only empty lines", {Line(1, {})}, {Line(2, {})}, {}, 2},
        {"lanes first, then lines",
         {Line(3, {{121.5, 31.2, 0}}), Line(4, {{121.6, 31.3, 0}})},
         {Line(5, {{121.7, 31.4, 0}})},
         {{"HLane", "3"}, {"HLane", "4"}, {"HVLine", "5"}},
         0},
        {"an empty line among others", {Line(6, {}), Line(8, {{121.5, 31.2, 0}})}, {}, {{"HLane", "8"}}, 1},
        {"unset id", {}, {unset}, {{"HVLine", "2147483647"}}, 0},
        {"negative id as unsigned", {Line(-1, {{121.5, 31.2, 0}})}, {}, {{"HLane", "4294967295"}}, 0},
    };
    // Taken by value, so that the call below gets lists it may modify, while the table itself
    // stays const.
    for (Case c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // A new capture for each case keeps the errors of one case out of the count of the next.
        DebugCapture debug;
        const QJsonObject doc = Parse(Provider()->transformLane2Json(c.lanes, c.lines));
        EXPECT_EQ(doc["type"].toString(), "FeatureCollection");
        // Checked on its own because toArray() also gives an empty array for a missing member,
        // which would pass unseen in the case that expects no features.
        ASSERT_TRUE(doc["features"].isArray());
        const QJsonArray features = doc["features"].toArray();
        ASSERT_EQ(static_cast<size_t>(features.size()), c.expected.size());
        for (int i = 0; i < features.size(); ++i)
        {
            const QJsonObject properties = features[i].toObject()["properties"].toObject();
            EXPECT_EQ(properties["name"].toString(), c.expected[i].first);
            EXPECT_EQ(properties["LineID"].toString(), c.expected[i].second);
        }
        size_t nErrors = 0;
        // Only a message that is exactly "error" counts, so other debug output does not disturb
        // the result.
        for (const std::string& message : debug.Messages())
            nErrors += message == "error" ? 1 : 0;
        EXPECT_EQ(nErrors, c.nErrors);
    }
}

TEST_F(AdasisDataProviderTest, PointsOutsideTheUsualRangeAreKeptAndLogged)
{
    DebugCapture debug;
    // The first point is out of range in x only and the second in y only, while the third is in
    // range. That makes two messages for three points, and all three stay in the geometry.
    AdasisLineString line = Line(9, {{95.0, 31.2, 0}, {121.0, 5.0, 0}, {121.0, 31.0, 0}});
    const QJsonObject feature = Provider()->transformLINEGeoJson(QJsonObject{{"name", "HLane"}}, line.m_line);
    EXPECT_EQ(feature["geometry"].toObject()["coordinates"].toArray(),
              (QJsonArray{QJsonArray{95.0, 31.2, 0.0}, QJsonArray{121.0, 5.0, 0.0}, QJsonArray{121.0, 31.0, 0.0}}));
    ASSERT_EQ(debug.Messages().size(), 2u);
    EXPECT_NE(debug.Messages()[0].find("95"), std::string::npos);
    EXPECT_NE(debug.Messages()[1].find("5"), std::string::npos);

    // A line without points gets no "geometry" member at all, instead of one with an empty
    // coordinate list.
    CMLine empty;
    const QJsonObject bare = Provider()->transformLINEGeoJson(QJsonObject{}, empty);
    EXPECT_FALSE(bare.contains("geometry"));
    CMPoint point(121.5, 31.2, 3.0);
    const QJsonObject dot = Provider()->transformPOINTGeoJson(QJsonObject{{"id", 1}}, point);
    EXPECT_EQ(dot["geometry"].toObject()["type"].toString(), "Point");
    EXPECT_EQ(dot["geometry"].toObject()["coordinates"].toArray(), (QJsonArray{121.5, 31.2, 3.0}));
}

TEST_F(AdasisDataProviderTest, TextsStartEmptyAndAnEmptyPathChangesNothing)
{
    AdasisDataProvider* pProvider = Provider();
    EXPECT_TRUE(pProvider->IsWorkerRunning());
    EXPECT_NE(pProvider->GetMapScene(), nullptr);
    for (const char* pszProperty : {"position", "node", "lane", "trafficsign", "trafficlight", "speedlimit"})
        EXPECT_EQ(pProvider->property(pszProperty).toString(), QString()) << pszProperty;

    // The horizon provider is a singleton that TearDown does not destroy, so a path set by another
    // test could still be in it.
    GetSingleton4HProviderV3()->SetPathLaneGroups({});
    QSignalSpy changed(pProvider, &AdasisDataProvider::laneinfoChanged);
    pProvider->getLane();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(pProvider->getLaneJson().isEmpty());
}

TEST_F(AdasisDataProviderTest, ReleaseCreatesTheProviderAndJoinsItsWorker)
{
    CMThreadPool* pPool = GetSingleton4ThreadPool();
    // The later counts are compared with this baseline, so the test does not depend on an idle
    // pool.
    const size_t nBusy = pPool->GetBusyCount();
    QPageAdasis::Release();  // none exists yet: made and deleted
    EXPECT_EQ(pPool->GetBusyCount(), nBusy);

    AdasisDataProvider* pProvider = Provider();
    // The provider holds one pool thread for as long as it lives. The count is back at the
    // baseline right after Release, so the worker has ended by the time that call returns.
    EXPECT_EQ(pPool->GetBusyCount(), nBusy + 1);
    EXPECT_TRUE(pProvider->IsWorkerRunning());
    QPageAdasis::Release();
    EXPECT_EQ(pPool->GetBusyCount(), nBusy);
}

// getLane over the demo map: a path of the demo's lane sections becomes one
// line per lane, route lanes as "HLane", the others as "HVLine".
class AdasisDemoTest : public mapviewtest::DemoMapSuite
{
protected:
    void TearDown() override
    {
        // The path is cleared so that its groups do not reach a later test. Unlike the fixture
        // above, this one leaves the thread pool standing.
        GetSingleton4HProviderV3()->SetPathLaneGroups({});
        DestroySingletonAdasisDataProvider();
    }
};

TEST_F(AdasisDemoTest, PathLanesBecomeLaneLines)
{
    AdasisDataProvider* pProvider = GetSingletonAdasisDataProvider();
    CMPoint centre(116.32, 39.91);
    // A default key matches no section, so the result is null, but the call is needed: the loop
    // below walks the sections of the scene around this centre.
    ME_LANE_SECTION_KEY missing;
    EXPECT_EQ(pProvider->FindLaneSection(missing, &centre), nullptr);  // moves the scene

    std::vector<HPLaneGroupInfo> groups;
    size_t nLanes = 0;
    {
        // Held while the sections are walked and their pointers used. The block ends before
        // getLane is called, so the lock is free again by then.
        CMAutoMutex guard(DMMapScene::ms_mtxAccessMapData);
        for (const auto& entry : pProvider->GetMapScene()->GetLaneSections())
        {
            MELaneSection* pSection = entry.second;
            // Two lanes are the least that give both a route lane and another one in each group.
            if (pSection == nullptr || pSection->GetLaneLinks().size() < 2)
                continue;
            HPLaneGroupInfo group;
            group.m_stKey = entry.first;
            for (size_t i = 0; i < pSection->GetLaneLinks().size(); ++i)
            {
                HPLaneInfo lane;
                // nLanes grows only after a group is complete, so ids never repeat: a first
                // section with two lanes gets 1000 and 1001, and the next one starts at 1002.
                lane.m_uiCenterLineID = static_cast<uint32_t>(1000 + nLanes + i);
                group.m_vLanes.push_back(lane);
            }
            // This is an index into m_vLanes, not a line id: the first lane of each group is on
            // the route.
            group.m_vRouteLanes.push_back(0);
            nLanes += group.m_vLanes.size();
            groups.push_back(group);
            if (groups.size() == 2)
                break;
        }
    }
    ASSERT_EQ(groups.size(), 2u) << "the demo map has sections with two lanes and more";
    HPLaneGroupInfo unknown;  // a section the scene does not hold is skipped
    // Its one lane is not added to nLanes, so the feature count below fails if the unknown section
    // yields a line.
    unknown.m_stKey = ME_LANE_SECTION_KEY(GeoLineKey(), 7);
    unknown.m_vLanes.resize(1);
    groups.push_back(unknown);
    GetSingleton4HProviderV3()->SetPathLaneGroups(groups);

    QSignalSpy changed(pProvider, &AdasisDataProvider::laneinfoChanged);
    pProvider->getLane();
    ASSERT_EQ(changed.count(), 1);
    const QJsonArray features = Parse(pProvider->getLaneJson())["features"].toArray();
    ASSERT_EQ(static_cast<size_t>(features.size()), nLanes);
    // Route lanes of all groups come before the other lanes. Two groups with one route lane each
    // fill places 0 and 1, and the first other lane is at 2. With at least two lanes in each group
    // there are four features or more, so index 2 exists.
    EXPECT_EQ(features[0].toObject()["properties"].toObject()["name"].toString(), "HLane");
    EXPECT_EQ(features[1].toObject()["properties"].toObject()["name"].toString(), "HLane");
    EXPECT_EQ(features[2].toObject()["properties"].toObject()["name"].toString(), "HVLine");
    for (const QJsonValue& feature : features)
    {
        const QJsonArray coordinates = feature.toObject()["geometry"].toObject()["coordinates"].toArray();
        ASSERT_GE(coordinates.size(), 2);
        // Within 0.2 of the centre, so x from 116.12 to 116.52. This also catches swapped
        // coordinates, since 39.91 is far outside that range.
        EXPECT_NEAR(coordinates[0].toArray()[0].toDouble(), 116.32, 0.2);
        EXPECT_NEAR(coordinates[0].toArray()[1].toDouble(), 39.91, 0.2);
    }
}

}  // namespace
