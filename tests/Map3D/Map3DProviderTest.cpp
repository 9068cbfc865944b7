// The 3D map provider without a map: the car and centre signals, the list
// properties, the simulation slot, the guide route and the section
// documents built over an in-memory lane model.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSignalSpy>

#include "Common/CMGeoCalc.h"
#include "Common/SimDataPointStore.h"
#include "Map3D/Map3DProvider.h"
#include "MapView/QEventManage.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "tests/support/LaneModelFixture.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::LaneModelFixture;

// Text that is not valid JSON gives an empty object rather than an error, so a broken document
// shows up in the tests as missing fields or a feature count of 0.
QJsonObject Parse(const QString& strText)
{
    return QJsonDocument::fromJson(strText.toUtf8()).object();
}

QJsonObject Parse(const QVariant& text)
{
    return Parse(text.toString());
}

QJsonArray Features(const QVariant& text)
{
    return Parse(text)["features"].toArray();
}

// ogrinfo's summary of a document written to a file, and its exit status.
struct OgrInfo
{
    // Stays -1 when the pipe cannot be opened, so a check for 0 fails instead of passing without
    // ogrinfo having run.
    int iStatus = -1;
    std::string strOutput;
};

// Writes the document to a temporary file and runs ogrinfo on it, with its error output merged
// into the text that failing checks print. The directory object must live until the process has
// ended, which is why it is a local of the whole function.
OgrInfo RunOgrInfo(const QString& strDocument)
{
    testsupport::TempDir dir;
    const std::string strPath = dir.WriteFile("doc.geojson", strDocument.toStdString());
    OgrInfo info;
    FILE* pPipe = popen(("ogrinfo -ro -al -so -nomd '" + strPath + "' 2>&1").c_str(), "r");
    if (pPipe == nullptr)
        return info;
    char acBuffer[512];
    // Reads to the end of the output before closing; closing the pipe early could end ogrinfo with
    // a write error and spoil its status.
    while (fgets(acBuffer, sizeof(acBuffer), pPipe) != nullptr)
        info.strOutput += acBuffer;
    // pclose gives the wait status, not the bare exit code; 0 still means a normal exit with code
    // 0.
    info.iStatus = pclose(pPipe);
    return info;
}

class Map3DProviderTest : public ::testing::Test
{
protected:
    // The simulation points are global. Left in place, the 250 points of the guide route test
    // would give later tests a document where they expect none.
    void TearDown() override { g_SimDataPoints.Clear(); }

    Map3DProvider m_provider{false};
};

// ---- SetCar ----

TEST_F(Map3DProviderTest, CentreIsSentOnceAndCarOnlyWhileAccepted)
{
    QSignalSpy centre(&m_provider, &Map3DProvider::sendCenterData);
    QSignalSpy car(&m_provider, &Map3DProvider::sendCarData);
    // The position changes with every call, yet the centre signal comes once, with the values of
    // the first call. Heights go in as hundredths and come out divided by 100: 1250 becomes 12.5.
    for (int i = 0; i < 30; ++i)
        m_provider.SetCar(116.3 + i * 1e-5, 39.9, 1250, 10);
    ASSERT_EQ(centre.count(), 1);
    EXPECT_EQ(centre[0], (QVariantList{116.3, 39.9, 12.5}));
    EXPECT_EQ(car.count(), 0);
}

TEST_F(Map3DProviderTest, CarIsSentFromThe21stAcceptedCallWhenItMovedOrTurned)
{
    QSignalSpy car(&m_provider, &Map3DProvider::sendCarData);
    m_provider.SetAccepted(true);
    // Heading 0 throughout: the smoothed heading stays 0.
    for (int i = 1; i <= 20; ++i)
        m_provider.SetCar(116.3 + i * 1e-5, 39.9, 100, 0);
    EXPECT_EQ(car.count(), 0);
    m_provider.SetCar(116.4, 39.9, 100, 0);
    ASSERT_EQ(car.count(), 1);
    EXPECT_EQ(car[0], (QVariantList{116.4, 39.9, 1.0, 0.0}));
    // Same place, raw heading equal to the smoothed one: nothing.
    m_provider.SetCar(116.4, 39.9, 100, 0);
    EXPECT_EQ(car.count(), 1);
    // Same place, turned: sent.
    m_provider.SetCar(116.4, 39.9, 100, 10);
    EXPECT_EQ(car.count(), 2);
    // Past 100000 the counter goes back to 20, so the next call still qualifies.
    for (int i = 0; i < 100000; ++i)
        m_provider.SetCar(116.4, 39.9, 100, 0);
    // Counted after the loop, because its first call still averages the earlier heading of 10 with
    // 0 to 5 and may itself send. From the second call on the smoothed heading is 0 again and the
    // car stands still.
    const int iBefore = car.count();
    m_provider.SetCar(116.5, 39.9, 100, 0);
    EXPECT_EQ(car.count(), iBefore + 1);
}

TEST_F(Map3DProviderTest, HeadingIsSmoothedAndWrapped)
{
    // The steps build on each other, so their order matters. A step averages the new raw heading
    // with the previous one: (10 + 200) / 2 = 105 and (200 + 359) / 2 = 279.5. At the jump of 358
    // from 359 to 1 the result stays 359, and 359 also remains the previous value, hence (359 +
    // 20) / 2 = 189.5 next. That difference of 339 is still averaged. The last step is (20 + 10) /
    // 2 = 15.
    struct Step
    {
        double fRaw;
        double fSmoothed;
    };
    // From 0: 10 -> 5; 200 -> 105; 359 -> 279.5; then previous 359, new 1:
    // the jump of 358 uses 359, smoothed 359; 10 -> (359 + 10) / 2 ... wraps
    // again as 350; then previous 10 (after 20 -> 15).
    const std::vector<Step> steps = {{10, 5}, {200, 105}, {359, 279.5}, {1, 359}, {20, 189.5}, {10, 15}};
    for (const Step& step : steps)
    {
        m_provider.SetCar(116.3, 39.9, 0, step.fRaw);
        EXPECT_DOUBLE_EQ(m_provider.GetCarAngle(), step.fSmoothed) << "raw " << step.fRaw;
    }
}

// ---- properties and the simulation slot ----

TEST_F(Map3DProviderTest, PropertiesAreReadOnlyInTheirOrder)
{
    // The offset skips the properties inherited from the base classes, so the count and the
    // indexes cover those the provider declares itself. The comparison by index ties the test to
    // the order of declaration: a property that is inserted, moved or retyped fails here.
    const QMetaObject* pMeta = m_provider.metaObject();
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"lane", "QVariantList"},       {"lanemark", "QVariantList"},   {"stopline", "QVariantList"},
        {"pole", "QVariantList"},       {"trafficsign", "QString"},     {"trafficlight", "QString"},
        {"locationObject", "QString"},  {"tileiddeleted", "QString"},   {"speedlimit", "QString"},
        {"lineids", "QStringList"}};
    ASSERT_EQ(pMeta->propertyCount() - pMeta->propertyOffset(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const QMetaProperty property = pMeta->property(pMeta->propertyOffset() + static_cast<int>(i));
        EXPECT_STREQ(property.name(), expected[i].first);
        EXPECT_STREQ(property.typeName(), expected[i].second);
        EXPECT_FALSE(property.isWritable()) << expected[i].first;
        EXPECT_FALSE(property.hasNotifySignal()) << expected[i].first;
    }
    for (const char* pszName : {"trafficsign", "trafficlight", "locationObject", "speedlimit", "tileiddeleted"})
        EXPECT_EQ(m_provider.property(pszName).toString(), QString()) << pszName;
    EXPECT_TRUE(m_provider.property("lineids").toStringList().isEmpty());
}

TEST_F(Map3DProviderTest, SimulationStatusSignals)
{
    // Of these values only 0 and 5 have an effect: 0 removes the guide route and reports true, 5
    // reports false and removes nothing. An empty list means that no status signal came.
    struct Case
    {
        int iStatus;
        int iRemoved;
        QVariantList status;
    };
    const std::vector<Case> cases = {
        {1, 0, {}}, {2, 0, {}}, {3, 0, {}}, {4, 0, {}}, {-1, 0, {}}, {5, 0, {false}}, {0, 1, {true}}};
    for (const Case& c : cases)
    {
        // New spies for each case start at zero, so the counts belong to that one status.
        QSignalSpy removed(&m_provider, &Map3DProvider::removeGuideResult);
        QSignalSpy status(&m_provider, &Map3DProvider::simulationStatus);
        // The simulation store is empty in this test, so even status 0 must not produce a guide
        // document.
        QSignalSpy result(&m_provider, &Map3DProvider::guideResultChanged);
        // Through the hub, as the simulation reaches the provider.
        QEventManage::GetInstance()->HandleSimulationStatus(c.iStatus);
        EXPECT_EQ(removed.count(), c.iRemoved) << c.iStatus;
        EXPECT_EQ(result.count(), 0) << c.iStatus << ": no points, no document";
        QVariantList seen;
        for (const QList<QVariant>& args : status)
            seen.append(args[0]);
        EXPECT_EQ(seen, c.status) << c.iStatus;
    }
}

TEST_F(Map3DProviderTest, GuideRouteCarriesEveryPointAndPassesOgrinfo)
{
    // The points lie 2 m apart on a line running north, at height 300, which the document gives as
    // 3.0.
    std::vector<CMPoint> points;
    for (int i = 0; i < 250; ++i)
        points.push_back(LaneModelFixture::At(0, i * 2.0, 300));
    g_SimDataPoints.Append(points);
    QSignalSpy removed(&m_provider, &Map3DProvider::removeGuideResult);
    QSignalSpy result(&m_provider, &Map3DProvider::guideResultChanged);
    // Called twice on purpose: each call first asks for the old route to be removed and then sends
    // a complete document. The checks use the second one, where 250 coordinates show that the
    // points of the first call were not added again.
    m_provider.GetGuideResult();
    m_provider.GetGuideResult();
    ASSERT_EQ(result.count(), 2);
    EXPECT_EQ(removed.count(), 2);
    EXPECT_TRUE(m_provider.IsGuideResult());
    const QString strDocument = result[1][0].toString();
    const QJsonArray features = Parse(strDocument)["features"].toArray();
    ASSERT_EQ(features.size(), 1);
    const QJsonObject properties = features[0].toObject()["properties"].toObject();
    EXPECT_EQ(properties["name"].toString(), "GuideResult");
    // The number in the id matches the number of points in the route.
    EXPECT_EQ(properties["id"].toString(), "GuideResult-250");
    const QJsonArray coordinates = features[0].toObject()["geometry"].toObject()["coordinates"].toArray();
    ASSERT_EQ(coordinates.size(), 250);
    EXPECT_EQ(coordinates[249].toArray(), (QJsonArray{points[249].getX(), points[249].getY(), 3.0}));

    // An independent reader must accept the document as one three-dimensional line, which the JSON
    // checks above cannot show.
    const OgrInfo info = RunOgrInfo(strDocument);
    EXPECT_EQ(info.iStatus, 0) << info.strOutput;
    EXPECT_NE(info.strOutput.find("Geometry: 3D Line String"), std::string::npos) << info.strOutput;
    EXPECT_NE(info.strOutput.find("Feature Count: 1"), std::string::npos) << info.strOutput;

    m_provider.RemoveGuideResult();
    EXPECT_FALSE(m_provider.IsGuideResult());
}

// ---- section documents over an in-memory lane model ----

// One section of one north-running lane (tile 1001, link 7, group 3) from
// 10 m south to 10 m north of the origin, height 500, with boundary groups,
// markings and poles made on demand; every object lives as long as the model.
class SectionModel
{
public:
    // The centre line runs from south to north. The arrow test relies on that direction, since its
    // expected corners count positive north as ahead.
    SectionModel()
    {
        m_pLink = m_fixture.Link(7);
        m_pSection = m_fixture.Section(m_pLink, 3, true);
        m_pLane = m_fixture.Lane(m_pSection, {LaneModelFixture::At(0, -10, 500), LaneModelFixture::At(0, 10, 500)});
    }

    MELaneSection* Section() const { return m_pSection; }
    MELaneLink* Lane() const { return m_pLane; }
    // Adds a lane 3 m east of the first one to the same section. Every call makes another lane, so
    // a test keeps the returned pointer.
    MELaneLink* SecondLane()
    {
        return m_fixture.Lane(m_pSection, {LaneModelFixture::At(3, -10, 500), LaneModelFixture::At(3, 10, 500)});
    }

    // A boundary (number ucIndex) with the shape points and elements
    // (first vertex, last vertex, colour, type); a null element where
    // bNullElement asks for one.
    MELaneBoundary* Boundary(unsigned char ucIndex, const std::vector<CMPoint>& shape,
                             const std::vector<std::vector<unsigned int>>& elements, bool bNullElement = false)
    {
        // The group and its boundary share one key, made of the section's key and ucIndex. That
        // index comes back in the line ids, so boundaries of one section need different numbers.
        const ME_LANE_LINK_KEY key(m_pSection->GetKey(), ucIndex);
        // The section, the group and the boundary are given raw pointers, while the vectors own
        // the objects. Holding them through unique_ptr keeps their addresses valid when a vector
        // grows.
        m_groups.push_back(std::make_unique<MELaneBoundaryGroup>(key, m_pSection));
        m_boundaries.push_back(std::make_unique<MELaneBoundary>(key));
        MELaneBoundary* pBoundary = m_boundaries.back().get();
        for (const CMPoint& point : shape)
            pBoundary->GetShape().addPoint(point.getX(), point.getY(), point.getZ());
        for (const std::vector<unsigned int>& e : elements)
        {
            m_elements.push_back(std::make_unique<MEGridBoundary>());
            // Both ends are vertex numbers and both belong to the element: the range 0 to 1 covers
            // two vertices. The range is not checked against the shape here, so a test can ask for
            // one that reaches beyond it.
            m_elements.back()->SetShapeRange(static_cast<unsigned short>(e[0]), static_cast<unsigned short>(e[1]));
            m_elements.back()->SetColor(e[2]);
            m_elements.back()->SetType(e[3]);
            pBoundary->AppendGridBoundary(m_elements.back().get());
        }
        // The null element comes after the real ones, so these keep their numbers.
        if (bNullElement)
            pBoundary->AppendGridBoundary(nullptr);
        m_groups.back()->AppendLaneBoundary(pBoundary);
        m_pSection->AppendLaneBoundaryGroup(m_groups.back().get());
        return pBoundary;
    }

    NDSLandMarkMarking* Marking(MELaneLink* pLane, unsigned short usIndex, unsigned int uiType, const CMPoint& position,
                                const std::vector<CMPoint>& centre = {})
    {
        m_markings.push_back(std::make_unique<NDSLandMarkMarking>());
        NDSLandMarkMarking* pMarking = m_markings.back().get();
        // Markings carry tile 2002 while the section lies in tile 1001. The tile named in a
        // document thus shows whether it was taken from the marking, as for arrows, or from the
        // section, as for stop lines.
        pMarking->SetKey(LandmarkKey(2002, usIndex));
        pMarking->SetMarkingType(uiType);
        pMarking->SetPosition(position);
        for (const CMPoint& point : centre)
            pMarking->GetCenterline().addPoint(point.getX(), point.getY(), point.getZ());
        pLane->InsertAttributeElement(pMarking, false);
        return pMarking;
    }

    // A pole gets no key here, so the tile and number in its id have to come from the section and
    // from counting.
    void Pole(MELaneLink* pLane, unsigned int uiType, const CMPoint& position)
    {
        m_poles.push_back(std::make_unique<NDSLandmarkPole>());
        m_poles.back()->SetType(uiType);
        m_poles.back()->SetPosition(position);
        pLane->InsertAttributeElement(m_poles.back().get(), false);
    }

private:
    LaneModelFixture m_fixture;
    MELink* m_pLink = nullptr;
    MELaneSection* m_pSection = nullptr;
    MELaneLink* m_pLane = nullptr;
    std::vector<std::unique_ptr<MELaneBoundaryGroup>> m_groups;
    std::vector<std::unique_ptr<MELaneBoundary>> m_boundaries;
    std::vector<std::unique_ptr<MEGridBoundary>> m_elements;
    std::vector<std::unique_ptr<NDSLandMarkMarking>> m_markings;
    std::vector<std::unique_ptr<NDSLandmarkPole>> m_poles;
};

class Map3DSectionTest : public Map3DProviderTest
{
protected:
    // Each getter appends its document to the list of its own kind, and these lists keep growing
    // until the matching property is read.
    void BuildAll(MELaneSection* pSection)
    {
        m_provider.GetLane(pSection);
        m_provider.GetLanemark(pSection);
        m_provider.GetStopline(pSection);
        m_provider.GetPole(pSection);
    }

    SectionModel m_model;
};

TEST_F(Map3DSectionTest, EmptySectionGivesFourEmptyDocumentsAndListsDrainIndependently)
{
    BuildAll(m_model.Section());
    // Together with the call before, this would give two documents per list if a null section
    // counted; the size of 1 below shows that it does not.
    BuildAll(nullptr);  // a null section adds nothing
    const QVariantList lanes = m_provider.property("lane").toList();
    ASSERT_EQ(lanes.size(), 1);
    EXPECT_EQ(lanes[0].toString(), R"({"features":[],"type":"FeatureCollection"})");
    // Reading the property hands over the list and empties it. The other three lists are still
    // full after this, as the loop below checks, so a reader has to fetch each of them and must
    // keep what it got.
    EXPECT_TRUE(m_provider.property("lane").toList().isEmpty());
    for (const char* pszList : {"lanemark", "stopline", "pole"})
    {
        const QVariantList docs = m_provider.property(pszList).toList();
        ASSERT_EQ(docs.size(), 1) << pszList;
        EXPECT_EQ(Features(docs[0]).size(), 0) << pszList;
        EXPECT_TRUE(m_provider.property(pszList).toList().isEmpty()) << pszList;
    }
}

TEST_F(Map3DSectionTest, LaneBoundaryLinesIdsColoursAndTypes)
{
    const std::vector<CMPoint> shape = {LaneModelFixture::At(-1.5, -10, 500), LaneModelFixture::At(-1.5, 0, 600),
                                        LaneModelFixture::At(-1.5, 10, 700)};
    // A boundary without elements, one with two elements, one whose second
    // element lies beyond its shape and one with a missing element.
    m_model.Boundary(0, shape, {});
    // Here and below an element reads as first vertex, last vertex, colour, type. These two share
    // vertex 1, so three shape points give two lines of two points each.
    m_model.Boundary(1, shape, {{0, 1, 0, 3}, {1, 2, 6, 1}});
    // The shape has vertices 0 to 2, so a last vertex of 3 is out of range. The element keeps its
    // id, colour and type, but its line has no coordinates, which gives the sizes 3 and 0.
    m_model.Boundary(2, shape, {{0, 2, 6, 3}, {1, 3, 0, 1}});
    // The null element is reported on the error output and leaves no entry, so the grid size is 1
    // and not 2.
    m_model.Boundary(3, shape, {{0, 2, 0, 6}}, true);
    // Skipped: a boundary without points.
    m_model.Boundary(4, {}, {{0, 0, 0, 3}});
    // The capture covers only the building of the lanes; it must be stopped before the text can be
    // compared.
    testsupport::OutputCapture err(testsupport::OutputCapture::STDERR);
    m_provider.GetLane(m_model.Section());
    const std::string strErr = err.Stop();

    const QString strLanes = m_provider.property("lane").toList().value(0).toString();
    // The boundary without elements, as the page's text reads it.
    for (const char* pszText : {R"("gridsize":1)", R"("color":[15])", R"("type":[31])", R"("lineid":["1001-7-0-3-0-1"])"})
        EXPECT_TRUE(strLanes.contains(pszText)) << pszText;
    const QJsonArray features = Parse(strLanes)["features"].toArray();
    ASSERT_EQ(features.size(), 4);
    struct Expected
    {
        int iGridSize;
        QJsonArray ids;
        QJsonArray colors;
        QJsonArray types;
        std::vector<int> lineSizes;
    };
    // One row per boundary in the order they were added. The first has no elements and becomes a
    // single line over its whole shape with the stand-by colour 15 and type 31. In the ids the
    // last number is the element, counted from 1, and the one before it is the boundary. Boundary
    // 4 has no row, because without points it yields no feature.
    const std::vector<Expected> expected = {
        {1, {"1001-7-0-3-0-1"}, {15}, {31}, {3}},
        {2, {"1001-7-0-3-1-1", "1001-7-0-3-1-2"}, {0, 6}, {3, 1}, {2, 2}},
        {2, {"1001-7-0-3-2-1", "1001-7-0-3-2-2"}, {6, 0}, {3, 1}, {3, 0}},
        {1, {"1001-7-0-3-3-1"}, {0}, {6}, {3}},
    };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const QJsonObject feature = features[static_cast<int>(i)].toObject();
        const QJsonObject properties = feature["properties"].toObject();
        EXPECT_EQ(feature["gridsize"].toInt(), expected[i].iGridSize) << i;
        EXPECT_EQ(properties["name"].toString(), "HVLine");
        EXPECT_EQ(properties["tile"].toString(), "1001");
        EXPECT_EQ(properties["lineid"].toArray(), expected[i].ids) << i;
        EXPECT_EQ(properties["color"].toArray(), expected[i].colors) << i;
        EXPECT_EQ(properties["type"].toArray(), expected[i].types) << i;
        const QJsonObject geometry = feature["geometry"].toObject();
        EXPECT_EQ(geometry["type"].toString(), "LineString");
        const QJsonArray lines = geometry["lines"].toArray();
        ASSERT_EQ(lines.size(), static_cast<int>(expected[i].lineSizes.size())) << i;
        for (size_t k = 0; k < expected[i].lineSizes.size(); ++k)
            EXPECT_EQ(lines[static_cast<int>(k)].toObject()["coordinates"].toArray().size(), expected[i].lineSizes[k])
                << i << "/" << k;
    }
    // The second element of boundary 1 covers vertices 1 .. 2, heights / 100.
    EXPECT_EQ(features[1].toObject()["geometry"].toObject()["lines"].toArray()[1].toObject()["coordinates"].toArray(),
              (QJsonArray{QJsonArray{shape[1].getX(), shape[1].getY(), 6.0},
                          QJsonArray{shape[2].getX(), shape[2].getY(), 7.0}}));
    // The messages are compared to the letter, including the two blanks before the line end.
    EXPECT_NE(strErr.find(">>>>> TAVRIN error >>>> TransformLine2GeoJson  boundary error  IndexS: 1, IndexE: 3, "
                          "Count: 3,  key: 1001-7-0-3-2  \n"),
              std::string::npos)
        << strErr;
    EXPECT_NE(strErr.find(">>>>> TAVRIN error >>>> TransformLine2GeoJson  boundary grid  error  key: 1001-7-0-3-3  \n"),
              std::string::npos)
        << strErr;
}

// Metres east and north of q of a position array, with the degrees per metre at q.
std::pair<double, double> MetresFrom(const CMPoint& q, const QJsonArray& position)
{
    MECalDisParm parm;
    CalLonLatParam(q, parm);
    // Dividing by the degrees per metre at q turns the differences back into metres, so the
    // corners can be compared with plain lengths. This holds for the few metres of an arrow, where
    // the scale hardly changes.
    return {(position[0].toDouble() - q.getX()) / parm.m_dLonPerMeter,
            (position[1].toDouble() - q.getY()) / parm.m_dLatPerMeter};
}

TEST_F(Map3DSectionTest, ArrowShapesOnANorthRunningLane)
{
    // Corners are metres east and north of the marking's position, listed in the order of the
    // document. Three corners make a triangle and four a quadrilateral.
    struct Case
    {
        unsigned int uiType;
        std::vector<std::vector<std::pair<double, double>>> polygons;
    };
    // For type 1 the tip lies on the position itself, the head reaches back 2.3 m, and the shaft
    // goes on to 5.8 m with a width of 0.268 m. Type 3 mirrors type 2 with a shift, east becoming
    // 0.05 minus east: -0.75 turns into 0.8. Types 4 and 5 are related the same way with 0.15:
    // 0.75 turns into -0.6. A change to one of a pair therefore usually concerns the other.
    const std::vector<Case> cases = {
        {1, {{{0, 0}, {0.4, -2.3}, {-0.4, -2.3}}, {{0.134, -2.3}, {-0.134, -2.3}, {-0.134, -5.8}, {0.134, -5.8}}}},
        {2,
         {{{-0.25, -3.4}, {-0.25, 0}, {-0.75, -1.7}},
          {{-0.25, -1.133}, {-0.25, -2.267}, {0.669, -3.186}, {0.669, -2.053}},
          {{0.669, -2.053}, {0.401, -2.053}, {0.401, -5.953}, {0.669, -5.953}}}},
        {3,
         {{{0.3, 0}, {0.3, -3.4}, {0.8, -1.7}},
          {{0.3, -2.267}, {0.3, -1.133}, {-0.619, -2.053}, {-0.619, -3.186}},
          {{-0.351, -2.053}, {-0.619, -2.053}, {-0.619, -5.953}, {-0.351, -5.953}}}},
        {4,
         {{{0.35, 0}, {0.75, -2.3}, {-0.05, -2.3}},
          {{0.484, -2.3}, {0.216, -2.3}, {0.216, -5.8}, {0.484, -5.8}},
          {{0.283, -5.2}, {0.283, -4.2}, {-0.283, -3.634}, {-0.283, -4.634}},
          {{-0.283, -5.534}, {-0.283, -2.734}, {-0.783, -4.134}}}},
        {5,
         {{{-0.2, 0}, {0.2, -2.3}, {-0.6, -2.3}},
          {{-0.066, -2.3}, {-0.334, -2.3}, {-0.334, -5.8}, {-0.066, -5.8}},
          {{-0.133, -4.2}, {-0.133, -5.2}, {0.433, -4.634}, {0.433, -3.634}},
          {{0.433, -2.734}, {0.433, -5.534}, {0.933, -4.134}}}},
    };
    const CMPoint q = LaneModelFixture::At(0, 0, 500);
    // The type also serves as the marking's index, which is why the expected ids below are built
    // from the type.
    for (const Case& c : cases)
        m_model.Marking(m_model.Lane(), static_cast<unsigned short>(c.uiType), c.uiType, q);
    // This type does get a feature, but one without a size and with empty arrays, so the expected
    // count is one more than the cases with shapes.
    m_model.Marking(m_model.Lane(), 6, ARROW_LEFT_AND_RIGHT, q);
    // Not arrows: no feature.
    for (unsigned int uiType : {0u, 7u, 8u, 9u})
        m_model.Marking(m_model.Lane(), static_cast<unsigned short>(20 + uiType), uiType, q);
    m_provider.GetLanemark(m_model.Section());

    const QJsonArray features = Features(m_provider.property("lanemark").toList().value(0));
    ASSERT_EQ(features.size(), static_cast<int>(cases.size()) + 1);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        const QJsonObject feature = features[static_cast<int>(i)].toObject();
        const QJsonObject properties = feature["properties"].toObject();
        const int iSize = static_cast<int>(c.polygons.size());
        EXPECT_EQ(feature["size"].toInt(), iSize) << c.uiType;
        EXPECT_EQ(properties["name"].toString(), "Landmark");
        EXPECT_EQ(properties["tile"].toString(), "2002");
        EXPECT_EQ(feature["geometry"].toObject()["type"].toString(), "Ploygon");
        const QJsonArray polygons = feature["geometry"].toObject()["ploygons"].toArray();
        ASSERT_EQ(polygons.size(), iSize) << c.uiType;
        for (int k = 0; k < iSize; ++k)
        {
            // Id, type and colour are arrays parallel to the polygons, with one entry per polygon;
            // the number at the end of the id counts from 1.
            EXPECT_EQ(properties["id"].toArray()[k].toString(), QString("Landmark-2002-%1-%2").arg(c.uiType).arg(k + 1));
            EXPECT_EQ(properties["type"].toArray()[k].toInt(), static_cast<int>(c.uiType));
            EXPECT_EQ(properties["color"].toArray()[k].toInt(), 0);
            const QJsonArray corners = polygons[k].toObject()["coordinates"].toArray();
            ASSERT_EQ(corners.size(), static_cast<int>(c.polygons[k].size())) << c.uiType << "/" << k;
            for (int j = 0; j < corners.size(); ++j)
            {
                const auto metres = MetresFrom(q, corners[j].toArray());
                // The table is rounded to three decimals, so the comparison allows a millimetre.
                EXPECT_NEAR(metres.first, c.polygons[k][j].first, 0.001) << c.uiType << "/" << k << "/" << j;
                EXPECT_NEAR(metres.second, c.polygons[k][j].second, 0.001) << c.uiType << "/" << k << "/" << j;
                // Every corner takes the height of the marking's position, 500 becoming 5.0; the
                // arrow lies flat.
                EXPECT_DOUBLE_EQ(corners[j].toArray()[2].toDouble(), 5.0);
            }
        }
    }
    const QJsonObject both = features[static_cast<int>(cases.size())].toObject();
    EXPECT_FALSE(both.contains("size"));
    const QJsonObject properties = both["properties"].toObject();
    EXPECT_EQ(properties["name"].toString(), "Landmark");
    EXPECT_EQ(properties["tile"].toString(), "2002");
    for (const char* pszKey : {"id", "type", "color"})
        EXPECT_TRUE(properties[pszKey].toArray().isEmpty()) << pszKey;
    EXPECT_TRUE(both["geometry"].toObject()["ploygons"].toArray().isEmpty());
}

TEST_F(Map3DSectionTest, ArrowNeedsACentreLineSegment)
{
    SectionModel model;
    MELaneLink* pShort = model.SecondLane();
    // The lane comes with two vertices. Emptied and given a single one, its line has no segment
    // and so no direction to turn the arrow along, and the marking is left out altogether.
    pShort->GetCenterLine().empty();
    pShort->GetCenterLine().addPoint(116.3, 39.9, 0);
    model.Marking(pShort, 1, ARROW_STRAIGHT, LaneModelFixture::At(3, 0));
    m_provider.GetLanemark(model.Section());
    EXPECT_EQ(Features(m_provider.property("lanemark").toList().value(0)).size(), 0);
}

TEST_F(Map3DSectionTest, StopLinesAreNumberedInTheSectionAndPassOgrinfo)
{
    MELaneLink* pSecond = m_model.SecondLane();
    const std::vector<CMPoint> line = {LaneModelFixture::At(-1.5, 5, 500), LaneModelFixture::At(4.5, 5, 500)};
    // The stop lines have marking indexes 1, 3 and 4 and lie on two lanes, with an arrow between
    // them. The expected ids still end in 1, 2 and 3: the count runs on across the lanes of the
    // section and ignores other markings.
    m_model.Marking(m_model.Lane(), 1, STOP_LINE, line[0], line);
    m_model.Marking(m_model.Lane(), 2, ARROW_STRAIGHT, LaneModelFixture::At(0, 0));
    m_model.Marking(m_model.Lane(), 3, STOP_LINE, line[0], line);
    m_model.Marking(pSecond, 4, STOP_LINE, line[0], line);
    m_model.Pole(m_model.Lane(), 1, LaneModelFixture::At(-3, 0, 800));
    // The unclassified pole is left out and takes no number. The last pole, third to be added,
    // therefore comes second in the document and has an id ending in 2.
    m_model.Pole(pSecond, NDSLandmarkPole::UNCLASSIFIED, LaneModelFixture::At(6, 0, 800));
    m_model.Pole(pSecond, 1, LaneModelFixture::At(6, 1, 900));
    m_provider.GetStopline(m_model.Section());
    m_provider.GetPole(m_model.Section());

    const QString strStoplines = m_provider.property("stopline").toList().value(0).toString();
    const QJsonArray stoplines = Parse(strStoplines)["features"].toArray();
    ASSERT_EQ(stoplines.size(), 3);
    for (int n = 1; n <= 3; ++n)
    {
        const QJsonObject feature = stoplines[n - 1].toObject();
        const QJsonObject properties = feature["properties"].toObject();
        EXPECT_EQ(properties["name"].toString(), "Stopline");
        EXPECT_EQ(properties["tile"].toString(), "1001");
        EXPECT_EQ(properties["id"].toString(), QString("Stopline-1001-7-0-3-%1").arg(n));
        // The feature's line is the marking's own centre line, not its position, with the heights
        // divided by 100.
        EXPECT_EQ(feature["geometry"].toObject()["coordinates"].toArray(),
                  (QJsonArray{QJsonArray{line[0].getX(), line[0].getY(), 5.0},
                              QJsonArray{line[1].getX(), line[1].getY(), 5.0}}));
    }
    const OgrInfo info = RunOgrInfo(strStoplines);
    EXPECT_EQ(info.iStatus, 0) << info.strOutput;
    EXPECT_NE(info.strOutput.find("Geometry: 3D Line String"), std::string::npos) << info.strOutput;
    EXPECT_NE(info.strOutput.find("Feature Count: 3"), std::string::npos) << info.strOutput;

    const QJsonArray poles = Features(m_provider.property("pole").toList().value(0));
    ASSERT_EQ(poles.size(), 2);
    const CMPoint second = LaneModelFixture::At(6, 1, 900);
    const QJsonObject pole = poles[1].toObject();
    // Whole objects are compared, so an additional or missing key fails as well as a wrong value.
    // The type is a number here, while the tile is a string.
    EXPECT_EQ(pole["properties"].toObject(),
              (QJsonObject{{"name", "Pole"}, {"type", 1}, {"tile", "1001"}, {"id", "Pole-1001-7-0-3-2"}}));
    // The position is wrapped in a second array, although the geometry is a single point.
    EXPECT_EQ(pole["geometry"].toObject(),
              (QJsonObject{{"type", "Point"},
                           {"coordinates", QJsonArray{QJsonArray{second.getX(), second.getY(), 9.0}}}}));
}

}  // namespace
