#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Conversions shared by the position panel's widgets. Map units are
// 1/3,686,400 degree (1/1024 arc-second).
namespace coordunits {

constexpr double MAP_UNITS_PER_DEGREE = 3686400.0;

// Truncated toward zero and held within the 32-bit range (NaN gives 0), so
// that a value out of range prints as the nearest bound instead of garbage.
inline int TruncToInt32(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (d <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(d);
}

// Truncated toward zero and held within 0 .. 2^64 - 1 (NaN gives 0).
inline std::uint64_t TruncToUInt64(double d)
{
    if (!(d > 0))
        return 0;
    if (d >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(d);
}

}  // namespace coordunits
