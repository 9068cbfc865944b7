// The 3D map provider's section cycle over real maps: the demo map (lanes,
// markings, stop lines, light poles) and a ring of one-lane links.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "Common/CMSleep.h"
#include "Common/CMTile.h"
#include "Map3D/Map3DCodec.h"
#include "Map3D/Map3DProvider.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/METileStub.h"
#include "MapMatching/MMMapMatching.h"
#include "MapView/QEventManage.h"
#include "tests/MapView/ViewEngine.h"
#include "tests/support/BuiltMapSuite.h"

namespace {

QJsonArray SceneFeatures(const QVariant& text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).object()["features"].toArray();
}

// Every id of a list of documents (the "id" of stop lines and poles, the
// "lineid" entries of lanes), with the number of documents.
std::multiset<QString> Ids(const QVariantList& docs, const char* pszKey)
{
    std::multiset<QString> ids;
    for (const QVariant& doc : docs)
    {
        for (const QJsonValue& feature : SceneFeatures(doc))
        {
            const QJsonValue value = feature.toObject()["properties"].toObject()[pszKey];
            if (value.isArray())
            {
                for (const QJsonValue& id : value.toArray())
                    ids.insert(id.toString());
            }
            else
            {
                ids.insert(value.toString());
            }
        }
    }
    return ids;
}

class Map3DDemoTest : public mapviewtest::DemoMapSuite
{
protected:
    void SetUp() override
    {
        m_provider.SetAccepted(true);
        m_provider.SetLoadDataBox(116.28, 116.36, 39.88, 39.94);
        m_provider.HaveNewData(true);
        m_provider.ProcessData();  // the scene moves; no tile added yet
        ASSERT_NE(m_provider.GetMapScene(), nullptr);
    }

    // Reports tiles added through the hub and runs the cycle until the queue
    // is empty; the number of sections converted.
    int AddAndConvert(const std::vector<int>& tiles)
    {
        for (int iTile : tiles)
            QEventManage::GetInstance()->HandleAddTileKey(iTile);
        m_provider.HaveNewData(true);
        QSignalSpy converted(&m_provider, &Map3DProvider::sectionDataChanged);
        m_provider.ProcessData();
        while (!m_provider.GetQueuedSections().empty())
            m_provider.ProcessData();
        return converted.count();
    }

    std::vector<int> SceneTiles() const
    {
        std::vector<int> tiles;
        for (const auto& entry : m_provider.GetMapScene()->GetTiles())
            tiles.push_back(entry.first);
        return tiles;
    }

    // Sections with a lane model in the scene's tiles.
    size_t SectionsIn(const std::vector<int>& tiles) const
    {
        size_t n = 0;
        for (int iTile : tiles)
        {
            METileStub* pStub = m_provider.GetMapScene()->FindTile(iTile);
            if (pStub != nullptr && pStub->GetLaneSections() != nullptr)
                n += pStub->GetLaneSections()->size();
        }
        return n;
    }

    Map3DProvider m_provider{false};
};

TEST_F(Map3DDemoTest, EverySectionOfTheAddedTilesIsConvertedOnce)
{
    const std::vector<int> tiles = SceneTiles();
    const size_t nSections = SectionsIn(tiles);
    ASSERT_GT(nSections, 0u);
    EXPECT_EQ(AddAndConvert(tiles), static_cast<int>(nSections));
    // Tiles reported again are not queued again.
    EXPECT_EQ(AddAndConvert(tiles), 0);

    const QVariantList lanes = m_provider.property("lane").toList();
    const QVariantList marks = m_provider.property("lanemark").toList();
    const QVariantList stoplines = m_provider.property("stopline").toList();
    const QVariantList poles = m_provider.property("pole").toList();
    for (const QVariantList* pDocs : {&lanes, &marks, &stoplines, &poles})
        EXPECT_EQ(pDocs->size(), static_cast<int>(nSections));
    EXPECT_TRUE(m_provider.property("lane").toList().isEmpty());

    // The demo's town junction has stop lines and an arrow on its lanes (its
    // street lights belong to the road link, not to lanes).
    const std::multiset<QString> stopIds = Ids(stoplines, "id");
    ASSERT_FALSE(stopIds.empty());
    EXPECT_TRUE(stopIds.begin()->startsWith("Stopline-"));
    EXPECT_FALSE(Ids(marks, "id").empty());
    const std::multiset<QString> lineIds = Ids(lanes, "lineid");
    EXPECT_FALSE(lineIds.empty());
    EXPECT_EQ(std::set<QString>(lineIds.begin(), lineIds.end()).size(), lineIds.size()) << "lane ids are unique";
}

TEST_F(Map3DDemoTest, DeletedTileIsAnnouncedAndConvertedAgainWithTheSameIds)
{
    const std::vector<int> tiles = SceneTiles();
    AddAndConvert(tiles);
    const std::multiset<QString> before = Ids(m_provider.property("lane").toList(), "lineid");
    m_provider.property("stopline");

    // The 2D view drops every tile: one deletion per bookkeeping pass.
    QSignalSpy deleted(&m_provider, &Map3DProvider::postDeleteTile);
    std::vector<QString> announced;
    for (int iTile : tiles)
    {
        QEventManage::GetInstance()->HandleDeleteTileKey(iTile);
        m_provider.GetCodec()->ProcessData();
        m_provider.ProcessData();
        announced.push_back(m_provider.property("tileiddeleted").toString());
    }
    ASSERT_EQ(deleted.count(), static_cast<int>(tiles.size()));
    for (size_t i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(announced[i], QString::number(tiles[i]));

    EXPECT_GT(AddAndConvert(tiles), 0);
    EXPECT_EQ(Ids(m_provider.property("lane").toList(), "lineid"), before);
}

TEST_F(Map3DDemoTest, IdsZeroAndBelowAreNoDeletions)
{
    QSignalSpy deleted(&m_provider, &Map3DProvider::postDeleteTile);
    for (int iTile : {0, -5})
    {
        QEventManage::GetInstance()->HandleDeleteTileKey(iTile);
        m_provider.GetCodec()->ProcessData();
        m_provider.ProcessData();
        m_provider.GetCodec()->ProcessData();
        m_provider.ProcessData();
    }
    EXPECT_EQ(deleted.count(), 0);
    EXPECT_EQ(m_provider.property("tileiddeleted").toString(), QString());
}

TEST_F(Map3DDemoTest, SceneMovePurgesQueuedSectionsOfDroppedTiles)
{
    for (int iTile : SceneTiles())
        QEventManage::GetInstance()->HandleAddTileKey(iTile);
    // Queue without converting: the scene load and the queueing only.
    m_provider.LoadMapSence();
    m_provider.ConvertRoadSection();
    ASSERT_FALSE(m_provider.GetQueuedSections().empty());

    // The 2D view moved far away: the scene drops every tile of the queue.
    m_provider.SetLoadDataBox(120.28, 120.36, 30.88, 30.94);
    m_provider.HaveNewData(true);
    QSignalSpy converted(&m_provider, &Map3DProvider::sectionDataChanged);
    m_provider.ProcessData();
    EXPECT_TRUE(m_provider.GetQueuedSections().empty());
    EXPECT_EQ(converted.count(), 0);
    EXPECT_TRUE(m_provider.property("lane").toList().isEmpty());
}

class Map3DLoadBoxTest : public mapviewtest::DemoMapSuite
{
};

TEST_F(Map3DLoadBoxTest, NewDataWaitsForTheLoadBox)
{
    Map3DProvider provider(false);
    CMPoint centre(116.31, 39.91);
    centre.WGS2NDS();
    const int iTile = GetTileIdViaCoord(centre, 13);
    provider.SetAccepted(true);
    QEventManage::GetInstance()->HandleAddTileKey(iTile);
    provider.HaveNewData(true);
    provider.ProcessData();
    provider.GetCodec()->ProcessData();
    EXPECT_EQ(provider.GetMapScene(), nullptr);
    EXPECT_EQ(provider.GetCodec()->GetMapScene(), nullptr);
    EXPECT_TRUE(provider.GetCodec()->IsExistTile(iTile)) << "the added tile stays with the bookkeeping";

    provider.SetLoadDataBox(116.28, 116.36, 39.88, 39.94);
    provider.ProcessData();
    provider.GetCodec()->ProcessData();
    ASSERT_NE(provider.GetMapScene(), nullptr);
    EXPECT_NE(provider.GetCodec()->GetMapScene(), nullptr);
    EXPECT_FALSE(provider.GetCodec()->IsHaveNewData());
    EXPECT_EQ(provider.property("lane").toList().size(), 1) << "the tile's first section is converted";
}

TEST_F(Map3DLoadBoxTest, NothingIsConvertedBeforeThePageIsShown)
{
    Map3DProvider provider(false);
    QSignalSpy converted(&provider, &Map3DProvider::sectionDataChanged);
    provider.SetLoadDataBox(116.28, 116.36, 39.88, 39.94);
    provider.SetCar(116.31, 39.91, 0, 0);
    // The car's own tile, which has lane sections.
    QEventManage::GetInstance()->HandleAddTileKey(provider.GetCodec()->GetTileNeighbor());
    provider.HaveNewData(true);
    for (int i = 0; i < 3; ++i)
    {
        provider.ProcessData();
        provider.GetCodec()->ProcessData();
    }
    EXPECT_EQ(provider.GetMapScene(), nullptr);
    EXPECT_EQ(provider.GetCodec()->GetMapScene(), nullptr);
    EXPECT_EQ(converted.count(), 0);
    EXPECT_TRUE(provider.property("lane").toList().isEmpty());
}

// The process-wide provider with both workers running, as the 3D page uses
// it: once accepted and told of new data, its workers load the scenes and
// convert the added tiles on their own; deleting it stops both workers.
class Map3DWorkerTest : public mapviewtest::DemoMapSuite
{
};

TEST_F(Map3DWorkerTest, WorkersConvertAddedTilesUntilTheProviderIsDeleted)
{
    Map3DProvider* pProvider = GetSingletonMap3DProvider();
    ASSERT_EQ(GetSingletonMap3DProvider(), pProvider);
    pProvider->SetLoadDataBox(116.28, 116.36, 39.88, 39.94);
    pProvider->SetCar(116.31, 39.91, 0, 90);
    CMPoint centre(116.31, 39.91);
    centre.WGS2NDS();
    const int iTile = GetTileIdViaCoord(centre, 13);
    QEventManage::GetInstance()->HandleAddTileKey(iTile);
    pProvider->HaveNewData(true);
    pProvider->SetAccepted(true);

    // Sections arrive one per 50 ms cycle; wait (bounded) for the first.
    QVariantList lanes;
    for (int i = 0; i < 400 && lanes.isEmpty(); ++i)
    {
        SleepMS(25);
        lanes = pProvider->property("lane").toList();
    }
    ASSERT_FALSE(lanes.isEmpty());
    EXPECT_FALSE(SceneFeatures(lanes[0]).isEmpty());
    EXPECT_EQ(SceneFeatures(lanes[0])[0].toObject()["properties"].toObject()["tile"].toString(),
              QString::number(iTile));
    DestroySingletonMap3DProvider();
    EXPECT_NE(GetSingletonMap3DProvider(), nullptr);
    DestroySingletonMap3DProvider();
}

// Four one-lane links in a closed chain A -> B -> C -> D -> A, no fork.
class RingMap : public testsupport::BuiltMapSuite<RingMap>
{
public:
    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.Node("A", 0, 0, 0.2, 0.2).Node("B", 0, 0, 0.8, 0.2).Node("C", 0, 0, 0.8, 0.8).Node("D", 0, 0, 0.2, 0.8);
        b.Road("A-B-C-D-A");
        for (const char* pszLink : {"AB", "BC", "CD", "DA"})
            b.Lanes(pszLink, 1);
    }

protected:
    static void SetUpTestSuite()
    {
        BuiltMapSuite<RingMap>::SetUpTestSuite();
        mapviewtest::StartViewEngine(s_map->ExeDir());
    }
    static void TearDownTestSuite()
    {
        mapviewtest::StopViewEngine();
        BuiltMapSuite<RingMap>::TearDownTestSuite();
    }

    static GeoLineKey KeyOf(const char* pszLink)
    {
        const LinkKey key = s_builder->LinkKeyOf(pszLink);
        return GeoLineKey(key.m_iTileId, key.m_usIndex, 0);
    }
};

TEST_F(RingMap, MatchedRoadWalkEndsOnAClosedChain)
{
    Map3DProvider provider(false);
    const CMPoint a(s_builder->PointOf("A").dLon, s_builder->PointOf("A").dLat);
    provider.SetLoadDataBox(a.getX() - 0.01, a.getX() + 0.03, a.getY() - 0.01, a.getY() + 0.03);
    provider.LoadMapSence();
    std::map<ME_LANE_SECTION_KEY, MELaneSection*> local;
    GeoLineKey key = KeyOf("AB");
    provider.AddMathingSection(key, local, 1);

    std::vector<GeoLineKey> links;
    for (const ME_LANE_SECTION_KEY& section : provider.GetQueuedSections())
        links.push_back(section.m_stLinkKey);
    EXPECT_EQ(links, (std::vector<GeoLineKey>{KeyOf("AB"), KeyOf("BC"), KeyOf("CD"), KeyOf("DA")}));
    EXPECT_EQ(local.size(), 4u);
}

TEST_F(RingMap, MatchedRoadIsQueuedFirst)
{
    Map3DProvider provider(false);
    const CMPoint a(s_builder->PointOf("A").dLon, s_builder->PointOf("A").dLat);
    provider.SetAccepted(true);
    provider.SetLoadDataBox(a.getX() - 0.01, a.getX() + 0.03, a.getY() - 0.01, a.getY() + 0.03);
    provider.LoadMapSence();
    // The one-shot match puts the vehicle on CD, heading west (the matcher's
    // scenes without its worker).
    ASSERT_EQ(GetSingleton4MapMatching()->Initialize(false), 0);
    const testsupport::LonLat onCD = s_builder->PointAlong("CD", 20);
    ASSERT_TRUE(MM_MapMatching(CMPoint(onCD.dLon, onCD.dLat), 270, 13, true).m_bValid);
    ASSERT_EQ(MM_GetSelectMMResult().m_stLinkKey, KeyOf("CD"));
    QEventManage::GetInstance()->HandleAddTileKey(s_builder->TileOf("A"));
    provider.ConvertRoadSection();

    std::vector<GeoLineKey> links;
    for (const ME_LANE_SECTION_KEY& section : provider.GetQueuedSections())
        links.push_back(section.m_stLinkKey);
    EXPECT_EQ(links, (std::vector<GeoLineKey>{KeyOf("CD"), KeyOf("DA"), KeyOf("AB"), KeyOf("BC")}));
    MM_MapMatching(CMPoint(onCD.dLon, onCD.dLat), 270, 13, false);
}

}  // namespace
