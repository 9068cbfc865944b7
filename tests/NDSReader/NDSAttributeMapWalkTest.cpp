// The walk over attribute maps that the tile readers share: which feature
// ids it takes, which maps and entries it gives the reader, and what it
// reports of a damaged list.
#include "NDSReader/NDSAttributeMapWalk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NDSReader/NDSReadHelpers.h"
#include "tests/support/LogCapture.h"

namespace {

namespace attrmaps = nds::common::flexattr::attrmaps;
using attrmaps::FeatureReference;
using attrmaps::ReferenceType;
using Code = nds::common::flexattr::attrdefs::AttributeTypeCode;

// Adds simple intersections to the link and geo line types, so the table below can reach the
// intersection branch. RecordingWalk further down takes only the link and geo line types.
constexpr NDSReferenceTypes ALL_TYPES = LINK_AND_GEO_LINE_REFERENCES |
                                        ReferenceTypeBit(ReferenceType::ROUTING_SIMPLE_INTERSECTION);

// Puts the whole key into one string, so one comparison checks the three ids and the direction
// together. 65535 stands for an id that is not set: a key holding nothing reads
// "65535/65535/65535+".
std::string KeyText(const NDSFeatureKey& key)
{
    return std::to_string(key.m_usLinkId) + "/" + std::to_string(key.m_usRoadGeoLineId) + "/" +
           std::to_string(key.m_usIntersectionId) + (key.m_bPositive ? "+" : "-");
}

// The return value and the key answer different questions. A reference of the wrong kind returns
// false with an empty key; a type outside the taken mask returns true, also with an empty key. So
// true alone does not tell a caller that an id was found.
TEST(NDSAttributeMapWalkTest, FeatureKeyFollowsTheMapsReferenceType)
{
    struct Case
    {
        ReferenceType type;
        FeatureReference feature;
        NDSReferenceTypes taken;
        // Expected return value: false where the map's type is taken but the reference held is of
        // another kind.
        bool bRead;
        const char* key;  // link/geo line/intersection, direction
    };
    const Case cases[] = {
        {ReferenceType::ROUTING_SIMPLE_INTERSECTION, FeatureReference::IntersectionRef(4), ALL_TYPES, true,
         "65535/65535/4+"},
        {ReferenceType::ROUTING_LINK_DIRECTED, FeatureReference::DirectedLinkRef(7, false), ALL_TYPES, true,
         "7/65535/65535-"},
        {ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(9), ALL_TYPES, true,
         "9/65535/65535+"},
        {ReferenceType::ROUTING_ROAD_GEO_LINE_DIRECTED, FeatureReference::DirectedRoadGeoLineRef(3, false), ALL_TYPES,
         true, "65535/3/65535-"},
        {ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS, FeatureReference::RoadGeoLineId(5), ALL_TYPES, true,
         "65535/5/65535+"},
        // A reference of another kind than the map's type: nothing taken.
        {ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::RoadGeoLineId(5), ALL_TYPES, false,
         "65535/65535/65535+"},
        {ReferenceType::ROUTING_LINK_DIRECTED, FeatureReference::LinkId(9), ALL_TYPES, false, "65535/65535/65535+"},
        // A type the reader does not take gives no id, whatever is held.
        {ReferenceType::ROUTING_LINK_DIRECTED, FeatureReference::DirectedLinkRef(7, false),
         LINK_AND_GEO_LINE_REFERENCES & ~ReferenceTypeBit(ReferenceType::ROUTING_LINK_DIRECTED), true,
         "65535/65535/65535+"},
        {ReferenceType::ROUTING_SIMPLE_INTERSECTION, FeatureReference::LinkId(9), LINK_AND_GEO_LINE_REFERENCES, true,
         "65535/65535/65535+"},
        {static_cast<ReferenceType>(200), FeatureReference::LinkId(9), ALL_TYPES, true, "65535/65535/65535+"},
    };
    for (const Case& c : cases)
    {
        NDSFeatureKey key;
        // Expected keys never contain link id 1, so a ReadFeatureKey that wrote only the id it
        // found would fail. In the intersection row, for example, the link id has to go from 1
        // back to 65535.
        key.m_usLinkId = 1;  // left over from an earlier entry
        EXPECT_EQ(ReadFeatureKey(c.type, c.feature, c.taken, key), c.bRead) << static_cast<int>(c.type);
        EXPECT_EQ(KeyText(key), c.key) << static_cast<int>(c.type);
    }
}

// The values are default-constructed, because the walk tests look only at how many of them arrive.
attrmaps::AttrValues4OneFeature Entry(const FeatureReference& feature, std::size_t values)
{
    attrmaps::AttrValues4OneFeature entry;
    entry.feature = feature;
    entry.attrValList.values.resize(values);
    return entry;
}

// The two counts are passed apart from the lists so that a caller can make them disagree. Type and
// map are pushed together, which keeps index i of attrTypeRef describing index i of attrMap.
// numMaps is left to the caller.
void AddMap(attrmaps::AttributeMapList& list, std::vector<Code> codes, std::uint8_t numCodes, ReferenceType type,
            std::vector<attrmaps::AttrValues4OneFeature> entries, std::uint16_t numEntries)
{
    attrmaps::AttributeTypeRef ref;
    ref.numAttrCodes = numCodes;
    ref.attributeTypeCodes = std::move(codes);
    ref.referenceType = type;
    attrmaps::AttributeMap map;
    map.numEntries = numEntries;
    map.entries = std::move(entries);
    list.attrTypeRef.push_back(ref);
    list.attrMap.push_back(map);
}

// A list with every fault the walk reports: 6 maps given for 5 held, a map
// of values to many features, a map without a code, a code count and an
// entry count that disagree with their lists, an entry whose reference is
// not of its map's type, and a map whose code the reader does not want.
attrmaps::AttributeMapList DamagedList()
{
    attrmaps::AttributeMapList list;
    list.numMaps = 6;
    AddMap(list, {Code::CURVATURE}, 1, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS,
           {Entry(FeatureReference::LinkId(1), 1)}, 1);
    // Map 0 has a wanted code and matching counts, so its absence from both expected lists below
    // can only come from the kind of entries put in here.
    list.attrMap.back().entries = std::vector<attrmaps::AttrValues4ManyFeatures>(1);
    // Map 1: the code count 0 agrees with the empty list, so no count report is due. Whether its
    // entry is given depends on the bSkipUncoded flag.
    AddMap(list, {}, 0, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, {Entry(FeatureReference::LinkId(2), 1)}, 1);
    // Map 2 claims 3 codes for 2 and 9 entries for 3. Its middle entry holds an undirected link id
    // in a map of directed links; the good entries on both sides show that the walk carries on
    // after it.
    AddMap(list, {Code::SLOPE_ARRAY, Code::LANE_RANGE_MASK}, 3, ReferenceType::ROUTING_LINK_DIRECTED,
           {Entry(FeatureReference::DirectedLinkRef(3, false), 2), Entry(FeatureReference::LinkId(4), 2),
            Entry(FeatureReference::DirectedLinkRef(5, true), 2)},
           9);
    AddMap(list, {Code::SPEED_LIMIT}, 1, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS,
           {Entry(FeatureReference::LinkId(6), 1)}, 1);
    AddMap(list, {Code::CURVATURE}, 1, ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS,
           {Entry(FeatureReference::RoadGeoLineId(7), 1), Entry(FeatureReference::RoadGeoLineId(8), 1)}, 1);
    return list;
}

// Writes every report and every entry given into one line each.
class RecordingWalk : public NDSAttributeMapWalk
{
public:
    // With bSkipUncoded a map without codes is reported and passed over; with bSkipForeign an
    // entry whose reference does not fit is reported but not given.
    RecordingWalk(bool bSkipUncoded, bool bSkipForeign)
        : NDSAttributeMapWalk(LINK_AND_GEO_LINE_REFERENCES, bSkipUncoded, bSkipForeign)
    {
    }

    // Entries go into the same list as the reports, so the tests also fix the order between them.
    // The list is not cleared here, so each test walks with a new object.
    std::vector<std::string> Walked(const attrmaps::AttributeMapList& list)
    {
        Walk(list, [this](const NDSAttributeMapEntry& entry) {
            Say("entry " + std::to_string(entry.m_map) + "." + std::to_string(entry.m_entry) + " codes " +
                std::to_string(entry.m_codes) + " values " + std::to_string(entry.m_values.size()) + " key " +
                KeyText(entry.m_feature) + (entry.m_bFeatureRead ? "" : " foreign"));
        });
        return m_lines;
    }

protected:
    // Refuses the single code of map 3, which then leaves no line at all, not even a "done" one.
    bool Wants(unsigned short usCode) const override
    {
        return usCode != static_cast<unsigned short>(Code::SPEED_LIMIT);
    }
    void MapCountMismatch(std::size_t given, std::size_t types, std::size_t maps) override
    {
        Say("maps " + std::to_string(given) + " " + std::to_string(types) + " " + std::to_string(maps));
    }
    void CodeCountMismatch(std::size_t map, std::size_t given, std::size_t held) override
    {
        Say("codes of " + std::to_string(map) + " " + std::to_string(given) + " " + std::to_string(held));
    }
    void UncodedMapSkipped(std::size_t map) override { Say("uncoded " + std::to_string(map)); }
    void EntryCountMismatch(std::size_t map, std::size_t given, std::size_t held) override
    {
        Say("entries of " + std::to_string(map) + " " + std::to_string(given) + " " + std::to_string(held));
    }
    // Comes before the entry itself: in the keeping walk "foreign 2.1" stands ahead of "entry
    // 2.1".
    void ForeignFeature(std::size_t map, std::size_t entry, ReferenceType type) override
    {
        Say("foreign " + std::to_string(map) + "." + std::to_string(entry) + " type " +
            std::to_string(static_cast<int>(type)));
    }
    // Comes after the last entry of a map that was walked, with the number of its foreign
    // references. Maps passed over do not get here.
    void MapDone(std::size_t map, const attrmaps::AttributeTypeRef& /*type*/, std::size_t foreign) override
    {
        Say("done " + std::to_string(map) + " foreign " + std::to_string(foreign));
    }

private:
    void Say(const std::string& strLine) { m_lines.push_back(strLine); }

    std::vector<std::string> m_lines;
};

// Indices are those of the damaged list, not of what is given: after 2.1 is held back the next
// entry is still 2.2.
TEST(NDSAttributeMapWalkTest, SkippingWalkGivesOnlyCodedMapsAndMatchingReferences)
{
    const std::vector<std::string> expected = {
        "maps 6 5 5",
        "uncoded 1",
        "codes of 2 3 2",
        "entries of 2 9 3",
        "entry 2.0 codes 2 values 2 key 3/65535/65535-",
        "foreign 2.1 type 1",
        "entry 2.2 codes 2 values 2 key 5/65535/65535+",
        "done 2 foreign 1",
        "entries of 4 1 2",
        "entry 4.0 codes 1 values 1 key 65535/7/65535+",
        "done 4 foreign 0",
    };
    EXPECT_EQ(RecordingWalk(true, true).Walked(DamagedList()), expected);
}

// Map 1 is now given with 0 codes and without an "uncoded" report. Entry 2.1 arrives with its
// values but an empty key, so a reader that keeps such entries has to look at m_bFeatureRead.
TEST(NDSAttributeMapWalkTest, KeepingWalkGivesUncodedMapsAndForeignReferencesWithoutId)
{
    const std::vector<std::string> expected = {
        "maps 6 5 5",
        "entry 1.0 codes 0 values 1 key 2/65535/65535+",
        "done 1 foreign 0",
        "codes of 2 3 2",
        "entries of 2 9 3",
        "entry 2.0 codes 2 values 2 key 3/65535/65535-",
        "foreign 2.1 type 1",
        "entry 2.1 codes 2 values 2 key 65535/65535/65535+ foreign",
        "entry 2.2 codes 2 values 2 key 5/65535/65535+",
        "done 2 foreign 1",
        "entries of 4 1 2",
        "entry 4.0 codes 1 values 1 key 65535/7/65535+",
        "done 4 foreign 0",
    };
    EXPECT_EQ(RecordingWalk(false, false).Walked(DamagedList()), expected);
}

TEST(NDSAttributeMapWalkTest, EmptyListReportsNothing)
{
    EXPECT_TRUE(RecordingWalk(true, true).Walked(attrmaps::AttributeMapList()).empty());
}

// The arguments are the count given, then the count held. A count below the list is a mismatch as
// well, although nothing would be read past the end: the counter goes 1, 1, 2 over the first three
// calls.
TEST(NDSReadHelpersTest, BoundedCountTakesTheSmallerAndReportsAMismatch)
{
    testsupport::LogCapture log;
    std::size_t mismatches = 0;
    EXPECT_EQ(BoundedCount(3, 5, mismatches), 3u);
    EXPECT_EQ(BoundedCount(5, 5, mismatches), 5u);
    EXPECT_EQ(BoundedCount(7, 2, mismatches), 2u);
    EXPECT_EQ(mismatches, 2u);
    // Equal counts write no line, so the joined log below starts with the 6 against 1.
    EXPECT_EQ(BoundedCount(4, 4, "lane tile 9", "attribute map 0", "type codes"), 4u);
    EXPECT_EQ(BoundedCount(6, 1, "lane tile 9", "attribute map 0", "type codes"), 1u);
    // This form names no unit, and the message then says "entries".
    EXPECT_EQ(BoundedCount(2, 8, "routing tile 5", "routeUpLinks"), 2u);
    EXPECT_EQ(log.Joined(), "lane tile 9: attribute map 0 gives 6 type codes but holds 1; 1 read\n"
                            "routing tile 5: routeUpLinks gives 2 entries but holds 8; 2 read\n");
}

}  // namespace
