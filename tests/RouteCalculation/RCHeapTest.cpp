#include "RouteCalculation/RCHeap.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "RouteCalculation/RCBaseNode.h"

namespace {

// A node known by a name, with its key set.
class KeyNode : public RCBaseNode
{
public:
    KeyNode(char cName, double dKey) : m_cName(cName) { SetAllEstimateCost(dKey); }
    char Name() const { return m_cName; }

private:
    char m_cName;
};

// Nodes the test owns; the heap only points at them.
class RCHeapTest : public ::testing::Test
{
protected:
    RCHeapTest() { m_heap.SetAutoFreeItem(false); }

    KeyNode* Make(char cName, double dKey)
    {
        m_vecNodes.push_back(std::make_unique<KeyNode>(cName, dKey));
        return m_vecNodes.back().get();
    }
    KeyNode* Add(char cName, double dKey)
    {
        KeyNode* pNode = Make(cName, dKey);
        m_heap.Insert(pNode);
        return pNode;
    }
    // The names in the order GetMin gives them, until the heap is empty.
    std::string Drain()
    {
        std::string names;
        while (m_heap.GetSize() > 0)
            names += static_cast<KeyNode*>(m_heap.GetMin())->Name();
        return names;
    }

    std::vector<std::unique_ptr<KeyNode>> m_vecNodes;
    RCHeap<RCBaseNode*> m_heap;
};

TEST_F(RCHeapTest, The2500thInsertDoublesTheCapacityAndFreeShrinksItBack)
{
    EXPECT_EQ(m_heap.GetCapacity(), 2500u);
    for (int i = 0; i < 2499; ++i)
        Add('n', 2499 - i);
    EXPECT_EQ(m_heap.GetCapacity(), 2500u);
    Add('n', -1.0);
    EXPECT_EQ(m_heap.GetCapacity(), 5000u);
    EXPECT_EQ(m_heap.GetSize(), 2500);
    EXPECT_EQ(m_heap.GetMin()->GetAllEstimateCost(), -1.0);

    m_heap.Free();
    EXPECT_EQ(m_heap.GetCapacity(), 2500u);
    EXPECT_EQ(m_heap.GetSize(), 0);
    EXPECT_EQ(m_heap.GetMin(), nullptr);
    // The nodes are the test's (auto-free off): still alive and usable.
    Add('a', 1.0);
    m_heap.Insert(m_vecNodes.front().get());
    EXPECT_EQ(Drain(), "an");
}

TEST(RCHeapAutoFree, FreeDeletesTheNodesItStillHolds)
{
    // Leak detection catches a node Free leaves alive.
    RCHeap<RCBaseNode*> heap;
    for (int i = 0; i < 3000; ++i)
        heap.Insert(new KeyNode('x', i % 7));
    delete heap.GetMin();  // the caller owns what it takes
    heap.Free();
    EXPECT_EQ(heap.GetSize(), 0);
    EXPECT_EQ(heap.GetCapacity(), 2500u);
}

TEST_F(RCHeapTest, RandomKeysAndDecreasesComeOutSorted)
{
    std::mt19937 random(25);
    std::uniform_real_distribution<double> key(0.0, 1e6);
    std::vector<KeyNode*> nodes;
    for (int i = 0; i < 10000; ++i)
        nodes.push_back(Add('r', key(random)));
    // A third of them get a smaller key while in the heap.
    for (std::size_t i = 0; i < nodes.size(); i += 3)
    {
        nodes[i]->SetAllEstimateCost(nodes[i]->GetAllEstimateCost() * 0.25);
        m_heap.Revise(nodes[i]);
    }
    double previous = -1.0;
    int count = 0;
    while (m_heap.GetSize() > 0)
    {
        const double current = m_heap.GetMin()->GetAllEstimateCost();
        ASSERT_LE(previous, current) << "at " << count;
        previous = current;
        ++count;
    }
    EXPECT_EQ(count, 10000);
}

TEST_F(RCHeapTest, TiesKeepTheNodeAboveAndPreferTheLeftChild)
{
    // An equal key inserted later stays below its parent.
    Add('p', 3.0);
    Add('c', 3.0);
    EXPECT_EQ(Drain(), "pc");

    // A node revised down to its parent's key does not rise over it.
    Add('p', 3.0);
    KeyNode* pChild = Add('c', 7.0);
    pChild->SetAllEstimateCost(3.0);
    m_heap.Revise(pChild);
    EXPECT_EQ(Drain(), "pc");

    // Slots: r at 1, a at 2 (left), b at 3 (right), x at 4. a reaches b's
    // key only later; when the root goes, the left child a still rises
    // first.
    Add('r', 0.0);
    KeyNode* pLeft = Add('a', 8.0);
    Add('b', 5.0);
    Add('x', 9.0);
    pLeft->SetAllEstimateCost(5.0);
    m_heap.Revise(pLeft);
    EXPECT_EQ(Drain(), "rabx");
}

TEST_F(RCHeapTest, ReviseOfANodeNotHeldChangesNothing)
{
    Add('a', 2.0);
    Add('b', 4.0);
    KeyNode* pOutside = Make('z', 0.0);
    m_heap.Revise(pOutside);
    EXPECT_EQ(m_heap.GetSize(), 2);
    EXPECT_EQ(Drain(), "ab");
}

}  // namespace
