/*
 * Builds the lane model of a tile from its parsed NDS lane groups. TransformLaneLink turns each
 * group into a section with its lanes, end nodes and boundaries; the later steps hang curvature,
 * slope, markings and dummy link records onto those lanes through lane range masks, and
 * BuildTopology finally enters the lanes at their nodes. Objects are owned by the layer's vectors,
 * while the keyed stores and the objects themselves hold plain pointers. Shapes are copied and
 * converted to degrees, which leaves the NDS lines as they were. Once the steps are through, the
 * tile's lane data is released.
 */
#include "MapEngine/MELaneLayer.h"

#include <unordered_map>

#include "Common/CMLine.h"
#include "Common/log/CMLog.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSGeoLine.h"
#include "NDSReader/NDSLaneAttributes.h"
#include "NDSReader/NDSLaneBoundaryGroup.h"
#include "NDSReader/NDSLaneGroup.h"
#include "NDSReader/NDSLaneLink.h"
#include "NDSReader/NDSLaneRange.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSTileImpl.h"

namespace {

// Link id and road geo line id a lane group's link reference lacks.
const unsigned short NO_FEATURE = 0xFFFF;

// Boundary lines per group that keep their keys apart (number * 8 + line).
const unsigned int LINES_PER_GROUP = 8;

// out = the line in degrees (one copy of the vertices).
void CopyInDegrees(const CMLine& line, CMLine& out)
{
    // The conversion works in place, so it is done on the copy; the NDS line keeps its units.
    out = line;
    out.NDS2WGS();
}

}  // namespace

// The position of a range in the mask is the lane index. Ranges that are complete, null, of
// another type and complete give lanes 0 and 3; a partly covered lane is left out.
std::vector<unsigned char> MELaneLayer::CoveredLanes(const NDSLaneRangeMask& mask)
{
    std::vector<unsigned char> lanes;
    std::size_t beyond = 0;
    const std::vector<NDSLaneRange*>& ranges = mask.GetLaneRanges();
    for (std::size_t i = 0; i < ranges.size(); ++i)
    {
        if (ranges[i] == nullptr || ranges[i]->GetType() != NDSLaneRange::COMPLETE_RANGE)
            continue;
        // The test comes before the cast to unsigned char, so an index past the limit is counted
        // for the warning and not stored as a lane.
        if (i > MAX_LANE_INDEX)
            ++beyond;
        else
            lanes.push_back(static_cast<unsigned char>(i));
    }
    if (beyond > 0)
        LOG4CPLUS_WARN_FMT(GetSubLogger("MapEngine"),
                           "lane range mask of lane group %u: %zu complete ranges lie past lane index %u; skipped",
                           static_cast<unsigned>(mask.GetLaneGroupId()), beyond, MAX_LANE_INDEX);
    return lanes;
}

MELaneLayer::MELaneLayer(METile* pTile) : MEMapLayer(pTile) {}

// The stores only view the objects; the owners go with the members.
MELaneLayer::~MELaneLayer() = default;

int MELaneLayer::Transform(MAP_APPLICATION app)
{
    NDSTileImpl* pImpl = GetTileImpl();
    if (pImpl == nullptr)
        return -1;
    if (IsTransform(app, MAP_CONTENT_LANE))
    {
        // Has to run first: the next four steps look up the sections and lanes made here, and
        // BuildTopology walks the lane store it fills.
        TransformLaneLink();
        TransformCurvature();
        TransformSlope();
        TransformLaneMarking();
        TransformDumyLink();
        BuildTopology();
        m_bBuilt = true;
    }
    // On a lane map the road links take their curvature and slope from the
    // lane block too (the ADAS step of the tile). That step ran before this
    // one when the tile's ADAS content is new in this transform; otherwise
    // an application that wants it may come later, and the two stores stay
    // until then (METile releases them after its ADAS step).
    const bool bAdasDone = m_pTile != nullptr && (m_pTile->HasTransform(MAP_CONTENT_ADAS_ATTR) ||
                                                  IsTransform(app, MAP_CONTENT_ADAS_ATTR));
    // Comes after the steps above because they read the lane groups and attribute records from
    // this NDS tile.
    pImpl->FreeLaneTile(!bAdasDone);
    return 0;
}

GeoLineKey MELaneLayer::RoadLinkKeyOf(const NDSLaneGroup& group) const
{
    const AdasAttrKey& ref = group.GetLinkReference();
    if (ref.m_usLinkId != NO_FEATURE)
        return GeoLineKey(ref.m_iTileId, ref.m_usLinkId, 0);
    if (ref.m_usRoadGeoLineId != NO_FEATURE)
    {
        const NDSTileImpl* pImpl = GetTileImpl();
        const NDSGeoLine* pGeoLine = pImpl == nullptr ? nullptr : pImpl->FindGeoLine(ref.m_usRoadGeoLineId);
        if (pGeoLine != nullptr)
            return pGeoLine->GetKey();
    }
    return GeoLineKey(0, 0, 0);
}

int MELaneLayer::TransformLaneLink()
{
    const NDSTileImpl* pImpl = GetTileImpl();
    const DMFlatMap<unsigned short, NDSLaneGroup*>* pGroups = pImpl == nullptr ? nullptr : pImpl->GetLaneGroups();
    if (m_pTile == nullptr || pGroups == nullptr || pGroups->empty())
        return -1;
    for (const auto& entry : *pGroups)
    {
        if (entry.second != nullptr)
            MakeSection(*entry.second);
    }
    return 0;
}

void MELaneLayer::MakeSection(const NDSLaneGroup& group)
{
    // The section is allocated on its own, so its address stays valid for the stores, lanes and
    // road link when the vector grows.
    m_vecSections.emplace_back(new MELaneSection());
    MELaneSection& section = *m_vecSections.back();
    section.SetKey(ME_LANE_SECTION_KEY(RoadLinkKeyOf(group), group.GetKey()));
    section.SetPositiveLinkDirection(group.GetPositiveLinkDirection() != 0);
    section.SetSourceLinkReference(group.GetSourceLinkReference());
    section.SetDestLinkReference(group.GetDestLinkReference());
    section.SetNDSValidityRange(group.GetValidityRange());

    // Lanes come before boundaries, since MakeBoundaries assigns its groups to the lanes already
    // in the section.
    MakeLanes(group, section);
    MakeBoundaries(group, section);

    // A section whose road link is not found is still filed in both stores below, so masks can
    // reach its lanes by lane group id.
    if (MELink* pLink = FindLink(section.GetKey().m_stLinkKey))
    {
        section.SetLink(pLink);
        pLink->InsertLaneSection(&section);
    }
    m_stLaneSections.Insert(section.GetKey(), &section);
    m_stSectionsByGroup.Insert(group.GetKey(), &section);
}

void MELaneLayer::MakeLanes(const NDSLaneGroup& group, MELaneSection& section)
{
    const std::vector<NDSLaneLink*>& lanes = group.GetLaneLinks();
    for (std::size_t i = 0; i < lanes.size(); ++i)
    {
        const NDSLaneLink* pNdsLane = lanes[i];
        if (pNdsLane == nullptr)
            continue;
        m_vecLaneLinks.emplace_back(
            new MELaneLink(ME_LANE_LINK_KEY(section.GetKey(), static_cast<unsigned char>(i))));
        MELaneLink& lane = *m_vecLaneLinks.back();
        lane.SetLaneSection(&section);
        lane.SetType(pNdsLane->GetLaneType());
        CopyInDegrees(pNdsLane->GetCenterLine(), lane.GetCenterLine());
        // The nodes are given the converted centre line, so a new node's position is in degrees
        // like the lane's shape.
        lane.SetStartNode(NodeAt(pNdsLane->GetSourceLaneConnectorId(), lane.GetCenterLine(), true));
        lane.SetEndNode(NodeAt(pNdsLane->GetDestLaneConnectorId(), lane.GetCenterLine(), false));
        section.AppendLaneLink(&lane);
        m_stLaneLinks.Insert(lane.GetKey(), &lane);
    }
    // Neighbours: left is index + 1, right index - 1.
    const std::vector<MELaneLink*>& row = section.GetLaneLinks();
    // Done in a second pass because the left neighbour does not exist yet while a lane is being
    // made. In a row of three, lane 0 has no right neighbour and lane 2 no left one.
    for (std::size_t i = 0; i < row.size(); ++i)
    {
        row[i]->SetLeftLaneLink(i + 1 < row.size() ? row[i + 1] : nullptr);
        row[i]->SetRightLaneLink(i > 0 ? row[i - 1] : nullptr);
    }
}

// Lanes that name the same non-zero connector share one node, which is how they become connected.
// The first lane end to ask for it sets its position; later ones get the node unchanged.
MELaneNode* MELaneLayer::NodeAt(unsigned int uiConnector, const CMLine& centreLine, bool bStart)
{
    // The lane block gives both connector ids 0 when the map lacks either.
    // Such lanes do not meet one another: each such lane end gets a node of
    // its own (key 0, outside the node store, so no finder and no search
    // across tile edges reaches it). The lane keeps a node, with the
    // position of its end, and joins nothing. A lane without centre line
    // leaves a new node at the default point.
    MELaneNode* pNode = uiConnector == 0 ? nullptr : m_stLaneNodes.Find(uiConnector);
    if (pNode != nullptr)
        return pNode;
    m_vecLaneNodes.emplace_back(new MELaneNode(uiConnector, this));
    pNode = m_vecLaneNodes.back().get();
    const int n = centreLine.getNumPoints();
    if (n > 0)
    {
        // On a centre line of five points a start node takes point 0 and an end node point 4.
        const int i = bStart ? 0 : n - 1;
        pNode->SetPosition(CMPoint(centreLine.getX(i), centreLine.getY(i), centreLine.getZ(i)));
    }
    if (uiConnector != 0)
        m_stLaneNodes.Insert(uiConnector, pNode);
    return pNode;
}

void MELaneLayer::MakeBoundaries(const NDSLaneGroup& group, MELaneSection& section)
{
    const std::vector<MELaneLink*>& lanes = section.GetLaneLinks();
    const std::vector<NDSLaneBoundaryGroup*> entries = group.GetLaneBoundaryGroup();
    // A group shared by two neighbouring lanes appears at two positions; it
    // is made once, at the first.
    std::unordered_map<const NDSLaneBoundaryGroup*, MELaneBoundaryGroup*> made;
    for (std::size_t d = 0; d < entries.size(); ++d)
    {
        const NDSLaneBoundaryGroup* pNdsGroup = entries[d];
        // Entries come in pairs, right then left, so position d belongs to lane d / 2: position 5
        // is the left side of lane 2. Positions past the last lane are skipped.
        if (pNdsGroup == nullptr || d / 2 >= lanes.size())
            continue;
        MELaneLink& lane = *lanes[d / 2];
        const bool bRight = d % 2 == 0;
        // A reference into the map: setting pGroup below also records the new group, so a later
        // position with the same NDS group finds it and skips the making.
        MELaneBoundaryGroup*& pGroup = made[pNdsGroup];
        if (pGroup == nullptr)
        {
            const unsigned int uiNumber = pNdsGroup->GetKey().m_usIndex;
            const ME_LANE_LINK_KEY groupKey(section.GetKey(), static_cast<unsigned char>(uiNumber));
            m_vecBoundaryGroups.emplace_back(new MELaneBoundaryGroup(groupKey, &section));
            pGroup = m_vecBoundaryGroups.back().get();
            const std::vector<NDSLaneBoundary*>& lines = pNdsGroup->GetLaneBoundaries();
            for (std::size_t k = 0; k < lines.size(); ++k)
            {
                if (lines[k] == nullptr)
                    continue;
                const ME_LANE_LINK_KEY lineKey(section.GetKey(),
                                               static_cast<unsigned char>(uiNumber * LINES_PER_GROUP + k));
                m_vecBoundaries.emplace_back(new MELaneBoundary(lineKey));
                MELaneBoundary& line = *m_vecBoundaries.back();
                CopyInDegrees(lines[k]->GetCenterLine(), line.GetShape());
                const std::vector<NDSLaneBoundaryElement*>& elements = lines[k]->GetLaneBoundaryElements();
                for (std::size_t e = 0; e < elements.size(); ++e)
                {
                    const NDSLaneBoundaryElement* pNdsElement = elements[e];
                    if (pNdsElement == nullptr)
                        continue;
                    m_vecGridBoundaries.emplace_back(
                        new MEGridBoundary(ME_GRID_LINK_KEY(lineKey, static_cast<unsigned char>(e))));
                    MEGridBoundary& element = *m_vecGridBoundaries.back();
                    element.SetType(pNdsElement->GetType());
                    element.SetColor(pNdsElement->GetColor());
                    element.SetMaterial(pNdsElement->GetMaterial());
                    element.SetOpenToCurbSide(pNdsElement->IsOpenToCurbSide() != 0);
                    element.SetOpenToMiddleSide(pNdsElement->IsOpenToMiddleSide() != 0);
                    element.SetWidth(pNdsElement->GetWidth());
                    const NDSLaneRange& range = pNdsElement->GetLaneRange();
                    // Start and end values are vertex indices for a path range only; with another
                    // range type the element keeps 0 and 0.
                    if (range.GetType() == NDSLaneRange::PATH_RANGE)
                        element.SetShapeRange(static_cast<unsigned short>(range.GetStartValue()),
                                              static_cast<unsigned short>(range.GetEndValue()));
                    line.AppendGridBoundary(&element);
                    m_stGridBoundaries.Insert(element.GetKey(), &element);
                }
                pGroup->AppendLaneBoundary(&line);
                m_stLaneBoundaries.Insert(lineKey, &line);
            }
            section.AppendLaneBoundaryGroup(pGroup);
            m_stLaneBoundaryGroups.Insert(groupKey, pGroup);
        }
        // Outside the making branch, so a shared group is set on both lanes: position 1 makes it
        // the left group of lane 0, position 2 the right group of lane 1.
        if (bRight)
            lane.SetRightBoundaryGroup(pGroup);
        else
            lane.SetLeftBoundaryGroup(pGroup);
    }
}

// Shared walk of the four attribute steps: each record's mask names a lane group, the group's
// section gives the lanes, and attach stores the record pointer on each covered lane found.
// Records of another type, without a mask or without a section in this tile are skipped.
template <class T, class Attach>
int MELaneLayer::TransferToLanes(const std::map<AdasAttrKey, DMAttributeVector*>* pStore, Attach attach)
{
    // The callers pass a null store both without an NDS tile and when the tile has no such store;
    // this test tells them apart, -1 for the first and 0 for the second.
    if (GetTileImpl() == nullptr)
        return -1;
    if (pStore == nullptr)
        return 0;
    for (const auto& entry : *pStore)
    {
        if (entry.second == nullptr)
            continue;
        for (DMAttribute* pAttr : *entry.second)
        {
            T* pRecord = dynamic_cast<T*>(pAttr);
            const NDSLaneRangeMask* pMask = pRecord == nullptr ? nullptr : pRecord->GetLaneRangeMask();
            const MELaneSection* pSection = pMask == nullptr ? nullptr : FindLaneSection(pMask->GetLaneGroupId());
            if (pSection == nullptr)
                continue;
            for (unsigned char ucLane : CoveredLanes(*pMask))
            {
                if (MELaneLink* pLane = pSection->GetLaneLink(ucLane))
                    attach(*pLane, pRecord);
            }
        }
    }
    return 0;
}

int MELaneLayer::TransformCurvature()
{
    const NDSTileImpl* pImpl = GetTileImpl();
    return TransferToLanes<NDSCurvature>(pImpl == nullptr ? nullptr : pImpl->GetCurvatures(true),
                                         [](MELaneLink& lane, NDSCurvature* p) { lane.InsertAttribute(p); });
}

int MELaneLayer::TransformSlope()
{
    const NDSTileImpl* pImpl = GetTileImpl();
    return TransferToLanes<NDSSlope>(pImpl == nullptr ? nullptr : pImpl->GetSlops(true),
                                     [](MELaneLink& lane, NDSSlope* p) { lane.InsertAttribute(p); });
}

int MELaneLayer::TransformLaneMarking()
{
    const NDSTileImpl* pImpl = GetTileImpl();
    return TransferToLanes<NDSLaneMarking>(pImpl == nullptr ? nullptr : pImpl->GetLaneMarkings(),
                                           [](MELaneLink& lane, NDSLaneMarking* p) { lane.AppendLaneMarking(p); });
}

int MELaneLayer::TransformDumyLink()
{
    const NDSTileImpl* pImpl = GetTileImpl();
    return TransferToLanes<NDSIsRaceTrack>(pImpl == nullptr ? nullptr : pImpl->GetDummyLaneLinks(),
                                           [](MELaneLink& lane, NDSIsRaceTrack* p) { lane.InsertAttribute(p); });
}

// Enters each lane at both its nodes, with false at the node where it starts and true at the node
// where it ends. It runs after all sections are made, so a node shared across lane groups gets the
// lanes of each. The store holds only lanes made by MakeLanes, so its pointers are not null.
int MELaneLayer::BuildTopology()
{
    for (const auto& entry : m_stLaneLinks.GetData())
    {
        MELaneLink* pLane = entry.second;
        if (pLane->GetStartNode() != nullptr)
            pLane->GetStartNode()->InsertLaneLink(pLane, false);
        if (pLane->GetEndNode() != nullptr)
            pLane->GetEndNode()->InsertLaneLink(pLane, true);
    }
    return 0;
}
