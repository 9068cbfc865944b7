/*
 * Appends to one growing buffer; nothing written is changed later, so call order is byte order.
 */
#include "NDSReader/kit/datascript/BlobWriter.h"

namespace datascript {

void BlobWriter::writeUnsigned(std::uint64_t value, std::size_t nBytes)
{
    for (std::size_t i = 0; i < nBytes && i < 8; ++i)
        m_data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void BlobWriter::writeVarSize(std::uint64_t value)
{
    // The high bit marks that more bytes follow: 300 becomes 0xAC 0x02, and 0 still writes one
    // byte.
    while (value >= 0x80)
    {
        m_data.push_back(static_cast<std::uint8_t>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    m_data.push_back(static_cast<std::uint8_t>(value));
}

void BlobWriter::writeBytes(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize > 0)
        m_data.insert(m_data.end(), pData, pData + nSize);
}

}  // namespace datascript
