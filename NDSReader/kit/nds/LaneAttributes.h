#pragma once

// The lane building block's attribute values: lane groups with their lanes,
// boundaries and neighbouring features, lane ranges and masks, and the
// references from a lane group to the feature it belongs to.

#include <cstdint>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

#include "NDSReader/kit/nds/Geometry3D.h"
#include "NDSReader/kit/nds/LinkReference.h"
#include "NDSReader/kit/nds/LinkReferenceEquality.h"
#include "NDSReader/kit/nds/RoadGeoLineReference.h"

#include "NDSReader/kit/nds/EmptyChoice.h"

namespace nds {
namespace lane {
namespace attrdefs {

// Colour of a painted marking. 1 to 9 are further colours without a name
// here; other values are kept as they are.
enum class LaneMarkingColor : std::uint8_t
{
    WHITE = 0,
    ORANGE = 10
};

// How a lane range is given; the value is the index of LaneRange::range.
enum class LaneRangeType : std::uint8_t
{
    NO_RANGE = 0,
    COMPLETE_RANGE = 1,
    PATH_RANGE = 2,
    PERCENTAGE_RANGE = 3,
    T_VALUES_RANGE = 4
};

// The alternatives of a lane range that carry no value the readers take.
struct NoRange : EmptyChoice<NoRange>
{
};
struct CompleteRange : EmptyChoice<CompleteRange>
{
};
// The t values of such a range are not read; the kit keeps none.
struct TValuesRange : EmptyChoice<TValuesRange>
{
};

// A stretch of a geometry between two of its vertex numbers.
struct PathRange
{
    nds::common::geometry3d::PathVector3DPosition start;
    nds::common::geometry3d::PathVector3DPosition end;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("start", start);
        v("end", end);
    }
    bool operator==(const PathRange& o) const { return std::tie(start, end) == std::tie(o.start, o.end); }
};

// A fraction of a length: positionVal / (2^numBits - 1).
struct PercentagePosition
{
    std::uint8_t numBits = 0;
    std::uint32_t positionVal = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numBits", numBits);
        v("positionVal", positionVal);
    }
    bool operator==(const PercentagePosition& o) const
    {
        return std::tie(numBits, positionVal) == std::tie(o.numBits, o.positionVal);
    }
};

// A stretch between two fractions of a length.
struct PercentageRange
{
    PercentagePosition startPosition;
    PercentagePosition endPosition;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("startPosition", startPosition);
        v("endPosition", endPosition);
    }
    bool operator==(const PercentageRange& o) const
    {
        return std::tie(startPosition, endPosition) == std::tie(o.startPosition, o.endPosition);
    }
};

// The part of a lane (or of a boundary line) something holds on, as the
// NDS choice on type: the alternative's index is the LaneRangeType.
struct LaneRange
{
    std::variant<NoRange, CompleteRange, PathRange, PercentageRange, TValuesRange> range;

    LaneRangeType type() const { return static_cast<LaneRangeType>(range.index()); }
    // The range's value, or null for another type.
    const PathRange* pathRange() const { return std::get_if<PathRange>(&range); }
    const PercentageRange* percentageRange() const { return std::get_if<PercentageRange>(&range); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("range", range);
    }
    bool operator==(const LaneRange& o) const { return range == o.range; }
};

// The lanes of a lane group an attribute holds on: one range per lane, in
// lane order, and the lane group when the mask names it.
struct LaneRangeMask
{
    std::optional<std::uint16_t> laneGroupId;
    std::vector<LaneRange> ranges;

    bool hasLaneGroupId() const { return laneGroupId.has_value(); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("laneGroupId", laneGroupId);
        v("ranges", ranges);
    }
    bool operator==(const LaneRangeMask& o) const
    {
        return std::tie(laneGroupId, ranges) == std::tie(o.laneGroupId, o.ranges);
    }
};

// The kind of feature a guidance feature reference names; the value is the
// index of GuidanceFeatureReference::reference.
enum class ConnectLinkType : std::uint8_t
{
    IS_ROAD_GEO_LINE = 0,
    IS_BASE_LINK = 1
};

// A feature of the routing building block, with a direction: a road geo
// line or a base link, each internal or external, as the NDS choice on
// guidanceFeatureType.
struct GuidanceFeatureReference
{
    std::variant<nds::common::RoadGeoLineReferenceChoice, nds::common::LinkReferenceChoice> reference;

    ConnectLinkType guidanceFeatureType() const { return static_cast<ConnectLinkType>(reference.index()); }
    // The reference held, or null for the other feature type.
    const nds::common::RoadGeoLineReferenceChoice* roadGeoLineReference() const { return std::get_if<0>(&reference); }
    const nds::common::LinkReferenceChoice* baseLinkReference() const { return std::get_if<1>(&reference); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("reference", reference);
    }
    bool operator==(const GuidanceFeatureReference& o) const { return reference == o.reference; }
};

// The feature a lane group belongs to (attribute LANE_GROUP_FEATURE_REFERENCE):
// the feature reference, then the lane group's id.
struct LaneGroupFeatureReference : GuidanceFeatureReference
{
    std::uint16_t id = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        GuidanceFeatureReference::visit(v);
        v("id", id);
    }
    bool operator==(const LaneGroupFeatureReference& o) const
    {
        return GuidanceFeatureReference::operator==(o) && id == o.id;
    }
};

// What a lane is; other values are kept as they are.
enum class LaneConnectivityElementType : std::uint8_t
{
    NORMAL_LANE = 0,
    ENTRY_LANE = 1,
    EXIT_LANE = 2,
    EXIT_AND_ENTRY_LANE = 3,
    EXIT_OR_ENTRY_LANE = 4,
    TRAIN_TRACK = 5,
    PUBLIC_TRANSPORT_STOP = 6,
    WAITING_AREA = 7
};

// The connectors at which a lane starts and ends, when the map gives them.
struct LaneConnectivity
{
    std::optional<std::uint32_t> sourceLaneConnectorId;
    std::optional<std::uint32_t> destLaneConnectorId;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("sourceLaneConnectorId", sourceLaneConnectorId);
        v("destLaneConnectorId", destLaneConnectorId);
    }
    bool operator==(const LaneConnectivity& o) const
    {
        return std::tie(sourceLaneConnectorId, destLaneConnectorId) ==
               std::tie(o.sourceLaneConnectorId, o.destLaneConnectorId);
    }
};

// How a geometry is given; the value is the index of
// LaneAdvancedGeometry::geometry.
enum class AdvancedGeometryType : std::uint8_t
{
    PATH_3D_VECTOR = 0,
    NURB_SPLINE_3D = 1
};

// A NURB spline geometry. No reader decodes splines; the kit keeps none of
// its values.
struct NurbSpline3D : EmptyChoice<NurbSpline3D>
{
};

// The geometry of a lane or boundary line, as the NDS choice on
// advancedGeometryType.
struct LaneAdvancedGeometry
{
    std::variant<nds::common::geometry3d::PathVector3D, NurbSpline3D> geometry;

    AdvancedGeometryType advancedGeometryType() const { return static_cast<AdvancedGeometryType>(geometry.index()); }
    // The path, or null for a spline.
    const nds::common::geometry3d::PathVector3D* pathVector3D() const { return std::get_if<0>(&geometry); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("geometry", geometry);
    }
    bool operator==(const LaneAdvancedGeometry& o) const { return geometry == o.geometry; }
};

// One lane of a lane group: its type, its connectors and its centre line,
// given with the lane (laneAdvancedGeometry) or by an index into geometry
// kept elsewhere (geometryIndex).
struct LaneConnectivityElement
{
    LaneConnectivityElementType laneConnectivityElementType = LaneConnectivityElementType::NORMAL_LANE;
    LaneConnectivity laneConnectivity;
    std::optional<LaneAdvancedGeometry> laneAdvancedGeometry;
    std::optional<std::uint16_t> geometryIndex;

    bool hasGeometryInternal() const { return laneAdvancedGeometry.has_value(); }
    bool hasGeometryIndex() const { return geometryIndex.has_value(); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("laneConnectivityElementType", laneConnectivityElementType);
        v("laneConnectivity", laneConnectivity);
        v("laneAdvancedGeometry", laneAdvancedGeometry);
        v("geometryIndex", geometryIndex);
    }
    bool operator==(const LaneConnectivityElement& o) const
    {
        return std::tie(laneConnectivityElementType, laneConnectivity, laneAdvancedGeometry, geometryIndex) ==
               std::tie(o.laneConnectivityElementType, o.laneConnectivity, o.laneAdvancedGeometry, o.geometryIndex);
    }
};

// The kind of a boundary stretch (marking style, curb, wall, barrier,
// guardrail and the like) and its material, the values as the map stores
// them.
using LaneBoundaryType = std::uint8_t;
using LaneBoundaryMaterial = std::uint8_t;

// A stretch of a boundary line with uniform properties.
struct LaneBoundarySequentialElement
{
    LaneBoundaryType type = 0;
    bool openToCurbSide = false;
    bool openToMiddleSide = false;
    std::optional<LaneMarkingColor> color;
    std::optional<LaneBoundaryMaterial> laneBoundaryMaterial;
    std::optional<std::uint16_t> widthMetric;
    LaneRange laneRange;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("type", type);
        v("openToCurbSide", openToCurbSide);
        v("openToMiddleSide", openToMiddleSide);
        v("color", color);
        v("laneBoundaryMaterial", laneBoundaryMaterial);
        v("widthMetric", widthMetric);
        v("laneRange", laneRange);
    }
    bool operator==(const LaneBoundarySequentialElement& o) const
    {
        return std::tie(type, openToCurbSide, openToMiddleSide, color, laneBoundaryMaterial, widthMetric, laneRange) ==
               std::tie(o.type, o.openToCurbSide, o.openToMiddleSide, o.color, o.laneBoundaryMaterial, o.widthMetric,
                        o.laneRange);
    }
};

// The centre line of a boundary line: given with it, by an index into
// geometry kept elsewhere, or both.
struct LaneBoundaryGeometry
{
    std::optional<LaneAdvancedGeometry> laneAdvancedGeometry;
    std::optional<std::uint16_t> geometryIndex;

    bool hasGeometryInternal() const { return laneAdvancedGeometry.has_value(); }
    bool hasGeometryIndex() const { return geometryIndex.has_value(); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("laneAdvancedGeometry", laneAdvancedGeometry);
        v("geometryIndex", geometryIndex);
    }
    bool operator==(const LaneBoundaryGeometry& o) const
    {
        return std::tie(laneAdvancedGeometry, geometryIndex) == std::tie(o.laneAdvancedGeometry, o.geometryIndex);
    }
};

// One boundary line of a boundary group: its stretches in order along it
// and its geometry. numSequentialElements is the count the map gives; a
// reader bounds it by the list.
struct LaneBoundaryParallelElement
{
    std::uint8_t numSequentialElements = 0;
    std::vector<LaneBoundarySequentialElement> sequentialElements;
    std::optional<LaneBoundaryGeometry> laneBoundaryGeometry;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numSequentialElements", numSequentialElements);
        v("sequentialElements", sequentialElements);
        v("laneBoundaryGeometry", laneBoundaryGeometry);
    }
    bool operator==(const LaneBoundaryParallelElement& o) const
    {
        return std::tie(numSequentialElements, sequentialElements, laneBoundaryGeometry) ==
               std::tie(o.numSequentialElements, o.sequentialElements, o.laneBoundaryGeometry);
    }
};

// Where the boundary group of a boundary element is defined; the value is
// the index of LaneBoundaryElement::boundary.
enum class LaneBoundarySource : std::uint8_t
{
    NONE = 0,
    INTERNAL = 1,
    EXTERNAL = 2,
    INTERNAL_SHARED = 3,
    REFERENCE = 4
};

// The alternatives of a boundary element without a value of their own.
struct LaneBoundaryNone : EmptyChoice<LaneBoundaryNone>
{
};
struct LaneBoundaryExternal : EmptyChoice<LaneBoundaryExternal>
{
};
struct LaneBoundaryInternalShared : EmptyChoice<LaneBoundaryInternalShared>
{
};

// A boundary group defined in the lane group: its parallel boundary lines.
// numParallelElements is the count the map gives; a reader bounds it by
// the list.
struct LaneBoundaryInternal
{
    std::uint8_t numParallelElements = 0;
    std::vector<LaneBoundaryParallelElement> parallelElements;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numParallelElements", numParallelElements);
        v("parallelElements", parallelElements);
    }
    bool operator==(const LaneBoundaryInternal& o) const
    {
        return std::tie(numParallelElements, parallelElements) == std::tie(o.numParallelElements, o.parallelElements);
    }
};

// A boundary group named by its index in a shared list.
struct LaneBoundaryReference
{
    std::uint16_t elementGroupIndex = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("elementGroupIndex", elementGroupIndex);
    }
    bool operator==(const LaneBoundaryReference& o) const { return elementGroupIndex == o.elementGroupIndex; }
};

// One entry of a lane group's boundary list, as the NDS choice on
// laneBoundarySource.
struct LaneBoundaryElement
{
    std::variant<LaneBoundaryNone, LaneBoundaryInternal, LaneBoundaryExternal, LaneBoundaryInternalShared,
                 LaneBoundaryReference>
        boundary;

    LaneBoundarySource laneBoundarySource() const { return static_cast<LaneBoundarySource>(boundary.index()); }
    // The value of the source, or null for another source.
    const LaneBoundaryInternal* internalBoundary() const { return std::get_if<LaneBoundaryInternal>(&boundary); }
    const LaneBoundaryReference* referenceBoundary() const { return std::get_if<LaneBoundaryReference>(&boundary); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("boundary", boundary);
    }
    bool operator==(const LaneBoundaryElement& o) const { return boundary == o.boundary; }
};

// The features that lead into a lane group and those it leads to.
struct LaneGroupReference
{
    std::vector<GuidanceFeatureReference> sourceGuidanceFeatureReference;
    std::vector<GuidanceFeatureReference> destGuidanceFeatureReference;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("sourceGuidanceFeatureReference", sourceGuidanceFeatureReference);
        v("destGuidanceFeatureReference", destGuidanceFeatureReference);
    }
    bool operator==(const LaneGroupReference& o) const
    {
        return std::tie(sourceGuidanceFeatureReference, destGuidanceFeatureReference) ==
               std::tie(o.sourceGuidanceFeatureReference, o.destGuidanceFeatureReference);
    }
};

// The lanes of one stretch of road (attribute LANE_GROUP): its lanes in
// lane order, its boundary list and the features around it.
struct LaneGroup
{
    std::uint16_t id = 0;
    std::vector<LaneConnectivityElement> laneConnectivityElements;
    std::optional<std::vector<LaneBoundaryElement>> boundaryElements;
    std::optional<LaneGroupReference> reference;

    bool hasBoundaryElements() const { return boundaryElements.has_value(); }
    bool hasReference() const { return reference.has_value(); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("id", id);
        v("laneConnectivityElements", laneConnectivityElements);
        v("boundaryElements", boundaryElements);
        v("reference", reference);
    }
    bool operator==(const LaneGroup& o) const
    {
        return std::tie(id, laneConnectivityElements, boundaryElements, reference) ==
               std::tie(o.id, o.laneConnectivityElements, o.boundaryElements, o.reference);
    }
};

}  // namespace attrdefs
}  // namespace lane
}  // namespace nds
