#pragma once

#include <vector>

#include "MapModel/DMAttribute.h"

// The part of a lane, or of a boundary line, something holds on. The type is
// the NDS LaneRangeType value; for a path range the two values are vertex
// numbers along the geometry the range belongs to, for the other types
// percentages 0 .. 100 (a complete range is 0 .. 100; no range and t-value
// ranges keep 0 .. 0).
class NDSLaneRange
{
public:
    enum : unsigned int
    {
        NO_RANGE = 0,
        COMPLETE_RANGE = 1,
        PATH_RANGE = 2,
        PERCENTAGE_RANGE = 3,
        T_VALUES_RANGE = 4
    };

    NDSLaneRange(unsigned int uiType = NO_RANGE, unsigned int uiStart = 0, unsigned int uiEnd = 0)
        : m_uiType(uiType), m_uiStart(uiStart), m_uiEnd(uiEnd)
    {
    }

    unsigned int GetType() const { return m_uiType; }
    unsigned int GetStartValue() const { return m_uiStart; }
    unsigned int GetEndValue() const { return m_uiEnd; }
    void Set(unsigned int uiType, unsigned int uiStart, unsigned int uiEnd)
    {
        m_uiType = uiType;
        m_uiStart = uiStart;
        m_uiEnd = uiEnd;
    }

    bool operator==(const NDSLaneRange& other) const
    {
        return m_uiType == other.m_uiType && m_uiStart == other.m_uiStart && m_uiEnd == other.m_uiEnd;
    }

private:
    unsigned int m_uiType;
    unsigned int m_uiStart;
    unsigned int m_uiEnd;
};

// The lanes of a lane group an attribute holds on (type code 1007): the lane
// group's id (0xFFFF when the map names none) and one range per lane of the
// group, in lane order. Owns its ranges.
class NDSLaneRangeMask : public DMAttribute
{
public:
    NDSLaneRangeMask() { SetATC(LANE_RANGE_MASK); }
    ~NDSLaneRangeMask() override;

    unsigned short GetLaneGroupId() const { return m_usLaneGroupId; }
    void SetLaneGroupId(unsigned short usId) { m_usLaneGroupId = usId; }

    // The ranges in lane order (index 0 the first lane of the group).
    const std::vector<NDSLaneRange*>& GetLaneRanges() const { return m_vecRanges; }
    // Appends the range and takes it over.
    void AppendLaneRange(NDSLaneRange* pRange) { m_vecRanges.push_back(pRange); }

private:
    NDSLaneRangeMask(const NDSLaneRangeMask&) = delete;
    NDSLaneRangeMask& operator=(const NDSLaneRangeMask&) = delete;

    unsigned short m_usLaneGroupId = 0xFFFF;
    std::vector<NDSLaneRange*> m_vecRanges;
};

inline NDSLaneRangeMask::~NDSLaneRangeMask()
{
    for (NDSLaneRange* pRange : m_vecRanges)
        delete pRange;
}
