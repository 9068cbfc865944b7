/*
 * Walks a byte range with one position that moves forward only after a read has passed its bounds
 * check. Failures meet in fail, which records text and offset, while failedIn adds field names as
 * the exception travels outwards.
 */
#include "NDSReader/kit/datascript/BlobReader.h"

#include "NDSReader/kit/datascript/DataScriptException.h"

namespace datascript {

// A null pointer counts as zero bytes, so a later read of a number or size fails as truncated.
BlobReader::BlobReader(const std::uint8_t* pData, std::size_t nSize)
    : m_pData(pData), m_nSize(pData == nullptr ? 0 : nSize), m_nPosition(0)
{
}

void BlobReader::failUnsigned(std::size_t nBytes) const
{
    if (nBytes == 0 || nBytes > 8)
        fail("bad number width " + std::to_string(nBytes));
    fail("truncated: " + std::to_string(nBytes) + " bytes needed, " + std::to_string(remaining()) + " left");
}

// Seven bits per byte, lowest group first: 0xAC 0x02 gives 0x2C + (2 << 7) = 300.
std::uint64_t BlobReader::readVarSize()
{
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7)
    {
        if (remaining() < 1)
            fail("truncated size");
        const std::uint8_t byte = m_pData[m_nPosition++];
        const std::uint64_t bits = byte & 0x7F;
        // The tenth byte may only carry the top bit of a 64-bit value.
        if (shift == 63 && bits > 1)
            fail("size above 64 bits");
        value |= bits << shift;
        if ((byte & 0x80) == 0)
        {
            // 0x80 0x00 would be a second spelling of 0; a lone 0x00 is accepted.
            if (byte == 0 && shift > 0)
                fail("size not in its shortest form");
            return value;
        }
        if (shift == 63)
            fail("size above 64 bits");
    }
}

const std::uint8_t* BlobReader::readBytes(std::size_t nSize)
{
    if (remaining() < nSize)
        fail("truncated: " + std::to_string(nSize) + " bytes needed, " + std::to_string(remaining()) + " left");
    if (nSize == 0)
        return m_pData;
    const std::uint8_t* p = m_pData + m_nPosition;
    m_nPosition += nSize;
    return p;
}

void BlobReader::fail(const std::string& strWhat) const
{
    // The reader keeps the failure for failedIn; a const reader fails too.
    BlobReader& self = const_cast<BlobReader&>(*this);
    self.m_bFailed = true;
    self.m_strFailure = strWhat;
    // A truncated number is reported at its first byte, a bad value after its last: a bool of 2 at
    // byte 5 says byte 6.
    self.m_nFailPosition = m_nPosition;
    self.m_failedFields.clear();
    raiseFailure();
}

void BlobReader::failedIn(const char* szName)
{
    // A bare throw needs an exception in flight, so call this only from a catch handler.
    if (!m_bFailed)
        throw;
    m_failedFields.push_back(szName);
    raiseFailure();
}

void BlobReader::raiseFailure() const
{
    std::string path;
    for (auto it = m_failedFields.rbegin(); it != m_failedFields.rend(); ++it)
    {
        if (!path.empty())
            path += '.';
        path += *it;
    }
    std::string text = "corrupt BLOB: " + m_strFailure;
    if (!path.empty())
        text += " in field " + path;
    text += " at byte " + std::to_string(m_nFailPosition);
    throw CorruptDataException(text);
}

}  // namespace datascript
