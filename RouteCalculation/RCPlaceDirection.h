#pragma once

// Internal to the route service: which way a matched place is driven on a map
// with lanes. The one-shot match gives a place the direction of the lane
// nearest to its point; on a two-way link's line, or where a street is stored
// as two links on one line (one per direction), that is one direction picked
// by key order, not the way the vehicle drives or arrives.

#include <vector>

#include "RouteCalculation/RCResult.h"

// A place matched on a map with lanes onto a link that has lanes the way the
// match drives it, but without one of them (the piece of a link kept in the
// neighbouring tile carries no lanes of its own), takes the lane of that way
// whose centre line passes nearest to its point. A place on a link without
// lanes that way loses a lane it carries (the matcher keeps the lanes behind
// the vehicle there). A place on a link not found stays as matched.
void KeepLaneOfMatchedWay(RCPlace& place);

// A leg whose start has no lane (its link has none the way it is driven)
// meets lanes where the route first drives a link with lanes its way: the
// place becomes that point of the leg, where the route enters the link, on
// the link's way and with its nearest lane there. False, the place
// unchanged, when no later link of the leg has lanes its way or the map has
// no lanes.
bool EnterFirstLanes(const RCResult& leg, RCPlace& place);

// A start place with a heading (degrees clockwise from north, up to 360) on a
// map with lanes is driven the way its heading points: when the match
// contradicts the heading, the place takes the nearest lane within 20 m whose
// centre line runs within 90 degrees of the heading, on the links around it,
// with that lane's road link and direction and the point and segment on that
// link. Without such a lane, without a heading, or on a map without lanes the
// place stays as matched.
void KeepStartHeadingDirection(RCPlace& place);

// The ways of arriving at a matched place on a map with lanes: the place as
// matched first; then the same place on its link the other way, when the link
// is open that way; then on each other link that joins the two nodes of its
// link (the other direction's link of a street stored as two links) and runs
// within 20 m of the place's point, in each direction the link is open in.
// A candidate other than the match needs lanes its way unless its link has no
// lanes at all. Each candidate carries the piece (ordinal), segment and
// matched point nearest to the place's point on its link and the nearest
// lane of its direction (none on a link without lanes there). Only the match
// on a map without lanes or when the place's link is not loaded.
std::vector<RCPlace> ArrivalCandidates(const RCPlace& place);

// A place given with a heading (degrees clockwise from north, up to 360) on a
// map with lanes arrives the way its heading points: the first of its arrival
// candidates whose direction at the place lies within 90 degrees of the
// heading (the match when it does). Unchanged when none does.
void KeepArrivalHeadingDirection(RCPlace& place, float fHeading);
