#pragma once

#include "NDSReader/kit/nds/RoadAttributes.h"

// Copies the road class, link type, directions and road flags of a shared
// road attribute set, as the map stores them (flags 0 or 1), into a record
// of ours that has the same setters: the routing tile's fixed road
// attribute sets (NDSRoadFixedAttr) and the display block's map-line
// attribute sets (NDSMaplineAttr).
template <class Record>
void CopySharedRoadAttributes(const nds::common::SharedRoadAttributes& shared, Record& record)
{
    record.SetPriorityRoadClass(shared.priorityRoadClass);
    record.SetLinkType(static_cast<unsigned char>(shared.linkType));
    record.SetTravelDirection(static_cast<unsigned char>(shared.travelDirection));
    record.SetFerry(shared.ferry ? 1 : 0);
    record.SetTunnel(shared.tunnel ? 1 : 0);
    record.SetBridge(shared.bridge ? 1 : 0);
    record.SetToll(static_cast<unsigned char>(shared.toll));
    record.SetControlledAccess(shared.controlledAccess ? 1 : 0);
    record.SetServiceArea(shared.serviceArea ? 1 : 0);
}
