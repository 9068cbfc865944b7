/*
 * Each struct names its fields once, in a visit template that passes every field's name and the
 * field itself to a caller-supplied visitor. The visitor therefore sees the fields in the order of
 * the calls, and it reaches nested structs by calling their own visit. FilledSample builds a
 * populated record, while a plainly constructed one has zeros, empty containers and absent
 * optionals.
 */
#pragma once

// A record with every field kind the kit's BLOB codec knows, for the codec
// tests and the fuzz target. Not part of any map.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kittest {

// The underlying type is fixed at 16 bits and the values have gaps. FERRY has two different bytes,
// so a swap would show as 0x3412.
enum class SampleKind : std::uint16_t { NONE = 0, ROAD = 3, FERRY = 0x1234 };

struct SamplePoint
{
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    template <class V>
    void visit(V& v)
    {
        v("dx", dx);
        v("dy", dy);
    }
    bool operator==(const SamplePoint& o) const { return dx == o.dx && dy == o.dy; }
};

struct SampleLine
{
    std::uint8_t numBits = 0;
    std::vector<SamplePoint> points;
    std::optional<std::string> name;
    template <class V>
    void visit(V& v)
    {
        v("numBits", numBits);
        v("points", points);
        v("name", name);
    }
    bool operator==(const SampleLine& o) const
    {
        return numBits == o.numBits && points == o.points && name == o.name;
    }
};

struct SampleRecord
{
    bool flag = false;
    std::int8_t i8 = 0;
    std::uint16_t u16 = 0;
    std::int32_t i32 = 0;
    std::uint64_t u64 = 0;
    std::int64_t i64 = 0;
    float f = 0.0f;
    double d = 0.0;
    SampleKind kind = SampleKind::NONE;
    std::string text;
    std::vector<std::uint8_t> bytes;
    std::vector<SampleLine> lines;
    std::optional<SamplePoint> anchor;
    // A default-constructed variant holds its first alternative, here a std::uint8_t of 0.
    std::variant<std::uint8_t, std::string, SamplePoint> choice;
    std::vector<std::vector<std::int16_t>> nested;

    template <class V>
    void visit(V& v)
    {
        v("flag", flag);
        v("i8", i8);
        v("u16", u16);
        v("i32", i32);
        v("u64", u64);
        v("i64", i64);
        v("f", f);
        v("d", d);
        v("kind", kind);
        v("text", text);
        v("bytes", bytes);
        v("lines", lines);
        v("anchor", anchor);
        v("choice", choice);
        v("nested", nested);
    }
};

// A record whose every field is set to a value that shows byte order and
// sign handling.
inline SampleRecord FilledSample()
{
    SampleRecord r;
    r.flag = true;
    r.i8 = -2;
    r.u16 = 0xBEEF;
    r.i32 = -123456789;
    // The top bit is set, so this value doesn't fit a signed 64-bit integer, and all eight bytes
    // differ, so any reordering shows.
    r.u64 = 0xF123456789ABCDEFull;
    r.i64 = -9000000000000000000ll;
    // 1.5 and -0.125 are exact in binary, so they can be compared with ==.
    r.f = 1.5f;
    r.d = -0.125;
    r.kind = SampleKind::FERRY;
    r.text = "Chang'an Jie";
    r.bytes = {0, 255, 128};
    SampleLine line;
    line.numBits = 15;
    line.points = {{1, -1}, {-32768, 32767}};
    line.name = "ring road";
    // The second line is left at its defaults, so one list holds both a named line with points and
    // an unnamed line without any.
    r.lines = {line, SampleLine()};
    r.anchor = SamplePoint{7, 8};
    r.choice = SamplePoint{-5, 6};
    r.nested = {{1, -2}, {}, {300}};
    return r;
}

}  // namespace kittest
