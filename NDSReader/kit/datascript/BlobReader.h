#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // N (1..8) little-endian bytes as an unsigned number: readUnsigned(N)
    // with the width known when compiled.
    template <std::size_t N>
    std::uint64_t readUnsigned()
    {
        static_assert(N >= 1 && N <= 8, "1 to 8 bytes");
        if (remaining() < N)
            failUnsigned(N);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::uint64_t value = 0;
        std::memcpy(&value, m_pData + m_nPosition, N);
#else
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < N; ++i)
            value |= static_cast<std::uint64_t>(m_pData[m_nPosition + i]) << (8 * i);
#endif
        m_nPosition += N;
        return value;
    }
    // An unsigned LEB128 value; overlong (not shortest) forms and values
    // above 64 bits are corrupt.
    std::uint64_t readVarSize();
    // Pointer to the next nSize bytes, which are consumed.
    const std::uint8_t* readBytes(std::size_t nSize);

    std::size_t position() const { return m_nPosition; }
    std::size_t remaining() const { return m_nSize - m_nPosition; }

    // Field names for error texts, gathered only when a read fails: the
    // codec calls failedIn with the name of each field the failure passes
    // through on its way out, innermost first. Each call raises the
    // exception again with the longer path; an exception that fail did not
    // raise is raised again unchanged.
    [[noreturn]] void failedIn(const char* szName);

    // Raises CorruptDataException with strWhat, the field path and offset.
    [[noreturn]] void fail(const std::string& strWhat) const;

private:
    [[noreturn]] void failUnsigned(std::size_t nBytes) const;
    [[noreturn]] void raiseFailure() const;

    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nPosition;
    // The failure fail raised: its text, the offset and the fields it
    // passed through so far (innermost first).
    bool m_bFailed = false;
    std::string m_strFailure;
    std::size_t m_nFailPosition = 0;
    std::vector<const char*> m_failedFields;
};

}  // namespace datascript
