/*
 * Binds a search node to a lane link, taking the key, end lane node, position and length from it.
 */
#include "RouteCalculation/RCHaNode.h"

#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "RouteCalculation/RCZEVRADataAccess.h"

void RCHaNode::SetCurLaneLink(MELaneLink* pLaneLink)
{
    m_pLaneLink = pLaneLink;
    m_stLaneLinkKey = pLaneLink != nullptr ? pLaneLink->GetKey() : ME_LANE_LINK_KEY();
    if (pLaneLink == nullptr)
        return;
    MELaneNode* pStart = pLaneLink->GetStartNode();
    MELaneNode* pEnd = pLaneLink->GetEndNode();
    if (m_pAccess != nullptr)
        m_pAccess->GetNodesConnectedOneLink(pLaneLink, pStart, pEnd);
    m_pLaneNode = pEnd;
    // Without an end node the earlier position stays, while the length is still replaced.
    if (pEnd != nullptr)
        SetPosition(pEnd->GetPosition());
    SetLength(pLaneLink->GetLength());
}
