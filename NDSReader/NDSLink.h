#pragma once

#include "NDSReader/NDSKeys.h"

// One link of a routing tile, with its values as the map stores them. A new
// link has every field 0 or false.
class NDSLink
{
public:
    NDSLink() = default;
    explicit NDSLink(const LinkKey& key) : m_stKey(key) {}

    const LinkKey& GetKey() const { return m_stKey; }
    // Centimetres (the map model divides by 100 for metres).
    unsigned int GetLength() const { return m_uiLength; }
    // km/h, as stored.
    unsigned char GetAverageSpeed() const { return m_ucAverageSpeed; }
    // 6-bit NDS angles 0 .. 63 in units of 360 / 64 = 5.625 degrees clockwise
    // from north, as stored.
    unsigned short GetStartAngle() const { return m_usStartAngle; }
    unsigned short GetEndAngle() const { return m_usEndAngle; }
    unsigned char GetDiffId() const { return m_ucDiffId; }
    // Position of the link's set in the tile's fixed road attribute set list.
    unsigned short GetFixedRoadAttrIndex() const { return m_usFixedRoadAttrIndex; }
    // True for a route link (its geometry is a chain of road geo lines).
    bool IsRoutLink() const { return m_bRouteLink; }
    bool IsBaseLink() const { return !m_bRouteLink; }

    void SetKey(const LinkKey& key) { m_stKey = key; }
    void SetLength(unsigned int length) { m_uiLength = length; }
    void SetAverageSpeed(unsigned char speed) { m_ucAverageSpeed = speed; }
    void SetStartAngle(unsigned short angle) { m_usStartAngle = angle; }
    void SetEndAngle(unsigned short angle) { m_usEndAngle = angle; }
    void SetDiffId(unsigned char diffId) { m_ucDiffId = diffId; }
    void SetFixedRoadAttrIndex(unsigned short index) { m_usFixedRoadAttrIndex = index; }
    void SetRoutLink(bool routeLink) { m_bRouteLink = routeLink; }

private:
    LinkKey m_stKey;
    unsigned int m_uiLength = 0;
    unsigned char m_ucAverageSpeed = 0;
    unsigned short m_usStartAngle = 0;
    unsigned short m_usEndAngle = 0;
    unsigned char m_ucDiffId = 0;
    unsigned short m_usFixedRoadAttrIndex = 0;
    bool m_bRouteLink = false;
};
