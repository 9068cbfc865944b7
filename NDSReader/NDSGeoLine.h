#pragma once

#include <vector>

#include "Common/CMSize.h"
#include "MapModel/MEMapKey.h"

// NDS ShapePointType: how the steps of a geo line make its points.
enum NDS_SHAPE_POINT_TYPE : unsigned char
{
    BASE_LINK_NO_GEOMETRY = 0,    // no steps: start node, end node
    BASE_LINK_WITH_GEOMETRY = 1,  // steps from the start node; the end node follows
    ROUTE_LINK = 2,               // first step from the tile centre, then from the point before
};

// One geo line of the routing-geometry block: the shape of a base link or
// one piece of a route link. The map model reads the type and the steps
// directly.
class NDSGeoLine
{
public:
    NDSGeoLine() = default;
    explicit NDSGeoLine(const GeoLineKey& key) : m_stKey(key) {}

    const GeoLineKey& GetKey() const { return m_stKey; }
    void SetKey(const GeoLineKey& key) { m_stKey = key; }
    // As the map stores it (centimetres; the map model divides by 100).
    int GetLength() const { return m_iLength; }
    void SetLength(int length) { m_iLength = length; }
    // Position of the line's set in the routing tile's fixed road attribute
    // set list.
    unsigned short GetFixedRoadAttrIndex() const { return m_usFixedRoadAttrIndex; }
    void SetFixedRoadAttrIndex(unsigned short index) { m_usFixedRoadAttrIndex = index; }

    unsigned char m_ucShapePointType = BASE_LINK_NO_GEOMETRY;
    // x and y steps in NDS units, in shape order (meaning by type).
    std::vector<CMSize> m_vecSteps;

private:
    GeoLineKey m_stKey;
    int m_iLength = 0;
    unsigned short m_usFixedRoadAttrIndex = 0;
};
