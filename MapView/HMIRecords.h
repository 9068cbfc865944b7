#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <vector>

#include "Common/CMRect.h"
#include "MapModel/MEMapKey.h"

// The map view's own geometry records. Route places hold degrees (WGS84);
// the road cache holds the canvas's world units, 1/3,686,400 degree. GUI
// thread only; no locks.

// A link's priority road class as the map gives it (small non-negative
// values); the road cache keys it in one unsigned byte.
enum PRIORITY_ROAD_CLASS : std::int32_t
{
    PRIORITY_ROAD_CLASS_0 = 0,
};

// One point: a route place (degrees, altitude, the level it was set at, a
// heading in degrees clockwise from north) or a polyline vertex (world
// units, z 0, level 31, heading 0).
struct HMI_POINT
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    std::int32_t level = 31;  // outside the map levels until a place sets it
    double heading = 0.0;

    HMI_POINT() = default;

    // True when x and y, read as degrees, lie strictly inside the accepted
    // window (the single-precision bounds of 73.666664 .. 135.04167 east,
    // 3.866667 .. 53.55 north). The default (0, 0), a point on a bound and a
    // NaN coordinate are invalid: that is how an unset place reads.
    bool IsCrdValidWGS() const;
};

// A counted list of points with bounds (the map view's waypoints).
struct HMI_POINT_LIST
{
    std::int32_t count = 0;  // kept equal to points.size() by the owner
    std::vector<HMI_POINT> points;
    CMRect bounds;  // reset by Clear; nothing else maintains it

    HMI_POINT_LIST() { Clear(); }
    // Count 0, no points, empty bounds.
    void Clear();
};

// One drawable polyline of the road cache: links of one road class joined
// head to tail, in world units.
struct HMI_LINK
{
    std::list<HMI_POINT> points;      // head to tail, in the links' digitising direction
    std::set<GeoLineKey> headCandidates;  // same-class links ending at the head node
    std::set<GeoLineKey> tailCandidates;  // same-class links starting at the tail node
    CMRect bounds;                    // of all vertices, world units
    GeoLineKey key;                   // the first link; joins never change it
    PRIORITY_ROAD_CLASS roadClass = PRIORITY_ROAD_CLASS_0;

    HMI_LINK() { Clear(); }
    // Empty points and candidate sets, empty bounds, class 0, key (0, 0, 0).
    void Clear();
};

// Every polyline of one road class in one tile, with the indexes that let
// later links join them.
struct ROAD_SEGMENTS
{
    std::set<HMI_LINK*> links;                  // owned (see Clear)
    std::map<GeoLineKey, HMI_LINK*> members;    // each link taken in -> its polyline
    std::map<GeoLineKey, HMI_LINK*> headIndex;  // candidate -> the polyline whose head it extends
    std::map<GeoLineKey, HMI_LINK*> tailIndex;  // candidate -> the polyline whose tail it extends

    ROAD_SEGMENTS() { Clear(); }
    // Destroys the containers only: an owner calls Clear before deleting.
    ~ROAD_SEGMENTS() = default;
    // Deletes every polyline (null entries skipped), then empties the set and
    // the three maps.
    void Clear();
};

// The 64-bit handle by which the debug panels name a node to the map view:
// the tile id in the high 32 bits, the link index and the ordinal in the two
// low 16-bit halves. The view looks the key up in its scene at every frame,
// so a handle never refers to freed memory. 0 (the zero key) names no node.
std::int64_t PackNodeKey(const ME_NODE_KEY& key);
ME_NODE_KEY UnpackNodeKey(std::int64_t iHandle);
