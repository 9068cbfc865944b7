#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace datascript {

// Byte sink of the kit's BLOB encoding: fixed-width little-endian numbers,
// LEB128 sizes and raw bytes, appended in call order. Used through
// encodeBlob (BlobCodec.h); see FORMAT.md for the layout.
class BlobWriter
{
public:
    // Appends the low nBytes bytes (1..8) of value, least significant first.
    void writeUnsigned(std::uint64_t value, std::size_t nBytes);
    // Appends value as unsigned LEB128 in its shortest form (1..10 bytes).
    void writeVarSize(std::uint64_t value);
    void writeBytes(const std::uint8_t* pData, std::size_t nSize);

    std::size_t size() const { return m_data.size(); }
    const std::vector<std::uint8_t>& getData() const { return m_data; }

private:
    std::vector<std::uint8_t> m_data;
};

}  // namespace datascript
