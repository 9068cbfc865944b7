/*
 * Feeds attribute layers to a tile's conversion and checks the curvature, slope, lane-width and
 * guidance records that come out. Small helpers wrap raw values, Layer gathers them into maps of
 * entries, and Converted gives one tile both layers before parsing it. Records are then looked up
 * by a key of tile, link id and road geo line id. In the ADAS layer an entry yields one record
 * from its first value and further entries add records, while guidance values for one feature
 * share a record in which later ones overwrite earlier ones. The first tests call the parser's
 * functions directly, and the last one converts the layers of a generated map.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSGuideAttr.h"
#include "NDSReader/NDSGuideAttrFts.h"
#include "NDSReader/NDSLaneWidth.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSRoutingGeoTile.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/NDSReader/LaneRecordBuilder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RoadMapBuilder.h"

// Its own namespace: the kit's attribute type code named below stays out of
// the test files compiled in one batch with this one.
namespace adas_attr_test {

namespace {

namespace attrmaps = nds::common::flexattr::attrmaps;
namespace attrdefs = nds::common::flexattr::attrdefs;
using attrdefs::AttributeTypeCode;
using attrmaps::AttributeValue;
using attrmaps::FeatureReference;
using attrmaps::ReferenceType;
using Kind = AttributeValue::Kind;
using nds::common::LinePosition;
using lanetest::Vx;
using testsupport::LogCapture;

// Most tests here need only the id, which goes into the tile and into the keys; no map is
// generated for it.
const int kAdasTile = testsupport::GridTileId(0, 0);
// Fills the id a key does not use. A road geo line's record is found under NO_ID as its link id,
// and a record without a usable feature under NO_ID for both.
const unsigned short NO_ID = 0xFFFF;

// The kind is given and the value type deduced, which is why callers write std::uint8_t{50}: a
// plain 50 would be passed on as an int.
template <Kind K, class T>
AttributeValue AdasValue(T v)
{
    return AttributeValue::Make<K>(std::move(v));
}

// Each pair is a vertex number and its value. Order and duplicates are kept as given, so a test
// can hand the parser unsorted or repeated vertices.
AttributeValue Curvatures(std::vector<std::pair<unsigned, std::uint16_t>> points)
{
    attrdefs::CurvaturePointList list;
    for (const auto& p : points)
        list.curvaturePoint.push_back(attrdefs::CurvaturePoint{Vx(p.first), p.second});
    return AdasValue<Kind::CURVATURE_POINT_LIST>(list);
}

// Built like the curvature list, but the values are signed, so slopes may be negative.
AttributeValue Slopes(std::vector<std::pair<unsigned, std::int8_t>> points)
{
    attrdefs::SlopeArray array;
    for (const auto& p : points)
        array.slopePoint.push_back(attrdefs::SlopePoint{Vx(p.first), p.second});
    return AdasValue<Kind::SLOPE_ARRAY>(array);
}

attrdefs::LaneMask Lanes(std::initializer_list<int> lanes)
{
    attrdefs::LaneMask mask;
    // Lanes are counted from zero, so Lanes({0, 2}) sets the first and third flag. There are four
    // pointers, so 3 is the highest index a caller may pass.
    bool* flags[] = {&mask.isFirstLane, &mask.isSecondLane, &mask.isThirdLane, &mask.isFourthLane};
    for (int lane : lanes)
        *flags[lane] = true;
    return mask;
}

// The order is normal, right, left: Counts(3, 1, 2) means three normal lanes, one exit lane on the
// right and two on the left.
attrdefs::NumLanes Counts(std::uint8_t normal, std::uint8_t right, std::uint8_t left)
{
    attrdefs::NumLanes lanes;
    lanes.normalLanes = normal;
    lanes.exitLanesRight = right;
    lanes.exitLanesLeft = left;
    return lanes;
}

// An attribute layer built map by map, the entries of a map one by one.
class Layer
{
public:
    // Starts a new map without entries. Later Entry calls go to the map started last, so this has
    // to be called before the first of them.
    Layer& Map(std::vector<AttributeTypeCode> codes, ReferenceType type)
    {
        m_maps.Map(std::move(codes), type, {});
        return *this;
    }
    Layer& Entry(const FeatureReference& feature, std::vector<AttributeValue> values)
    {
        attrmaps::AttributeMap& map = List().attrMap.back();
        // The entries are a variant, and this takes its first alternative, one feature with its
        // values. It would throw on a map that was switched to values for many features, so no
        // Entry may follow such a switch.
        std::vector<attrmaps::AttrValues4OneFeature>& entries = std::get<0>(map.entries);
        entries.push_back(attrmaps::AttrValues4OneFeature{feature, attrmaps::AttributeValueList{std::move(values)}});
        // The count follows the entries on each call. A test that wants a wrong count therefore
        // sets it after its last Entry.
        map.numEntries = static_cast<std::uint16_t>(entries.size());
        return *this;
    }
    // Returned by reference so that tests can put in wrong counts or another kind of entries,
    // which the calls above do not offer.
    attrmaps::AttributeMapList& List() { return m_maps.List(); }
    attrmaps::AttributeLayer Get()
    {
        attrmaps::AttributeLayer layer;
        // The list is copied, so changes made to it after this call do not reach the layer handed
        // out.
        layer.attributeMapList = List();
        return layer;
    }

private:
    lanetest::MapListBuilder m_maps;
};

// A tile whose geometry block converted the layers (for the horizon, which
// wants both).
std::unique_ptr<NDSTileImpl> Converted(const attrmaps::AttributeLayer& adas, const attrmaps::AttributeLayer& guidance)
{
    // Both layers are set before Parse, which converts what the tile holds by then. A test
    // interested in one layer passes an empty one for the other. The records are looked up through
    // the tile, so the caller keeps it while using them.
    auto tile = std::make_unique<NDSTileImpl>(kAdasTile);
    tile->SetRawData4AdasAttributeLayer(adas);
    tile->SetRawData4GuideAttributeLayer(guidance);
    tile->Parse(MAP_APP_HP);
    return tile;
}

template <class T>
std::vector<T*> Records(const NDSRoutingGeoTile::AttributeVectorMap& store, const AdasAttrKey& key)
{
    // An unknown key gives an empty vector, so a test needs to check only the size. A record of
    // another type would come out as a null pointer but would still be counted.
    std::vector<T*> out;
    const auto it = store.find(key);
    if (it != store.end())
    {
        for (DMAttribute* pAttr : *it->second)
            out.push_back(dynamic_cast<T*>(pAttr));
    }
    return out;
}

TEST(NDSParserAdasTest, VertexNumbersOfLinePositions)
{
    struct Case
    {
        LinePosition position;
        bool readable;
        unsigned short vertex;
    };
    // A position holds small vertex numbers in numVx4 itself, up to 14 as the cases show. The
    // value 15 announces an extension, which is absent here, so no number can be read.
    LinePosition noExtension;
    noExtension.numVx4 = 15;
    LinePosition no16 = Vx(20);
    // The same one step further: Vx(20) has the 8-bit extension, and its value 255 announces a
    // wider number that is absent. Vx(300) is the case where all three steps are present.
    no16.extNumVx->numVx8 = 255;
    const Case cases[] = {
        {Vx(3), true, 3}, {Vx(14), true, 14}, {Vx(20), true, 20}, {Vx(300), true, 300},
        {noExtension, false, 15}, {no16, false, 255},
    };
    for (const Case& c : cases)
    {
        // No case yields 77, so a function that left its output alone would be noticed. Even a
        // failed read stores the number it got to, 15 or 255.
        unsigned short vertex = 77;
        EXPECT_EQ(c.readable, NDSParser::GetVertexNumber(c.position, vertex)) << c.vertex;
        EXPECT_EQ(c.vertex, vertex);
    }
}

TEST(NDSParserAdasTest, ProfilesKeepTheFirstValueOfAVertex)
{
    NDSSlope slope;
    // Vertex 3 comes twice, and its first value 5 stays while 7 is dropped. The pointer leads into
    // a temporary value, which lives just until the end of this statement.
    EXPECT_EQ(0, NDSParser::ParseSlope(*Slopes({{0, -3}, {3, 5}, {3, 7}}).slopeArray(), slope));
    EXPECT_EQ((NDSSlope::PointMap{{0, -3}, {3, 5}}), slope.GetSlopePoints());
    EXPECT_EQ(SLOPE_ARRAY, slope.GetATC());

    NDSCurvature curvature;
    // Copied into a variable because the temporary it comes from ends with the statement and one
    // more point is added below. Vertex 300 is listed before 2, but the result is ordered by
    // vertex.
    attrdefs::CurvaturePointList list = *Curvatures({{300, 1000}, {2, 40}}).curvaturePointList();
    // This point has no readable vertex. It is skipped with a log line, while the call still
    // returns 0 and keeps the other two points.
    list.curvaturePoint.push_back(attrdefs::CurvaturePoint{LinePosition{15, std::nullopt}, 9});
    LogCapture log;
    EXPECT_EQ(0, NDSParser::ParseCurvature(list, curvature));
    EXPECT_EQ((NDSCurvature::PointMap{{2, 40}, {300, 1000}}), curvature.GetCurvaturePoints());
    EXPECT_EQ(1u, log.Messages().size());  // the unreadable position
}

TEST(NDSParserAdasTest, LaneWidthProfilesAndTheirFirstWidths)
{
    attrdefs::LaneWidthArray array;
    attrdefs::LaneWidthProfile wide;
    // The point at vertex 10 is listed first on purpose. The first width of a profile is that of
    // its lowest vertex, here 35 at vertex 0 and not 30.
    wide.laneWidthPoint = {attrdefs::LaneWidthPoint{Vx(10), 30}, attrdefs::LaneWidthPoint{Vx(0), 35}};
    array.laneWidthProfile = {wide, wide};
    // The second profile has no points. It still counts as a profile, so the size below is 2, but
    // it has no first width to give.
    array.exitLaneWidthProfileRight = {wide, attrdefs::LaneWidthProfile()};
    NDSLaneWidth widths;
    EXPECT_EQ(0, NDSParser::ParseLaneWidth(array, widths));
    ASSERT_EQ(2u, widths.GetLaneWidth().size());
    EXPECT_EQ((NDSLaneWidth::Profile{{0, 35}, {10, 30}}), *widths.GetLaneWidth()[1]);
    EXPECT_EQ(2u, widths.GetExitLaneWidthRight().size());
    EXPECT_TRUE(widths.GetExitLaneWidthLeft().empty());

    // Filled beforehand to show that the call replaces the old content and does not append to it.
    std::vector<unsigned char> out{1, 2, 3};
    EXPECT_EQ(0, widths.GetExitLaneWidthRight(out));
    // Two profiles give one width, since the empty one is left out. A position in this list
    // therefore need not match the position of its profile.
    EXPECT_EQ((std::vector<unsigned char>{35}), out);
    EXPECT_EQ(0, widths.GetLaneWidth(out));
    EXPECT_EQ((std::vector<unsigned char>{35, 35}), out);
    EXPECT_EQ(0, widths.GetExitLaneWidthLeft(out));
    EXPECT_TRUE(out.empty());
}

TEST(NDSAdasLayerTest, ProfilesGoUnderTheirFeatureByTheMapsFirstCode)
{
    Layer adas;
    // Link 4 has two entries and the first of them two values. That gives two records, {0: 10} and
    // {1: 11}, while 99 is passed over as a second value. Link 5 has an entry without values and
    // gets no record.
    adas.Map({AttributeTypeCode::CURVATURE}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS)
        .Entry(FeatureReference::LinkId(4), {Curvatures({{0, 10}}), Curvatures({{0, 99}})})
        .Entry(FeatureReference::LinkId(4), {Curvatures({{1, 11}})})
        .Entry(FeatureReference::LinkId(5), {});
    adas.Map({AttributeTypeCode::SLOPE_ARRAY}, ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS)
        .Entry(FeatureReference::RoadGeoLineId(3), {Slopes({{0, 2}})});
    // An intersection is neither a link nor a road geo line, so this record is stored without an
    // id and not thrown away. Its array is empty, which does not stop it either.
    adas.Map({AttributeTypeCode::LANE_WIDTH_ARRAY}, ReferenceType::ROUTING_SIMPLE_INTERSECTION)
        .Entry(FeatureReference::IntersectionRef(1), {AdasValue<Kind::LANE_WIDTH_ARRAY>(attrdefs::LaneWidthArray())});
    // A speed limit is no ADAS profile. In this layer it yields no record and no log line, and it
    // does not become a guidance record.
    adas.Map({AttributeTypeCode::SPEED_LIMIT}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS)
        .Entry(FeatureReference::LinkId(4), {AdasValue<Kind::SPEED_LIMIT>(std::uint8_t{50})});
    // A map of values for many features is not read.
    adas.Map({AttributeTypeCode::CURVATURE}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
    // Set through the list because Entry can build only values for one feature. The count is set
    // by hand to match, so that no message about a wrong count gets into the log.
    adas.List().attrMap.back().entries = std::vector<attrmaps::AttrValues4ManyFeatures>(1);
    adas.List().attrMap.back().numEntries = 1;
    LogCapture log;
    auto tile = Converted(adas.Get(), attrmaps::AttributeLayer());
    NDSRoutingGeoTile& block = *tile->GetRoutingGeoTile();

    const std::vector<NDSCurvature*> curvatures =
        Records<NDSCurvature>(block.GetCurvatures(), AdasAttrKey(kAdasTile, 4));
    ASSERT_EQ(2u, curvatures.size());
    EXPECT_EQ((NDSCurvature::PointMap{{0, 10}}), curvatures[0]->GetCurvaturePoints());
    EXPECT_EQ((NDSCurvature::PointMap{{1, 11}}), curvatures[1]->GetCurvaturePoints());
    EXPECT_EQ(1u, block.GetCurvatures().size());  // link 5 had no value
    // The slope is found under the road geo line id 3 with NO_ID as the link, following the
    // reference type of its map.
    const std::vector<NDSSlope*> slopes = Records<NDSSlope>(block.GetSlops(), AdasAttrKey(kAdasTile, NO_ID, 3));
    ASSERT_EQ(1u, slopes.size());
    EXPECT_EQ((NDSSlope::PointMap{{0, 2}}), slopes[0]->GetSlopePoints());
    // A reference type the layer does not take names no feature.
    EXPECT_EQ(1u, Records<NDSLaneWidth>(block.GetLaneWidths(), AdasAttrKey(kAdasTile, NO_ID, NO_ID)).size());
    // The speed limit left no guidance record. The empty log below shows that maps the layer has
    // no use for are passed over silently, unlike damaged ones.
    EXPECT_TRUE(block.GetGuideAttr().empty());
    EXPECT_TRUE(log.Messages().empty());
}

TEST(NDSAdasLayerTest, BadCountsReferencesAndValuesAreSkippedWithALogLine)
{
    Layer adas;
    // The map is for curvatures of links, so the first entry fails on its feature and the second
    // on its value. The third is sound and has to survive both.
    adas.Map({AttributeTypeCode::CURVATURE}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS)
        .Entry(FeatureReference::RoadGeoLineId(1), {Curvatures({{0, 1}})})  // not a link id
        .Entry(FeatureReference::LinkId(2), {Slopes({{0, 1}})})             // not a curvature
        .Entry(FeatureReference::LinkId(3), {Curvatures({{0, 3}})});
    // Claims seven entries where three exist. The mismatch is logged and the entries that are
    // really there are still read.
    adas.List().attrMap.back().numEntries = 7;
    // Without a code nothing says what the values are, so the whole map is skipped although its
    // entry names a proper link.
    adas.Map({}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS).Entry(FeatureReference::LinkId(4), {Curvatures({})});
    // The list holds two maps, not five. The wrong count has to be set before Get, which copies
    // the list as it stands.
    adas.List().numMaps = 5;
    LogCapture log;
    auto tile = Converted(adas.Get(), attrmaps::AttributeLayer());
    const NDSRoutingGeoTile& block = *tile->GetRoutingGeoTile();
    // Just link 3 is left: neither wrong count ends the conversion, and a bad entry does not take
    // its neighbours with it.
    ASSERT_EQ(1u, block.GetCurvatures().size());
    EXPECT_EQ(AdasAttrKey(kAdasTile, 3), block.GetCurvatures().begin()->first);
    // The slope value found under the curvature code is dropped, not sorted into the slopes by its
    // own kind.
    EXPECT_TRUE(block.GetSlops().empty());
    // numMaps, numEntries, the map without codes, the feature, the value.
    EXPECT_EQ(5u, log.Messages().size());
}

TEST(NDSGuidanceLayerTest, OneGuidanceRecordPerFeatureWhereTheLastValueWins)
{
    Layer guidance;
    // Two limits for one link in a single entry: 60 comes later and replaces 50, the opposite of
    // the ADAS rule where the first value counts.
    guidance.Map({AttributeTypeCode::SPEED_LIMIT}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS)
        .Entry(FeatureReference::LinkId(1),
               {AdasValue<Kind::SPEED_LIMIT>(std::uint8_t{50}), AdasValue<Kind::SPEED_LIMIT>(std::uint8_t{60})});
    // Another map about link 1. Its value goes into the record that already holds the speed limit,
    // and no second record is made.
    guidance.Map({AttributeTypeCode::MINIMUM_SPEED}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS)
        .Entry(FeatureReference::LinkId(1), {AdasValue<Kind::MINIMUM_SPEED>(std::uint8_t{30})});
    guidance.Map({AttributeTypeCode::NUM_LANES}, ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS)
        .Entry(FeatureReference::RoadGeoLineId(2), {AdasValue<Kind::NUM_LANES>(Counts(3, 1, 2))});
    // Directed references are not taken by the first pass.
    guidance.Map({AttributeTypeCode::SPEED_LIMIT}, ReferenceType::ROUTING_LINK_DIRECTED)
        .Entry(FeatureReference::DirectedLinkRef(1, true), {AdasValue<Kind::SPEED_LIMIT>(std::uint8_t{70})});
    auto tile = Converted(attrmaps::AttributeLayer(), guidance.Get());
    const NDSTileImpl& t = *tile;

    ASSERT_EQ(3u, t.GetGuideAttr().size());
    const NDSGuideAttr* pLink = t.FindGuideAttr(AdasAttrKey(kAdasTile, 1));
    ASSERT_NE(nullptr, pLink);
    EXPECT_EQ(GUIDE_ATTR, pLink->GetATC());
    EXPECT_EQ(AdasAttrKey(kAdasTile, 1), pLink->GetKey());
    EXPECT_EQ(60, pLink->GetSpeedLimit());
    EXPECT_EQ(30, pLink->GetMinimumSpeed());
    // No lane count was given for this link, so the field keeps its first value of 0.
    EXPECT_EQ(0, pLink->GetNumLanes());
    const NDSGuideAttr* pLine = t.FindGuideAttr(AdasAttrKey(kAdasTile, NO_ID, 2));
    ASSERT_NE(nullptr, pLine);
    EXPECT_EQ(3, pLine->GetNumLanes());
    EXPECT_EQ(1, pLine->GetLanesRight());
    EXPECT_EQ(2, pLine->GetLanesLeft());
    ASSERT_NE(nullptr, t.FindGuideAttr(AdasAttrKey(kAdasTile, NO_ID, NO_ID)));
    // The limit of 70 did not reach link 1, which still has 60.
    EXPECT_EQ(70, t.FindGuideAttr(AdasAttrKey(kAdasTile, NO_ID, NO_ID))->GetSpeedLimit());
    EXPECT_TRUE(t.GetGuideAttrFts().empty());
}

TEST(NDSGuidanceLayerTest, RangesMarkingsAndShoulderLanesNeedTwoValues)
{
    // The end lies beyond 255 so that the range also goes through the widest form of a vertex
    // number.
    const nds::common::ValidityRange range{Vx(1), Vx(300)};
    attrdefs::LaneMarking arrows;
    arrows.isUTurn = true;
    arrows.isLeftOne = true;
    const auto mask = static_cast<AttributeTypeCode>(92);
    Layer guidance;
    // Two codes: lane-count ranges; one code: the guidance record.
    guidance.Map({AttributeTypeCode::NUM_LANES, AttributeTypeCode::VALIDITY_RANGE},
                 ReferenceType::ROUTING_ROAD_GEO_LINE_DIRECTED)
        .Entry(FeatureReference::DirectedRoadGeoLineRef(4, false),
               {AdasValue<Kind::NUM_LANES>(Counts(2, 1, 0)), AdasValue<Kind::VALIDITY_RANGE>(range)})
        .Entry(FeatureReference::DirectedRoadGeoLineRef(4, true), {AdasValue<Kind::NUM_LANES>(Counts(9, 9, 9))});
    // The flag of the directed reference becomes the direction of the marking: false gives 0 and
    // true gives 1. Both entries name link 6, so their markings are collected in one record, in
    // entry order.
    guidance.Map({AttributeTypeCode::LANE_MARKING, mask}, ReferenceType::ROUTING_LINK_DIRECTED)
        .Entry(FeatureReference::DirectedLinkRef(6, false),
               {AdasValue<Kind::LANE_MARKING>(arrows), AdasValue<Kind::LANE_MASK>(Lanes({0, 2}))})
        .Entry(FeatureReference::DirectedLinkRef(6, true),
               {AdasValue<Kind::LANE_MARKING>(attrdefs::LaneMarking()), AdasValue<Kind::LANE_MASK>(Lanes({1}))});
    // Both entries name the same link with different types, to show that they are not collected as
    // the markings are.
    guidance.Map({AttributeTypeCode::SHOULDER_LANE_TYPE, mask}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS)
        .Entry(FeatureReference::LinkId(6), {AdasValue<Kind::SHOULDER_LANE_TYPE>(std::uint8_t{1}),
                                             AdasValue<Kind::LANE_MASK>(Lanes({0}))})
        .Entry(FeatureReference::LinkId(6), {AdasValue<Kind::SHOULDER_LANE_TYPE>(std::uint8_t{2}),
                                             AdasValue<Kind::LANE_MASK>(Lanes({3}))});
    LogCapture log;
    auto tile = Converted(attrmaps::AttributeLayer(), guidance.Get());
    const NDSTileImpl& t = *tile;

    const NDSGuideAttrFts* pLine = t.FindGuideAttrFts(AdasAttrKey(kAdasTile, NO_ID, 4));
    ASSERT_NE(nullptr, pLine);
    EXPECT_EQ(GUIDE_ATTR_FTS, pLine->GetATC());
    // The entry with the counts 9, 9, 9 has no range beside it. It is skipped and logged, so just
    // the first entry's range is here.
    ASSERT_EQ(1u, pLine->GetLinkNumLanesRange().size());
    const LINK_NUM_LANES_RANGE& r = pLine->GetLinkNumLanesRange()[0];
    EXPECT_EQ(2, r.m_ucNormalLanes);
    EXPECT_EQ(1, r.m_ucExitLanesRight);
    EXPECT_EQ(0, r.m_ucExitLanesLeft);
    EXPECT_EQ(1, r.m_usStartVertex);
    EXPECT_EQ(300, r.m_usEndVertex);
    EXPECT_EQ(nullptr, t.FindGuideAttr(AdasAttrKey(kAdasTile, NO_ID, 4)));  // ranges only

    const NDSGuideAttrFts* pLink = t.FindGuideAttrFts(AdasAttrKey(kAdasTile, 6));
    ASSERT_NE(nullptr, pLink);
    ASSERT_EQ(2u, pLink->GetLaneMarking().size());
    const struct LANE_MARKING& first = pLink->GetLaneMarking()[0];
    EXPECT_EQ(0, first.m_ucDirection);
    // All eight arrow flags come out as one vector, and the two set above are found at places 0
    // and 7.
    EXPECT_EQ((std::vector<bool>{true, false, false, false, false, false, false, true}), first.m_vecArrows);
    // The vector has a place for each of sixteen lanes, though the helper can set only the first
    // four. Lanes({0, 2}) marks places 0 and 2.
    ASSERT_EQ(16u, first.m_vecLanes.size());
    EXPECT_TRUE(first.m_vecLanes[0]);
    EXPECT_FALSE(first.m_vecLanes[1]);
    EXPECT_TRUE(first.m_vecLanes[2]);
    EXPECT_EQ(1, pLink->GetLaneMarking()[1].m_ucDirection);
    EXPECT_TRUE(pLink->GetLaneMarking()[1].m_vecLanes[1]);
    // The last shoulder-lane entry replaces the map.
    ASSERT_EQ(1u, pLink->GetShoulderLaneType().size());
    // The map goes from shoulder-lane type to lanes. Type 2 was given with lane index 3, so bit 3
    // is set, and 1 shifted left by 3 is 8. Type 1 of the earlier entry is gone.
    EXPECT_EQ(std::bitset<16>(0x8), pLink->GetShoulderLaneType().at(2));
    EXPECT_EQ(2u, t.GetGuideAttrFts().size());
    // The range entry with one value.
    EXPECT_EQ(1u, log.Messages().size());
}

// The layers the generator writes for the full map, converted: a record
// under the key of every feature the generator describes.
TEST(NDSGuidanceLayerTest, GeneratedLayersOfTheFullMap)
{
    testsupport::NdsTestMap map("full");
    const int tileId = testsupport::GridTileId(2, 2);
    const auto routing = testsupport::ReadRoutingTile(map, tileId);
    const auto aux = testsupport::ReadRoutingAuxRow(map, tileId);
    // Asserted first because the rows and both layers are dereferenced below, which is not allowed
    // for an empty optional.
    ASSERT_TRUE(routing.has_value());
    ASSERT_TRUE(aux.has_value() && aux->adasAttributeLayer && aux->guidanceAttributeLayer);
    NDSTileImpl tile(tileId);
    // The raw parts are all handed over before Parse. The links checked below come from the
    // routing tile, the geo lines and profiles from the auxiliary data.
    tile.SetRawData4RoutingTile(*routing);
    tile.SetRawData4RoutingGeoTile(aux->ndsData);
    tile.SetRawData4AdasAttributeLayer(*aux->adasAttributeLayer);
    tile.SetRawData4GuideAttributeLayer(*aux->guidanceAttributeLayer);
    LogCapture log;
    tile.Parse(MAP_APP_HP);
    // The first message is fetched only when the check fails, and then the log has one, so calling
    // front on an empty list does not happen.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();

    const NDSRoutingGeoTile& block = *tile.GetRoutingGeoTile();
    for (const auto& link : tile.GetLinks())
    {
        // The link's index within the tile serves as the link id of the key.
        const AdasAttrKey key(tileId, link.first.m_usIndex);
        const NDSGuideAttr* pGuide = tile.FindGuideAttr(key);
        ASSERT_NE(nullptr, pGuide) << key.m_usLinkId;
        // The generator writes each limit 10 above the link's average speed, so a record stored
        // under the wrong link shows up wherever the speeds differ.
        EXPECT_EQ(link.second->GetAverageSpeed() + 10, pGuide->GetSpeedLimit());
        EXPECT_GE(pGuide->GetNumLanes(), 1);
        // Base links carry their profiles by link id, route links by piece.
        EXPECT_EQ(link.second->IsBaseLink(), block.GetCurvatures().count(key) == 1) << key.m_usLinkId;
        EXPECT_EQ(link.second->IsBaseLink(), block.GetSlops().count(key) == 1) << key.m_usLinkId;
        EXPECT_EQ(link.second->IsBaseLink(), tile.FindGuideAttrFts(key) != nullptr) << key.m_usLinkId;
    }
    std::size_t motorwayPieces = 0;
    for (const auto& line : block.GetGeoLines())
    {
        // Pieces of other kinds are left out, because just the route links have their profiles
        // under a piece's key.
        if (line.second->m_ucShapePointType != ROUTE_LINK)
            continue;
        // The key needs the piece's index, so the indexes are tried from 0 until FindGeoLine
        // returns null, and the one that leads to this very object is used.
        for (unsigned short j = 0; block.FindGeoLine(j) != nullptr; ++j)
        {
            if (block.FindGeoLine(j) != line.second)
                continue;
            const AdasAttrKey key(tileId, NO_ID, j);
            const std::vector<NDSCurvature*> curvatures = Records<NDSCurvature>(block.GetCurvatures(), key);
            ASSERT_EQ(1u, curvatures.size());
            // One point per vertex: the piece's steps.
            EXPECT_EQ(line.second->m_vecSteps.size(), curvatures[0]->GetCurvaturePoints().size());
            // The profile has to start at vertex 0, as at throws when there is no such point.
            EXPECT_EQ(100, curvatures[0]->GetCurvaturePoints().at(0));
            // Not every piece has such a record. Those that do are counted, and the total after
            // the loops makes sure that this branch was really taken.
            if (const NDSGuideAttrFts* pRanges = tile.FindGuideAttrFts(key))
            {
                ++motorwayPieces;
                EXPECT_EQ(2u, pRanges->GetLinkNumLanesRange().size());
                EXPECT_EQ(1u, pRanges->GetShoulderLaneType().count(1));
            }
        }
    }
    // Row 2 is the motorway: its links both ways to the east and west.
    EXPECT_EQ(4u, motorwayPieces);
    // Only the presence of lane widths is checked here. Their content is covered by the parser
    // test above.
    EXPECT_FALSE(block.GetLaneWidths().empty());
}

}  // namespace

}  // namespace adas_attr_test
