/*
 * Free functions build single attribute values, references and boundary elements, and
 * MapListBuilder gathers such values into attribute maps. Values are wrapped by Value::Make with
 * the Kind that matches their payload. Positions given as plain numbers go through Vx, which picks
 * the staged form. The builder's map calls append to one shared list and can be chained; Tile then
 * puts that list into a lane tile.
 */
#pragma once

// Hand-built records of the lane building block for the lane tests: values
// of every code the lane tile reads, lane groups, boundary elements and
// references, and lane tiles made of attribute maps.

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "NDSReader/kit/nds/LaneTile.h"

namespace lanetest {

namespace attrmaps = nds::common::flexattr::attrmaps;
namespace attrdefs = nds::common::flexattr::attrdefs;
namespace lane = nds::lane::attrdefs;
namespace geometry3d = nds::common::geometry3d;
using Code = attrdefs::AttributeTypeCode;
using Kind = attrmaps::AttributeValue::Kind;
using Value = attrmaps::AttributeValue;
using RefType = attrmaps::ReferenceType;

// Encodes n in up to three stages, where a full field means that the next one follows. 14 gives
// numVx4 = 14 alone; 200 gives numVx4 = 15 and numVx8 = 200; 300 gives 15, 255 and numVx16 = 300.
inline nds::common::LinePosition Vx(std::uint16_t n)
{
    nds::common::LinePosition p;
    // 15 itself must take the longer form, because numVx4 = 15 marks that extNumVx is present.
    if (n < 15)
    {
        p.numVx4 = static_cast<std::uint8_t>(n);
        return p;
    }
    p.numVx4 = 15;
    p.extNumVx.emplace();
    p.extNumVx->numVx8 = static_cast<std::uint8_t>(n < 255 ? n : 255);
    // 255 is included for the same reason: in numVx8 it announces numVx16, so the value 255 is
    // stored in both.
    if (n >= 255)
        p.extNumVx->numVx16 = n;
    return p;
}

// A lane group with n lanes: lane i from connector 100 + i to 200 + i.
inline lane::LaneGroup LaneGroup(std::uint16_t id, std::size_t lanes = 1)
{
    lane::LaneGroup group;
    group.id = id;
    for (std::size_t i = 0; i < lanes; ++i)
    {
        lane::LaneConnectivityElement element;
        // The two number ranges stay apart for up to 100 lanes; with more, lane 100 would start at
        // connector 200, which is also where lane 0 ends. Zero lanes give a group with no
        // elements.
        element.laneConnectivity.sourceLaneConnectorId = static_cast<std::uint32_t>(100 + i);
        element.laneConnectivity.destLaneConnectorId = static_cast<std::uint32_t>(200 + i);
        group.laneConnectivityElements.push_back(element);
    }
    return group;
}

inline Value GroupValue(const lane::LaneGroup& group)
{
    return Value::Make<Kind::LANE_GROUP>(group);
}
// Both ends are encoded separately, so one range can mix forms: 3 to 20 has a short start and an
// extended end. The order of start and end isn't checked.
inline Value ValidityValue(std::uint16_t start, std::uint16_t end)
{
    nds::common::ValidityRange range;
    range.startPosition = Vx(start);
    range.endPosition = Vx(end);
    return Value::Make<Kind::VALIDITY_RANGE>(range);
}
// Each pair is a position and a curvature code. The position goes through Vx, while the code is
// stored unchanged, and the points keep the order given.
inline Value CurvatureValue(std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> points)
{
    attrdefs::CurvaturePointList list;
    for (const auto& point : points)
        list.curvaturePoint.push_back(attrdefs::CurvaturePoint{Vx(point.first), point.second});
    return Value::Make<Kind::CURVATURE_POINT_LIST>(list);
}
inline Value SlopeValue(std::initializer_list<std::pair<std::uint16_t, std::int8_t>> points)
{
    attrdefs::SlopeArray array;
    for (const auto& point : points)
        array.slopePoint.push_back(attrdefs::SlopePoint{Vx(point.first), point.second});
    return Value::Make<Kind::SLOPE_ARRAY>(array);
}
inline Value MarkingValue(bool bAhead, bool bLeftOne = false)
{
    attrdefs::LaneMarking marking;
    marking.isAhead = bAhead;
    marking.isLeftOne = bLeftOne;
    return Value::Make<Kind::LANE_MARKING>(marking);
}
inline Value RaceTrackValue()
{
    return Value::Make<Kind::IS_RACE_TRACK>(true);
}
// Selects the CompleteRange alternative explicitly, in contrast to NoRange, which leaves the range
// as default construction makes it.
inline lane::LaneRange Complete()
{
    lane::LaneRange range;
    range.range = lane::CompleteRange();
    return range;
}
inline lane::LaneRange NoRange()
{
    return lane::LaneRange();
}
inline Value MaskValue(std::uint16_t group, std::vector<lane::LaneRange> ranges)
{
    lane::LaneRangeMask mask;
    mask.laneGroupId = group;
    mask.ranges = std::move(ranges);
    return Value::Make<Kind::LANE_RANGE_MASK>(mask);
}

// Guidance feature references: base links and road geo lines, internal or
// external (an index into the lane tile's external tile list).
inline lane::GuidanceFeatureReference InternalLink(std::uint16_t link, bool positive)
{
    return lane::GuidanceFeatureReference{nds::common::LinkReferenceChoice::Internal(link, positive)};
}
inline lane::GuidanceFeatureReference ExternalLink(std::uint16_t index, std::uint16_t link, bool positive)
{
    return lane::GuidanceFeatureReference{nds::common::LinkReferenceChoice::External(index, link, positive)};
}
inline lane::GuidanceFeatureReference InternalGeoLine(std::uint16_t line, bool positive)
{
    return lane::GuidanceFeatureReference{nds::common::RoadGeoLineReferenceChoice::Internal(line, positive)};
}
inline lane::GuidanceFeatureReference ExternalGeoLine(std::uint16_t index, std::uint16_t line, bool positive)
{
    return lane::GuidanceFeatureReference{nds::common::RoadGeoLineReferenceChoice::External(index, line, positive)};
}
// Takes over just the reference held by the feature, so the result of any of the four link and geo
// line helpers fits here. The id is stored beside it.
inline Value FeatureReferenceValue(const lane::GuidanceFeatureReference& feature, std::uint16_t id)
{
    lane::LaneGroupFeatureReference ref;
    ref.reference = feature.reference;
    ref.id = id;
    return Value::Make<Kind::FEATURE_REFERENCE>(ref);
}

// The coordinates are stored as given, without a check that they fit the stated number of bits, so
// a test using large offsets has to pass a suitable bits value.
inline geometry3d::Vector3D Vec(std::int32_t lon, std::int32_t lat, std::int32_t height = 0, std::uint8_t bits = 18)
{
    geometry3d::Vector3D v;
    v.numXYBits = bits;
    v.longitude = lon;
    v.latitude = lat;
    v.height = height;
    return v;
}

// An internally defined boundary group of one line made of the elements,
// with the line's own geometry when pPath is given.
inline lane::LaneBoundaryElement InternalBoundary(std::vector<lane::LaneBoundarySequentialElement> elements,
                                                  const geometry3d::PathVector3D* pPath = nullptr)
{
    lane::LaneBoundaryParallelElement parallel;
    // The count has to be taken before the move on the next line, which leaves elements
    // unspecified. It is narrowed to 8 bits, so at most 255 elements are counted correctly.
    parallel.numSequentialElements = static_cast<std::uint8_t>(elements.size());
    parallel.sequentialElements = std::move(elements);
    // Without a path the geometry stays unset, which is distinct from a geometry with an empty
    // path.
    if (pPath != nullptr)
    {
        parallel.laneBoundaryGeometry.emplace();
        parallel.laneBoundaryGeometry->laneAdvancedGeometry = lane::LaneAdvancedGeometry{*pPath};
    }
    lane::LaneBoundaryInternal internal;
    internal.numParallelElements = 1;
    internal.parallelElements = {parallel};
    lane::LaneBoundaryElement out;
    out.boundary = internal;
    return out;
}

// Attribute maps of one lane tile.
class MapListBuilder
{
public:
    // A map of one feature per entry.
    MapListBuilder& Map(std::vector<Code> codes, RefType eType,
                        std::vector<std::pair<attrmaps::FeatureReference, std::vector<Value>>> entries)
    {
        attrmaps::AttributeTypeRef typeRef;
        // Counted before codes is moved from. The 8-bit count limits a map to 255 codes.
        typeRef.numAttrCodes = static_cast<std::uint8_t>(codes.size());
        typeRef.attributeTypeCodes = std::move(codes);
        typeRef.referenceType = eType;
        std::vector<attrmaps::AttrValues4OneFeature> list;
        // Every entry becomes one feature with its own value list, in the order given. No check is
        // made that the values match the codes in number or kind, so the caller has to line them
        // up.
        for (auto& entry : entries)
            list.push_back(attrmaps::AttrValues4OneFeature{entry.first, attrmaps::AttributeValueList{entry.second}});
        attrmaps::AttributeMap map;
        map.numEntries = static_cast<std::uint16_t>(list.size());
        map.entries = std::move(list);
        // The type reference and its map are appended together, so index i in attrTypeRef
        // describes index i in attrMap.
        m_list.attrTypeRef.push_back(typeRef);
        m_list.attrMap.push_back(map);
        // Recomputed from the list's size on every call, so the count stays right however Map,
        // Entry and OtherMap are mixed.
        m_list.numMaps = static_cast<std::uint16_t>(m_list.attrMap.size());
        return *this;
    }
    // One map, one entry on directed link 0.
    MapListBuilder& Entry(std::vector<Code> codes, std::vector<Value> values)
    {
        return Map(std::move(codes), RefType::ROUTING_LINK_DIRECTED,
                   {{attrmaps::FeatureReference::DirectedLinkRef(0, true), std::move(values)}});
    }
    // A map of another map type (1 many features, 2 all features) holding
    // the values once.
    MapListBuilder& OtherMap(int type, std::vector<Code> codes, std::vector<Value> values)
    {
        attrmaps::AttributeTypeRef typeRef;
        typeRef.numAttrCodes = static_cast<std::uint8_t>(codes.size());
        typeRef.attributeTypeCodes = std::move(codes);
        typeRef.referenceType = RefType::ROUTING_LINK_BOTH_DIRECTIONS;
        attrmaps::AttributeMap map;
        // One entry holds the whole value list, however many values there are.
        map.numEntries = 1;
        // The vector's element type decides which kind of map is stored. Any type other than 1
        // takes the all features branch.
        if (type == 1)
            map.entries = std::vector<attrmaps::AttrValues4ManyFeatures>{attrmaps::AttrValues4ManyFeatures{
                {attrmaps::FeatureReference::LinkId(0)}, attrmaps::AttributeValueList{std::move(values)}}};
        else
            map.entries = std::vector<attrmaps::AttrValues4AllFeatures>{
                attrmaps::AttrValues4AllFeatures{attrmaps::AttributeValueList{std::move(values)}}};
        m_list.attrTypeRef.push_back(typeRef);
        m_list.attrMap.push_back(map);
        m_list.numMaps = static_cast<std::uint16_t>(m_list.attrMap.size());
        return *this;
    }
    // Gives direct access for changing the maps after they are built. Maps added or removed this
    // way don't update numMaps, so the caller must set it.
    attrmaps::AttributeMapList& List() { return m_list; }

    // The lane tile, with the external tile list when given.
    nds::lane::main::LaneTile Tile(std::vector<std::int32_t> externals = {}) const
    {
        nds::lane::main::LaneTile tile;
        // An empty argument leaves externalTileIdList untouched instead of storing an empty list.
        // External references need the list, since their index points into it.
        if (!externals.empty())
            tile.externalTileIdList = nds::common::ExternalTileIdList{std::move(externals)};
        // The list is copied, not moved, so the builder can make further tiles or take more maps
        // without changing this one.
        tile.attributeMaps = m_list;
        return tile;
    }

private:
    attrmaps::AttributeMapList m_list;
};

}  // namespace lanetest
