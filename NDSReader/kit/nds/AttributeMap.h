#pragma once

// Flexible attribute maps: lists of attribute maps, each naming the
// attribute type codes of its values and the kind of feature its entries
// refer to, and holding per feature (or for many or all features) a list of
// attribute values. The routing, routing-geometry, landmark and lane
// building blocks carry their flexible attributes in this form.

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "NDSReader/kit/datascript/BlobCodec.h"
#include "NDSReader/kit/nds/AttributeDefinitions.h"
#include "NDSReader/kit/nds/LandmarkObjects.h"
#include "NDSReader/kit/nds/LaneAttributes.h"
#include "NDSReader/kit/nds/LinePosition.h"
#include "NDSReader/kit/nds/LinkReference.h"
#include "NDSReader/kit/nds/LinkReferenceEquality.h"
#include "NDSReader/kit/nds/RoadGeoLineReference.h"

namespace nds {
namespace common {
namespace flexattr {
namespace attrmaps {

// The kind of feature the entries of a map refer to. The values 5 to 10
// name basic-map-display and tile-wide features, which the readers take no
// id from; they are kept as they are.
enum class ReferenceType : std::uint8_t
{
    ROUTING_SIMPLE_INTERSECTION = 0,
    ROUTING_LINK_DIRECTED = 1,
    ROUTING_LINK_BOTH_DIRECTIONS = 2,
    ROUTING_ROAD_GEO_LINE_DIRECTED = 3,
    ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS = 4
};

// How the values of a map are given; the value is the index of
// AttributeMap::entries.
enum class AttrMapType : std::uint8_t
{
    VALUES_TO_ONE_FEATURE = 0,
    VALUES_TO_MANY_FEATURES = 1,
    VALUES_TO_ALL_FEATURES = 2
};

// The feature an entry refers to, as the NDS choice on the referenceType of
// its map: the alternative's index is the ReferenceType for the five
// routing kinds (0 intersectionRef, 1 directedLinkRef, 2 linkId,
// 3 directedRoadGeoLineRef, 4 roadGeoLineId). An entry of a map whose
// reference type is none of them carries any alternative, which the readers
// do not look at. The selector lives in the map's type reference, so the
// encoding may disagree with it: a reader takes the accessor of the type
// it expects and meets null on a mismatch.
struct FeatureReference
{
    std::variant<std::uint16_t, nds::common::InternalLinkReference, std::uint16_t,
                 nds::common::InternalDirectedRoadGeoLineReference, std::uint16_t>
        reference;

    // The reference of the kind named, or null when another kind is held.
    // intersectionRef: position in the tile's simple-intersection list.
    const std::uint16_t* intersectionRef() const { return std::get_if<0>(&reference); }
    const nds::common::InternalLinkReference* directedLinkRef() const { return std::get_if<1>(&reference); }
    const std::uint16_t* linkId() const { return std::get_if<2>(&reference); }
    const nds::common::InternalDirectedRoadGeoLineReference* directedRoadGeoLineRef() const
    {
        return std::get_if<3>(&reference);
    }
    const std::uint16_t* roadGeoLineId() const { return std::get_if<4>(&reference); }

    static FeatureReference IntersectionRef(std::uint16_t intersection) { return Make<0>(intersection); }
    static FeatureReference DirectedLinkRef(std::uint16_t linkId, bool positive)
    {
        return Make<1>(nds::common::InternalLinkReference{positive, linkId});
    }
    static FeatureReference LinkId(std::uint16_t linkId) { return Make<2>(linkId); }
    static FeatureReference DirectedRoadGeoLineRef(std::uint16_t roadGeoLineId, bool positive)
    {
        return Make<3>(nds::common::InternalDirectedRoadGeoLineReference{positive, roadGeoLineId});
    }
    static FeatureReference RoadGeoLineId(std::uint16_t roadGeoLineId) { return Make<4>(roadGeoLineId); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("reference", reference);
    }
    bool operator==(const FeatureReference& o) const { return reference == o.reference; }

private:
    template <std::size_t I, class T>
    static FeatureReference Make(T value)
    {
        FeatureReference f;
        f.reference.template emplace<I>(value);
        return f;
    }
};

// One attribute value, as the NDS choice on its attribute type code. The
// code belongs to the map (the code at the value's position in
// attributeTypeCodes); the encoding names the value's kind itself, and a
// reader takes the accessor of the kind the code calls for and meets null
// when the value is of another kind. Several kinds share one type (the five
// landmark lists, the two continued turn restrictions, the 8-bit values).
struct AttributeValue
{
    // The kinds, in the order of the variant's alternatives.
    enum class Kind : std::uint8_t
    {
        TRANSITION_MASK_2_4_VAL = 0,
        TRANSITION_MASK_5_VAL = 1,
        TRANSITION_MASK_6_8_VAL = 2,
        TIME_RANGE_OF_DAY = 3,
        DAYS_OF_WEEK = 4,
        DAYS_OF_MONTH = 5,
        MONTHS_OF_YEAR = 6,
        METRIC_WEIGHT = 7,
        FREQUENTLY_USED_VEHICLE_TYPES = 8,
        BIG_VEHICLES = 9,
        PUBLIC_SERVICE_VEHICLES = 10,
        CONTINUED_TURN_RESTRICTION = 11,
        BACKWARDS_CONTINUED_TURN_RESTRICTION = 12,
        INTERMEDIATE_DOWN_LINKS = 13,
        CURVATURE_POINT_LIST = 14,
        SLOPE_ARRAY = 15,
        LANE_WIDTH_ARRAY = 16,
        SPEED_LIMIT = 17,
        MINIMUM_SPEED = 18,
        NUM_LANES = 19,
        VALIDITY_RANGE = 20,
        LANE_MARKING = 21,
        LANE_MASK = 22,
        SHOULDER_LANE_TYPE = 23,
        LANDMARK_LIST_SIGN = 24,
        LANDMARK_LIST_MARKING = 25,
        LANDMARK_LIST_TRAFFIC_LIGHT = 26,
        LANDMARK_LIST_POLE = 27,
        LANDMARK_LIST_WALL = 28,
        LANE_RANGE_MASK = 29,
        SIGN_POSITION = 30,
        LANE_GROUP = 31,
        FEATURE_REFERENCE = 32,
        IS_RACE_TRACK = 33,
    };

    // clang-format off
    std::variant<
        std::uint16_t,                                       // 0 transitionMask2_4Val
        std::uint32_t,                                       // 1 transitionMask5Val
        std::uint64_t,                                       // 2 transitionMask6_8Val
        attrdefs::TimeRangeOfDay,                            // 3 timeRangeOfDay
        attrdefs::DaysOfWeek,                                // 4 daysOfWeek
        attrdefs::DaysOfMonth,                               // 5 daysOfMonth
        attrdefs::MonthsOfYear,                              // 6 monthsOfYear
        std::uint16_t,                                       // 7 metricWeight
        attrdefs::FrequentlyUsedVehicleTypes,                // 8 frequentlyUsedVehicleTypes
        attrdefs::BigVehicles,                               // 9 bigVehicles
        attrdefs::PublicServiceVehicles,                     // 10 publicServiceVehicles
        attrdefs::ContinuedTurnRestriction,                  // 11 continuedTurnRestriction
        attrdefs::ContinuedTurnRestriction,                  // 12 backwardsContinuedTurnRestriction
        attrdefs::RouteIntermediateDownLinkElement,          // 13 intermediateDownLinks
        attrdefs::CurvaturePointList,                        // 14 curvaturePointList
        attrdefs::SlopeArray,                                // 15 slopeArray
        attrdefs::LaneWidthArray,                            // 16 laneWidthArray
        std::uint8_t,                                        // 17 speedLimit
        std::uint8_t,                                        // 18 minimumSpeed
        attrdefs::NumLanes,                                  // 19 numLanes
        nds::common::ValidityRange,                          // 20 validityRange
        attrdefs::LaneMarking,                               // 21 laneMarking
        attrdefs::LaneMask,                                  // 22 laneMask
        attrdefs::ShoulderLaneType,                          // 23 shoulderLaneType
        nds::landmark::main::LandmarkList,                   // 24 landmarkListSign
        nds::landmark::main::LandmarkList,                   // 25 landmarkListMarking
        nds::landmark::main::LandmarkList,                   // 26 landmarkListTrafficLight
        nds::landmark::main::LandmarkList,                   // 27 landmarkListPole
        nds::landmark::main::LandmarkList,                   // 28 landmarkListWall
        nds::lane::attrdefs::LaneRangeMask,                  // 29 laneRangeMask
        attrdefs::SignPosition,                              // 30 signPosition
        nds::lane::attrdefs::LaneGroup,                      // 31 laneGroup
        nds::lane::attrdefs::LaneGroupFeatureReference,      // 32 featureReference
        bool>                                                // 33 isRaceTrack
        value;
    // clang-format on

    // Copying, moving, destroying and comparing a value are compiled once,
    // in AttributeMap.cpp: over so many alternatives they are slow to compile.
    AttributeValue();
    AttributeValue(const AttributeValue& other);
    AttributeValue(AttributeValue&& other) noexcept;
    AttributeValue& operator=(const AttributeValue& other);
    AttributeValue& operator=(AttributeValue&& other) noexcept;
    ~AttributeValue();
    bool operator==(const AttributeValue& o) const;

    Kind kind() const { return static_cast<Kind>(value.index()); }

    // The alternative of kind K, or null. (Defined before its users: they
    // deduce their types from it.)
    template <Kind K>
    auto get() const
    {
        return std::get_if<static_cast<std::size_t>(K)>(&value);
    }

    // The value of the kind named, or null when the value is of another kind.
    const std::uint16_t* transitionMask2_4Val() const { return get<Kind::TRANSITION_MASK_2_4_VAL>(); }
    const std::uint32_t* transitionMask5Val() const { return get<Kind::TRANSITION_MASK_5_VAL>(); }
    const std::uint64_t* transitionMask6_8Val() const { return get<Kind::TRANSITION_MASK_6_8_VAL>(); }
    const attrdefs::TimeRangeOfDay* timeRangeOfDay() const { return get<Kind::TIME_RANGE_OF_DAY>(); }
    const attrdefs::DaysOfWeek* daysOfWeek() const { return get<Kind::DAYS_OF_WEEK>(); }
    const attrdefs::DaysOfMonth* daysOfMonth() const { return get<Kind::DAYS_OF_MONTH>(); }
    const attrdefs::MonthsOfYear* monthsOfYear() const { return get<Kind::MONTHS_OF_YEAR>(); }
    const std::uint16_t* metricWeight() const { return get<Kind::METRIC_WEIGHT>(); }
    const attrdefs::FrequentlyUsedVehicleTypes* frequentlyUsedVehicleTypes() const
    {
        return get<Kind::FREQUENTLY_USED_VEHICLE_TYPES>();
    }
    const attrdefs::BigVehicles* bigVehicles() const { return get<Kind::BIG_VEHICLES>(); }
    const attrdefs::PublicServiceVehicles* publicServiceVehicles() const
    {
        return get<Kind::PUBLIC_SERVICE_VEHICLES>();
    }
    const attrdefs::ContinuedTurnRestriction* continuedTurnRestriction() const
    {
        return get<Kind::CONTINUED_TURN_RESTRICTION>();
    }
    const attrdefs::ContinuedTurnRestriction* backwardsContinuedTurnRestriction() const
    {
        return get<Kind::BACKWARDS_CONTINUED_TURN_RESTRICTION>();
    }
    const attrdefs::RouteIntermediateDownLinkElement* intermediateDownLinks() const
    {
        return get<Kind::INTERMEDIATE_DOWN_LINKS>();
    }
    const attrdefs::CurvaturePointList* curvaturePointList() const { return get<Kind::CURVATURE_POINT_LIST>(); }
    const attrdefs::SlopeArray* slopeArray() const { return get<Kind::SLOPE_ARRAY>(); }
    const attrdefs::LaneWidthArray* laneWidthArray() const { return get<Kind::LANE_WIDTH_ARRAY>(); }
    const std::uint8_t* speedLimit() const { return get<Kind::SPEED_LIMIT>(); }
    const std::uint8_t* minimumSpeed() const { return get<Kind::MINIMUM_SPEED>(); }
    const attrdefs::NumLanes* numLanes() const { return get<Kind::NUM_LANES>(); }
    const nds::common::ValidityRange* validityRange() const { return get<Kind::VALIDITY_RANGE>(); }
    const attrdefs::LaneMarking* laneMarking() const { return get<Kind::LANE_MARKING>(); }
    const attrdefs::LaneMask* laneMask() const { return get<Kind::LANE_MASK>(); }
    const attrdefs::ShoulderLaneType* shoulderLaneType() const { return get<Kind::SHOULDER_LANE_TYPE>(); }
    const nds::landmark::main::LandmarkList* landmarkListSign() const { return get<Kind::LANDMARK_LIST_SIGN>(); }
    const nds::landmark::main::LandmarkList* landmarkListMarking() const { return get<Kind::LANDMARK_LIST_MARKING>(); }
    const nds::landmark::main::LandmarkList* landmarkListTrafficLight() const
    {
        return get<Kind::LANDMARK_LIST_TRAFFIC_LIGHT>();
    }
    const nds::landmark::main::LandmarkList* landmarkListPole() const { return get<Kind::LANDMARK_LIST_POLE>(); }
    const nds::landmark::main::LandmarkList* landmarkListWall() const { return get<Kind::LANDMARK_LIST_WALL>(); }
    const nds::lane::attrdefs::LaneRangeMask* laneRangeMask() const { return get<Kind::LANE_RANGE_MASK>(); }
    const attrdefs::SignPosition* signPosition() const { return get<Kind::SIGN_POSITION>(); }
    const nds::lane::attrdefs::LaneGroup* laneGroup() const { return get<Kind::LANE_GROUP>(); }
    const nds::lane::attrdefs::LaneGroupFeatureReference* featureReference() const
    {
        return get<Kind::FEATURE_REFERENCE>();
    }
    const bool* isRaceTrack() const { return get<Kind::IS_RACE_TRACK>(); }

    // A value of kind K, e.g. Make<Kind::SPEED_LIMIT>(std::uint8_t{60}).
    template <Kind K, class T>
    static AttributeValue Make(T&& v)
    {
        return AttributeValue(std::in_place_index<static_cast<std::size_t>(K)>, std::forward<T>(v));
    }
    // The value of alternative I, built in place.
    template <std::size_t I, class T>
    AttributeValue(std::in_place_index_t<I> index, T&& v) : value(index, std::forward<T>(v))
    {
    }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("value", value);
    }
};

// The values of an entry, by position: value k has the map's attribute type
// code k.
struct AttributeValueList
{
    std::vector<AttributeValue> values;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("values", values);
    }
    bool operator==(const AttributeValueList& o) const { return values == o.values; }
};

// An entry of a VALUES_TO_ONE_FEATURE map: one feature and its values.
struct AttrValues4OneFeature
{
    FeatureReference feature;
    AttributeValueList attrValList;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("feature", feature);
        v("attrValList", attrValList);
    }
    bool operator==(const AttrValues4OneFeature& o) const
    {
        return std::tie(feature, attrValList) == std::tie(o.feature, o.attrValList);
    }
};

// An entry of a VALUES_TO_MANY_FEATURES map: several features sharing
// their values. The readers skip these maps.
struct AttrValues4ManyFeatures
{
    std::vector<FeatureReference> feature;
    AttributeValueList attrValList;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("feature", feature);
        v("attrValList", attrValList);
    }
    bool operator==(const AttrValues4ManyFeatures& o) const
    {
        return std::tie(feature, attrValList) == std::tie(o.feature, o.attrValList);
    }
};

// An entry of a VALUES_TO_ALL_FEATURES map: values of every feature of the
// map's reference type. The readers skip these maps.
struct AttrValues4AllFeatures
{
    AttributeValueList attrValList;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("attrValList", attrValList);
    }
    bool operator==(const AttrValues4AllFeatures& o) const { return attrValList == o.attrValList; }
};

// What the values of a map are: their attribute type codes (numAttrCodes
// is the count the map gives) and the kind of feature they refer to.
struct AttributeTypeRef
{
    std::uint8_t numAttrCodes = 0;
    std::vector<attrdefs::AttributeTypeCode> attributeTypeCodes;
    ReferenceType referenceType = ReferenceType::ROUTING_SIMPLE_INTERSECTION;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numAttrCodes", numAttrCodes);
        v("attributeTypeCodes", attributeTypeCodes);
        v("referenceType", referenceType);
    }
    bool operator==(const AttributeTypeRef& o) const
    {
        return std::tie(numAttrCodes, attributeTypeCodes, referenceType) ==
               std::tie(o.numAttrCodes, o.attributeTypeCodes, o.referenceType);
    }
};

// The entries of one map, as the NDS choice on attrMapType. numEntries is
// the count the map gives; a reader bounds it by the list.
struct AttributeMap
{
    std::uint16_t numEntries = 0;
    std::variant<std::vector<AttrValues4OneFeature>, std::vector<AttrValues4ManyFeatures>,
                 std::vector<AttrValues4AllFeatures>>
        entries;

    AttrMapType attrMapType() const { return static_cast<AttrMapType>(entries.index()); }
    // The entries of the map type named, or null for a map of another type.
    const std::vector<AttrValues4OneFeature>* values4OneFeature() const { return std::get_if<0>(&entries); }
    const std::vector<AttrValues4ManyFeatures>* values4ManyFeatures() const { return std::get_if<1>(&entries); }
    const std::vector<AttrValues4AllFeatures>* values4AllFeatures() const { return std::get_if<2>(&entries); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numEntries", numEntries);
        v("entries", entries);
    }
    bool operator==(const AttributeMap& o) const
    {
        return std::tie(numEntries, entries) == std::tie(o.numEntries, o.entries);
    }
};

// The attribute maps of a tile: map i is described by attrTypeRef i and
// held by attrMap i. numMaps is the count the map gives; a reader bounds it
// by both lists.
struct AttributeMapList
{
    std::uint16_t numMaps = 0;
    std::vector<AttributeTypeRef> attrTypeRef;
    std::vector<AttributeMap> attrMap;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numMaps", numMaps);
        v("attrTypeRef", attrTypeRef);
        v("attrMap", attrMap);
    }
    bool operator==(const AttributeMapList& o) const
    {
        return std::tie(numMaps, attrTypeRef, attrMap) == std::tie(o.numMaps, o.attrTypeRef, o.attrMap);
    }
};

}  // namespace attrmaps
}  // namespace flexattr
}  // namespace common
}  // namespace nds

// The BLOB codec of an attribute map list is compiled once, in
// AttributeMap.cpp, rather than in every file that reads or writes a record
// holding one: its many value kinds make it slow to compile.
extern template void datascript::detail::readField(datascript::BlobReader&,
                                                   nds::common::flexattr::attrmaps::AttributeMapList&);
extern template void datascript::detail::writeField(datascript::BlobWriter&,
                                                    const nds::common::flexattr::attrmaps::AttributeMapList&);
