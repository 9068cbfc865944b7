// The road graph the link searches keep from plan to plan: what it holds, its
// bound, and a route planned right after a map update that changes one of the
// links of the route planned before it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/CMPath.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapSync/MSInterface.h"
#include "RouteCalculation/RCBiDirAStarAlgImp.h"
#include "RouteCalculation/RCRouteGraph.h"
#include "RouteCalculation/RCZEVRADataAccess.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tests/support/SqliteFixture.h"

namespace {

using testsupport::NdsTestMap;
using testsupport::OutputCapture;
using testsupport::RoadMapBuilder;

// A square town 200 m a cell: the straight way from A to C along the top
// (A-B-C), the long way round below it (A-D-E-F-C).
void Sketch(RoadMapBuilder& b)
{
    b.Sketch(R"(
        A--B--C
        |     |
        D--E--F
    )",
             200.0, testsupport::GridLonLat(0, 0, 0.3, 0.6));
}

RCPlace Place(const RoadMapBuilder& b, const std::string& strLink, double dOffset, unsigned int uiType)
{
    const testsupport::DirectedLink directed = b.DirectedLinkOf(strLink);
    RCPlace place;
    place.m_uiType = uiType;
    place.m_stLinkKey =
        RC_LINK_KEY(GeoLineKey(directed.key.m_iTileId, directed.key.m_usIndex, 0), directed.bPositive);
    const testsupport::LonLat point = b.PointAlong(strLink, dOffset);
    place.m_stPoint = CMPoint(point.dLon, point.dLat);
    place.m_stMatchedPoint = place.m_stPoint;
    place.m_fHeading = 361.0f;
    return place;
}

// The links of the leg, as directed links in driving order.
std::vector<RC_LINK_KEY> Plan(RCAlg eAlg, const RCPlace& start, const RCPlace& dest, double& dLength)
{
    OutputCapture quiet;
    RCBiDirAStarAlgImp alg(eAlg, 13);
    RCResult leg;
    alg.Init({start, dest}, RCCond(), false);
    std::vector<RC_LINK_KEY> keys;
    dLength = -1.0;
    if (!alg.RoutePlan(&leg))
        return keys;
    for (const RCResultLink* pLink : leg.m_vecLink)
        keys.push_back(pLink->m_stKey);
    dLength = leg.m_dLength;
    alg.UnLoadMap();
    return keys;
}

class RCRouteGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Sketch(m_open);
        m_pOpen = m_open.Write();
        // The same town with the top road's link B-C open from C to B only.
        Sketch(m_closed);
        m_closed.OneWay("CB");
        m_pClosed = m_closed.Write();
        SetExePath(m_pOpen->ExeDir().c_str());
        ASSERT_EQ(DM_Initialize(), 0);
    }
    void TearDown() override
    {
        RCRouteGraph::SetLinkBound(0);
        DM_Destroy();
    }

    RoadMapBuilder m_open;
    RoadMapBuilder m_closed;
    std::unique_ptr<NdsTestMap> m_pOpen;
    std::unique_ptr<NdsTestMap> m_pClosed;
};

TEST_F(RCRouteGraphTest, PlansShareOneGraphUntilTheMapCloses)
{
    const RCPlace start = Place(m_open, "AB", 50.0, RC_PLACE_START);
    const RCPlace dest = Place(m_open, "BC", 150.0, RC_PLACE_DEST);
    double dFirst = 0.0;
    double dSecond = 0.0;
    const std::vector<RC_LINK_KEY> first = Plan(RC_ALG_FORWARD, start, dest, dFirst);
    std::shared_ptr<RCRouteGraph> pGraph = RCRouteGraph::Acquire(13);
    EXPECT_GT(pGraph->GetLinkCount(), 0u);
    EXPECT_GT(pGraph->GetSceneCount(), 0u);
    // Both searches of a second plan read the graph the first one built,
    // and find the same leg.
    const std::vector<RC_LINK_KEY> second = Plan(RC_ALG_BIDIRECTIONAL, start, dest, dSecond);
    EXPECT_EQ(RCRouteGraph::Acquire(13), pGraph);
    EXPECT_EQ(first, second);
    EXPECT_NEAR(dFirst, dSecond, 0.01);
    // Closing the map lets go of it (its scenes go before the map's tiles):
    // the next plan starts on an empty graph.
    const std::weak_ptr<RCRouteGraph> pOld = pGraph;
    pGraph.reset();
    DM_Destroy();
    EXPECT_TRUE(pOld.expired());
    ASSERT_EQ(DM_Initialize(), 0);
    EXPECT_EQ(RCRouteGraph::Acquire(13)->GetLinkCount(), 0u);
}

TEST_F(RCRouteGraphTest, AGraphBeyondItsBoundIsStartedAnew)
{
    const RCPlace start = Place(m_open, "AB", 50.0, RC_PLACE_START);
    const RCPlace dest = Place(m_open, "FC", 100.0, RC_PLACE_DEST);
    RCRouteGraph::SetLinkBound(2);
    const std::shared_ptr<RCRouteGraph> pFull = RCRouteGraph::Acquire(13);
    double dLength = 0.0;
    const std::vector<RC_LINK_KEY> before = Plan(RC_ALG_FORWARD, start, dest, dLength);
    ASSERT_GT(pFull->GetLinkCount(), 2u);
    // Taken back for the next plan: it holds more links than the bound.
    const std::shared_ptr<RCRouteGraph> pNext = RCRouteGraph::Acquire(13);
    EXPECT_NE(pNext, pFull);
    EXPECT_EQ(pNext->GetLinkCount(), 0u);
    double dAgain = 0.0;
    EXPECT_EQ(Plan(RC_ALG_FORWARD, start, dest, dAgain), before);
    EXPECT_NEAR(dAgain, dLength, 0.01);
}

TEST_F(RCRouteGraphTest, ARoutePlannedRightAfterAMapUpdateSeesTheChangedLink)
{
    const RCPlace start = Place(m_open, "AB", 50.0, RC_PLACE_START);
    const RCPlace dest = Place(m_open, "BC", 150.0, RC_PLACE_DEST);
    const RC_LINK_KEY bc(GeoLineKey(m_open.DirectedLinkOf("BC").key.m_iTileId,
                                    m_open.DirectedLinkOf("BC").key.m_usIndex, 0),
                         m_open.DirectedLinkOf("BC").bPositive);
    for (const RCAlg eAlg : {RC_ALG_FORWARD, RC_ALG_BIDIRECTIONAL})
    {
        SCOPED_TRACE(eAlg == RC_ALG_FORWARD ? "forward" : "bidirectional");
        RCRouteGraph::DropAll();
        double dBefore = 0.0;
        const std::vector<RC_LINK_KEY> before = Plan(eAlg, start, dest, dBefore);
        ASSERT_EQ(before.size(), 2u);  // A-B, then on along B-C
        EXPECT_NEAR(dBefore, m_open.DrawnLength("AB") - 50.0 + 150.0, 1.0);
    }

    // The update: the routing tiles of the town with B-C one-way from C to
    // B, applied while the graph holds the open town.
    const std::string strTarget = m_pOpen->BuildingBlockPath("ROUTING.NDS");
    const std::string strRbu = m_pOpen->Dir() / "update.rbu";
    const std::string strDiff =
        testsupport::MakeWholeRbuDiff(strTarget, m_pClosed->BuildingBlockPath("ROUTING.NDS"), strRbu);
    ASSERT_FALSE(strDiff.empty());
    ASSERT_GT(RCRouteGraph::Acquire(13)->GetLinkCount(), 0u);
    int iApplied = -1;
    {
        OutputCapture quiet;
        iApplied = MS_PartialUpdate(strTarget, strRbu, strRbu + ".state");
    }
    ASSERT_EQ(iApplied, 101);  // SQLITE_DONE: applied whole

    // The destination on B-C is now reached only from C, round by D, E and
    // F: the plan right after the update finds what a plan with nothing kept
    // finds.
    for (const RCAlg eAlg : {RC_ALG_FORWARD, RC_ALG_BIDIRECTIONAL})
    {
        SCOPED_TRACE(eAlg == RC_ALG_FORWARD ? "forward" : "bidirectional");
        double dAfter = 0.0;
        const std::vector<RC_LINK_KEY> after = Plan(eAlg, start, dest, dAfter);
        ASSERT_FALSE(after.empty());
        const double dRound = m_open.DrawnLength("AD") + m_open.DrawnLength("DE") + m_open.DrawnLength("EF") +
                              m_open.DrawnLength("FC");
        EXPECT_GT(dAfter, dRound);
        for (const RC_LINK_KEY& key : after)
        {
            if (key.m_stKey.m_iTileId == bc.m_stKey.m_iTileId && key.m_stKey.m_usIndex == bc.m_stKey.m_usIndex)
            {
                EXPECT_NE(key.m_bDir, bc.m_bDir) << "B-C driven from B after the update";
            }
        }
        RCRouteGraph::DropAll();
        double dFresh = 0.0;
        EXPECT_EQ(Plan(eAlg, start, dest, dFresh), after);
        EXPECT_NEAR(dFresh, dAfter, 0.01);
    }
}

TEST_F(RCRouteGraphTest, RecordsLookedUpByKeyAreThoseOfTheMapsLinks)
{
    RCRouteGraph::DropAll();
    const std::shared_ptr<RCRouteGraph> pGraph = RCRouteGraph::Acquire(13);
    const std::vector<std::string> names = {"AB", "BC", "AD", "DE", "EF", "FC"};
    std::vector<GeoLineKey> keys;
    for (const std::string& strName : names)
    {
        const testsupport::DirectedLink directed = m_open.DirectedLinkOf(strName);
        keys.emplace_back(directed.key.m_iTileId, directed.key.m_usIndex, 0);
    }
    // A key no tile holds.
    keys.emplace_back(keys.front().m_iTileId, static_cast<unsigned short>(0xFFF0), 0);

    std::vector<const RCGraphLink*> records;
    std::vector<int> diffIds;
    pGraph->RecordsOf(keys, records, diffIds);
    ASSERT_EQ(records.size(), keys.size());
    ASSERT_EQ(diffIds.size(), keys.size());
    for (std::size_t i = 0; i + 1 < keys.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        RCZEVRADataAccess* pAccess = pGraph->Access(keys[i].m_iTileId);
        ASSERT_NE(pAccess, nullptr);
        MELink* pLink = pAccess->GetLinkByKey(RC_LINK_KEY(keys[i], true));
        ASSERT_NE(pLink, nullptr);
        const RCGraphLink* pRecord = pGraph->RecordOf(keys[i]);
        ASSERT_NE(pRecord, nullptr);
        // One record per link, whichever way it is looked up.
        EXPECT_EQ(records[i], pRecord);
        EXPECT_EQ(pGraph->Number(pLink, pAccess), pRecord);
        EXPECT_EQ(pRecord->stKey, keys[i]);
        EXPECT_EQ(pRecord->fLength, pLink->GetLength4RC());
        EXPECT_EQ(pRecord->bRouteLink, pLink->IsRoutLink());
        MENode* pStart = nullptr;
        MENode* pEnd = nullptr;
        ASSERT_TRUE(pAccess->GetConnectNodesOfLink(pLink, pStart, pEnd));
        EXPECT_EQ(pRecord->pStart, pStart);
        EXPECT_EQ(pRecord->pEnd, pEnd);
        EXPECT_EQ(pRecord->aEnds[0].dX, pStart->GetPosition()->getX());
        EXPECT_EQ(pRecord->aEnds[1].dY, pEnd->GetPosition()->getY());
        // The diff id the scene finds, for route links only in the batch.
        const int iScene = pAccess->GetMapScene()->GetLinkDiffId(pLink);
        EXPECT_EQ(pGraph->DiffIdOf(keys[i]), iScene);
        EXPECT_EQ(diffIds[i], pRecord->bRouteLink ? iScene : -1);
    }
    EXPECT_EQ(records.back(), nullptr);
    EXPECT_EQ(diffIds.back(), -1);
    EXPECT_EQ(pGraph->RecordOf(keys.back()), nullptr);
    EXPECT_LT(pGraph->DiffIdOf(keys.back()), 0);
    // Found again, now from what the graph keeps.
    const std::size_t nLinks = pGraph->GetLinkCount();
    std::vector<const RCGraphLink*> again;
    pGraph->RecordsOf(keys, again, diffIds);
    EXPECT_EQ(again, records);
    EXPECT_EQ(pGraph->GetLinkCount(), nLinks);
}

}  // namespace
