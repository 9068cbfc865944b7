#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace datascript {

// Bounds-checked byte source of the kit's BLOB encoding. Every read checks
// the bytes left first; a read past the end or a malformed value raises
// CorruptDataException naming the field being read and the byte offset.
// Never reads outside [pData, pData + nSize).
class BlobReader
{
public:
    BlobReader(const std::uint8_t* pData, std::size_t nSize);

    // nBytes (1..8) little-endian bytes as an unsigned number.
    std::uint64_t readUnsigned(std::size_t nBytes)
    {
        if (nBytes == 0 || nBytes > 8 || remaining() < nBytes)
            failUnsigned(nBytes);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < nBytes; ++i)
            value |= static_cast<std::uint64_t>(m_pData[m_nPosition + i]) << (8 * i);
        m_nPosition += nBytes;
        return value;
    }
    // An unsigned LEB128 value; overlong (not shortest) forms and values
    // above 64 bits are corrupt.
    std::uint64_t readVarSize();
    // Pointer to the next nSize bytes, which are consumed.
    const std::uint8_t* readBytes(std::size_t nSize);

    std::size_t position() const { return m_nPosition; }
    std::size_t remaining() const { return m_nSize - m_nPosition; }

    // Field names for error texts: the codec pushes the name of the field it
    // decodes and pops it afterwards. The records nest far less deeply than
    // the path holds; names beyond it are left out of the texts.
    void pushField(const char* szName)
    {
        if (m_nDepth < MAX_FIELD_DEPTH)
            m_fieldPath[m_nDepth] = szName;
        ++m_nDepth;
    }
    void popField() { --m_nDepth; }

    // Raises CorruptDataException with strWhat, the field path and offset.
    [[noreturn]] void fail(const std::string& strWhat) const;

private:
    [[noreturn]] void failUnsigned(std::size_t nBytes) const;

    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nPosition;
    static constexpr std::size_t MAX_FIELD_DEPTH = 32;
    const char* m_fieldPath[MAX_FIELD_DEPTH];
    std::size_t m_nDepth = 0;
};

}  // namespace datascript
