#pragma once

// Shapes inside a tile as differences in a grid: one grid unit is the
// tile's box width / 2^numBits by its box height / 2^numBits (NDS units).

#include <cstdint>
#include <tuple>
#include <vector>

namespace nds {
namespace common {

// One difference in grid units (the unit comes from the numBits of the
// structure that holds it).
struct CoordXYOffset
{
    std::int32_t dx = 0;
    std::int32_t dy = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("dx", dx);
        v("dy", dy);
    }
    bool operator==(const CoordXYOffset& o) const { return std::tie(dx, dy) == std::tie(o.dx, o.dy); }
};

// Points given as differences, all in the grid unit of numBits; each
// offset is measured from the point before it (the first from the point
// the holder names, e.g. a link's start node).
struct CoordXYDiff
{
    std::uint8_t numBits = 0;
    std::vector<CoordXYOffset> offsets;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numBits", numBits);
        v("offsets", offsets);
    }
    bool operator==(const CoordXYDiff& o) const { return std::tie(numBits, offsets) == std::tie(o.numBits, o.offsets); }
};

// One difference with a grid unit of its own.
struct CoordXYDiffEntry
{
    std::uint8_t numBits = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numBits", numBits);
        v("dx", dx);
        v("dy", dy);
    }
    bool operator==(const CoordXYDiffEntry& o) const
    {
        return std::tie(numBits, dx, dy) == std::tie(o.numBits, o.dx, o.dy);
    }
};

// A line of points: v0, in the grid unit of numBits, is the first point's
// offset from the tile centre; each entry of offsets, in its own grid unit,
// is the next point's offset from the point before it.
struct CoordXYDiffWithStart
{
    std::uint8_t numBits = 0;
    CoordXYOffset v0;
    std::vector<CoordXYDiffEntry> offsets;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numBits", numBits);
        v("v0", v0);
        v("offsets", offsets);
    }
    bool operator==(const CoordXYDiffWithStart& o) const
    {
        return std::tie(numBits, v0, offsets) == std::tie(o.numBits, o.v0, o.offsets);
    }
};

}  // namespace common
}  // namespace nds
