#pragma once

#include <cctype>
#include <stdexcept>
#include <string>

// Hex helpers for the wire-form tests: expected bytes are written as in a
// protocol trace, "08 01 12 06", in either case.
namespace wirebytes {

// The bytes that the hex text spells; whitespace is ignored.
// Throws std::invalid_argument on an odd digit count or a non-hex character.
inline std::string FromHex(const std::string& text)
{
    std::string digits;
    for (char c : text)
    {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument("not a hex digit in \"" + text + "\"");
        digits += c;
    }
    if (digits.size() % 2 != 0)
        throw std::invalid_argument("odd number of hex digits in \"" + text + "\"");
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

// The bytes as lower-case hex pairs separated by single spaces.
inline std::string ToHex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes)
    {
        if (!text.empty())
            text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// The hex text in the canonical form of ToHex, for comparisons.
inline std::string Canonical(const std::string& text) { return ToHex(FromHex(text)); }

}  // namespace wirebytes
