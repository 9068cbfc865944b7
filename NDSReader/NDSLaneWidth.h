#pragma once

#include <map>
#include <memory>
#include <vector>

#include "MapModel/DMAttribute.h"

// Lane-width profiles (type code 1051): one profile per lane, per exit lane
// on the right and per exit lane on the left; each maps a vertex number of
// the feature's line (from 0) to the map's lane-width code as stored.
class NDSLaneWidth : public DMAttribute
{
public:
    typedef std::map<unsigned short, unsigned char> Profile;
    typedef std::vector<std::unique_ptr<Profile>> ProfileList;

    NDSLaneWidth() { SetATC(LANE_WIDTH_ARRAY); }
    ~NDSLaneWidth() override = default;

    // The three lists themselves.
    const ProfileList& GetLaneWidth() const { return m_vecLanes; }
    const ProfileList& GetExitLaneWidthRight() const { return m_vecExitRight; }
    const ProfileList& GetExitLaneWidthLeft() const { return m_vecExitLeft; }
    ProfileList& GetLaneWidth() { return m_vecLanes; }
    ProfileList& GetExitLaneWidthRight() { return m_vecExitRight; }
    ProfileList& GetExitLaneWidthLeft() { return m_vecExitLeft; }

    // out = the width at the lowest vertex number of every non-empty profile
    // of the list, in list order. 0.
    int GetLaneWidth(std::vector<unsigned char>& out) const { return FirstWidths(m_vecLanes, out); }
    int GetExitLaneWidthRight(std::vector<unsigned char>& out) const { return FirstWidths(m_vecExitRight, out); }
    int GetExitLaneWidthLeft(std::vector<unsigned char>& out) const { return FirstWidths(m_vecExitLeft, out); }

private:
    static int FirstWidths(const ProfileList& profiles, std::vector<unsigned char>& out)
    {
        out.clear();
        for (const std::unique_ptr<Profile>& profile : profiles)
            if (profile && !profile->empty())
                out.push_back(profile->begin()->second);
        return 0;
    }

    ProfileList m_vecLanes;
    ProfileList m_vecExitRight;
    ProfileList m_vecExitLeft;
};
