/*
 * Builds nested record values from the bottom up. Small helpers for positions, vectors, outlines
 * and lane ranges feed the lane group and landmark samples; these feed EveryValueKind, whose
 * values AttributeMaps hangs on one map entry, and the layer, landmark tile and lane tile samples
 * wrap those maps. The routing and BMD tiles stand apart and share the Line helper. The `full`
 * flag is handed down through the builders, so both forms come from the same code and differ where
 * it is tested. Nothing is shared between calls. The record tests reach into the full samples by
 * index, so the order of maps, entries and values matters to them.
 */
#pragma once

// Filled tile records for the kit's record tests. Each sample builder makes
// a new record from the same numbers each time it is called, so a test can
// build the record it writes and, separately, the record it expects.
// Between the "full" form (every optional present) and the "bare" form
// (every optional absent), the samples of a record meet every variant
// alternative and set every field to a value other than its default.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "NDSReader/kit/nds/AttributeLayer.h"
#include "NDSReader/kit/nds/AttributeMap.h"
#include "NDSReader/kit/nds/BmdTile.h"
#include "NDSReader/kit/nds/ExtRoutingTileReferences.h"
#include "NDSReader/kit/nds/LandmarkTile.h"
#include "NDSReader/kit/nds/LaneTile.h"
#include "NDSReader/kit/nds/RoutingGeoTile.h"

namespace kitsamples {

namespace attrdefs = nds::common::flexattr::attrdefs;
namespace attrmaps = nds::common::flexattr::attrmaps;
namespace geo3d = nds::common::geometry3d;
namespace lanedefs = nds::lane::attrdefs;
namespace landmark = nds::landmark::main;
namespace routing = nds::routing::main;
namespace bmd = nds::bmd::main;
using nds::common::LinkReferenceChoice;
using nds::common::RoadGeoLineReferenceChoice;
using Kind = attrmaps::AttributeValue::Kind;

// Every flag of an all-flag record: even positions take `first`, odd ones
// its opposite (so the two patterns together set every flag once).
template <class FlagRecord>
FlagRecord Flags(bool first)
{
    // visit() calls this once per listed flag, and `next` carries the alternation from call to
    // call. The operator takes a bool&, so a record whose list names a field of another type does
    // not compile with Flags. With first = true the flags at positions 0, 2 and 4 become true and
    // those at 1 and 3 false.
    struct Setter
    {
        bool next;
        void operator()(const char*, bool& flag)
        {
            flag = next;
            next = !next;
        }
    } setter{first};
    FlagRecord record;
    record.visit(setter);
    return record;
}

// A vertex number in its shortest form: numVx4 up to 14, then numVx8 up to
// 254, then numVx16.
inline nds::common::LinePosition Position(std::uint16_t vertex)
{
    nds::common::LinePosition p;
    // 14 gives numVx4 = 14 and no extNumVx. 20 gives numVx4 = 15 and numVx8 = 20. 300 gives numVx4
    // = 15, numVx8 = 255 and numVx16 = 300.
    if (vertex < 15)
    {
        p.numVx4 = static_cast<std::uint8_t>(vertex);
        return p;
    }
    // 15 says that the number continues in extNumVx, so vertex 15 itself already takes the longer
    // form.
    p.numVx4 = 15;
    nds::common::ExtNumVx ext;
    // 255 plays the same part for numVx8: vertex 254 is the last to fit there, and 255 is written
    // as 255 followed by numVx16 = 255.
    ext.numVx8 = static_cast<std::uint8_t>(vertex < 255 ? vertex : 255);
    if (vertex >= 255)
        ext.numVx16 = vertex;
    p.extNumVx = ext;
    return p;
}

// The path position is a type of its own with the same two members, so the result of Position is
// carried over member by member and the limits stay in one place.
inline geo3d::PathVector3DPosition PathPosition(std::uint16_t vertex)
{
    const nds::common::LinePosition p = Position(vertex);
    geo3d::PathVector3DPosition q;
    q.numVx4 = p.numVx4;
    q.extNumVx = p.extNumVx;
    return q;
}

// numXYBits is stored as given and not worked out from the coordinates; a caller that changes a
// coordinate has to choose the width itself.
inline geo3d::Vector3D Vec(std::uint8_t numXYBits, std::int32_t longitude, std::int32_t latitude, std::int32_t height)
{
    geo3d::Vector3D v;
    v.numXYBits = numXYBits;
    v.longitude = longitude;
    v.latitude = latitude;
    v.height = height;
    return v;
}

// A closed outline of four vertices around v0.
inline geo3d::PathVector3D Outline(std::int32_t longitude, std::int32_t latitude)
{
    geo3d::PathVector3D path;
    path.v0 = Vec(16, longitude, latitude, -3);
    // The last vector has another bit width and negative values, so a codec that took one width
    // for the whole path, or lost a sign, would not give the outline back.
    path.tail = {Vec(16, 4, 0, 0), Vec(16, 0, 4, 1), Vec(18, -1, 0, -1)};
    return path;
}

inline nds::common::CoordXYDiffWithStart Line(std::int32_t x, std::int32_t y)
{
    nds::common::CoordXYDiffWithStart line;
    line.numBits = 15;
    line.v0 = {x, y};
    // The offsets carry widths of their own, 15, 12 and 20, beside the 15 of the line. 70000 lies
    // above 65535, so it is lost if an offset is squeezed into 16 bits.
    line.offsets = {{15, 3, -4}, {12, -1, 0}, {20, 0, 70000}};
    return line;
}

// One lane range of every type, in type order.
inline std::vector<lanedefs::LaneRange> EveryLaneRange()
{
    // The position in the vector equals the choice index of the range type: the percentage range
    // at 3 is also written with choice byte 3 in the layout test. InternalBoundary makes one
    // stretch per element, so a further range type also lengthens its list.
    std::vector<lanedefs::LaneRange> ranges(5);
    ranges[0].range = lanedefs::NoRange();
    ranges[1].range = lanedefs::CompleteRange();
    // Vertex 2 fits numVx4 while 300 needs numVx16, so one range holds both the shortest and the
    // longest form of a position.
    ranges[2].range = lanedefs::PathRange{PathPosition(2), PathPosition(300)};
    lanedefs::PercentageRange percent;
    percent.startPosition = {8, 128};
    percent.endPosition = {8, 255};
    ranges[3].range = percent;
    ranges[4].range = lanedefs::TValuesRange();
    return ranges;
}

// The ranges are the same in both forms; laneGroupId alone depends on `full`. The landmark tile's
// presence-flag change resets this id, so the full form has to keep it.
inline lanedefs::LaneRangeMask RangeMask(bool full)
{
    lanedefs::LaneRangeMask mask;
    if (full)
        mask.laneGroupId = 7;
    mask.ranges = EveryLaneRange();
    return mask;
}

// A feature reference of each feature type, internal and external.
inline std::vector<lanedefs::GuidanceFeatureReference> EveryGuidanceFeatureReference()
{
    // Two reference choices, each internal and external, with both values of the closing flag in
    // either choice. LaneGroup picks element 2, the internal link, by its index.
    std::vector<lanedefs::GuidanceFeatureReference> refs(4);
    refs[0].reference = RoadGeoLineReferenceChoice::Internal(3, false);
    refs[1].reference = RoadGeoLineReferenceChoice::External(1, 44, true);
    refs[2].reference = LinkReferenceChoice::Internal(12, true);
    refs[3].reference = LinkReferenceChoice::External(0, 513, false);
    return refs;
}

inline std::vector<lanedefs::LaneGroupFeatureReference> EveryLaneGroupFeatureReference()
{
    std::vector<lanedefs::LaneGroupFeatureReference> refs;
    std::uint16_t id = 20;
    for (const lanedefs::GuidanceFeatureReference& feature : EveryGuidanceFeatureReference())
    {
        lanedefs::LaneGroupFeatureReference ref;
        ref.reference = feature.reference;
        // The ids run from 20 to 23, so the four references differ in their id as well as in what
        // they refer to.
        ref.id = id++;
        refs.push_back(ref);
    }
    return refs;
}

// The latitude mirrors the longitude: 9 starts the outline at (9, -9) and -6 starts it at (-6, 6).
inline lanedefs::LaneAdvancedGeometry PathGeometry(std::int32_t longitude)
{
    lanedefs::LaneAdvancedGeometry geometry;
    geometry.geometry = Outline(longitude, -longitude);
    return geometry;
}

inline lanedefs::LaneAdvancedGeometry SplineGeometry()
{
    lanedefs::LaneAdvancedGeometry geometry;
    // The spline is default-built; its part here is to select the other geometry alternative
    // beside the path.
    geometry.geometry = lanedefs::NurbSpline3D();
    return geometry;
}

// A boundary group defined in the lane group: stretches with and without
// their optional values and of every lane range type, lines with every
// geometry form.
inline lanedefs::LaneBoundaryInternal InternalBoundary()
{
    std::vector<lanedefs::LaneBoundarySequentialElement> stretches;
    // stretches.size() serves as the index of the stretch being built, since it grows only at the
    // push_back on the last line of the loop. The types therefore run from 2 to 6. Stretches 0, 2
    // and 4 open to the curb side and have colour, material and width; 1 and 3 open to the middle
    // side and leave those three absent.
    for (const lanedefs::LaneRange& range : EveryLaneRange())
    {
        lanedefs::LaneBoundarySequentialElement s;
        s.type = static_cast<lanedefs::LaneBoundaryType>(2 + stretches.size());
        s.openToCurbSide = stretches.size() % 2 == 0;
        s.openToMiddleSide = stretches.size() % 2 == 1;
        if (stretches.size() % 2 == 0)
        {
            s.color = lanedefs::LaneMarkingColor::ORANGE;
            s.laneBoundaryMaterial = 4;
            s.widthMetric = 15;
        }
        s.laneRange = range;
        stretches.push_back(s);
    }

    lanedefs::LaneBoundaryInternal internal;
    internal.numParallelElements = 4;
    internal.parallelElements.resize(4);
    internal.parallelElements[0].numSequentialElements = static_cast<std::uint8_t>(stretches.size());
    internal.parallelElements[0].sequentialElements = stretches;
    // The first three elements show geometry with a second value, geometry without one, and that
    // value without geometry; the fourth has no LaneBoundaryGeometry assigned at all.
    internal.parallelElements[0].laneBoundaryGeometry = lanedefs::LaneBoundaryGeometry{PathGeometry(9), 9};
    internal.parallelElements[1].numSequentialElements = 1;
    // Stretch 1 is the one with the complete range and without its optional values.
    internal.parallelElements[1].sequentialElements = {stretches[1]};
    internal.parallelElements[1].laneBoundaryGeometry = lanedefs::LaneBoundaryGeometry{SplineGeometry(), std::nullopt};
    internal.parallelElements[2].numSequentialElements = 3;  // more than it has: the map's count is kept
    internal.parallelElements[2].laneBoundaryGeometry = lanedefs::LaneBoundaryGeometry{std::nullopt, 5};
    internal.parallelElements[3].numSequentialElements = 0;
    return internal;
}

inline lanedefs::LaneGroup LaneGroup(bool full)
{
    lanedefs::LaneGroup group;
    group.id = 12;
    group.laneConnectivityElements.resize(3);
    // `exit` and `waiting` are references into the vector. They stay valid because it gets its
    // final size before they are taken; adding an element later in this function would leave them
    // dangling.
    lanedefs::LaneConnectivityElement& exit = group.laneConnectivityElements[0];
    exit.laneConnectivityElementType = lanedefs::LaneConnectivityElementType::EXIT_LANE;
    exit.laneConnectivity.sourceLaneConnectorId = 100;
    if (full)
    {
        // Above 2147483647, so the id comes back right only if it is handled as an unsigned 32-bit
        // number.
        exit.laneConnectivity.destLaneConnectorId = 4000000000u;
        exit.laneAdvancedGeometry = PathGeometry(-6);
        exit.geometryIndex = 4;
    }
    // The first element always has a source connector and this one a destination, so the bare form
    // still shows each connector id both set and left out.
    lanedefs::LaneConnectivityElement& waiting = group.laneConnectivityElements[1];
    waiting.laneConnectivityElementType = lanedefs::LaneConnectivityElementType::WAITING_AREA;
    waiting.laneConnectivity.destLaneConnectorId = 201;
    if (full)
        waiting.laneAdvancedGeometry = SplineGeometry();
    group.laneConnectivityElements[2].laneConnectivityElementType =
        static_cast<lanedefs::LaneConnectivityElementType>(9);  // no name: kept as it is

    if (full)
    {
        // One element for each alternative of the boundary. The four beside the internal one need
        // no sample data except the reference, which carries the number 3.
        std::vector<lanedefs::LaneBoundaryElement> boundaries(5);
        boundaries[0].boundary = lanedefs::LaneBoundaryNone();
        boundaries[1].boundary = InternalBoundary();
        boundaries[2].boundary = lanedefs::LaneBoundaryExternal();
        boundaries[3].boundary = lanedefs::LaneBoundaryInternalShared();
        boundaries[4].boundary = lanedefs::LaneBoundaryReference{3};
        group.boundaryElements = boundaries;

        lanedefs::LaneGroupReference reference;
        reference.sourceGuidanceFeatureReference = EveryGuidanceFeatureReference();
        // Element 2 is the internal link reference, so the destination list has one entry where
        // the source list has four.
        reference.destGuidanceFeatureReference = {EveryGuidanceFeatureReference()[2]};
        group.reference = reference;
    }
    return group;
}

// Landmarks of every object kind, and one without objects.
inline landmark::LandmarkList LandmarkList(bool full)
{
    landmark::LandmarkList list;
    // The first five landmarks get one object each, a different kind every time. The sixth keeps
    // its details empty but still receives a position and a confidence level in the loop below.
    list.landmarks.resize(6);

    landmark::LandmarkObjectSign sign;
    sign.signShape = 3;
    if (full)
        sign.signMeaning = 0x1234;
    sign.boundingBox = Outline(10, -10);
    // The sign has to stay the first object of the first landmark: the attribute layer's
    // presence-flag change looks for signMeaning exactly there.
    list.landmarks[0].details.push_back({{sign}});

    landmark::LandmarkObjectMarking marking;
    marking.markingType = landmark::LandmarkObjectMarkingType::STOP_LINE;
    if (full)
    {
        marking.color = lanedefs::LaneMarkingColor::ORANGE;
        marking.boundingBox = Outline(-2, 2);
        marking.centerline = Outline(5, 6);
    }
    list.landmarks[1].details.push_back({{marking}});

    landmark::LandmarkObjectTrafficLight light;
    light.trafficLightBoundingBox = Outline(1, 1);
    list.landmarks[2].details.push_back({{light}});

    landmark::LandmarkObjectPole pole;
    pole.polePositionGround = Vec(20, 11, 12, 0);
    // The top point and top diameter are the optional part of a pole. diameterTop 20 and diameter
    // 30 differ, so an exchange of the two fields would be noticed.
    if (full)
    {
        pole.polePositionTop = Vec(20, 11, 12, 800);
        pole.diameterTop = 20;
    }
    pole.diameter = 30;
    pole.height = 500;
    pole.poleType = landmark::LandmarkObjectPoleType::LIGHT_POLE;
    list.landmarks[3].details.push_back({{pole}});

    landmark::LandmarkObjectWall wall;
    wall.wallBoundingBox = Outline(-30, 0);
    list.landmarks[4].details.push_back({{wall}});

    std::int32_t n = 1;
    for (landmark::Landmark& l : list.landmarks)
    {
        // n runs from 1 to 6, which keeps every landmark distinct: the first lies at (100, -50, 1)
        // with confidence 91, the sixth at (600, -300, 6) with confidence 96.
        l.position = Vec(18, 100 * n, -50 * n, n);
        l.confidenceLevel = static_cast<std::uint8_t>(90 + n);
        ++n;
    }
    list.numLandmarks = static_cast<std::uint16_t>(list.landmarks.size());
    return list;
}

// The bare form leaves the left exit profiles out and keeps the right ones. Each list that pairs
// the filled profile with an empty one also shows that a profile without points keeps its place.
inline attrdefs::LaneWidthArray LaneWidths(bool full)
{
    attrdefs::LaneWidthProfile profile;
    profile.laneWidthPoint = {{Position(0), 35}, {Position(10), 30}};
    attrdefs::LaneWidthArray widths;
    widths.laneWidthProfile = {profile, attrdefs::LaneWidthProfile()};
    widths.exitLaneWidthProfileRight = {profile};
    if (full)
        widths.exitLaneWidthProfileLeft = {attrdefs::LaneWidthProfile(), profile};
    return widths;
}

// Values of every kind an attribute map can hold, some kinds more than once.
inline std::vector<attrmaps::AttributeValue> EveryValueKind(bool full)
{
    using attrmaps::AttributeValue;
    // Makes 37 values for 34 kinds, because the feature reference kind is added four times. A new
    // kind needs a value here, or the tests that count the alternatives seen will fail.
    std::vector<AttributeValue> values;
    // The three masks have the top bit of their 16, 32 and 64 bits set, so a value cut short or
    // sign-extended on the way would not compare equal.
    values.push_back(AttributeValue::Make<Kind::TRANSITION_MASK_2_4_VAL>(std::uint16_t{0xFFFF}));
    values.push_back(AttributeValue::Make<Kind::TRANSITION_MASK_5_VAL>(std::uint32_t{0x80000001u}));
    values.push_back(AttributeValue::Make<Kind::TRANSITION_MASK_6_8_VAL>(std::uint64_t{0xFEDCBA9876543210ull}));
    attrdefs::TimeRangeOfDay time;
    time.startTime = {7, 30};
    time.endTime = {19, 5};
    time.isInclusive = full;
    values.push_back(AttributeValue::Make<Kind::TIME_RANGE_OF_DAY>(time));
    values.push_back(AttributeValue::Make<Kind::DAYS_OF_WEEK>(Flags<attrdefs::DaysOfWeek>(full)));
    values.push_back(AttributeValue::Make<Kind::DAYS_OF_MONTH>(Flags<attrdefs::DaysOfMonth>(full)));
    values.push_back(AttributeValue::Make<Kind::MONTHS_OF_YEAR>(Flags<attrdefs::MonthsOfYear>(full)));
    values.push_back(AttributeValue::Make<Kind::METRIC_WEIGHT>(std::uint16_t{3500}));
    values.push_back(
        AttributeValue::Make<Kind::FREQUENTLY_USED_VEHICLE_TYPES>(Flags<attrdefs::FrequentlyUsedVehicleTypes>(full)));
    values.push_back(AttributeValue::Make<Kind::BIG_VEHICLES>(Flags<attrdefs::BigVehicles>(full)));
    values.push_back(AttributeValue::Make<Kind::PUBLIC_SERVICE_VEHICLES>(Flags<attrdefs::PublicServiceVehicles>(full)));
    attrdefs::ContinuedTurnRestriction turn;
    turn.numOfLinks = 2;
    turn.baseRouteLinkReference = {LinkReferenceChoice::Internal(4, true), LinkReferenceChoice::External(1, 9, false)};
    values.push_back(AttributeValue::Make<Kind::CONTINUED_TURN_RESTRICTION>(turn));
    // The links stay the same two while the count goes from 2 to 5, so the two turn restriction
    // kinds hold different records.
    turn.numOfLinks = 5;  // more than it has: the map's count is kept
    values.push_back(AttributeValue::Make<Kind::BACKWARDS_CONTINUED_TURN_RESTRICTION>(turn));
    attrdefs::RouteIntermediateDownLinkElement down;
    down.numRefs = 2;
    down.toLink = {{1, {true, 5}}, {0, {false, 6}}};
    values.push_back(AttributeValue::Make<Kind::INTERMEDIATE_DOWN_LINKS>(down));
    attrdefs::CurvaturePointList curvature;
    // Vertices 0, 20 and 300 take the three forms of Position in turn: numVx4 alone, numVx8 and
    // numVx16.
    curvature.curvaturePoint = {{Position(0), 100}, {Position(20), 0x8000}, {Position(300), 5}};
    values.push_back(AttributeValue::Make<Kind::CURVATURE_POINT_LIST>(curvature));
    attrdefs::SlopeArray slope;
    // Two points share vertex 3 with different slopes, so a list that merged points by vertex
    // would come back shorter.
    slope.slopePoint = {{Position(0), -12}, {Position(3), 7}, {Position(3), 8}};
    values.push_back(AttributeValue::Make<Kind::SLOPE_ARRAY>(slope));
    values.push_back(AttributeValue::Make<Kind::LANE_WIDTH_ARRAY>(LaneWidths(full)));
    values.push_back(AttributeValue::Make<Kind::SPEED_LIMIT>(std::uint8_t{60}));
    values.push_back(AttributeValue::Make<Kind::MINIMUM_SPEED>(std::uint8_t{30}));
    values.push_back(AttributeValue::Make<Kind::NUM_LANES>(attrdefs::NumLanes{3, 1, 2}));
    values.push_back(AttributeValue::Make<Kind::VALIDITY_RANGE>(nds::common::ValidityRange{Position(1), Position(40)}));
    values.push_back(AttributeValue::Make<Kind::LANE_MARKING>(Flags<attrdefs::LaneMarking>(full)));
    values.push_back(AttributeValue::Make<Kind::LANE_MASK>(Flags<attrdefs::LaneMask>(full)));
    values.push_back(AttributeValue::Make<Kind::SHOULDER_LANE_TYPE>(attrdefs::ShoulderLaneType{2}));
    // The five landmark kinds are given the same list, so it is the kind passed to Make, and not
    // the content, that tells these values apart.
    values.push_back(AttributeValue::Make<Kind::LANDMARK_LIST_SIGN>(LandmarkList(full)));
    values.push_back(AttributeValue::Make<Kind::LANDMARK_LIST_MARKING>(LandmarkList(full)));
    values.push_back(AttributeValue::Make<Kind::LANDMARK_LIST_TRAFFIC_LIGHT>(LandmarkList(full)));
    values.push_back(AttributeValue::Make<Kind::LANDMARK_LIST_POLE>(LandmarkList(full)));
    values.push_back(AttributeValue::Make<Kind::LANDMARK_LIST_WALL>(LandmarkList(full)));
    values.push_back(AttributeValue::Make<Kind::LANE_RANGE_MASK>(RangeMask(full)));
    values.push_back(AttributeValue::Make<Kind::SIGN_POSITION>(attrdefs::SignPosition::OVERHEAD));
    values.push_back(AttributeValue::Make<Kind::LANE_GROUP>(LaneGroup(full)));
    for (const lanedefs::LaneGroupFeatureReference& ref : EveryLaneGroupFeatureReference())
        values.push_back(AttributeValue::Make<Kind::FEATURE_REFERENCE>(ref));
    values.push_back(AttributeValue::Make<Kind::IS_RACE_TRACK>(true));
    return values;
}

inline attrmaps::AttributeTypeRef TypeRef(std::vector<attrdefs::AttributeTypeCode> codes,
                                          attrmaps::ReferenceType referenceType)
{
    attrmaps::AttributeTypeRef ref;
    // The count has to be taken before the vector is moved from on the next line. One byte holds
    // it, so the list may have at most 255 codes.
    ref.numAttrCodes = static_cast<std::uint8_t>(codes.size());
    ref.attributeTypeCodes = std::move(codes);
    ref.referenceType = referenceType;
    return ref;
}

// Both arguments are taken by value and moved on, so callers can pass temporary lists without
// copying the large landmark and lane samples once more.
inline attrmaps::AttrValues4OneFeature Entry(attrmaps::FeatureReference feature,
                                             std::vector<attrmaps::AttributeValue> values)
{
    attrmaps::AttrValues4OneFeature entry;
    entry.feature = std::move(feature);
    entry.attrValList.values = std::move(values);
    return entry;
}

// Maps of every map type, entries referring to every kind of feature, values
// of every kind. The full form adds a map of a reference type the readers
// take no id from and a count larger than its list.
inline attrmaps::AttributeMapList AttributeMaps(bool full)
{
    using attrdefs::AttributeTypeCode;
    using attrmaps::AttributeValue;
    using attrmaps::FeatureReference;
    using attrmaps::ReferenceType;
    // attrTypeRef and attrMap run in parallel: the type reference at an index belongs to the map
    // at that index. Every block below therefore pushes one of each, and a block that pushed just
    // one would shift all later pairs.
    attrmaps::AttributeMapList list;

    // A landmark map as the landmark tile carries it: the list, then its
    // lane range mask and sign position.
    list.attrTypeRef.push_back(TypeRef({AttributeTypeCode::LANDMARK_SIGN, AttributeTypeCode::LANE_RANGE_MASK,
                                        AttributeTypeCode::SIGN_POSITION},
                                       ReferenceType::ROUTING_LINK_DIRECTED));
    // This map stays first, and its entry keeps the order list, range mask, sign position. The
    // tests' changes address attrMap[0], entry 0, and values 0 and 1 directly.
    attrmaps::AttributeMap signs;
    std::vector<attrmaps::AttrValues4OneFeature> signEntries;
    signEntries.push_back(Entry(FeatureReference::DirectedLinkRef(7, false),
                                {AttributeValue::Make<Kind::LANDMARK_LIST_SIGN>(LandmarkList(full)),
                                 AttributeValue::Make<Kind::LANE_RANGE_MASK>(RangeMask(full)),
                                 AttributeValue::Make<Kind::SIGN_POSITION>(attrdefs::SignPosition::LEFT_SIDE)}));
    signs.numEntries = 1;
    signs.entries = signEntries;
    list.attrMap.push_back(signs);

    // One feature of each routing kind, every value kind at one of them.
    list.attrTypeRef.push_back(TypeRef({AttributeTypeCode::CURVATURE}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS));
    attrmaps::AttributeMap one;
    std::vector<attrmaps::AttrValues4OneFeature> oneEntries;
    oneEntries.push_back(Entry(FeatureReference::IntersectionRef(2), {}));
    // The one entry with values; the other four have empty lists. 0xFFFE here and 65535 in the
    // next entry sit at the upper end of 16 bits, where a signed reading would turn negative.
    oneEntries.push_back(Entry(FeatureReference::DirectedLinkRef(0xFFFE, true), EveryValueKind(full)));
    oneEntries.push_back(Entry(FeatureReference::LinkId(65535), {}));
    oneEntries.push_back(Entry(FeatureReference::DirectedRoadGeoLineRef(3, true), {}));
    oneEntries.push_back(Entry(FeatureReference::RoadGeoLineId(9), {}));
    one.numEntries = static_cast<std::uint16_t>(oneEntries.size());
    one.entries = oneEntries;
    list.attrMap.push_back(one);

    list.attrTypeRef.push_back(TypeRef({AttributeTypeCode::SPEED_LIMIT}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS));
    attrmaps::AttributeMap many;
    attrmaps::AttrValues4ManyFeatures shared;
    // Three features share one value list, which makes a single entry, so numEntries is 1 and not
    // 3.
    shared.feature = {FeatureReference::LinkId(1), FeatureReference::LinkId(2), FeatureReference::RoadGeoLineId(0)};
    shared.attrValList.values = {AttributeValue::Make<Kind::SPEED_LIMIT>(std::uint8_t{80})};
    many.numEntries = 1;
    many.entries = std::vector<attrmaps::AttrValues4ManyFeatures>{shared};
    list.attrMap.push_back(many);

    list.attrTypeRef.push_back(TypeRef({AttributeTypeCode::IS_RACE_TRACK}, ReferenceType::ROUTING_LINK_DIRECTED));
    attrmaps::AttributeMap all;
    attrmaps::AttrValues4AllFeatures everywhere;
    everywhere.attrValList.values = {AttributeValue::Make<Kind::IS_RACE_TRACK>(true)};
    all.numEntries = 1;
    // The element type of the vector selects the variant alternative; an entry of this type has
    // values but names no feature.
    all.entries = std::vector<attrmaps::AttrValues4AllFeatures>{everywhere};
    list.attrMap.push_back(all);

    if (full)
    {
        // 4321 and 7 are cast straight into their enumerations, so the round trip also has to
        // carry over numbers without regard to the named ones.
        list.attrTypeRef.push_back(TypeRef({static_cast<AttributeTypeCode>(4321), AttributeTypeCode::SPEED_LIMIT},
                                           static_cast<ReferenceType>(7)));
        attrmaps::AttributeMap other;
        other.numEntries = 9;  // more than it has: the map's count is kept
        other.entries = std::vector<attrmaps::AttrValues4OneFeature>{Entry(FeatureReference::LinkId(4), {})};
        list.attrMap.push_back(other);
    }
    // Taken from the list after the optional fifth map, giving 5 in the full form and 4 in the
    // bare one.
    list.numMaps = static_cast<std::uint16_t>(list.attrMap.size());
    return list;
}

// The builder has the same name as the record type, so code in this namespace must write the type
// with its own namespace, as attrmaps::AttributeLayer.
inline attrmaps::AttributeLayer AttributeLayer(bool full)
{
    attrmaps::AttributeLayer layer;
    layer.attributeMapList = AttributeMaps(full);
    return layer;
}

inline landmark::LandmarkTile LandmarkTile(bool full)
{
    landmark::LandmarkTile tile;
    tile.landmarkLayer = AttributeLayer(full);
    return tile;
}

// Full: both parts present, the maps full. Bare: neither. Between: the
// maps in their bare form only.
enum class Form
{
    FULL,
    BARE,
    MAPS_ONLY
};

// MAPS_ONLY exists because a bare tile has no maps at all: with FULL and BARE alone, the optionals
// inside the maps would be seen present and never absent. BARE passes both conditions and returns
// the default-built tile.
inline nds::lane::main::LaneTile LaneTile(Form form)
{
    nds::lane::main::LaneTile tile;
    if (form == Form::FULL)
    {
        tile.externalTileIdList = nds::common::ExternalTileIdList{{-1819369509, 545460846}};
        tile.attributeMaps = AttributeMaps(true);
    }
    if (form == Form::MAPS_ONLY)
        tile.attributeMaps = AttributeMaps(false);
    return tile;
}

inline routing::RoutingGeoTile RoutingGeoTile(bool full)
{
    routing::RoutingGeoTile tile;
    if (full)
    {
        routing::RoadShapes shapes;
        // One point of each type used here, the last with the number 7 cast into the enumeration.
        // Point 1 alone gets coordinates, so shapePoints is seen both present and absent, and the
        // presence-flag change relies on finding them at index 1.
        shapes.shapePointInfo.resize(4);
        shapes.shapePointInfo[0].shapePointType = routing::ShapePointType::BASE_LINK_NO_GEOMETRY;
        shapes.shapePointInfo[1].shapePointType = routing::ShapePointType::BASE_LINK_WITH_GEOMETRY;
        routing::ShapePoints points;
        points.coord.numBits = 12;
        points.coord.offsets = {{3, 4}, {-1, 0}};
        shapes.shapePointInfo[1].shapePoints = points;
        shapes.shapePointInfo[2].shapePointType = routing::ShapePointType::ROUTE_LINK;
        shapes.shapePointInfo[3].shapePointType = static_cast<routing::ShapePointType>(7);
        tile.roadShapes = shapes;

        routing::RouteLinkMapLineReferenceList refs;
        // The two references complement each other: `here` sets the forward flag and a positive
        // length, `there` sets the external tile flag with its index and the negative length -1.
        routing::MapLineReference here;
        here.referenceMode.forwardSegmentSeq = true;
        here.roadMapLineId = 17;
        here.mapLineLength = 2500;
        routing::MapLineReference there;
        there.referenceMode.extTileReferenceOfRouteLink = true;
        there.extTileIdx = 1;
        there.roadMapLineId = 3;
        there.mapLineLength = -1;
        routing::MapLineReferenceCollection first;
        first.numMapLineReferences = 2;
        first.mapLineReference = {here, there};
        routing::MapLineReferenceCollection empty;
        refs.numLinks = 3;  // more than it has: the map's count is kept
        // The second collection has no references, so an empty collection inside a filled list is
        // covered too.
        refs.routeLinkMapLineReference = {first, empty};
        tile.routeLinkMapLineReferenceList = refs;
    }
    // Both forms have these two lines; `full` decides about the two optional parts above. The size
    // is set before the references into the vector are taken, so they stay valid.
    tile.roadGeoLine.roadGeoLine.resize(2);
    routing::RoadGeoLine& internal = tile.roadGeoLine.roadGeoLine[0];
    internal.routeLinkFeatureId.linkReferenceChoice = routing::LinkIdReferenceChoice::Internal(7);
    internal.ordinalNumber = 1;
    internal.shapes = Line(10, 0);
    // Must remain an index: the routing tile's choice change replaces it with the explicit form to
    // find the choice byte.
    internal.attrInfo = routing::RoadGeoLineAttrInfo::Indexed(5);
    internal.length = 12345;
    routing::RoadGeoLine& external = tile.roadGeoLine.roadGeoLine[1];
    external.routeLinkFeatureId.linkReferenceChoice = routing::LinkIdReferenceChoice::External(2, 300);
    external.ordinalNumber = 0;
    external.shapes = Line(-5, 6);
    external.attrInfo = routing::RoadGeoLineAttrInfo::Explicit();
    external.length = 1;
    return tile;
}

inline bmd::BmdTile BmdTile(bool full)
{
    bmd::BmdTile tile;
    if (!full)
        return tile;
    bmd::LineFeatureData lines;
    nds::common::SharedRoadAttributes plain;
    // `plain` leaves everything but the road class at its default, while `special` gives the other
    // attributes their non-default values.
    plain.priorityRoadClass = 2;
    nds::common::SharedRoadAttributes special;
    special.priorityRoadClass = 15;
    special.linkType = nds::common::LinkType::SLIP_ROAD;
    special.travelDirection = nds::common::Direction::IN_BOTH_DIRECTIONS;
    special.ferry = true;
    special.tunnel = true;
    special.bridge = true;
    special.toll = nds::common::Direction::IN_NEGATIVE_DIRECTION;
    special.controlledAccess = true;
    special.serviceArea = true;
    lines.numLineAttributes = 2;
    lines.attributes = {plain, special};

    bmd::LineFeatureClassList roads;
    // The index alternates 0, 1, 0 and so stays within the two attributes above. The lines start
    // at (0, 0), (1, -1) and (2, -2).
    for (std::int32_t i = 0; i < 3; ++i)
        roads.lines.push_back({bmd::LineAttrInfo::Indexed(static_cast<std::uint16_t>(i % 2)), Line(i, -i)});
    roads.numLines = 3;
    bmd::LineFeatureClassList paths;
    // The first four paths point to attribute 1 and the fifth is explicit, so both forms of the
    // attribute info occur in one list.
    for (std::int32_t i = 0; i < 5; ++i)
        paths.lines.push_back({i == 4 ? bmd::LineAttrInfo::Explicit() : bmd::LineAttrInfo::Indexed(1), Line(0, i)});
    paths.numLines = 5;
    lines.numLineFeatureClassLists = 2;
    lines.lineFeatureClassLists = {roads, paths};
    tile.lines = lines;
    return tile;
}

inline bmd::ExtRoutingTileReferences ExtRoutingTileReferences(bool full)
{
    bmd::ExtRoutingTileReferences refs;
    if (full)
        refs.extTileIds = {-1819369509, 0, 545460846, 0x7FFFFFFF};
    return refs;
}

}  // namespace kitsamples
