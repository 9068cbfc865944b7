#pragma once

#include <vector>

#include "Common/CMLine.h"
#include "MapModel/DMAttribute.h"
#include "MapModel/DMOwnedStore.h"
#include "MapModel/DMStore.h"
#include "MapModel/MEMapKey.h"

class MEGridLink;
class MELaneBoundaryGroup;
class MELaneNode;
class MELaneSection;
class MELink;
class METile;
class NDSCurvature;
class NDSLandMarkMarking;
class NDSLandMarkSign;
class NDSLandmarkPole;
class NDSLandmarkTrafficLight;
class NDSLandmarkWall;
class NDSLaneMarking;
class NDSSlope;

// One lane of a lane section: its centre line (degrees; its first vertex at
// the start node, its last at the end node), its start and end lane nodes,
// the boundary group on each side, its neighbours in the row (left = index
// + 1, right = index - 1; the right side is the curb side) and its
// attributes, one per code: curvature (97), slope (101), race track (191)
// and the landmark lists (1070 .. 1074). Made and wired by the lane layer,
// which owns it; every pointer is null and the type 0 until the layer sets
// them. The lane owns only the landmark lists it makes; the records it
// points at belong to the tile's parsed NDS records.
class MELaneLink
{
public:
    typedef DMInlineStore<AttributeTypeCode, DMAttribute> AttributeStore;

    explicit MELaneLink(const ME_LANE_LINK_KEY& key = ME_LANE_LINK_KEY());
    // Deletes the landmark lists it made, nothing else.
    ~MELaneLink();

    ME_LANE_LINK_KEY GetKey() const { return m_stKey; }
    // The NDS lane type (LaneConnectivityElementType).
    unsigned int GetType() const { return m_uiType; }
    void SetType(unsigned int uiType) { m_uiType = uiType; }

    MELaneSection* GetLaneSection() const { return m_pSection; }
    void SetLaneSection(MELaneSection* pSection) { m_pSection = pSection; }
    // The section's road link / its tile; null without section or link.
    MELink* GetLink() const;
    METile* GetTile() const;

    MELaneNode* GetStartNode() const { return m_pStartNode; }
    MELaneNode* GetEndNode() const { return m_pEndNode; }
    void SetStartNode(MELaneNode* pNode) { m_pStartNode = pNode; }
    void SetEndNode(MELaneNode* pNode) { m_pEndNode = pNode; }

    MELaneBoundaryGroup* GetLeftBoundaryGroup() const { return m_pLeftBoundaryGroup; }
    MELaneBoundaryGroup* GetRightBoundaryGroup() const { return m_pRightBoundaryGroup; }
    void SetLeftBoundaryGroup(MELaneBoundaryGroup* pGroup) { m_pLeftBoundaryGroup = pGroup; }
    void SetRightBoundaryGroup(MELaneBoundaryGroup* pGroup) { m_pRightBoundaryGroup = pGroup; }

    MELaneLink* GetLeftLaneLink() const { return m_pLeftLaneLink; }
    MELaneLink* GetRightLaneLink() const { return m_pRightLaneLink; }
    void SetLeftLaneLink(MELaneLink* pLink) { m_pLeftLaneLink = pLink; }
    void SetRightLaneLink(MELaneLink* pLink) { m_pRightLaneLink = pLink; }

    const CMLine& GetCenterLine() const { return m_lnCenter; }
    CMLine& GetCenterLine() { return m_lnCenter; }
    // Metres along the centre line.
    double GetLength() const { return m_lnCenter.GetLength(); }

    // Always empty in this system.
    const std::vector<MEGridLink*>& GetGridLinks() const { return m_vecGridLinks; }
    // The lane-arrow records attached to the lane, in attachment order.
    const std::vector<NDSLaneMarking*>& GetLaneMarking() const { return m_vecLaneMarkings; }
    void AppendLaneMarking(NDSLaneMarking* pMarking) { m_vecLaneMarkings.push_back(pMarking); }

    // Lane change towards the curb (to lane index - 1): the right boundary
    // group exists and every line of it has an element open to the curb
    // side. False without right group.
    bool IsOpenToCurbSide() const;
    bool CanRightChangeLane() const { return IsOpenToCurbSide(); }
    // Lane change towards the middle (to lane index + 1): the left boundary
    // group exists and every line of it has an element open to the middle
    // side. False without left group.
    bool IsOpenToMiddleSide() const;
    bool CanLeftChangeLane() const { return IsOpenToMiddleSide(); }

    // The section's IsDummy; false without section.
    bool IsDummy() const;

    // Stores the record under its code unless the lane has one of that code
    // already (the first stays). -1 for null, else 0.
    int InsertAttribute(DMAttribute* pAttr);
    // Collects a landmark (codes 1070 .. 1074) into the lane's list of its
    // kind, making the list on the first one (a record it lists already
    // stays once); other codes are not kept. With bHandToLink the landmark
    // is also handed to the section's road link
    // (MELink::InsertAttributeElement), which lists a record once: a
    // landmark covering several lanes of one road link reaches it once. 0.
    int InsertAttributeElement(DMAttribute* pAttr, bool bHandToLink = true);
    // The attribute of the code, or null.
    DMAttribute* GetAttribute(AttributeTypeCode code) const { return m_stAttributes.Find(code); }
    const AttributeStore::DataMap& GetAttributes() const { return m_stAttributes.GetData(); }
    // The record of code 97 / 101 when it is of that kind, else null.
    NDSCurvature* GetCurvature() const;
    NDSSlope* GetSlop() const;
    // The landmark lists (codes 1070 .. 1074); null when the lane has none.
    const DMAttributeVectorT<NDSLandMarkSign>* GetLandmarkSigns() const;
    const DMAttributeVectorT<NDSLandmarkPole>* GetLandmarkPoles() const;
    const DMAttributeVectorT<NDSLandMarkMarking>* GetLandmarkMarkings() const;
    const DMAttributeVectorT<NDSLandmarkTrafficLight>* GetLandmarkTrafficLights() const;
    const DMAttributeVectorT<NDSLandmarkWall>* GetLandmarkWalls() const;

private:
    MELaneLink(const MELaneLink&) = delete;
    MELaneLink& operator=(const MELaneLink&) = delete;

    template <class T>
    T* GetAttributeAs(AttributeTypeCode code) const
    {
        return dynamic_cast<T*>(m_stAttributes.Find(code));
    }

    ME_LANE_LINK_KEY m_stKey;
    unsigned int m_uiType;
    MELaneSection* m_pSection;
    MELaneNode* m_pStartNode;
    MELaneNode* m_pEndNode;
    MELaneBoundaryGroup* m_pLeftBoundaryGroup;
    MELaneBoundaryGroup* m_pRightBoundaryGroup;
    MELaneLink* m_pLeftLaneLink;
    MELaneLink* m_pRightLaneLink;
    CMLine m_lnCenter;
    std::vector<MEGridLink*> m_vecGridLinks;
    std::vector<NDSLaneMarking*> m_vecLaneMarkings;
    AttributeStore m_stAttributes;
    // The landmark lists the lane made (m_stAttributes files them too).
    DMFlatOwnedStore<AttributeTypeCode, DMAttribute> m_stOwnedLists;
};
