#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Common/CMLine.h"
#include "Common/CMPoint.h"
#include "Common/CMRect.h"
#include "MapModel/MEMapKey.h"

// The route geometry records that the map view's route drawing and the drive
// simulation share: a route link as a polyline in driving order, the two
// boundaries of a lane link, a lane-count change point and the role of a
// route place. Plain values: no locks, no ownership beyond their members.

// One route link as a polyline in driving order with its box; the simulation
// keeps its drive state in the same record.
struct KSimuData
{
    // The shape points (degrees, x longitude, y latitude, z altitude), for
    // reading and appending.
    std::vector<CMPoint>& GetShapePointBuf() { return m_vecShapePointBuf; }
    const std::vector<CMPoint>& GetShapePointBuf() const { return m_vecShapePointBuf; }
    unsigned int GetShapePointCount() const { return static_cast<unsigned int>(m_vecShapePointBuf.size()); }

    GeoLineKey m_linkKey;                  // the route link (tile id, link index, ordinal)
    unsigned char m_bDirection = 1;        // 1: along the link's digitised direction
    unsigned char m_ucLinkDiffId = 0;      // highest geo-line ordinal of the link
    std::vector<CMPoint> m_vecShapePointBuf;  // degrees, driving order
    double m_dDriveLength = 0;             // centimetres driven (simulation)
    double m_dNextPointDis = 0;            // centimetres to the next shape vertex (simulation)
    double m_dDestDis = 0;                 // centimetres from the destination segment's first vertex to its foot
    CMRect m_rcBound;                      // union of the geo lines' boxes, 1/3,686,400 degree; empty at first
    std::int32_t m_uState = 1;             // simulation: 0 driving, 2 route end reached
};

// The right and the left boundary line (degrees) of one lane link, or the
// parts of them that the route covers. Moving copies both lines and leaves
// the source as it was.
struct HMI_BOUNDARY
{
    CMLine m_lineRight;
    CMLine m_lineLeft;
};

// Boundaries of a route's lane links by lane-link key; the first record
// inserted under a key stays.
typedef std::map<ME_LANE_LINK_KEY, HMI_BOUNDARY> HMI_BOUNDARY_MAP;

// One lane-count change point of a route link.
struct MChangeLaneNum
{
    std::uint16_t m_usLaneNum = 0;  // lanes in the driving direction from the point on
    std::uint64_t m_ulX = 0;        // longitude, 1/3,686,400 degree, truncated
    std::uint64_t m_ulY = 0;        // latitude, 1/3,686,400 degree, truncated
    std::int32_t m_iZ = 0;          // altitude, truncated
};

// What a route place projected onto a route link stands for.
enum SimPlaceType
{
    SIM_PLACE_START = 1,  // driving on the link begins there (a leg's start, the simulated position)
    SIM_PLACE_END = 2,    // driving on the link ends there (a leg's destination)
};
