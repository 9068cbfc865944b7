#pragma once

#include <memory>

#include "Common/CMObservable.h"
#include "Common/CMPoint.h"
#include "MapEngine/DMMapScene.h"
#include "MapMatching/MMRecords.h"
#include "RouteCalculation/RCResult.h"

namespace hptest {

// A publisher of another module, for observer input.
class Publisher : public CMObservable
{
public:
    explicit Publisher(int iType) { m_nType = iType; }
};

// A matching result whose vehicle point is (dLon, dLat).
inline _MM_MAP_MATCHING_RESULT MatchAt(double dLon, double dLat)
{
    _MM_MAP_MATCHING_RESULT result;
    result.m_stPoint = CMPoint(dLon, dLat);
    result.m_stMatchedPoint = result.m_stPoint;
    result.m_bValid = true;
    return result;
}

// Frees a route's legs with the record.
struct RouteDeleter
{
    void operator()(RC_ROUT_CALCULATION_RESULT* pRoute) const
    {
        pRoute->clear();
        delete pRoute;
    }
};
using RoutePtr = std::unique_ptr<RC_ROUT_CALCULATION_RESULT, RouteDeleter>;

// A successful route of one leg with one link, starting at start.
inline RoutePtr OneLegRoute(const CMPoint& start, const GeoLineKey& link = GeoLineKey(1, 1, 0))
{
    RoutePtr pRoute(new RC_ROUT_CALCULATION_RESULT());
    pRoute->m_uiStatus = RC_STATUS_SUCCESS;
    RCResult* pLeg = new RCResult();
    pLeg->m_stStart.m_stPoint = start;
    pLeg->m_stDest.m_uiType = RC_PLACE_DEST;
    RCResultLink* pLink = new RCResultLink();
    pLink->m_stKey = RC_LINK_KEY(link, true);
    pLink->m_stHead = start;
    pLeg->m_vecLink.push_back(pLink);
    pRoute->m_vecResult.push_back(pLeg);
    pRoute->m_vecPlace = {pLeg->m_stStart, pLeg->m_stDest};
    return pRoute;
}

// True when the scene's box (NDS units) holds the point (degrees).
inline bool SceneHolds(const DMMapScene* pScene, double dLon, double dLat)
{
    CMPoint point(dLon, dLat);
    point.WGS2NDS();
    return pScene != nullptr && pScene->GetBox().Contains(point);
}

}  // namespace hptest
