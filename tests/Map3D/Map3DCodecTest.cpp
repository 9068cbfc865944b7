// The tile bookkeeping of the 3D page and the car-position holder.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Common/CMTile.h"
#include "Map3D/Map3DCodec.h"
#include "Map3D/ProcessCarPosition.h"
#include "MapView/QEventManage.h"

namespace {

constexpr signed char LEVEL = 13;

// The level-13 tile holding a point in degrees.
int TileOf(double dLon, double dLat)
{
    CMPoint point(dLon, dLat);
    point.WGS2NDS();
    return GetTileIdViaCoord(point, LEVEL);
}

// A point inside the tile at fractions of its width (east) and height (north).
CMPoint InTile(int iTile, double fx, double fy)
{
    // Fractions count from the south-west corner: 0.5 and 0.5 give the centre, and fy 0.1 lies 0.4
    // of the tile height south of it.
    const CMTile tile(iTile);
    const CMPoint center = tile.GetCenter();
    return CMPoint(center.getX() + (fx - 0.5) * tile.GetTileWidth(), center.getY() + (fy - 0.5) * tile.GetTileHeight());
}

int Neighbour(int iTile, NEIGHBOR_POSITION ePos)
{
    return CMTile(iTile).GetNeighborTileId(ePos);
}

class Map3DCodecTest : public ::testing::Test
{
protected:
    Map3DCodecTest() : m_iBase(TileOf(116.3, 39.9)) {}

    void Centre(const CMPoint& point) { m_codec.SetCenter(point.getX(), point.getY(), 0); }

    // The list starts with a stray -99, so a GetTileAdded that appended to its output instead of
    // replacing the contents would fail every comparison, including the one with an empty list.
    std::deque<int> Added()
    {
        std::deque<int> out{-99};
        m_codec.GetTileAdded(&out);
        return out;
    }

    Map3DCodec m_codec{false};
    const int m_iBase;
};

TEST_F(Map3DCodecTest, HeadingSelectsTheNeighbourAhead)
{
    struct Case
    {
        double fHeading;
        NEIGHBOR_POSITION eExpected;
    };
    // Among these headings only exactly 90, 180 and 270 give east, south and west. The rest give
    // north, even 135, and so do values outside the circle such as -10 and 400.
    const std::vector<Case> cases = {
        {0, NEIGHBOR_NORTH},   {45, NEIGHBOR_NORTH},  {360, NEIGHBOR_NORTH},  {-10, NEIGHBOR_NORTH},
        {30, NEIGHBOR_NORTH},  {90, NEIGHBOR_EAST},   {135, NEIGHBOR_NORTH},  {180, NEIGHBOR_SOUTH},
        {270, NEIGHBOR_WEST},  {315, NEIGHBOR_NORTH}, {330, NEIGHBOR_NORTH},  {400, NEIGHBOR_NORTH},
    };
    Centre(InTile(m_iBase, 0.5, 0.5));
    ASSERT_EQ(m_codec.GetTileNeighbor(), m_iBase);
    for (const Case& c : cases)
        EXPECT_EQ(m_codec.GetTileNeighbor(c.fHeading), Neighbour(m_iBase, c.eExpected)) << "heading " << c.fHeading;
}

TEST_F(Map3DCodecTest, AddedTilesComeCentreEdgeAheadThenArrivalOrder)
{
    const int iSouth = Neighbour(m_iBase, NEIGHBOR_SOUTH);
    const int iEast = Neighbour(m_iBase, NEIGHBOR_EAST);
    const int iFar1 = Neighbour(iEast, NEIGHBOR_EAST);
    const int iFar2 = Neighbour(iFar1, NEIGHBOR_NORTH);
    // The expected list depends on the centre point, which picks the edge neighbour, and on the
    // car angle of 90, which makes the east tile the one ahead. In the first case the base, south
    // and east tiles move to the front, then iFar1, iFar2 and iFar1 follow as they arrived.
    struct Case
    {
        const char* pszName;
        double fx;
        double fy;
        std::vector<int> queued;
        std::deque<int> expected;
    };
    const std::vector<Case> cases = {
        // Near the south edge: the edge neighbour is south, the tile ahead east;
        // a far tile queued twice is listed twice, the near ones once.
        {"south edge", 0.5, 0.1, {iFar1, iEast, iFar2, iSouth, m_iBase, iFar1, iEast},
         {m_iBase, iSouth, iEast, iFar1, iFar2, iFar1}},
        // Near the east edge the edge neighbour is the tile ahead: listed twice.
        {"east edge", 0.95, 0.5, {iFar2, iEast}, {iEast, iEast, iFar2}},
        // Near tiles that were not queued are not listed.
        {"only far tiles", 0.5, 0.1, {iFar2, iFar1}, {iFar2, iFar1}},
    };
    for (const Case& c : cases)
    {
        Centre(InTile(m_iBase, c.fx, c.fy));
        m_codec.SetCarAngle(90);
        for (int iKey : c.queued)
            m_codec.HandleAddTileKey(iKey);
        EXPECT_EQ(Added(), c.expected) << c.pszName;
        // The first reading drained the queue, which also lets the cases share one codec without
        // leftovers from the case before.
        EXPECT_EQ(Added(), std::deque<int>()) << c.pszName << ": the queue is emptied";
    }
}

TEST_F(Map3DCodecTest, DeletionsAreHandedOverOnePerPass)
{
    m_codec.SetAccepted(true);
    for (int iKey : {11, 12, 13})
        m_codec.HandleDeleteTileKey(iKey);
    std::vector<int> seen;
    // A pass releases one key, the first read takes it and the second read gets 0, meaning none.
    // Three keys over four passes therefore give 11, 0, 12, 0, 13, 0 and then 0, 0 for the pass
    // with nothing left.
    for (int iPass = 0; iPass < 4; ++iPass)
    {
        m_codec.ProcessData();
        seen.push_back(m_codec.GetTileDeleted());
        seen.push_back(m_codec.GetTileDeleted());
    }
    EXPECT_EQ(seen, (std::vector<int>{11, 0, 12, 0, 13, 0, 0, 0}));
}

TEST_F(Map3DCodecTest, NothingMovesBeforeThePageIsAccepted)
{
    // A pass before acceptance must leave both the queued key and the new-data flag in place. The
    // key is therefore still there to be delivered by the first pass after SetAccepted.
    m_codec.HandleDeleteTileKey(21);
    m_codec.HaveNewData(true);
    m_codec.ProcessData();
    EXPECT_EQ(m_codec.GetTileDeleted(), 0);
    EXPECT_EQ(m_codec.GetMapScene(), nullptr);
    EXPECT_TRUE(m_codec.IsHaveNewData());
    m_codec.SetAccepted(true);
    m_codec.HaveNewData(false);
    m_codec.ProcessData();
    EXPECT_EQ(m_codec.GetTileDeleted(), 21);
}

TEST_F(Map3DCodecTest, TheHubFeedsBothQueues)
{
    // The test makes no connection itself: the codec built by the fixture already listens to the
    // hub. IsExistTile answers for added tiles only, so 31, queued for deletion, is not found.
    QEventManage* pHub = QEventManage::GetInstance();
    pHub->HandleAddTileKey(m_iBase);
    pHub->HandleDeleteTileKey(31);
    EXPECT_TRUE(m_codec.IsExistTile(m_iBase));
    EXPECT_FALSE(m_codec.IsExistTile(31));
    m_codec.SetAccepted(true);
    m_codec.ProcessData();
    EXPECT_EQ(m_codec.GetTileDeleted(), 31);
}

TEST(ProcessCarPositionTest, PositionDocumentIsOnePointFeature)
{
    ProcessCarPosition holder;
    holder.TransformPosition2Json(CMPoint(121.5, 31.2, 4.0), 90);  // no text yet: nothing happens
    QString strText;
    holder.SetPositionStringPointer(&strText);
    holder.TransformPosition2Json(CMPoint(121.5, 31.2, 4.0), 90);
    // The text must be compact JSON; the indented form would contain spaces.
    EXPECT_FALSE(strText.contains(' '));
    const QJsonObject doc = QJsonDocument::fromJson(strText.toUtf8()).object();
    EXPECT_EQ(doc["type"].toString(), "FeatureCollection");
    const QJsonArray features = doc["features"].toArray();
    ASSERT_EQ(features.size(), 1);
    const QJsonObject feature = features[0].toObject();
    EXPECT_EQ(feature["type"].toString(), "Feature");
    const QJsonObject properties = feature["properties"].toObject();
    // Speed, heading and lane are strings in the document, while the coordinates further down are
    // numbers.
    EXPECT_EQ(properties["speed"].toString(), "0");
    EXPECT_EQ(properties["heading"].toString(), "90");
    EXPECT_EQ(properties["currentLane"].toString(), "0");
    const QJsonObject geometry = feature["geometry"].toObject();
    EXPECT_EQ(geometry["type"].toString(), "Point");
    EXPECT_EQ(geometry["coordinates"].toArray(), (QJsonArray{121.5, 31.2, 4}));
}

}  // namespace
