#include "MapEngine/METile.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/RoadMapBuilder.h"

using testsupport::GridTileId;
using testsupport::RoadMapBuilder;

namespace {

GeoLineKey KeyOf(const LinkKey& key, unsigned short ordinal = 0)
{
    return GeoLineKey(key.m_iTileId, key.m_usIndex, ordinal);
}

ME_NODE_KEY KeyOf(const NodeKey& key)
{
    ME_NODE_KEY out;
    out.m_iTileId = key.m_iTileId;
    out.m_usIndex = key.m_usIndex;
    return out;
}

// A, B in tile (0, 0), C in (1, 0), E in (3, 0); the road A-B-C-B and the
// links AE, EA cross tile borders.
class GeneratedMap : public testsupport::BuiltMapSuite<GeneratedMap>
{
public:
    static void Build(RoadMapBuilder& b)
    {
        b.Node("A", 0, 0, 0.3, 0.5).Node("B", 0, 0, 0.7, 0.5).Node("C", 1, 0).Node("E", 3, 0, 0.5, 0.6);
        b.Road("A-B-C-B");
        b.Link("A", "E");
        b.Link("E", "A").attributes.sharedAttr.priorityRoadClass = 10;
    }

protected:
    // The map tile of a tile of the map, parsed and transformed for app.
    static std::unique_ptr<METile> Transformed(int iTileId, MAP_APPLICATION app)
    {
        NDSTileImpl* pImpl = new NDSTileImpl(iTileId);
        const std::optional<nds::routing::main::RoutingTile> raw = testsupport::ReadRoutingTile(*s_map, iTileId);
        if (raw)
            pImpl->SetRawData4RoutingTile(*raw);
        std::unique_ptr<METile> tile(new METile(pImpl));
        pImpl->Parse(app);
        tile->Transform(app);
        return tile;
    }
};

TEST_F(GeneratedMap, TileHoldsItsLinksWithNodesAnglesAndSpeeds)
{
    const RoadMapBuilder& b = *s_builder;
    std::unique_ptr<METile> tileA = Transformed(b.TileOf("A"), MAP_APP_MM);
    ASSERT_EQ(GridTileId(0, 0), tileA->GetKey());

    MELink* pAB = tileA->FindLink(KeyOf(b.LinkKeyOf("AB")));
    MELink* pBC = tileA->FindLink(KeyOf(b.LinkKeyOf("BC")));
    MELink* pAE = tileA->FindLink(KeyOf(b.LinkKeyOf("AE")));
    ASSERT_NE(nullptr, pAB);
    ASSERT_NE(nullptr, pBC);
    ASSERT_NE(nullptr, pAE);
    MENode* pA = tileA->FindNode(KeyOf(b.NodeKeyOf("A")));
    MENode* pB = tileA->FindNode(KeyOf(b.NodeKeyOf("B")));
    ASSERT_NE(nullptr, pA);
    ASSERT_NE(nullptr, pB);

    EXPECT_TRUE(pAB->IsBaseLink());
    EXPECT_EQ(pA, pAB->GetStartNode());
    EXPECT_EQ(pB, pAB->GetEndNode());
    // AB runs due east: 16 NDS angle units.
    EXPECT_FLOAT_EQ(90.0f, pAB->GetStartAngle());
    EXPECT_FLOAT_EQ(90.0f, pAB->GetEndAngle());
    EXPECT_EQ(60, pAB->GetAverageSpeed());  // class 5, no special link type
    EXPECT_TRUE(pAB->IsUrban());

    // Route links start at their node; the end lies in another tile, so the
    // tile closes them with the virtual node after piece 0.
    EXPECT_TRUE(pBC->IsRoutLink());
    EXPECT_EQ(pB, pBC->GetStartNode());
    ASSERT_NE(nullptr, pBC->GetEndNode());
    EXPECT_TRUE(pBC->GetEndNode()->IsVirtual());
    EXPECT_EQ(KeyOf(b.LinkKeyOf("BC"), 1).m_usOrdinal, pBC->GetEndNode()->GetKey().m_usOrdinal);
    EXPECT_EQ(nullptr, tileA->FindNodeWithInLink(KeyOf(b.LinkKeyOf("BC"))));
    EXPECT_EQ(pB, tileA->FindNodeWithInLink(KeyOf(b.LinkKeyOf("CB"))));

    // Node positions in degrees, where the builder put them.
    EXPECT_TRUE(pA->GetPosition()->IsWgsSrs());
    EXPECT_LT(pA->GetPosition()->getX(), pB->GetPosition()->getX());
    EXPECT_NEAR(pA->GetPosition()->getY(), pB->GetPosition()->getY(), 1e-6);

    std::vector<int> crossed;
    tileA->CollectCrossAllTiles(KeyOf(b.LinkKeyOf("AE")), crossed);
    EXPECT_EQ((std::vector<int>{GridTileId(0, 0), GridTileId(1, 0), GridTileId(2, 0), GridTileId(3, 0)}), crossed);
}

TEST_F(GeneratedMap, NeighbourTileFindsTheNodeWhereAnotherTilesLinkEnds)
{
    const RoadMapBuilder& b = *s_builder;
    std::unique_ptr<METile> tileC = Transformed(b.TileOf("C"), MAP_APP_RC);
    const MENode* pC = tileC->FindNode(KeyOf(b.NodeKeyOf("C")));
    ASSERT_NE(nullptr, pC);
    EXPECT_EQ(pC, tileC->FindNodeWithInLink(KeyOf(b.LinkKeyOf("BC"))));
    const MELink* pCB = tileC->FindLink(KeyOf(b.LinkKeyOf("CB")));
    ASSERT_NE(nullptr, pCB);
    EXPECT_EQ(pC, pCB->GetStartNode());
    // The tile holds no link of tile A.
    EXPECT_EQ(nullptr, tileC->FindLink(KeyOf(b.LinkKeyOf("BC"))));

    std::unique_ptr<METile> tileE = Transformed(b.TileOf("E"), MAP_APP_SIMULATION);
    const MELink* pEA = tileE->FindLink(KeyOf(b.LinkKeyOf("EA")));
    ASSERT_NE(nullptr, pEA);
    // Simulation wants no fixed attributes: class 10 is not known yet.
    EXPECT_EQ(40, pEA->GetAverageSpeed());
    tileE->GetTileImpl()->Parse(MAP_APP_HP);
    tileE->Transform(MAP_APP_HP);
    EXPECT_EQ(0, pEA->GetAverageSpeed());
}

TEST_F(GeneratedMap, TileWithoutRoutingRowTransformsToNothing)
{
    std::unique_ptr<METile> tile = Transformed(GridTileId(2, 0), MAP_APP_MM);
    EXPECT_TRUE(tile->HasTransform(MAP_APP_MM));
    EXPECT_TRUE(tile->GetLinks().empty());
    EXPECT_TRUE(tile->GetNodes().empty());
}

}  // namespace
