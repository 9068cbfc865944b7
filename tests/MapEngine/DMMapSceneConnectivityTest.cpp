#include "MapEngine/DMMapScene.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/CMTile.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "RouteCalculation/RCResult.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"

using testsupport::GridTileId;
using testsupport::OutputCapture;
using testsupport::RoadMapBuilder;

namespace {

typedef std::set<MELink*> LinkSet;

// Stubs that keep tiles cached (and editable) while a test runs; given back
// at the end of the test.
class HeldTiles
{
public:
    HeldTiles(std::initializer_list<int> ids) { DM_LoadTiles(MAP_APP_MM, std::set<int>(ids), m_stubs); }
    ~HeldTiles() { DM_UnloadTiles(MAP_APP_NONE, m_stubs); }
    METile* Tile(int id) const { return m_stubs.at(id)->GetMeTile(); }

private:
    std::map<int, METileStub*> m_stubs;
};

// Tile (col, row) of the level-13 grid: A and B in (0, 0), C in (1, 0), G in
// (2, 0), E in (3, 0). The road A-B-C-B: AB inside tile (0, 0), BC and CB
// across its east border. AE crosses (1, 0), (2, 0) and (3, 0); CG ends in
// (2, 0), whose junction G has lost its link list (so no node there knows
// CG). H in (0, 1) and J in (2, 1): HJ crosses (1, 1). P and Q are junctions
// of one level-12 tile, joined by PQ. Far to the east, W and K at 39.9 N on
// either side of the tile border at 117.0044 E, next to the central meridian
// of UTM zone 50 (117 E), where UTM north is true north.
//
// The map carries the links' geometry: a route link has a piece in every
// tile it passes (virtual links keyed by the route link with ordinal 1, 2,
// ...; ordinal 0 is the link itself), with virtual nodes between them. A few
// tests add pieces and nodes the map lacks by hand to tiles they hold
// (HeldTiles); the tiles delete them when they go.
class DMMapSceneConnectivityTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_builder = new RoadMapBuilder();
        RoadMapBuilder& b = *s_builder;
        b.Node("A", 0, 0, 0.3, 0.5).Node("B", 0, 0, 0.7, 0.5).Node("C", 1, 0).Node("G", 2, 0, 0.5, 0.2);
        b.Node("E", 3, 0, 0.5, 0.6);
        b.Node("H", 0, 1).Node("J", 2, 1);
        b.NodeAt("W", 116.995, 39.9).NodeAt("K", 117.010, 39.9);
        b.Node("P", 0, 3, 0.2, 0.5, 12).Node("Q", 0, 3, 0.8, 0.5, 12);
        b.Road("A-B-C-B");
        b.Road("A-E");
        b.Road("C-G");
        b.Road("H-J");
        b.Road("W-K");
        b.Road("P-Q");
        s_map = b.Write([](ndsgen::MapPlan& plan) {
                     auto& tile = plan.mapRoutingTiles[s_builder->TileOf("G")];
                     (*tile.simpleIntersection)[s_builder->NodeKeyOf("G").m_usIndex].connectedLinks.clear();
                 }).release();
    }
    static void TearDownTestSuite()
    {
        delete s_map;
        delete s_builder;
    }
    void SetUp() override
    {
        m_pDm = GetSingleton4DataManager();
        ASSERT_EQ(m_pDm->Initialize(), 0);
    }
    void TearDown() override
    {
        for (DMMapScene*& pScene : m_vecScenes)
            DM_FreeMapScene(pScene);
        for (int col = 0; col < 4; ++col)
        {
            for (int row = 0; row < 2; ++row)
                EXPECT_EQ(m_pDm->GetCachedTile(GridTileId(col, row)), nullptr) << col << "," << row;
        }
        EXPECT_EQ(m_pDm->GetCachedTile(s_builder->TileOf("P")), nullptr);
        DM_Destroy();
    }

    // A scene whose window is the one tile (zero viewport) holding the named
    // junction.
    DMMapScene* SceneAt(MAP_APPLICATION app, const std::string& node, unsigned char level = 13)
    {
        m_vecScenes.push_back(DM_AllocMapScene(app, level, CMSize(0, 0)));
        Move(m_vecScenes.back(), TileOf(node));
        return m_vecScenes.back();
    }
    static void Move(DMMapScene* pScene, int iTile)
    {
        OutputCapture capture;
        pScene->MoveTo(CMTile(iTile).Center());
    }
    static int TileOf(const std::string& node) { return s_builder->TileOf(node); }
    static GeoLineKey Key(const std::string& link, unsigned short ordinal = 0)
    {
        const LinkKey key = s_builder->LinkKeyOf(link);
        return GeoLineKey(key.m_iTileId, key.m_usIndex, ordinal);
    }
    static ME_NODE_KEY NodeKey(int tile, unsigned short index, unsigned short ordinal)
    {
        ME_NODE_KEY key;
        key.m_iTileId = tile;
        key.m_usIndex = index;
        key.m_usOrdinal = ordinal;
        return key;
    }
    static ME_NODE_KEY NodeKey(const std::string& node)
    {
        const ::NodeKey key = s_builder->NodeKeyOf(node);
        return NodeKey(key.m_iTileId, key.m_usIndex, 0);
    }
    // The link or node of the scene's tiles (window or external), or null.
    static MELink* LinkIn(const DMMapScene& scene, const GeoLineKey& key)
    {
        const METileStub* pStub = scene.FindTile(key.m_iTileId);
        return pStub == nullptr ? nullptr : pStub->FindLink(key);
    }
    static std::set<int> ExternalIds(const DMMapScene& scene)
    {
        std::set<int> ids;
        for (const auto& entry : scene.GetExternalTiles())
            ids.insert(entry.first);
        return ids;
    }
    static std::set<GeoLineKey> Keys(const LinkSet& links)
    {
        std::set<GeoLineKey> keys;
        for (const MELink* pLink : links)
            keys.insert(pLink->GetKey());
        return keys;
    }
    // A piece of a route link (virtual, route-link flag set) added to a tile.
    static MELink* AddPiece(METile* pTile, const GeoLineKey& key, MENode* pStart = nullptr)
    {
        MELink* pPiece = new MELink();
        pPiece->SetKey(key);
        pPiece->SetVirtual(true);
        pPiece->SetRoutLink(true);
        pPiece->SetInternalLink(key.m_iTileId == pTile->GetKey());
        pPiece->SetTile(pTile);
        pPiece->SetStartNode(pStart);
        EXPECT_EQ(pTile->InsertLink(std::unique_ptr<MELink>(pPiece)), 0);
        return pPiece;
    }
    static MENode* AddVirtualNode(METile* pTile, const ME_NODE_KEY& key)
    {
        MENode* pNode = new MENode();
        pNode->SetKey(key);
        pNode->SetVirtual(true);
        pNode->SetTile(pTile);
        EXPECT_EQ(pTile->InsertNode(std::unique_ptr<MENode>(pNode)), 0);
        return pNode;
    }

    static RoadMapBuilder* s_builder;
    static testsupport::NdsTestMap* s_map;
    DMDataManager* m_pDm = nullptr;
    std::vector<DMMapScene*> m_vecScenes;
};
RoadMapBuilder* DMMapSceneConnectivityTest::s_builder = nullptr;
testsupport::NdsTestMap* DMMapSceneConnectivityTest::s_map = nullptr;

TEST_F(DMMapSceneConnectivityTest, RouteCalculationFollowsAJunctionIntoItsNeighbourTiles)
{
    DMMapScene* pScene = SceneAt(MAP_APP_RC, "B");
    MENode* pB = pScene->FindNode(NodeKey("B"));
    ASSERT_NE(pB, nullptr);
    MELink* pAE = pScene->FindLink(Key("AE"));
    ASSERT_NE(pAE, nullptr);
    LinkSet in;
    LinkSet out;
    LinkSet all{pAE};
    EXPECT_EQ(pScene->GetLinksConnectedOneNode(pB, in, out, all), 0);

    // CB lives in C's tile, which the query loaded as an external tile.
    EXPECT_EQ(ExternalIds(*pScene), std::set<int>{TileOf("C")});
    const METileStub* pExternal = pScene->GetExternalTiles().at(TileOf("C"));
    EXPECT_EQ(pExternal->GetMapScene(), pScene);
    EXPECT_EQ(pExternal->GetMapAppication(), MAP_APP_RC);
    EXPECT_EQ(pScene->FindTile(TileOf("C")), pExternal);
    EXPECT_EQ(Keys(in), (std::set<GeoLineKey>{Key("AB"), Key("CB")}));
    EXPECT_EQ(Keys(out), (std::set<GeoLineKey>{Key("BC")}));
    EXPECT_TRUE(in.count(pExternal->FindLink(Key("CB"))));
    // The sets are added to: AE stays in all links.
    EXPECT_EQ(Keys(all), (std::set<GeoLineKey>{Key("AB"), Key("CB"), Key("BC"), Key("AE")}));
    // External tiles are not part of the window's tables.
    EXPECT_EQ(pScene->FindLink(Key("CB")), nullptr);

    // Asked again, nothing more is loaded.
    LinkSet again;
    EXPECT_EQ(pScene->GetLinksConnectedOneNode(pB, again, again, again), 0);
    EXPECT_EQ(pScene->GetExternalTiles().size(), 1u);

    // Free returns the external tile with the window.
    EXPECT_EQ(pScene->Free(), 0);
    EXPECT_TRUE(pScene->GetExternalTiles().empty());
    EXPECT_EQ(m_pDm->GetCachedTile(TileOf("C")), nullptr);
    EXPECT_EQ(m_pDm->GetCachedTile(TileOf("B")), nullptr);
}

TEST_F(DMMapSceneConnectivityTest, OtherApplicationsTakeTheLinksOfTheJunctionsTile)
{
    DMMapScene* pScene = SceneAt(MAP_APP_MM, "B");
    MENode* pB = pScene->FindNode(NodeKey("B"));
    ASSERT_NE(pB, nullptr);
    LinkSet in;
    LinkSet out;
    LinkSet all;
    EXPECT_EQ(pScene->GetLinksConnectedOneNode(pB, in, out, all), 0);
    // CB comes in through its last piece, which lies in B's tile.
    EXPECT_EQ(Keys(in), (std::set<GeoLineKey>{Key("AB"), Key("CB", 1)}));
    EXPECT_EQ(Keys(out), (std::set<GeoLineKey>{Key("BC")}));
    EXPECT_EQ(Keys(all), (std::set<GeoLineKey>{Key("AB"), Key("CB", 1), Key("BC")}));
    EXPECT_TRUE(pScene->GetExternalTiles().empty());
}

TEST_F(DMMapSceneConnectivityTest, ObjectsOfTilesOutsideTheSceneAreRefused)
{
    DMMapScene* pAtB = SceneAt(MAP_APP_RC, "B");
    DMMapScene* pAtC = SceneAt(MAP_APP_RC, "C");
    MENode* pC = pAtC->FindNode(NodeKey("C"));
    MELink* pCB = pAtC->FindLink(Key("CB"));
    ASSERT_NE(pC, nullptr);
    ASSERT_NE(pCB, nullptr);
    LinkSet in{pCB};
    LinkSet out;
    LinkSet all;
    EXPECT_EQ(pAtB->GetLinksConnectedOneNode(pC, in, out, all), DMMapScene::ERR_NOT_IN_SCENE);
    EXPECT_EQ(in.size(), 1u);
    EXPECT_TRUE(out.empty());
    MENode* pStart = pC;
    MENode* pEnd = pC;
    EXPECT_EQ(pAtB->GetNodesConnectedOneLink(pCB, pStart, pEnd), DMMapScene::ERR_NOT_IN_SCENE);
    EXPECT_EQ(pStart, pC);
    EXPECT_EQ(pEnd, pC);
    EXPECT_EQ(pAtB->GetLinkDiffId(pCB), DMMapScene::ERR_NOT_IN_SCENE);
    EXPECT_TRUE(pAtB->GetExternalTiles().empty());
}

TEST_F(DMMapSceneConnectivityTest, NullAndTilelessObjectsGiveMinusOneAndMinusTwo)
{
    MENode tileless;
    MELink baseWithoutTile;
    MELink routeWithoutTile;
    routeWithoutTile.SetRoutLink(true);
    for (MAP_APPLICATION app : {MAP_APP_RC, MAP_APP_MM})
    {
        DMMapScene* pScene = SceneAt(app, "A");
        LinkSet in;
        MENode* pStart = &tileless;
        MENode* pEnd = &tileless;
        EXPECT_EQ(pScene->GetLinksConnectedOneNode(nullptr, in, in, in), -1) << app;
        EXPECT_EQ(pScene->GetLinksConnectedOneNode(&tileless, in, in, in), -2) << app;
        EXPECT_TRUE(in.empty());
        EXPECT_EQ(pScene->GetNodesConnectedOneLink(nullptr, pStart, pEnd), -1) << app;
        EXPECT_EQ(pScene->GetNodesConnectedOneLink(&baseWithoutTile, pStart, pEnd), -2) << app;
        EXPECT_EQ(pStart, &tileless);
        EXPECT_EQ(pEnd, &tileless);
        EXPECT_EQ(pScene->GetLinkDiffId(static_cast<const MELink*>(nullptr)), -1) << app;
        // A base link's diff id needs no tile.
        EXPECT_EQ(pScene->GetLinkDiffId(&baseWithoutTile), 0) << app;
        EXPECT_EQ(pScene->GetLinkDiffId(&routeWithoutTile), -2) << app;
    }
}

TEST_F(DMMapSceneConnectivityTest, NodesOfALink)
{
    struct Case
    {
        MAP_APPLICATION app;
        const char* at;
        const char* link;
        const char* start;
        // The end junction's name; empty for the link's own virtual end node
        // (route link key, ordinal 1); null for no end node.
        const char* end;
        std::set<int> loaded;
    };
    const std::vector<Case> cases = {
        {MAP_APP_RC, "A", "AB", "A", "B", {}},
        {MAP_APP_MM, "A", "AB", "A", "B", {}},
        // Route calculation follows the route link into its last tile.
        {MAP_APP_RC, "B", "BC", "B", "C", {TileOf("C")}},
        {MAP_APP_MM, "B", "BC", "B", "", {}},
        // No junction of G's tile lists CG: route calculation gets no end
        // node, the general form the link's own virtual end node.
        {MAP_APP_RC, "C", "CG", "C", nullptr, {TileOf("G")}},
        {MAP_APP_MM, "C", "CG", "C", "", {}},
    };
    for (const Case& c : cases)
    {
        DMMapScene* pScene = SceneAt(c.app, c.at);
        MELink* pLink = pScene->FindLink(Key(c.link));
        ASSERT_NE(pLink, nullptr) << c.link;
        MENode* pStart = nullptr;
        MENode* pEnd = nullptr;
        EXPECT_EQ(pScene->GetNodesConnectedOneLink(pLink, pStart, pEnd), 0);
        ASSERT_NE(pStart, nullptr) << c.app << " " << c.link;
        EXPECT_EQ(pStart->GetKey(), NodeKey(c.start)) << c.app << " " << c.link;
        EXPECT_EQ(ExternalIds(*pScene), c.loaded) << c.app << " " << c.link;
        if (c.end == nullptr)
        {
            EXPECT_EQ(pEnd, nullptr) << c.app << " " << c.link;
            DM_FreeMapScene(m_vecScenes.back());
            continue;
        }
        ASSERT_NE(pEnd, nullptr) << c.app << " " << c.link;
        if (*c.end != '\0')
        {
            EXPECT_EQ(pEnd->GetKey(), NodeKey(c.end)) << c.app << " " << c.link;
            EXPECT_FALSE(pEnd->IsVirtual());
        }
        else
        {
            EXPECT_TRUE(pEnd->IsVirtual()) << c.app << " " << c.link;
            const GeoLineKey key = Key(c.link, 1);
            EXPECT_EQ(pEnd->GetKey(), NodeKey(key.m_iTileId, key.m_usIndex, 1)) << c.app << " " << c.link;
            EXPECT_EQ(pEnd, pLink->GetEndNode());
        }
        DM_FreeMapScene(m_vecScenes.back());
    }
}

TEST_F(DMMapSceneConnectivityTest, QueriesOutsideRouteCalculationStopAtTilesOtherThanLevel13)
{
    const GeoLineKey pq = Key("PQ");
    ASSERT_EQ(GetLevelViaTileId(pq.m_iTileId), 12);
    DMMapScene* pDisplay = SceneAt(MAP_APP_DISPLAY, "P", 12);
    MELink* pPQ = pDisplay->FindLink(pq);
    ASSERT_NE(pPQ, nullptr);
    MENode sentinel;
    MENode* pStart = &sentinel;
    MENode* pEnd = &sentinel;
    EXPECT_EQ(pDisplay->GetNodesConnectedOneLink(pPQ, pStart, pEnd), 0);
    EXPECT_EQ(pStart, &sentinel);
    EXPECT_EQ(pEnd, &sentinel);
    LinkSet in;
    EXPECT_EQ(pDisplay->GetLinksConnectedOneNode(pPQ->GetStartNode(), in, in, in), 0);
    EXPECT_TRUE(in.empty());

    DMMapScene* pRc = SceneAt(MAP_APP_RC, "P", 12);
    pPQ = pRc->FindLink(pq);
    EXPECT_EQ(pRc->GetNodesConnectedOneLink(pPQ, pStart, pEnd), 0);
    ASSERT_NE(pStart, &sentinel);
    EXPECT_EQ(pStart->GetKey(), NodeKey("P"));
    EXPECT_EQ(pEnd->GetKey(), NodeKey("Q"));
}

// The virtual node (AE, 2) between the pieces 1 and 2 of AE: piece 2 starts
// at it in G's tile, piece 1 lies in C's tile, which the scene does not hold.
TEST_F(DMMapSceneConnectivityTest, VirtualNodeFindsThePieceBeforeItInAnotherTileOfItsRouteLink)
{
    const GeoLineKey ae = Key("AE");
    for (MAP_APPLICATION app : {MAP_APP_MM, MAP_APP_RC})
    {
        DMMapScene* pScene = SceneAt(app, "G");
        const METileStub* pStubG = pScene->GetTiles().at(TileOf("G"));
        MENode* pNode = pStubG->FindNode(NodeKey(ae.m_iTileId, ae.m_usIndex, 2));
        ASSERT_NE(pNode, nullptr) << app;
        EXPECT_TRUE(pNode->IsVirtual());
        MELink* pPiece2 = pStubG->FindLink(Key("AE", 2));
        ASSERT_NE(pPiece2, nullptr) << app;
        EXPECT_EQ(pPiece2->GetStartNode(), pNode);
        LinkSet in;
        LinkSet out;
        LinkSet all;
        EXPECT_EQ(pScene->GetLinksConnectedOneNode(pNode, in, out, all), 0) << app;
        // AE's own tile (for its tile list) and C's tile, met on the way back.
        EXPECT_EQ(ExternalIds(*pScene), (std::set<int>{TileOf("A"), TileOf("C")})) << app;
        const METileStub* pStubC = pScene->FindTile(TileOf("C"));
        ASSERT_NE(pStubC, nullptr) << app;
        MELink* pPiece1 = pStubC->FindLink(Key("AE", 1));
        ASSERT_NE(pPiece1, nullptr) << app;
        EXPECT_EQ(in, LinkSet{pPiece1}) << app;
        EXPECT_EQ(out, LinkSet{pPiece2}) << app;
        EXPECT_EQ(all, (LinkSet{pPiece1, pPiece2})) << app;
        DM_FreeMapScene(m_vecScenes.back());
    }
}

TEST_F(DMMapSceneConnectivityTest, VirtualNodeOutsideItsRouteLinksTilesKeepsItsOwnTilesLinks)
{
    DMMapScene* pScene = SceneAt(MAP_APP_MM, "G");
    METile* pTileG = pScene->GetTiles().at(TileOf("G"))->GetMeTile();
    // AB lies in tile (0, 0) alone: G's tile is not one of its tiles.
    const GeoLineKey ab = Key("AB");
    MENode* pNode = AddVirtualNode(pTileG, NodeKey(ab.m_iTileId, ab.m_usIndex, 1));
    MELink* pPiece = AddPiece(pTileG, Key("AB", 1), pNode);
    LinkSet in;
    LinkSet out;
    LinkSet all;
    EXPECT_EQ(pScene->GetLinksConnectedOneNode(pNode, in, out, all), 0);
    EXPECT_TRUE(in.empty());
    EXPECT_EQ(out, LinkSet{pPiece});
    EXPECT_EQ(all, LinkSet{pPiece});
}

TEST_F(DMMapSceneConnectivityTest, DiffIdOfARouteLinkIsItsLastPieceInARow)
{
    HeldTiles held{TileOf("C"), TileOf("G")};
    // CG with a piece 3 but no piece 2; a piece whose route link (C's tile,
    // link 77) has no piece 0 anywhere.
    AddPiece(held.Tile(TileOf("G")), Key("CG", 3));
    MELink* pOrphan = AddPiece(held.Tile(TileOf("C")), GeoLineKey(TileOf("C"), 77, 1));

    DMMapScene* pScene = SceneAt(MAP_APP_RC, "A");
    MELink* pAE = pScene->FindLink(Key("AE"));
    ASSERT_NE(pAE, nullptr);
    EXPECT_EQ(pScene->GetLinkDiffId(pAE), 3);  // a piece in each of its four tiles
    // The crossed tiles joined the scene, loaded for the diff-id computation.
    EXPECT_EQ(ExternalIds(*pScene), (std::set<int>{TileOf("C"), TileOf("G"), TileOf("E")}));
    EXPECT_EQ(pScene->GetExternalTiles().at(TileOf("E"))->GetMapAppication(), MAP_APP_LINK_DIFF);
    EXPECT_TRUE(pScene->GetExternalTiles().at(TileOf("E"))->GetMeTile()->HasTransform(MAP_APP_LINK_DIFF));

    EXPECT_EQ(pScene->GetLinkDiffId(pScene->FindLink(Key("AB"))), 0);  // a base link
    EXPECT_EQ(pScene->GetLinkDiffId(pScene->FindLink(Key("BC"))), 1);  // one border crossed
    EXPECT_EQ(pScene->GetLinkDiffId(pOrphan), -1);
    // Piece 3 without piece 2 does not count.
    EXPECT_EQ(pScene->GetLinkDiffId(LinkIn(*pScene, Key("CG"))), 1);

    // HJ: pieces 0, 1 and 2, in H's, the middle and J's tile.
    DMMapScene* pAtH = SceneAt(MAP_APP_RC, "H");
    MELink* pHJ = pAtH->FindLink(Key("HJ"));
    ASSERT_NE(pHJ, nullptr);
    EXPECT_EQ(pAtH->GetLinkDiffId(pHJ), 2);
    EXPECT_EQ(ExternalIds(*pAtH), (std::set<int>{GridTileId(1, 1), TileOf("J")}));
}

TEST_F(DMMapSceneConnectivityTest, DiffIdOfAKeyMovesTheSceneToTheKeysTile)
{
    DMMapScene* pScene = SceneAt(MAP_APP_RC, "E");
    ASSERT_EQ(pScene->FindLink(Key("AE")), nullptr);

    OutputCapture capture;
    EXPECT_EQ(pScene->GetLinkDiffId(Key("AE")), 3);
    EXPECT_TRUE(pScene->GetBox() == CMTile(TileOf("A")).GetBox());
    EXPECT_NE(pScene->FindLink(Key("AE")), nullptr);

    // A key that exists nowhere: -1, after the scene went to its tile.
    EXPECT_EQ(pScene->GetLinkDiffId(GeoLineKey(TileOf("G"), 999, 0)), -1);
    EXPECT_TRUE(pScene->GetBox() == CMTile(TileOf("G")).GetBox());
    capture.Stop();
}

TEST_F(DMMapSceneConnectivityTest, CalcLinkDiffIdFillsTheUnknownDiffIdsOfARoute)
{
    DMMapScene* pScene = SceneAt(MAP_APP_RC, "A");

    auto link = [](const GeoLineKey& key, unsigned char diffId = RC_DIFF_ID_UNKNOWN) {
        RCResultLink* pLink = new RCResultLink();
        pLink->m_stKey = key;
        pLink->m_ucDiffId = diffId;
        return pLink;
    };
    RC_ROUT_CALCULATION_RESULT result;
    result.m_vecResult.push_back(new RCResult());
    result.m_vecResult.push_back(nullptr);
    result.m_vecResult.push_back(new RCResult());
    std::vector<RCResultLink*>& first = result.m_vecResult[0]->m_vecLink;
    first = {link(Key("AE")), link(Key("AB")), nullptr, link(GeoLineKey(TileOf("A"), 999, 0))};
    result.m_vecResult[2]->m_vecLink = {link(Key("BC"), 7), link(Key("CG"))};

    OutputCapture capture;
    EXPECT_EQ(pScene->CalcLinkDiffId(result, 0, 0), 0);
    capture.Stop();
    EXPECT_EQ(first[0]->m_ucDiffId, 3);
    EXPECT_EQ(first[1]->m_ucDiffId, 0);
    // Not found: stays unknown, to be computed again next time.
    EXPECT_EQ(first[3]->m_ucDiffId, RC_DIFF_ID_UNKNOWN);
    // Known diff ids are kept.
    EXPECT_EQ(result.m_vecResult[2]->m_vecLink[0]->m_ucDiffId, 7);
    // CG lies outside the window, in C's tile, which AE's diff id loaded as
    // an external tile: found there, without a move.
    EXPECT_EQ(result.m_vecResult[2]->m_vecLink[1]->m_ucDiffId, 1);
    EXPECT_TRUE(pScene->GetBox() == CMTile(TileOf("A")).GetBox());
    EXPECT_EQ(pScene->CalcLinkDiffId(nullptr, 0, 0), 0);
    result.clear();
}

// Route calculation works on whole route links, the other applications on
// their pieces.
TEST_F(DMMapSceneConnectivityTest, PieceKeyFindsItsWholeRouteLinkInRouteCalculation)
{
    DMMapScene* pRc = SceneAt(MAP_APP_RC, "G");
    DMMapScene* pMm = SceneAt(MAP_APP_MM, "G");
    MELink* pPiece = pMm->GetLinks().at(Key("AE", 2));
    ASSERT_NE(pPiece, nullptr);
    EXPECT_TRUE(pPiece->IsVirtual());

    MELink* pWhole = pRc->FindLink(Key("AE", 2));
    ASSERT_NE(pWhole, nullptr);
    EXPECT_EQ(pWhole->GetKey(), Key("AE"));
    EXPECT_EQ(ExternalIds(*pRc), std::set<int>{TileOf("A")});
    EXPECT_EQ(pMm->FindLink(Key("AE", 2)), pPiece);
    EXPECT_TRUE(pMm->GetExternalTiles().empty());
    for (DMMapScene* pScene : {pRc, pMm})
        EXPECT_EQ(pScene->FindLink(Key("AE", 5)), nullptr);
}

// The piece of WK in K's tile is not internal there: its angles come from
// its own shape, a straight line east (degrees clockwise from north).
TEST_F(DMMapSceneConnectivityTest, PieceOfAnotherTilesLinkTakesTheAnglesOfItsShape)
{
    ASSERT_NE(TileOf("W"), TileOf("K"));
    DMMapScene* pScene = SceneAt(MAP_APP_MM, "K");
    const MELink* pPiece = pScene->FindLink(Key("WK", 1));
    ASSERT_NE(pPiece, nullptr);
    EXPECT_TRUE(pPiece->IsVirtual());
    EXPECT_FALSE(pPiece->IsInternalLink());
    EXPECT_EQ(pPiece->GetNDSLink(), nullptr);
    EXPECT_NEAR(pPiece->GetStartAngle(), 90.0, 0.01);
    EXPECT_NEAR(pPiece->GetEndAngle(), 90.0, 0.01);
    // It ends at K, which closes the route link.
    ASSERT_NE(pPiece->GetEndNode(), nullptr);
    EXPECT_EQ(pPiece->GetEndNode()->GetKey(), NodeKey("K"));
}

TEST_F(DMMapSceneConnectivityTest, SceneKeepsOneStubPerTile)
{
    DMMapScene* pScene = SceneAt(MAP_APP_MM, "A");
    std::map<int, METileStub*> extra;
    DM_LoadTiles(MAP_APP_MM, {TileOf("A"), TileOf("C")}, extra);
    ASSERT_EQ(m_pDm->GetTileStubCount(TileOf("A")), 2u);
    // A second stub of a window tile goes back to the data manager.
    EXPECT_EQ(pScene->InsertExternalTile(extra.at(TileOf("A"))), -1);
    EXPECT_EQ(m_pDm->GetTileStubCount(TileOf("A")), 1u);
    EXPECT_EQ(pScene->InsertExternalTile(nullptr), -1);
    METileStub* pStubC = extra.at(TileOf("C"));
    pStubC->SetMapScene(pScene);
    EXPECT_EQ(pScene->InsertExternalTile(pStubC), 0);
    EXPECT_EQ(pScene->FindTile(TileOf("C")), pStubC);
    EXPECT_EQ(pScene->Free(), 0);
    EXPECT_EQ(m_pDm->GetCachedTile(TileOf("C")), nullptr);
}

TEST_F(DMMapSceneConnectivityTest, StubWithoutSceneLoadsNothing)
{
    std::map<int, METileStub*> stubs;
    DM_LoadTiles(MAP_APP_RC, {TileOf("B")}, stubs);
    METileStub* pStub = stubs.at(TileOf("B"));
    ASSERT_EQ(pStub->GetMapScene(), nullptr);
    EXPECT_EQ(pStub->FindTile(TileOf("B")), nullptr);
    EXPECT_EQ(pStub->LoadExternalTiles(MAP_APP_RC, {TileOf("C")}), -1);
    EXPECT_EQ(pStub->LoadExternalTiles(MAP_APP_RC, {}), 0);
    // Only the links of the stub's own tile are found.
    LinkSet in;
    LinkSet out;
    LinkSet all;
    EXPECT_EQ(pStub->GetLinksConnectedOneNode(pStub->FindNode(NodeKey("B")), in, out, all, MAP_APP_RC), 0);
    EXPECT_EQ(Keys(in), (std::set<GeoLineKey>{Key("AB")}));
    EXPECT_EQ(Keys(out), (std::set<GeoLineKey>{Key("BC")}));
    EXPECT_EQ(m_pDm->GetCachedTile(TileOf("C")), nullptr);
    EXPECT_EQ(pStub->LoadConnnectedExternalTiles(MAP_APP_RC, static_cast<const MENode*>(nullptr)), -1);
    EXPECT_EQ(pStub->LoadConnnectedExternalTiles(MAP_APP_RC, static_cast<const MELink*>(nullptr), true), -1);
    std::map<int, METile*> tiles{{1, nullptr}};
    EXPECT_EQ(pStub->CollectAllCrossedTiles(nullptr, tiles, MAP_APP_RC), -1);
    EXPECT_TRUE(tiles.empty());
    DM_UnloadTiles(MAP_APP_NONE, stubs);
}

}  // namespace
