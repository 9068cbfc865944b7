/*
 * Checks map lookups, link ends and default speeds of RCZEVRADataAccess on a small road map drawn
 * as text. The fixture's helpers turn sketch names such as AB into the keys and coordinates of the
 * built map, so the tests hold no tile ids or indexes. Each fixture test starts the data manager,
 * gets an access to the loaded tile on demand, and drops that access before the data manager is
 * destroyed. The speed test needs no map and works on bare links.
 */
#include "RouteCalculation/RCZEVRADataAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "Common/CMTile.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "RouteCalculation/RCResult.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/OutputCapture.h"

using testsupport::OutputCapture;
using testsupport::RoadMapBuilder;

namespace {

// A T-junction at B and a node Z that no road reaches, all in one tile.
class RCDataAccessTest : public testsupport::BuiltMapSuite<RCDataAccessTest>
{
public:
    static void Build(RoadMapBuilder& b)
    {
        // The tests rely on AB entering B and on BC and BD leaving it.
        b.Sketch(R"(
            A-----B-----C    Z
                  |
                  D
        )",
                 15.0, testsupport::GridLonLat(0, 0, 0.3, 0.7));
    }

protected:
    // A fatal failure here skips the test body, so no test runs on a data manager that did not
    // start.
    void SetUp() override { ASSERT_EQ(GetSingleton4DataManager()->Initialize(), 0); }
    void TearDown() override
    {
        // Must come before DM_Destroy, so that the access is destroyed while the data manager is
        // still there.
        m_pAccess.reset();
        DM_Destroy();
    }

    // A level-13 access moved to the tile of the sketch.
    RCZEVRADataAccess& Access()
    {
        // Created on the first call and then reused, so pointers compared within a test come from
        // one scene. After FreeMap the object remains, and later calls return it without reloading
        // the tile.
        if (!m_pAccess)
        {
            m_pAccess = std::make_unique<RCZEVRADataAccess>(13);
            OutputCapture quiet;
            m_pAccess->LoadMapByTile(CMTile(s_builder->TileOf("B")));
        }
        return *m_pAccess;
    }
    // usOrdinal picks the piece of the link and bDir the direction: Key("BD", 0, false) is BD
    // driven from D to B.
    static RC_LINK_KEY Key(const std::string& strLink, unsigned short usOrdinal = 0, bool bDir = true)
    {
        const LinkKey key = s_builder->LinkKeyOf(strLink);
        return RC_LINK_KEY(GeoLineKey(key.m_iTileId, key.m_usIndex, usOrdinal), bDir);
    }
    static ME_NODE_KEY NodeKey(const std::string& strNode)
    {
        // The leading :: is needed, because inside this class NodeKey alone names the function.
        const ::NodeKey key = s_builder->NodeKeyOf(strNode);
        ME_NODE_KEY out;
        out.m_iTileId = key.m_iTileId;
        out.m_usIndex = key.m_usIndex;
        return out;
    }
    static void ExpectAt(const CMPoint& point, const std::string& strNode)
    {
        const testsupport::LonLat at = s_builder->PointOf(strNode);
        // 1e-6 degrees of latitude is about 0.11 m.
        EXPECT_NEAR(point.getX(), at.dLon, 1e-6) << strNode;
        EXPECT_NEAR(point.getY(), at.dLat, 1e-6) << strNode;
    }

    std::unique_ptr<RCZEVRADataAccess> m_pAccess;
};

TEST_F(RCDataAccessTest, EveryPieceAndDirectionOfALinkFindTheSameLink)
{
    MELink* pLink = Access().GetLinkByKey(Key("AB"));
    ASSERT_NE(pLink, nullptr);
    EXPECT_EQ(pLink->GetKey(), Key("AB").m_stKey);
    // Neither the ordinal nor the direction changes which link is found.
    EXPECT_EQ(Access().GetLinkByKey(Key("AB", 3, false)), pLink);
    EXPECT_NE(Access().GetLinkByKey(Key("BD")), pLink);
}

TEST_F(RCDataAccessTest, LinksAndNodesAroundAJunction)
{
    MENode* pB = Access().GetMapScene()->FindNode(NodeKey("B"));
    ASSERT_NE(pB, nullptr);
    std::set<MELink*> in;
    std::set<MELink*> out;
    EXPECT_TRUE(Access().GetConnectLinksOfNode(pB, in, out));
    EXPECT_EQ(in, (std::set<MELink*>{Access().GetLinkByKey(Key("AB"))}));
    EXPECT_EQ(out, (std::set<MELink*>{Access().GetLinkByKey(Key("BC")), Access().GetLinkByKey(Key("BD"))}));

    MENode* pStart = nullptr;
    MENode* pEnd = nullptr;
    EXPECT_TRUE(Access().GetConnectNodesOfLink(Access().GetLinkByKey(Key("BD")), pStart, pEnd));
    EXPECT_EQ(pStart, pB);
    EXPECT_EQ(pEnd, Access().GetMapScene()->FindNode(NodeKey("D")));

    // A node without links: false, both sets empty.
    MENode* pZ = Access().GetMapScene()->FindNode(NodeKey("Z"));
    // Z must exist in the scene, so that the false below comes from its missing links and not from
    // a null node.
    ASSERT_NE(pZ, nullptr);
    std::set<MELink*> zIn;
    std::set<MELink*> zOut;
    EXPECT_FALSE(Access().GetConnectLinksOfNode(pZ, zIn, zOut));
    EXPECT_TRUE(zIn.empty());
    EXPECT_TRUE(zOut.empty());
}

TEST_F(RCDataAccessTest, NullInputsAndAFreedSceneGiveNullFalseOrMinusOne)
{
    std::set<MELink*> in;
    std::set<MELink*> out;
    MENode* pStart = nullptr;
    MENode* pEnd = nullptr;
    EXPECT_FALSE(Access().GetConnectLinksOfNode(nullptr, in, out));
    EXPECT_FALSE(Access().GetConnectNodesOfLink(nullptr, pStart, pEnd));
    EXPECT_EQ(Access().GetLaneLinkByKey(ME_LANE_LINK_KEY()), nullptr);

    // Fetched while the scene exists, so that after FreeMap the calls get non-null arguments and
    // their false comes from the missing scene.
    MELink* pAB = Access().GetLinkByKey(Key("AB"));
    MENode* pB = Access().GetMapScene()->FindNode(NodeKey("B"));
    ASSERT_NE(pAB, nullptr);
    Access().FreeMap();
    EXPECT_EQ(Access().GetMapScene(), nullptr);
    EXPECT_EQ(Access().GetLinkByKey(Key("AB")), nullptr);
    EXPECT_FALSE(Access().GetConnectLinksOfNode(pB, in, out));
    EXPECT_FALSE(Access().GetConnectNodesOfLink(pAB, pStart, pEnd));
    std::map<GeoLineKey, MELink*> box;
    EXPECT_EQ(Access().GetLinksInBox(CMRect(CMPoint(116.3, 39.9), 0.1), box), -1);
    Access().LoadMapAroundPt(CMPoint(116.3, 39.9));  // does nothing
    Access().UnLoadMap();
    RCResult leg;
    leg.m_vecLink.push_back(new RCResultLink());
    leg.m_vecLink.back()->m_stKey = Key("AB");
    // Unlike the fresh access in the next test, a freed one loads no tile here, and the head still
    // reads 0.
    Access().CalHeadTailCoordOfLink(&leg);
    EXPECT_EQ(leg.m_vecLink.back()->m_stHead.getX(), 0.0);
    Access().CalHeadTailCoordOfLink(nullptr);
}

TEST_F(RCDataAccessTest, HeadAndTailFollowTheDirectionOfTravelAndLoadTheTile)
{
    RCResult leg;
    // The direction is held both in the key and in m_bDir, and this helper keeps the two equal.
    const auto add = [&](const RC_LINK_KEY& key) {
        leg.m_vecLink.push_back(new RCResultLink());
        leg.m_vecLink.back()->m_stKey = key;
        leg.m_vecLink.back()->m_bDir = key.m_bDir;
        return leg.m_vecLink.back();
    };
    RCResultLink* pAB = add(Key("AB"));
    RCResultLink* pDB = add(Key("BD", 0, false));
    RCResultLink* pSet = add(Key("BC"));
    // Ends set beforehand must survive the calculation, as the last coordinate checks show.
    pSet->m_stHead = CMPoint(116.0, 39.0);
    pSet->m_stTail = CMPoint(116.1, 39.1);

    // A fresh access has no tile yet: the first link loads it.
    RCZEVRADataAccess access(13);
    {
        OutputCapture quiet;
        access.CalHeadTailCoordOfLink(&leg);
    }
    ExpectAt(pAB->m_stHead, "A");
    ExpectAt(pAB->m_stTail, "B");
    ExpectAt(pDB->m_stHead, "D");
    ExpectAt(pDB->m_stTail, "B");
    EXPECT_EQ(pSet->m_stHead, CMPoint(116.0, 39.0));
    EXPECT_EQ(pSet->m_stTail, CMPoint(116.1, 39.1));

    access.CalcLinkDiffId(&leg, 0, -1);
    for (const RCResultLink* pLink : leg.m_vecLink)
        EXPECT_EQ(pLink->m_ucDiffId, 0);  // base links
}

TEST(RCDefaultSpeedTest, ByPriorityRoadClassAndLinkType)
{
    struct Case
    {
        int iClass;
        int iLinkType;
        float fKmh;
    };
    // Class 1 gives 120 with link type 0 but 40 with type 1, and class 6 drops from 60 to 40 with
    // type 9. Class 10 stays at 10 for both types, and classes 0 and 11 fall back to 40.
    const Case cases[] = {
        {1, 0, 120}, {1, 1, 40}, {2, 0, 80}, {3, 0, 80}, {4, 1, 40},  {5, 0, 60},  {6, 0, 60}, {6, 9, 40},
        {7, 0, 40},  {8, 0, 40}, {9, 1, 40}, {10, 0, 10}, {10, 1, 10}, {0, 0, 40}, {11, 0, 40},
    };
    for (const Case& c : cases)
    {
        // A new link for each row, so no class or type carries over.
        MELink link;
        link.SetPriorityRoadClass(c.iClass);
        link.SetLinkType(c.iLinkType);
        EXPECT_EQ(RCZEVRADataAccess::CalAvgSpeedOfLink(&link), c.fKmh) << c.iClass << ", " << c.iLinkType;
    }
    EXPECT_EQ(RCZEVRADataAccess::CalAvgSpeedOfLink(nullptr), 40.0f);
}

}  // namespace
