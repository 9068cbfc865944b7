#pragma once

#include <vector>

// Type code of an attribute record: the NDS attribute type code where the
// record stands for an NDS attribute, 2000 .. 2003 for the system's own records.
enum AttributeTypeCode : int
{
    VALIDITY_RANGE = 0,
    LANE_MARKING = 91,
    PHYSICAL_WIDTH_METRIC = 96,
    CURVATURE = 97,
    SLOPE_ARRAY = 101,
    IS_RACE_TRACK = 191,
    LANE_GROUP = 1006,
    LANE_RANGE_MASK = 1007,
    LANE_GROUP_FEATURE_REFERENCE = 1009,
    LANE_WIDTH_ARRAY = 1051,
    LANDMARK_SIGN = 1070,
    LANDMARK_POLE = 1071,
    LANDMARK_MARKING = 1072,
    LANDMARK_TRAFFIC_LIGHT = 1073,
    LANDMARK_WALL = 1074,
    ROAD_FIXED_ATTR = 2000,
    RULE_TURN_ATTR = 2001,
    GUIDE_ATTR = 2002,
    GUIDE_ATTR_FTS = 2003,
};

// Base of every attribute record that links, lane links and tiles carry.
// Derived records set their code in their constructor; until then it is 0.
// Owners delete attributes through this base.
class DMAttribute
{
public:
    DMAttribute() = default;
    virtual ~DMAttribute() = default;

    AttributeTypeCode GetATC() const { return m_eATC; }
    void SetATC(AttributeTypeCode code) { m_eATC = code; }

private:
    AttributeTypeCode m_eATC = VALIDITY_RANGE;
};

// A list of attribute records that is itself an attribute (code 0 unless set).
// It holds its elements by pointer and does not delete them: whoever filled it
// decides who releases them.
class DMAttributeVector : public DMAttribute, public std::vector<DMAttribute*>
{
public:
    DMAttributeVector() = default;
    ~DMAttributeVector() override = default;
};

// The same for one record type, e.g. the landmarks of one kind on a link; the
// creator sets its code to that of its elements. Does not delete its elements.
template <class T>
class DMAttributeVectorT : public DMAttribute, public std::vector<T*>
{
public:
    DMAttributeVectorT() = default;
    ~DMAttributeVectorT() override = default;
};
