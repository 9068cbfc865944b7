#pragma once

#include <cstddef>
#include <vector>

#include "NDSReader/AdasAttrKey.h"
#include "NDSReader/NDSLaneBoundaryGroup.h"
#include "NDSReader/NDSLaneLink.h"
#include "NDSReader/NDSValidityRange.h"

// A road feature (link or road geo line, AdasAttrKey) and the direction in
// which a reference runs along it: 1 along the feature's digitised direction.
struct DirectedLinkReference
{
    DirectedLinkReference() = default;
    DirectedLinkReference(const AdasAttrKey& feature, bool bPositive)
        : m_feature(feature), m_ucPositiveDirection(bPositive ? 1 : 0)
    {
    }

    bool operator==(const DirectedLinkReference& other) const
    {
        return m_feature == other.m_feature && m_ucPositiveDirection == other.m_ucPositiveDirection;
    }
    bool operator!=(const DirectedLinkReference& other) const { return !(*this == other); }

    AdasAttrKey m_feature;
    unsigned char m_ucPositiveDirection = 1;
};

// One lane group of the lane block: the lanes of a stretch of road on one
// feature, in one direction. Its lane links are in the NDS order, which is
// the lane order of the whole system (index 0 the rightmost lane in the
// direction of travel); it owns them. Its boundary list holds, per entry,
// the boundary group the lane block defines there, or null; the lane tile's
// boundary-group store owns those groups. Geometry is in NDS coordinates.
class NDSLaneGroup
{
public:
    NDSLaneGroup() = default;
    // Deletes the lane links (not the boundary groups).
    ~NDSLaneGroup();

    // The NDS lane-group id; 0xFFFF until converted.
    unsigned short GetKey() const { return m_usId; }
    // The feature the lane group belongs to and whether it runs along it.
    const AdasAttrKey& GetLinkReference() const { return m_linkReference; }
    unsigned char GetPositiveLinkDirection() const { return m_ucPositiveDirection; }
    const std::vector<NDSLaneLink*>& GetLaneLinks() const { return m_vecLaneLinks; }
    // A copy of the boundary list; entries may be null.
    std::vector<NDSLaneBoundaryGroup*> GetLaneBoundaryGroup() const { return m_vecBoundaryGroups; }
    const std::vector<DirectedLinkReference>& GetSourceLinkReference() const { return m_vecSources; }
    const std::vector<DirectedLinkReference>& GetDestLinkReference() const { return m_vecDestinations; }
    // The stretch of the feature the lane group covers; (0, 0) when the map
    // gives none.
    const NDSValidityRange& GetValidityRange() const { return m_validityRange; }

    void SetKey(unsigned short usId) { m_usId = usId; }
    void SetLinkReference(const AdasAttrKey& key) { m_linkReference = key; }
    void SetPositiveLinkDirection(bool bPositive) { m_ucPositiveDirection = bPositive ? 1 : 0; }
    // Appends the lane link and takes it over.
    void AppendLaneLink(NDSLaneLink* pLink) { m_vecLaneLinks.push_back(pLink); }
    // Appends an entry (null allowed) to the boundary list.
    void AppendLaneBoundaryGroup(NDSLaneBoundaryGroup* pGroup) { m_vecBoundaryGroups.push_back(pGroup); }
    // Replaces entry n of the boundary list; false (nothing changed) when
    // there is no entry n.
    bool SetLaneBoundaryGroup(std::size_t n, NDSLaneBoundaryGroup* pGroup);
    std::size_t GetLaneBoundaryGroupCount() const { return m_vecBoundaryGroups.size(); }
    void AppendSourceLinkReference(const DirectedLinkReference& ref) { m_vecSources.push_back(ref); }
    void AppendDestLinkReference(const DirectedLinkReference& ref) { m_vecDestinations.push_back(ref); }
    NDSValidityRange& GetValidityRange() { return m_validityRange; }

private:
    NDSLaneGroup(const NDSLaneGroup&) = delete;
    NDSLaneGroup& operator=(const NDSLaneGroup&) = delete;

    unsigned short m_usId = 0xFFFF;
    AdasAttrKey m_linkReference;
    unsigned char m_ucPositiveDirection = 1;
    std::vector<NDSLaneLink*> m_vecLaneLinks;
    std::vector<NDSLaneBoundaryGroup*> m_vecBoundaryGroups;
    std::vector<DirectedLinkReference> m_vecSources;
    std::vector<DirectedLinkReference> m_vecDestinations;
    NDSValidityRange m_validityRange;
};

inline NDSLaneGroup::~NDSLaneGroup()
{
    for (NDSLaneLink* pLink : m_vecLaneLinks)
        delete pLink;
}

inline bool NDSLaneGroup::SetLaneBoundaryGroup(std::size_t n, NDSLaneBoundaryGroup* pGroup)
{
    if (n >= m_vecBoundaryGroups.size())
        return false;
    m_vecBoundaryGroups[n] = pGroup;
    return true;
}
