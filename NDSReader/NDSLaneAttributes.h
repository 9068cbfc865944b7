#pragma once

#include <memory>
#include <vector>

#include "MapModel/DMAttribute.h"
#include "NDSReader/AdasAttrKey.h"
#include "NDSReader/NDSLaneRange.h"

// The small attribute records of the lane building block. The lane tile
// makes them from its attribute maps; a lane range mask met after a record
// in the same value list is attached to it and says which lanes of which
// lane group the record holds on. Each record owns its mask.

// Arrows painted on a lane (type code 91): eight flags, 0 or 1.
class NDSLaneMarking : public DMAttribute
{
public:
    // Positions of the arrow flags.
    enum Arrow
    {
        U_TURN = 0,
        RIGHT_ONE = 1,
        RIGHT_TWO = 2,
        RIGHT_THREE = 3,
        AHEAD = 4,
        LEFT_THREE = 5,
        LEFT_TWO = 6,
        LEFT_ONE = 7,
        ARROW_COUNT = 8
    };

    NDSLaneMarking() { SetATC(LANE_MARKING); }
    ~NDSLaneMarking() override = default;

    // The flag of an arrow (0 or 1); 0 for a position outside the eight.
    unsigned char GetArrow(Arrow eArrow) const
    {
        return eArrow >= U_TURN && eArrow < ARROW_COUNT ? m_aucArrows[eArrow] : 0;
    }
    void SetArrow(Arrow eArrow, bool bSet)
    {
        if (eArrow >= U_TURN && eArrow < ARROW_COUNT)
            m_aucArrows[eArrow] = bSet ? 1 : 0;
    }
    unsigned char IsUTurn() const { return m_aucArrows[U_TURN]; }
    unsigned char IsRightOne() const { return m_aucArrows[RIGHT_ONE]; }
    unsigned char IsRightTwo() const { return m_aucArrows[RIGHT_TWO]; }
    unsigned char IsRightThree() const { return m_aucArrows[RIGHT_THREE]; }
    unsigned char IsAhead() const { return m_aucArrows[AHEAD]; }
    unsigned char IsLeftThree() const { return m_aucArrows[LEFT_THREE]; }
    unsigned char IsLeftTwo() const { return m_aucArrows[LEFT_TWO]; }
    unsigned char IsLeftOne() const { return m_aucArrows[LEFT_ONE]; }

    // The attached mask, or null.
    NDSLaneRangeMask* GetLaneRangeMask() const { return m_pLaneRangeMask.get(); }
    // Attaches the mask, releasing one attached before.
    void SetLaneRangeMask(std::unique_ptr<NDSLaneRangeMask> pMask) { m_pLaneRangeMask = std::move(pMask); }

private:
    unsigned char m_aucArrows[ARROW_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::unique_ptr<NDSLaneRangeMask> m_pLaneRangeMask;
};

// A race-track lane (type code 191): a flag that is always 1.
class NDSIsRaceTrack : public DMAttribute
{
public:
    NDSIsRaceTrack() { SetATC(IS_RACE_TRACK); }
    ~NDSIsRaceTrack() override = default;

    unsigned char IsDummy() const { return m_ucDummy; }

    NDSLaneRangeMask* GetLaneRangeMask() const { return m_pLaneRangeMask.get(); }
    void SetLaneRangeMask(std::unique_ptr<NDSLaneRangeMask> pMask) { m_pLaneRangeMask = std::move(pMask); }

private:
    unsigned char m_ucDummy = 1;
    std::unique_ptr<NDSLaneRangeMask> m_pLaneRangeMask;
};

// The physical width of a road (type code 96), the NDS metricRoadWidth
// value. The lane tile keeps no record of this kind.
class NDSLaneAttribute : public DMAttribute
{
public:
    NDSLaneAttribute() { SetATC(PHYSICAL_WIDTH_METRIC); }
    ~NDSLaneAttribute() override = default;

    unsigned short GetMetricRoadWidth() const { return m_usMetricRoadWidth; }
    void SetMetricRoadWidth(unsigned short usWidth) { m_usMetricRoadWidth = usWidth; }

    NDSLaneRangeMask* GetLaneRangeMask() const { return m_pLaneRangeMask.get(); }
    void SetLaneRangeMask(std::unique_ptr<NDSLaneRangeMask> pMask) { m_pLaneRangeMask = std::move(pMask); }

private:
    std::unique_ptr<NDSLaneRangeMask> m_pLaneRangeMask;
    unsigned short m_usMetricRoadWidth = 0;
};

// The feature a lane group belongs to: the base link or road geo line
// (AdasAttrKey) and the lane group's id (0xFFFF until converted). The type
// code LANE_GROUP_FEATURE_REFERENCE hides the name: write
// "struct LANE_GROUP_FEATURE_REFERENCE".
struct LANE_GROUP_FEATURE_REFERENCE
{
    AdasAttrKey m_feature;
    unsigned short m_usLaneGroupId = 0xFFFF;

    bool operator==(const LANE_GROUP_FEATURE_REFERENCE& other) const
    {
        return m_feature == other.m_feature && m_usLaneGroupId == other.m_usLaneGroupId;
    }
};

// The lane-group feature references of one feature (type code 1009), in the
// order the map gives them.
class NDSLaneGroupFeatureReference : public DMAttribute
{
public:
    NDSLaneGroupFeatureReference() { SetATC(LANE_GROUP_FEATURE_REFERENCE); }
    ~NDSLaneGroupFeatureReference() override = default;

    const std::vector<struct LANE_GROUP_FEATURE_REFERENCE>& GetFeatureReferences() const { return m_vecReferences; }
    void AppendFeatureReference(const struct LANE_GROUP_FEATURE_REFERENCE& ref) { m_vecReferences.push_back(ref); }

private:
    std::vector<struct LANE_GROUP_FEATURE_REFERENCE> m_vecReferences;
};

// A list of lane markings; owns them. The readers of this system build none.
class NDSLaneMarkingGroup
{
public:
    NDSLaneMarkingGroup() = default;
    ~NDSLaneMarkingGroup()
    {
        for (NDSLaneMarking* pMarking : m_vecMarkings)
            delete pMarking;
    }

    const std::vector<NDSLaneMarking*>& GetLaneMarkings() const { return m_vecMarkings; }
    // Appends the marking and takes it over.
    void AppendLaneMarking(NDSLaneMarking* pMarking) { m_vecMarkings.push_back(pMarking); }

private:
    NDSLaneMarkingGroup(const NDSLaneMarkingGroup&) = delete;
    NDSLaneMarkingGroup& operator=(const NDSLaneMarkingGroup&) = delete;

    std::vector<NDSLaneMarking*> m_vecMarkings;
};
