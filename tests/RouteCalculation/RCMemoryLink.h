#pragma once

#include "MapEngine/MELink.h"
#include "RouteCalculation/RCCrossNode.h"

// A two-way link held in memory (tile 9) with the search node that travels
// it along its digitisation, its far end at 116.3 E, 39.9 N: for the cost
// rules of the link searches without a map.
struct MemoryLink
{
    MemoryLink(unsigned short usIndex, float fLength, float fStartAngle, float fEndAngle, unsigned char ucSpeed = 50)
    {
        link.SetKey(GeoLineKey(9, usIndex, 0));
        link.SetLength(fLength);
        link.SetStartAngle(fStartAngle);
        link.SetEndAngle(fEndAngle);
        link.SetAverageSpeed(ucSpeed);
        link.SetTravelDirection(3);
        node.SetCurLink(&link);
        node.SetCurLinkID(RC_LINK_KEY(link.GetKey(), true));
        node.SetRCDir(true);
        node.SetPosition(CMPoint(116.3, 39.9));
    }
    MELink link;
    RCCrossNode node;
};
