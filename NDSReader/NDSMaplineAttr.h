#pragma once

#include "NDSReader/NDSKeys.h"

// One display attribute set of map lines of the basic-map-display block,
// keyed (tile id, position in the tile's line attribute list). Values are
// the map's codes as stored, all 0 in a new record: link type an NDS
// LinkType value, travel direction and toll NDS Direction values (0 none,
// 1 positive, 2 negative, 3 both), the flags 0 or 1.
class NDSMaplineAttr
{
public:
    NDSMaplineAttr() = default;
    explicit NDSMaplineAttr(const RoadFixedAttrKey& key) : m_stKey(key) {}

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

    void SetPriorityRoadClass(unsigned char value) { m_ucPriorityRoadClass = value; }
    void SetLinkType(unsigned char value) { m_ucLinkType = value; }
    void SetTravelDirection(unsigned char value) { m_ucTravelDirection = value; }
    void SetFerry(unsigned char value) { m_ucFerry = value; }
    void SetTunnel(unsigned char value) { m_ucTunnel = value; }
    void SetBridge(unsigned char value) { m_ucBridge = value; }
    void SetToll(unsigned char value) { m_ucToll = value; }
    void SetControlledAccess(unsigned char value) { m_ucControlledAccess = value; }
    void SetServiceArea(unsigned char value) { m_ucServiceArea = value; }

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
};
