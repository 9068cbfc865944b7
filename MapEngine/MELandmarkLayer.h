#pragma once

#include <map>
#include <vector>

#include "MapEngine/MEMapLayer.h"
#include "MapModel/DMFlatMap.h"
#include "MapModel/MEMapContent.h"

class DMAttribute;
class MELaneSection;
class NDSLaneRangeMask;

// The layer of a map tile that converts the tile's landmarks (signs,
// markings, traffic lights, poles, walls of its parsed NDS tile) to degrees,
// in place, and hangs them onto the road model: on a map with lane data onto
// the lane links their lane range masks cover, otherwise signs and markings
// onto the road link they refer to (traffic lights, poles and walls then
// stay reachable through the tile's stores only). A landmark is attached
// only within its own tile; its direction is not consulted. The records stay
// owned by the NDS tile; links and lane links only list them. Keeps no state
// between calls; no lock of its own.
class MELandmarkLayer : public MEMapLayer
{
public:
    explicit MELandmarkLayer(METile* pTile) : MEMapLayer(pTile) {}

    // TransformSign, TransformMarking, TransformTrafficLight, TransformPole,
    // TransformWall, in this order; the application is not used. Runs once
    // per tile (the tile's transform gate): the conversion works on the
    // records in place. 0.
    int Transform(MAP_APPLICATION app);
    // One kind, its records in key order. 0 (also without an NDS tile).
    int TransformSign(MAP_APPLICATION app);
    int TransformMarking(MAP_APPLICATION app);
    int TransformTrafficLight(MAP_APPLICATION app);
    int TransformPole(MAP_APPLICATION app);
    int TransformWall(MAP_APPLICATION app);

    // The lane-level path: attaches the landmark to the lane links of this
    // tile that its mask covers whole (the lane section of the mask's lane
    // group, its lane link at each position MELaneLayer::CoveredLanes
    // gives); each lane link hands the landmark on to its road link, which
    // lists it once (MELink::InsertAttributeElement). Nothing without a mask, without such
    // a lane section or past the section's last lane link. 0.
    int AttachToLaneLinks(DMAttribute* pLandmark, const NDSLaneRangeMask* pMask);

private:
    MELandmarkLayer(const MELandmarkLayer&) = delete;
    MELandmarkLayer& operator=(const MELandmarkLayer&) = delete;

    // Converts every record of the store and attaches it (to its road link
    // only when bOnRoadLink, on a map without lane data).
    template <class Key, class Record>
    int TransformKind(const DMFlatMap<Key, Record*>& records, bool bOnRoadLink);
    // The one place where the lane model takes a landmark: inserts it into
    // lane link ucLane of the section, when there is one (the lane link
    // hands it on to its road link). 0.
    int InsertIntoLaneLink(MELaneSection* pSection, unsigned char ucLane, DMAttribute* pLandmark);
};
