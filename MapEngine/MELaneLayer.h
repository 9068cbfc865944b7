#pragma once

#include <map>
#include <memory>
#include <vector>

#include "MapEngine/MEMapLayer.h"
#include "MapModel/DMStore.h"
#include "MapModel/MEMapContent.h"
#include "MapModel/MEMapKey.h"
#include "NDSReader/AdasAttrKey.h"

class CMLine;
class DMAttributeVector;
class MEGridBoundary;
class MEGridLink;
class MELaneBoundary;
class MELaneBoundaryGroup;
class MELaneLink;
class MELaneNode;
class MELaneSection;
class NDSLaneGroup;
class NDSLaneRangeMask;

// The lane layer of a map tile: the lane model built from the tile's parsed
// lane block. One lane section per lane group, keyed (road-link key,
// lane-group id) where the road-link key is (tile of the link reference,
// link id, 0), the key of the road geo line the group refers to, or (0, 0, 0);
// one lane link per lane, keyed (section key, lane index); lane nodes by
// connector id; boundary groups (section key, group number), their lines
// (section key, number * 8 + line) and the lines' elements (line key,
// element). The layer hooks each section onto its road link, attaches
// curvature, slope, lane-arrow and race-track records to the lanes their
// masks cover, joins lanes at their nodes and then has the lane block
// released. It owns every object it makes; a later object whose key is
// taken stays reachable through the lists that hold it but is not entered
// into the store. Lines and positions are degrees.
class MELaneLayer : public MEMapLayer
{
public:
    // The highest lane-link index a section can be asked for.
    static constexpr unsigned int MAX_LANE_INDEX = 0xFF;
    // The positions (lane-link indexes, from 0) of the mask's ranges of type
    // COMPLETE_RANGE, in order: the lanes a lane-block record or a landmark
    // covers whole. Positions past MAX_LANE_INDEX do not fit a lane index:
    // they are left out (logged), never wrapped onto a low lane.
    static std::vector<unsigned char> CoveredLanes(const NDSLaneRangeMask& mask);

    typedef std::map<ME_LANE_SECTION_KEY, MELaneSection*> LaneSectionMap;
    typedef std::map<ME_LANE_LINK_KEY, MELaneLink*> LaneLinkMap;
    typedef std::map<unsigned int, MELaneNode*> LaneNodeMap;
    typedef std::map<ME_LANE_LINK_KEY, MELaneBoundary*> LaneBoundaryMap;
    typedef std::map<ME_GRID_LINK_KEY, MEGridLink*> GridLinkMap;
    typedef std::map<ME_GRID_LINK_KEY, MEGridBoundary*> GridBoundaryMap;

    explicit MELaneLayer(METile* pTile);
    // Deletes every lane object the layer made.
    virtual ~MELaneLayer();

    // When the tile still lacks its lane model and the application wants
    // lanes: TransformLaneLink, TransformCurvature, TransformSlope,
    // TransformLaneMarking, TransformDumyLink, BuildTopology. In every case
    // the lane block is then released, except its curvature and slope
    // stores while the tile's ADAS content is still to be transformed (its
    // road links read them from there). -1 without a parsed NDS tile, else 0.
    int Transform(MAP_APPLICATION app);
    // Sections, lane links, nodes and boundaries from the lane groups, in
    // lane-group id order. -1 without tile, parsed tile or lane groups, else 0.
    int TransformLaneLink();
    // Attach the lane block's records to the lanes their masks cover whole
    // (COMPLETE_RANGE at the lane's position): curvature, slope and race
    // track as attributes (the first of a code stays), lane arrows appended.
    // -1 without a parsed tile, else 0.
    int TransformCurvature();
    int TransformSlope();
    int TransformLaneMarking();
    int TransformDumyLink();
    // Every lane link of the store, in key order, joins the out-links of its
    // start node and the in-links of its end node. 0.
    int BuildTopology();

    // The stores, for iteration; null until Transform has built the lane
    // model (which may be empty).
    const LaneSectionMap* GetLaneSections() const { return Built(m_stLaneSections); }
    const LaneLinkMap* GetLaneLinks() const { return Built(m_stLaneLinks); }
    const LaneNodeMap* GetLaneNodes() const { return Built(m_stLaneNodes); }
    const LaneBoundaryMap* GetLaneBoundaries() const { return Built(m_stLaneBoundaries); }
    const GridLinkMap* GetGridLinks() const { return Built(m_stGridLinks); }
    const GridBoundaryMap* GetGridBoundaries() const { return Built(m_stGridBoundaries); }

    // The object, or null.
    MELaneSection* FindLaneSection(const ME_LANE_SECTION_KEY& key) const { return m_stLaneSections.Find(key); }
    // By NDS lane-group id within this tile.
    MELaneSection* FindLaneSection(unsigned short laneGroupId) const { return m_stSectionsByGroup.Find(laneGroupId); }
    MELaneLink* FindLaneLink(const ME_LANE_LINK_KEY& key) const { return m_stLaneLinks.Find(key); }
    MELaneNode* FindLaneNode(unsigned int connectorId) const { return m_stLaneNodes.Find(connectorId); }
    MELaneBoundary* FindLaneBoundary(const ME_LANE_LINK_KEY& key) const { return m_stLaneBoundaries.Find(key); }
    // Always null: the layer makes no grid links.
    MEGridLink* FindGridLink(const ME_GRID_LINK_KEY& /*key*/) const { return nullptr; }
    MEGridBoundary* FindGridBoundary(const ME_GRID_LINK_KEY& key) const { return m_stGridBoundaries.Find(key); }

private:
    MELaneLayer(const MELaneLayer&) = delete;
    MELaneLayer& operator=(const MELaneLayer&) = delete;

    template <class K, class V>
    const std::map<K, V*>* Built(const DMStore<K, V>& store) const
    {
        return m_bBuilt ? &store.GetData() : nullptr;
    }
    // The road-link key of a lane group (see the class comment).
    GeoLineKey RoadLinkKeyOf(const NDSLaneGroup& group) const;
    // The section of one lane group with its lanes, nodes and boundaries.
    void MakeSection(const NDSLaneGroup& group);
    void MakeLanes(const NDSLaneGroup& group, MELaneSection& section);
    void MakeBoundaries(const NDSLaneGroup& group, MELaneSection& section);
    // The node of the connector, made at the position when the layer has
    // none yet (see the source for lanes without connector).
    MELaneNode* NodeAt(unsigned int uiConnector, const CMLine& centreLine, bool bStart);
    // Each record of the store that is of kind T and has a mask goes to the
    // lanes the mask covers, through attach(lane, record).
    template <class T, class Attach>
    int TransferToLanes(const std::map<AdasAttrKey, DMAttributeVector*>* pStore, Attach attach);

    // Set once Transform has run the building steps.
    bool m_bBuilt = false;
    // Owners of everything made, in the order made.
    std::vector<std::unique_ptr<MELaneSection>> m_vecSections;
    std::vector<std::unique_ptr<MELaneLink>> m_vecLaneLinks;
    std::vector<std::unique_ptr<MELaneNode>> m_vecLaneNodes;
    std::vector<std::unique_ptr<MELaneBoundaryGroup>> m_vecBoundaryGroups;
    std::vector<std::unique_ptr<MELaneBoundary>> m_vecBoundaries;
    std::vector<std::unique_ptr<MEGridBoundary>> m_vecGridBoundaries;

    // The stores (views on the owners above).
    DMStore<ME_LANE_SECTION_KEY, MELaneSection> m_stLaneSections;
    DMStore<unsigned short, MELaneSection> m_stSectionsByGroup;
    DMStore<ME_LANE_LINK_KEY, MELaneLink> m_stLaneLinks;
    DMStore<unsigned int, MELaneNode> m_stLaneNodes;
    DMStore<ME_LANE_LINK_KEY, MELaneBoundaryGroup> m_stLaneBoundaryGroups;
    DMStore<ME_LANE_LINK_KEY, MELaneBoundary> m_stLaneBoundaries;
    DMStore<ME_GRID_LINK_KEY, MEGridLink> m_stGridLinks;
    DMStore<ME_GRID_LINK_KEY, MEGridBoundary> m_stGridBoundaries;
};
