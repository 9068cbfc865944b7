// The route search's node index: nodes found by slot wherever the slots lie,
// memory only for the pages set, lookups that make nothing, and a clear that
// empties the slots for the next plan.
#include "RouteCalculation/RCNodeIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "RouteCalculation/RCCrossNode.h"

namespace {

constexpr std::size_t kPageBytes = RCNodeIndex::kPageSlots * sizeof(RCBaseNode*);

struct IndexCase
{
    const char* szWhat;
    std::vector<std::size_t> vecSlots;  // set in this order
    std::size_t nPages;                 // pages the slots lie in
};

const IndexCase kCases[] = {
    {"the first slots", {0, 1, 255, 256}, 2},
    // A graph that has numbered a million links before the plan.
    {"slots of links numbered last", {2000000, 2000001, 1999700, 2000300}, 3},
    {"slots spread down and up", {2000000, 1000000, 3000000, 999999}, 3},
};

TEST(RCNodeIndexTest, FindsEachNodeSetWithPagesOnlyWhereTheSlotsLie)
{
    for (const IndexCase& c : kCases)
    {
        SCOPED_TRACE(c.szWhat);
        RCNodeIndex index;
        std::vector<RCCrossNode> nodes(c.vecSlots.size());
        for (std::size_t i = 0; i < c.vecSlots.size(); ++i)
            index.Set(c.vecSlots[i], &nodes[i]);
        for (std::size_t i = 0; i < c.vecSlots.size(); ++i)
        {
            EXPECT_EQ(index.Find(c.vecSlots[i]), &nodes[i]) << c.vecSlots[i];
            ASSERT_NE(index.Where(c.vecSlots[i]), nullptr);
            EXPECT_EQ(*index.Where(c.vecSlots[i]), &nodes[i]);
        }
        EXPECT_EQ(index.GetPageCount(), c.nPages);
        // The pages set, a table of a pointer a page from the lowest to the
        // highest (grown by doubling) and the list of slots: not a pointer
        // for every slot below the highest.
        const auto pages = std::minmax_element(c.vecSlots.begin(), c.vecSlots.end());
        const std::size_t nSpan = 1 + (*pages.second >> RCNodeIndex::kPageBits) - (*pages.first >> RCNodeIndex::kPageBits);
        EXPECT_LE(index.GetBytes(), c.nPages * kPageBytes + 4 * nSpan * sizeof(void*) + 1024);

        // Lookups anywhere, set or not, make nothing.
        const std::size_t nBytes = index.GetBytes();
        for (std::size_t uiSlot : {c.vecSlots.front() + 2, *pages.second + RCNodeIndex::kPageSlots,
                                   std::size_t(70000000), RCNodeIndex::kNoSlot})
            EXPECT_EQ(index.Find(uiSlot), nullptr) << uiSlot;
        EXPECT_EQ(index.GetBytes(), nBytes);

        // Cleared for the next plan: empty, the pages kept.
        index.Clear();
        for (std::size_t uiSlot : c.vecSlots)
            EXPECT_EQ(index.Find(uiSlot), nullptr) << uiSlot;
        EXPECT_EQ(index.GetPageCount(), c.nPages);
        index.Set(c.vecSlots.front(), &nodes.back());
        EXPECT_EQ(index.Find(c.vecSlots.front()), &nodes.back());
        EXPECT_EQ(index.GetPageCount(), c.nPages);
    }
}

TEST(RCNodeIndexTest, ANodeWithoutSlotIsNotSet)
{
    RCNodeIndex index;
    RCCrossNode node;
    index.Set(RCNodeIndex::kNoSlot, &node);
    EXPECT_EQ(index.Find(RCNodeIndex::kNoSlot), nullptr);
    EXPECT_EQ(index.Where(RCNodeIndex::kNoSlot), nullptr);
    EXPECT_EQ(index.GetPageCount(), 0u);
    index.Clear();
}

}  // namespace
