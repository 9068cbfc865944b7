#include "MapEngine/MERoutingGeoLayer.h"

#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"

MERoutingGeoLayer::MERoutingGeoLayer(METile* pTile) : MEMapLayer(pTile) {}

MERoutingGeoLayer::~MERoutingGeoLayer()
{
    m_stLinks.Free();
    m_stNodes.Free();
}

int MERoutingGeoLayer::InsertLink(MELink* pLink)
{
    if (pLink == nullptr)
        return -1;
    return m_stLinks.Insert(pLink->GetKey(), pLink);
}

int MERoutingGeoLayer::InsertNode(MENode* pNode)
{
    if (pNode == nullptr)
        return -1;
    return m_stNodes.Insert(pNode->GetKey(), pNode);
}

// The tile's geo lines are not read into shapes yet.
int MERoutingGeoLayer::TransformShape()
{
    return 0;
}

int MERoutingGeoLayer::TransAdasAttr()
{
    TransformCurvature();
    TransformSlope();
    TransformLaneWidth();
    return 0;
}

int MERoutingGeoLayer::TransformCurvature()
{
    return GetTileImpl() == nullptr ? -1 : 0;
}

int MERoutingGeoLayer::TransformSlope()
{
    return GetTileImpl() == nullptr ? -1 : 0;
}

int MERoutingGeoLayer::TransformLaneWidth()
{
    return GetTileImpl() == nullptr ? -1 : 0;
}

int MERoutingGeoLayer::TransGuideAttr()
{
    return 0;
}
