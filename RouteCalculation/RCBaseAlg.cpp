/*
 * Runs one best-first step at a time over nodes whose costs, successors and arrival test come from
 * virtual methods. A step takes the cheapest open node, closes it, then prices each successor and
 * either merges it into a node already held or opens it. The open table, close table and current
 * node are shared by all steps, so a search has to be seeded before the first step, and its nodes
 * must outlive both tables.
 */
#include "RouteCalculation/RCBaseAlg.h"

RCBaseAlg::RCBaseAlg() : m_eSearchDir(RC_SEARCH_FORWARD), m_bInitialized(false), m_pCurNode(nullptr) {}

RCBaseAlg::~RCBaseAlg() = default;

unsigned char RCBaseAlg::RCSearch(RCBaseNode*& node)
{
    node = getOpenBestNode();
    m_pCurNode = node;
    if (node == nullptr)
        return RC_STEP_EXHAUSTED;
    // Closing comes before the arrival test, so the arriving node is in the close table too.
    moveToClosed(node);
    if (IsArrivedDest(node))
        return RC_STEP_ARRIVED;

    std::vector<RCBaseNode*>& candidates = m_vecCandidates;
    candidates.clear();
    getBackwardAdjacentLinks(node, candidates);
    for (RCBaseNode* pCandidate : candidates)
    {
        calcCost(pCandidate);
        RCBaseNode* pExisting = checkOpenAndClose(pCandidate);
        // The comparison is strict: a held node at 120 takes over a candidate at 115, but keeps
        // its costs against another 120.
        if (pExisting != nullptr &&
            (pExisting->GetInTable() == RC_TABLE_OPEN || pExisting->GetInTable() == RC_TABLE_CLOSE))
        {
            // A closed node takes a cheaper path in place; it is not
            // expanded again.
            if (pExisting->GetAllEstimateCost() > pCandidate->GetAllEstimateCost())
                adjustNodeCostAndForword(pExisting, pCandidate);
            if (IsArrivedDest(pExisting))
            {
                pExisting->SetForwardRCNode(pCandidate->GetForwardRCNode());
                node = pExisting;
                m_pCurNode = pExisting;
                moveToClosed(pExisting);
                return RC_STEP_ARRIVED;
            }
            continue;
        }
        // Arrival on a new candidate ends the step at once; the candidates after it are neither
        // priced nor opened.
        if (IsArrivedDest(pCandidate))
        {
            node = pCandidate;
            m_pCurNode = pCandidate;
            moveToClosed(pCandidate);
            return RC_STEP_ARRIVED;
        }
        insertOpenNode(pCandidate);
    }
    return RC_STEP_CONTINUE;
}

void RCBaseAlg::SetSearchDirection(RCSearchDir eDir)
{
    m_eSearchDir = eDir;
}

void RCBaseAlg::SetCurRCNode(RCBaseNode* pNode)
{
    m_pCurNode = pNode;
}

RCBaseNode* RCBaseAlg::GetCurRCNode() const
{
    return m_pCurNode;
}

const RCBaseAlg::CloseTable& RCBaseAlg::GetCloseTable() const
{
    return m_vecCloseTable;
}

void RCBaseAlg::SetStartRCNode(RCBaseNode* pNode)
{
    m_pCurNode = pNode;
    insertOpenNode(pNode);
}

void RCBaseAlg::calcCost(RCBaseNode* pNode)
{
    CalcPartEstCost(pNode);
    CalcPartOptCost(pNode);
    // Comes last because the base version adds up the two parts set just before.
    CalcAllEstCost(pNode);
}

double RCBaseAlg::TransferCostByRCCond(const RCBaseNode*, double dValue)
{
    return dValue;
}

float RCBaseAlg::CalcAllEstCost(RCBaseNode* pNode)
{
    const float f = static_cast<float>(pNode->GetPartEstmateCost() + pNode->GetPartOptimalCost());
    pNode->SetAllEstimateCost(f);
    return f;
}

RCBaseNode* RCBaseAlg::getOpenBestNode()
{
    if (m_stOpenTable.GetSize() == 0)
        return nullptr;
    return m_stOpenTable.GetMin();
}

void RCBaseAlg::adjustNodeCostAndForword(RCBaseNode* pTarget, const RCBaseNode* pSource)
{
    pTarget->SetPartEstmateCost(pSource->GetPartEstmateCost());
    pTarget->SetPartOptimalCost(pSource->GetPartOptimalCost());
    pTarget->SetAllEstimateCost(pSource->GetAllEstimateCost());
    RCBaseNode* pForward = pSource->GetForwardRCNode();
    pTarget->SetForwardRCNode(pForward);
    // With a forward node at offset 300 and length 50 the target starts at 350; without one it
    // starts at 0.
    pTarget->SetOffsetLength(pForward != nullptr ? pForward->GetOffsetLength() + pForward->GetLength() : 0.0);
    // The key has just changed, so the heap order must be restored; a closed node has no place
    // there.
    if (pTarget->GetInTable() == RC_TABLE_OPEN)
        m_stOpenTable.Revise(pTarget);
}

void RCBaseAlg::moveToClosed(RCBaseNode* pNode)
{
    pNode->SetInTable(RC_TABLE_CLOSE);
    m_vecCloseTable.push_back(pNode);
}

void RCBaseAlg::FreeNodes(std::vector<RCBaseNode*>& vecNodes)
{
    // Both tables hold plain pointers to these nodes, so they are emptied before the nodes are
    // deleted.
    m_vecCloseTable.clear();
    m_stOpenTable.Free();
    for (RCBaseNode* pNode : vecNodes)
        delete pNode;
    vecNodes.clear();
    m_pCurNode = nullptr;
}
