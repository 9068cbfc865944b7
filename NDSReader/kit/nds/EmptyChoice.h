#pragma once

// The alternatives of a choice that carry no value of their own, or none a
// reader takes.

namespace nds {

// Reads and writes no bytes and equals every other value of its kind. Each
// alternative derives from it under its own name (struct NoRange :
// EmptyChoice<NoRange> {}), so that the alternatives of one variant stay
// distinct types.
template <class Derived>
struct EmptyChoice
{
    template <class Visitor>
    void visit(Visitor& /*v*/)
    {
    }
    bool operator==(const Derived& /*o*/) const { return true; }
};

} // namespace nds
