#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "NDSReader/kit/nds/AttributeMap.h"
#include "NDSReader/kit/nds/LandmarkDatabase.h"
#include "tools/ndsgen/MapPlan.h"

namespace ndsgen {

// Writes the five landmark tables of a new landmark database, each in tile
// id order: for every id of vecTileIds a row in every table (the tile of
// plan.mapLandmarkTiles where it gives one, else an empty landmark tile),
// for every other tile of plan.mapLandmarkTiles a row in the tables of the
// kinds it gives. Throws the kit's exceptions.
void WriteLandmarkTables(nds::all::LandmarkDatabase& db, const std::vector<int>& vecTileIds, const MapPlan& plan);

// Landmark geometry is written relative to the tile in grid steps of the
// tile's box size / 2^LANDMARK_XY_BITS (about 3 cm at level 13).
constexpr std::uint8_t LANDMARK_XY_BITS = 16;

// The vector from the centre of tile iTileId to the point (degrees), in
// whole grid steps (rounded), with the height as given.
nds::common::geometry3d::Vector3D VectorInTile(int iTileId, double dLon, double dLat, std::int32_t iHeight = 0);
// The vector from one point to another (degrees) in the grid steps of tile
// iTileId, with the height difference as given.
nds::common::geometry3d::Vector3D VectorBetween(int iTileId, double dLon0, double dLat0, double dLon1, double dLat1,
                                                std::int32_t iHeight = 0);
// The path through the points (degrees, with height) of tile iTileId.
struct PathPoint
{
    double dLon = 0.0;
    double dLat = 0.0;
    std::int32_t iHeight = 0;
};
nds::common::geometry3d::PathVector3D PathInTile(int iTileId, const std::vector<PathPoint>& vecPoints);

// Landmark objects of each kind.
nds::landmark::main::LandmarkObject SignObject(std::uint8_t ucShape, std::optional<std::uint16_t> optMeaning,
                                               const nds::common::geometry3d::PathVector3D& outline);
nds::landmark::main::LandmarkObject MarkingObject(
    nds::landmark::main::LandmarkObjectMarkingType eType, std::optional<std::uint8_t> optColor,
    const std::optional<nds::common::geometry3d::PathVector3D>& optOutline,
    const std::optional<nds::common::geometry3d::PathVector3D>& optCenterline);
nds::landmark::main::LandmarkObject TrafficLightObject(const nds::common::geometry3d::PathVector3D& outline);
nds::landmark::main::LandmarkObject WallObject(const nds::common::geometry3d::PathVector3D& outline);
// ground and top: offsets from the landmark's position (grid steps of the
// tile, height offset).
nds::landmark::main::LandmarkObject PoleObject(nds::landmark::main::LandmarkObjectPoleType eType,
                                               const nds::common::geometry3d::Vector3D& ground,
                                               const std::optional<nds::common::geometry3d::Vector3D>& optTop,
                                               std::uint16_t usDiameter, std::optional<std::uint16_t> optDiameterTop,
                                               std::uint16_t usHeight);
// A landmark at a position with one object (none when optObject is empty).
nds::landmark::main::Landmark MakeLandmark(const nds::common::geometry3d::Vector3D& position,
                                           std::uint8_t ucConfidence,
                                           const std::optional<nds::landmark::main::LandmarkObject>& optObject);
// A lane range mask of the lane group with one range per lane, of the
// types given (path, percentage and t-value ranges from their first
// vertex / position 0 to vertex 1 / the whole length).
nds::lane::attrdefs::LaneRangeMask LaneRangeMaskOf(std::optional<std::uint16_t> optLaneGroupId,
                                                   const std::vector<nds::lane::attrdefs::LaneRangeType>& vecTypes);

// Builds the landmark tile of one kind from entries: each entry is a
// feature with its values in order. Entries whose reference type and
// sequence of attribute type codes agree share one attribute map (values
// to one feature); maps come in the order of their first entry.
//
//     LandmarkTileBuilder b(AttributeTypeCode::LANDMARK_SIGN);
//     b.Entry(ReferenceType::ROUTING_LINK_DIRECTED, FeatureReference::DirectedLinkRef(3, true))
//         .List({sign1, sign2}).Mask(mask).SignPosition(SignPosition::OVERHEAD);
//     nds::landmark::main::LandmarkTile tile = b.Build();
class LandmarkTileBuilder
{
public:
    using Code = nds::common::flexattr::attrdefs::AttributeTypeCode;
    using ReferenceType = nds::common::flexattr::attrmaps::ReferenceType;

    // eListCode: the landmark list code of the kind (LANDMARK_SIGN ..
    // LANDMARK_WALL); List adds lists of that kind.
    explicit LandmarkTileBuilder(Code eListCode) : m_eListCode(eListCode) {}

    // Starts an entry; the values below go to the latest entry (one is
    // started with a simple-intersection reference 0 when none is).
    LandmarkTileBuilder& Entry(ReferenceType eType, const nds::common::flexattr::attrmaps::FeatureReference& feature);
    // A landmark list of the builder's kind.
    LandmarkTileBuilder& List(const std::vector<nds::landmark::main::Landmark>& vecLandmarks);
    LandmarkTileBuilder& Mask(const nds::lane::attrdefs::LaneRangeMask& mask);
    LandmarkTileBuilder& SignPosition(nds::common::flexattr::attrdefs::SignPosition ePosition);
    // Any value under any code, for damaged tiles.
    LandmarkTileBuilder& Value(Code eCode, const nds::common::flexattr::attrmaps::AttributeValue& value);

    bool Empty() const { return m_vecEntries.empty(); }
    nds::landmark::main::LandmarkTile Build() const;

private:
    struct EntryPlan
    {
        ReferenceType eType;
        nds::common::flexattr::attrmaps::FeatureReference feature;
        std::vector<std::pair<Code, nds::common::flexattr::attrmaps::AttributeValue>> vecValues;
    };
    EntryPlan& Current();

    Code m_eListCode;
    std::vector<EntryPlan> m_vecEntries;
};

}  // namespace ndsgen
