// The geo-line layer on generated maps, loaded through the map loader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/CMSingleton.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/MERoutingGeoLayer.h"
#include "MapEngine/METile.h"
#include "NDSReader/MALMapLoader.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSGeoLine.h"
#include "NDSReader/NDSLaneWidth.h"
#include "NDSReader/NDSLink.h"
#include "NDSReader/NDSMapline.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSRoutingGeoTile.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/NdsTileFixtures.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/RoadScenarios.h"

namespace {

using testsupport::LogCapture;
using testsupport::NdsTestMap;
using testsupport::RoutingTileIds;

class Cleanup : public ::testing::Environment
{
public:
    void SetUp() override
    {
        METile::SetContainsHADQuery([] { return false; });
    }
    void TearDown() override { CMSingleton<NDSParser>::DestroySingletonInstance(); }
};
const ::testing::Environment* const g_cleanup = ::testing::AddGlobalTestEnvironment(new Cleanup);


// A map with its loader.
struct LoadedMap
{
    explicit LoadedMap(const std::string& scenario) : map(scenario) { loader.Initailize(map.RootPath()); }

    // The tile loaded, parsed and transformed for the application.
    std::unique_ptr<METile> Tile(int iTileId, MAP_APPLICATION app = MAP_APP_HP)
    {
        std::unique_ptr<METile> tile(new METile(iTileId));
        loader.LoadTile(tile.get(), app);
        tile->GetTileImpl()->Parse(app);
        tile->Transform(app);
        return tile;
    }

    NdsTestMap map;
    MALMapLoader loader;
};

// The network's placement, as the generator made it.
const ndsgen::RoadNetworkIds& GridIds()
{
    static const ndsgen::RoadNetworkIds s_ids = testsupport::PlacedIds(ndsgen::GridRoadNetwork());
    return s_ids;
}

GeoLineKey Key(const std::string& link, unsigned short ordinal = 0)
{
    const ndsgen::RoadElementId& id = GridIds().mapLinks.at(link);
    return GeoLineKey(id.iTileId, id.usIndex, ordinal);
}

int TileOf(const std::string& node)
{
    return GridIds().mapNodes.at(node).iTileId;
}

void ExpectSamePoint(const CMPoint& a, double x, double y, const std::string& what)
{
    EXPECT_NEAR(a.getX(), x, 1e-9) << what;
    EXPECT_NEAR(a.getY(), y, 1e-9) << what;
}

CMPoint First(const MELink& link)
{
    return CMPoint(link.GetShapePoints()->getX(0), link.GetShapePoints()->getY(0));
}

CMPoint Last(const MELink& link)
{
    const int n = link.GetShapePoints()->getNumPoints();
    return CMPoint(link.GetShapePoints()->getX(n - 1), link.GetShapePoints()->getY(n - 1));
}

TEST(METileGeoMapTest, EveryLinkHasAShapeInDegreesBetweenItsNodes)
{
    for (const char* scenario : {"small", "grid", "demo"})
    {
        LoadedMap loaded(scenario);
        LogCapture log;
        std::size_t links = 0;
        std::size_t pieces = 0;
        std::size_t coarse = 0;
        for (int id : RoutingTileIds(loaded.map))
        {
            std::unique_ptr<METile> tile = loaded.Tile(id, MAP_APP_MM);
            for (const auto& entry : tile->GetLinks())
            {
                const MELink& link = *entry.second;
                const std::string what = std::string(scenario) + " tile " + std::to_string(id) + " link " +
                                         std::to_string(entry.first.m_usIndex) + "/" +
                                         std::to_string(entry.first.m_usOrdinal);
                ++links;
                pieces += link.IsVirtual() ? 1 : 0;
                ASSERT_GE(link.GetShapePoints()->getNumPoints(), 2) << what;
                EXPECT_TRUE(link.GetShapePoints()->IsWgsSrs()) << what;
                // Nodes at both ends; on coarser levels, where no virtual
                // nodes are made, the real ones only.
                const bool bLevel13 = tile->GetLevel() == 13;
                if (bLevel13 || !link.IsRoutLink())
                {
                    ASSERT_NE(nullptr, link.GetStartNode()) << what;
                    ASSERT_NE(nullptr, link.GetEndNode()) << what;
                }
                if (link.GetStartNode() != nullptr)
                    ExpectSamePoint(First(link), link.GetStartNode()->GetPosition()->getX(),
                                    link.GetStartNode()->GetPosition()->getY(), what + " start");
                if (link.GetEndNode() != nullptr)
                    ExpectSamePoint(Last(link), link.GetEndNode()->GetPosition()->getX(),
                                    link.GetEndNode()->GetPosition()->getY(), what + " end");
                coarse += bLevel13 ? 0 : 1;
                // Straight links: the stored length is the shape's (to the
                // centimetre and the grid). A node on a tile border gives
                // pieces of length 0 (the demo's T20).
                EXPECT_NEAR(link.GetShapePoints()->GetLength(), link.GetLength(), 0.5) << what;
                EXPECT_TRUE(link.GetLength() > 0.0f || link.IsRoutLink()) << what;
            }
        }
        EXPECT_GT(links, 0u) << scenario;
        if (std::string(scenario) != "small")
        {
            EXPECT_GT(pieces, 0u) << scenario;
            EXPECT_GT(coarse, 0u) << scenario;
        }
        EXPECT_TRUE(log.Messages().empty()) << scenario << ": " << log.Messages().front();
    }
}

TEST(METileGeoMapTest, RouteLinkPiecesShareTheVirtualNodeAtTheBorder)
{
    LoadedMap loaded("grid");
    // N02 -> N12 runs east over the border of two tiles.
    std::unique_ptr<METile> west = loaded.Tile(TileOf("N02"));
    std::unique_ptr<METile> east = loaded.Tile(TileOf("N12"));
    const MELink* pFirst = west->FindLink(Key("N02N12"));
    const MELink* pSecond = east->FindLink(Key("N02N12", 1));
    ASSERT_NE(nullptr, pFirst);
    ASSERT_NE(nullptr, pSecond);
    EXPECT_FALSE(pFirst->IsVirtual());
    EXPECT_TRUE(pFirst->IsRoutLink());
    EXPECT_TRUE(pSecond->IsVirtual());
    EXPECT_TRUE(pSecond->IsRoutLink());
    EXPECT_FALSE(pSecond->IsInternalLink());
    EXPECT_EQ(nullptr, east->FindLink(Key("N02N12", 2)));

    // Piece 0 ends, and piece 1 starts, at the virtual node (tile, link, 1).
    const MENode* pEnd = pFirst->GetEndNode();
    const MENode* pStart = pSecond->GetStartNode();
    ASSERT_NE(nullptr, pEnd);
    ASSERT_NE(nullptr, pStart);
    EXPECT_TRUE(pEnd->IsVirtual());
    EXPECT_TRUE(pStart->IsVirtual());
    EXPECT_EQ(pEnd->GetKey(), pStart->GetKey());
    EXPECT_EQ(1, pStart->GetKey().m_usOrdinal);
    EXPECT_EQ(pStart, east->GetRoutingGeoLayer()->FindNode(pStart->GetKey()));
    EXPECT_EQ(pEnd->GetPosition()->getX(), pStart->GetPosition()->getX());
    EXPECT_EQ(pEnd->GetPosition()->getY(), pStart->GetPosition()->getY());
    // The border lies between the tiles.
    EXPECT_EQ(Last(*pFirst).getX(), First(*pSecond).getX());
    // The real node N12 closes the last piece; both pieces run east.
    ASSERT_NE(nullptr, pSecond->GetEndNode());
    EXPECT_FALSE(pSecond->GetEndNode()->IsVirtual());
    EXPECT_EQ(TileOf("N12"), pSecond->GetEndNode()->GetKey().m_iTileId);
    EXPECT_NEAR(90.0, pSecond->GetStartAngle(), 0.5);
    EXPECT_NEAR(90.0, pSecond->GetEndAngle(), 0.5);
    // The pieces add up to the whole link.
    EXPECT_NEAR(pFirst->GetNDSLink()->GetLength() / 100.0, pFirst->GetLength() + pSecond->GetLength(), 1.0);

    // The express link N00 -> N30 has a piece in each of the two tiles it
    // passes, between the virtual nodes 1, 2 and 3.
    for (int col = 1; col <= 2; ++col)
    {
        std::unique_ptr<METile> middle = loaded.Tile(TileOf("N" + std::to_string(col) + "0"));
        const MELink* pPiece = middle->FindLink(Key("N00N30", static_cast<unsigned short>(col)));
        ASSERT_NE(nullptr, pPiece) << col;
        EXPECT_EQ(col, pPiece->GetStartNode()->GetKey().m_usOrdinal);
        EXPECT_EQ(col + 1, pPiece->GetEndNode()->GetKey().m_usOrdinal);
        EXPECT_TRUE(pPiece->GetEndNode()->IsVirtual());
    }
}

TEST(METileGeoMapTest, AttributesAreFoundOnLinksByCode)
{
    LoadedMap loaded("full");
    const int id = TileOf("N22");
    std::unique_ptr<METile> tile = loaded.Tile(id);
    const NDSTileImpl& impl = *tile->GetTileImpl();
    std::size_t motorwayPieces = 0;
    for (const auto& entry : tile->GetLinks())
    {
        const MELink& link = *entry.second;
        const std::string what = std::to_string(entry.first.m_iTileId) + "/" + std::to_string(entry.first.m_usIndex) +
                                 "/" + std::to_string(entry.first.m_usOrdinal);
        // A profile point per shape vertex, by link id or by road geo line.
        const auto* pCurvature = dynamic_cast<const NDSCurvature*>(link.GetAttribute(CURVATURE));
        ASSERT_NE(nullptr, pCurvature) << what;
        EXPECT_EQ(static_cast<std::size_t>(link.GetShapePoints()->getNumPoints()),
                  pCurvature->GetCurvaturePoints().size())
            << what;
        ASSERT_NE(nullptr, link.GetSlope()) << what;
        EXPECT_EQ(pCurvature->GetCurvaturePoints().size(), link.GetSlope()->GetSlopePoints().size()) << what;
        const bool bMotorway = link.IsMotorway();
        if (bMotorway)
        {
            ++motorwayPieces;
            ASSERT_NE(nullptr, link.GetLinkNumLanesRange()) << what;
            EXPECT_EQ(2u, link.GetLinkNumLanesRange()->size()) << what;
            EXPECT_EQ(1u, link.GetShoulderLaneType()->count(1)) << what;
        }
        if (link.IsVirtual())
        {
            // Pieces of other tiles' links carry no record by link id.
            EXPECT_EQ(-2, link.GetMaxSpeed()) << what;
            continue;
        }
        EXPECT_EQ(link.GetNDSLink()->GetAverageSpeed() + 10, link.GetMaxSpeed()) << what;
        EXPECT_GE(link.GetLaneNumTotal(), 1) << what;
        EXPECT_EQ(bMotorway ? 60 : 0, link.GetMinSpeed()) << what;
        EXPECT_EQ(bMotorway, link.GetLaneWidth() != nullptr) << what;
        if (bMotorway)
        {
            std::vector<unsigned char> widths;
            link.GetLaneWidth()->GetLaneWidth(widths);
            EXPECT_EQ((std::vector<unsigned char>{35, 35, 35}), widths) << what;
            EXPECT_EQ(1, link.GetLaneNumRight()) << what;
        }
        // Lane markings by directed link reference, on the base links.
        EXPECT_EQ(link.IsBaseLink(), link.GetLaneMarking() != nullptr && !link.GetLaneMarking()->empty()) << what;
    }
    // Both directions to the east and to the west.
    EXPECT_EQ(4u, motorwayPieces);

    // Road geo line ids name the links of their pieces.
    for (unsigned short j = 0; impl.FindGeoLine(j) != nullptr; ++j)
    {
        const MELink* pLink = tile->GetReferenceLink(0xFFFF, j);
        ASSERT_NE(nullptr, pLink) << j;
        EXPECT_EQ(impl.FindGeoLine(j)->GetKey(), pLink->GetKey()) << j;
    }
    EXPECT_EQ(tile->FindLink(Key("N22N32")), tile->GetReferenceLink(Key("N22N32").m_usIndex, 0xFFFF));
}

// On the demo's base tile drawn for the display, a link that ends in the
// tile keeps its geometry alone (its map line, which it names, adds no
// points and makes no link); a route link names no map line and keeps its
// first piece, whose end is the virtual node to the next piece; its map
// line is drawn on its own.
TEST(METileGeoMapTest, DemoLinksEndingInTheirTileAreDrawnWithTheirMapLines)
{
    LoadedMap loaded("demo");
    CMPoint base(116.3, 39.9);
    base.WGS2NDS();
    const int id = base.GetTileId(13);
    std::unique_ptr<METile> tile = loaded.Tile(id, MAP_APP_DISPLAY);
    const NDSTileImpl& impl = *tile->GetTileImpl();
    std::size_t drawn = 0;
    std::size_t standAlone = 0;
    for (const auto& entry : impl.GetRoutingLinks())
    {
        const unsigned short i = entry.first.m_usIndex;
        const std::string what = "link " + std::to_string(i);
        const NDSMapline* pLine = impl.FindMapline(LinkKey(id, i));
        ASSERT_NE(nullptr, pLine) << what;
        const MELink* pLink = tile->FindLink(GeoLineKey(id, i, 0));
        ASSERT_NE(nullptr, pLink) << what;
        const CMLine& shape = *pLink->GetShapePoints();
        const GeoLineKey lineLink(id, 0xFFFF, i);
        if (entry.second->IsBaseLink())
        {
            ++drawn;
            EXPECT_FALSE(pLine->IsExternal()) << what;
            EXPECT_EQ(nullptr, tile->FindLink(lineLink)) << what;
            const NDSGeoLine* pGeo = impl.FindGeoLine(GeoLineKey(id, i, 0));
            ASSERT_NE(nullptr, pGeo) << what;
            EXPECT_EQ(static_cast<int>(2 + pGeo->m_vecSteps.size()), shape.getNumPoints()) << what;
            continue;
        }
        ++standAlone;
        EXPECT_TRUE(pLine->IsExternal()) << what;
        EXPECT_NE(nullptr, tile->FindLink(lineLink)) << what;
        const NDSGeoLine* pPiece = impl.FindGeoLine(GeoLineKey(id, i, 0));
        ASSERT_NE(nullptr, pPiece) << what;
        EXPECT_EQ(static_cast<int>(pPiece->m_vecSteps.size()), shape.getNumPoints()) << what;
        const MENode* pEnd = pLink->GetEndNode();
        ASSERT_NE(nullptr, pEnd) << what;
        EXPECT_TRUE(pEnd->IsVirtual()) << what;
        ExpectSamePoint(*pEnd->GetPosition(), shape.getX(shape.getNumPoints() - 1),
                        shape.getY(shape.getNumPoints() - 1), what);
    }
    EXPECT_GT(drawn, 0u);
    EXPECT_GT(standAlone, 0u);
}

// The shapes the routing clients see on the demo's base tile stay the same
// when the display adds its map lines, whichever loaded the tile first: a
// link drawn from its geo line does not run on along its map line.
TEST(METileGeoMapTest, DemoShapesDoNotChangeWhenTheDisplayDrawsTheTile)
{
    LoadedMap loaded("demo");
    CMPoint base(116.3, 39.9);
    base.WGS2NDS();
    const int id = base.GetTileId(13);
    const std::unique_ptr<METile> routing = loaded.Tile(id, MAP_APP_MM);
    ASSERT_FALSE(routing->GetLinks().empty());
    const std::vector<std::vector<MAP_APPLICATION>> orders = {
        {MAP_APP_MM, MAP_APP_DISPLAY}, {MAP_APP_HP, MAP_APP_DISPLAY}, {MAP_APP_DISPLAY}, {MAP_APP_DISPLAY, MAP_APP_MM}};
    for (const std::vector<MAP_APPLICATION>& order : orders)
    {
        std::unique_ptr<METile> tile(new METile(id));
        for (MAP_APPLICATION app : order)
        {
            loaded.loader.LoadTile(tile.get(), app);
            tile->GetTileImpl()->Parse(app);
            tile->Transform(app);
        }
        for (const auto& entry : routing->GetLinks())
        {
            const std::string what = "order of " + std::to_string(order.size()) + " from " +
                                     std::to_string(order.front()) + ", link " +
                                     std::to_string(entry.first.m_usIndex) + "/" +
                                     std::to_string(entry.first.m_usOrdinal);
            const MELink* pLink = tile->FindLink(entry.first);
            ASSERT_NE(nullptr, pLink) << what;
            const CMLine& expected = *entry.second->GetShapePoints();
            const CMLine& shape = *pLink->GetShapePoints();
            ASSERT_EQ(expected.getNumPoints(), shape.getNumPoints()) << what;
            for (int i = 0; i < shape.getNumPoints(); ++i)
            {
                EXPECT_DOUBLE_EQ(expected.getX(i), shape.getX(i)) << what << " point " << i;
                EXPECT_DOUBLE_EQ(expected.getY(i), shape.getY(i)) << what << " point " << i;
            }
        }
    }
}

TEST(METileGeoMapTest, HostileGeometryIsSkippedWithLogLines)
{
    LoadedMap loaded("hostile");
    LogCapture log;
    const int id = TileOf("N22");
    std::unique_ptr<METile> tile(new METile(id));
    for (MAP_APPLICATION app : {MAP_APP_DISPLAY, MAP_APP_MM, MAP_APP_RC, MAP_APP_HP, MAP_APP_SIMULATION})
    {
        loaded.loader.LoadTile(tile.get(), app);
        tile->GetTileImpl()->Parse(app);
        tile->Transform(app);
    }
    EXPECT_GE(log.Messages().size(), 8u);
    // The piece of the unknown tile made no link; the tile's own links keep
    // their shapes and attributes.
    for (const auto& entry : tile->GetLinks())
    {
        EXPECT_NE(0, entry.first.m_iTileId);
        EXPECT_GE(entry.second->GetShapePoints()->getNumPoints(), 2);
    }
    EXPECT_NE(nullptr, tile->FindLink(Key("N22N23"))->GetCurvature());
    // The last two road geo lines: the piece of an unknown tile, left out
    // with its position, and a repetition of the first one's key, whose
    // position names the first piece.
    NDSTileImpl& impl = *tile->GetTileImpl();
    const NDSGeoLine* pFirst = impl.FindGeoLine(static_cast<unsigned short>(0));
    ASSERT_NE(nullptr, pFirst);
    // The tile's raw record is gone once read: the row's count from the map.
    const std::size_t n = testsupport::ReadRoutingGeoTile(loaded.map, id)->roadGeoLine.roadGeoLine.size();
    ASSERT_GE(n, 3u);
    EXPECT_EQ(nullptr, impl.FindGeoLine(static_cast<unsigned short>(n - 2)));
    EXPECT_EQ(pFirst, impl.FindGeoLine(static_cast<unsigned short>(n - 1)));
}

// What a tile's model and parsed records hold, in words: every link with
// its shape size, angles and attribute count, every node, and the sizes of
// the record stores.
std::string ModelSummary(const METile& tile)
{
    std::string out;
    for (const auto& entry : tile.GetLinks())
    {
        const MELink& link = *entry.second;
        out += "L" + std::to_string(entry.first.m_iTileId) + "/" + std::to_string(entry.first.m_usIndex) + "/" +
               std::to_string(entry.first.m_usOrdinal) + ":" +
               std::to_string(link.GetShapePoints()->getNumPoints()) + "," +
               std::to_string(link.GetStartAngle()) + "," + std::to_string(link.GetEndAngle()) + "," +
               std::to_string(link.GetAttributes().size()) + " ";
    }
    out += "nodes " + std::to_string(tile.GetNodes().size());
    const NDSTileImpl& impl = *tile.GetTileImpl();
    out += " rules " + std::to_string(impl.GetRuleTurnAttr().size());
    out += " guidance " + std::to_string(impl.GetGuideAttr().size()) + "/" + std::to_string(impl.GetGuideAttrFts().size());
    out += " map lines " + std::to_string(impl.GetMaplines().size());
    out += " signs " + std::to_string(impl.GetSigns().size());
    out += " geo lines " + std::to_string(impl.GetGeoLines().size());
    return out;
}

// Raw records go once nothing can be parsed from them, and their gates stay
// closed; an application that loads the tile after them gets the model it
// gets on a tile loaded for it alone (its contents take in map matching's).
TEST(METileGeoMapTest, RawRecordsGoOnceReadAndALaterApplicationGetsTheSameModel)
{
    LoadedMap loaded("full");
    for (const char* szNode : {"N11", "N22", "N23"})
    {
        const int id = TileOf(szNode);
        for (MAP_APPLICATION later : {MAP_APP_HP, MAP_APP_RC, MAP_APP_DISPLAY})
        {
            std::unique_ptr<METile> alone = loaded.Tile(id, later);
            std::unique_ptr<METile> tile = loaded.Tile(id, MAP_APP_MM);
            loaded.loader.LoadTile(tile.get(), later);
            tile->GetTileImpl()->Parse(later);
            tile->Transform(later);
            EXPECT_EQ(ModelSummary(*alone), ModelSummary(*tile)) << szNode << " after map matching, then " << later;
            EXPECT_FALSE(tile->GetTileImpl()->IsLoadRoutingTile(later));
            // A routing row with attribute maps carries turn rules: its
            // record stays until route calculation has parsed them.
            const bool bRules = testsupport::ReadRoutingTile(loaded.map, id)->attributeMaps.has_value();
            const bool bRoutingLeft = testsupport::RawSet(*tile->GetTileImpl()).find('r') != std::string::npos;
            EXPECT_EQ(bRoutingLeft, bRules && later != MAP_APP_RC) << szNode << " then " << later;
        }

        // Every application: nothing raw is left.
        std::unique_ptr<METile> tile(new METile(id));
        for (MAP_APPLICATION app : {MAP_APP_MM, MAP_APP_RC, MAP_APP_HP, MAP_APP_DISPLAY, MAP_APP_LINK_DIFF})
        {
            loaded.loader.LoadTile(tile.get(), app);
            tile->GetTileImpl()->Parse(app);
            tile->Transform(app);
        }
        // The lane record waits for the lane layer, which releases it itself
        // on a map the data manager knows to have lane data.
        std::string raw = testsupport::RawSet(*tile->GetTileImpl());
        raw.erase(std::remove(raw.begin(), raw.end(), 'l'), raw.end());
        EXPECT_EQ(raw, "") << szNode;
        EXPECT_FALSE(tile->GetTileImpl()->IsLoadRoutingAuxTile(MAP_APP_HP));
        EXPECT_FALSE(tile->GetTileImpl()->IsLoadBmdTile(MAP_APP_DISPLAY));
    }
}

}  // namespace
