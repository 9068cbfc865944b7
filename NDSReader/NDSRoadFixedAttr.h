#pragma once

#include "MapModel/DMAttribute.h"
#include "NDSReader/NDSKeys.h"

// One fixed road attribute set of a routing tile (type code 2000): road
// class, link type, directions and road flags shared by many links. Values
// are the map's codes as stored; all 0 in a new record.
//
// Link types (NDS LinkType): 0 NO_SPECIAL, 1 RAMP, 2 ROUNDABOUT, 3 PARALLEL,
// 4 SERVICE_ROAD, 5 MAIN_ROAD, 6 SQUARE, 8 PEDESTRIAN_ZONE, 9 PEDESTRIAN,
// 10 ROUNDABOUT_INTERIOR, 11 SLIP_ROAD, 12 SPECIAL_TRAFFIC_FIGURE,
// 13 BOUNDARY; other values are kept as they are.
// Directions (travel direction, toll): 0 none, 1 positive, 2 negative, 3 both.
class NDSRoadFixedAttr : public DMAttribute
{
public:
    NDSRoadFixedAttr() { SetATC(ROAD_FIXED_ATTR); }
    explicit NDSRoadFixedAttr(const RoadFixedAttrKey& key) : m_stKey(key) { SetATC(ROAD_FIXED_ATTR); }
    ~NDSRoadFixedAttr() override = default;

    const RoadFixedAttrKey& GetKey() const { return m_stKey; }
    unsigned char GetPriorityRoadClass() const { return m_ucPriorityRoadClass; }
    unsigned char GetLinkType() const { return m_ucLinkType; }
    unsigned char GetTravelDirection() const { return m_ucTravelDirection; }
    unsigned char GetFerry() const { return m_ucFerry; }
    unsigned char GetTunnel() const { return m_ucTunnel; }
    unsigned char GetBridge() const { return m_ucBridge; }
    unsigned char GetToll() const { return m_ucToll; }
    unsigned char GetControlledAccess() const { return m_ucControlledAccess; }
    unsigned char GetServiceArea() const { return m_ucServiceArea; }
    unsigned char GetFunctionalRoadClass() const { return m_ucFunctionalRoadClass; }
    unsigned char GetUrban() const { return m_ucUrban; }
    unsigned char GetComplexIntersection() const { return m_ucComplexIntersection; }
    unsigned char GetPluralJunction() const { return m_ucPluralJunction; }
    unsigned char GetMotorway() const { return m_ucMotorway; }

    void SetKey(const RoadFixedAttrKey& key) { m_stKey = key; }
    void SetPriorityRoadClass(unsigned char value) { m_ucPriorityRoadClass = value; }
    void SetLinkType(unsigned char value) { m_ucLinkType = value; }
    void SetTravelDirection(unsigned char value) { m_ucTravelDirection = value; }
    void SetFerry(unsigned char value) { m_ucFerry = value; }
    void SetTunnel(unsigned char value) { m_ucTunnel = value; }
    void SetBridge(unsigned char value) { m_ucBridge = value; }
    void SetToll(unsigned char value) { m_ucToll = value; }
    void SetControlledAccess(unsigned char value) { m_ucControlledAccess = value; }
    void SetServiceArea(unsigned char value) { m_ucServiceArea = value; }
    void SetFunctionalRoadClass(unsigned char value) { m_ucFunctionalRoadClass = value; }
    void SetUrban(unsigned char value) { m_ucUrban = value; }
    void SetComplexIntersection(unsigned char value) { m_ucComplexIntersection = value; }
    void SetPluralJunction(unsigned char value) { m_ucPluralJunction = value; }
    void SetMotorway(unsigned char value) { m_ucMotorway = value; }

private:
    RoadFixedAttrKey m_stKey;
    unsigned char m_ucPriorityRoadClass = 0;
    unsigned char m_ucLinkType = 0;
    unsigned char m_ucTravelDirection = 0;
    unsigned char m_ucFerry = 0;
    unsigned char m_ucTunnel = 0;
    unsigned char m_ucBridge = 0;
    unsigned char m_ucToll = 0;
    unsigned char m_ucControlledAccess = 0;
    unsigned char m_ucServiceArea = 0;
    unsigned char m_ucFunctionalRoadClass = 0;
    unsigned char m_ucUrban = 0;
    unsigned char m_ucComplexIntersection = 0;
    unsigned char m_ucPluralJunction = 0;
    unsigned char m_ucMotorway = 0;
};
