#pragma once

#include <memory>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMPoint.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"

namespace testsupport {

// A lane model held in memory, without a map file: road links, lane
// sections, lanes with centre lines, boundary groups whose one line allows
// or forbids a lane change, and lane nodes. Every object lives as long as
// the fixture. Points are metres east and north of 116.3 E, 39.9 N.
class LaneModelFixture
{
public:
    // The point dEast, dNorth metres from the origin (degrees), height dZ.
    static CMPoint At(double dEast, double dNorth, double dZ = 0.0)
    {
        const CMPoint origin(116.3, 39.9);
        // Degrees per metre measured with the system's own distance.
        static const double s_dLonPerM = 0.001 / CalcSphericalDistance(origin, OGRPoint(116.301, 39.9));
        static const double s_dLatPerM = 0.001 / CalcSphericalDistance(origin, OGRPoint(116.3, 39.901));
        return CMPoint(116.3 + dEast * s_dLonPerM, 39.9 + dNorth * s_dLatPerM, dZ);
    }

    // A road link of the key (tile 1001, the index) with a start angle and a
    // travel direction (3 both ways, 1 along the digitisation).
    MELink* Link(unsigned short usIndex, float fStartAngle = 90.0f, int iTravel = 3)
    {
        m_vecLinks.push_back(std::make_unique<MELink>());
        MELink* pLink = m_vecLinks.back().get();
        pLink->SetKey(GeoLineKey(1001, usIndex, 0));
        pLink->SetStartAngle(fStartAngle);
        pLink->SetTravelDirection(iTravel);
        return pLink;
    }

    // A lane section of the link; a dummy one has the validity range (0, 0).
    MELaneSection* Section(MELink* pLink, unsigned short usGroupId, bool bPositive, bool bDummy = false)
    {
        m_vecSections.push_back(std::make_unique<MELaneSection>());
        MELaneSection* pSection = m_vecSections.back().get();
        pSection->SetKey(ME_LANE_SECTION_KEY(pLink->GetKey(), usGroupId));
        pSection->SetPositiveLinkDirection(bPositive);
        pSection->SetLink(pLink);
        if (!bDummy)
            pSection->SetNDSValidityRange(NDSValidityRange(0, 4));
        pLink->InsertLaneSection(pSection);
        return pSection;
    }

    // The next lane of the section along the points; its nodes are made at
    // the line's ends.
    MELaneLink* Lane(MELaneSection* pSection, const std::vector<CMPoint>& points)
    {
        const unsigned char ucIndex = static_cast<unsigned char>(pSection->GetLaneLinks().size());
        m_vecLanes.push_back(std::make_unique<MELaneLink>(ME_LANE_LINK_KEY(pSection->GetKey(), ucIndex)));
        MELaneLink* pLane = m_vecLanes.back().get();
        pLane->SetLaneSection(pSection);
        for (const CMPoint& point : points)
            pLane->GetCenterLine().addPoint(point.getX(), point.getY(), point.getZ());
        pSection->AppendLaneLink(pLane);
        pLane->SetStartNode(NodeAt(points.front()));
        pLane->SetEndNode(NodeAt(points.back()));
        pLane->GetStartNode()->InsertLaneLink(pLane, false);
        pLane->GetEndNode()->InsertLaneLink(pLane, true);
        return pLane;
    }

    // Joins b to the end of a: b starts at a's end node.
    void Connect(MELaneLink* pA, MELaneLink* pB)
    {
        pB->SetStartNode(pA->GetEndNode());
        pA->GetEndNode()->InsertLaneLink(pB, false);
    }

    // One boundary line on the lane's side along the points, open to the
    // curb (right change) and to the middle (left change) as given.
    void Boundary(MELaneLink* pLane, bool bLeft, const std::vector<CMPoint>& points, bool bOpenCurb = true,
                  bool bOpenMiddle = true)
    {
        m_vecGroups.push_back(std::make_unique<MELaneBoundaryGroup>(pLane->GetKey(), pLane->GetLaneSection()));
        MELaneBoundaryGroup* pGroup = m_vecGroups.back().get();
        m_vecBoundaries.push_back(std::make_unique<MELaneBoundary>(pLane->GetKey()));
        MELaneBoundary* pBoundary = m_vecBoundaries.back().get();
        for (const CMPoint& point : points)
            pBoundary->GetShape().addPoint(point.getX(), point.getY(), point.getZ());
        m_vecElements.push_back(std::make_unique<MEGridBoundary>());
        m_vecElements.back()->SetOpenToCurbSide(bOpenCurb);
        m_vecElements.back()->SetOpenToMiddleSide(bOpenMiddle);
        pBoundary->AppendGridBoundary(m_vecElements.back().get());
        pGroup->AppendLaneBoundary(pBoundary);
        if (bLeft)
            pLane->SetLeftBoundaryGroup(pGroup);
        else
            pLane->SetRightBoundaryGroup(pGroup);
    }

    // One more element on the line of the lane's boundary group on that side
    // (made by Boundary): type, colour and the shape vertices it covers.
    MEGridBoundary* Element(MELaneLink* pLane, bool bLeft, unsigned int uiType, unsigned int uiColour,
                            unsigned short usStart, unsigned short usEnd)
    {
        MELaneBoundaryGroup* pGroup = bLeft ? pLane->GetLeftBoundaryGroup() : pLane->GetRightBoundaryGroup();
        m_vecElements.push_back(std::make_unique<MEGridBoundary>());
        MEGridBoundary* pElement = m_vecElements.back().get();
        pElement->SetType(uiType);
        pElement->SetColor(uiColour);
        pElement->SetShapeRange(usStart, usEnd);
        pGroup->GetLaneBoundaries().front()->AppendGridBoundary(pElement);
        return pElement;
    }

    // Change permissions only: both boundary groups with a line that is
    // open as given (no shape).
    void Changes(MELaneLink* pLane, bool bLeft, bool bRight)
    {
        Boundary(pLane, true, {}, true, bLeft);
        Boundary(pLane, false, {}, bRight, true);
    }

private:
    MELaneNode* NodeAt(const CMPoint& point)
    {
        m_vecNodes.push_back(std::make_unique<MELaneNode>(static_cast<unsigned int>(m_vecNodes.size() + 1)));
        m_vecNodes.back()->SetPosition(point);
        return m_vecNodes.back().get();
    }

    std::vector<std::unique_ptr<MELink>> m_vecLinks;
    std::vector<std::unique_ptr<MELaneSection>> m_vecSections;
    std::vector<std::unique_ptr<MELaneLink>> m_vecLanes;
    std::vector<std::unique_ptr<MELaneBoundaryGroup>> m_vecGroups;
    std::vector<std::unique_ptr<MELaneBoundary>> m_vecBoundaries;
    std::vector<std::unique_ptr<MEGridBoundary>> m_vecElements;
    std::vector<std::unique_ptr<MELaneNode>> m_vecNodes;
};

}  // namespace testsupport
