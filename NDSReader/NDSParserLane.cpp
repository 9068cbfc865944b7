// The converters of the lane building block: lane ranges and masks, lane
// markings, feature references, lane groups with their lanes and
// boundaries, and NDS 3D geometry (the curvature and slope profiles are in
// NDSParserAdas.cpp).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "Common/CMLine.h"
#include "Common/CMPoint.h"
#include "Common/CMSize.h"
#include "Common/CMTile.h"
#include "Common/log/CMLog.h"
#include "NDSReader/NDSLaneAttributes.h"
#include "NDSReader/NDSLaneGroup.h"
#include "NDSReader/NDSLaneRange.h"
#include "NDSReader/NDSLaneTile.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSReadHelpers.h"
#include "NDSReader/NDSValidityRange.h"

namespace {

namespace lane = nds::lane::attrdefs;
namespace geometry3d = nds::common::geometry3d;

log4cplus::Logger Logger()
{
    return GetSubLogger("NDSReader");
}

// Vertex number of a position on a feature's shape; a longer form the
// position lacks leaves the shorter one.
unsigned short VertexNumber(const nds::common::LinePosition& position)
{
    // The result of GetVertexNumber is ignored because it fills usVertex even when it returns
    // false: numVx4 = 15 without an extension gives 15. The profile converters skip such a point
    // instead, but a range needs both its ends.
    unsigned short usVertex = 0;
    NDSParser::GetVertexNumber(position, usVertex);
    return usVertex;
}

// Vertex number of a position on a 3D path: numVx16 when the extension has
// it, else its numVx8; numVx4 without extension.
unsigned short VertexNumber(const geometry3d::PathVector3DPosition& position)
{
    // On a 3D path 15 and 255 are ordinary numbers and the presence of the extension alone selects
    // the longer form. numVx4 = 15 without an extension is vertex 15, and numVx8 = 255 without
    // numVx16 is vertex 255.
    if (!position.extNumVx)
        return position.numVx4;
    if (position.extNumVx->numVx16)
        return *position.extNumVx->numVx16;
    return position.extNumVx->numVx8;
}

// ⌊positionVal × 100 / (2^numBits − 1)⌋: the product as an unsigned 32-bit
// value, the quotient in double precision, truncated. 0 bits make no
// fraction: 0.
unsigned int Percentage(const lane::PercentagePosition& position, int iTile)
{
    // Without this exit the divisor would be 2^0 - 1 = 0, and converting the resulting infinity or
    // NaN to an unsigned integer is undefined.
    if (position.numBits == 0)
    {
        NDS_REPAIR_WARN_FMT(Logger(), "lane tile %d: a percentage position with 0 bits; taken as 0", iTile);
        return 0;
    }
    // The cast fixes the product at 32 bits whatever type positionVal has; a double holds every
    // such value exactly, so only the division rounds.
    const std::uint32_t product = static_cast<std::uint32_t>(position.positionVal * 100u);
    // The divisor is the largest value numBits can express. With 10 bits, 512 gives 51200 / 1023 =
    // 50.05, hence 50, and only the full 1023 reaches 100. Truncation equals rounding down here,
    // since neither operand is negative.
    const double divisor = std::ldexp(1.0, position.numBits) - 1.0;
    return static_cast<unsigned int>(std::trunc(static_cast<double>(product) / divisor));
}

// iTile does not affect the result; it only names the tile in the log line for a position with 0
// bits.
void ConvertLaneRange(const lane::LaneRange& in, NDSLaneRange& out, int iTile)
{
    const unsigned int type = static_cast<unsigned int>(in.type());
    switch (in.type())
    {
    case lane::LaneRangeType::COMPLETE_RANGE:
        out.Set(type, 0, 100);
        break;
    case lane::LaneRangeType::PATH_RANGE:
        // These are positions on a 3D path, so the second VertexNumber overload applies, not the
        // one for feature shapes.
        out.Set(type, VertexNumber(in.pathRange()->start), VertexNumber(in.pathRange()->end));
        break;
    case lane::LaneRangeType::PERCENTAGE_RANGE:
        out.Set(type, Percentage(in.percentageRange()->startPosition, iTile),
                Percentage(in.percentageRange()->endPosition, iTile));
        break;
    default:
        // No range and t values: no values are taken.
        out.Set(type, 0, 0);
        break;
    }
}

// Resolves a feature reference of the lane tile: the feature key and the
// direction of the internal or tile-external reference. False when the
// reference names an external tile index the tile does not list (key and
// direction then untouched).
bool ResolveFeature(const lane::GuidanceFeatureReference& in, const NDSLaneTile& tile, AdasAttrKey& key,
                    bool& bPositive)
{
    if (const nds::common::RoadGeoLineReferenceChoice* pGeoLine = in.roadGeoLineReference())
    {
        if (const auto* pInternal = pGeoLine->internalDirectedRoadGeoLineReference())
        {
            key = AdasAttrKey(tile.GetKey(), 0xFFFF, pInternal->roadGeoLineId);
            bPositive = pInternal->positiveLinkDirection;
            return true;
        }
        const auto* pExternal = pGeoLine->externalDirectedRoadGeoLineReference();
        int iTile = 0;
        // The null test comes first, so a choice that is neither internal nor external ends here
        // before its index is read. On success the key takes the external tile's id, because the
        // feature's number belongs to that tile and not to the lane tile.
        if (pExternal == nullptr || !tile.FindExternalTileId(pExternal->extTileIdx, iTile))
            return false;
        key = AdasAttrKey(iTile, 0xFFFF, pExternal->tileExternalRoadGeoLineReference.roadGeoLineId);
        bPositive = pExternal->tileExternalRoadGeoLineReference.positiveLinkDirection;
        return true;
    }
    if (const nds::common::LinkReferenceChoice* pLink = in.baseLinkReference())
    {
        // The choice has to be tested before either accessor is used, since each one reads only
        // its own form of the reference.
        if (!pLink->isExternalLinkReference())
        {
            key = AdasAttrKey(tile.GetKey(), pLink->internalLinkReference().linkId, 0xFFFF);
            bPositive = pLink->internalLinkReference().positiveLinkDirection;
            return true;
        }
        const nds::common::ExternalLinkReference& external = pLink->externalLinkReference();
        int iTile = 0;
        if (!tile.FindExternalTileId(external.extTileIdx, iTile))
            return false;
        key = AdasAttrKey(iTile, external.tileExternalLinkReference.linkId, 0xFFFF);
        bPositive = external.tileExternalLinkReference.positiveLinkDirection;
        return true;
    }
    // A reference that names neither a geo line nor a link also counts as unresolved.
    return false;
}

// The external tile index a reference names (for the log line).
unsigned int ExternalIndexOf(const lane::GuidanceFeatureReference& in)
{
    if (const nds::common::RoadGeoLineReferenceChoice* pGeoLine = in.roadGeoLineReference())
    {
        const auto* pExternal = pGeoLine->externalDirectedRoadGeoLineReference();
        // 0 stands in when no external index is named, so a 0 in the log can be a real index or
        // the absence of one.
        return pExternal == nullptr ? 0 : pExternal->extTileIdx;
    }
    if (const nds::common::LinkReferenceChoice* pLink = in.baseLinkReference())
        return pLink->isExternalLinkReference() ? pLink->externalLinkReference().extTileIdx : 0;
    return 0;
}

void AppendReferences(const std::vector<lane::GuidanceFeatureReference>& refs, const NDSLaneTile& tile,
                      NDSLaneGroup& group, bool bSource)
{
    for (const lane::GuidanceFeatureReference& ref : refs)
    {
        DirectedLinkReference resolved;
        // The initial value is never used: a resolved reference sets it, and an unresolved one is
        // dropped below.
        bool bPositive = true;
        if (!ResolveFeature(ref, tile, resolved.m_feature, bPositive))
        {
            NDS_REPAIR_WARN_FMT(Logger(),
                                "lane tile %d, lane group %u: a %s reference names external tile index %u, which the "
                                "external tile list does not hold; dropped",
                                tile.GetKey(), static_cast<unsigned int>(group.GetKey()),
                                bSource ? "source" : "destination", ExternalIndexOf(ref));
            // A dropped reference leaves no gap, so the group's list can be shorter than the
            // map's, and positions in the two lists need not agree.
            continue;
        }
        resolved.m_ucPositiveDirection = bPositive ? 1 : 0;
        if (bSource)
            group.AppendSourceLinkReference(resolved);
        else
            group.AppendDestLinkReference(resolved);
    }
}

}  // namespace

int NDSParser::ParseValidityRange(const nds::common::ValidityRange& in, NDSValidityRange& out)
{
    // Both ends are stored as the map gives them; they are not swapped when the start lies behind
    // the end.
    out.SetPositions(VertexNumber(in.startPosition), VertexNumber(in.endPosition));
    return 0;
}

int NDSParser::ParseLaneRange(const nds::lane::attrdefs::LaneRange& in, NDSLaneRange& out)
{
    // No tile is known at this point, so a 0-bit percentage is logged under tile 0. ParseLaneGroup
    // calls ConvertLaneRange directly and passes the real tile id.
    ConvertLaneRange(in, out, 0);
    return 0;
}

int NDSParser::ParseLaneRangeMask(const nds::lane::attrdefs::LaneRangeMask& in, NDSLaneRangeMask& out)
{
    // Without an id in the mask, the record keeps the lane-group id it had.
    if (in.hasLaneGroupId())
        out.SetLaneGroupId(*in.laneGroupId);
    for (const lane::LaneRange& range : in.ranges)
    {
        NDSLaneRange* pRange = new NDSLaneRange();
        // The range joins the mask first and is filled through the same pointer afterwards, so the
        // mask already holds it if the conversion throws.
        out.AppendLaneRange(pRange);
        ParseLaneRange(range, *pRange);
    }
    return 0;
}

int NDSParser::ParseLaneMarking(const nds::common::flexattr::attrdefs::LaneMarking& in, NDSLaneMarking& out)
{
    // Each flag is written whether it is true or false, so no arrow of an earlier marking survives
    // in a reused record.
    out.SetArrow(NDSLaneMarking::U_TURN, in.isUTurn);
    out.SetArrow(NDSLaneMarking::RIGHT_ONE, in.isRightOne);
    out.SetArrow(NDSLaneMarking::RIGHT_TWO, in.isRightTwo);
    out.SetArrow(NDSLaneMarking::RIGHT_THREE, in.isRightThree);
    out.SetArrow(NDSLaneMarking::AHEAD, in.isAhead);
    out.SetArrow(NDSLaneMarking::LEFT_THREE, in.isLeftThree);
    out.SetArrow(NDSLaneMarking::LEFT_TWO, in.isLeftTwo);
    out.SetArrow(NDSLaneMarking::LEFT_ONE, in.isLeftOne);
    return 0;
}

int NDSParser::ParseLaneGroupFeatureReference(const nds::lane::attrdefs::LaneGroupFeatureReference& in,
                                              struct LANE_GROUP_FEATURE_REFERENCE& out, NDSLaneTile& tile)
{
    bool bPositive = true;
    if (!ResolveFeature(in, tile, out.m_feature, bPositive))
    {
        // ResolveFeature leaves the key untouched when it fails, so without this reset a reused
        // record would keep its former feature under the new lane-group id.
        out.m_feature = AdasAttrKey();
        NDS_REPAIR_WARN_FMT(Logger(),
                            "lane tile %d: the feature reference of lane group %u names external tile index %u, which "
                            "the external tile list does not hold; no feature",
                            tile.GetKey(), static_cast<unsigned int>(in.id), ExternalIndexOf(in));
    }
    // The id is stored in both cases and the result is 0 either way; a caller can recognise an
    // unresolved reference only by its default key. The direction found above is not kept, as the
    // record takes just the feature and the id.
    out.m_usLaneGroupId = in.id;
    return 0;
}

int NDSParser::ParseLaneGroup(const nds::lane::attrdefs::LaneGroup& in, NDSLaneGroup& out, NDSLaneTile& tile)
{
    const int iTile = tile.GetKey();
    // The key must be set before the references are appended, because AppendReferences reads it
    // back for its log line.
    out.SetKey(in.id);

    // Lanes, in the NDS order.
    for (const lane::LaneConnectivityElement& element : in.laneConnectivityElements)
    {
        NDSLaneLink* pLink = new NDSLaneLink();
        // The lane joins the group before it is filled, so a lane without geometry or connectors
        // still takes its place in the order.
        out.AppendLaneLink(pLink);
        pLink->SetLaneType(static_cast<unsigned int>(element.laneConnectivityElementType));
        const lane::LaneConnectivity& connectivity = element.laneConnectivity;
        // The connector ids are stored as a pair: when only one of them is present, neither is
        // taken.
        if (connectivity.sourceLaneConnectorId && connectivity.destLaneConnectorId)
            pLink->SetLaneConnectorIds(*connectivity.sourceLaneConnectorId, *connectivity.destLaneConnectorId);
        if (element.hasGeometryInternal())
        {
            // pathVector3D() is null when the geometry has another form; the centre line then
            // stays empty.
            if (const geometry3d::PathVector3D* pPath = element.laneAdvancedGeometry->pathVector3D())
                ParsePathVector3D(*pPath, pLink->GetCenterLine(), tile);
        }
        // This is a separate test, not an alternative to the internal geometry, so neither case
        // shuts out the other.
        if (element.hasGeometryIndex())
            pLink->SetGeometryIndex(*element.geometryIndex);
    }

    // Boundaries: one entry per boundary element; a shared element's entry
    // is filled by the next internally defined group.
    if (in.hasBoundaryElements())
    {
        // The text is built once per lane group, as BoundedCount needs it for each of its calls
        // below.
        const std::string strWhere = "lane tile " + std::to_string(iTile) + ", lane group " + std::to_string(in.id);
        // bPending and pending remember the entry of a shared element until its group is known.
        // For a shared element followed by an internal one, the list first gets null, then the
        // internal group A is written into entry 0 and appended as entry 1, giving A, A. If no
        // internal element follows, the entry stays null.
        bool bPending = false;
        std::size_t pending = 0;
        unsigned char ucCounter = 0;
        const std::vector<lane::LaneBoundaryElement>& elements = *in.boundaryElements;
        for (std::size_t j = 0; j < elements.size(); ++j)
        {
            switch (elements[j].laneBoundarySource())
            {
            case lane::LaneBoundarySource::NONE:
                // The null keeps the place of an element without a boundary, so the entries after
                // it do not move up.
                out.AppendLaneBoundaryGroup(nullptr);
                break;
            case lane::LaneBoundarySource::INTERNAL:
            {
                const lane::LaneBoundaryInternal& internal = *elements[j].internalBoundary();
                std::unique_ptr<NDSLaneBoundaryGroup> pNewGroup(
                    new NDSLaneBoundaryGroup(NDS_LANE_LINK_KEY(iTile, in.id, ucCounter)));
                // The tile keeps the group, filed or aside: the pointer stays valid.
                NDSLaneBoundaryGroup* pGroup = pNewGroup.get();
                // The counter numbers the groups defined here, not the elements: for NONE,
                // INTERNAL, INTERNAL the two groups get 0 and 1. Together with the tile and
                // lane-group ids it forms the group's key.
                ++ucCounter;
                // The count comes from the map and may exceed the entries actually held; the
                // bounded value keeps the index k inside the vector. The sequential elements below
                // are treated the same way.
                const std::size_t parallels = BoundedCount(
                    internal.numParallelElements, internal.parallelElements.size(), strWhere, "numParallelElements");
                for (std::size_t k = 0; k < parallels; ++k)
                {
                    const lane::LaneBoundaryParallelElement& parallel = internal.parallelElements[k];
                    NDSLaneBoundary* pBoundary = new NDSLaneBoundary();
                    // As with lanes, each boundary and each of its elements is attached to its
                    // parent first and then filled through the raw pointer.
                    pGroup->AppendLaneBoundary(pBoundary);
                    const std::size_t sequentials = BoundedCount(
                        parallel.numSequentialElements, parallel.sequentialElements.size(), strWhere,
                        "numSequentialElements");
                    for (std::size_t l = 0; l < sequentials; ++l)
                    {
                        const lane::LaneBoundarySequentialElement& sequential = parallel.sequentialElements[l];
                        NDSLaneBoundaryElement* pElement = new NDSLaneBoundaryElement();
                        pBoundary->AppendLaneBoundaryElement(pElement);
                        pElement->SetType(sequential.type);
                        pElement->SetOpenToCurbSide(sequential.openToCurbSide);
                        pElement->SetOpenToMiddleSide(sequential.openToMiddleSide);
                        // Colour, material and width are optional; an absent one leaves the value
                        // a new element starts with.
                        if (sequential.color)
                            pElement->SetColor(static_cast<unsigned int>(*sequential.color));
                        if (sequential.laneBoundaryMaterial)
                            pElement->SetMaterial(*sequential.laneBoundaryMaterial);
                        if (sequential.widthMetric)
                            pElement->SetWidth(*sequential.widthMetric);
                        ConvertLaneRange(sequential.laneRange, pElement->GetLaneRange(), iTile);
                    }
                    if (parallel.laneBoundaryGeometry)
                    {
                        const lane::LaneBoundaryGeometry& geometry = *parallel.laneBoundaryGeometry;
                        if (geometry.hasGeometryInternal())
                        {
                            if (const geometry3d::PathVector3D* pPath = geometry.laneAdvancedGeometry->pathVector3D())
                                ParsePathVector3D(*pPath, pBoundary->GetCenterLine(), tile);
                        }
                        if (geometry.hasGeometryIndex())
                            pBoundary->SetGeometryIndex(*geometry.geometryIndex);
                    }
                }
                // A shared entry receives the same pointer as the group's own entry, so one object
                // serves both and the tile stores it only once.
                if (bPending)
                    out.SetLaneBoundaryGroup(pending, pGroup);
                // Without this reset every later internal group would overwrite the shared entry
                // again.
                bPending = false;
                out.AppendLaneBoundaryGroup(pGroup);
                // The move empties pNewGroup, so it comes last, and everything before it works
                // through pGroup. The lane group holds a plain pointer while the tile owns the
                // object, so these entries must not be used once the tile has released its groups.
                tile.InsertLaneBoundaryGroup(std::move(pNewGroup));
                break;
            }
            case lane::LaneBoundarySource::INTERNAL_SHARED:
                out.AppendLaneBoundaryGroup(nullptr);
                bPending = true;
                pending = j;
                break;
            default:
                // External and referenced boundary groups are not resolved.
                break;
            }
        }
    }

    // The features leading into and out of the lane group.
    if (in.hasReference())
    {
        // Both lists are resolved by the same helper; the last argument selects the receiving list
        // and the word in the log line.
        AppendReferences(in.reference->sourceGuidanceFeatureReference, tile, out, true);
        AppendReferences(in.reference->destGuidanceFeatureReference, tile, out, false);
    }
    return 0;
}

int NDSParser::ParseVector3DViaTileCenter(const nds::common::geometry3d::Vector3D& v, CMPoint& out,
                                          const CMTile& tile)
{
    const CMSize step = GetGridUnitViaTileId(tile.GetKey(), v.numXYBits);
    const CMPoint centre = tile.Center();
    // The height is taken as it stands; the z of the tile's centre is not added.
    out = CMPoint(centre.getX() + v.longitude * step.Width(), centre.getY() + v.latitude * step.Height(),
                  static_cast<double>(v.height));
    return 0;
}

int NDSParser::ParseVector3DViaArchorPoint(const nds::common::geometry3d::Vector3D& v, CMPoint& out,
                                           const CMPoint& anchor, const CMTile& tile)
{
    const CMSize step = GetGridUnitViaTileId(tile.GetKey(), v.numXYBits);
    // The new point is complete before it is assigned, so out and anchor may be the same object.
    out = CMPoint(anchor.getX() + v.longitude * step.Width(), anchor.getY() + v.latitude * step.Height(),
                  anchor.getZ() + static_cast<double>(v.height));
    return 0;
}

int NDSParser::ParsePathVector3D(const nds::common::geometry3d::PathVector3D& path, CMLine& out, const CMTile& tile)
{
    // The same arithmetic as ParseVector3DViaTileCenter and
    // ParseVector3DViaArchorPoint, with the grid unit of a bit count worked
    // out once; an empty line is sized once for all its vertices.
    const int iTile = tile.GetKey();
    unsigned char ucBits = path.v0.numXYBits;
    CMSize step = GetGridUnitViaTileId(iTile, ucBits);
    const CMPoint centre = tile.Center();
    // Writing starts behind the points the line already has: with 3 points, the first vertex goes
    // to index 3. In that case the line is not sized beforehand, so the code relies on setPoint
    // accepting the index just past the end.
    int iVertex = out.getNumPoints();
    // The size is the first vertex plus the tail, so a path with an empty tail gives a line of one
    // point.
    if (iVertex == 0)
        out.setNumPoints(static_cast<int>(path.tail.size() + 1), FALSE);
    double x = centre.getX() + path.v0.longitude * step.Width();
    double y = centre.getY() + path.v0.latitude * step.Height();
    double z = static_cast<double>(path.v0.height);
    out.setPoint(iVertex++, x, y, z);
    for (const geometry3d::Vector3D& v : path.tail)
    {
        // The bit count may change within a path, and a stale step would displace this vertex and
        // all that follow. Bit counts 12, 12, 10 need two look-ups instead of three.
        if (v.numXYBits != ucBits)
        {
            ucBits = v.numXYBits;
            step = GetGridUnitViaTileId(iTile, ucBits);
        }
        // x, y and z are running sums, as each tail vector starts from the vertex before it. With
        // a step of 4, longitudes 10, 5 and -2 lie 40, 60 and 52 from the centre.
        x = x + v.longitude * step.Width();
        y = y + v.latitude * step.Height();
        z = z + static_cast<double>(v.height);
        out.setPoint(iVertex++, x, y, z);
    }
    return 0;
}
