#pragma once

#include <climits>
#include <type_traits>

// Single-bit access on integers and the sign extension of short bit fields.
// A bit number at or above the width of the type reads as false and is not
// written.

// Bit n of the value.
template <class T>
inline bool GetBit(T value, unsigned char n)
{
    using U = typename std::make_unsigned<T>::type;
    if (n >= sizeof(T) * CHAR_BIT)
        return false;
    return ((static_cast<U>(value) >> n) & 1u) != 0;
}

// Sets bit n of the value when bOn holds, clears it otherwise; the other bits
// stay as they were.
template <class T>
inline void SetBit(T& value, unsigned char n, bool bOn)
{
    using U = typename std::make_unsigned<T>::type;
    if (n >= sizeof(T) * CHAR_BIT)
        return;
    const U mask = static_cast<U>(U(1) << n);
    U bits = static_cast<U>(value);
    bits = bOn ? static_cast<U>(bits | mask) : static_cast<U>(bits & ~mask);
    value = static_cast<T>(bits);
}

// Two's-complement reading of an n-bit field held in value, n from 1 to 32:
// out = value - 2^n when bit n - 1 is set, else value. Any other n leaves out
// untouched.
template <class TIn, class TOut>
inline void Signed(TIn value, TOut& out, unsigned char n)
{
    if (n < 1 || n > 32)
        return;
    if (GetBit<TIn>(value, static_cast<unsigned char>(n - 1)))
        out = static_cast<TOut>(static_cast<long long>(value) - (1LL << n));
    else
        out = static_cast<TOut>(value);
}
