#pragma once

// The one walk over the attribute maps of a tile, shared by the readers of
// routing rules, ADAS and guidance attributes, lane attributes and
// landmarks: each says which reference types it takes ids from, what it
// skips and what it logs, and reads the entries it is given. Internal to
// the map reader.

#include <cstddef>
#include <functional>
#include <vector>

#include "NDSReader/AdasAttrKey.h"
#include "NDSReader/kit/nds/AttributeMap.h"

// The feature an attribute-map entry names; an id the reference does not
// give is 0xFFFF.
struct NDSFeatureKey
{
    unsigned short m_usLinkId = 0xFFFF;
    unsigned short m_usRoadGeoLineId = 0xFFFF;
    unsigned short m_usIntersectionId = 0xFFFF;
    // False only for a directed reference in negative direction.
    bool m_bPositive = true;
};

// The attribute-record key of a feature of tile iTile.
inline AdasAttrKey AdasKeyOf(int iTile, const NDSFeatureKey& feature)
{
    return AdasAttrKey(iTile, feature.m_usLinkId, feature.m_usRoadGeoLineId);
}

// A set of reference types, one bit per type.
using NDSReferenceTypes = unsigned int;

// The bit of eType; none for a value outside the set's width.
constexpr NDSReferenceTypes ReferenceTypeBit(nds::common::flexattr::attrmaps::ReferenceType eType)
{
    return static_cast<unsigned int>(eType) < 32 ? 1u << static_cast<unsigned int>(eType) : 0u;
}

// Routing links and road geo lines, directed or not.
constexpr NDSReferenceTypes LINK_AND_GEO_LINE_REFERENCES =
    ReferenceTypeBit(nds::common::flexattr::attrmaps::ReferenceType::ROUTING_LINK_DIRECTED) |
    ReferenceTypeBit(nds::common::flexattr::attrmaps::ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS) |
    ReferenceTypeBit(nds::common::flexattr::attrmaps::ReferenceType::ROUTING_ROAD_GEO_LINE_DIRECTED) |
    ReferenceTypeBit(nds::common::flexattr::attrmaps::ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS);

// The key of the feature an entry names, read as its map's reference type
// eType says when eType is in taken; a type outside taken gives the empty
// key. False when the entry holds another kind of reference than eType
// (the key is then empty).
bool ReadFeatureKey(nds::common::flexattr::attrmaps::ReferenceType eType,
                    const nds::common::flexattr::attrmaps::FeatureReference& feature, NDSReferenceTypes taken,
                    NDSFeatureKey& key);

// One entry of a map of values to one feature, as a reader gets it.
struct NDSAttributeMapEntry
{
    std::size_t m_map;    // position of the map in the list
    std::size_t m_entry;  // position of the entry in the map
    const nds::common::flexattr::attrmaps::AttributeTypeRef& m_type;
    // The type codes to read: the count the map gives, bounded by the codes
    // it holds (0 only where the walk keeps maps without a code).
    std::size_t m_codes;
    NDSFeatureKey m_feature;
    // False when the reference is not of the map's type (only where the walk
    // keeps such entries); m_feature is then empty.
    bool m_bFeatureRead;
    const std::vector<nds::common::flexattr::attrmaps::AttributeValue>& m_values;

    // The map's first type code (the map has one).
    unsigned short FirstCode() const { return static_cast<unsigned short>(m_type.attributeTypeCodes.front()); }
};

// How a reader walks the attribute maps. The hooks report what the walk
// meets in a damaged list; by default they say nothing.
class NDSAttributeMapWalk
{
public:
    // taken: the reference types whose ids are read. bSkipUncodedMaps: maps
    // without a type code are skipped (else their entries come with no code).
    // bSkipForeignFeatures: entries whose reference is not of their map's
    // type are skipped (else they come with an empty key).
    NDSAttributeMapWalk(NDSReferenceTypes taken, bool bSkipUncodedMaps, bool bSkipForeignFeatures);
    virtual ~NDSAttributeMapWalk() = default;

    // Calls read(entry) for every entry of every map of values to one
    // feature, in map and entry order; maps of values to many or to all
    // features are not read. Every count is bounded by the list it counts.
    void Walk(const nds::common::flexattr::attrmaps::AttributeMapList& list,
              const std::function<void(const NDSAttributeMapEntry&)>& read);

protected:
    // Whether the maps whose first type code is usCode are read; asked
    // before their entries are counted. By default every map.
    virtual bool Wants(unsigned short usCode) const;

    // The list gives `given` maps but holds `types` type references and
    // `maps` maps (called when the three are not all equal; min(given,
    // types, maps) are read).
    virtual void MapCountMismatch(std::size_t given, std::size_t types, std::size_t maps);
    // Map `map` gives `given` type codes but holds `held`.
    virtual void CodeCountMismatch(std::size_t map, std::size_t given, std::size_t held);
    // Map `map` has no type code and is skipped.
    virtual void UncodedMapSkipped(std::size_t map);
    // Map `map` gives `given` entries but holds `held`.
    virtual void EntryCountMismatch(std::size_t map, std::size_t given, std::size_t held);
    // Entry `entry` of map `map` holds another kind of reference than type.
    virtual void ForeignFeature(std::size_t map, std::size_t entry,
                                nds::common::flexattr::attrmaps::ReferenceType type);
    // The entries of map `map` are walked; `foreign` of them held another
    // kind of reference than the map's type.
    virtual void MapDone(std::size_t map, const nds::common::flexattr::attrmaps::AttributeTypeRef& type,
                         std::size_t foreign);

private:
    NDSReferenceTypes m_taken;
    bool m_bSkipUncodedMaps;
    bool m_bSkipForeignFeatures;
};
