#pragma once

#include "MapEngine/DMMapScene.h"
#include "MapView/KSimuData.h"
#include "RouteCalculation/RCResult.h"

// A route link as a polyline in driving order, and the first and last link
// of a route leg cut where the leg's start and destination project onto it.
//
// A route link's shape is the chain of its geo lines: the scene's links
// under (tile id, link index, k) for k = 0 up to the link's diff id (255:
// not computed, no geo line). A forward link (m_bDir) takes them in
// ascending order, each from its first vertex to its last; a backward link
// in descending order, each from its last vertex to its first. Points are
// degrees; boxes 1/3,686,400 degree; distances centimetres (100 times the
// ellipsoidal metres of CalcSphericalDistance). Absent geo lines are
// skipped. The functions keep no state and take no lock: the caller reads
// its own scene as DMMapScene says.
//
// Each function has a twin over a bare link table (scene.GetLinks()), for
// callers and tests that hold links without a scene.

// Projects the place onto the link's shape (planar, nearest segment, the
// first of equals wins) and merges the box of every geo line it visits into
// record.m_rcBound. foot: the nearest shape point; placeDistance: place to
// foot; partDistance: for SIM_PLACE_START foot to the exit vertex of the
// foot's segment, for SIM_PLACE_END the entry vertex to the foot; ordinal
// and segment: where the foot lies. False when a geo line has fewer than two
// vertices (outputs as far as they got); true with foot untouched, ordinal
// and segment 0 when no geo line is present.
bool Project(const DMMapScene::LinkMap& links, const RCResultLink& routeLink, const CMPoint& place,
             SimPlaceType placeType, CMPoint& foot, double& placeDistance, double& partDistance, short& ordinal,
             short& segment, KSimuData& record);
bool Project(const DMMapScene& scene, const RCResultLink& routeLink, const CMPoint& place, SimPlaceType placeType,
             CMPoint& foot, double& placeDistance, double& partDistance, short& ordinal, short& segment,
             KSimuData& record);

// The whole link: key and diff id into the record, then every geo line's
// vertices in driving order (a geo line of fewer than two vertices ends the
// walk). Appends; expects a fresh record.
void BuildSimuData(const DMMapScene::LinkMap& links, const RCResultLink& routeLink, KSimuData& record);
void BuildSimuData(const DMMapScene& scene, const RCResultLink& routeLink, KSimuData& record);

// From the start place's foot to the link's end. Appends nothing when the
// projection fails.
void CutFirstRouteVector(const DMMapScene::LinkMap& links, const CMPoint& startPoint, const RCResultLink& routeLink,
                         KSimuData& record);
void CutFirstRouteVector(const DMMapScene& scene, const CMPoint& startPoint, const RCResultLink& routeLink,
                         KSimuData& record);

// From the link's start to the destination's foot. Appends nothing when the
// projection fails.
void CutLastRouteVector(const DMMapScene::LinkMap& links, const CMPoint& destinationPoint,
                        const RCResultLink& routeLink, KSimuData& record);
void CutLastRouteVector(const DMMapScene& scene, const CMPoint& destinationPoint, const RCResultLink& routeLink,
                        KSimuData& record);

// From the start's foot to the destination's foot on a one-link leg (to the
// link's end when the destination lies behind the start's geo line).
// Appends nothing when either projection fails.
void CutStartAndEenRouteVector(const DMMapScene::LinkMap& links, const CMPoint& startPoint,
                               const CMPoint& destinationPoint, const RCResultLink& routeLink, KSimuData& record);
void CutStartAndEenRouteVector(const DMMapScene& scene, const CMPoint& startPoint, const CMPoint& destinationPoint,
                               const RCResultLink& routeLink, KSimuData& record);
