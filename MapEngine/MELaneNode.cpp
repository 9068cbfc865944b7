/*
 * Files lanes at a node without checking for duplicates, and reaches the tile through the layer.
 */
#include "MapEngine/MELaneNode.h"

#include "MapEngine/MELaneLayer.h"

METile* MELaneNode::GetTile() const
{
    return m_pLayer == nullptr ? nullptr : m_pLayer->GetTile();
}

int MELaneNode::InsertLaneLink(MELaneLink* pLink, bool bIn)
{
    if (pLink == nullptr)
        return -1;
    (bIn ? m_vecInLinks : m_vecOutLinks).push_back(pLink);
    return 0;
}
