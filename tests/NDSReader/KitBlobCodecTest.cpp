/*
 * Tests the BLOB codec from both ends: records are encoded and compared with exact bytes or
 * decoded back, and damaged byte strings must be refused with a message that names the fault. The
 * expected bytes fix the layout: a version byte, then the fields in order, with array and string
 * sizes in groups of seven bits and a flag byte before an optional value. The last test feeds
 * seeded random and edited bytes to several record types; whatever the decoder accepts must encode
 * to the same bytes again.
 */
#include "NDSReader/kit/datascript/BlobCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "NDSReader/kit/nds/AttributeLayer.h"
#include "NDSReader/kit/nds/BmdTile.h"
#include "NDSReader/kit/nds/ExtRoutingTileReferences.h"
#include "NDSReader/kit/nds/LandmarkTile.h"
#include "NDSReader/kit/nds/LaneTile.h"
#include "NDSReader/kit/nds/RoutingGeoTile.h"
#include "NDSReader/kit/nds/RoutingTile.h"
#include "tests/NDSReader/KitSampleRecord.h"

namespace {

using datascript::CorruptDataException;
using datascript::decodeBlob;
using datascript::encodeBlob;
using kittest::SampleLine;
using kittest::SamplePoint;
using kittest::SampleRecord;
using Bytes = std::vector<std::uint8_t>;

// Hands no field to the visitor, so as an array element it would add no bytes to a BLOB, and its
// count could not be checked against the length left.
struct EmptyRecord
{
    template <class V>
    void visit(V&)
    {
    }
};

// T has to be named by the caller, since the argument does not reveal it. A decode that succeeds
// is reported as a failure here, but the function still returns, so callers search a text in any
// case.
template <class T>
std::string DecodeError(const Bytes& blob)
{
    T record;
    std::string error;
    EXPECT_FALSE(datascript::tryDecodeBlob(blob.data(), blob.size(), record, &error));
    return error;
}

TEST(KitBlobCodecTest, RoundTripKeepsEveryFieldKind)
{
    const SampleRecord original = kittest::FilledSample();
    const Bytes blob = encodeBlob(original);

    // The target starts with wrong content on purpose: decoding has to replace the old text and
    // the five old lines, not append to them.
    SampleRecord decoded;
    decoded.text = "stale";
    decoded.lines.resize(5);
    decodeBlob(blob.data(), blob.size(), decoded);

    EXPECT_EQ(decoded.flag, original.flag);
    EXPECT_EQ(decoded.i8, original.i8);
    EXPECT_EQ(decoded.u16, original.u16);
    EXPECT_EQ(decoded.i32, original.i32);
    EXPECT_EQ(decoded.u64, original.u64);
    EXPECT_EQ(decoded.i64, original.i64);
    EXPECT_EQ(decoded.f, original.f);
    EXPECT_EQ(decoded.d, original.d);
    EXPECT_EQ(decoded.kind, original.kind);
    EXPECT_EQ(decoded.text, original.text);
    EXPECT_EQ(decoded.bytes, original.bytes);
    EXPECT_EQ(decoded.lines, original.lines);
    EXPECT_EQ(decoded.anchor, original.anchor);
    ASSERT_EQ(decoded.choice.index(), 2u);
    EXPECT_EQ(std::get<SamplePoint>(decoded.choice), std::get<SamplePoint>(original.choice));
    EXPECT_EQ(decoded.nested, original.nested);
}

TEST(KitBlobCodecTest, LayoutIsLittleEndianWithLeadingVersionByte)
{
    struct Case
    {
        const char* name;
        Bytes actual;
        Bytes expected;
    };
    SampleLine line;
    line.numBits = 15;
    // 200 needs two size bytes: the low seven bits are 72 (0x48), stored as 0xC8 with the
    // continuation bit, and the remaining 1 follows as 0x01.
    line.points.resize(200, SamplePoint{1, -2});
    const Bytes lineBlob = encodeBlob(line);
    const Case cases[] = {
        {"point", encodeBlob(SamplePoint{1, -2}), {0x01, 0x01, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"empty line", encodeBlob(SampleLine()), {0x01, 0x00, 0x00, 0x00}},
        {"line of 200 points starts with a two-byte count",
         Bytes(lineBlob.begin(), lineBlob.begin() + 4),
         {0x01, 0x0F, 0xC8, 0x01}},
        {"named line", encodeBlob([] {
             SampleLine l;
             l.name = "ab";
             return l;
         }()),
         {0x01, 0x00, 0x00, 0x01, 0x02, 'a', 'b'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    // The sum is 1605: version, numBits, two count bytes, 1600 bytes of points and the absent-name
    // flag. Elements carry no version byte of their own, or each would take 9 bytes.
    EXPECT_EQ(lineBlob.size(), 1u + 1u + 2u + 200u * 8u + 1u);
}

TEST(KitBlobCodecTest, EveryTruncationIsRefused)
{
    const Bytes blob = encodeBlob(kittest::FilledSample());
    // n stops one short of the full size, so the cuts run from no bytes at all to everything but
    // the last byte.
    for (std::size_t n = 0; n < blob.size(); ++n)
    {
        const Bytes cut(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(n));
        const std::string error = DecodeError<SampleRecord>(cut);
        EXPECT_NE(error.find("corrupt BLOB"), std::string::npos) << n << ": " << error;
    }
}

TEST(KitBlobCodecTest, MalformedValuesAreRefusedWithTheirField)
{
    const Bytes point = encodeBlob(SamplePoint{3, 4});
    SampleLine named;
    named.name = "x";
    const Bytes namedLine = encodeBlob(named);  // 01 | numBits 00 | count 00 | present 01 | len 01 | 'x'

    struct Case
    {
        const char* name;
        std::string (*decode)(const Bytes&);
        Bytes blob;
        const char* expected;
    };
    const auto asPoint = &DecodeError<SamplePoint>;
    const auto asLine = &DecodeError<SampleLine>;
    auto patched = [](Bytes b, std::size_t at, std::uint8_t value) {
        b[at] = value;
        return b;
    };
    auto appended = [](Bytes b, Bytes tail) {
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // Sizes are read seven bits at a time, low group first. 0x80 0x00 is a two-byte zero, which
    // one byte could hold. Nine 0xFF bytes fill 63 bits, so the tenth may add only 1, and 0x02
    // would set bit 64. Four 0xFF and a 0x7F give a count of 2^35 - 1 with no bytes left for
    // elements. In the last case dx has two of its four bytes.
    const Case cases[] = {
        {"other format version", asPoint, patched(point, 0, 2), "format version 2"},
        {"no version byte", asPoint, Bytes(), "truncated"},
        {"left-over byte", asPoint, appended(point, {0x00}), "1 bytes left over"},
        {"presence flag 2", asLine, patched(namedLine, 3, 2), "presence flag 2 in field name"},
        {"string longer than the BLOB", asLine, patched(namedLine, 4, 9), "string of 9 bytes"},
        {"count longer than the BLOB", asLine, patched(namedLine, 2, 0x7F), "array of 127 elements"},
        {"overlong size", asLine, Bytes{0x01, 0x00, 0x80, 0x00, 0x00}, "shortest form"},
        {"size above 64 bits", asLine, Bytes{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02},
         "above 64 bits"},
        {"huge count", asLine, Bytes{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, "array of"},
        {"truncated inside an element", asLine, Bytes{0x01, 0x00, 0x01, 0x05, 0x00}, "in field points.dx"},
    };
    for (const Case& c : cases)
    {
        const std::string error = c.decode(c.blob);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }

    // Flags and choices of the full record.
    SampleRecord r;
    Bytes blob = encodeBlob(r);
    blob[1] = 2;  // flag
    EXPECT_NE(DecodeError<SampleRecord>(blob).find("bool value 2 in field flag"), std::string::npos);
    r.choice = std::uint8_t{9};
    blob = encodeBlob(r);
    // The choice index sits after the fixed fields, the text, bytes, lines
    // and anchor: find it as the byte before the value 9.
    const auto at = blob.size() - 3;  // choice index, value, nested count
    // Guards the position worked out from the end: if the layout changes, the test stops here and
    // does not patch some other byte.
    ASSERT_EQ(blob[at + 1], 9);
    blob[at] = 3;
    EXPECT_NE(DecodeError<SampleRecord>(blob).find("choice 3 of 3"), std::string::npos);
}

TEST(KitBlobCodecTest, WriterRefusesEmptyArrayElements)
{
    std::vector<EmptyRecord> empties(2);
    EXPECT_THROW(encodeBlob(empties), datascript::DataScriptException);
}

// Random and mutated bytes: the decoder either refuses them with the kit's
// error or accepts them, and then the BLOB is canonical: encoding the
// decoded record gives the same bytes.
template <class T>
void CheckArbitraryBlob(const Bytes& blob)
{
    T record;
    // Only the codec's own error counts as a refusal; another exception, such as std::bad_alloc
    // from an unchecked count, leaves the function and fails the test.
    try
    {
        decodeBlob(blob.data(), blob.size(), record);
    }
    catch (const CorruptDataException&)
    {
        return;
    }
    EXPECT_EQ(encodeBlob(record), blob);
}

TEST(KitBlobCodecTest, RandomAndMutatedBytesNeverCrashTheDecoder)
{
    // The fixed seed and the plain modulo arithmetic repeat the same sequence on each run, so a
    // failing input can be reproduced.
    std::mt19937 random(20240613);
    auto byte = [&random] { return static_cast<std::uint8_t>(random() & 0xFF); };
    const Bytes valid = encodeBlob(kittest::FilledSample());

    for (int i = 0; i < 3000; ++i)
    {
        Bytes blob(random() % 96);
        for (auto& b : blob)
            b = byte();
        // Every second round sets a valid version byte; otherwise nearly all BLOBs would be
        // refused at the first byte and the field decoders would hardly run.
        if (!blob.empty() && (i % 2) == 0)
            blob[0] = datascript::BLOB_FORMAT_VERSION;
        CheckArbitraryBlob<SampleRecord>(blob);
        CheckArbitraryBlob<SampleLine>(blob);
        CheckArbitraryBlob<nds::routing::main::RoutingTile>(blob);
        CheckArbitraryBlob<nds::routing::main::RoutingGeoTile>(blob);
        CheckArbitraryBlob<nds::common::flexattr::attrmaps::AttributeLayer>(blob);
        CheckArbitraryBlob<nds::bmd::main::BmdTile>(blob);
        CheckArbitraryBlob<nds::bmd::main::ExtRoutingTileReferences>(blob);
        CheckArbitraryBlob<nds::landmark::main::LandmarkTile>(blob);
        CheckArbitraryBlob<nds::lane::main::LaneTile>(blob);
    }
    // Starting from a valid BLOB with one to four edits gets deeper into the record than random
    // bytes do.
    for (int i = 0; i < 3000; ++i)
    {
        Bytes blob = valid;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !blob.empty(); ++e)
        {
            const std::size_t at = random() % blob.size();
            switch (random() % 3)
            {
            case 0:
                blob[at] = byte();
                break;
            case 1:
                blob.erase(blob.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            default:
                blob.insert(blob.begin() + static_cast<std::ptrdiff_t>(at), byte());
                break;
            }
        }
        CheckArbitraryBlob<SampleRecord>(blob);
    }
}

}  // namespace
