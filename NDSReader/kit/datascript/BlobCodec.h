#pragma once

// The kit's BLOB encoding (FORMAT.md gives the layout). A record lists its
// fields once, in a member template
//
//     template <class Visitor> void visit(Visitor& v) { v("length", length); ... }
//
// and that one list drives both encodeBlob and decodeBlob. Field types:
// bool, fixed-width integers, enumerations (as their underlying integer),
// float, double, std::string, std::vector, std::optional, std::variant and
// nested records. A BLOB is a leading format-version byte followed by the
// fields in list order.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "NDSReader/kit/datascript/BlobReader.h"
#include "NDSReader/kit/datascript/BlobWriter.h"
#include "NDSReader/kit/datascript/DataScriptException.h"

namespace datascript {

// Format version written as the first byte of every BLOB. A BLOB with
// another first byte is refused.
constexpr std::uint8_t BLOB_FORMAT_VERSION = 1;

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVariant : std::false_type {};
template <class... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {};

template <class T>
void writeField(BlobWriter& writer, const T& value);
template <class T>
void readField(BlobReader& reader, T& value);

// Visitor handed to a record's visit() when it is encoded.
struct FieldWriter
{
    BlobWriter& writer;
    template <class T>
    void operator()(const char* /*szName*/, const T& value)
    {
        writeField(writer, value);
    }
};

// Visitor handed to a record's visit() when it is decoded.
struct FieldReader
{
    BlobReader& reader;
    template <class T>
    void operator()(const char* szName, T& value)
    {
        // The field's name goes into the error text only when it fails.
        try
        {
            readField(reader, value);
        }
        catch (const CorruptDataException&)
        {
            reader.failedIn(szName);
        }
    }
};

template <class Variant, std::size_t... I>
void readVariantAlternative(BlobReader& reader, Variant& value, std::size_t index, std::index_sequence<I...>)
{
    // Exactly one alternative matches the index checked by the caller.
    const bool found = ((index == I ? (readField(reader, value.template emplace<I>()), true) : false) || ...);
    static_cast<void>(found);
}

template <class T>
void writeField(BlobWriter& writer, const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        writer.writeUnsigned(value ? 1 : 0, 1);
    }
    else if constexpr (std::is_enum_v<T>)
    {
        writeField(writer, static_cast<std::underlying_type_t<T>>(value));
    }
    else if constexpr (std::is_integral_v<T>)
    {
        writer.writeUnsigned(static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value)), sizeof(T));
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        writer.writeUnsigned(bits, 4);
    }
    else if constexpr (std::is_same_v<T, double>)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        writer.writeUnsigned(bits, 8);
    }
    else if constexpr (std::is_same_v<T, std::string>)
    {
        writer.writeVarSize(value.size());
        writer.writeBytes(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
    }
    else if constexpr (IsVector<T>::value)
    {
        static_assert(!std::is_same_v<typename T::value_type, bool>, "use std::vector<std::uint8_t> for flags");
        writer.writeVarSize(value.size());
        for (const auto& element : value)
        {
            const std::size_t before = writer.size();
            writeField(writer, element);
            // The reader bounds a count by the bytes left, one per element.
            if (writer.size() == before)
                throw DataScriptException("BLOB encoding: array elements must not be empty");
        }
    }
    else if constexpr (IsOptional<T>::value)
    {
        writer.writeUnsigned(value.has_value() ? 1 : 0, 1);
        if (value.has_value())
            writeField(writer, *value);
    }
    else if constexpr (IsVariant<T>::value)
    {
        static_assert(std::variant_size_v<T> <= 255, "too many alternatives");
        if (value.valueless_by_exception())
            throw DataScriptException("BLOB encoding: variant without a value");
        writer.writeUnsigned(value.index(), 1);
        std::visit([&writer](const auto& alternative) { writeField(writer, alternative); }, value);
    }
    else
    {
        // A record. Its visit() only reads the fields when given a FieldWriter.
        FieldWriter fields{writer};
        const_cast<T&>(value).visit(fields);
    }
}

template <class T>
void readField(BlobReader& reader, T& value)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        const std::uint64_t raw = reader.readUnsigned<1>();
        if (raw > 1)
            reader.fail("bool value " + std::to_string(raw));
        value = raw == 1;
    }
    else if constexpr (std::is_enum_v<T>)
    {
        std::underlying_type_t<T> raw{};
        readField(reader, raw);
        value = static_cast<T>(raw);
    }
    else if constexpr (std::is_integral_v<T>)
    {
        value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(reader.readUnsigned<sizeof(T)>()));
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        const auto bits = static_cast<std::uint32_t>(reader.readUnsigned<4>());
        std::memcpy(&value, &bits, sizeof(bits));
    }
    else if constexpr (std::is_same_v<T, double>)
    {
        const std::uint64_t bits = reader.readUnsigned<8>();
        std::memcpy(&value, &bits, sizeof(bits));
    }
    else if constexpr (std::is_same_v<T, std::string>)
    {
        const std::uint64_t size = reader.readVarSize();
        if (size > reader.remaining())
            reader.fail("string of " + std::to_string(size) + " bytes, " + std::to_string(reader.remaining()) + " left");
        const std::uint8_t* p = reader.readBytes(static_cast<std::size_t>(size));
        value.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(size));
    }
    else if constexpr (IsVector<T>::value)
    {
        const std::uint64_t count = reader.readVarSize();
        // Every element takes at least one byte, so no valid count exceeds
        // the bytes left: this bounds the allocation by the BLOB's size.
        if (count > reader.remaining())
            reader.fail("array of " + std::to_string(count) + " elements, " + std::to_string(reader.remaining()) +
                        " bytes left");
        value.clear();
        value.reserve(static_cast<std::size_t>(count < 1024 ? count : 1024));
        for (std::uint64_t i = 0; i < count; ++i)
            readField(reader, value.emplace_back());
    }
    else if constexpr (IsOptional<T>::value)
    {
        const std::uint64_t present = reader.readUnsigned<1>();
        if (present > 1)
            reader.fail("presence flag " + std::to_string(present));
        if (present == 1)
            readField(reader, value.emplace());
        else
            value.reset();
    }
    else if constexpr (IsVariant<T>::value)
    {
        const std::uint64_t index = reader.readUnsigned<1>();
        if (index >= std::variant_size_v<T>)
            reader.fail("choice " + std::to_string(index) + " of " + std::to_string(std::variant_size_v<T>));
        readVariantAlternative(reader, value, static_cast<std::size_t>(index),
                               std::make_index_sequence<std::variant_size_v<T>>());
    }
    else
    {
        FieldReader fields{reader};
        value.visit(fields);
    }
}

}  // namespace detail

// The BLOB of a record: the format-version byte, then its fields.
// Throws DataScriptException for a record the format cannot hold (an
// empty array element).
template <class T>
std::vector<std::uint8_t> encodeBlob(const T& record)
{
    BlobWriter writer;
    writer.writeUnsigned(BLOB_FORMAT_VERSION, 1);
    detail::writeField(writer, record);
    return writer.getData();
}

// Decodes a whole BLOB into record (replaced field by field). Throws
// CorruptDataException when the BLOB is truncated, carries another format
// version, holds a malformed value or has bytes left over; record is then
// partly overwritten.
template <class T>
void decodeBlob(const std::uint8_t* pData, std::size_t nSize, T& record)
{
    BlobReader reader(pData, nSize);
    const std::uint64_t version = reader.readUnsigned(1);
    if (version != BLOB_FORMAT_VERSION)
        reader.fail("format version " + std::to_string(version) + ", expected " +
                    std::to_string(BLOB_FORMAT_VERSION));
    detail::readField(reader, record);
    if (reader.remaining() != 0)
        reader.fail(std::to_string(reader.remaining()) + " bytes left over");
}

// decodeBlob without the exception: false, with the reason in *pError when
// given, for a BLOB decodeBlob refuses.
template <class T>
bool tryDecodeBlob(const std::uint8_t* pData, std::size_t nSize, T& record, std::string* pError = nullptr)
{
    try
    {
        decodeBlob(pData, nSize, record);
        return true;
    }
    catch (const CorruptDataException& e)
    {
        if (pError != nullptr)
            *pError = e.what();
        return false;
    }
}

}  // namespace datascript
