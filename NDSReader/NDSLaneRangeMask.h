#pragma once

#include <vector>

#include "MapEngine/DMAttribute.h"

// The part of one lane an attribute holds on. The type is the NDS
// LaneRangeType value: 0 NO_RANGE (default), 1 COMPLETE_RANGE, 2 PATH_RANGE,
// 3 PERCENTAGE_RANGE, 4 T_VALUES_RANGE. For a path range start and end are
// vertex numbers of the geometry the range belongs to; for the other types
// percentages 0 .. 100 (0 and 0 where the type gives none).
class NDSLaneRange
{
public:
    enum
    {
        NO_RANGE = 0,
        COMPLETE_RANGE = 1,
        PATH_RANGE = 2,
        PERCENTAGE_RANGE = 3,
        T_VALUES_RANGE = 4
    };

    NDSLaneRange() = default;
    NDSLaneRange(unsigned int uiType, unsigned int uiStart, unsigned int uiEnd)
        : m_uiType(uiType), m_uiStart(uiStart), m_uiEnd(uiEnd)
    {
    }

    unsigned int GetType() const { return m_uiType; }
    unsigned int GetStart() const { return m_uiStart; }
    unsigned int GetEnd() const { return m_uiEnd; }
    void SetType(unsigned int uiType) { m_uiType = uiType; }
    void SetStart(unsigned int uiStart) { m_uiStart = uiStart; }
    void SetEnd(unsigned int uiEnd) { m_uiEnd = uiEnd; }

private:
    unsigned int m_uiType = NO_RANGE;
    unsigned int m_uiStart = 0;
    unsigned int m_uiEnd = 0;
};

// The lanes of one lane group an attribute holds on (type code
// LANE_RANGE_MASK): the lane-group id (0xFFFF until set) and one owned range
// per lane of the group, in lane order. A copy copies the ranges.
class NDSLaneRangeMask : public DMAttribute
{
public:
    NDSLaneRangeMask() { SetATC(LANE_RANGE_MASK); }
    NDSLaneRangeMask(const NDSLaneRangeMask& other) : DMAttribute(other), m_usLaneGroupId(other.m_usLaneGroupId)
    {
        for (const NDSLaneRange* pRange : other.m_vecRanges)
            m_vecRanges.push_back(new NDSLaneRange(*pRange));
    }
    NDSLaneRangeMask& operator=(const NDSLaneRangeMask&) = delete;
    ~NDSLaneRangeMask() override
    {
        for (NDSLaneRange* pRange : m_vecRanges)
            delete pRange;
    }

    unsigned short GetLaneGroupId() const { return m_usLaneGroupId; }
    void SetLaneGroupId(unsigned short usId) { m_usLaneGroupId = usId; }
    // The ranges in lane order (index 0 first).
    const std::vector<NDSLaneRange*>& GetLaneRanges() const { return m_vecRanges; }
    // Takes ownership of the range (null is ignored).
    void AppendLaneRange(NDSLaneRange* pRange)
    {
        if (pRange != nullptr)
            m_vecRanges.push_back(pRange);
    }

private:
    unsigned short m_usLaneGroupId = 0xFFFF;
    std::vector<NDSLaneRange*> m_vecRanges;
};
