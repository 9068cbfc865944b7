#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELink.h"
#include "MapView/QConfig.h"
#include "Simulation/QSimulation.h"
#include "tests/support/TempDir.h"

namespace simtest {

constexpr int kTile = 545259520;

// Geo lines and lane links by key, as a scene's tables hold them.
class HandMap
{
public:
    // A geo line of road link index, ordinal.
    void AddGeoLine(unsigned short usIndex, unsigned short usOrdinal, const std::vector<CMPoint>& points)
    {
        m_vecLinks.push_back(std::make_unique<MELink>());
        MELink& link = *m_vecLinks.back();
        link.SetKey(GeoLineKey(kTile, usIndex, usOrdinal));
        for (const CMPoint& p : points)
            link.GetShapePoints()->addPoint(p.getX(), p.getY(), p.getZ());
        m_mapLinks[link.GetKey()] = &link;
    }
    // A lane link with its centre line.
    void AddLane(const ME_LANE_LINK_KEY& key, const std::vector<CMPoint>& points)
    {
        m_vecLanes.push_back(std::make_unique<MELaneLink>(key));
        MELaneLink& lane = *m_vecLanes.back();
        for (const CMPoint& p : points)
            lane.GetCenterLine().addPoint(p.getX(), p.getY(), p.getZ());
        m_mapLanes[key] = &lane;
    }
    void RemoveLane(const ME_LANE_LINK_KEY& key) { m_mapLanes.erase(key); }
    const DMMapScene::LinkMap& Links() const { return m_mapLinks; }
    const MELaneLayer::LaneLinkMap& Lanes() const { return m_mapLanes; }

private:
    std::vector<std::unique_ptr<MELink>> m_vecLinks;
    std::vector<std::unique_ptr<MELaneLink>> m_vecLanes;
    DMMapScene::LinkMap m_mapLinks;
    MELaneLayer::LaneLinkMap m_mapLanes;
};

// One fed position as map matching received it.
struct Fed
{
    CMPoint point;
    float fSpeed;
    float fHeading;
};

// The simulation over a hand-built map: it reads the map's tables instead of
// a scene and records what it hands to map matching.
class TestSimulation : public QSimulation
{
public:
    TestSimulation(QConfig* pConfig, const HandMap& map) : QSimulation(pConfig, nullptr), m_map(map) {}
    ~TestSimulation() override
    {
        Stop();
        wait();
    }

    // The hand-built map stands for the scene.
    void LoadMapSence() override {}

    std::vector<Fed> fed;

protected:
    void HandOverPosition(const _MM_VEHICLE_POSITION& position) override
    {
        fed.push_back({position.m_stPoint, position.m_fSpeed, position.m_fHeading});
    }
    const DMMapScene::LinkMap& GetLinkTable() const override { return m_map.Links(); }
    const MELaneLayer::LaneLinkMap& GetLaneLinkTable() const override { return m_map.Lanes(); }

private:
    const HandMap& m_map;
};

// A route link of road link index (ordinal 0 key) in the direction given.
inline RCResultLink* RouteLink(unsigned short usIndex, bool bForward, unsigned char ucDiffId = 0)
{
    RCResultLink* pLink = new RCResultLink();
    pLink->m_stKey = RC_LINK_KEY(GeoLineKey(kTile, usIndex, 0), bForward);
    pLink->m_bDir = bForward;
    pLink->m_ucDiffId = ucDiffId;
    return pLink;
}

// A route of legs (each a list of route links) through the places (one more
// than legs), published as the display's current route.
inline void PublishRoute(const std::vector<std::vector<RCResultLink*>>& legs, const std::vector<CMPoint>& places)
{
    RC_ROUT_CALCULATION_RESULT route;
    for (const CMPoint& p : places)
    {
        RCPlace place;
        place.m_stPoint = p;
        route.m_vecPlace.push_back(place);
    }
    for (const std::vector<RCResultLink*>& links : legs)
    {
        RCResult* pLeg = new RCResult();
        pLeg->m_vecLink = links;
        route.m_vecResult.push_back(pLeg);
    }
    route.m_uiStatus = legs.empty() ? RC_STATUS_IDLE : RC_STATUS_SUCCESS;
    MD_SetRCResult(route);
    route.clear();
}

// The point dist metres from p due north (azimuth 0) or east (azimuth 90),
// by the engine's own flat step (GetNextPoint takes degrees
// counter-clockwise from east).
inline CMPoint North(const CMPoint& p, double dMetres)
{
    return GetNextPoint(p, 90.0, dMetres);
}
inline CMPoint East(const CMPoint& p, double dMetres)
{
    return GetNextPoint(p, 0.0, dMetres);
}

// Centimetres between two points (the simulation's measure).
inline double Cm(const CMPoint& a, const CMPoint& b)
{
    return 100.0 * CalcSphericalDistance(a, b);
}

}  // namespace simtest
