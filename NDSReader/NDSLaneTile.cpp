#include "NDSReader/NDSLaneTile.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "Common/log/CMLog.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSSlope.h"

namespace {

namespace attrmaps = nds::common::flexattr::attrmaps;
using KitCode = nds::common::flexattr::attrdefs::AttributeTypeCode;

log4cplus::Logger Logger()
{
    return GetSubLogger("NDSReader");
}

// Positions in the external tile list become 16-bit indexes; entries beyond
// are not addressable.
constexpr std::size_t MAX_LIST_POSITIONS = std::numeric_limits<unsigned short>::max() + std::size_t(1);

// The count the record gives, bounded by the entries it holds; a mismatch is
// logged ("<szWhat> gives <count> <szUnit> but holds <entries>").
std::size_t Bounded(std::size_t count, std::size_t entries, int iTile, const std::string& strWhat, const char* szUnit)
{
    if (count != entries)
        LOG4CPLUS_WARN_FMT(Logger(), "lane tile %d: %s gives %zu %s but holds %zu; %zu read", iTile, strWhat.c_str(),
                           count, szUnit, entries, count < entries ? count : entries);
    return count < entries ? count : entries;
}

void LogWrongKind(int iTile, std::size_t map, std::size_t entry, std::size_t value, const char* szCode)
{
    LOG4CPLUS_WARN_FMT(Logger(), "lane tile %d: value %zu of entry %zu of attribute map %zu is no %s value; skipped",
                       iTile, value, entry, map, szCode);
}

// The feature an entry names, by the map's reference type: its link or
// road geo line id (the other one 0xFFFF) and its direction (1 for the
// undirected types). Types without such an id leave both 0xFFFF. False when
// the entry holds another kind of reference than its map says.
bool FeatureOf(const attrmaps::FeatureReference& feature, attrmaps::ReferenceType eType, unsigned short& usLink,
               unsigned short& usGeoLine, bool& bPositive)
{
    switch (eType)
    {
    case attrmaps::ReferenceType::ROUTING_LINK_DIRECTED:
        if (const nds::common::InternalLinkReference* pRef = feature.directedLinkRef())
        {
            usLink = pRef->linkId;
            bPositive = pRef->positiveLinkDirection;
            return true;
        }
        return false;
    case attrmaps::ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS:
        if (const std::uint16_t* pId = feature.linkId())
        {
            usLink = *pId;
            return true;
        }
        return false;
    case attrmaps::ReferenceType::ROUTING_ROAD_GEO_LINE_DIRECTED:
        if (const nds::common::InternalDirectedRoadGeoLineReference* pRef = feature.directedRoadGeoLineRef())
        {
            usGeoLine = pRef->roadGeoLineId;
            bPositive = pRef->positiveLinkDirection;
            return true;
        }
        return false;
    case attrmaps::ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS:
        if (const std::uint16_t* pId = feature.roadGeoLineId())
        {
            usGeoLine = *pId;
            return true;
        }
        return false;
    default:
        // Simple intersections, BMD and tile-wide features: no id is taken.
        return true;
    }
}

// The records one value list has made so far; a validity range or a lane
// range mask applies to them.
struct ValueListSlots
{
    NDSLaneGroup* pLaneGroup = nullptr;
    NDSCurvature* pCurvature = nullptr;
    NDSSlope* pSlope = nullptr;
    NDSLaneMarking* pLaneMarking = nullptr;
    NDSIsRaceTrack* pRaceTrack = nullptr;
};

// Attaches the mask to the first record the list has made, in the order
// curvature, slope, lane marking, race track; without one the mask is
// released. True when attached.
bool AttachMask(const ValueListSlots& slots, std::unique_ptr<NDSLaneRangeMask> pMask)
{
    if (slots.pCurvature != nullptr)
        slots.pCurvature->SetLaneRangeMask(std::move(pMask));
    else if (slots.pSlope != nullptr)
        slots.pSlope->SetLaneRangeMask(std::move(pMask));
    else if (slots.pLaneMarking != nullptr)
        slots.pLaneMarking->SetLaneRangeMask(std::move(pMask));
    else if (slots.pRaceTrack != nullptr)
        slots.pRaceTrack->SetLaneRangeMask(std::move(pMask));
    else
        return false;
    return true;
}

}  // namespace

NDSLaneTile::NDSLaneTile(NDSTileImpl* pTile) : NDSBuildingBlock(pTile) {}

NDSLaneTile::~NDSLaneTile()
{
    Free();
}

int NDSLaneTile::Free(bool bKeepCurvatureSlope)
{
    m_mapExternalTiles.clear();
    m_stLaneGroups.Free();
    m_stLaneBoundaryGroups.Free();
    m_vecUnfiledBoundaryGroups.clear();
    m_stFeatureReferences.Free();
    // The lists go; the records in them stay until the lane tile goes.
    if (!bKeepCurvatureSlope)
    {
        m_stCurvatures.ClearLists();
        m_stSlopes.ClearLists();
    }
    m_stLaneMarkings.ClearLists();
    m_stDummyLaneLinks.ClearLists();
    m_pRawTile.reset();
    return 0;
}

int NDSLaneTile::SetRawData4LaneTile(nds::lane::main::LaneTile tile)
{
    m_pRawTile.reset(new nds::lane::main::LaneTile(std::move(tile)));
    return 0;
}

bool NDSLaneTile::IsLoadLaneTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawTile.get(), app, MAP_CONTENT_LANE);
}

int NDSLaneTile::Parse(MAP_APPLICATION /*app*/)
{
    if (!m_pRawTile)
        return -1;
    if (m_pRawTile->hasExternalTileIdList())
        ParseExternalTileIdList(*m_pRawTile);
    if (m_pRawTile->hasAttributeMaps())
        ParseAttributeMaps(*m_pRawTile);
    return 0;
}

int NDSLaneTile::ParseExternalTileIdList(const nds::lane::main::LaneTile& tile)
{
    if (!m_mapExternalTiles.empty())
        return -2;
    if (!tile.externalTileIdList)
        return 0;
    const std::vector<std::int32_t>& ids = tile.externalTileIdList->tileId;
    std::size_t n = ids.size();
    if (n > MAX_LIST_POSITIONS)
    {
        LOG4CPLUS_WARN_FMT(Logger(), "lane tile %d: the external tile list holds %zu entries; only the first %zu have "
                           "indexes", GetKey(), n, MAX_LIST_POSITIONS);
        n = MAX_LIST_POSITIONS;
    }
    for (std::size_t i = 0; i < n; ++i)
        m_mapExternalTiles.insert(std::make_pair(static_cast<unsigned short>(i), ids[i]));
    return 0;
}

bool NDSLaneTile::FindExternalTileId(unsigned short usIndex, int& iTileId) const
{
    const std::map<unsigned short, int>::const_iterator it = m_mapExternalTiles.find(usIndex);
    if (it == m_mapExternalTiles.end())
        return false;
    iTileId = it->second;
    return true;
}

bool NDSLaneTile::InsertLaneBoundaryGroup(std::unique_ptr<NDSLaneBoundaryGroup> pGroup)
{
    if (!pGroup)
        return false;
    const NDS_LANE_LINK_KEY key = pGroup->GetKey();
    if (m_stLaneBoundaryGroups.Find(key) != nullptr)
    {
        m_vecUnfiledBoundaryGroups.push_back(std::move(pGroup));
        return false;
    }
    return m_stLaneBoundaryGroups.Insert(key, std::move(pGroup)) != nullptr;
}

int NDSLaneTile::ParseAttributeMaps(const nds::lane::main::LaneTile& tile)
{
    if (!tile.attributeMaps)
        return 0;
    NDSParser* pParser = GetSingleton4NDSParser();
    const attrmaps::AttributeMapList& list = *tile.attributeMaps;
    const int iTile = GetKey();
    const std::size_t maps =
        Bounded(list.numMaps, list.attrTypeRef.size() < list.attrMap.size() ? list.attrTypeRef.size()
                                                                            : list.attrMap.size(),
                iTile, "the attribute map list", "maps");
    for (std::size_t i = 0; i < maps; ++i)
    {
        const attrmaps::AttributeTypeRef& typeRef = list.attrTypeRef[i];
        const attrmaps::AttributeMap& map = list.attrMap[i];
        const std::vector<attrmaps::AttrValues4OneFeature>* pEntries = map.values4OneFeature();
        if (pEntries == nullptr)
            continue;  // values to many or to all features: not read
        const std::string strMap = "attribute map " + std::to_string(i);
        const std::size_t codes =
            Bounded(typeRef.numAttrCodes, typeRef.attributeTypeCodes.size(), iTile, strMap, "type codes");
        const std::size_t entries = Bounded(map.numEntries, pEntries->size(), iTile, strMap, "entries");
        for (std::size_t j = 0; j < entries; ++j)
        {
            const attrmaps::AttrValues4OneFeature& entry = (*pEntries)[j];
            unsigned short usLink = 0xFFFF;
            unsigned short usGeoLine = 0xFFFF;
            bool bPositive = true;
            if (!FeatureOf(entry.feature, typeRef.referenceType, usLink, usGeoLine, bPositive))
                LOG4CPLUS_WARN_FMT(Logger(),
                                   "lane tile %d: entry %zu of attribute map %zu holds another kind of feature than "
                                   "its map's reference type %u; no feature id taken",
                                   iTile, j, i, static_cast<unsigned int>(typeRef.referenceType));
            const AdasAttrKey key(iTile, usLink, usGeoLine);

            ValueListSlots slots;
            const std::vector<attrmaps::AttributeValue>& values = entry.attrValList.values;
            if (values.size() > codes)
                LOG4CPLUS_WARN_FMT(Logger(),
                                   "lane tile %d: entry %zu of attribute map %zu holds %zu values for %zu type codes; "
                                   "the values without a code are skipped",
                                   iTile, j, i, values.size(), codes);
            const std::size_t n = values.size() < codes ? values.size() : codes;
            for (std::size_t k = 0; k < n; ++k)
            {
                const attrmaps::AttributeValue& value = values[k];
                switch (typeRef.attributeTypeCodes[k])
                {
                case KitCode::LANE_GROUP:
                {
                    const nds::lane::attrdefs::LaneGroup* pIn = value.laneGroup();
                    if (pIn == nullptr)
                    {
                        LogWrongKind(iTile, i, j, k, "LANE_GROUP");
                        break;
                    }
                    std::unique_ptr<NDSLaneGroup> pGroup(new NDSLaneGroup());
                    pParser->ParseLaneGroup(*pIn, *pGroup, *this);
                    pGroup->SetLinkReference(key);
                    pGroup->SetPositiveLinkDirection(bPositive);
                    const unsigned short usGroup = pGroup->GetKey();
                    // A group whose id the tile holds already is refused (and
                    // deleted) by the store; the rest of the list then has no
                    // group to go to.
                    slots.pLaneGroup = m_stLaneGroups.Insert(usGroup, std::move(pGroup));
                    if (slots.pLaneGroup == nullptr)
                        LOG4CPLUS_WARN_FMT(Logger(), "lane tile %d: lane group %u is given twice; the first stays",
                                           iTile, static_cast<unsigned int>(usGroup));
                    break;
                }
                case KitCode::VALIDITY_RANGE:
                    if (slots.pLaneGroup == nullptr)
                        break;
                    if (const nds::common::ValidityRange* pIn = value.validityRange())
                        pParser->ParseValidityRange(*pIn, slots.pLaneGroup->GetValidityRange());
                    else
                        LogWrongKind(iTile, i, j, k, "VALIDITY_RANGE");
                    break;
                case KitCode::CURVATURE:
                    if (const auto* pIn = value.curvaturePointList())
                    {
                        slots.pCurvature = m_stCurvatures.Append(key, std::make_unique<NDSCurvature>());
                        pParser->ParseCurvature(*pIn, *slots.pCurvature);
                    }
                    else
                    {
                        LogWrongKind(iTile, i, j, k, "CURVATURE");
                    }
                    break;
                case KitCode::SLOPE_ARRAY:
                    if (const auto* pIn = value.slopeArray())
                    {
                        slots.pSlope = m_stSlopes.Append(key, std::make_unique<NDSSlope>());
                        pParser->ParseSlope(*pIn, *slots.pSlope);
                    }
                    else
                    {
                        LogWrongKind(iTile, i, j, k, "SLOPE_ARRAY");
                    }
                    break;
                case KitCode::LANE_MARKING:
                    if (const auto* pIn = value.laneMarking())
                    {
                        slots.pLaneMarking = m_stLaneMarkings.Append(key, std::make_unique<NDSLaneMarking>());
                        pParser->ParseLaneMarking(*pIn, *slots.pLaneMarking);
                    }
                    else
                    {
                        LogWrongKind(iTile, i, j, k, "LANE_MARKING");
                    }
                    break;
                case KitCode::IS_RACE_TRACK:
                    // The flag carries no value of its own.
                    slots.pRaceTrack = m_stDummyLaneLinks.Append(key, std::make_unique<NDSIsRaceTrack>());
                    break;
                case KitCode::LANE_RANGE_MASK:
                    if (const auto* pIn = value.laneRangeMask())
                    {
                        std::unique_ptr<NDSLaneRangeMask> pMask(new NDSLaneRangeMask());
                        pParser->ParseLaneRangeMask(*pIn, *pMask);
                        AttachMask(slots, std::move(pMask));
                    }
                    else
                    {
                        LogWrongKind(iTile, i, j, k, "LANE_RANGE_MASK");
                    }
                    break;
                case KitCode::LANE_GROUP_FEATURE_REFERENCE:
                    if (const auto* pIn = value.featureReference())
                    {
                        NDSLaneGroupFeatureReference* pRecord = m_stFeatureReferences.Find(key);
                        if (pRecord == nullptr)
                            pRecord = m_stFeatureReferences.Insert(
                                key, std::make_unique<NDSLaneGroupFeatureReference>());
                        struct LANE_GROUP_FEATURE_REFERENCE ref;
                        pParser->ParseLaneGroupFeatureReference(*pIn, ref, *this);
                        pRecord->AppendFeatureReference(ref);
                    }
                    else
                    {
                        LogWrongKind(iTile, i, j, k, "LANE_GROUP_FEATURE_REFERENCE");
                    }
                    break;
                default:
                    // PHYSICAL_WIDTH_METRIC and codes the lane block does not use.
                    break;
                }
            }
        }
    }
    return 0;
}
