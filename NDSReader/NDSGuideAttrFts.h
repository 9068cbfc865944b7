#pragma once

#include <bitset>
#include <map>
#include <vector>

#include "MapModel/DMAttribute.h"
#include "NDSReader/AdasAttrKey.h"

// Lane counts over one range of a feature (vertex numbers from 0).
struct LINK_NUM_LANES_RANGE
{
    unsigned char m_ucNormalLanes = 0;
    unsigned char m_ucExitLanesRight = 0;
    unsigned char m_ucExitLanesLeft = 0;
    unsigned short m_usStartVertex = 0;
    unsigned short m_usEndVertex = 0;
};

// Lane arrow markings over the lanes of a feature. The attribute type code
// LANE_MARKING (91) shares the name: write `struct LANE_MARKING` for the type.
struct LANE_MARKING
{
    // 1 when the feature is referenced in its positive direction or without one.
    unsigned char m_ucDirection = 0;
    // U-turn, right one, right two, right three, ahead, left three, left two,
    // left one.
    std::vector<bool> m_vecArrows;
    // First to fifteenth lane, then the map's notUsed flag.
    std::vector<bool> m_vecLanes;
};

// Guidance attributes of a link or road geo line that hold over ranges of it
// (type code 2003).
class NDSGuideAttrFts : public DMAttribute
{
public:
    // NDS ShoulderLaneType value -> the lanes it applies to.
    typedef std::map<unsigned char, std::bitset<16>> ShoulderLaneMap;

    NDSGuideAttrFts() { SetATC(GUIDE_ATTR_FTS); }
    explicit NDSGuideAttrFts(const AdasAttrKey& key) : m_stKey(key) { SetATC(GUIDE_ATTR_FTS); }
    ~NDSGuideAttrFts() override = default;

    const AdasAttrKey& GetKey() const { return m_stKey; }
    const std::vector<LINK_NUM_LANES_RANGE>& GetLinkNumLanesRange() const { return m_vecNumLanesRanges; }
    const ShoulderLaneMap& GetShoulderLaneType() const { return m_mapShoulderLanes; }
    const std::vector<struct LANE_MARKING>& GetLaneMarking() const { return m_vecLaneMarkings; }

    void SetKey(const AdasAttrKey& key) { m_stKey = key; }
    std::vector<LINK_NUM_LANES_RANGE>& GetLinkNumLanesRange() { return m_vecNumLanesRanges; }
    ShoulderLaneMap& GetShoulderLaneType() { return m_mapShoulderLanes; }
    std::vector<struct LANE_MARKING>& GetLaneMarking() { return m_vecLaneMarkings; }

private:
    AdasAttrKey m_stKey;
    std::vector<LINK_NUM_LANES_RANGE> m_vecNumLanesRanges;
    ShoulderLaneMap m_mapShoulderLanes;
    std::vector<struct LANE_MARKING> m_vecLaneMarkings;
};
