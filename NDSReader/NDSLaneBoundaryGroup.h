#pragma once

#include <vector>

#include "Common/CMLine.h"
#include "NDSReader/NDSLaneKeys.h"
#include "NDSReader/NDSLaneRange.h"

// One stretch of a boundary line with uniform properties; every field 0 by
// default. Type, colour and material are the NDS LaneBoundaryType,
// LaneMarkingColor (0 white .. 10 orange) and LaneBoundaryMaterial values,
// the width the NDS widthMetric value. The lane range is the part of the
// boundary line the element covers; for a path range the start and end
// vertex numbers of the element on the line.
class NDSLaneBoundaryElement
{
public:
    NDSLaneBoundaryElement() = default;

    unsigned int GetType() const { return m_uiType; }
    unsigned int GetColor() const { return m_uiColor; }
    unsigned int GetMaterial() const { return m_uiMaterial; }
    unsigned char IsOpenToCurbSide() const { return m_ucOpenToCurbSide; }
    unsigned char IsOpenToMiddleSide() const { return m_ucOpenToMiddleSide; }
    unsigned short GetWidth() const { return m_usWidth; }
    const NDSLaneRange& GetLaneRange() const { return m_range; }

    void SetType(unsigned int uiType) { m_uiType = uiType; }
    void SetColor(unsigned int uiColor) { m_uiColor = uiColor; }
    void SetMaterial(unsigned int uiMaterial) { m_uiMaterial = uiMaterial; }
    void SetOpenToCurbSide(bool bOpen) { m_ucOpenToCurbSide = bOpen ? 1 : 0; }
    void SetOpenToMiddleSide(bool bOpen) { m_ucOpenToMiddleSide = bOpen ? 1 : 0; }
    void SetWidth(unsigned short usWidth) { m_usWidth = usWidth; }
    NDSLaneRange& GetLaneRange() { return m_range; }

private:
    unsigned int m_uiType = 0;
    unsigned int m_uiColor = 0;
    unsigned int m_uiMaterial = 0;
    unsigned char m_ucOpenToCurbSide = 0;
    unsigned char m_ucOpenToMiddleSide = 0;
    unsigned short m_usWidth = 0;
    NDSLaneRange m_range;
};

// One boundary line: its elements in order along it, its centre line (NDS
// coordinates, empty unless the line carries its own path geometry) and the
// NDS geometry index (-1 when absent). Owns its elements.
class NDSLaneBoundary
{
public:
    NDSLaneBoundary() = default;
    ~NDSLaneBoundary();

    const std::vector<NDSLaneBoundaryElement*>& GetLaneBoundaryElements() const { return m_vecElements; }
    const CMLine& GetCenterLine() const { return m_lnCenter; }
    int GetGeometryIndex() const { return m_iGeometryIndex; }

    // Appends the element and takes it over.
    void AppendLaneBoundaryElement(NDSLaneBoundaryElement* pElement) { m_vecElements.push_back(pElement); }
    CMLine& GetCenterLine() { return m_lnCenter; }
    void SetGeometryIndex(int iIndex) { m_iGeometryIndex = iIndex; }

private:
    NDSLaneBoundary(const NDSLaneBoundary&) = delete;
    NDSLaneBoundary& operator=(const NDSLaneBoundary&) = delete;

    std::vector<NDSLaneBoundaryElement*> m_vecElements;
    CMLine m_lnCenter;
    int m_iGeometryIndex = -1;
};

inline NDSLaneBoundary::~NDSLaneBoundary()
{
    for (NDSLaneBoundaryElement* pElement : m_vecElements)
        delete pElement;
}

// A boundary group defined inside a lane group: its parallel boundary lines.
// Keyed (tile id, lane-group id, number of the group within its lane
// group). Owns its boundaries.
class NDSLaneBoundaryGroup
{
public:
    explicit NDSLaneBoundaryGroup(const NDS_LANE_LINK_KEY& key = NDS_LANE_LINK_KEY()) : m_key(key) {}
    ~NDSLaneBoundaryGroup();

    const NDS_LANE_LINK_KEY& GetKey() const { return m_key; }
    const std::vector<NDSLaneBoundary*>& GetLaneBoundaries() const { return m_vecBoundaries; }
    int GetElementGroupIndex() const { return m_iElementGroupIndex; }
    // True when the group has a boundary line or an element group index.
    bool HasBoundary() const { return !m_vecBoundaries.empty() || m_iElementGroupIndex != -1; }

    // Appends the boundary and takes it over.
    void AppendLaneBoundary(NDSLaneBoundary* pBoundary) { m_vecBoundaries.push_back(pBoundary); }
    void SetElementGroupIndex(int iIndex) { m_iElementGroupIndex = iIndex; }

private:
    NDSLaneBoundaryGroup(const NDSLaneBoundaryGroup&) = delete;
    NDSLaneBoundaryGroup& operator=(const NDSLaneBoundaryGroup&) = delete;

    NDS_LANE_LINK_KEY m_key;
    std::vector<NDSLaneBoundary*> m_vecBoundaries;
    int m_iElementGroupIndex = -1;
};

inline NDSLaneBoundaryGroup::~NDSLaneBoundaryGroup()
{
    for (NDSLaneBoundary* pBoundary : m_vecBoundaries)
        delete pBoundary;
}
