#include "RouteCalculation/RCCrossNode.h"

#include "MapEngine/MELink.h"

void RCCrossNode::SetCurLink(MELink* pLink)
{
    m_pCurLink = pLink;
    if (pLink != nullptr)
        m_bRouteLink = pLink->IsRoutLink();
}
