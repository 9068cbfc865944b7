#pragma once

#include <vector>

#include "MapModel/DMAttribute.h"
#include "MapModel/MEMapKey.h"
#include "NDSReader/NDSLaneGroup.h"
#include "NDSReader/NDSValidityRange.h"

class MELaneBoundaryGroup;
class MELaneLink;
class MELink;
class METile;

// One NDS lane group on one road link: a row of lanes (index 0 the rightmost
// lane in the direction of travel, the index growing to the left) over a
// stretch of the link, in one direction. Made and wired by the lane layer,
// which owns it together with its lanes and boundary groups; the section
// only lists them. An attribute record of code LANE_GROUP.
class MELaneSection : public DMAttribute
{
public:
    // Code LANE_GROUP, default key, positive direction, no lanes, validity
    // range (0, 0), no road link.
    MELaneSection();
    // Releases its own lists only.
    ~MELaneSection() override = default;

    ME_LANE_SECTION_KEY GetKey() const { return m_stKey; }
    void SetKey(const ME_LANE_SECTION_KEY& key) { m_stKey = key; }

    // The lanes in lane order (index 0 first).
    const std::vector<MELaneLink*>& GetLaneLinks() const { return m_vecLaneLinks; }
    // Lane i, or null when i is not below the number of lanes.
    MELaneLink* GetLaneLink(unsigned char i) const;
    void AppendLaneLink(MELaneLink* pLaneLink) { m_vecLaneLinks.push_back(pLaneLink); }

    // Every boundary group the section made, in the order made.
    const std::vector<MELaneBoundaryGroup*>& GetLaneBoundaryGroup() const { return m_vecBoundaryGroups; }
    void AppendLaneBoundaryGroup(MELaneBoundaryGroup* pGroup) { m_vecBoundaryGroups.push_back(pGroup); }

    // True when the lanes run along the road link's digitised direction.
    bool GetPositiveLinkDirection() const { return m_ucPositiveDirection != 0; }
    void SetPositiveLinkDirection(bool bPositive) { m_ucPositiveDirection = bPositive ? 1 : 0; }

    // The road link carrying the section, or null when it is not in the tile.
    MELink* GetLink() const { return m_pLink; }
    void SetLink(MELink* pLink) { m_pLink = pLink; }
    // The road link's tile; null without road link.
    METile* GetTile() const;

    // True when the validity range starts where it ends, (0, 0) included: a
    // lane group the map gives no stretch of its link for.
    bool IsDummy() const;

    // The road features leading into the lane group and those it leads to.
    const std::vector<DirectedLinkReference>& GetSourceLinkReference() const { return m_vecSources; }
    const std::vector<DirectedLinkReference>& GetDestLinkReference() const { return m_vecDestinations; }
    void SetSourceLinkReference(const std::vector<DirectedLinkReference>& refs) { m_vecSources = refs; }
    void SetDestLinkReference(const std::vector<DirectedLinkReference>& refs) { m_vecDestinations = refs; }

    // Start and end vertex numbers of the stretch of the road link covered.
    const NDSValidityRange& GetNDSValidityRange() const { return m_stValidityRange; }
    void SetNDSValidityRange(const NDSValidityRange& range) { m_stValidityRange = range; }

    // Order of the sections of one road link: by the road-link part of the
    // key (the lane-group id is not compared), then the direction flag
    // (opposite first), then the validity range (start, then end).
    bool operator<(const MELaneSection& other) const;

private:
    MELaneSection(const MELaneSection&) = delete;
    MELaneSection& operator=(const MELaneSection&) = delete;

    ME_LANE_SECTION_KEY m_stKey;
    unsigned char m_ucPositiveDirection;
    std::vector<MELaneLink*> m_vecLaneLinks;
    std::vector<MELaneBoundaryGroup*> m_vecBoundaryGroups;
    std::vector<DirectedLinkReference> m_vecSources;
    std::vector<DirectedLinkReference> m_vecDestinations;
    NDSValidityRange m_stValidityRange;
    MELink* m_pLink;
};

// MELaneSection::operator< over pointers; a null pointer orders before every
// section.
struct MELaneSectionPointerLess
{
    bool operator()(const MELaneSection* a, const MELaneSection* b) const
    {
        if (a == nullptr || b == nullptr)
            return a == nullptr && b != nullptr;
        return *a < *b;
    }
};
