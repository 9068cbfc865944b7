#pragma once

// 3D geometry of the lane and landmark building blocks, relative to a tile.

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "NDSReader/kit/nds/LinePosition.h"

namespace nds {
namespace common {
namespace geometry3d {

// A 3D difference: longitude and latitude in grid steps of the tile's box
// size / 2^numXYBits, height as the map stores it (unscaled). What it is
// measured from (tile centre or previous vertex) is the holder's matter.
struct Vector3D
{
    std::uint8_t numXYBits = 0;
    std::int32_t longitude = 0;
    std::int32_t latitude = 0;
    std::int32_t height = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numXYBits", numXYBits);
        v("longitude", longitude);
        v("latitude", latitude);
        v("height", height);
    }
    bool operator==(const Vector3D& o) const
    {
        return std::tie(numXYBits, longitude, latitude, height) ==
               std::tie(o.numXYBits, o.longitude, o.latitude, o.height);
    }
};

// A 3D line: v0 is the first vertex relative to the tile centre, each
// vector of tail the next vertex relative to the one before it.
struct PathVector3D
{
    Vector3D v0;
    std::vector<Vector3D> tail;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("v0", v0);
        v("tail", tail);
    }
    bool operator==(const PathVector3D& o) const { return std::tie(v0, tail) == std::tie(o.v0, o.tail); }
};

// A vertex number on a PathVector3D: numVx4, or, when extNumVx is
// present, its numVx16 when present and its numVx8 otherwise.
struct PathVector3DPosition
{
    std::uint8_t numVx4 = 0;
    std::optional<nds::common::ExtNumVx> extNumVx;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numVx4", numVx4);
        v("extNumVx", extNumVx);
    }
    bool operator==(const PathVector3DPosition& o) const
    {
        return std::tie(numVx4, extNumVx) == std::tie(o.numVx4, o.extNumVx);
    }
};

}  // namespace geometry3d
}  // namespace common
}  // namespace nds
