#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

namespace nds {
namespace common {

// The longer forms of a vertex number: numVx8 when the short form is full
// (numVx4 15), numVx16 when numVx8 is full too (255).
struct ExtNumVx
{
    std::uint8_t numVx8 = 0;
    std::optional<std::uint16_t> numVx16;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numVx8", numVx8);
        v("numVx16", numVx16);
    }
    bool operator==(const ExtNumVx& o) const { return std::tie(numVx8, numVx16) == std::tie(o.numVx8, o.numVx16); }
};

// A position on the shape of a feature: the number of a shape point,
// counted from 0 (vertex number). numVx4 holds 0 to 14 itself; 15 says the
// number is in extNumVx.
struct LinePosition
{
    std::uint8_t numVx4 = 0;
    std::optional<ExtNumVx> extNumVx;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numVx4", numVx4);
        v("extNumVx", extNumVx);
    }
    bool operator==(const LinePosition& o) const
    {
        return std::tie(numVx4, extNumVx) == std::tie(o.numVx4, o.extNumVx);
    }
};

// The stretch of a feature's shape an attribute holds on, as two vertex
// numbers.
struct ValidityRange
{
    LinePosition startPosition;
    LinePosition endPosition;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("startPosition", startPosition);
        v("endPosition", endPosition);
    }
    bool operator==(const ValidityRange& o) const
    {
        return std::tie(startPosition, endPosition) == std::tie(o.startPosition, o.endPosition);
    }
};

}  // namespace common
}  // namespace nds
