// The tile records of the kit (routing geometry, attribute layer, BMD tile
// and its routing-tile references, landmark tile, lane tile): BLOB round
// trips of filled records and refusal of corrupt BLOBs.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "NDSReader/kit/datascript/BlobCodec.h"
#include "tests/NDSReader/KitRecordSamples.h"

// Its own namespace: the samples and generator names used below stay out of
// the test files compiled in one batch with this one.
namespace kit_records_test {

namespace {

using namespace kitsamples;
using datascript::CorruptDataException;
using datascript::decodeBlob;
using datascript::encodeBlob;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// Walking a record through its visit() list.

std::string TypeName(const std::type_info& type)
{
    // __cxa_demangle returns a buffer from malloc, which is why the pointer below is released with
    // std::free. A status other than 0 means there is no readable name, and the raw type name is
    // used instead.
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 ? name.get() : type.name();
}

template <class Record>
const std::string& RecordName()
{
    // One static per record type, so the name is demangled once however many fields and walks ask
    // for it.
    static const std::string name = TypeName(typeid(Record));
    return name;
}

// Declared ahead because FieldWalker and Walk call each other: a record's fields are walked by
// Walk, which turns to FieldWalker again for nested records.
template <class Callbacks, class T>
void Walk(Callbacks& callbacks, const std::string& key, T& value);

// The visitor handed to a record's visit(): every field is walked under the
// key "Record::field" (or no key, for callbacks that need none).
template <class Callbacks, class Record>
struct FieldWalker
{
    // A reference, so counts and maps gathered deep inside nested records end up in the one object
    // the test started with.
    Callbacks& callbacks;
    template <class T>
    void operator()(const char* szName, T& value)
    {
        // The key names the record type and not the path to it. The same record used in several
        // places therefore shares its keys: a LinePosition in a slope point and one in a validity
        // range both report under the key of numVx4. Without kKeys no string is put together,
        // which matters when a record is walked thousands of times.
        Walk(callbacks, Callbacks::kKeys ? RecordName<Record>() + "::" + szName : std::string(), value);
    }
};

// Calls callbacks.leaf for numbers, flags and enumerations, .array,
// .optional and .choice for the containers (before their content), and
// walks records field by field. Elements, optional values and alternatives
// are walked under the key of the field that holds them.
template <class Callbacks, class T>
void Walk(Callbacks& callbacks, const std::string& key, T& value)
{
    // The tests go from simple to compound, and whatever is none of the named kinds must offer
    // visit(). A field of a floating-point type would reach the last branch and fail to compile.
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
    {
        callbacks.leaf(key, value);
    }
    else if constexpr (datascript::detail::IsVector<T>::value)
    {
        // The size is reported even for an empty vector, so a field that is never filled still
        // gets an entry in Coverage.
        callbacks.array(key, value.size());
        for (auto& element : value)
            Walk(callbacks, key, element);
    }
    else if constexpr (datascript::detail::IsOptional<T>::value)
    {
        // The callback may add or remove the value, so has_value() is asked after it. A value just
        // removed is not walked; one just created is.
        callbacks.optional(key, value);
        if (value.has_value())
            Walk(callbacks, key, *value);
    }
    else if constexpr (datascript::detail::IsVariant<T>::value)
    {
        // The alternative held at the moment is the only one walked. The total is passed along
        // because the callbacks could not tell from the index how many there are.
        callbacks.choice(key, value.index(), std::variant_size_v<T>);
        std::visit([&](auto& alternative) { Walk(callbacks, key, alternative); }, value);
    }
    else
    {
        FieldWalker<Callbacks, T> walker{callbacks};
        value.visit(walker);
    }
}

// What the samples of a record show of each field.
struct Coverage
{
    // Filled over several walks: one object sees all samples of a record, and each entry adds up
    // what was met under its key.
    static constexpr bool kKeys = true;
    std::map<std::string, bool> leafSet;  // a value other than the default seen
    std::map<std::string, bool> arrayFilled;
    std::map<std::string, std::set<bool>> optionalStates;
    std::map<std::string, std::set<std::size_t>> choicesSeen;
    std::map<std::string, std::size_t> choiceSizes;

    template <class T>
    void leaf(const std::string& key, const T& value)
    {
        // operator[] first creates the entry as false, so a field gets a key even if it never
        // holds anything else. The comparison is with T{}, meaning zero, false or the enumerator
        // of value zero.
        leafSet[key] = leafSet[key] || !(value == T{});
    }
    void array(const std::string& key, std::size_t size) { arrayFilled[key] = arrayFilled[key] || size > 0; }
    template <class T>
    void optional(const std::string& key, const std::optional<T>& value)
    {
        // Collects true and false; two elements mean that the optional was met in both states.
        // This also covers what is inside it, since fields of an optional that is never present
        // get no key at all.
        optionalStates[key].insert(value.has_value());
    }
    void choice(const std::string& key, std::size_t index, std::size_t size)
    {
        choicesSeen[key].insert(index);
        choiceSizes[key] = size;
    }
};

// Changes the n-th leaf or optional of a record (in walk order); with
// kKeys it tells which it changed.
template <bool Keys>
struct Mutator
{
    // Leaves and optionals share one numbering, from 0 in walk order. Array sizes and choices are
    // neither counted nor changed.
    static constexpr bool kKeys = Keys;
    explicit Mutator(std::size_t n) : target(n) {}

    std::size_t target;
    std::size_t count = 0;
    std::string changed;

    template <class T>
    void leaf(const std::string& key, T& value)
    {
        // The counter moves on at every call, so exactly one position matches. After a run with an
        // unreachable target, `count` is the number of positions.
        if (count++ != target)
            return;
        // Flipping the lowest bit gives a different value for any start and cannot overflow: 60
        // becomes 61 and 61 becomes 60. Enumerations go through their underlying type, as they
        // have no ^ of their own.
        if constexpr (std::is_same_v<T, bool>)
            value = !value;
        else if constexpr (std::is_enum_v<T>)
            value = static_cast<T>(static_cast<std::underlying_type_t<T>>(value) ^ 1);
        else
            value = static_cast<T>(value ^ 1);
        changed = key;
    }
    void array(const std::string&, std::size_t) {}
    template <class T>
    void optional(const std::string& key, std::optional<T>& value)
    {
        if (count++ != target)
            return;
        // A created value is walked afterwards and raises the count further, but the target is
        // already passed, so no second change follows.
        if (value.has_value())
            value.reset();
        else
            value.emplace();
        changed = key + " (presence)";
    }
    void choice(const std::string&, std::size_t, std::size_t) {}
};

// ---------------------------------------------------------------------------
// The samples of each record and the changes that touch one structural byte
// of a sample's BLOB first (a choice index, a presence flag, an array count).

struct Change
{
    // Takes void* so that one type serves all records. The pointer must be to the record of the
    // Samples specialization that made the change. An empty function means the record has no such
    // structure.
    std::function<void(void*)> apply;  // on the first sample
    const char* field;                 // the field path the decoder names
};

// Declared without a body, so a record type added to RecordTypes does not compile until it has its
// own samples. All() must put the full sample first, because the changes dereference optionals and
// index lists that the bare forms lack.
template <class T>
struct Samples;

template <>
struct Samples<routing::RoutingGeoTile>
{
    static std::vector<routing::RoutingGeoTile> All() { return {RoutingGeoTile(true), RoutingGeoTile(false)}; }
    static Change Choice()
    {
        return {[](void* p) {
                    static_cast<routing::RoutingGeoTile*>(p)->roadGeoLine.roadGeoLine[0].attrInfo =
                        routing::RoadGeoLineAttrInfo::Explicit();
                },
                "roadGeoLine.roadGeoLine.attrInfo.info"};
    }
    // Point 1 is the one with shapePoints in the full sample, so resetting it flips that presence
    // flag from 1 to 0.
    static Change Optional()
    {
        return {[](void* p) {
                    static_cast<routing::RoutingGeoTile*>(p)->roadShapes->shapePointInfo[1].shapePoints.reset();
                },
                "roadShapes.shapePointInfo.shapePoints"};
    }
    // The count of lines goes from 2 to 3. It stands before the elements, so it is the first byte
    // to differ.
    static Change Array()
    {
        return {[](void* p) { static_cast<routing::RoutingGeoTile*>(p)->roadGeoLine.roadGeoLine.emplace_back(); },
                "roadGeoLine.roadGeoLine"};
    }
};

template <>
struct Samples<attrmaps::AttributeLayer>
{
    static std::vector<attrmaps::AttributeLayer> All() { return {AttributeLayer(true), AttributeLayer(false)}; }
    // An empty list of another entry type is enough: the choice index comes before the list's
    // content, so it differs first.
    static Change Choice()
    {
        return {[](void* p) {
                    auto& map = static_cast<attrmaps::AttributeLayer*>(p)->attributeMapList.attrMap[0];
                    map.entries = std::vector<attrmaps::AttrValues4AllFeatures>();
                },
                "attributeMapList.attrMap.entries"};
    }
    // std::get takes the alternative by its index, which equals the kind. It throws if the sign
    // list is no longer the first value, so a reordered sample shows up here instead of changing
    // the wrong flag.
    static Change Optional()
    {
        return {[](void* p) {
                    auto& map = static_cast<attrmaps::AttributeLayer*>(p)->attributeMapList.attrMap[0];
                    auto& entries = std::get<0>(map.entries);
                    auto& list = std::get<static_cast<std::size_t>(Kind::LANDMARK_LIST_SIGN)>(
                        entries[0].attrValList.values[0].value);
                    auto& sign = std::get<landmark::LandmarkObjectSign>(list.landmarks[0].details[0].details.value);
                    sign.signMeaning.reset();
                },
                "attributeMapList.attrMap.entries.attrValList.values.value.landmarks.details.details.value."
                "signMeaning"};
    }
    // numAttrCodes is deliberately left at 3 while the list grows to four codes. If it were raised
    // as well, it could become the first byte to differ in place of the array count.
    static Change Array()
    {
        return {[](void* p) {
                    auto& types = static_cast<attrmaps::AttributeLayer*>(p)->attributeMapList.attrTypeRef[0];
                    types.attributeTypeCodes.push_back(attrdefs::AttributeTypeCode::SPEED_LIMIT);
                },
                "attributeMapList.attrTypeRef.attributeTypeCodes"};
    }
};

template <>
struct Samples<bmd::BmdTile>
{
    static std::vector<bmd::BmdTile> All() { return {BmdTile(true), BmdTile(false)}; }
    static Change Choice()
    {
        return {[](void* p) {
                    static_cast<bmd::BmdTile*>(p)->lines->lineFeatureClassLists[0].lines[0].attrInfo =
                        bmd::LineAttrInfo::Explicit();
                },
                "lines.lineFeatureClassLists.lines.attrInfo.info"};
    }
    // Drops the whole optional at once, so its presence flag is what the two BLOBs first disagree
    // on.
    static Change Optional()
    {
        return {[](void* p) { static_cast<bmd::BmdTile*>(p)->lines.reset(); }, "lines"};
    }
    // The list of attributes grows from 2 to 3 while numLineAttributes keeps its 2, so the
    // difference lies in the array count.
    static Change Array()
    {
        return {[](void* p) { static_cast<bmd::BmdTile*>(p)->lines->attributes.emplace_back(); }, "lines.attributes"};
    }
};

template <>
struct Samples<bmd::ExtRoutingTileReferences>
{
    static std::vector<bmd::ExtRoutingTileReferences> All()
    {
        return {ExtRoutingTileReferences(true), ExtRoutingTileReferences(false)};
    }
    // The record is a plain list of ids without variants or optionals; the empty functions make
    // the corruption test leave those two cases out.
    static Change Choice() { return {nullptr, nullptr}; }
    static Change Optional() { return {nullptr, nullptr}; }
    static Change Array()
    {
        return {[](void* p) { static_cast<bmd::ExtRoutingTileReferences*>(p)->extTileIds.push_back(1); },
                "extTileIds"};
    }
};

template <>
struct Samples<landmark::LandmarkTile>
{
    static std::vector<landmark::LandmarkTile> All() { return {LandmarkTile(true), LandmarkTile(false)}; }
    // The entry refers to directed link 7; link id 7 keeps the number and changes the alternative.
    static Change Choice()
    {
        return {[](void* p) {
                    auto& map = static_cast<landmark::LandmarkTile*>(p)->landmarkLayer.attributeMapList.attrMap[0];
                    std::get<0>(map.entries)[0].feature = attrmaps::FeatureReference::LinkId(7);
                },
                "landmarkLayer.attributeMapList.attrMap.entries.feature.reference"};
    }
    // Value 1 of the first entry is the lane range mask, which has its laneGroupId in the full
    // form.
    static Change Optional()
    {
        return {[](void* p) {
                    auto& map = static_cast<landmark::LandmarkTile*>(p)->landmarkLayer.attributeMapList.attrMap[0];
                    auto& value = std::get<0>(map.entries)[0].attrValList.values[1].value;
                    std::get<static_cast<std::size_t>(Kind::LANE_RANGE_MASK)>(value).laneGroupId.reset();
                },
                "landmarkLayer.attributeMapList.attrMap.entries.attrValList.values.value.laneGroupId"};
    }
    // Taking a value away serves as well as adding one: the count goes from 3 to 2.
    static Change Array()
    {
        return {[](void* p) {
                    auto& map = static_cast<landmark::LandmarkTile*>(p)->landmarkLayer.attributeMapList.attrMap[0];
                    std::get<0>(map.entries)[0].attrValList.values.pop_back();
                },
                "landmarkLayer.attributeMapList.attrMap.entries.attrValList.values"};
    }
};

template <>
struct Samples<nds::lane::main::LaneTile>
{
    static std::vector<nds::lane::main::LaneTile> All()
    {
        return {LaneTile(Form::FULL), LaneTile(Form::BARE), LaneTile(Form::MAPS_ONLY)};
    }
    // Uses the second map, which holds entries for one feature, so switching to the list for many
    // features changes its choice index.
    static Change Choice()
    {
        return {[](void* p) {
                    auto& maps = *static_cast<nds::lane::main::LaneTile*>(p)->attributeMaps;
                    maps.attrMap[1].entries = std::vector<attrmaps::AttrValues4ManyFeatures>();
                },
                "attributeMaps.attrMap.entries"};
    }
    static Change Optional()
    {
        return {[](void* p) { static_cast<nds::lane::main::LaneTile*>(p)->externalTileIdList.reset(); },
                "externalTileIdList"};
    }
    // Two tile ids become three; this list comes with the full form, so the optional may be
    // dereferenced.
    static Change Array()
    {
        return {[](void* p) {
                    static_cast<nds::lane::main::LaneTile*>(p)->externalTileIdList->tileId.push_back(3);
                },
                "externalTileIdList.tileId"};
    }
};

template <class T>
class KitRecordsTest : public ::testing::Test
{
};

using RecordTypes = ::testing::Types<routing::RoutingGeoTile, attrmaps::AttributeLayer, bmd::BmdTile,
                                     bmd::ExtRoutingTileReferences, landmark::LandmarkTile, nds::lane::main::LaneTile>;

class RecordNames
{
public:
    template <class T>
    static std::string GetName(int)
    {
        const std::string name = TypeName(typeid(T));
        // Keeps what follows the last colon, since a test name cannot contain the namespaces. For
        // a name without any colon rfind gives npos, and npos + 1 wraps to 0, so the whole name is
        // kept.
        return name.substr(name.rfind(':') + 1);
    }
};

TYPED_TEST_SUITE(KitRecordsTest, RecordTypes, RecordNames);

// Guards the other tests: a field that keeps its default in all samples could be dropped by the
// codec without a round trip noticing. A new field, optional or alternative makes this fail until
// the samples use it.
TYPED_TEST(KitRecordsTest, SamplesCoverEveryFieldOptionalAndChoice)
{
    Coverage coverage;
    // A copy, as Walk needs a record it may modify. The empty key is never reported, because the
    // walk of a record starts new keys from its own fields.
    for (TypeParam sample : Samples<TypeParam>::All())
        Walk(coverage, "", sample);

    for (const auto& [key, set] : coverage.leafSet)
        EXPECT_TRUE(set) << key << " keeps its default in every sample";
    for (const auto& [key, filled] : coverage.arrayFilled)
        EXPECT_TRUE(filled) << key << " is empty in every sample";
    // A state is entered together with the key, so the set is never empty and begin() can be read
    // in the message.
    for (const auto& [key, states] : coverage.optionalStates)
        EXPECT_EQ(states.size(), 2u) << key << " is " << (*states.begin() ? "present" : "absent")
                                     << " in every sample";
    for (const auto& [key, seen] : coverage.choicesSeen)
        EXPECT_EQ(seen.size(), coverage.choiceSizes[key]) << key << ": some alternative is in no sample";
    // Without any leaf the loops above would check nothing and pass; this makes an empty visit()
    // list fail.
    EXPECT_FALSE(coverage.leafSet.empty());
}

TYPED_TEST(KitRecordsTest, RoundTripGivesTheSampleBack)
{
    const std::vector<TypeParam> written = Samples<TypeParam>::All();
    // Stops the test before the next line indexes element 1.
    ASSERT_GE(written.size(), 2u);
    EXPECT_FALSE(written[0] == written[1]) << "the samples must differ for the round trip to show anything";

    for (std::size_t i = 0; i < written.size(); ++i)
    {
        const Bytes blob = encodeBlob(written[i]);
        // Decode over another sample: every field must be replaced.
        TypeParam decoded = written[(i + 1) % written.size()];
        // The targets go round in a ring. With the three lane tile samples, 0 is decoded over 1, 1
        // over 2 and 2 over 0, so present optionals must be cleared and absent ones created.
        decodeBlob(blob.data(), blob.size(), decoded);
        // Compared with a newly built sample and not with the one that was encoded.
        EXPECT_TRUE(decoded == Samples<TypeParam>::All()[i]) << "sample " << i;
        // Encoding again must give the same bytes, which would reveal a difference that operator==
        // does not look at.
        EXPECT_EQ(encodeBlob(decoded), blob) << "sample " << i;
    }
}

// Changes one leaf or presence state at a time and expects operator== to see it. The round-trip
// test depends on this, since an equality that skipped a field would let a lost field pass.
TYPED_TEST(KitRecordsTest, EqualityComparesEveryFieldOfTheList)
{
    const TypeParam original = Samples<TypeParam>::All()[0];
    // The largest std::size_t is never reached by the counter, so this walk changes nothing and
    // just counts the positions.
    Mutator<false> counter(static_cast<std::size_t>(-1));
    TypeParam walked = original;
    Walk(counter, "", walked);
    ASSERT_GT(counter.count, 0u);

    // Each step copies and walks the whole record, so the work grows with the square of its size.
    // That is why the mutator runs without keys here.
    for (std::size_t n = 0; n < counter.count; ++n)
    {
        TypeParam changed = original;
        Mutator<false> mutator(n);
        Walk(mutator, "", changed);
        // Only now is the same position walked a second time with keys, to name the field in the
        // message.
        if (changed == original)
        {
            TypeParam again = original;
            Mutator<true> named(n);
            Walk(named, "", again);
            ADD_FAILURE() << "a change of " << named.changed << " goes unnoticed";
        }
    }
}

// Damages the BLOB of the full sample in one way per case and expects a refusal with a fitting
// message, from both tryDecodeBlob and decodeBlob.
TYPED_TEST(KitRecordsTest, CorruptBlobsAreRefused)
{
    const TypeParam sample = Samples<TypeParam>::All()[0];
    const Bytes blob = encodeBlob(sample);

    struct Case
    {
        std::string name;
        Bytes blob;
        // May be empty: an empty text is found in any string, so then just the general "corrupt
        // BLOB: " prefix counts.
        std::string expected;  // part of the decoder's message
    };
    std::vector<Case> cases;

    // Truncations: at every byte near both ends, at 256 points between.
    const std::size_t step = blob.size() / 256 + 1;
    // For a BLOB of 10000 bytes the step is 40: lengths 0 to 127 are tried one by one, then every
    // 40th, then one by one again through the last 128. Below 256 bytes the step is 1 and every
    // length is tried. Beyond length 0 the wording is left open, since a cut can be noticed in
    // more than one way.
    for (std::size_t n = 0; n < blob.size(); n += (n < 128 || n + 128 >= blob.size()) ? 1 : step)
        cases.push_back({"cut to " + std::to_string(n) + " bytes", Bytes(blob.begin(), blob.begin() + n),
                         n == 0 ? "truncated" : ""});
    Bytes longer = blob;
    // All fields decode correctly here, so the refusal depends on the decoder checking that the
    // whole BLOB was used.
    longer.push_back(0);
    cases.push_back({"a byte left over", longer, "1 bytes left over"});
    Bytes version = blob;
    // Byte 0 is the format version, which the encoder writes as 1.
    version[0] = 2;
    cases.push_back({"other format version", version, "format version 2"});

    // The first byte in which the sample and its changed copy differ is the
    // structural byte the change touched.
    auto structuralByte = [&](const Change& change) {
        TypeParam changed = sample;
        change.apply(&changed);
        const Bytes other = encodeBlob(changed);
        std::size_t at = 0;
        // Stops at the shorter BLOB, since a change may alter the length. The callers use the
        // result as an index into `blob`, so a change must alter a byte that lies within it.
        while (at < blob.size() && at < other.size() && blob[at] == other[at])
            ++at;
        return at;
    };
    const std::string in = " in field ";
    if (const Change change = Samples<TypeParam>::Choice(); change.apply)
    {
        Bytes b = blob;
        // 255 is above any choice index of these records. The message is checked in two cases
        // because the number of alternatives stands between the two parts looked for.
        b[structuralByte(change)] = 0xFF;
        cases.push_back({"choice out of range", b, "choice 255 of"});
        cases.push_back({"choice out of range names its field", b, in + change.field + " at byte"});
    }
    if (const Change change = Samples<TypeParam>::Optional(); change.apply)
    {
        Bytes b = blob;
        // A presence flag is 0 or 1, so 2 is the smallest number that must be refused.
        b[structuralByte(change)] = 2;
        cases.push_back({"presence flag 2", b, "presence flag 2" + in + change.field + " at byte"});
    }
    {
        const Change change = Samples<TypeParam>::Array();
        const std::size_t at = structuralByte(change);
        // Sizes are written seven bits to a byte, with the high bit set if more follow. Below 0x80
        // the old count is a single byte, which is what the insert further down relies on when it
        // skips exactly one.
        ASSERT_LT(blob[at], 0x80) << "a one-byte count is expected there";
        // A count larger than the whole BLOB, as a size in its shortest form.
        Bytes b(blob.begin(), blob.begin() + at);
        // More elements than the BLOB has bytes, so the decoder has to refuse the count itself
        // before it reads or reserves space for them.
        const std::size_t count = blob.size() + 200;
        // The low seven bits go first. For a BLOB of 1000 bytes the count is 1200: 1200 & 0x7F is
        // 0x30, written as 0xB0, and the remaining 9 is written as 0x09 and ends the loop.
        for (std::size_t rest = count; ; rest >>= 7)
        {
            b.push_back(static_cast<std::uint8_t>(rest < 0x80 ? rest : 0x80 | (rest & 0x7F)));
            if (rest < 0x80)
                break;
        }
        b.insert(b.end(), blob.begin() + at + 1, blob.end());
        // The comma closes the text right after the count, so the expected number and wording must
        // both match.
        cases.push_back({"count larger than the bytes left", b,
                         "array of " + std::to_string(count) + " elements" + "," });
        cases.push_back({"count larger than the bytes left names its field", b, in + change.field + " at byte"});
    }

    for (const Case& c : cases)
    {
        TypeParam record;
        std::string error;
        // One record serves both calls for a case; nothing is asked of its content after a
        // refusal.
        EXPECT_FALSE(datascript::tryDecodeBlob(c.blob.data(), c.blob.size(), record, &error)) << c.name;
        EXPECT_NE(error.find("corrupt BLOB: "), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        EXPECT_THROW(decodeBlob(c.blob.data(), c.blob.size(), record), CorruptDataException) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Attribute values.

TEST(KitAttributeValueTest, EachAccessorAnswersItsKindOnly)
{
    using attrmaps::AttributeValue;
    // The accessors in the order of the kinds.
    const std::vector<std::function<bool(const AttributeValue&)>> accessors = {
        [](const AttributeValue& v) { return v.transitionMask2_4Val() != nullptr; },
        [](const AttributeValue& v) { return v.transitionMask5Val() != nullptr; },
        [](const AttributeValue& v) { return v.transitionMask6_8Val() != nullptr; },
        [](const AttributeValue& v) { return v.timeRangeOfDay() != nullptr; },
        [](const AttributeValue& v) { return v.daysOfWeek() != nullptr; },
        [](const AttributeValue& v) { return v.daysOfMonth() != nullptr; },
        [](const AttributeValue& v) { return v.monthsOfYear() != nullptr; },
        [](const AttributeValue& v) { return v.metricWeight() != nullptr; },
        [](const AttributeValue& v) { return v.frequentlyUsedVehicleTypes() != nullptr; },
        [](const AttributeValue& v) { return v.bigVehicles() != nullptr; },
        [](const AttributeValue& v) { return v.publicServiceVehicles() != nullptr; },
        [](const AttributeValue& v) { return v.continuedTurnRestriction() != nullptr; },
        [](const AttributeValue& v) { return v.backwardsContinuedTurnRestriction() != nullptr; },
        [](const AttributeValue& v) { return v.intermediateDownLinks() != nullptr; },
        [](const AttributeValue& v) { return v.curvaturePointList() != nullptr; },
        [](const AttributeValue& v) { return v.slopeArray() != nullptr; },
        [](const AttributeValue& v) { return v.laneWidthArray() != nullptr; },
        [](const AttributeValue& v) { return v.speedLimit() != nullptr; },
        [](const AttributeValue& v) { return v.minimumSpeed() != nullptr; },
        [](const AttributeValue& v) { return v.numLanes() != nullptr; },
        [](const AttributeValue& v) { return v.validityRange() != nullptr; },
        [](const AttributeValue& v) { return v.laneMarking() != nullptr; },
        [](const AttributeValue& v) { return v.laneMask() != nullptr; },
        [](const AttributeValue& v) { return v.shoulderLaneType() != nullptr; },
        [](const AttributeValue& v) { return v.landmarkListSign() != nullptr; },
        [](const AttributeValue& v) { return v.landmarkListMarking() != nullptr; },
        [](const AttributeValue& v) { return v.landmarkListTrafficLight() != nullptr; },
        [](const AttributeValue& v) { return v.landmarkListPole() != nullptr; },
        [](const AttributeValue& v) { return v.landmarkListWall() != nullptr; },
        [](const AttributeValue& v) { return v.laneRangeMask() != nullptr; },
        [](const AttributeValue& v) { return v.signPosition() != nullptr; },
        [](const AttributeValue& v) { return v.laneGroup() != nullptr; },
        [](const AttributeValue& v) { return v.featureReference() != nullptr; },
        [](const AttributeValue& v) { return v.isRaceTrack() != nullptr; },
    };
    const std::size_t kinds = std::variant_size_v<decltype(AttributeValue::value)>;
    // The loop below indexes the accessors by kind, so their number must match before it runs. A
    // new kind stops the test here until its accessor is added to the list, at the place of its
    // index.
    ASSERT_EQ(accessors.size(), kinds);

    std::set<std::size_t> met;
    for (const AttributeValue& value : EveryValueKind(true))
    {
        met.insert(value.value.index());
        // Kind numbers and variant indexes have to agree, because samples and tests turn a Kind
        // into the index for std::get.
        EXPECT_EQ(static_cast<std::size_t>(value.kind()), value.value.index());
        // Every value is put to all accessors: its own must answer and the other 33 must return
        // null.
        for (std::size_t k = 0; k < kinds; ++k)
            EXPECT_EQ(accessors[k](value), k == value.value.index()) << "accessor " << k << ", value of kind "
                                                                     << value.value.index();
    }
    // Confirms that the sample values covered all kinds, so no accessor was tested on foreign
    // values alone.
    EXPECT_EQ(met.size(), kinds);
}

// A record of flags only is its flags, one byte each: its visit() list must
// name them all.
template <class FlagRecord>
std::size_t ListedFlags()
{
    // visit() hands over each listed flag; the operator accepts bool alone, so a field of another
    // type in the list would not compile.
    struct Counter
    {
        std::size_t n = 0;
        void operator()(const char*, bool&) { ++n; }
    } counter;
    FlagRecord record;
    record.visit(counter);
    return counter.n;
}

TEST(KitAttributeValueTest, FlagRecordsListEveryFlag)
{
    // A bool takes one byte, so the size of the record is its number of flags. A flag added to the
    // record but not to visit() makes the size one larger than the count.
    EXPECT_EQ(ListedFlags<attrdefs::LaneMarking>(), sizeof(attrdefs::LaneMarking));
    EXPECT_EQ(ListedFlags<attrdefs::LaneMask>(), sizeof(attrdefs::LaneMask));
    EXPECT_EQ(ListedFlags<attrdefs::DaysOfWeek>(), sizeof(attrdefs::DaysOfWeek));
    EXPECT_EQ(ListedFlags<attrdefs::DaysOfMonth>(), sizeof(attrdefs::DaysOfMonth));
    EXPECT_EQ(ListedFlags<attrdefs::MonthsOfYear>(), sizeof(attrdefs::MonthsOfYear));
    EXPECT_EQ(ListedFlags<attrdefs::FrequentlyUsedVehicleTypes>(), sizeof(attrdefs::FrequentlyUsedVehicleTypes));
    EXPECT_EQ(ListedFlags<attrdefs::BigVehicles>(), sizeof(attrdefs::BigVehicles));
    EXPECT_EQ(ListedFlags<attrdefs::PublicServiceVehicles>(), sizeof(attrdefs::PublicServiceVehicles));
    // Comparing with sizeof cannot notice a flag missing from both the record and its list; these
    // two fixed numbers can.
    EXPECT_EQ(ListedFlags<attrdefs::DaysOfMonth>(), 32u);
    EXPECT_EQ(ListedFlags<attrdefs::LaneMask>(), 16u);
}

// The byte layout of small values, as FORMAT.md gives it: choice indexes,
// presence flags and the field order are part of the map format.
TEST(KitAttributeValueTest, LayoutOfSmallValues)
{
    using attrmaps::AttributeValue;
    using attrmaps::FeatureReference;
    struct Case
    {
        const char* name;
        Bytes actual;
        Bytes expected;
    };
    lanedefs::LaneRange percent;
    percent.range = lanedefs::PercentageRange{{8, 128}, {8, 255}};
    // Each expected row starts with the version byte 0x01. For vertex 300 there follow numVx4 =
    // 15, a presence flag, numVx8 = 255, another flag and 300 as 0x2C 0x01, low byte first. Vertex
    // 20 ends with flag 0x00, as it has no numVx16. The speed limit is choice 17 and then the
    // value 60. In the percentage range, 128 and 255 take four bytes each.
    const Case cases[] = {
        {"vertex 300", encodeBlob(Position(300)), {0x01, 0x0F, 0x01, 0xFF, 0x01, 0x2C, 0x01}},
        {"vertex 20", encodeBlob(Position(20)), {0x01, 0x0F, 0x01, 0x14, 0x00}},
        {"speed limit 60", encodeBlob(AttributeValue::Make<Kind::SPEED_LIMIT>(std::uint8_t{60})), {0x01, 17, 60}},
        {"race track", encodeBlob(AttributeValue::Make<Kind::IS_RACE_TRACK>(true)), {0x01, 33, 0x01}},
        {"directed link 7 negative", encodeBlob(FeatureReference::DirectedLinkRef(7, false)),
         {0x01, 0x01, 0x00, 0x07, 0x00}},
        {"road geo line 9", encodeBlob(FeatureReference::RoadGeoLineId(9)), {0x01, 0x04, 0x09, 0x00}},
        {"percentage range", encodeBlob(percent),
         {0x01, 0x03, 0x08, 0x80, 0x00, 0x00, 0x00, 0x08, 0xFF, 0x00, 0x00, 0x00}},
        {"external road geo line", encodeBlob(RoadGeoLineReferenceChoice::External(1, 44, true)),
         {0x01, 0x01, 0x01, 0x00, 0x01, 0x2C, 0x00}},
    };
    // A mismatch means that BLOBs already written would be read differently, so a failing row
    // calls for a look at the codec or the field order before the expected bytes are touched.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

}  // namespace

}  // namespace kit_records_test
