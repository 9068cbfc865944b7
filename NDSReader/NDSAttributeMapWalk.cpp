/*
 * Turns a tile's attribute-map list into one call per feature entry, checking the stored counts
 * against the vectors they describe. Walk filters in stages: whole maps by shape, code presence
 * and first code, then single entries by whether their reference fits the map's type.
 * ReadFeatureKey makes that last decision and fills the key handed to the reader. Subclasses steer
 * and observe the walk through the virtual hooks, and no state is carried from one Walk to the
 * next.
 */
#include "NDSReader/NDSAttributeMapWalk.h"

#include "NDSReader/NDSReadHelpers.h"

namespace attrmaps = nds::common::flexattr::attrmaps;
using attrmaps::ReferenceType;

namespace {

// Takes the id the reference holds (null when it holds another kind).
bool Take(const std::uint16_t* pId, unsigned short& usId)
{
    // On null the target is left alone, so the caller's key keeps its 0xFFFF default.
    if (pId != nullptr)
        usId = *pId;
    return pId != nullptr;
}

// Takes the id and the direction of a directed reference (null when the
// reference holds another kind).
template <class Ref>
bool TakeDirected(const Ref* pRef, std::uint16_t Ref::*id, unsigned short& usId, bool& bPositive)
{
    // Id and direction are written together or not at all; a mismatch leaves 0xFFFF and the
    // positive default.
    if (pRef == nullptr)
        return false;
    usId = pRef->*id;
    bPositive = pRef->positiveLinkDirection;
    return true;
}

}  // namespace

bool ReadFeatureKey(ReferenceType eType, const attrmaps::FeatureReference& feature, NDSReferenceTypes taken,
                    NDSFeatureKey& key)
{
    // Resetting first matters because the helpers write nothing on a mismatch; a reused key would
    // otherwise keep the previous entry's ids.
    key = NDSFeatureKey();
    // A type that is not taken counts as read, not as foreign, so its entries still reach the
    // reader, with an empty key.
    if ((taken & ReferenceTypeBit(eType)) == 0)
        return true;
    switch (eType)
    {
    case ReferenceType::ROUTING_SIMPLE_INTERSECTION:
        return Take(feature.intersectionRef(), key.m_usIntersectionId);
    case ReferenceType::ROUTING_LINK_DIRECTED:
        return TakeDirected(feature.directedLinkRef(), &nds::common::InternalLinkReference::linkId, key.m_usLinkId,
                            key.m_bPositive);
    case ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS:
        return Take(feature.linkId(), key.m_usLinkId);
    case ReferenceType::ROUTING_ROAD_GEO_LINE_DIRECTED:
        return TakeDirected(feature.directedRoadGeoLineRef(),
                            &nds::common::InternalDirectedRoadGeoLineReference::roadGeoLineId,
                            key.m_usRoadGeoLineId, key.m_bPositive);
    case ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS:
        return Take(feature.roadGeoLineId(), key.m_usRoadGeoLineId);
    }
    // Reached by a type that is in taken but has no case above; it too gives true and an empty
    // key.
    return true;
}

NDSAttributeMapWalk::NDSAttributeMapWalk(NDSReferenceTypes taken, bool bSkipUncodedMaps, bool bSkipForeignFeatures)
    : m_taken(taken), m_bSkipUncodedMaps(bSkipUncodedMaps), m_bSkipForeignFeatures(bSkipForeignFeatures)
{
}

void NDSAttributeMapWalk::Walk(const attrmaps::AttributeMapList& list,
                               const std::function<void(const NDSAttributeMapEntry&)>& read)
{
    const std::size_t types = list.attrTypeRef.size();
    const std::size_t held = list.attrMap.size();
    if (list.numMaps != types || types != held)
        MapCountMismatch(list.numMaps, types, held);
    // With 5 maps given, 4 type references and 3 maps held, this yields 3, so index i is valid in
    // both vectors below.
    const std::size_t maps = BoundedCount(list.numMaps, BoundedCount(types, held));
    for (std::size_t i = 0; i < maps; ++i)
    {
        const attrmaps::AttributeTypeRef& type = list.attrTypeRef[i];
        // Null means the map holds values in another shape; it is passed over without any hook
        // call, MapDone included.
        const std::vector<attrmaps::AttrValues4OneFeature>* pEntries = list.attrMap[i].values4OneFeature();
        if (pEntries == nullptr)
            continue;
        if (type.numAttrCodes != type.attributeTypeCodes.size())
            CodeCountMismatch(i, type.numAttrCodes, type.attributeTypeCodes.size());
        const std::size_t codes = BoundedCount(type.numAttrCodes, type.attributeTypeCodes.size());
        // The bounded count decides: a map that claims 2 codes but holds none is reported as a
        // mismatch and then handled as uncoded.
        if (codes == 0 && m_bSkipUncodedMaps)
        {
            UncodedMapSkipped(i);
            continue;
        }
        // The codes test guards front(), which is undefined on an empty vector. An uncoded map
        // that is kept is therefore read without asking Wants.
        if (codes > 0 && !Wants(static_cast<unsigned short>(type.attributeTypeCodes.front())))
            continue;
        const std::size_t numEntries = list.attrMap[i].numEntries;
        if (numEntries != pEntries->size())
            EntryCountMismatch(i, numEntries, pEntries->size());
        const std::size_t entries = BoundedCount(numEntries, pEntries->size());
        std::size_t foreign = 0;
        for (std::size_t j = 0; j < entries; ++j)
        {
            const attrmaps::AttrValues4OneFeature& raw = (*pEntries)[j];
            // The entry refers to the type and values inside list, so a reader must not keep it
            // beyond the list's lifetime.
            NDSAttributeMapEntry entry{i, j, type, codes, NDSFeatureKey(), true, raw.attrValList.values};
            entry.m_bFeatureRead = ReadFeatureKey(type.referenceType, raw.feature, m_taken, entry.m_feature);
            if (!entry.m_bFeatureRead)
            {
                // Counted before the skip test, so MapDone gets the same number in both modes.
                ++foreign;
                ForeignFeature(i, j, type.referenceType);
                if (m_bSkipForeignFeatures)
                    continue;
            }
            read(entry);
        }
        MapDone(i, type, foreign);
    }
}

bool NDSAttributeMapWalk::Wants(unsigned short /*usCode*/) const
{
    return true;
}

void NDSAttributeMapWalk::MapCountMismatch(std::size_t /*given*/, std::size_t /*types*/, std::size_t /*maps*/) {}

void NDSAttributeMapWalk::CodeCountMismatch(std::size_t /*map*/, std::size_t /*given*/, std::size_t /*held*/) {}

void NDSAttributeMapWalk::UncodedMapSkipped(std::size_t /*map*/) {}

void NDSAttributeMapWalk::EntryCountMismatch(std::size_t /*map*/, std::size_t /*given*/, std::size_t /*held*/) {}

void NDSAttributeMapWalk::ForeignFeature(std::size_t /*map*/, std::size_t /*entry*/, ReferenceType /*type*/) {}

void NDSAttributeMapWalk::MapDone(std::size_t /*map*/, const attrmaps::AttributeTypeRef& /*type*/,
                                  std::size_t /*foreign*/)
{
}
