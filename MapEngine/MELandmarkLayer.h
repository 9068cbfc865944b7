#pragma once

#include <map>
#include <vector>

#include "MapEngine/MEMapContent.h"
#include "MapEngine/MEMapLayer.h"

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
    // group, its lane link at each position CoveredLanes gives); each lane
    // link hands the landmark on to its road link, which lists it once
    // (MELink::InsertAttributeElement). Nothing without a mask, without such
    // a lane section or past the section's last lane link. 0.
    int AttachToLaneLinks(DMAttribute* pLandmark, const NDSLaneRangeMask* pMask);
    // The highest lane-link index a section can be asked for.
    static constexpr unsigned int MAX_LANE_INDEX = 0xFF;
    // The positions (lane-link indexes, from 0) of the mask's ranges of type
    // COMPLETE_RANGE, in order. Positions past MAX_LANE_INDEX do not fit a
    // lane index: they are left out (logged), never wrapped onto a low lane.
    static std::vector<unsigned char> CoveredLanes(const NDSLaneRangeMask& mask);

private:
    MELandmarkLayer(const MELandmarkLayer&) = delete;
    MELandmarkLayer& operator=(const MELandmarkLayer&) = delete;

    // Converts every record of the store and attaches it (to its road link
    // only when bOnRoadLink, on a map without lane data).
    template <class Key, class Record>
    int TransformKind(const std::map<Key, Record*>& records, bool bOnRoadLink);
    // The one place where the lane model takes a landmark: inserts it into
    // lane link ucLane of the section. The lane model (lane sections and
    // lane links) is not built yet, so there is no lane link to insert into:
    // does nothing. The lane model completes it with the section's
    // GetLaneLink(ucLane) and, when that is not null, the lane link's
    // InsertAttributeElement (which hands the landmark on to the road link).
    // 0.
    int InsertIntoLaneLink(MELaneSection* pSection, unsigned char ucLane, DMAttribute* pLandmark);
};
