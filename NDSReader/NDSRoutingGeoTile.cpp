#include "NDSReader/NDSRoutingGeoTile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <utility>

#include "Common/CMBits.h"
#include "Common/CMSize.h"
#include "Common/CMTile.h"
#include "Common/log/CMLog.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSLaneWidth.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSTileImpl.h"

namespace {

namespace attrmaps = nds::common::flexattr::attrmaps;
namespace attrdefs = nds::common::flexattr::attrdefs;
using attrmaps::AttributeLayer;
using attrmaps::AttributeValue;
using attrmaps::ReferenceType;

log4cplus::Logger Logger()
{
    return GetSubLogger("NDSReader");
}

// Positions in the tile's lists become 16-bit ids; entries beyond are not
// addressable and are left out.
constexpr std::size_t MAX_LIST_POSITIONS = std::numeric_limits<unsigned short>::max() + std::size_t(1);

// A feature reference that names no link and no road geo line.
constexpr unsigned short NO_ID = 0xFFFF;

// The guidance type codes without a record type of their own.
constexpr int SPEED_LIMIT_CODE = static_cast<int>(attrdefs::AttributeTypeCode::SPEED_LIMIT);
constexpr int MINIMUM_SPEED_CODE = static_cast<int>(attrdefs::AttributeTypeCode::MINIMUM_SPEED);
constexpr int NUM_LANES_CODE = static_cast<int>(attrdefs::AttributeTypeCode::NUM_LANES);
constexpr int SHOULDER_LANE_TYPE_CODE = static_cast<int>(attrdefs::AttributeTypeCode::SHOULDER_LANE_TYPE);

// The number of entries a reader may take: the count the record gives,
// bounded by the entries it holds. A mismatch is logged.
std::size_t Bounded(std::size_t count, std::size_t entries, int iTile, const char* szWhat)
{
    if (count != entries)
        LOG4CPLUS_WARN_FMT(Logger(), "routing-geometry tile %d: %s gives %zu entries but holds %zu; %zu read", iTile,
                           szWhat, count, entries, count < entries ? count : entries);
    return count < entries ? count : entries;
}

std::size_t Addressable(std::size_t entries, int iTile, const char* szWhat)
{
    if (entries > MAX_LIST_POSITIONS)
    {
        LOG4CPLUS_WARN_FMT(Logger(), "routing-geometry tile %d: %s holds %zu entries; only the first %zu have ids",
                           iTile, szWhat, entries, MAX_LIST_POSITIONS);
        return MAX_LIST_POSITIONS;
    }
    return entries;
}

void LogSkipped(std::size_t skipped, int iTile, const char* szWhat)
{
    if (skipped > 0)
        LOG4CPLUS_WARN_FMT(Logger(), "routing-geometry tile %d: %zu %s; skipped", iTile, skipped, szWhat);
}

// The record of the key, made and stored on the first call.
template <class V>
V* RecordOf(DMOwnedStore<AdasAttrKey, V>& store, const AdasAttrKey& key)
{
    V* pRecord = store.Find(key);
    if (pRecord == nullptr)
        pRecord = store.Insert(key, std::unique_ptr<V>(new V(key)));
    return pRecord;
}

// A new record of type R filled by parse from the value, appended under the
// key; false, nothing made, when the value is not of the kind parse reads.
template <class R, class In>
bool AppendProfile(const In* pIn, int (*parse)(const In&, R&), DMAttributeLists<AdasAttrKey>& lists,
                   const AdasAttrKey& key)
{
    if (pIn == nullptr)
        return false;
    std::unique_ptr<R> pRecord(new R());
    parse(*pIn, *pRecord);
    lists.Append(key, std::move(pRecord));
    return true;
}

// Grid steps of one tile, its box worked out once: the step (dx, dy) in the
// unit of numBits of the tile (GetGridUnitViaTileId), NDS units.
class TileSteps
{
public:
    explicit TileSteps(int iTile) : m_box(GetBoxViaTileId(iTile)) {}
    CMSize operator()(unsigned char ucNumBits, std::int32_t dx, std::int32_t dy) const
    {
        return CMSize(static_cast<double>(dx) * std::ldexp(m_box.Width(), -ucNumBits),
                      static_cast<double>(dy) * std::ldexp(m_box.Height(), -ucNumBits));
    }

private:
    CMRect m_box;
};

std::bitset<16> LaneFlags(const attrdefs::LaneMask& mask)
{
    const bool flags[16] = {mask.isFirstLane,    mask.isSecondLane,     mask.isThirdLane,    mask.isFourthLane,
                            mask.isFifthLane,    mask.isSixthLane,      mask.isSeventhLane,  mask.isEighthLane,
                            mask.isNinthLane,    mask.isTenthLane,      mask.isEleventhLane, mask.isTwelfthLane,
                            mask.isThirteenthLane, mask.isFourteenthLane, mask.isFifteenthLane, mask.notUsed};
    std::bitset<16> bits;
    for (std::size_t i = 0; i < 16; ++i)
        bits[i] = flags[i];
    return bits;
}

// One entry of an attribute map as the conversions see it: the feature's
// key, the direction flag (1 unless a directed reference says negative),
// the map's first type code, its number of codes and the entry's values.
struct LayerEntry
{
    AdasAttrKey key;
    unsigned char ucDirection;
    int iCode;
    std::size_t nCodes;
    const std::vector<AttributeValue>* pValues;
};

// Calls visit(entry) for every entry of every VALUES_TO_ONE_FEATURE map of
// the layer, in map and entry order. Links (ROUTING_LINK_BOTH_DIRECTIONS)
// and road geo lines (ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS) are taken, the
// directed kinds too when bDirected; other reference types give the key
// (tile, 0xFFFF, 0xFFFF). Counts are bounded by the lists; maps without a
// type code and entries whose reference is not of the map's kind are
// skipped. Count mismatches and maps without a code are logged when
// bLogMaps, skipped entries when bLogEntries (a layer walked twice logs
// each once).
template <class Visit>
void WalkLayer(const AttributeLayer& layer, int iTile, bool bDirected, bool bLogMaps, bool bLogEntries,
               const char* szLayer, Visit visit)
{
    auto bounded = [&](std::size_t count, std::size_t entries, const std::string& what) {
        return bLogMaps ? Bounded(count, entries, iTile, what.c_str()) : std::min(count, entries);
    };
    const attrmaps::AttributeMapList& list = layer.attributeMapList;
    std::string what = std::string(szLayer) + " attribute maps";
    const std::size_t nMaps = bounded(list.numMaps, std::min(list.attrTypeRef.size(), list.attrMap.size()), what);
    std::size_t badReferences = 0;
    for (std::size_t i = 0; i < nMaps; ++i)
    {
        const attrmaps::AttributeTypeRef& ref = list.attrTypeRef[i];
        const std::vector<attrmaps::AttrValues4OneFeature>* pEntries = list.attrMap[i].values4OneFeature();
        if (pEntries == nullptr)
            continue;
        what = std::string(szLayer) + " map " + std::to_string(i) + " type codes";
        const std::size_t nCodes = bounded(ref.numAttrCodes, ref.attributeTypeCodes.size(), what);
        if (nCodes == 0)
        {
            if (bLogMaps)
                LOG4CPLUS_WARN_FMT(Logger(), "routing-geometry tile %d: %s map %zu names no type code; skipped", iTile,
                                   szLayer, i);
            continue;
        }
        what = std::string(szLayer) + " map " + std::to_string(i);
        const std::size_t nEntries = bounded(list.attrMap[i].numEntries, pEntries->size(), what);
        for (std::size_t j = 0; j < nEntries; ++j)
        {
            const attrmaps::AttrValues4OneFeature& entry = (*pEntries)[j];
            LayerEntry out{AdasAttrKey(iTile, NO_ID, NO_ID), 1, static_cast<int>(ref.attributeTypeCodes[0]), nCodes,
                           &entry.attrValList.values};
            bool bReadable = true;
            switch (ref.referenceType)
            {
                case ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS:
                    bReadable = entry.feature.linkId() != nullptr;
                    if (bReadable)
                        out.key.m_usLinkId = *entry.feature.linkId();
                    break;
                case ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS:
                    bReadable = entry.feature.roadGeoLineId() != nullptr;
                    if (bReadable)
                        out.key.m_usRoadGeoLineId = *entry.feature.roadGeoLineId();
                    break;
                case ReferenceType::ROUTING_LINK_DIRECTED:
                    if (!bDirected)
                        break;
                    bReadable = entry.feature.directedLinkRef() != nullptr;
                    if (bReadable)
                    {
                        out.key.m_usLinkId = entry.feature.directedLinkRef()->linkId;
                        out.ucDirection = entry.feature.directedLinkRef()->positiveLinkDirection ? 1 : 0;
                    }
                    break;
                case ReferenceType::ROUTING_ROAD_GEO_LINE_DIRECTED:
                    if (!bDirected)
                        break;
                    bReadable = entry.feature.directedRoadGeoLineRef() != nullptr;
                    if (bReadable)
                    {
                        out.key.m_usRoadGeoLineId = entry.feature.directedRoadGeoLineRef()->roadGeoLineId;
                        out.ucDirection = entry.feature.directedRoadGeoLineRef()->positiveLinkDirection ? 1 : 0;
                    }
                    break;
                default:
                    break;
            }
            if (!bReadable)
            {
                ++badReferences;
                continue;
            }
            visit(out);
        }
    }
    what = std::string(szLayer) + " entries whose feature is not of their map's reference type";
    if (bLogEntries)
        LogSkipped(badReferences, iTile, what.c_str());
}

}  // namespace

NDSRoutingGeoTile::NDSRoutingGeoTile(NDSTileImpl* pTile)
    : NDSBuildingBlock(pTile), m_uiParsedContents(0), m_uiParsedApps(0)
{
}

NDSRoutingGeoTile::~NDSRoutingGeoTile()
{
    Free();
}

int NDSRoutingGeoTile::Free()
{
    m_stRoadGeoLines.Clear();
    m_stGeoLines.Free();
    m_stMapLineRefs.Free();
    m_stGuideAttrs.Free();
    m_stGuideAttrFts.Free();
    m_stCurvatures.Free();
    m_stSlopes.Free();
    m_stLaneWidths.Free();
    m_pRawGeoTile.reset();
    m_pRawAdasLayer.reset();
    m_pRawGuideLayer.reset();
    return 0;
}

int NDSRoutingGeoTile::SetRawData4RoutingGeoTile(nds::routing::main::RoutingGeoTile tile)
{
    m_pRawGeoTile.reset(new nds::routing::main::RoutingGeoTile(std::move(tile)));
    return 0;
}

int NDSRoutingGeoTile::SetRawData4AdasAttributeLayer(nds::common::flexattr::attrmaps::AttributeLayer layer)
{
    m_pRawAdasLayer.reset(new nds::common::flexattr::attrmaps::AttributeLayer(std::move(layer)));
    return 0;
}

int NDSRoutingGeoTile::SetRawData4GuideAttributeLayer(nds::common::flexattr::attrmaps::AttributeLayer layer)
{
    m_pRawGuideLayer.reset(new nds::common::flexattr::attrmaps::AttributeLayer(std::move(layer)));
    return 0;
}

bool NDSRoutingGeoTile::IsLoadRoutingAuxTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawGeoTile.get(), app, MAP_CONTENT_LINK);
}

bool NDSRoutingGeoTile::IsLoadADAS(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawAdasLayer.get(), app, MAP_CONTENT_LINK);
}

bool NDSRoutingGeoTile::IsLoadGuidance(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawGuideLayer.get(), app, MAP_CONTENT_LINK);
}

bool NDSRoutingGeoTile::IsParse(MAP_APPLICATION app, MAP_CONTENT content) const
{
    const unsigned char bit = static_cast<unsigned char>(content);
    return !GetBit<unsigned int>(m_uiParsedContents, bit) && GetBit<unsigned int>(GetMapContentFlags(app), bit);
}

int NDSRoutingGeoTile::Parse(MAP_APPLICATION app)
{
    if (GetFlag(m_uiParsedApps, app))
        return 0;
    if (IsParse(app, MAP_CONTENT_GEO_LINE))
        ParseGeoLines();
    if (IsParse(app, MAP_CONTENT_BMD))
        ParseMapLineReferences();
    if (IsParse(app, MAP_CONTENT_ADAS_ATTR))
        ParseAdasLayer();
    if (IsParse(app, MAP_CONTENT_GUIDANCE_ATTR))
        ParseGuidanceLayer();
    m_uiParsedContents |= GetMapContentFlags(app);
    SetFlag(m_uiParsedApps, app);
    return 0;
}

int NDSRoutingGeoTile::ParseGeoLines()
{
    if (!m_pRawGeoTile)
        return -1;
    const int iTile = GetKey();
    const nds::routing::main::RoutingGeoTile& raw = *m_pRawGeoTile;
    const TileSteps step(iTile);

    // Base-link shapes: entry i belongs to link i of the routing tile.
    if (raw.roadShapes)
    {
        const std::vector<nds::routing::main::ShapePointInfo>& infos = raw.roadShapes->shapePointInfo;
        const std::size_t n = Addressable(infos.size(), iTile, "roadShapes");
        std::size_t missingLinks = 0;
        std::size_t missingPoints = 0;
        std::size_t unknownTypes = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            const nds::routing::main::ShapePointInfo& info = infos[i];
            const auto ucType = static_cast<unsigned char>(info.shapePointType);
            const auto usIndex = static_cast<unsigned short>(i);
            NDSLink* pLink = FindLink(LinkKey(iTile, usIndex));
            if (ucType == ROUTE_LINK)
            {
                if (pLink != nullptr)
                    pLink->SetRoutLink(true);
                else
                    ++missingLinks;
                continue;
            }
            if (ucType != BASE_LINK_NO_GEOMETRY && ucType != BASE_LINK_WITH_GEOMETRY)
            {
                ++unknownTypes;
                continue;
            }
            std::unique_ptr<NDSGeoLine> pLine(new NDSGeoLine(GeoLineKey(iTile, usIndex, 0)));
            pLine->m_ucShapePointType = ucType;
            if (ucType == BASE_LINK_WITH_GEOMETRY)
            {
                if (info.shapePoints)
                {
                    const nds::common::CoordXYDiff& coord = info.shapePoints->coord;
                    pLine->m_vecSteps.reserve(coord.offsets.size());
                    for (const nds::common::CoordXYOffset& offset : coord.offsets)
                        pLine->m_vecSteps.push_back(step(coord.numBits, offset.dx, offset.dy));
                }
                else
                {
                    ++missingPoints;
                }
            }
            if (pLink != nullptr)
            {
                pLine->SetFixedRoadAttrIndex(pLink->GetFixedRoadAttrIndex());
                pLine->SetLength(static_cast<int>(pLink->GetLength()));
            }
            else
            {
                ++missingLinks;
            }
            const GeoLineKey key = pLine->GetKey();
            m_stGeoLines.Insert(key, std::move(pLine));
        }
        LogSkipped(unknownTypes, iTile, "shape entries of an unknown shape point type");
        if (missingPoints > 0)
            LOG4CPLUS_WARN_FMT(Logger(), "routing-geometry tile %d: %zu shape entries with geometry hold no points",
                               iTile, missingPoints);
        if (missingLinks > 0)
            LOG4CPLUS_WARN_FMT(Logger(), "routing-geometry tile %d: %zu shape entries name no link of the routing tile",
                               iTile, missingLinks);
    }

    // Road geo lines: the pieces of route links, by position.
    const std::vector<nds::routing::main::RoadGeoLine>& lines = raw.roadGeoLine.roadGeoLine;
    const std::size_t n = Addressable(lines.size(), iTile, "roadGeoLine");
    const std::map<unsigned short, int>& externalTiles = GetExternalTiles();
    std::size_t unknownTiles = 0;
    std::size_t repeatedKeys = 0;
    for (std::size_t j = 0; j < n; ++j)
    {
        const nds::routing::main::RoadGeoLine& line = lines[j];
        GeoLineKey key(0, 0, line.ordinalNumber);
        const nds::routing::main::LinkIdReferenceChoice& choice = line.routeLinkFeatureId.linkReferenceChoice;
        if (const nds::routing::main::ExternalLinkId* pExternal = choice.externalLinkId())
        {
            const auto it = externalTiles.find(pExternal->extTileIdx);
            if (it == externalTiles.end())
            {
                // The route link of the piece cannot be named: no geo line
                // and no position for it.
                ++unknownTiles;
                continue;
            }
            key.m_iTileId = it->second;
            key.m_usIndex = pExternal->linkId;
        }
        else if (const std::uint16_t* pInternal = choice.internalLinkId())
        {
            key.m_iTileId = iTile;
            key.m_usIndex = *pInternal;
        }
        std::unique_ptr<NDSGeoLine> pLine(new NDSGeoLine(key));
        pLine->m_ucShapePointType = ROUTE_LINK;
        const nds::common::CoordXYDiffWithStart& shapes = line.shapes;
        pLine->m_vecSteps.reserve(shapes.offsets.size() + 1);
        pLine->m_vecSteps.push_back(step(shapes.numBits, shapes.v0.dx, shapes.v0.dy));
        for (const nds::common::CoordXYDiffEntry& entry : shapes.offsets)
            pLine->m_vecSteps.push_back(step(entry.numBits, entry.dx, entry.dy));
        if (const std::uint16_t* pIndex = line.attrInfo.fixedRoadAttributeSetListIndex())
            pLine->SetFixedRoadAttrIndex(*pIndex);
        pLine->SetLength(line.length);
        // A repeated key keeps its first line (the store deletes the
        // repetition); the position then names the line kept.
        NDSGeoLine* pHeld = m_stGeoLines.Insert(key, std::move(pLine));
        if (pHeld == nullptr)
        {
            ++repeatedKeys;
            pHeld = m_stGeoLines.Find(key);
        }
        m_stRoadGeoLines.Insert(static_cast<unsigned short>(j), pHeld);
    }
    LogSkipped(repeatedKeys, iTile, "road geo lines repeat the key of an earlier geo line");
    LogSkipped(unknownTiles, iTile, "road geo lines name an external tile index outside the external tile-id list");
    return 0;
}

int NDSRoutingGeoTile::ParseMapLineReferences()
{
    if (!m_pRawGeoTile || !m_pRawGeoTile->routeLinkMapLineReferenceList)
        return -1;
    const int iTile = GetKey();
    const nds::routing::main::RouteLinkMapLineReferenceList& list = *m_pRawGeoTile->routeLinkMapLineReferenceList;
    const std::size_t n = Addressable(
        Bounded(list.numLinks, list.routeLinkMapLineReference.size(), iTile, "routeLinkMapLineReferenceList"), iTile,
        "routeLinkMapLineReferenceList");
    const std::map<unsigned short, int>& externalTiles = GetExternalTiles();
    std::size_t unknownTiles = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const nds::routing::main::MapLineReferenceCollection& collection = list.routeLinkMapLineReference[i];
        const std::string what = "map-line references of route link " + std::to_string(i);
        const std::size_t m = Addressable(
            Bounded(collection.numMapLineReferences, collection.mapLineReference.size(), iTile, what.c_str()), iTile,
            what.c_str());
        const LinkKey key(iTile, static_cast<unsigned short>(i));
        std::unique_ptr<NDSLinktoMapLineRef> pRecord(new NDSLinktoMapLineRef(key));
        for (std::size_t k = 0; k < m; ++k)
        {
            const nds::routing::main::MapLineReference& ref = collection.mapLineReference[k];
            MapLine line;
            line.m_iTileId = iTile;
            if (ref.referenceMode.extTileReferenceOfRouteLink)
            {
                // Tile 0 is no packed tile id: the map line is found nowhere.
                const auto it = externalTiles.find(ref.extTileIdx);
                line.m_iTileId = it == externalTiles.end() ? 0 : it->second;
                if (it == externalTiles.end())
                    ++unknownTiles;
            }
            line.m_usMapLineId = ref.roadMapLineId;
            line.m_ucForwardSegmentSeq = ref.referenceMode.forwardSegmentSeq ? 1 : 0;
            line.m_iMapLineLength = ref.mapLineLength;
            pRecord->InsertMapLine(static_cast<unsigned short>(k), line);
        }
        m_stMapLineRefs.Insert(key, std::move(pRecord));
    }
    LogSkipped(unknownTiles, iTile,
               "map-line references name an external tile index outside the external tile-id list (kept under tile 0)");
    return 0;
}

int NDSRoutingGeoTile::ParseAdasLayer()
{
    if (!m_pRawAdasLayer)
        return -1;
    const int iTile = GetKey();
    std::size_t wrongKinds = 0;
    WalkLayer(*m_pRawAdasLayer, iTile, false, true, true, "ADAS", [&](const LayerEntry& entry) {
        if (entry.pValues->empty())
            return;
        const AttributeValue& value = entry.pValues->front();
        bool bMade = false;
        switch (entry.iCode)
        {
            case CURVATURE:
                bMade = AppendProfile<NDSCurvature>(value.curvaturePointList(), NDSParser::ParseCurvature,
                                                    m_stCurvatures, entry.key);
                break;
            case SLOPE_ARRAY:
                bMade = AppendProfile<NDSSlope>(value.slopeArray(), NDSParser::ParseSlope, m_stSlopes, entry.key);
                break;
            case LANE_WIDTH_ARRAY:
                bMade = AppendProfile<NDSLaneWidth>(value.laneWidthArray(), NDSParser::ParseLaneWidth, m_stLaneWidths,
                                                    entry.key);
                break;
            default:
                return;
        }
        if (!bMade)
            ++wrongKinds;
    });
    LogSkipped(wrongKinds, iTile, "ADAS entries whose value is not of their type code's kind");
    return 0;
}

int NDSRoutingGeoTile::ParseGuidanceLayer()
{
    if (!m_pRawGuideLayer)
        return -1;
    const int iTile = GetKey();
    std::size_t wrongKinds = 0;

    // First pass: one guidance record per feature; the last value wins.
    WalkLayer(*m_pRawGuideLayer, iTile, false, true, false, "guidance", [&](const LayerEntry& entry) {
        const bool bSpeed = entry.iCode == SPEED_LIMIT_CODE;
        const bool bMinimum = entry.iCode == MINIMUM_SPEED_CODE;
        const bool bLanes = entry.iCode == NUM_LANES_CODE && entry.nCodes == 1;
        if (!bSpeed && !bMinimum && !bLanes)
            return;
        NDSGuideAttr* pRecord = RecordOf(m_stGuideAttrs, entry.key);
        for (const AttributeValue& value : *entry.pValues)
        {
            if (bSpeed && value.speedLimit() != nullptr)
                pRecord->SetSpeedLimit(*value.speedLimit());
            else if (bMinimum && value.minimumSpeed() != nullptr)
                pRecord->SetMinimumSpeed(*value.minimumSpeed());
            else if (bLanes && value.numLanes() != nullptr)
            {
                pRecord->SetNumLanes(value.numLanes()->normalLanes);
                pRecord->SetLanesRight(value.numLanes()->exitLanesRight);
                pRecord->SetLanesLeft(value.numLanes()->exitLanesLeft);
            }
            else
                ++wrongKinds;
        }
    });

    // Second pass: ranges, lane markings and shoulder lanes, which need the
    // first two values of an entry.
    std::size_t shortEntries = 0;
    WalkLayer(*m_pRawGuideLayer, iTile, true, false, true, "guidance", [&](const LayerEntry& entry) {
        const bool bRanges = entry.iCode == NUM_LANES_CODE && entry.nCodes == 2;
        const bool bMarking = entry.iCode == LANE_MARKING;
        const bool bShoulder = entry.iCode == SHOULDER_LANE_TYPE_CODE;
        if (!bRanges && !bMarking && !bShoulder)
            return;
        if (entry.pValues->size() < 2)
        {
            ++shortEntries;
            return;
        }
        const AttributeValue& first = (*entry.pValues)[0];
        const AttributeValue& second = (*entry.pValues)[1];
        if (bRanges)
        {
            const attrdefs::NumLanes* pLanes = first.numLanes();
            const nds::common::ValidityRange* pRange = second.validityRange();
            LINK_NUM_LANES_RANGE range;
            if (pLanes == nullptr || pRange == nullptr ||
                !NDSParser::GetVertexNumber(pRange->startPosition, range.m_usStartVertex) ||
                !NDSParser::GetVertexNumber(pRange->endPosition, range.m_usEndVertex))
            {
                ++wrongKinds;
                return;
            }
            range.m_ucNormalLanes = pLanes->normalLanes;
            range.m_ucExitLanesRight = pLanes->exitLanesRight;
            range.m_ucExitLanesLeft = pLanes->exitLanesLeft;
            RecordOf(m_stGuideAttrFts, entry.key)->GetLinkNumLanesRange().push_back(range);
            return;
        }
        const attrdefs::LaneMask* pMask = second.laneMask();
        if (bMarking)
        {
            const attrdefs::LaneMarking* pArrows = first.laneMarking();
            if (pArrows == nullptr || pMask == nullptr)
            {
                ++wrongKinds;
                return;
            }
            struct LANE_MARKING marking;
            marking.m_ucDirection = entry.ucDirection;
            marking.m_vecArrows = {pArrows->isUTurn,     pArrows->isRightOne, pArrows->isRightTwo,
                                   pArrows->isRightThree, pArrows->isAhead,    pArrows->isLeftThree,
                                   pArrows->isLeftTwo,   pArrows->isLeftOne};
            const std::bitset<16> lanes = LaneFlags(*pMask);
            for (std::size_t i = 0; i < lanes.size(); ++i)
                marking.m_vecLanes.push_back(lanes[i]);
            RecordOf(m_stGuideAttrFts, entry.key)->GetLaneMarking().push_back(marking);
            return;
        }
        const attrdefs::ShoulderLaneType* pType = first.shoulderLaneType();
        if (pType == nullptr || pMask == nullptr)
        {
            ++wrongKinds;
            return;
        }
        NDSGuideAttrFts::ShoulderLaneMap& shoulders = RecordOf(m_stGuideAttrFts, entry.key)->GetShoulderLaneType();
        shoulders.clear();
        shoulders[*pType] = LaneFlags(*pMask);
    });
    LogSkipped(shortEntries, iTile, "guidance entries with fewer than the two values their type code needs");
    LogSkipped(wrongKinds, iTile, "guidance values not of their type code's kind");
    return 0;
}

NDSLink* NDSRoutingGeoTile::FindLink(const LinkKey& key) const
{
    return m_pTile == nullptr ? nullptr : m_pTile->FindLink(key);
}

const std::map<unsigned short, int>& NDSRoutingGeoTile::GetExternalTiles() const
{
    static const std::map<unsigned short, int> s_empty;
    return m_pTile == nullptr ? s_empty : m_pTile->GetExternalTiles();
}

int NDSRoutingGeoTile::InsertLinkToMapLine(std::unique_ptr<NDSLinktoMapLineRef> pRef)
{
    if (!pRef)
        return -1;
    const LinkKey key = pRef->GetKey();
    return m_stMapLineRefs.Insert(key, std::move(pRef)) == nullptr ? -1 : 0;
}
