/*
 * Turns landmarks into tile data and writes the tiles of a plan to the five landmark tables.
 * Points in degrees become vectors of whole grid steps, which go into objects of one kind, then
 * into landmarks, then into lists. A LandmarkTileBuilder collects such lists and other values per
 * feature, and Build groups them into attribute maps. WriteLandmarkTables builds no landmarks
 * itself: it takes finished tiles from plan.mapLandmarkTiles. The builder depends on call order,
 * since a value joins the entry started last.
 */
#include "tools/ndsgen/LandmarkWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "Common/CMPoint.h"
#include "Common/CMTile.h"

namespace ndsgen {

namespace {

using nds::common::flexattr::attrmaps::AttributeMap;
using nds::common::flexattr::attrmaps::AttributeTypeRef;
using nds::common::flexattr::attrmaps::AttributeValue;
using nds::common::flexattr::attrmaps::AttrValues4OneFeature;
using nds::common::geometry3d::PathVector3D;
using nds::common::geometry3d::Vector3D;
using nds::landmark::main::LandmarkObject;
using nds::landmark::main::LandmarkTile;
using Code = LandmarkTileBuilder::Code;
using ValueKind = AttributeValue::Kind;

// A point (degrees) in NDS units.
CMPoint Nds(double dLon, double dLat)
{
    CMPoint point(dLon, dLat);
    // Converts the point in place, so the degrees are gone afterwards and the result can be
    // subtracted from tile centres and other NDS points.
    point.WGS2NDS();
    return point;
}

// Rounds to the nearest step, halves away from zero: 2.5 steps give 3 and -2.5 give -3, so offsets
// to either side of a point are treated alike.
std::int32_t Steps(double dNds, double dStep)
{
    return static_cast<std::int32_t>(std::lround(dNds / dStep));
}

// The tile id sets the step size here, not the origin: the vector runs from one point to the
// other, wherever they lie. Width and height of a step are applied separately to longitude and
// latitude, and the height passes through unscaled.
Vector3D Between(int iTileId, const CMPoint& from, const CMPoint& to, std::int32_t iHeight)
{
    const CMSize step = GetGridUnitViaTileId(iTileId, LANDMARK_XY_BITS);
    Vector3D v;
    // Must be the same bit count as the one the step was computed with, or the steps would stand
    // for other distances.
    v.numXYBits = LANDMARK_XY_BITS;
    v.longitude = Steps(to.getX() - from.getX(), step.Width());
    v.latitude = Steps(to.getY() - from.getY(), step.Height());
    v.height = iHeight;
    return v;
}

// A landmark object holding the details of one kind.
template <class Details>
LandmarkObject ObjectOf(const Details& details)
{
    LandmarkObject obj;
    obj.details.value = details;
    return obj;
}

// One body serves all five tables: pKind points to the member of LandmarkTiles that belongs to the
// table. The ids come from an ordered set, so the rows are in ascending tile id order without
// duplicates.
template <class Row>
void WriteTable(datascript::SqlTable<Row>& table, const std::set<int>& ids, const std::vector<int>& vecAllKinds,
                const MapPlan& plan, std::optional<LandmarkTile> LandmarkTiles::*pKind)
{
    std::vector<Row> rows;
    for (int id : ids)
    {
        const auto it = plan.mapLandmarkTiles.find(id);
        // Null means the plan has no entry for the tile; a pointer to an empty optional means it
        // has one, but without this kind. Both count as no tile below.
        const std::optional<LandmarkTile>* pTile = it == plan.mapLandmarkTiles.end() ? nullptr : &(it->second.*pKind);
        const bool bAllKinds = std::find(vecAllKinds.begin(), vecAllKinds.end(), id) != vecAllKinds.end();
        // With tile 5 in vecAllKinds and tile 7 planned with signs alone, the sign table gets rows
        // 5 and 7 and the other four tables get row 5.
        if (!bAllKinds && (pTile == nullptr || !pTile->has_value()))
            continue;
        Row row;
        row.id = id;
        row.versionId = 1;
        row.lastConfirmedVersionId = 1;
        // Otherwise the row keeps its default landmark tile, the empty one that ids of vecAllKinds
        // get for a kind the plan doesn't give.
        if (pTile != nullptr && pTile->has_value())
            row.landmarkTile = **pTile;
        rows.push_back(row);
    }
    table.write(rows);
}

// Wraps the list in the value kind that belongs to the list code, as the two are stored side by
// side in an entry. The sign list also serves as the fallback for a code that isn't a list code.
AttributeValue ListValue(Code eListCode, const nds::landmark::main::LandmarkList& list)
{
    switch (eListCode)
    {
    case Code::LANDMARK_MARKING:
        return AttributeValue::Make<ValueKind::LANDMARK_LIST_MARKING>(list);
    case Code::LANDMARK_TRAFFIC_LIGHT:
        return AttributeValue::Make<ValueKind::LANDMARK_LIST_TRAFFIC_LIGHT>(list);
    case Code::LANDMARK_POLE:
        return AttributeValue::Make<ValueKind::LANDMARK_LIST_POLE>(list);
    case Code::LANDMARK_WALL:
        return AttributeValue::Make<ValueKind::LANDMARK_LIST_WALL>(list);
    default:
        return AttributeValue::Make<ValueKind::LANDMARK_LIST_SIGN>(list);
    }
}

}  // namespace

void WriteLandmarkTables(nds::all::LandmarkDatabase& db, const std::vector<int>& vecTileIds, const MapPlan& plan)
{
    // The union of both sources: a tile that is requested and also planned appears once and so
    // gets one row per table.
    std::set<int> ids(vecTileIds.begin(), vecTileIds.end());
    for (const auto& entry : plan.mapLandmarkTiles)
        ids.insert(entry.first);
    WriteTable(db.getLandmarkSignTileTable(), ids, vecTileIds, plan, &LandmarkTiles::sign);
    WriteTable(db.getLandmarkMarkingTileTable(), ids, vecTileIds, plan, &LandmarkTiles::marking);
    WriteTable(db.getLandmarkTrafficLightTileTable(), ids, vecTileIds, plan, &LandmarkTiles::trafficLight);
    WriteTable(db.getLandmarkPoleTileTable(), ids, vecTileIds, plan, &LandmarkTiles::pole);
    WriteTable(db.getLandmarkWallTileTable(), ids, vecTileIds, plan, &LandmarkTiles::wall);
}

Vector3D VectorInTile(int iTileId, double dLon, double dLat, std::int32_t iHeight)
{
    // Measured from the centre, so points west or south of it get negative steps.
    return Between(iTileId, CMTile(iTileId).Center(), Nds(dLon, dLat), iHeight);
}

Vector3D VectorBetween(int iTileId, double dLon0, double dLat0, double dLon1, double dLat1, std::int32_t iHeight)
{
    return Between(iTileId, Nds(dLon0, dLat0), Nds(dLon1, dLat1), iHeight);
}

// The first vertex is relative to the tile centre and each later one, kept in tail, to the vertex
// before it. No points give a default path, and a single point gives v0 with an empty tail.
PathVector3D PathInTile(int iTileId, const std::vector<PathPoint>& vecPoints)
{
    PathVector3D path;
    if (vecPoints.empty())
        return path;
    path.v0 = VectorInTile(iTileId, vecPoints[0].dLon, vecPoints[0].dLat, vecPoints[0].iHeight);
    // Each step from the vertex the reader will have decoded, so that
    // rounding does not add up along the path.
    CMPoint previous = CMTile(iTileId).Center();
    const CMSize step = GetGridUnitViaTileId(iTileId, LANDMARK_XY_BITS);
    // Moves from the centre by the rounded v0, not by the exact first point, so the first rounding
    // error is made up for in the next step.
    previous.setX(previous.getX() + path.v0.longitude * step.Width());
    previous.setY(previous.getY() + path.v0.latitude * step.Height());
    for (std::size_t i = 1; i < vecPoints.size(); ++i)
    {
        // For points at 0, 1.4, 2.8 and 4.2 steps the differences are 1.4, 1.8 and 1.2, rounded to
        // 1, 2 and 1, which ends at 4. Rounding the plain distances of 1.4 would give 1, 1 and 1
        // and end at 3. Heights are whole numbers, so their plain differences add up exactly.
        const Vector3D v = Between(iTileId, previous, Nds(vecPoints[i].dLon, vecPoints[i].dLat),
                                   vecPoints[i].iHeight - vecPoints[i - 1].iHeight);
        previous.setX(previous.getX() + v.longitude * step.Width());
        previous.setY(previous.getY() + v.latitude * step.Height());
        path.tail.push_back(v);
    }
    return path;
}

LandmarkObject SignObject(std::uint8_t ucShape, std::optional<std::uint16_t> optMeaning, const PathVector3D& outline)
{
    nds::landmark::main::LandmarkObjectSign sign;
    sign.signShape = ucShape;
    sign.signMeaning = optMeaning;
    sign.boundingBox = outline;
    return ObjectOf(sign);
}

LandmarkObject MarkingObject(nds::landmark::main::LandmarkObjectMarkingType eType, std::optional<std::uint8_t> optColor,
                             const std::optional<PathVector3D>& optOutline,
                             const std::optional<PathVector3D>& optCenterline)
{
    nds::landmark::main::LandmarkObjectMarking marking;
    marking.markingType = eType;
    // The number is taken over as the enum's value; without one the colour isn't set.
    if (optColor)
        marking.color = static_cast<nds::lane::attrdefs::LaneMarkingColor>(*optColor);
    marking.boundingBox = optOutline;
    marking.centerline = optCenterline;
    return ObjectOf(marking);
}

LandmarkObject TrafficLightObject(const PathVector3D& outline)
{
    nds::landmark::main::LandmarkObjectTrafficLight light;
    light.trafficLightBoundingBox = outline;
    return ObjectOf(light);
}

LandmarkObject WallObject(const PathVector3D& outline)
{
    nds::landmark::main::LandmarkObjectWall wall;
    wall.wallBoundingBox = outline;
    return ObjectOf(wall);
}

// Diameters and height are stored as given, with no conversion to grid steps; ground and top must
// already be vectors in steps, as VectorBetween returns them.
LandmarkObject PoleObject(nds::landmark::main::LandmarkObjectPoleType eType, const Vector3D& ground,
                          const std::optional<Vector3D>& optTop, std::uint16_t usDiameter,
                          std::optional<std::uint16_t> optDiameterTop, std::uint16_t usHeight)
{
    nds::landmark::main::LandmarkObjectPole pole;
    pole.polePositionGround = ground;
    pole.polePositionTop = optTop;
    pole.diameter = usDiameter;
    pole.diameterTop = optDiameterTop;
    pole.height = usHeight;
    pole.poleType = eType;
    return ObjectOf(pole);
}

nds::landmark::main::Landmark MakeLandmark(const Vector3D& position, std::uint8_t ucConfidence,
                                           const std::optional<LandmarkObject>& optObject)
{
    nds::landmark::main::Landmark landmark;
    landmark.position = position;
    landmark.confidenceLevel = ucConfidence;
    // Without an object the landmark still has its position and confidence, with nothing added to
    // its details.
    if (optObject)
        landmark.details.push_back(*optObject);
    return landmark;
}

nds::lane::attrdefs::LaneRangeMask LaneRangeMaskOf(std::optional<std::uint16_t> optLaneGroupId,
                                                   const std::vector<nds::lane::attrdefs::LaneRangeType>& vecTypes)
{
    using nds::lane::attrdefs::LaneRangeType;
    nds::lane::attrdefs::LaneRangeMask mask;
    mask.laneGroupId = optLaneGroupId;
    // Ranges are matched to lanes by position, so each type given adds exactly one range, in the
    // same order.
    for (LaneRangeType eType : vecTypes)
    {
        nds::lane::attrdefs::LaneRange range;
        switch (eType)
        {
        case LaneRangeType::COMPLETE_RANGE:
            range.range = nds::lane::attrdefs::CompleteRange();
            break;
        case LaneRangeType::PATH_RANGE:
        {
            nds::lane::attrdefs::PathRange path;
            path.end.numVx4 = 1;
            range.range = path;
            break;
        }
        case LaneRangeType::PERCENTAGE_RANGE:
        {
            nds::lane::attrdefs::PercentageRange percentage;
            percentage.startPosition.numBits = 8;
            percentage.endPosition.numBits = 8;
            // 255 is the largest value that fits the 8 bits set above, so the range reaches the
            // end of the length.
            percentage.endPosition.positionVal = 255;
            range.range = percentage;
            break;
        }
        case LaneRangeType::T_VALUES_RANGE:
            range.range = nds::lane::attrdefs::TValuesRange();
            break;
        default:
            // A type without a case of its own still adds an entry, which keeps the ranges after
            // it on their lanes.
            range.range = nds::lane::attrdefs::NoRange();
            break;
        }
        mask.ranges.push_back(range);
    }
    return mask;
}

LandmarkTileBuilder& LandmarkTileBuilder::Entry(ReferenceType eType,
                                                const nds::common::flexattr::attrmaps::FeatureReference& feature)
{
    m_vecEntries.push_back(EntryPlan{eType, feature, {}});
    return *this;
}

// Calling back() on an empty vector is undefined, so a default entry is started first; after that
// Empty() returns false. The reference holds until the next Entry, which may move the vector's
// elements.
LandmarkTileBuilder::EntryPlan& LandmarkTileBuilder::Current()
{
    if (m_vecEntries.empty())
        Entry(ReferenceType::ROUTING_SIMPLE_INTERSECTION,
              nds::common::flexattr::attrmaps::FeatureReference::IntersectionRef(0));
    return m_vecEntries.back();
}

LandmarkTileBuilder& LandmarkTileBuilder::List(const std::vector<nds::landmark::main::Landmark>& vecLandmarks)
{
    nds::landmark::main::LandmarkList list;
    // The count is stored next to the landmarks and has 16 bits, so a list can hold up to 65535 of
    // them.
    list.numLandmarks = static_cast<std::uint16_t>(vecLandmarks.size());
    list.landmarks = vecLandmarks;
    // The same code picks both the value's kind and the code stored with it, so the two agree.
    return Value(m_eListCode, ListValue(m_eListCode, list));
}

LandmarkTileBuilder& LandmarkTileBuilder::Mask(const nds::lane::attrdefs::LaneRangeMask& mask)
{
    return Value(Code::LANE_RANGE_MASK, AttributeValue::Make<ValueKind::LANE_RANGE_MASK>(mask));
}

LandmarkTileBuilder& LandmarkTileBuilder::SignPosition(nds::common::flexattr::attrdefs::SignPosition ePosition)
{
    return Value(Code::SIGN_POSITION, AttributeValue::Make<ValueKind::SIGN_POSITION>(ePosition));
}

// Stores the pair as given, without comparing code and kind. The order of calls is kept and
// becomes part of the key by which Build groups entries.
LandmarkTileBuilder& LandmarkTileBuilder::Value(Code eCode, const AttributeValue& value)
{
    Current().vecValues.emplace_back(eCode, value);
    return *this;
}

// Reads the entries without changing them, so it can be called again after more have been added.
// Three entries of one reference type with the codes list and mask, list, and list and mask give
// two maps: the first holds entries one and three, the second entry two.
LandmarkTile LandmarkTileBuilder::Build() const
{
    LandmarkTile tile;
    nds::common::flexattr::attrmaps::AttributeMapList& list = tile.landmarkLayer.attributeMapList;
    // Holds positions in attrMap rather than pointers, because adding a map may move the ones
    // already there.
    std::map<std::pair<ReferenceType, std::vector<Code>>, std::size_t> mapIndex;
    for (const EntryPlan& entry : m_vecEntries)
    {
        std::vector<Code> codes;
        AttrValues4OneFeature values;
        values.feature = entry.feature;
        for (const auto& value : entry.vecValues)
        {
            codes.push_back(value.first);
            values.attrValList.values.push_back(value.second);
        }
        // The codes are compared in order, so list then mask and mask then list end up in separate
        // maps.
        const auto key = std::make_pair(entry.eType, codes);
        auto it = mapIndex.find(key);
        if (it == mapIndex.end())
        {
            AttributeTypeRef typeRef;
            typeRef.numAttrCodes = static_cast<std::uint8_t>(codes.size());
            typeRef.attributeTypeCodes = codes;
            typeRef.referenceType = entry.eType;
            // attrTypeRef and attrMap grow together, so the type reference at a position describes
            // the map at the same position.
            list.attrTypeRef.push_back(typeRef);
            list.attrMap.push_back(AttributeMap());
            it = mapIndex.emplace(key, list.attrMap.size() - 1).first;
        }
        AttributeMap& map = list.attrMap[it->second];
        auto& entries = std::get<0>(map.entries);
        entries.push_back(values);
        // Set again after each added entry, so the count is right whichever entry turns out to be
        // the map's last.
        map.numEntries = static_cast<std::uint16_t>(entries.size());
    }
    // With no entries this is 0 and the tile has an empty map list.
    list.numMaps = static_cast<std::uint16_t>(list.attrMap.size());
    return tile;
}

}  // namespace ndsgen
