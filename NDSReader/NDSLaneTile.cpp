/*
 * Turns the raw lane tile of one map tile into keyed stores for the map model. SetRawData4LaneTile
 * has to come before Parse, which fills the external tile list and then walks the attribute maps.
 * The walk hands each entry to one lambda that goes through values and type codes in step, so a
 * later value, such as a mask, can apply to a record made earlier in the same entry. Free empties
 * the stores and drops the raw tile, while curvature, slope, lane marking and race track records
 * live on until destruction.
 */
#include "NDSReader/NDSLaneTile.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "Common/log/CMLog.h"
#include "NDSReader/NDSAttributeMapWalk.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSReadHelpers.h"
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

// value is the zero-based position in the entry's value list. Logging is all that happens here:
// the callers leave the value out and go on with the next one.
void LogWrongKind(int iTile, std::size_t map, std::size_t entry, std::size_t value, const char* szCode)
{
    NDS_REPAIR_WARN_FMT(Logger(), "lane tile %d: value %zu of entry %zu of attribute map %zu is no %s value; skipped",
                        iTile, value, entry, map, szCode);
}

// The walk of the lane tile's attribute maps: links and road geo lines,
// directed or not. Every count mismatch and every entry whose feature is not
// of its map's reference type is logged; such an entry is still read, with
// no feature id.
class LaneMapWalk : public NDSAttributeMapWalk
{
public:
    // The tile's name for the log is built once, since all three count callbacks pass it on.
    explicit LaneMapWalk(int iTile)
        : NDSAttributeMapWalk(LINK_AND_GEO_LINE_REFERENCES, false, false),
          m_iTile(iTile), m_strWhere("lane tile " + std::to_string(iTile))
    {
    }

protected:
    void MapCountMismatch(std::size_t given, std::size_t types, std::size_t maps) override
    {
        // This callback gets the sizes of two lists rather than one held count, so it first
        // reduces them to one number and stays silent when that equals the given count.
        const std::size_t held = BoundedCount(types, maps);
        if (given != held)
            LogCountMismatch(given, held, m_strWhere, "the attribute map list", "maps");
    }
    void CodeCountMismatch(std::size_t map, std::size_t given, std::size_t held) override
    {
        LogCountMismatch(given, held, m_strWhere, "attribute map " + std::to_string(map), "type codes");
    }
    void EntryCountMismatch(std::size_t map, std::size_t given, std::size_t held) override
    {
        LogCountMismatch(given, held, m_strWhere, "attribute map " + std::to_string(map), "entries");
    }
    void ForeignFeature(std::size_t map, std::size_t entry, attrmaps::ReferenceType type) override
    {
        NDS_REPAIR_WARN_FMT(Logger(),
                            "lane tile %d: entry %zu of attribute map %zu holds another kind of feature than "
                            "its map's reference type %u; no feature id taken",
                            m_iTile, entry, map, static_cast<unsigned int>(type));
    }

private:
    int m_iTile;
    std::string m_strWhere;
};

// The records one value list has made so far; a validity range or a lane
// range mask applies to them.
struct ValueListSlots
{
    // The slots only borrow; the tile's stores own the records. A second value of the same kind
    // replaces the pointer, so with two curvatures ahead of a mask the mask goes to the second.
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
    // One mask goes to one record: after a curvature and a slope, the curvature alone gets it.
    // pMask is moved only in the branch taken, so in the last branch the parameter still owns the
    // mask and deletes it.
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

// Clearing the raw tile is what lets IsLoadLaneTile ask for the tile again. Pointers to lane
// groups and boundary groups handed out earlier are dead after this call.
int NDSLaneTile::Free(bool bKeepCurvatureSlope)
{
    // Has to be emptied for a later Parse, because ParseExternalTileIdList refuses to fill a map
    // that already has entries.
    m_mapExternalTiles.clear();
    // Lane groups go before the boundary groups they may point at, including the ones kept aside,
    // so no group outlives what it refers to.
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
    // The new tile is built before reset deletes the old one, so an exception while building
    // leaves the old one held.
    m_pRawTile.reset(new nds::lane::main::LaneTile(std::move(tile)));
    return 0;
}

bool NDSLaneTile::IsLoadLaneTile(MAP_APPLICATION app) const
{
    // What counts as loaded is the raw tile, not the filled stores.
    return IsLoad(m_pRawTile.get(), app, MAP_CONTENT_LANE);
}

// Neither the raw tile nor the stores are cleared here, so run it once between two calls of Free:
// a second run would append the curvature, slope, lane marking and race track records again.
int NDSLaneTile::Parse(MAP_APPLICATION /*app*/)
{
    if (!m_pRawTile)
        return -1;
    // The list comes first because the lane group and feature reference converters are given this
    // tile and may look indexes up in it. The results of both steps are not passed on, so a -2
    // from here still ends in 0.
    if (m_pRawTile->hasExternalTileIdList())
        ParseExternalTileIdList(*m_pRawTile);
    if (m_pRawTile->hasAttributeMaps())
        ParseAttributeMaps(*m_pRawTile);
    return 0;
}

int NDSLaneTile::ParseExternalTileIdList(const nds::lane::main::LaneTile& tile)
{
    // insert keeps the id already stored at a position, so filling a map twice would mix two
    // lists.
    if (!m_mapExternalTiles.empty())
        return -2;
    // Parse has asked hasExternalTileIdList before, but a direct caller may not have.
    if (!tile.externalTileIdList)
        return 0;
    const std::vector<std::int32_t>& ids = tile.externalTileIdList->tileId;
    std::size_t n = ids.size();
    if (n > MAX_LIST_POSITIONS)
    {
        NDS_REPAIR_WARN_FMT(Logger(), "lane tile %d: the external tile list holds %zu entries; only the first %zu have "
                             "indexes", GetKey(), n, MAX_LIST_POSITIONS);
        // A list of 70000 entries is cut to 65536, positions 0 to 65535. Without the cut, position
        // 65536 would wrap to index 0 in the cast below.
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
    // Read before the group is moved away, since pGroup is null afterwards.
    const NDS_LANE_LINK_KEY key = pGroup->GetKey();
    // The key is looked up first because Insert takes ownership and a refused group would be
    // deleted, leaving lane groups that point at it with a dead pointer.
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
    const int iTile = GetKey();
    // The lambda captures locals by reference, so it must not be kept beyond this call.
    LaneMapWalk(iTile).Walk(*tile.attributeMaps, [&](const NDSAttributeMapEntry& entry) {
        const std::size_t i = entry.m_map;
        const std::size_t j = entry.m_entry;
        const std::size_t codes = entry.m_codes;
        // One key serves the whole entry: the attribute records and feature references made below
        // are all filed under it.
        const AdasAttrKey key = AdasKeyOf(iTile, entry.m_feature);
        const bool bPositive = entry.m_feature.m_bPositive;

        // Fresh for each entry, so a range or mask can't reach a record of another entry.
        ValueListSlots slots;
        const std::vector<attrmaps::AttributeValue>& values = entry.m_values;
        if (values.size() > codes)
            NDS_REPAIR_WARN_FMT(Logger(),
                                "lane tile %d: entry %zu of attribute map %zu holds %zu values for %zu type codes; "
                                "the values without a code are skipped",
                                iTile, j, i, values.size(), codes);
        // Value k of the code szCode into a new record of the slot's type,
        // appended under the entry's key and filled by parse; a value of
        // another kind leaves the slot and is logged.
        const auto fill = [&](auto*& pSlot, const auto* pIn, DMAttributeLists<AdasAttrKey>& store, const auto& parse,
                              std::size_t k, const char* szCode) {
            // The slot keeps what it had, so a later mask may still go to a record of an earlier
            // value.
            if (pIn == nullptr)
            {
                LogWrongKind(iTile, i, j, k, szCode);
                return;
            }
            // Dereferencing the slot gives a reference type, such as NDSCurvature&, which is
            // stripped to get the type to create. The store owns the record before parsing starts,
            // so it isn't lost if the parser throws.
            pSlot = store.Append(key, std::make_unique<std::remove_reference_t<decltype(*pSlot)>>());
            parse(*pIn, *pSlot);
        };
        // With 5 values and 3 codes n is 3; with 2 values and 3 codes it is 2 and nothing is
        // logged here.
        const std::size_t n = values.size() < codes ? values.size() : codes;
        for (std::size_t k = 0; k < n; ++k)
        {
            const attrmaps::AttributeValue& value = values[k];
            switch (entry.m_type.attributeTypeCodes[k])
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
                // The parser gets this tile so that it can file boundary groups and look up
                // external tile ids. Whatever it files stays, even if the group itself is refused
                // below.
                pParser->ParseLaneGroup(*pIn, *pGroup, *this);
                pGroup->SetLinkReference(key);
                pGroup->SetPositiveLinkDirection(bPositive);
                // Taken after parsing and before the move, as the log line below needs it once
                // pGroup is empty.
                const unsigned short usGroup = pGroup->GetKey();
                // A group whose id the tile holds already is refused (and
                // deleted) by the store; the rest of the list then has no
                // group to go to.
                slots.pLaneGroup = m_stLaneGroups.Insert(usGroup, std::move(pGroup));
                if (slots.pLaneGroup == nullptr)
                    NDS_REPAIR_WARN_FMT(Logger(), "lane tile %d: lane group %u is given twice; the first stays",
                                        iTile, static_cast<unsigned int>(usGroup));
                break;
            }
            case KitCode::VALIDITY_RANGE:
                // A range counts only after a lane group of the same entry; without one it is
                // passed over with no log line.
                if (slots.pLaneGroup == nullptr)
                    break;
                if (const nds::common::ValidityRange* pIn = value.validityRange())
                    pParser->ParseValidityRange(*pIn, slots.pLaneGroup->GetValidityRange());
                else
                    LogWrongKind(iTile, i, j, k, "VALIDITY_RANGE");
                break;
            case KitCode::CURVATURE:
                fill(slots.pCurvature, value.curvaturePointList(), m_stCurvatures, NDSParser::ParseCurvature, k,
                     "CURVATURE");
                break;
            case KitCode::SLOPE_ARRAY:
                fill(slots.pSlope, value.slopeArray(), m_stSlopes, NDSParser::ParseSlope, k, "SLOPE_ARRAY");
                break;
            case KitCode::LANE_MARKING:
                // ParseLaneMarking needs a parser object, hence the lambda; ParseCurvature and
                // ParseSlope are static and are passed by name.
                fill(slots.pLaneMarking, value.laneMarking(), m_stLaneMarkings,
                     [pParser](const auto& in, NDSLaneMarking& out) { pParser->ParseLaneMarking(in, out); }, k,
                     "LANE_MARKING");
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
                    // Only records made before this value can take the mask, and a lane group
                    // alone does not. The result is ignored, so an unattached mask is dropped
                    // silently.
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
                    // Unlike the attribute lists there is one record per key: the first reference
                    // creates it and later ones under the same key, even from other entries, are
                    // appended to it.
                    NDSLaneGroupFeatureReference* pRecord = m_stFeatureReferences.Find(key);
                    if (pRecord == nullptr)
                        pRecord =
                            m_stFeatureReferences.Insert(key, std::make_unique<NDSLaneGroupFeatureReference>());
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
    });
    return 0;
}
