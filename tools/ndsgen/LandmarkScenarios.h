// The landmarks of the generator's scenarios, by road network.
#pragma once

#include <string>

#include "tools/ndsgen/MapPlan.h"

namespace ndsgen {

// The landmarks of the scenarios, on the road networks of RoadScenarios.h;
// each returns 0, or -1 (with the reason in *pError when given) when its
// road network is refused.

// Lane range masks name the lane groups that the scenario's lane network
// gives the links (LaneScenarios.h: a lane group's id is its position among
// the groups of its tile).

// On the grid network: in the tile of N11 signs (two on N11N21 with a mask
// of its left lane and an overhead sign position, one on N11N12, one at the
// intersection N11), markings (a stop line with a centre line on N11N21 over
// both its lanes; an arrow with an outline on M11N11), a traffic light on
// N11N21 (both lanes), two poles on N11N12 (one with a top), two posts on
// N11N21 over both its lanes (one each side) and a wall on
// N11N10; in the tile of N22 an overhead sign over the two right lanes of
// the motorway link N22N32 and a wall beside it.
int AddGridLandmarks(MapPlan& plan, std::string* pError = nullptr);

// On the demo network, each landmark where its kind stands beside the lanes
// of its link (lanes lie right of their link's line): in the base tile
// (which has rows in every landmark table) around the town junction T11
// signs at the roadside (the left-side one across the road), a stop line
// across the lanes of T01T11 short of the crossing street with an arrow on
// its right lane before it, a crosswalk over T10T11, traffic lights right of
// the lanes of the approaches from the west and the north at their stops
// (each with the lanes of its approach) and street lights right of the lanes
// of T11T01 (with those lanes); in the tile of E1 an overhead sign over the
// lanes of the eastbound motorway link E1E2 and a noise wall right of them.
int AddDemoLandmarks(MapPlan& plan, std::string* pError = nullptr);

}  // namespace ndsgen
