#pragma once

// Display and road attributes that several building blocks share, and the
// way a line names its attribute set.

#include <cstdint>
#include <tuple>

#include "NDSReader/kit/nds/EmptyChoice.h"

namespace nds {
namespace common {

// Special kinds of road. Other values may occur and are kept as they are.
enum class LinkType : std::uint8_t
{
    NO_SPECIAL = 0,
    RAMP = 1,
    ROUNDABOUT = 2,
    PARALLEL = 3,
    SERVICE_ROAD = 4,
    MAIN_ROAD = 5,
    SQUARE = 6,
    PEDESTRIAN_ZONE = 8,
    PEDESTRIAN = 9,
    ROUNDABOUT_INTERIOR = 10,
    SLIP_ROAD = 11,
    SPECIAL_TRAFFIC_FIGURE = 12,
    BOUNDARY = 13
};

// Directions along a line, for travel and for toll.
enum class Direction : std::uint8_t
{
    IN_NO_DIRECTION = 0,
    IN_POSITIVE_DIRECTION = 1,
    IN_NEGATIVE_DIRECTION = 2,
    IN_BOTH_DIRECTIONS = 3
};

// Where the attributes of a line are: an index into a list of shared sets
// (INDEXED) or given with the line (EXPLICIT).
enum class AttrSource : std::uint8_t
{
    INDEXED = 0,
    EXPLICIT = 1
};

// The place of explicitly given line attributes. No reader takes any of
// them, so the kit stores none: the choice only says they were explicit.
struct ExplicitAttributes : EmptyChoice<ExplicitAttributes>
{
};

// The display attributes that many lines share.
struct SharedRoadAttributes
{
    std::uint8_t priorityRoadClass = 0;
    LinkType linkType = LinkType::NO_SPECIAL;
    Direction travelDirection = Direction::IN_NO_DIRECTION;
    bool ferry = false;
    bool tunnel = false;
    bool bridge = false;
    Direction toll = Direction::IN_NO_DIRECTION;
    bool controlledAccess = false;
    bool serviceArea = false;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("priorityRoadClass", priorityRoadClass);
        v("linkType", linkType);
        v("travelDirection", travelDirection);
        v("ferry", ferry);
        v("tunnel", tunnel);
        v("bridge", bridge);
        v("toll", toll);
        v("controlledAccess", controlledAccess);
        v("serviceArea", serviceArea);
    }
    bool operator==(const SharedRoadAttributes& o) const
    {
        return std::tie(priorityRoadClass, linkType, travelDirection, ferry, tunnel, bridge, toll, controlledAccess,
                        serviceArea) == std::tie(o.priorityRoadClass, o.linkType, o.travelDirection, o.ferry, o.tunnel,
                                                 o.bridge, o.toll, o.controlledAccess, o.serviceArea);
    }
};

}  // namespace common
}  // namespace nds
