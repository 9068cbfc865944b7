#pragma once

#include <string>

#include "tools/ndsgen/MapPlan.h"
#include "tools/ndsgen/RoadNetwork.h"

namespace ndsgen {

// The roads of the full scenario's rules: the grid network (RoadScenarios.h)
// plus, on level 11, X00 and X20 at the centres of N00 and N20 with the links
// X00X20 standing for N00N10, N10N20 and X20X00 standing for N20N10, N10N00
// (coarse links of two down links beside the grid's four).
RoadNetwork RuleRoadNetwork();

// Writes the routing tiles of RuleRoadNetwork into plan (replacing those of
// the grid network) and gives them attribute maps, each in the tile of its
// features, in this order:
// - code 8 (transition mask 2-4) on intersections: N00 mask 0xFEEE, 07:30 ..
//   09:00 Monday to Friday, motorized vehicles (all inclusive); N20 mask
//   0xFFFF, days 1 and 15 of June to August, trucks (inclusive);
// - code 9 (mask 5) on N11: mask 0xFEFBEFBE, 22:00 .. 06:00 on Saturday and
//   Sunday, buses (inclusive);
// - code 10 (mask 6-8) on N11: mask 0xFFFFFFFFFEFBEFBE, weight 350, tankers
//   (inclusive), taxis and emergency vehicles (not inclusive); on N33: mask
//   0xF0FFFFFFFFFFFFFF, weight 65535, every month, motorized vehicles (both
//   inclusive);
// - code 155 (continued turn restriction) on links: N11N12 over N12N22,
//   N22N23 (external to-links), 16:00 .. 19:00 Monday to Friday, motorized
//   vehicles; N11M11 over M11N11, N11N01 (internal to-links), personal cars
//   (all inclusive);
// - code 154 (backwards) on link N12N11 over N13N12, commercial vehicles
//   (inclusive);
// - maps the reader leaves alone: a VALUES_TO_MANY_FEATURES map of code 8
//   naming N11 and M11, a map of codes 34 (speed limit) and 155 on link
//   N11N21, a map of code 11 (transition mask 9-16) on N22;
// - code 1040 (intermediate down links) on the level-11 links X00X20 (N10M10,
//   M10N10 between its two down links) and X02X42 (N32M32, M32N32 before its
//   fourth).
// Returns 0; -1 with the reason in strError when the network is refused.
int AddFullRules(MapPlan& plan, std::string& strError);

}  // namespace ndsgen
