#pragma once

#include <vector>

#include "Common/CMLine.h"
#include "MapModel/MEMapKey.h"

class MELaneSection;

// The boundary objects of the lane model, made by the lane layer, which owns
// them; they list each other by plain pointer. Lines are degrees (x
// longitude, y latitude, z the map's height value).

// One element of a boundary line: a stretch with one marking type, colour
// and material (the NDS LaneBoundaryType, LaneMarkingColor and
// LaneBoundaryMaterial values), whether it may be crossed towards the curb
// or towards the middle of the road, its width (NDS widthMetric) and the
// first and last vertex of the line's shape it covers (0 and 0 when the map
// gives no path range). Every field after the key 0 by default.
class MEGridBoundary
{
public:
    MEGridBoundary() = default;
    explicit MEGridBoundary(const ME_GRID_LINK_KEY& key) : m_stKey(key) {}

    const ME_GRID_LINK_KEY& GetKey() const { return m_stKey; }
    unsigned int GetType() const { return m_uiType; }
    unsigned int GetColor() const { return m_uiColor; }
    unsigned int GetMaterial() const { return m_uiMaterial; }
    unsigned short GetWidth() const { return m_usWidth; }
    unsigned short GetShapeStartIndex() const { return m_usShapeStart; }
    unsigned short GetShapeEndIndex() const { return m_usShapeEnd; }
    bool IsOpenToCurbSide() const { return m_ucOpenToCurbSide != 0; }
    bool IsOpenToMiddleSide() const { return m_ucOpenToMiddleSide != 0; }

    void SetType(unsigned int uiType) { m_uiType = uiType; }
    void SetColor(unsigned int uiColor) { m_uiColor = uiColor; }
    void SetMaterial(unsigned int uiMaterial) { m_uiMaterial = uiMaterial; }
    void SetWidth(unsigned short usWidth) { m_usWidth = usWidth; }
    void SetShapeRange(unsigned short usStart, unsigned short usEnd)
    {
        m_usShapeStart = usStart;
        m_usShapeEnd = usEnd;
    }
    void SetOpenToCurbSide(bool bOpen) { m_ucOpenToCurbSide = bOpen ? 1 : 0; }
    void SetOpenToMiddleSide(bool bOpen) { m_ucOpenToMiddleSide = bOpen ? 1 : 0; }

private:
    ME_GRID_LINK_KEY m_stKey;
    unsigned int m_uiType = 0;
    unsigned int m_uiColor = 0;
    unsigned int m_uiMaterial = 0;
    unsigned char m_ucOpenToCurbSide = 0;
    unsigned char m_ucOpenToMiddleSide = 0;
    unsigned short m_usWidth = 0;
    unsigned short m_usShapeStart = 0;
    unsigned short m_usShapeEnd = 0;
};

// Element type of the grid-link lists and stores; this system makes none.
class MEGridLink
{
};

// One boundary line: its shape and its elements in order along it.
class MELaneBoundary
{
public:
    explicit MELaneBoundary(const ME_LANE_LINK_KEY& key = ME_LANE_LINK_KEY()) : m_stKey(key) {}

    ME_LANE_LINK_KEY GetKey() const { return m_stKey; }
    const CMLine& GetShape() const { return m_lnShape; }
    CMLine& GetShape() { return m_lnShape; }
    const std::vector<MEGridBoundary*>& GetGridBoundaries() const { return m_vecElements; }
    void AppendGridBoundary(MEGridBoundary* pElement) { m_vecElements.push_back(pElement); }

    // True when at least one element may be crossed towards the curb side;
    // false without elements.
    bool IsOpenToCurbSide() const;
    bool CanRightChangeLane() const { return IsOpenToCurbSide(); }
    // True when at least one element may be crossed towards the middle of the
    // road; false without elements.
    bool IsOpenToMiddleSide() const;
    bool CanLeftChangeLane() const { return IsOpenToMiddleSide(); }

private:
    MELaneBoundary(const MELaneBoundary&) = delete;
    MELaneBoundary& operator=(const MELaneBoundary&) = delete;

    ME_LANE_LINK_KEY m_stKey;
    CMLine m_lnShape;
    std::vector<MEGridBoundary*> m_vecElements;
};

// The boundary on one side of a lane: one or more parallel boundary lines
// (a double line is two). Two neighbouring lanes share the group between
// them: it is the left group of lane i and the right group of lane i + 1.
class MELaneBoundaryGroup
{
public:
    explicit MELaneBoundaryGroup(const ME_LANE_LINK_KEY& key = ME_LANE_LINK_KEY(), MELaneSection* pSection = nullptr)
        : m_stKey(key), m_pSection(pSection)
    {
    }

    const ME_LANE_LINK_KEY& GetKey() const { return m_stKey; }
    MELaneSection* GetLaneSection() const { return m_pSection; }
    // The lines in NDS order.
    const std::vector<MELaneBoundary*>& GetLaneBoundaries() const { return m_vecBoundaries; }
    void AppendLaneBoundary(MELaneBoundary* pBoundary) { m_vecBoundaries.push_back(pBoundary); }

    // True when every line is open to the curb side (a group without lines
    // counts as open).
    bool IsOpenToCurbSide() const;
    bool CanRightChangeLane() const { return IsOpenToCurbSide(); }
    // True when every line is open to the middle side (empty counts as open).
    bool IsOpenToMiddleSide() const;
    bool CanLeftChangeLane() const { return IsOpenToMiddleSide(); }

private:
    MELaneBoundaryGroup(const MELaneBoundaryGroup&) = delete;
    MELaneBoundaryGroup& operator=(const MELaneBoundaryGroup&) = delete;

    ME_LANE_LINK_KEY m_stKey;
    std::vector<MELaneBoundary*> m_vecBoundaries;
    MELaneSection* m_pSection;
};
