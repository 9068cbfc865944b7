#pragma once

#include <map>

#include "MapEngine/MEMapContent.h"
#include "MapEngine/MEMapKey.h"
#include "MapEngine/MEMapLayer.h"

class MEGridBoundary;
class MEGridLink;
class MELaneBoundary;
class MELaneLink;
class MELaneNode;
class MELaneSection;
struct ME_GRID_LINK_KEY;

// The lane layer of a map tile: the lane model (sections, lane links, lane
// nodes, boundaries) built from the tile's lane block. The lane model is not
// built yet: Transform does nothing and every lookup answers null.
class MELaneLayer : public MEMapLayer
{
public:
    typedef std::map<ME_LANE_SECTION_KEY, MELaneSection*> LaneSectionMap;
    typedef std::map<ME_LANE_LINK_KEY, MELaneLink*> LaneLinkMap;
    typedef std::map<unsigned int, MELaneNode*> LaneNodeMap;
    typedef std::map<ME_LANE_LINK_KEY, MELaneBoundary*> LaneBoundaryMap;
    typedef std::map<ME_GRID_LINK_KEY, MEGridLink*> GridLinkMap;
    typedef std::map<ME_GRID_LINK_KEY, MEGridBoundary*> GridBoundaryMap;

    explicit MELaneLayer(METile* pTile) : MEMapLayer(pTile) {}
    virtual ~MELaneLayer() = default;

    // Builds the lane model; -1 without a parsed NDS tile, else 0.
    int Transform(MAP_APPLICATION app);

    // The stores of the lane model; null while there is none.
    const LaneSectionMap* GetLaneSections() const { return nullptr; }
    const LaneLinkMap* GetLaneLinks() const { return nullptr; }
    const LaneNodeMap* GetLaneNodes() const { return nullptr; }
    const LaneBoundaryMap* GetLaneBoundaries() const { return nullptr; }
    const GridLinkMap* GetGridLinks() const { return nullptr; }
    const GridBoundaryMap* GetGridBoundaries() const { return nullptr; }

    // The object, or null.
    MELaneSection* FindLaneSection(const ME_LANE_SECTION_KEY& /*key*/) const { return nullptr; }
    MELaneSection* FindLaneSection(unsigned short /*laneGroupId*/) const { return nullptr; }
    MELaneLink* FindLaneLink(const ME_LANE_LINK_KEY& /*key*/) const { return nullptr; }
    MELaneNode* FindLaneNode(unsigned int /*connectorId*/) const { return nullptr; }
    MELaneBoundary* FindLaneBoundary(const ME_LANE_LINK_KEY& /*key*/) const { return nullptr; }
    MEGridLink* FindGridLink(const ME_GRID_LINK_KEY& /*key*/) const { return nullptr; }
    MEGridBoundary* FindGridBoundary(const ME_GRID_LINK_KEY& /*key*/) const { return nullptr; }

private:
    MELaneLayer(const MELaneLayer&) = delete;
    MELaneLayer& operator=(const MELaneLayer&) = delete;
};
