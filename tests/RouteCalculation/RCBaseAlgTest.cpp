/*
 * The tests drive RCBaseAlg one RCSearch step at a time over hand-made graphs, so each expected
 * cost can be worked out on paper. GraphSearch supplies the hooks the base class leaves open: it
 * generates neighbours, prices them as g plus h and looks up vertices already met. Edges,
 * estimates and the goal are set first, then Seed puts in the start node, and each step reports
 * whether to continue, has arrived or is exhausted. The open and close tables hold plain pointers
 * to nodes that GraphSearch owns, so they must be emptied before those nodes die.
 */
#include "RouteCalculation/RCBaseAlg.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A node of the toy graph: a vertex reached over an edge of some weight.
class GraphNode : public RCBaseNode
{
public:
    GraphNode(char cVertex, double dWeight) : m_cVertex(cVertex), m_dWeight(dWeight) {}
    char Vertex() const { return m_cVertex; }
    double Weight() const { return m_dWeight; }

private:
    char m_cVertex;
    double m_dWeight;
};

// The step of RCBaseAlg over a small directed graph with weighted edges and
// a per-vertex estimate; the goal is one vertex. Nodes are owned here, keyed
// by vertex once they entered the open table.
class GraphSearch : public RCBaseAlg
{
public:
    // m_vecNodes owns the nodes through unique_ptr; a table that also freed its items would delete
    // them twice.
    GraphSearch() { m_stOpenTable.SetAutoFreeItem(false); }
    // Members of this class die before the base class's tables, so the tables are emptied here
    // while their nodes still exist.
    ~GraphSearch() override { ClearUsedData(); }

    void Edge(char cFrom, char cTo, double dWeight) { m_mapEdges[cFrom].emplace_back(cTo, dWeight); }
    void Estimate(char cVertex, double dEstimate) { m_mapEstimates[cVertex] = dEstimate; }
    void Goal(char cVertex) { m_cGoal = cVertex; }
    // Seeds the open table with the vertex.
    GraphNode* Seed(char cVertex)
    {
        // Weight 0 and no predecessor give the seed g = 0. It is priced before it is handed over
        // as the start node.
        GraphNode* pNode = Make(cVertex, 0.0);
        calcCost(pNode);
        SetStartRCNode(pNode);
        return pNode;
    }
    GraphNode* Held(char cVertex) const
    {
        const auto it = m_mapIndex.find(cVertex);
        return it == m_mapIndex.end() ? nullptr : it->second;
    }
    int OpenSize() const { return m_stOpenTable.GetSize(); }

    // Drops the search state but keeps edges, estimates and goal. Both tables let go of their
    // pointers before m_vecNodes destroys the nodes.
    void ClearUsedData() override
    {
        m_vecCloseTable.clear();
        m_stOpenTable.Free();
        m_vecNodes.clear();
        m_mapIndex.clear();
    }
    bool IsArrivedDest(RCBaseNode* pNode) override { return static_cast<GraphNode*>(pNode)->Vertex() == m_cGoal; }
    void insertOpenNode(RCBaseNode* pNode) override
    {
        pNode->SetInTable(RC_TABLE_OPEN);
        m_stOpenTable.Insert(pNode);
        // The entry stays when the node is closed later, which lets checkOpenAndClose find open
        // and closed nodes alike.
        m_mapIndex[static_cast<GraphNode*>(pNode)->Vertex()] = static_cast<GraphNode*>(pNode);
    }
    // Follows the outgoing edges and makes a fresh candidate for each, even for a vertex already
    // held. The predecessor is set here because CalcPartOptCost reads its g. A vertex without
    // edges adds nothing.
    void getBackwardAdjacentLinks(RCBaseNode* pNode, std::vector<RCBaseNode*>& out) override
    {
        for (const auto& edge : m_mapEdges[static_cast<GraphNode*>(pNode)->Vertex()])
        {
            GraphNode* pNext = Make(edge.first, edge.second);
            pNext->SetForwardRCNode(pNode);
            out.push_back(pNext);
        }
    }
    RCBaseNode* checkOpenAndClose(RCBaseNode* pNode) override { return Held(static_cast<GraphNode*>(pNode)->Vertex()); }
    float CalLocalCostOfNode(const RCBaseNode*, RCBaseNode* pNode) override
    {
        return static_cast<float>(static_cast<GraphNode*>(pNode)->Weight());
    }
    float CalRCLinkLength(RCBaseNode* pNode) override
    {
        pNode->SetLength(static_cast<GraphNode*>(pNode)->Weight());
        return static_cast<float>(pNode->GetLength());
    }
    // g is the edge weight plus the predecessor's g, which must already be set; without a
    // predecessor it is the weight alone. For S-A-B with weights 1 and 1, A gets 1 and B gets 2.
    float CalcPartOptCost(RCBaseNode* pNode) override
    {
        const RCBaseNode* pPrevious = pNode->GetForwardRCNode();
        CalRCLinkLength(pNode);
        const float cost = CalLocalCostOfNode(pPrevious, pNode);
        pNode->SetCost(cost);
        const float g = cost + (pPrevious != nullptr ? static_cast<float>(pPrevious->GetPartOptimalCost()) : 0.0f);
        pNode->SetPartOptimalCost(g);
        return g;
    }
    float CalcPartEstCost(RCBaseNode* pNode) override
    {
        // A vertex without an estimate reads as 0, so its total is then just g.
        const float h = static_cast<float>(m_mapEstimates[static_cast<GraphNode*>(pNode)->Vertex()]);
        pNode->SetPartEstmateCost(h);
        return h;
    }

private:
    GraphNode* Make(char cVertex, double dWeight)
    {
        // Growing the vector moves the unique_ptrs, not the nodes, so pointers handed out earlier
        // stay valid. Candidates that never enter a table also live here until ClearUsedData.
        m_vecNodes.push_back(std::make_unique<GraphNode>(cVertex, dWeight));
        return m_vecNodes.back().get();
    }

    std::map<char, std::vector<std::pair<char, double>>> m_mapEdges;
    std::map<char, double> m_mapEstimates;
    // No test graph has this vertex, so nothing counts as the goal until Goal is called.
    char m_cGoal = '?';
    std::vector<std::unique_ptr<GraphNode>> m_vecNodes;
    std::map<char, GraphNode*> m_mapIndex;
};

TEST(RCBaseAlgTest, AnEmptyOpenTableIsExhaustedWithANullNode)
{
    GraphSearch search;
    GraphNode stale('s', 0.0);
    // Both the current node and the out parameter start non-null, so the test can see that the
    // step resets them.
    search.SetCurRCNode(&stale);
    RCBaseNode* pNode = &stale;
    EXPECT_EQ(search.RCSearch(pNode), RC_STEP_EXHAUSTED);
    EXPECT_EQ(pNode, nullptr);
    EXPECT_EQ(search.GetCurRCNode(), nullptr);
    EXPECT_TRUE(search.GetCloseTable().empty());
}

TEST(RCBaseAlgTest, ASeedThatIsTheGoalArrivesAtTheFirstStep)
{
    GraphSearch search;
    search.Edge('S', 'A', 1.0);
    search.Goal('S');
    GraphNode* pSeed = search.Seed('S');
    RCBaseNode* pNode = nullptr;
    EXPECT_EQ(search.RCSearch(pNode), RC_STEP_ARRIVED);
    EXPECT_EQ(pNode, pSeed);
    EXPECT_EQ(search.GetCurRCNode(), pSeed);
    EXPECT_EQ(pSeed->GetInTable(), RC_TABLE_CLOSE);
    EXPECT_EQ(search.GetCloseTable(), (RCBaseAlg::CloseTable{pSeed}));
    EXPECT_EQ(search.Held('A'), nullptr);  // not expanded
}

TEST(RCBaseAlgTest, AGeneratedGoalArrivesBeforeItReachesTheTop)
{
    GraphSearch search;
    search.Edge('S', 'A', 1.0);
    // A at 1 would leave the open table long before Z at 100, so arriving in the first step shows
    // that the goal is tested on generation.
    search.Edge('S', 'Z', 100.0);
    search.Goal('Z');
    search.Seed('S');
    RCBaseNode* pNode = nullptr;
    EXPECT_EQ(search.RCSearch(pNode), RC_STEP_ARRIVED);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(static_cast<GraphNode*>(pNode)->Vertex(), 'Z');
    EXPECT_EQ(pNode->GetInTable(), RC_TABLE_CLOSE);
    EXPECT_EQ(search.OpenSize(), 1);  // A went in, Z did not
}

TEST(RCBaseAlgTest, ACheaperPathUpdatesAClosedNodeWithoutReopeningIt)
{
    // B is closed over S-B (5) before A, held back by its estimate, finds
    // S-A-B (2).
    GraphSearch search;
    search.Edge('S', 'A', 1.0);
    search.Edge('S', 'B', 5.0);
    search.Edge('A', 'B', 1.0);
    // A totals 1 + 10 = 11 against 5 for B, so B is closed first.
    search.Estimate('A', 10.0);
    search.Goal('Z');
    search.Seed('S');
    RCBaseNode* pNode = nullptr;
    ASSERT_EQ(search.RCSearch(pNode), RC_STEP_CONTINUE);  // S
    ASSERT_EQ(search.RCSearch(pNode), RC_STEP_CONTINUE);  // B
    GraphNode* pB = search.Held('B');
    ASSERT_EQ(pNode, pB);
    EXPECT_EQ(pB->GetAllEstimateCost(), 5.0);
    ASSERT_EQ(search.RCSearch(pNode), RC_STEP_CONTINUE);  // A
    GraphNode* pA = search.Held('A');
    ASSERT_EQ(pNode, pA);

    EXPECT_EQ(search.Held('B'), pB);  // the candidate was not entered
    EXPECT_EQ(pB->GetAllEstimateCost(), 2.0);
    EXPECT_EQ(pB->GetPartOptimalCost(), 2.0);
    EXPECT_EQ(pB->GetForwardRCNode(), pA);
    // The offset depends on the predecessor, so it has to change together with the link to A.
    EXPECT_EQ(pB->GetOffsetLength(), pA->GetOffsetLength() + pA->GetLength());
    EXPECT_EQ(pB->GetInTable(), RC_TABLE_CLOSE);
    EXPECT_EQ(search.OpenSize(), 0);
    EXPECT_EQ(search.GetCloseTable().size(), 3u);
    EXPECT_EQ(search.RCSearch(pNode), RC_STEP_EXHAUSTED);
}

TEST(RCBaseAlgTest, AnOpenNodeTakesOnlyAStrictlyCheaperPath)
{
    // C is open at 4 over S-C; S-A-C costs 4 too (no change), S-B-C 3
    // (taken, and C moves up in the open table).
    GraphSearch search;
    search.Edge('S', 'A', 1.0);
    search.Edge('S', 'B', 2.0);
    search.Edge('S', 'C', 4.0);
    search.Edge('A', 'C', 3.0);
    search.Edge('B', 'C', 1.0);
    // C starts at 4 + 0.5 = 4.5. Through A it is 1 + 3 + 0.5 = 4.5, a tie that keeps S as
    // predecessor; through B it is 2 + 1 + 0.5 = 3.5.
    search.Estimate('C', 0.5);
    search.Goal('Z');
    search.Seed('S');
    RCBaseNode* pNode = nullptr;
    ASSERT_EQ(search.RCSearch(pNode), RC_STEP_CONTINUE);  // S
    GraphNode* pC = search.Held('C');
    ASSERT_EQ(search.RCSearch(pNode), RC_STEP_CONTINUE);  // A
    EXPECT_EQ(pC->GetForwardRCNode(), search.Held('S'));
    EXPECT_EQ(pC->GetAllEstimateCost(), 4.5);
    ASSERT_EQ(search.RCSearch(pNode), RC_STEP_CONTINUE);  // B
    EXPECT_EQ(pC->GetForwardRCNode(), search.Held('B'));
    EXPECT_EQ(pC->GetAllEstimateCost(), 3.5);
    EXPECT_EQ(pC->GetInTable(), RC_TABLE_OPEN);
    ASSERT_EQ(search.RCSearch(pNode), RC_STEP_CONTINUE);
    EXPECT_EQ(pNode, pC);
}

}  // namespace
