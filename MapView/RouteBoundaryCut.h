#pragma once

#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLayer.h"
#include "MapView/KSimuData.h"
#include "RouteCalculation/RCResult.h"

// The boundary lines of the lane links a route link uses (its lane groups
// in route order, RCResultLink::m_vecLaneGroup), collected by lane-link key,
// with the lanes of a leg's first and last lane group cut where the leg's
// start and destination project onto each boundary. Lines are degrees;
// segment s of a line runs from its point s to s + 1.
//
// A lane link is collected only when both its boundary groups hold a line
// (the first line of each is taken); otherwise, unless the lane link is a
// dummy, the missing side is reported on standard error (an empty group
// counts as missing). Lane links the scene lacks are skipped silently.
// Nothing fails as a whole and nothing is locked: the caller reads its own
// scene as DMMapScene says.
//
// Each function has a twin over a bare lane-link table
// (scene.GetLaneLinks()).

// The lane group whose lane link's centre line lies nearest (ellipsoidal
// metres to the projection) to the point; the first group wins a tie. The
// zero key when no lane link of the route link is found.
ME_LANE_SECTION_KEY GetLaneGroup(const MELaneLayer::LaneLinkMap& laneLinks, const CMPoint& point,
                                 const RCResultLink& routeLink);
ME_LANE_SECTION_KEY GetLaneGroup(const DMMapScene& scene, const CMPoint& point, const RCResultLink& routeLink);

// Appends the part of the line beyond (mode 0: the foot, then points s + 1
// to the last, nothing when s is the last point or beyond) or before (mode
// 1: points 0 to s, then the foot) a foot on segment s. Other modes append
// nothing.
void FillBoundary(const CMLine& line, unsigned int s, const CMPoint& foot, CMLine& out, signed char mode);
// Appends the part between two feet: footA, points sA + 1 to sB, footB;
// nothing unless sA + 1 and sB are points of the line.
void FillBoundary(const CMLine& line, unsigned int sA, unsigned int sB, const CMPoint& footA, const CMPoint& footB,
                  CMLine& out);

// Every lane link of every lane group whole.
void BuildSimuBoundary(const MELaneLayer::LaneLinkMap& laneLinks, const RCResultLink& routeLink,
                       HMI_BOUNDARY_MAP& boundaries);
void BuildSimuBoundary(const DMMapScene& scene, const RCResultLink& routeLink, HMI_BOUNDARY_MAP& boundaries);

// From the start's lane group on: that group cut at the start (the part
// beyond the feet), the later groups whole; nothing when the start's group
// is not among the link's groups.
void CutFirstRouteVectorHD(const MELaneLayer::LaneLinkMap& laneLinks, const CMPoint& startPoint,
                           const RCResultLink& routeLink, HMI_BOUNDARY_MAP& boundaries);
void CutFirstRouteVectorHD(const DMMapScene& scene, const CMPoint& startPoint, const RCResultLink& routeLink,
                           HMI_BOUNDARY_MAP& boundaries);

// Up to the destination's lane group: the earlier groups whole, that group
// cut at the destination (the part before the feet); every group whole when
// the destination's group is not among them.
void CutLastRouteVectorHD(const MELaneLayer::LaneLinkMap& laneLinks, const CMPoint& destinationPoint,
                          const RCResultLink& routeLink, HMI_BOUNDARY_MAP& boundaries);
void CutLastRouteVectorHD(const DMMapScene& scene, const CMPoint& destinationPoint, const RCResultLink& routeLink,
                          HMI_BOUNDARY_MAP& boundaries);

// From the start's lane group to the destination's on a one-link leg: one
// group cut between the two feet when both lie in it; else the start's group
// cut at the start, the groups after it whole up to the destination's, cut
// at the destination (to the link's last group when the destination's group
// does not follow).
void CutStartAndEenRouteVectorHD(const MELaneLayer::LaneLinkMap& laneLinks, const CMPoint& startPoint,
                                 const CMPoint& destinationPoint, const RCResultLink& routeLink,
                                 HMI_BOUNDARY_MAP& boundaries);
void CutStartAndEenRouteVectorHD(const DMMapScene& scene, const CMPoint& startPoint, const CMPoint& destinationPoint,
                                 const RCResultLink& routeLink, HMI_BOUNDARY_MAP& boundaries);
