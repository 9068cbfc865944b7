// Link matching: the search and track models of MMMapMatching, the
// candidate ranking by distance, heading and route, the off-course test and
// the track candidates.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

#include "Common/CMGeoCalc.h"
#include "Common/CMRect.h"
#include "Common/log/CMLog.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapMatching/MMMapMatching.h"
#include "RouteCalculation/RCInterface.h"

namespace {

// A candidate link must lie nearer than this (metres), never widened.
const double kCandidateDis = 20.0;
// The track model accepts a match at most this far from the vehicle
// (metres) and this far off its heading (degrees).
const double kTrackDis = 10.0;
const float kTrackAngle = 90.0f;
// A two-way link is taken against its digitisation when the reversed segment
// lies less than this off the heading (degrees).
const float kReverseAngle = 90.0f;
// The box is a little wider than the radius, so that a link just inside the
// radius is never lost to the difference between the local degree scale and
// the ellipsoidal distance.
const double kBoxMargin = 1.01;

// The link index of a line that only the display block has: its key is
// (tile, 0xFFFF, map-line id).
const unsigned short kMapLineIndex = 0xFFFF;

// A heading above 360, NaN or infinite means no heading.
bool HasHeading(float fHeading)
{
    return std::isfinite(fHeading) && fHeading <= 360.0f;
}

// What a result says for a position without a heading.
const float kNoHeading = 361.0f;

// Statuses of an uncertain position: thresholds doubled, search box doubled,
// motorways left out of the search.
bool IsWideningStatus(int iStatus)
{
    return (iStatus >= 6 && iStatus <= 10) || iStatus <= 1;
}

// One shape segment measured against a point.
struct SegmentMeasure
{
    OGRPoint foot;     // foot of the perpendicular, clamped to the segment
    double dDis = 0;   // metres from the point to the foot
    float fAngle = 0;  // segment direction, degrees clockwise from north
};

void MeasureSegment(const CMPoint& point, const CMLine& shape, int i, SegmentMeasure& m)
{
    OGRPoint a;
    OGRPoint b;
    shape.getPoint(i, &a);
    shape.getPoint(i + 1, &b);
    double dPlanar = 0;
    ProjectPoint2Line(point, a, b, m.foot, dPlanar);
    m.dDis = CalcSphericalDistance(point, m.foot);
    m.fAngle = static_cast<float>(ToNDSAngle(CalcAngle(a, b)));
}

// The pieces of the link under the key that the scene's window holds, in
// key order: a link that crosses tiles is held as its geo-line pieces
// (tile, index, 0), (tile, index, 1), ..., each in the tile it lies in, and
// its first piece may be a mere point where the link starts on a tile border;
// a link of one tile is its only piece. The ordinal of the key is not looked at.
std::vector<MELink*> PiecesOf(const DMMapScene& scene, const GeoLineKey& key)
{
    std::vector<MELink*> pieces;
    const DMMapScene::LinkTable& links = scene.GetLinks();
    for (auto it = links.lower_bound(GeoLineKey(key.m_iTileId, key.m_usIndex, 0));
         it != links.end() && it->first.m_iTileId == key.m_iTileId && it->first.m_usIndex == key.m_usIndex; ++it)
    {
        if (it->second != nullptr)
            pieces.push_back(it->second);
    }
    return pieces;
}

// CalcMatchLinkInfo; true when a segment nearer than 20 m was found.
bool MeasureLink(const _MM_VEHICLE_POSITION& position, const MELink* pLink, _MM_MAP_MATCHING_RESULT& result)
{
    const CMLine& shape = *pLink->GetShapePoints();
    const int nSegments = shape.getNumPoints() - 1;
    const bool bHeading = HasHeading(position.m_fHeading);
    const bool bTwoWay = pLink->IsTwoWay();
    double dBest = kCandidateDis;
    bool bFound = false;
    SegmentMeasure m;
    for (int i = 0; i < nSegments; ++i)
    {
        MeasureSegment(position.m_stPoint, shape, i, m);
        if (!(m.dDis < dBest))
            continue;
        dBest = m.dDis;
        bFound = true;
        // Without a heading there is nothing to reverse the angle for.
        if (bTwoWay && bHeading && CalcAngleDiff(m.fAngle + 180.0f, position.m_fHeading) < kReverseAngle)
        {
            result.m_fLinkAngle = m.fAngle + 180.0f;
            result.m_bDir = false;
        }
        else
        {
            result.m_fLinkAngle = m.fAngle;
            result.m_bDir = true;
        }
        result.m_stMatchedPoint = CMPoint(m.foot);
        result.m_iSegment = i;
    }
    return bFound;
}

}  // namespace

bool MMMapMatching::MapMatching(_MM_VEHICLE_POSITION& position, _MM_MAP_MATCHING_RESULT& result, double dRadius)
{
    // A point outside the degree box would read as NDS units.
    if (!IsValidCoord(position.m_stPoint))
    {
        unsigned nHeld = 0;
        if (m_refusedPositions.Allow(nHeld))
            LOG4CPLUS_WARN_FMT(GetSubLogger("MM"),
                               "map matching: position (%g, %g) refused: no coordinates inside longitude 73.66 to "
                               "135.05, latitude 3.86 to 53.55 (%u more refused since the last line)",
                               position.m_stPoint.getX(), position.m_stPoint.getY(), nHeld);
        return false;
    }
    m_refusedPositions.Reset();
    if (LoadMap4MapMatch(position) != 0)
        return false;
    if (HasHeading(position.m_fHeading))
        position.m_fHeading = static_cast<float>(std::fmod(static_cast<double>(position.m_fHeading), 360.0));
    return MMNearestLink(position, dRadius, result);
}

int MMMapMatching::LoadMap4MapMatch(const _MM_VEHICLE_POSITION& position)
{
    if (m_pMapScene == nullptr)
        return -1;
    return MoveWorkerScene(position.m_stPoint);
}

int MMMapMatching::MoveWorkerScene(const CMPoint& point)
{
    // The window changes with the snapped box or the level (a new level
    // reloads even an equal box).
    const CMRect before = m_pMapScene->GetBox();
    const int iRet = m_pMapScene->MoveTo(point);
    const bool bSameWindow = m_pMapScene->GetBox() == before && m_pMapScene->GetLevel() == m_cWorkerSceneLevel;
    if (iRet != 0 || bSameWindow)
        return iRet;
    m_cWorkerSceneLevel = m_pMapScene->GetLevel();
    // New stubs: the links of the released tiles (and of every external
    // tile) are gone, and with them the track candidates.
    m_stTopoLinks.clear();
    m_vecLaneSections.clear();
    if (m_iModel == MM_MODEL_TRACK && m_stPreResult.m_stLinkKey.IsInit())
    {
        MELink* pLast = m_pMapScene->FindLink(m_stPreResult.m_stLinkKey);
        if (pLast != nullptr)
            CalcTopoInfo(pLast, m_stTopoLinks);
    }
    return iRet;
}

bool MMMapMatching::MMNearestLink(const _MM_VEHICLE_POSITION& position, double dRadius,
                                  _MM_MAP_MATCHING_RESULT& result)
{
    // Each model fills a fresh result, which replaces result only when the
    // model succeeds: a failed track attempt leaves no link behind.
    _MM_MAP_MATCHING_RESULT attempt;
    bool bOk = false;
    if (m_iModel == MM_MODEL_TRACK)
    {
        bOk = MMTrackModel(position, attempt);
        m_iModel = bOk ? MM_MODEL_TRACK : MM_MODEL_SEARCH;
        if (!bOk)
        {
            attempt = _MM_MAP_MATCHING_RESULT();
            bOk = MMSearchModel(position, dRadius, attempt, m_stTopoLinks);
        }
    }
    else
    {
        bOk = MMSearchModel(position, dRadius, attempt, m_stTopoLinks);
    }
    if (bOk)
        result = attempt;
    m_iModel = bOk ? MM_MODEL_TRACK : MM_MODEL_SEARCH;
    result.m_iModel = m_iModel;
    result.m_stPoint = position.m_stPoint;
    result.m_bValid = result.m_stLinkKey.IsInit();
    m_stPreResult = result;
    return result.m_bValid;
}

bool MMMapMatching::MMSearchModel(const _MM_VEHICLE_POSITION& position, double dRadius,
                                  _MM_MAP_MATCHING_RESULT& result, _TOPO_LINKS_INFO& topo)
{
    topo.clear();
    const bool bWiden = IsWideningStatus(position.m_iStatus);
    if (bWiden)
        dRadius *= 2;
    MELink* pLink = nullptr;
    std::set<MELink*> box;
    GetLinksInBox(position, dRadius, box);
    LeaveOutMapLines(box);
    if (!box.empty())
    {
        if (bWiden)
        {
            std::set<MELink*> kept;
            FilterLinkInGpsStatus(box, kept);
            SearchLinkInCondition(position, kept, pLink, result);
        }
        else
        {
            SearchLinkInCondition(position, box, pLink, result);
        }
    }
    if (pLink == nullptr || pLink->GetEndNode() == nullptr)
        return false;
    // Without a heading the topology stays empty: the next step searches.
    if (HasHeading(position.m_fHeading))
        CalcTopoInfo(pLink, topo);
    TakeLink(position, pLink, result);
    return true;
}

bool MMMapMatching::MMTrackModel(const _MM_VEHICLE_POSITION& position, _MM_MAP_MATCHING_RESULT& result)
{
    MELink* pLink = nullptr;
    SearchLinkInCondition(position, m_stTopoLinks.m_setAllLinks, pLink, result);
    if (pLink == nullptr)
        return false;
    if (CalcSphericalDistance(position.m_stPoint, result.m_stMatchedPoint) > kTrackDis)
        return false;
    if (pLink->GetTravelDirection() != TRAVEL_BOTH && HasHeading(result.m_fHeading) &&
        CalcAngleDiff(result.m_fHeading, result.m_fLinkAngle) > kTrackAngle)
        return false;
    m_stTopoLinks.clear();
    CalcTopoInfo(pLink, m_stTopoLinks);
    TakeLink(position, pLink, result);
    return true;
}

void MMMapMatching::TakeLink(const _MM_VEHICLE_POSITION& position, const MELink* pLink,
                             _MM_MAP_MATCHING_RESULT& result)
{
    result.m_stLinkKey = pLink->GetKey();
    result.m_stPoint = position.m_stPoint;
    result.m_fSpeed = position.m_fSpeed;
    result.m_fHeading = HasHeading(position.m_fHeading) ? position.m_fHeading : kNoHeading;
}

bool MMMapMatching::GetLinksInBox(const _MM_VEHICLE_POSITION& position, double dRadius, std::set<MELink*>& links)
{
    DMMapScene* pScene = HasHeading(position.m_fHeading) ? m_pMapScene : m_pMapScene2;
    if (pScene == nullptr)
        return !links.empty();
    // Degrees per metre at the position on each axis, so that the square
    // reaches the radius east-west as well as north-south.
    MECalDisParm scale;
    CalLonLatParam(position.m_stPoint, scale);
    const double dHalfX = dRadius * kBoxMargin * scale.m_dLonPerMeter;
    const double dHalfY = dRadius * kBoxMargin * scale.m_dLatPerMeter;
    OGREnvelope env;
    env.MinX = position.m_stPoint.getX() - dHalfX;
    env.MaxX = position.m_stPoint.getX() + dHalfX;
    env.MinY = position.m_stPoint.getY() - dHalfY;
    env.MaxY = position.m_stPoint.getY() + dHalfY;
    DMMapScene::LinkMap found;
    pScene->GetLinksInBox(CMRect(env), found);
    for (const auto& entry : found)
    {
        if (entry.second != nullptr)
            links.insert(entry.second);
    }
    return !links.empty();
}

void MMMapMatching::LeaveOutMapLines(std::set<MELink*>& links)
{
    for (auto it = links.begin(); it != links.end();)
    {
        if (*it != nullptr && (*it)->GetKey().m_usIndex == kMapLineIndex)
            it = links.erase(it);
        else
            ++it;
    }
}

bool MMMapMatching::FilterLinkInGpsStatus(const std::set<MELink*>& links, std::set<MELink*>& kept)
{
    for (MELink* pLink : links)
    {
        if (pLink != nullptr && !pLink->IsMotorway())
            kept.insert(pLink);
    }
    return true;
}

bool MMMapMatching::SearchLinkInCondition(const _MM_VEHICLE_POSITION& position, const std::set<MELink*>& candidates,
                                          MELink*& pLink, _MM_MAP_MATCHING_RESULT& result)
{
    CalMatchTred(position);
    MELink* pNearest = nullptr;
    std::vector<MELink*> vecList;
    LinkInDisTred(position, candidates, pNearest, vecList);
    MELink* pCompatible = nullptr;
    if (!vecList.empty())
        LinkInDisAngTred(position, vecList, pCompatible);
    pLink = pCompatible != nullptr ? pCompatible : pNearest;
    result.m_bOffCourse = false;
    if (!m_bSelectPoint.load() && pLink != nullptr)
    {
        MELink* pRouteLink = nullptr;
        m_shdRouteResult.LockR();
        LinkInRCResult(position, candidates, m_stRouteResult, pLink, pRouteLink);
        m_shdRouteResult.UnlockR();
        result.m_bOffCourse = IsOffCourse(position, pRouteLink, m_stRouteLinkKey);
        if (pRouteLink != nullptr)
            pLink = pRouteLink;
    }
    if (pLink == nullptr)
        return true;
    CalcMatchLinkInfo(position, pLink, result);
    TakeLink(position, pLink, result);
    result.m_bVirtualLink = pLink->IsVirtual();
    // The lane point (unset without a lane match) lends the matched point
    // its height.
    m_shdRouteResult.LockR();
    if (DM_IsContainsHAD())
        LaneMatch(position, pLink, result);
    result.m_stMatchedPoint.setZ(result.m_stLanePoint.getZ());
    m_shdRouteResult.UnlockR();
    return true;
}

void MMMapMatching::CalMatchTred(const _MM_VEHICLE_POSITION& position)
{
    const double dFactor = IsWideningStatus(position.m_iStatus) ? 2.0 : 1.0;
    m_dLinkDis = 20.0 * dFactor;
    m_dAngleLinkDis = 20.0 * dFactor;
    m_dRouteLinkDis = 10.0 * dFactor;
    m_dOffCourseDis = 10.0 * dFactor;
    m_fAngleDiff = static_cast<float>(45.0 * dFactor);
}

bool MMMapMatching::LinkInDisTred(const _MM_VEHICLE_POSITION& position, const std::set<MELink*>& candidates,
                                  MELink*& pNearest, std::vector<MELink*>& vecList)
{
    double dBest = m_dLinkDis;
    // The set orders by address: the links are taken in key order, so that
    // of two equally near links (two pieces meeting at a point) the same one
    // wins wherever the map model placed them.
    std::vector<MELink*> ordered;
    ordered.reserve(candidates.size());
    for (MELink* pLink : candidates)
    {
        if (pLink != nullptr)
            ordered.push_back(pLink);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const MELink* a, const MELink* b) { return a->GetKey() < b->GetKey(); });
    for (MELink* pLink : ordered)
    {
        if (pLink == nullptr)
            continue;
        const double d = pLink->Distance(position.m_stPoint);
        if (d >= 0 && d < kCandidateDis)
        {
            vecList.push_back(pLink);
            if (d < dBest)
            {
                pNearest = pLink;
                dBest = d;
            }
        }
    }
    return !vecList.empty();
}

bool MMMapMatching::LinkInDisAngTred(const _MM_VEHICLE_POSITION& position, const std::vector<MELink*>& vecList,
                                     MELink*& pLink)
{
    double dBest = m_dAngleLinkDis;
    const float fLimit = m_fAngleDiff;
    const float fHeading = position.m_fHeading;
    const bool bHeading = HasHeading(fHeading);
    SegmentMeasure m;
    for (MELink* pCandidate : vecList)
    {
        const CMLine& shape = *pCandidate->GetShapePoints();
        const int nSegments = shape.getNumPoints() - 1;
        const bool bTwoWay = pCandidate->IsTwoWay();
        for (int i = 0; i < nSegments; ++i)
        {
            MeasureSegment(position.m_stPoint, shape, i, m);
            bool bQualifies = !bHeading;
            if (bHeading)
            {
                const float fAlong = CalcAngleDiff(m.fAngle, fHeading);
                const float fReverse = bTwoWay ? CalcAngleDiff(m.fAngle + 180.0f, fHeading) : 180.0f;
                bQualifies = fAlong < fLimit || fReverse < fLimit;
            }
            if (bQualifies && m.dDis < dBest)
            {
                pLink = pCandidate;
                dBest = m.dDis;
            }
        }
    }
    return true;
}

bool MMMapMatching::LinkInRCResult(const _MM_VEHICLE_POSITION& position, const std::set<MELink*>& candidates,
                                   const RC_ROUT_CALCULATION_RESULT& route, MELink* pChosen, MELink*& pRouteLink)
{
    if (pChosen == nullptr || RC_IsArrivedDest())
        return true;
    double dBest = m_dRouteLinkDis;
    const float fLimit = m_fAngleDiff;
    const bool bHeading = HasHeading(position.m_fHeading);
    const GeoLineKey chosen = pChosen->GetKey();
    for (const RCResult* pLeg : route.m_vecResult)
    {
        if (pLeg == nullptr)
            continue;
        for (const RCResultLink* pRouteLinkRec : pLeg->m_vecLink)
        {
            if (pRouteLinkRec == nullptr)
                continue;
            const GeoLineKey& key = pRouteLinkRec->m_stKey.m_stKey;
            if (!IsRCLinkInTopo(key, candidates))
                continue;
            if (key.m_iTileId == chosen.m_iTileId && key.m_usIndex == chosen.m_usIndex)
            {
                pRouteLink = pChosen;
                return true;
            }
            if (m_pMapScene == nullptr)
                continue;
            // Every piece of the route link counts, not only the first.
            for (MELink* pPiece : PiecesOf(*m_pMapScene, key))
            {
                _MM_MAP_MATCHING_RESULT scratch;
                if (!MeasureLink(position, pPiece, scratch))
                    continue;
                const double d = CalcSphericalDistance(position.m_stPoint, scratch.m_stMatchedPoint);
                const bool bAngleOk =
                    !bHeading || CalcAngleDiff(position.m_fHeading, scratch.m_fLinkAngle) < fLimit;
                if (d < dBest && bAngleOk)
                {
                    pRouteLink = pPiece;
                    dBest = d;
                }
            }
        }
    }
    return true;
}

bool MMMapMatching::IsRCLinkInTopo(const GeoLineKey& key, const std::set<MELink*>& links)
{
    for (const MELink* pLink : links)
    {
        if (pLink == nullptr)
            continue;
        const GeoLineKey linkKey = pLink->GetKey();
        if (linkKey.m_iTileId == key.m_iTileId && linkKey.m_usIndex == key.m_usIndex)
            return true;
    }
    return false;
}

bool MMMapMatching::IsOffCourse(const _MM_VEHICLE_POSITION& position, MELink* pRouteLink, GeoLineKey& key)
{
    if (pRouteLink != nullptr)
    {
        key = pRouteLink->GetKey();
        return false;
    }
    MELink* pLink = (m_pMapScene != nullptr && key.IsInit()) ? m_pMapScene->FindLink(key) : nullptr;
    if (pLink == nullptr)
        return false;
    float fLimit = static_cast<float>(m_dOffCourseDis);
    if (pLink->IsComplexIntesection())
        fLimit *= 2;
    const double d = pLink->Distance(position.m_stPoint);
    std::cout << "noMatchIDis:" << d << std::endl;
    return d > fLimit;
}

void MMMapMatching::CalcMatchLinkInfo(const _MM_VEHICLE_POSITION& position, const MELink* pLink,
                                      _MM_MAP_MATCHING_RESULT& result)
{
    if (pLink != nullptr)
        MeasureLink(position, pLink, result);
}

void MMMapMatching::CalcTopoInfo(MELink* pLink, _TOPO_LINKS_INFO& topo)
{
    if (pLink == nullptr || m_pMapScene == nullptr)
        return;
    const bool bTwoWay = pLink->IsTwoWay();
    std::set<MELink*> ending;
    std::set<MELink*> starting;
    std::set<MELink*> all;
    m_pMapScene->GetLinksConnectedOneNode(pLink->GetStartNode(), ending, starting, all);
    const std::set<MELink*>& atStart = bTwoWay ? all : ending;
    topo.m_setStartLinks.insert(atStart.begin(), atStart.end());

    ending.clear();
    starting.clear();
    all.clear();
    m_pMapScene->GetLinksConnectedOneNode(pLink->GetEndNode(), ending, starting, all);
    const std::set<MELink*>& atEnd = bTwoWay ? all : starting;
    topo.m_setEndLinks.insert(atEnd.begin(), atEnd.end());

    topo.m_setAllLinks.insert(pLink);
    topo.m_setAllLinks.insert(topo.m_setStartLinks.begin(), topo.m_setStartLinks.end());
    topo.m_setAllLinks.insert(topo.m_setEndLinks.begin(), topo.m_setEndLinks.end());
    // A link that crosses tiles is held as pieces, one per tile, and where
    // it starts or ends on a tile border the piece there is a mere point. The
    // links met at the nodes of the link's other pieces (where the link goes
    // on into the next tile), and every piece of each link met, are
    // candidates as well: across a border the road goes on in a piece the
    // node itself does not touch.
    for (MELink* pPiece : PiecesOf(*m_pMapScene, pLink->GetKey()))
    {
        if (pPiece == pLink)
            continue;
        for (const MENode* pNode : {pPiece->GetStartNode(), pPiece->GetEndNode()})
        {
            ending.clear();
            starting.clear();
            all.clear();
            if (pNode != nullptr)
                m_pMapScene->GetLinksConnectedOneNode(pNode, ending, starting, all);
            topo.m_setAllLinks.insert(all.begin(), all.end());
        }
    }
    std::set<MELink*> pieces;
    for (const MELink* pNear : topo.m_setAllLinks)
    {
        if (pNear == nullptr)
            continue;
        const std::vector<MELink*> own = PiecesOf(*m_pMapScene, pNear->GetKey());
        pieces.insert(own.begin(), own.end());
    }
    topo.m_setAllLinks.insert(pieces.begin(), pieces.end());
}
