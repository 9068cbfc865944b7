// The route search's open table under an A*-like load: n nodes in, a
// decrease-key for every other node, then all out. Revise finds a node by
// the slot it keeps; the scan variant forgets the slot first, so Revise
// falls back to the linear search of every slot, for comparison.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "RouteCalculation/RCBaseNode.h"
#include "RouteCalculation/RCHeap.h"

namespace {

void RunOpenTable(benchmark::State& state, bool bScan)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<RCBaseNode>> nodes;
    for (int i = 0; i < n; ++i)
        nodes.push_back(std::make_unique<RCBaseNode>());
    std::mt19937 random(7);
    std::uniform_real_distribution<double> key(0.0, 1e6);
    RCHeap<RCBaseNode*> heap;
    heap.SetAutoFreeItem(false);
    for (auto _ : state)
    {
        for (auto& node : nodes)
        {
            node->SetAllEstimateCost(key(random));
            heap.Insert(node.get());
        }
        for (int i = 0; i < n; i += 2)
        {
            RCBaseNode* pNode = nodes[static_cast<std::size_t>(i)].get();
            pNode->SetAllEstimateCost(pNode->GetAllEstimateCost() * 0.5);
            if (bScan)
                pNode->SetHeapIndex(0);
            heap.Revise(pNode);
        }
        while (heap.GetSize() > 0)
            benchmark::DoNotOptimize(heap.GetMin());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_OpenTableSlotIndex(benchmark::State& state)
{
    RunOpenTable(state, false);
}
void BM_OpenTableLinearScan(benchmark::State& state)
{
    RunOpenTable(state, true);
}

BENCHMARK(BM_OpenTableSlotIndex)->Arg(1000)->Arg(10000);
BENCHMARK(BM_OpenTableLinearScan)->Arg(1000)->Arg(10000);

}  // namespace
