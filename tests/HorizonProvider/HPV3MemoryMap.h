#pragma once

// The map the ADASIS v3 profile builder looks things up in, over road links
// and lane links held in memory (a testsupport::LaneModelFixture's): found
// by key, successors from the end lane node's out links.

#include <map>
#include <vector>

#include "HorizonProvider/HProvider_V3Profile.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELink.h"

namespace hptest {

class HPV3MemoryMap : public HPV3ProfileMap
{
public:
    MELink* FindLink(const GeoLineKey& key, CMPoint*) override
    {
        auto it = m_links.find(key);
        return it != m_links.end() ? it->second : nullptr;
    }
    MELaneLink* FindLaneLink(const ME_LANE_LINK_KEY& key, CMPoint*) override
    {
        auto it = m_lanes.find(key);
        return it != m_lanes.end() ? it->second : nullptr;
    }
    void NextLaneLinks(const MELaneLink* pLane, std::vector<MELaneLink*>& out) override
    {
        out = pLane->GetEndNode()->GetOutLinks();
    }

    // What the map holds; tests take objects out to make them missing.
    std::map<GeoLineKey, MELink*> m_links;
    std::map<ME_LANE_LINK_KEY, MELaneLink*> m_lanes;
};

}  // namespace hptest
