#include "RouteCalculation/RCPlaceDirection.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "Common/CMGeoCalc.h"
#include "Common/CMRect.h"
#include "Common/CMTile.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "RouteCalculation/RCZEVRADataAccess.h"

namespace
{
// Every search starts on this NDS level.
constexpr unsigned char kBaseLevel = 13;
// A heading nearer than this (degrees) to a direction drives that way: the
// reverse of a two-way link's segment, or a lane's centre line.
constexpr float kHeadingAngle = 90.0f;
// Lanes nearer than this (metres) to a place can be matched.
constexpr double kLaneMetres = 20.0;
// Half side (degrees) of the box whose links offer lanes to a start place
// and pieces of links to any place; wider than kLaneMetres up to 60 degrees
// of latitude.
constexpr double kLaneBoxHalfSide = 0.0004;

// The foot of a point on a line's nearest segment.
struct LineFoot
{
    int iSegment = -1;
    CMPoint foot;
    double dDis = 0;
};

// Nearest segment of the line to the point; with bHeading only segments
// running within kHeadingAngle of fHeading count (iSegment -1: none).
LineFoot NearestFoot(const CMLine& line, const CMPoint& point, bool bHeading, float fHeading)
{
    LineFoot best;
    for (int i = 0; i + 1 < line.getNumPoints(); ++i)
    {
        const CMPoint a(line.getX(i), line.getY(i), line.getZ(i));
        const CMPoint b(line.getX(i + 1), line.getY(i + 1), line.getZ(i + 1));
        if (bHeading && CalcAngleDiff(static_cast<float>(ToNDSAngle(CalcAngle(a, b))), fHeading) > kHeadingAngle)
            continue;
        CMPoint foot;
        double dPlanar = 0;
        ProjectPoint2Line(point, a, b, foot, dPlanar);
        const double d = CalcSphericalDistance(point, foot);
        if (best.iSegment < 0 || d < best.dDis)
        {
            best.iSegment = i;
            best.foot = foot;
            best.dDis = d;
        }
    }
    return best;
}

// The lane of the links, of either direction, whose centre line runs within
// kHeadingAngle of the heading and passes nearest to the point, within
// kLaneMetres; null when there is none.
const MELaneLink* NearestLaneOfHeading(const std::map<GeoLineKey, MELink*>& links, const CMPoint& point,
                                       float fHeading)
{
    const MELaneLink* pBest = nullptr;
    double dBest = kLaneMetres;
    for (const auto& entry : links)
    {
        if (entry.second == nullptr)
            continue;
        for (const std::vector<MELaneSection*>* pSections :
             {&entry.second->GetPositiveLaneSections(), &entry.second->GetOppositeLaneSections()})
        {
            for (const MELaneSection* pSection : *pSections)
            {
                if (pSection == nullptr)
                    continue;
                for (const MELaneLink* pLane : pSection->GetLaneLinks())
                {
                    if (pLane == nullptr)
                        continue;
                    const LineFoot foot = NearestFoot(pLane->GetCenterLine(), point, true, fHeading);
                    if (foot.iSegment >= 0 && foot.dDis < dBest)
                    {
                        dBest = foot.dDis;
                        pBest = pLane;
                    }
                }
            }
        }
    }
    return pBest;
}

// Two nodes nearer than this (metres) are one junction (a junction on a tile
// edge is a node in each tile).
constexpr double kSameNodeMetres = 1.0;

// Whether the searches may drive the link that way (true: along its
// digitisation): along unless it is open against it only, against only
// when it is open that way.
bool IsOpenIn(const MELink& link, bool bDir)
{
    const int iTravel = link.GetTravelDirection();
    if (iTravel == TRAVEL_NONE)
        return false;
    return bDir ? iTravel != TRAVEL_AGAINST : (iTravel == TRAVEL_BOTH || iTravel == TRAVEL_AGAINST);
}

// The lanes of the link that run its way bDir.
std::vector<const MELaneLink*> LanesOf(const MELink& link, bool bDir)
{
    std::vector<const MELaneLink*> lanes;
    for (const std::vector<MELaneSection*>* pSections : {&link.GetPositiveLaneSections(), &link.GetOppositeLaneSections()})
    {
        for (const MELaneSection* pSection : *pSections)
        {
            if (pSection == nullptr || pSection->GetPositiveLinkDirection() != bDir)
                continue;
            for (const MELaneLink* pLane : pSection->GetLaneLinks())
            {
                if (pLane != nullptr)
                    lanes.push_back(pLane);
            }
        }
    }
    return lanes;
}

bool HasLanes(const MELink& link)
{
    return !link.GetPositiveLaneSections().empty() || !link.GetOppositeLaneSections().empty();
}

bool SameNode(const MENode* pA, const MENode* pB)
{
    if (pA == pB)
        return pA != nullptr;
    if (pA == nullptr || pB == nullptr)
        return false;
    const double d = pA->GetPosition()->Distance(*pB->GetPosition());
    return d >= 0.0 && d < kSameNodeMetres;
}

// The lane of the link's way bDir whose centre line passes nearest to the
// point; null when the link has no lane that way.
const MELaneLink* NearestLaneOfWay(const MELink& link, bool bDir, const CMPoint& point)
{
    const MELaneLink* pBest = nullptr;
    double dBest = 0;
    for (const MELaneLink* pLane : LanesOf(link, bDir))
    {
        const LineFoot foot = NearestFoot(pLane->GetCenterLine(), point, false, 0.0f);
        if (foot.iSegment >= 0 && (pBest == nullptr || foot.dDis < dBest))
        {
            dBest = foot.dDis;
            pBest = pLane;
        }
    }
    return pBest;
}

// The place moved onto the link, driven its way bDir, at the foot on the
// link's piece usOrdinal: the key, segment and matched point, and the lane of
// that way whose centre line passes nearest to the place's point (none when
// the link has no lane that way).
RCPlace PlaceOnLink(const RCPlace& place, const MELink& link, bool bDir, const LineFoot& foot,
                    unsigned short usOrdinal)
{
    RCPlace moved = place;
    GeoLineKey key = link.GetKey();
    key.m_usOrdinal = usOrdinal;
    moved.m_stLinkKey = RC_LINK_KEY(key, bDir);
    moved.m_iSegment = foot.iSegment;
    moved.m_stMatchedPoint = foot.foot;
    const MELaneLink* pLane = NearestLaneOfWay(link, bDir, place.m_stPoint);
    moved.m_stLaneLinkKey = pLane != nullptr ? pLane->GetKey() : ME_LANE_LINK_KEY();
    return moved;
}

// Degrees clockwise from north of the line's segment i; -1 without it.
float SegmentAngle(const CMLine& line, int i)
{
    if (i < 0 || i + 1 >= line.getNumPoints())
        return -1.0f;
    const CMPoint a(line.getX(i), line.getY(i));
    const CMPoint b(line.getX(i + 1), line.getY(i + 1));
    return static_cast<float>(ToNDSAngle(CalcAngle(a, b)));
}

// A place's foot on a link: the nearest of the link's own shape and of the
// pieces of the same link around the place (a link kept in the neighbouring
// tile has its shape there in pieces), with the piece's ordinal and the
// direction of its segment along the digitisation.
struct LinkFoot
{
    LineFoot foot;
    unsigned short usOrdinal = 0;
    float fAlong = -1.0f;
};

LinkFoot FootOnLink(const MELink& link, const std::map<GeoLineKey, MELink*>& pieces, const CMPoint& point)
{
    LinkFoot best;
    const auto consider = [&](const MELink& piece) {
        const CMLine& shape = *piece.GetShapePoints();
        const LineFoot foot = NearestFoot(shape, point, false, 0.0f);
        if (foot.iSegment < 0 || (best.foot.iSegment >= 0 && !(foot.dDis < best.foot.dDis)))
            return;
        best.foot = foot;
        best.usOrdinal = piece.GetKey().m_usOrdinal;
        best.fAlong = SegmentAngle(shape, foot.iSegment);
    };
    consider(link);
    const GeoLineKey key = link.GetKey();
    for (const auto& entry : pieces)
    {
        if (entry.second != nullptr && entry.first.m_iTileId == key.m_iTileId && entry.first.m_usIndex == key.m_usIndex)
            consider(*entry.second);
    }
    return best;
}

// One way of arriving at a place, with its direction of travel there
// (degrees clockwise from north; -1 unknown).
struct Arrival
{
    RCPlace place;
    float fAngle = -1.0f;
};

float Reverse(float fAngle)
{
    return fAngle < 0.0f ? fAngle : std::fmod(fAngle + 180.0f, 360.0f);
}

std::vector<Arrival> Arrivals(const RCPlace& place)
{
    std::vector<Arrival> arrivals = {Arrival{place, -1.0f}};
    if (!DM_IsContainsHAD())
        return arrivals;
    RCZEVRADataAccess access(kBaseLevel);
    access.LoadMapByTile(CMTile(place.m_stLinkKey.m_stKey.m_iTileId));
    const MELink* pMatched = access.GetLinkByKey(place.m_stLinkKey);
    if (pMatched == nullptr)
        return arrivals;
    // The pieces of links around the place, in the tile that holds its point.
    RCZEVRADataAccess around(kBaseLevel);
    around.LoadMapAroundPt(place.m_stPoint);
    std::map<GeoLineKey, MELink*> pieces;
    if (around.GetLinksInBox(CMRect(place.m_stPoint, kLaneBoxHalfSide), pieces) != 0)
        pieces.clear();

    const bool bDir = place.m_stLinkKey.m_bDir;
    const float fMatchedAlong = FootOnLink(*pMatched, pieces, place.m_stPoint).fAlong;
    arrivals.front().fAngle = bDir ? fMatchedAlong : Reverse(fMatchedAlong);

    RC_LINK_KEY matchedKey = place.m_stLinkKey;
    matchedKey.m_stKey.m_usOrdinal = 0;
    std::set<RC_LINK_KEY> offered = {matchedKey};
    const auto offer = [&](const MELink& link, bool bWay, const LineFoot& foot, unsigned short usOrdinal,
                           float fAlong) {
        GeoLineKey key = link.GetKey();
        key.m_usOrdinal = 0;
        if (!IsOpenIn(link, bWay) || (HasLanes(link) && LanesOf(link, bWay).empty()) ||
            !offered.insert(RC_LINK_KEY(key, bWay)).second)
            return;
        arrivals.push_back(Arrival{PlaceOnLink(place, link, bWay, foot, usOrdinal), bWay ? fAlong : Reverse(fAlong)});
    };

    // The matched link the other way, at the matched point.
    LineFoot matched;
    matched.iSegment = place.m_iSegment;
    matched.foot = place.m_stMatchedPoint;
    offer(*pMatched, !bDir, matched, place.m_stLinkKey.m_stKey.m_usOrdinal, fMatchedAlong);

    // The other links between the matched link's two nodes, along the place.
    MENode* pStart = nullptr;
    MENode* pEnd = nullptr;
    if (!access.GetConnectNodesOfLink(pMatched, pStart, pEnd))
        return arrivals;
    // Both nodes: a link kept in the neighbouring tile (its start node on
    // the tile's edge) may be listed at one of them only.
    std::map<GeoLineKey, MELink*> links;  // in key order, whatever their addresses
    for (const MENode* pNode : {pStart, pEnd})
    {
        std::set<MELink*> ins;
        std::set<MELink*> outs;
        access.GetConnectLinksOfNode(pNode, ins, outs);
        for (const std::set<MELink*>* pSet : {&ins, &outs})
        {
            for (MELink* pLink : *pSet)
            {
                if (pLink != nullptr && pLink != pMatched)
                    links.emplace(pLink->GetKey(), pLink);
            }
        }
    }
    for (const auto& entry : links)
    {
        const MELink& link = *entry.second;
        MENode* pLinkStart = nullptr;
        MENode* pLinkEnd = nullptr;
        if (!access.GetConnectNodesOfLink(&link, pLinkStart, pLinkEnd))
            continue;
        const bool bReversed = SameNode(pLinkStart, pEnd) && SameNode(pLinkEnd, pStart);
        if (!bReversed && !(SameNode(pLinkStart, pStart) && SameNode(pLinkEnd, pEnd)))
            continue;
        const LinkFoot foot = FootOnLink(link, pieces, place.m_stPoint);
        if (foot.foot.iSegment < 0 || foot.foot.dDis > kLaneMetres)
            continue;
        // The link's way opposite to the match's, then the same way.
        const bool bSameWay = bReversed ? !bDir : bDir;
        offer(link, !bSameWay, foot.foot, foot.usOrdinal, foot.fAlong);
        offer(link, bSameWay, foot.foot, foot.usOrdinal, foot.fAlong);
    }
    return arrivals;
}
}  // namespace

void KeepLaneOfMatchedWay(RCPlace& place)
{
    if (!DM_IsContainsHAD())
        return;
    RCZEVRADataAccess access(kBaseLevel);
    access.LoadMapByTile(CMTile(place.m_stLinkKey.m_stKey.m_iTileId));
    const MELink* pLink = access.GetLinkByKey(place.m_stLinkKey);
    if (pLink == nullptr)
        return;
    for (const MELaneLink* pLane : LanesOf(*pLink, place.m_stLinkKey.m_bDir))
    {
        if (pLane->GetKey() == place.m_stLaneLinkKey)
            return;
    }
    // A lane of another link (the matcher keeps the lanes behind the vehicle
    // on a link without lanes) is dropped: the vehicle has left it, and the
    // lanes start where the route first meets some.
    const MELaneLink* pBest = NearestLaneOfWay(*pLink, place.m_stLinkKey.m_bDir, place.m_stPoint);
    place.m_stLaneLinkKey = pBest != nullptr ? pBest->GetKey() : ME_LANE_LINK_KEY();
}

bool EnterFirstLanes(const RCResult& leg, RCPlace& place)
{
    if (!DM_IsContainsHAD())
        return false;
    for (size_t i = 1; i < leg.m_vecLink.size(); ++i)
    {
        const RCResultLink* pRoute = leg.m_vecLink[i];
        if (pRoute == nullptr)
            continue;
        RCZEVRADataAccess access(kBaseLevel);
        access.LoadMapByTile(CMTile(pRoute->m_stKey.m_stKey.m_iTileId));
        const MELink* pLink = access.GetLinkByKey(pRoute->m_stKey);
        if (pLink == nullptr)
            continue;
        RCPlace entry = place;
        entry.m_stPoint = pRoute->m_stHead;
        const LineFoot onLink = NearestFoot(*pLink->GetShapePoints(), entry.m_stPoint, false, 0.0f);
        RCPlace moved = PlaceOnLink(entry, *pLink, pRoute->m_stKey.m_bDir, onLink,
                                    pRoute->m_stKey.m_stKey.m_usOrdinal);
        if (!moved.m_stLaneLinkKey.IsInit())
            continue;
        moved.m_iSegment = std::max(0, moved.m_iSegment);
        moved.m_setLaneLinkKeys.clear();
        moved.m_setLinkKeys.clear();
        place = moved;
        return true;
    }
    return false;
}

void KeepStartHeadingDirection(RCPlace& place)
{
    if (place.m_uiType != RC_PLACE_START || !(place.m_fHeading <= 360.0f) || !DM_IsContainsHAD())
        return;
    RCZEVRADataAccess access(kBaseLevel);
    access.LoadMapByTile(CMTile(place.m_stLinkKey.m_stKey.m_iTileId));
    const MELink* pMatched = access.GetLinkByKey(place.m_stLinkKey);
    if (pMatched == nullptr)
        return;
    // The direction the link match gives the heading on the matched segment.
    const float fSegment = SegmentAngle(*pMatched->GetShapePoints(), place.m_iSegment);
    if (fSegment < 0.0f)
        return;
    const bool bAlong = !(pMatched->IsTwoWay() && CalcAngleDiff(fSegment + 180.0f, place.m_fHeading) < kHeadingAngle);
    if (bAlong == place.m_stLinkKey.m_bDir)
        return;

    std::map<GeoLineKey, MELink*> links;
    if (access.GetLinksInBox(CMRect(place.m_stPoint, kLaneBoxHalfSide), links) != 0)
        return;
    // The box sees the loaded tile only. A link of the other direction on
    // the same line may be kept in the neighbouring tile (where its start
    // node lies on the tile's edge); it meets the matched link at both ends.
    MENode* pStart = nullptr;
    MENode* pEnd = nullptr;
    access.GetConnectNodesOfLink(pMatched, pStart, pEnd);
    for (const MENode* pNode : {pStart, pEnd})
    {
        std::set<MELink*> ins;
        std::set<MELink*> outs;
        if (pNode == nullptr || !access.GetConnectLinksOfNode(pNode, ins, outs))
            continue;
        for (const std::set<MELink*>* pSet : {&ins, &outs})
        {
            for (MELink* pLink : *pSet)
            {
                if (pLink != nullptr)
                    links.emplace(pLink->GetKey(), pLink);
            }
        }
    }
    const MELaneLink* pLane = NearestLaneOfHeading(links, place.m_stPoint, place.m_fHeading);
    const MELaneSection* pSection = pLane != nullptr ? pLane->GetLaneSection() : nullptr;
    const MELink* pLink = pSection != nullptr ? pSection->GetLink() : nullptr;
    if (pLink == nullptr)
        return;
    if (pLink != pMatched)
    {
        const LineFoot foot = NearestFoot(*pLink->GetShapePoints(), place.m_stPoint, false, 0.0f);
        if (foot.iSegment < 0)
            return;
        place.m_stLinkKey = RC_LINK_KEY(pLink->GetKey(), true);
        place.m_iSegment = foot.iSegment;
        place.m_stMatchedPoint = foot.foot;
    }
    place.m_stLinkKey.m_bDir = pSection->GetPositiveLinkDirection();
    place.m_stLaneLinkKey = pLane->GetKey();
}


std::vector<RCPlace> ArrivalCandidates(const RCPlace& place)
{
    std::vector<RCPlace> places;
    for (const Arrival& arrival : Arrivals(place))
        places.push_back(arrival.place);
    return places;
}

void KeepArrivalHeadingDirection(RCPlace& place, float fHeading)
{
    if (!(fHeading <= 360.0f) || !DM_IsContainsHAD())
        return;
    for (const Arrival& arrival : Arrivals(place))
    {
        if (arrival.fAngle >= 0.0f && CalcAngleDiff(arrival.fAngle, fHeading) < kHeadingAngle)
        {
            place = arrival.place;
            return;
        }
    }
}
