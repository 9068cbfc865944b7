// The lane tile's walk over its attribute maps, its records and converters,
// on hand-built lane tiles.
#include "NDSReader/NDSLaneTile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/CMLine.h"
#include "Common/CMPoint.h"
#include "Common/CMSingleton.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/NDSReader/LaneRecordBuilder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NdsTileFixtures.h"
#include "tests/support/ParserCleanup.h"

namespace {

using namespace lanetest;
using testsupport::LogCapture;

// The tile that each test parses as its lane tile. kT5 and kT9 below only fill external tile
// lists, so no data is ever stored for them.
const int kLaneTile = testsupport::MapTile();
const int kT5 = testsupport::TileIdAt(116.35, 39.9);
const int kT9 = testsupport::TileIdAt(116.3, 39.95);

// A tile container whose lane block holds and has parsed the lane tile.
struct ParsedLaneTile
{
    // Takes the raw tile through the whole path the tests need: it is stored in the container
    // first and then parsed, so a test can look at the records right after construction.
    explicit ParsedLaneTile(const nds::lane::main::LaneTile& raw) : impl(kLaneTile)
    {
        // This has to come before Parse, which returns -1 while the block has no raw tile.
        impl.SetRawData4LaneTile(raw);
        result = Lane().Parse(MAP_APP_MM);
    }
    NDSLaneTile& Lane() { return *impl.GetLaneTile(); }
    // The only record of the key's vector in the store, or null.
    template <class T>
    T* Only(const NDSLaneTile::AttributeVectorMap& store, const AdasAttrKey& key = AdasAttrKey(kLaneTile, 0, 0xFFFF))
    {
        // The default key is link 0 of the lane tile, with 0xFFFF in the geo line slot. That is
        // the key under which the values of MapListBuilder::Entry are filed, so tests that use
        // Entry can leave the key out.
        const auto it = store.find(key);
        // A vector of two records gives null just as a missing key does. A non-null result
        // therefore also proves that the feature got exactly one record in this store.
        if (it == store.end() || it->second->size() != 1)
            return nullptr;
        // The stores hold base pointers. The cast gives null for a record of another class, so the
        // callers' null checks test the record's type as well.
        return dynamic_cast<T*>(it->second->front());
    }

    NDSTileImpl impl;
    // What Parse returned, kept rather than checked here so that a test can compare it itself; 0
    // means that the tile was read.
    int result = 0;
};

// Each case puts one lane group and one curvature under a single feature and expects both to carry
// the same key. A key holds the tile, the link index and the geo line index, with 0xFFFF in a slot
// that the feature does not fill.
TEST(NDSLaneTileTest, EntryFeatureGivesTheKeyAndDirectionOfItsRecords)
{
    struct Case
    {
        // Printed with a failed check, since the cases share one loop.
        const char* name;
        RefType eType;
        attrmaps::FeatureReference feature;
        AdasAttrKey key;
        // The expected positive-direction value: 0 for the directed references, which are built
        // with false, and 1 for the features that carry no direction.
        unsigned char direction;
    };
    // The last two cases name neither a link nor a geo line as far as the key is concerned, so
    // both slots stay 0xFFFF. For the type cast from 7 this holds even though its entry carries
    // link id 9: the reference type of the map decides, not the number in the entry.
    const Case cases[] = {
        {"link directed", RefType::ROUTING_LINK_DIRECTED, attrmaps::FeatureReference::DirectedLinkRef(4, false),
         AdasAttrKey(kLaneTile, 4, 0xFFFF), 0},
        {"link both", RefType::ROUTING_LINK_BOTH_DIRECTIONS, attrmaps::FeatureReference::LinkId(7),
         AdasAttrKey(kLaneTile, 7, 0xFFFF), 1},
        {"geo line directed", RefType::ROUTING_ROAD_GEO_LINE_DIRECTED,
         attrmaps::FeatureReference::DirectedRoadGeoLineRef(3, false), AdasAttrKey(kLaneTile, 0xFFFF, 3), 0},
        {"geo line both", RefType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS,
         attrmaps::FeatureReference::RoadGeoLineId(5), AdasAttrKey(kLaneTile, 0xFFFF, 5), 1},
        {"simple intersection", RefType::ROUTING_SIMPLE_INTERSECTION,
         attrmaps::FeatureReference::IntersectionRef(2), AdasAttrKey(kLaneTile, 0xFFFF, 0xFFFF), 1},
        {"BMD feature", static_cast<RefType>(7), attrmaps::FeatureReference::LinkId(9),
         AdasAttrKey(kLaneTile, 0xFFFF, 0xFFFF), 1},
    };
    for (const Case& c : cases)
    {
        MapListBuilder maps;
        maps.Map({Code::LANE_GROUP, Code::CURVATURE}, c.eType,
                 {{c.feature, {GroupValue(LaneGroup(11)), CurvatureValue({{0, 5}})}}});
        ParsedLaneTile tile(maps.Tile());
        const NDSLaneGroup* pGroup = tile.Lane().FindLaneGroup(11);
        // Stops before the dereferences below if the group was not stored at all.
        ASSERT_NE(pGroup, nullptr) << c.name;
        EXPECT_EQ(pGroup->GetLinkReference(), c.key) << c.name;
        EXPECT_EQ(pGroup->GetPositiveLinkDirection(), c.direction) << c.name;
        // The curvature is found only if it was filed under the very key the lane group reports,
        // which ties the group's reference to the key of the attribute stores.
        EXPECT_NE(tile.Only<NDSCurvature>(tile.Lane().GetCurvatures(), c.key), nullptr) << c.name;
    }
}

// A validity range belongs to the lane group read last in the same value list. The three entries
// put the range before a group, after a group and after two groups in a row.
TEST(NDSLaneTileTest, ValidityRangeAppliesOnlyToTheLaneGroupBeforeIt)
{
    MapListBuilder maps;
    // The range (2, 9) comes when no group has been read in this list. It is dropped without an
    // error and is not held back for group 1, which follows it.
    maps.Entry({Code::VALIDITY_RANGE, Code::LANE_GROUP}, {ValidityValue(2, 9), GroupValue(LaneGroup(1))})
        .Entry({Code::LANE_GROUP, Code::VALIDITY_RANGE}, {GroupValue(LaneGroup(2)), ValidityValue(3, 300)})
        .Entry({Code::LANE_GROUP, Code::LANE_GROUP, Code::VALIDITY_RANGE},
               {GroupValue(LaneGroup(3)), GroupValue(LaneGroup(4)), ValidityValue(20, 21)});
    ParsedLaneTile tile(maps.Tile());
    EXPECT_EQ(tile.result, 0);
    // (0, 0) is what a group reports when no range reached it.
    EXPECT_EQ(tile.Lane().FindLaneGroup(1)->GetValidityRange(), NDSValidityRange(0, 0));
    // 300 needs the 16-bit form of the vertex number.
    EXPECT_EQ(tile.Lane().FindLaneGroup(2)->GetValidityRange(), NDSValidityRange(3, 300));
    // Group 3 is followed by group 4 before the range comes, so (20, 21) goes to group 4 alone and
    // group 3 keeps the default.
    EXPECT_EQ(tile.Lane().FindLaneGroup(3)->GetValidityRange(), NDSValidityRange(0, 0));
    EXPECT_EQ(tile.Lane().FindLaneGroup(4)->GetValidityRange(), NDSValidityRange(20, 21));
}

// In each case that ends with a mask on a record, the mask lands on the record that stands
// directly before the first mask of the list. Slope, curvature, mask gives it to the curvature;
// marking, slope, mask gives it to the slope.
TEST(NDSLaneTileTest, LaneRangeMaskGoesToTheFirstRecordOfItsValueList)
{
    // Which record of the list ends up with a mask, as letters c(urvature)
    // s(lope) m(arking) r(ace track), and the lane-group id of that mask.
    struct Case
    {
        const char* name;
        // Pairs with values by position: codes[i] says how values[i] is to be read, so both lists
        // need the same length and order.
        std::vector<Code> codes;
        std::vector<Value> values;
        // The letters of the records expected to hold a mask, in the order c, s, m, r; empty when
        // no record may have one.
        const char* masked;
        // Compared only where a mask was found, so the 0 of the cases without a mask is never
        // looked at.
        unsigned short group;
    };
    // A mask needs a record before it: with the mask first or alone, nothing is masked. Two masks
    // in a row hit the same record, and the later one wins, so the marking ends with lane group 8
    // and not 7.
    const Case cases[] = {
        {"slope, curvature, mask",
         {Code::SLOPE_ARRAY, Code::CURVATURE, Code::LANE_RANGE_MASK},
         {SlopeValue({{0, 1}}), CurvatureValue({{0, 2}}), MaskValue(7, {Complete()})},
         "c",
         7},
        {"marking, mask, mask: the second replaces the first",
         {Code::LANE_MARKING, Code::LANE_RANGE_MASK, Code::LANE_RANGE_MASK},
         {MarkingValue(true), MaskValue(7, {Complete()}), MaskValue(8, {NoRange(), Complete()})},
         "m",
         8},
        {"race track, mask", {Code::IS_RACE_TRACK, Code::LANE_RANGE_MASK}, {RaceTrackValue(), MaskValue(3, {})}, "r",
         3},
        {"mask before the record", {Code::LANE_RANGE_MASK, Code::SLOPE_ARRAY}, {MaskValue(3, {}), SlopeValue({})}, "",
         0},
        {"mask alone", {Code::LANE_RANGE_MASK}, {MaskValue(3, {Complete()})}, "", 0},
        {"marking, slope, mask", {Code::LANE_MARKING, Code::SLOPE_ARRAY, Code::LANE_RANGE_MASK},
         {MarkingValue(true), SlopeValue({}), MaskValue(4, {})}, "s", 4},
    };
    for (const Case& c : cases)
    {
        MapListBuilder maps;
        maps.Entry(c.codes, c.values);
        ParsedLaneTile tile(maps.Tile());
        // One slot for each record kind. The order must match the letters "csmr" used below, as
        // the slot number picks the letter.
        NDSLaneRangeMask* pMasks[4] = {nullptr, nullptr, nullptr, nullptr};
        // A slot stays null both when the list made no such record and when the record has no
        // mask. The comparison of the letters treats the two alike.
        if (auto* p = tile.Only<NDSCurvature>(tile.Lane().GetCurvatures()))
            pMasks[0] = p->GetLaneRangeMask();
        if (auto* p = tile.Only<NDSSlope>(tile.Lane().GetSlops()))
            pMasks[1] = p->GetLaneRangeMask();
        if (auto* p = tile.Only<NDSLaneMarking>(tile.Lane().GetLaneMarkings()))
            pMasks[2] = p->GetLaneRangeMask();
        // Race-track records are kept in the store of dummy lane links, so that is where this kind
        // is looked up.
        if (auto* p = tile.Only<NDSIsRaceTrack>(tile.Lane().GetDummyLaneLinks()))
        {
            EXPECT_EQ(p->IsDummy(), 1);
            pMasks[3] = p->GetLaneRangeMask();
        }
        std::string masked;
        for (int i = 0; i < 4; ++i)
        {
            if (pMasks[i] == nullptr)
                continue;
            // Indexes the string literal, so slot 0 adds 'c' and slot 3 adds 'r'.
            masked += "csmr"[i];
            EXPECT_EQ(pMasks[i]->GetLaneGroupId(), c.group) << c.name;
        }
        // Comparing the whole string also catches a mask that reached more than one record: "cs"
        // would fail against "c".
        EXPECT_EQ(masked, c.masked) << c.name;
    }
}

// Link 3 appears in two entries of the first map and again in the second map. Its curvatures must
// collect in one vector in the order of the entries, while its slope goes to a separate store.
TEST(NDSLaneTileTest, RecordsOfOneFeatureShareAVectorInWalkOrder)
{
    MapListBuilder maps;
    maps.Map({Code::CURVATURE, Code::LANE_MARKING}, RefType::ROUTING_LINK_BOTH_DIRECTIONS,
             {{attrmaps::FeatureReference::LinkId(3), {CurvatureValue({{0, 10}}), MarkingValue(true)}},
              {attrmaps::FeatureReference::LinkId(4), {CurvatureValue({{0, 20}}), MarkingValue(false, true)}},
              {attrmaps::FeatureReference::LinkId(3), {CurvatureValue({{1, 30}, {4, 31}, {4, 32}})}}});
    // The width value after the slope has no store of its own; it is there to show that such a
    // value does not disturb the slope read before it.
    maps.Map({Code::SLOPE_ARRAY, Code::PHYSICAL_WIDTH_METRIC}, RefType::ROUTING_LINK_BOTH_DIRECTIONS,
             {{attrmaps::FeatureReference::LinkId(3),
               {SlopeValue({{0, -3}, {3, 4}, {3, 5}}), Value::Make<Kind::METRIC_WEIGHT>(std::uint16_t{300})}}});
    ParsedLaneTile tile(maps.Tile());
    const auto& curvatures = tile.Lane().GetCurvatures();
    // Three curvature entries give two keys, because two of them name link 3.
    ASSERT_EQ(curvatures.size(), 2u);
    // at() throws if the key is missing, so a lost feature fails the test here rather than adding
    // an empty vector to the store.
    const DMAttributeVector& link3 = *curvatures.at(AdasAttrKey(kLaneTile, 3, 0xFFFF));
    ASSERT_EQ(link3.size(), 2u);
    EXPECT_EQ(static_cast<NDSCurvature*>(link3[0])->GetCurvaturePoints(), (NDSCurvature::PointMap{{0, 10}}));
    // A vertex number met twice keeps its first value.
    EXPECT_EQ(static_cast<NDSCurvature*>(link3[1])->GetCurvaturePoints(), (NDSCurvature::PointMap{{1, 30}, {4, 31}}));
    EXPECT_EQ(curvatures.at(AdasAttrKey(kLaneTile, 4, 0xFFFF))->size(), 1u);
    // Asking for the only slope of link 3 works although the link has two curvatures, since the
    // vectors are counted for each store separately.
    const auto* pSlope = tile.Only<NDSSlope>(tile.Lane().GetSlops(), AdasAttrKey(kLaneTile, 3, 0xFFFF));
    ASSERT_NE(pSlope, nullptr);
    // Slopes follow the same rule for repeated vertices: 3 is given 4 and then 5, and 4 stays.
    // Negative values pass through unchanged.
    EXPECT_EQ(pSlope->GetSlopePoints(), (NDSSlope::PointMap{{0, -3}, {3, 4}}));
    const auto* pMarking = tile.Only<NDSLaneMarking>(tile.Lane().GetLaneMarkings(), AdasAttrKey(kLaneTile, 4, 0xFFFF));
    ASSERT_NE(pMarking, nullptr);
    // MarkingValue(false, true) sets the left-one arrow and not the ahead arrow. The named getter
    // and GetArrow must agree on it.
    EXPECT_EQ(pMarking->IsLeftOne(), 1);
    EXPECT_EQ(pMarking->IsAhead(), 0);
    EXPECT_EQ(pMarking->GetArrow(NDSLaneMarking::LEFT_ONE), 1);
    // Without a mask in the value list the pointer is null; no empty mask is made up for the
    // marking.
    EXPECT_EQ(pMarking->GetLaneRangeMask(), nullptr);
}

// Two ways for a map to leave no trace: its entries are not of the single-feature form, or its
// codes have no store in the lane tile. Neither is an error.
TEST(NDSLaneTileTest, MapsOfManyOrAllFeaturesAndOtherCodesAddNothing)
{
    for (int type : {1, 2})
    {
        MapListBuilder maps;
        // The same codes and values do give records when they stand in a map with single-feature
        // entries, so the form of the map is the only reason for the empty stores.
        maps.OtherMap(type, {Code::LANE_GROUP, Code::CURVATURE, Code::IS_RACE_TRACK},
                      {GroupValue(LaneGroup(1)), CurvatureValue({{0, 1}}), RaceTrackValue()});
        ParsedLaneTile tile(maps.Tile());
        EXPECT_TRUE(tile.Lane().GetLaneGroups().empty()) << type;
        EXPECT_TRUE(tile.Lane().GetCurvatures().empty()) << type;
        EXPECT_TRUE(tile.Lane().GetDummyLaneLinks().empty()) << type;
    }
    MapListBuilder maps;
    // This is an ordinary single-feature entry, so here the type codes alone are the reason that
    // nothing is stored.
    maps.Entry({Code::PHYSICAL_WIDTH_METRIC, Code::SPEED_LIMIT, Code::LANDMARK_SIGN},
               {Value::Make<Kind::METRIC_WEIGHT>(std::uint16_t{300}), Value::Make<Kind::SPEED_LIMIT>(std::uint8_t{60}),
                Value::Make<Kind::SPEED_LIMIT>(std::uint8_t{1})});
    ParsedLaneTile tile(maps.Tile());
    // Codes without a store are passed over, and Parse still reports success.
    EXPECT_EQ(tile.result, 0);
    EXPECT_TRUE(tile.Lane().GetLaneGroups().empty());
    EXPECT_TRUE(tile.Lane().GetLaneGroupFeatureReferences().empty());
}

// When two lane groups share an id, the first stays in the store. The second is still converted
// and takes the validity range that follows it, so that its range does not overwrite that of the
// first.
TEST(NDSLaneTileTest, SecondLaneGroupWithAnIdTakesTheRestOfItsListAndGoes)
{
    // Three lane links against the one of the first group, so the number of lane links shows which
    // of the two was kept.
    lane::LaneGroup second = LaneGroup(5, 3);
    // One boundary element is enough to give the second group a boundary group. The first group
    // has none, which lets the checks tell whose boundary group they find.
    second.boundaryElements = std::vector<lane::LaneBoundaryElement>(1);
    second.boundaryElements->front().boundary = lane::LaneBoundaryInternal();
    MapListBuilder maps;
    // The two groups also differ in link (0 and 2) and in range, (0, 4) against (7, 8), so a mix
    // of both would show in at least one of the checks below.
    maps.Entry({Code::LANE_GROUP, Code::VALIDITY_RANGE}, {GroupValue(LaneGroup(5, 1)), ValidityValue(0, 4)})
        .Map({Code::LANE_GROUP, Code::VALIDITY_RANGE, Code::CURVATURE, Code::LANE_RANGE_MASK},
             RefType::ROUTING_LINK_BOTH_DIRECTIONS,
             {{attrmaps::FeatureReference::LinkId(2),
               {GroupValue(second), ValidityValue(7, 8), CurvatureValue({}), MaskValue(5, {Complete()})}}});
    // Has to exist before the tile is parsed, as the message is written during Parse.
    LogCapture log;
    ParsedLaneTile tile(maps.Tile());
    ASSERT_EQ(tile.Lane().GetLaneGroups().size(), 1u);
    const NDSLaneGroup* pGroup = tile.Lane().FindLaneGroup(5);
    EXPECT_EQ(pGroup->GetLaneLinks().size(), 1u);
    EXPECT_EQ(pGroup->GetLinkReference(), AdasAttrKey(kLaneTile, 0, 0xFFFF));
    // (7, 8) stood behind the discarded group and must not end up here, although both groups have
    // id 5.
    EXPECT_EQ(pGroup->GetValidityRange(), NDSValidityRange(0, 4));
    // The kept group does not take over the boundary group of its double, even though that one
    // stays in the tile's store.
    EXPECT_TRUE(pGroup->GetLaneBoundaryGroup().empty());
    // The rest of the discarded group's list is still read.
    EXPECT_NE(tile.Only<NDSCurvature>(tile.Lane().GetCurvatures(), AdasAttrKey(kLaneTile, 2, 0xFFFF)), nullptr);
    // Its boundary group took a key no group had.
    EXPECT_NE(tile.Lane().FindLaneBoundaryGroup(NDS_LANE_LINK_KEY(kLaneTile, 5, 0)), nullptr);
    EXPECT_EQ(log.Count("lane tile " + std::to_string(kLaneTile) + ": lane group 5 is given twice; the first stays"),
              1u)
        << log.Joined();
}

// Internal references name the lane tile itself, external ones give an index into the tile's
// external list. The values of one feature are gathered in a single record, in the order of the
// entries.
TEST(NDSLaneTileTest, FeatureReferencesResolveAgainstTheExternalTileList)
{
    MapListBuilder maps;
    maps.Map({Code::LANE_GROUP_FEATURE_REFERENCE}, RefType::ROUTING_LINK_BOTH_DIRECTIONS,
             {{attrmaps::FeatureReference::LinkId(3), {FeatureReferenceValue(InternalLink(3, true), 1)}},
              {attrmaps::FeatureReference::LinkId(3), {FeatureReferenceValue(ExternalGeoLine(1, 6, false), 2)}},
              {attrmaps::FeatureReference::LinkId(3), {FeatureReferenceValue(ExternalLink(2, 4, true), 3)}},
              {attrmaps::FeatureReference::LinkId(8), {FeatureReferenceValue(InternalGeoLine(9, true), 4)}}});
    LogCapture log;
    // The position in this list is the external index: 0 stands for kT5 and 1 for kT9.
    ParsedLaneTile tile(maps.Tile({kT5, kT9}));
    const auto& refs = tile.Lane().GetLaneGroupFeatureReferences();
    // Four entries give two records, because the first three all belong to link 3.
    ASSERT_EQ(refs.size(), 2u);
    const std::vector<struct LANE_GROUP_FEATURE_REFERENCE> link3 = {
        {AdasAttrKey(kLaneTile, 3, 0xFFFF), 1},
        {AdasAttrKey(kT9, 0xFFFF, 6), 2},
        // Index 2 is not in the list: no feature.
        {AdasAttrKey(0, 0xFFFF, 0xFFFF), 3},
    };
    // The reference with the unknown index is kept with its own number 3 and an empty key, so the
    // record still has three elements and their order is not shifted.
    EXPECT_EQ(refs.at(AdasAttrKey(kLaneTile, 3, 0xFFFF))->GetFeatureReferences(), link3);
    EXPECT_EQ(refs.at(AdasAttrKey(kLaneTile, 8, 0xFFFF))->GetFeatureReferences(),
              (std::vector<struct LANE_GROUP_FEATURE_REFERENCE>{{AdasAttrKey(kLaneTile, 0xFFFF, 9), 4}}));
    EXPECT_EQ(refs.at(AdasAttrKey(kLaneTile, 8, 0xFFFF))->GetATC(), LANE_GROUP_FEATURE_REFERENCE);
    // The one unresolved index is reported once; the three good references log nothing.
    EXPECT_EQ(log.Messages().size(), 1u) << log.Joined();
}

// The list maps a position to a tile id. Once filled it does not change, and a further call
// reports -2.
TEST(NDSLaneTileTest, ExternalTileListIsFilledOnce)
{
    NDSTileImpl impl(kLaneTile);
    NDSLaneTile& tile = *impl.GetLaneTile();
    nds::lane::main::LaneTile raw;
    // The inner braces fill the list's tileId vector; the outer ones build the list that holds it.
    raw.externalTileIdList = nds::common::ExternalTileIdList{{kT5, kT9}};
    EXPECT_EQ(tile.ParseExternalTileIdList(raw), 0);
    EXPECT_EQ(tile.GetExternalTileIds(), (std::map<unsigned short, int>{{0, kT5}, {1, kT9}}));
    // A shorter list with another tile. Had it been taken over, index 1 would be gone and the
    // lookup below would fail.
    raw.externalTileIdList->tileId = {kLaneTile};
    EXPECT_EQ(tile.ParseExternalTileIdList(raw), -2);
    int id = 0;
    EXPECT_TRUE(tile.FindExternalTileId(1, id));
    EXPECT_EQ(id, kT9);
    // A failed lookup returns false and leaves the output as it was, so id still holds kT9 from
    // the call before.
    EXPECT_FALSE(tile.FindExternalTileId(2, id));
    EXPECT_EQ(id, kT9);
}

TEST(NDSLaneTileTest, ParseNeedsTheRawTile)
{
    NDSTileImpl impl(kLaneTile);
    // The failed attempt does not use up the block: the same lane tile is parsed below as soon as
    // it has its raw data.
    EXPECT_EQ(impl.GetLaneTile()->Parse(MAP_APP_MM), -1);
    impl.SetRawData4LaneTile(nds::lane::main::LaneTile());
    // A lane tile without any content is valid input. It gives 0 and empty stores, unlike a
    // missing one.
    EXPECT_EQ(impl.GetLaneTile()->Parse(MAP_APP_MM), 0);
    EXPECT_TRUE(impl.GetLaneTile()->GetLaneGroups().empty());
}

// FreeLaneTile empties the stores and drops the raw tile, but the attribute records taken from the
// stores before stay readable.
TEST(NDSLaneTileTest, FreeReleasesTheTileButKeepsRecordsTheModelHolds)
{
    MapListBuilder maps;
    lane::LaneGroup group = LaneGroup(1, 2);
    // Gives the group a boundary group, so that the store of boundary groups has something to lose
    // as well.
    group.boundaryElements = std::vector<lane::LaneBoundaryElement>(1);
    group.boundaryElements->front().boundary = lane::LaneBoundaryInternal();
    // One entry with a value for each store. The mask comes right after the curvature and
    // therefore belongs to it.
    maps.Entry({Code::LANE_GROUP, Code::CURVATURE, Code::LANE_RANGE_MASK, Code::SLOPE_ARRAY, Code::LANE_MARKING,
                Code::IS_RACE_TRACK, Code::LANE_GROUP_FEATURE_REFERENCE},
               {GroupValue(group), CurvatureValue({{0, 9}}), MaskValue(1, {Complete(), NoRange()}), SlopeValue({{1, 2}}),
                MarkingValue(true), RaceTrackValue(), FeatureReferenceValue(InternalLink(0, true), 1)});
    ParsedLaneTile tile(maps.Tile({kT5}));
    // The pointers must be fetched before the tile is freed, since the emptied stores can no
    // longer lead to the records.
    NDSCurvature* pCurvature = tile.Only<NDSCurvature>(tile.Lane().GetCurvatures());
    NDSSlope* pSlope = tile.Only<NDSSlope>(tile.Lane().GetSlops());
    NDSLaneMarking* pMarking = tile.Only<NDSLaneMarking>(tile.Lane().GetLaneMarkings());
    NDSIsRaceTrack* pRaceTrack = tile.Only<NDSIsRaceTrack>(tile.Lane().GetDummyLaneLinks());
    ASSERT_TRUE(pCurvature && pSlope && pMarking && pRaceTrack);
    // Makes sure that the store is filled at first; otherwise finding it empty after the release
    // would prove nothing.
    ASSERT_EQ(tile.Lane().GetLaneBoundaryGroups().size(), 1u);

    EXPECT_EQ(tile.impl.FreeLaneTile(), 0);
    EXPECT_TRUE(tile.Lane().GetLaneGroups().empty());
    EXPECT_TRUE(tile.Lane().GetLaneBoundaryGroups().empty());
    EXPECT_TRUE(tile.Lane().GetLaneGroupFeatureReferences().empty());
    EXPECT_TRUE(tile.Lane().GetCurvatures().empty());
    EXPECT_TRUE(tile.Lane().GetSlops().empty());
    EXPECT_TRUE(tile.Lane().GetLaneMarkings().empty());
    EXPECT_TRUE(tile.Lane().GetDummyLaneLinks().empty());
    EXPECT_TRUE(tile.Lane().GetExternalTileIds().empty());
    EXPECT_EQ(tile.Lane().GetRawData4LaneTile(), nullptr);
    // Road links and lane links still point at these records.
    EXPECT_EQ(pCurvature->GetCurvaturePoints().at(0), 9);
    // The mask hangs on the curvature and has to outlive the tile together with it. Both ranges
    // are still there, the complete one and the one without a range.
    EXPECT_EQ(pCurvature->GetLaneRangeMask()->GetLaneRanges().size(), 2u);
    EXPECT_EQ(pSlope->GetSlopePoints().at(1), 2);
    EXPECT_EQ(pMarking->IsAhead(), 1);
    EXPECT_EQ(pRaceTrack->IsDummy(), 1);
}

// Two separate gates are at work. IsLoadLaneTile asks whether an application needs the raw tile,
// IsParse whether the content is still to be converted. Freeing the tile reopens the first but not
// the second.
TEST(NDSLaneTileTest, LaneContentIsParsedOnceForTheApplicationsThatWantIt)
{
    MapListBuilder maps;
    maps.Entry({Code::LANE_GROUP, Code::CURVATURE}, {GroupValue(LaneGroup(1)), CurvatureValue({{0, 1}})});
    const nds::lane::main::LaneTile raw = maps.Tile();
    NDSTileImpl impl(kLaneTile);
    // An application without lane content loads and parses none.
    EXPECT_FALSE(impl.IsLoadLaneTile(MAP_APP_NONE));
    impl.SetRawData4LaneTile(raw);
    // The raw tile is present here, so only the application keeps the groups empty. The call does
    // not mark the lane content as parsed either, or the next Parse would add nothing.
    impl.Parse(MAP_APP_NONE);
    EXPECT_TRUE(impl.GetLaneGroups()->empty());
    impl.Parse(MAP_APP_MM);
    EXPECT_NE(impl.FindLaneGroup(1), nullptr);
    // With true the container returns the curvatures that came from the lane content; with false
    // it returns another store, which this tile does not fill.
    EXPECT_EQ(impl.GetCurvatures(true)->size(), 1u);
    EXPECT_TRUE(impl.GetCurvatures(false)->empty());

    // Once the lane layer released the block, the gate opens again, but a
    // reloaded tile is not parsed a second time.
    impl.FreeLaneTile();
    EXPECT_TRUE(impl.IsLoadLaneTile(MAP_APP_HP));
    impl.SetRawData4LaneTile(raw);
    // MAP_APP_HP has not been parsed before. The lane content still counts as done, because that
    // is remembered for the content and not for each application.
    impl.Parse(MAP_APP_HP);
    EXPECT_FALSE(impl.IsParse(MAP_APP_HP, MAP_CONTENT_LANE));
    // The reloaded raw tile is held all the same, which shows that the empty results below come
    // from the skipped conversion and not from missing data.
    EXPECT_NE(impl.GetLaneTile()->GetRawData4LaneTile(), nullptr);
    EXPECT_TRUE(impl.GetLaneGroups()->empty());
    EXPECT_TRUE(impl.GetCurvatures(true)->empty());
}

// The counts given in the tile may be larger than what it holds. Reading stops at the smaller
// number, each mismatch gives one log line, and the values that do fit are still converted.
TEST(NDSLaneTileTest, CountsAboveTheEntriesAndValuesOfAnotherKindAreSkippedWithALogLine)
{
    MapListBuilder maps;
    // In the first map, the values at positions 1 and 2 do not have the kind that their codes ask
    // for. In the second, entry 0 has a plain link id in a map of directed links, and entry 1 has
    // one value more than the map has codes.
    maps.Entry({Code::LANE_GROUP, Code::CURVATURE, Code::LANE_RANGE_MASK},
               {GroupValue(LaneGroup(1)), SlopeValue({{0, 1}}), CurvatureValue({})})
        .Map({Code::LANE_GROUP}, RefType::ROUTING_LINK_DIRECTED,
             {{attrmaps::FeatureReference::LinkId(4), {GroupValue(LaneGroup(2))}},
              {attrmaps::FeatureReference::DirectedLinkRef(5, false), {GroupValue(LaneGroup(3)), RaceTrackValue()}}});
    // The builder writes matching counts, so they are spoiled here by hand, before the tile is
    // made from the list.
    attrmaps::AttributeMapList& list = maps.List();
    list.numMaps = 5;
    list.attrTypeRef[1].numAttrCodes = 4;
    // Alternative 0 holds the single-feature entries. The added lane group is well formed and
    // lacks only a type code.
    std::get<0>(list.attrMap[1].entries).front().attrValList.values.push_back(GroupValue(LaneGroup(9)));
    list.attrMap[1].numEntries = 9;
    LogCapture log;
    ParsedLaneTile tile(maps.Tile());
    // None of these mismatches makes the parse fail as a whole.
    EXPECT_EQ(tile.result, 0);
    // Group 2's entry holds a link id where the map says directed links: no
    // feature; the value beyond the map's one code is not read.
    ASSERT_NE(tile.Lane().FindLaneGroup(2), nullptr);
    EXPECT_EQ(tile.Lane().FindLaneGroup(2)->GetLinkReference(), AdasAttrKey(kLaneTile, 0xFFFF, 0xFFFF));
    EXPECT_EQ(tile.Lane().FindLaneGroup(9), nullptr);
    ASSERT_NE(tile.Lane().FindLaneGroup(3), nullptr);
    // Entry 1 is read with its proper directed reference, so the bad feature of entry 0 does not
    // affect the entry after it.
    EXPECT_EQ(tile.Lane().FindLaneGroup(3)->GetPositiveLinkDirection(), 0);
    // A good curvature value did exist, but under the code of a mask. The type code chooses the
    // conversion, and a value of another kind is skipped rather than filed by its own kind.
    EXPECT_TRUE(tile.Lane().GetCurvatures().empty());
    EXPECT_TRUE(tile.Lane().GetDummyLaneLinks().empty());
    const std::string prefix = "lane tile " + std::to_string(kLaneTile) + ": ";
    for (const std::string& line : {
             prefix + "the attribute map list gives 5 maps but holds 2; 2 read",
             prefix + "attribute map 1 gives 4 type codes but holds 1; 1 read",
             prefix + "attribute map 1 gives 9 entries but holds 2; 2 read",
             prefix + "value 1 of entry 0 of attribute map 0 is no CURVATURE value; skipped",
             prefix + "value 2 of entry 0 of attribute map 0 is no LANE_RANGE_MASK value; skipped",
             prefix + "entry 0 of attribute map 1 holds another kind of feature than its map's reference type 1; no "
                      "feature id taken",
             prefix + "entry 0 of attribute map 1 holds 2 values for 1 type codes; the values without a code are "
                      "skipped",
             prefix + "entry 1 of attribute map 1 holds 2 values for 1 type codes; the values without a code are "
                      "skipped",
         })
        EXPECT_EQ(log.Count(line), 1u) << line << "\n" << log.Joined();
    // Exactly the eight lines of the list above, so no mismatch is reported twice or under another
    // text.
    EXPECT_EQ(log.Messages().size(), 8u) << log.Joined();
}

// Converters.

TEST(NDSLaneTileTest, LaneRangesBecomeVertexNumbersOrPercentages)
{
    // Builds a range between two path positions.
    auto path = [](geometry3d::PathVector3DPosition start, geometry3d::PathVector3DPosition end) {
        lane::LaneRange r;
        r.range = lane::PathRange{start, end};
        return r;
    };
    // Builds a percentage range from two positions, each given as a number of bits and a value of
    // that width.
    auto percent = [](std::uint8_t bits0, std::uint32_t v0, std::uint8_t bits1, std::uint32_t v1) {
        lane::LaneRange r;
        r.range = lane::PercentageRange{{bits0, v0}, {bits1, v1}};
        return r;
    };
    geometry3d::PathVector3DPosition four;
    four.numVx4 = 4;
    // The smaller form stays set in the copy. As the result has to be 200 and not 4, the case
    // shows that the extended number goes before the 4-bit one.
    geometry3d::PathVector3DPosition eight = four;
    eight.extNumVx = nds::common::ExtNumVx{200, std::nullopt};
    geometry3d::PathVector3DPosition sixteen = eight;
    // All three forms are now set (4, 200 and 1000), and the 16-bit one must win.
    sixteen.extNumVx->numVx16 = 1000;
    lane::LaneRange tValues;
    tValues.range = lane::TValuesRange();
    struct Case
    {
        const char* name;
        lane::LaneRange in;
        NDSLaneRange out;
    };
    // A percentage is the value over the largest number of its bits: 128 of 255 is 50.2 and gives
    // 50. A value above that is not cut off: with 2 bits the largest is 3, so 6 gives 200.
    const Case cases[] = {
        {"no range", NoRange(), NDSLaneRange(0, 0, 0)},
        {"complete", Complete(), NDSLaneRange(1, 0, 100)},
        {"path, short and 8-bit forms", path(four, eight), NDSLaneRange(2, 4, 200)},
        {"path, 16-bit form", path(sixteen, sixteen), NDSLaneRange(2, 1000, 1000)},
        {"percentage 128 and 255 of 8 bits", percent(8, 128, 8, 255), NDSLaneRange(3, 50, 100)},
        {"percentage 0 and 1 of 1 bit", percent(8, 0, 1, 1), NDSLaneRange(3, 0, 100)},
        {"percentage of 0 bits", percent(0, 5, 16, 65535), NDSLaneRange(3, 0, 100)},
        {"percentage past its bits", percent(2, 6, 32, 0xFFFFFFFFu), NDSLaneRange(3, 200, 0)},
        {"t values", tValues, NDSLaneRange(4, 0, 0)},
    };
    NDSParser parser;
    LogCapture log;
    for (const Case& c : cases)
    {
        // Starts with values that no case expects, so a field left unwritten by the parser would
        // be noticed.
        NDSLaneRange out(9, 9, 9);
        EXPECT_EQ(parser.ParseLaneRange(c.in, out), 0);
        EXPECT_EQ(out, c.out) << c.name << ": " << out.GetType() << " " << out.GetStartValue() << " "
                              << out.GetEndValue();
    }
    // Only the start of one case has 0 bits, and its value 5 is ignored. The parser was not given
    // a tile, so the message names tile 0.
    EXPECT_EQ(log.Count("lane tile 0: a percentage position with 0 bits; taken as 0"), 1u) << log.Joined();

    NDSLaneRangeMask mask;
    EXPECT_EQ(mask.GetLaneGroupId(), 0xFFFF);
    lane::LaneRangeMask in;
    in.ranges = {Complete(), NoRange(), path(four, four)};
    parser.ParseLaneRangeMask(in, mask);
    // The input names no lane group, and 0xFFFF stays as the sign of that.
    EXPECT_EQ(mask.GetLaneGroupId(), 0xFFFF);
    // Each input range gives one output range in the same order, including the one that stands for
    // no range.
    ASSERT_EQ(mask.GetLaneRanges().size(), 3u);
    EXPECT_EQ(mask.GetLaneRanges()[2]->GetType(), NDSLaneRange::PATH_RANGE);
    EXPECT_EQ(mask.GetATC(), LANE_RANGE_MASK);
}

// The first vertex is an offset from the tile centre, and each later one is an offset from the
// vertex before. The number of bits sets the step size in the plane, while heights are taken as
// they are.
TEST(NDSLaneTileTest, PathsStartAtTheTileCentreAndStepFromVertexToVertex)
{
    const CMTile tile(kLaneTile);
    const CMPoint centre = tile.Center();
    NDSParser parser;

    geometry3d::PathVector3D path;
    path.v0 = Vec(-300, 200, 7);
    CMLine one;
    parser.ParsePathVector3D(path, one, tile);
    ASSERT_EQ(one.getNumPoints(), 1);
    // A level-13 tile is 2^18 NDS units wide: 18 bits give steps of one unit.
    EXPECT_DOUBLE_EQ(one.getX(0), centre.getX() - 300);
    EXPECT_DOUBLE_EQ(one.getY(0), centre.getY() + 200);
    EXPECT_DOUBLE_EQ(one.getZ(0), 7);

    // Two steps east of (+1, 0) at 10 bits (2^8 units each), the heights
    // adding up; the line is appended to, not cleared.
    path.tail = {Vec(1, 0, 2, 10), Vec(1, 0, -5, 10)};
    // The same path goes into the line that already holds its first vertex, so 1 + 3 points result
    // and index 1 is v0 once more.
    parser.ParsePathVector3D(path, one, tile);
    ASSERT_EQ(one.getNumPoints(), 4);
    // Two steps of 256 make 512. The second starts where the first ended and not at the tile
    // centre.
    EXPECT_DOUBLE_EQ(one.getX(3), centre.getX() - 300 + 512);
    EXPECT_DOUBLE_EQ(one.getY(3), centre.getY() + 200);
    // Heights run 7, then 7 + 2 = 9, then 9 - 5 = 4, without the scaling used for x and y.
    EXPECT_DOUBLE_EQ(one.getZ(2), 9);
    EXPECT_DOUBLE_EQ(one.getZ(3), 4);

    CMPoint out;
    // At 16 bits one step is 2^18 / 2^16 = 4 units, so (3, -4) moves the anchor by (12, -16). The
    // anchor takes the place of the tile centre here, and its height 30 gains 1.
    parser.ParseVector3DViaArchorPoint(Vec(3, -4, 1, 16), out, CMPoint(10, 20, 30), tile);
    EXPECT_EQ(out, CMPoint(10 + 12, 20 - 16, 31));
}

// Three of the flags are set, and the arrows are read back by number to check that each flag
// reaches its own place.
TEST(NDSLaneTileTest, LaneMarkingTakesItsEightArrows)
{
    attrdefs::LaneMarking in;
    in.isUTurn = true;
    in.isRightThree = true;
    in.isLeftTwo = true;
    NDSLaneMarking out;
    NDSParser parser;
    parser.ParseLaneMarking(in, out);
    std::string arrows;
    for (int i = 0; i < NDSLaneMarking::ARROW_COUNT; ++i)
        arrows += out.GetArrow(static_cast<NDSLaneMarking::Arrow>(i)) ? "1" : "0";
    // The three set arrows sit at positions 0, 3 and 6. The pattern is not symmetric, so a
    // reversed order would fail too, and its length fixes the number of arrows at eight.
    EXPECT_EQ(arrows, "10010010");
    EXPECT_EQ(out.GetATC(), LANE_MARKING);
}

}  // namespace
