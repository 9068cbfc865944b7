#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Common/CMPoint.h"
#include "HorizonProvider/HPRouteV3.h"
#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"

class CMLine;
class DMMapScene;
class MELaneLink;
class MELink;
class OGRPoint;

// The ADASIS v3 profile of one lane group of the path, and the translations
// of the map's NDS values into the message enumerations.

// Lane-marking colour (NDS LaneMarkingColor) to the message colour; a
// colour without its own value is Other, "unknown" (15) None.
adasis_v3::v3_eLineMarkingColour NDSColour2ADASISColor(unsigned int uiColour);
// Lane-boundary type (NDS LaneBoundaryType) to the line marking; physical
// boundaries are PhysicalDivider, 26 .. 29 and above 30 Unknown.
adasis_v3::v3_eLineMarking NDSLaneBoundaryType2ADASISLineMarking(unsigned int uiType);
// Form of way of a road link from its link type and flags; Unknown for a
// null link.
adasis_v3::v3_eFormOfWay NDSFormOfWay2ADASISFormOfWay(const MELink* pLink);
// Pole type (NDS LandmarkObjectPoleType 0 .. 7) to the location-object type
// of the same number; above 7 Unclassified.
adasis_v3::v3_eLocationObjectType NDSPoleType2LOT(unsigned int uiType);
// Slope code (0.2 % a step up to +-123, then 24.8, 25 and 30 %) to percent;
// the codes beyond +-126 clamp to +-30 %.
float TransSlop(signed char cCode);
// Curvature code (511 straight, banded steps either side) to 1/m; 1023
// stays 1023; codes 511 or more steps from 511 clamp to the last band's
// end, +-0.16128.
float TransCurvature(unsigned short usCode);
// Side of point against the line from first to last: 0 left, 1 right, 2 on it
// (x east, y north).
int CalPointRegion2Line(const OGRPoint& first, const OGRPoint& last, const OGRPoint& point);

// The lane group number that SetBaseInfoInProfileEntry reads as "every lane
// of the group".
constexpr int HP_V3_ALL_LANES = 200;

// What the profile builder looks up in the map. Points are degrees; a
// lookup that misses may move the map to the point given and look again.
class HPV3ProfileMap
{
public:
    virtual ~HPV3ProfileMap() = default;
    // The road link of the key, or null.
    virtual MELink* FindLink(const GeoLineKey& key, CMPoint* pPoint) = 0;
    // The lane link of the key, or null.
    virtual MELaneLink* FindLaneLink(const ME_LANE_LINK_KEY& key, CMPoint* pPoint) = 0;
    // The lane links leaving the end lane node of pLane (out empty when
    // none or unknown).
    virtual void NextLaneLinks(const MELaneLink* pLane, std::vector<MELaneLink*>& out) = 0;
};

// The lookups through a map scene (the provider's own).
class HPV3SceneProfileMap : public HPV3ProfileMap
{
public:
    explicit HPV3SceneProfileMap(DMMapScene* pScene) : m_pScene(pScene) {}
    MELink* FindLink(const GeoLineKey& key, CMPoint* pPoint) override;
    MELaneLink* FindLaneLink(const ME_LANE_LINK_KEY& key, CMPoint* pPoint) override;
    void NextLaneLinks(const MELaneLink* pLane, std::vector<MELaneLink*>& out) override;

private:
    DMMapScene* m_pScene;
};

// The lane link of the key in the scene; when missing and pPoint is given
// the scene moves to the point and looks once more. Null when still missing
// or without a scene.
MELaneLink* HPFindLaneLinkMovingScene(DMMapScene* pScene, const ME_LANE_LINK_KEY& key, CMPoint* pPoint);

// What the profiles read of the path: its identifier, its lane groups by
// number and lane links by key, the first route place's metres into its
// lane, and the route places (start, waypoints, destination; none: the
// groups cover their lanes to the end).
struct HPV3PathView
{
    uint32_t uiPathId = 0;
    const std::map<unsigned, HPLaneGroupInfo>* pGroups = nullptr;
    const std::map<ME_LANE_LINK_KEY, HPLaneInfo>* pLaneLinks = nullptr;
    double dStartOffsetInLink = 0;
    const std::vector<RCPlace>* pPlaces = nullptr;
};

// The piece of a lane that each lane group of the path covers, in metres
// along the lane's centre line. A group covers its lanes from end to end,
// except where a route place lies on them: the path's first group starts
// at the start place (dStartOffsetInLink), its last group ends at the
// destination, and a waypoint ends one group and starts the next where
// both share one lane section. A position, curvature point or landmark on
// the lane then lies in the group whose piece holds it, scaled by that
// piece: group offset + (d - from) / (to - from) x group length (the first
// group counting from 0).
class HPV3LanePieces
{
public:
    // The path's lane groups on the lane section of group n, measured along
    // centre, a lane of that section dLength metres long.
    HPV3LanePieces(const HPV3PathView& path, unsigned n, const CMLine& centre, double dLength);

    // Of those groups, the one whose piece holds the point dInLane metres
    // along the lane; n itself when the waypoints on the section cannot be
    // told apart from its groups (not one waypoint between two of them).
    unsigned GroupAt(double dInLane) const;
    // The piece of group m (one of those groups) in metres along the lane.
    void Piece(unsigned m, double& dFrom, double& dTo) const;
    // True when the piece of group m ends before the lane does (at the
    // destination or a waypoint).
    bool EndsInside(unsigned m) const;

private:
    std::vector<unsigned> m_vGroups;  // the groups on the section, in path order
    std::vector<double> m_vCuts;      // the waypoints between them, metres along
    double m_dStart = 0;              // where the path starts, for group 0
    double m_dLength = 0;
    unsigned m_uiLast = 0;            // the path's last group
    bool m_bDest = false;             // the destination lies on the section
    double m_dDest = 0;
};

// Builds the profile message of lane group n of the path. Entries, in
// order: linear objects (centre lines, then the markings of the right
// boundaries and of the last lane's left one, one per boundary element),
// their geometries, the lane model, the lane connectivity, one location
// object per pole, two per stop line and one per traffic light, the route
// lanes, form of way, complex intersection, functional road class, tunnel,
// bridge and in town, then per lane its curvature and its slope. Offsets are
// centimetres from the path start. A lane link or road link the map does not
// have drops what needs it; the other entries still go out.
class HPV3ProfileBuilder
{
public:
    HPV3ProfileBuilder(HPV3ProfileMap& map, const HPV3PathView& path) : m_map(map), m_path(path) {}

    // Fills message (appending to it) with the profile of group n.
    void CalcLGProfile(const HPLaneGroupInfo& group, unsigned n, adasis_v3::v3_ProfileMessage& message);
    // The group's start in centimetres, the offset of its entries.
    static uint32_t LGOffset(const HPLaneGroupInfo& group);
    // The common header of an entry of group n: lane numbers 1 .. k of the
    // group for HP_V3_ALL_LANES, else just iLanes; the group's end offset;
    // final on the path's last group.
    void SetBaseInfoInProfileEntry(unsigned n, adasis_v3::v3_ProfileEntry* pEntry, uint32_t uiOffset,
                                   int iLanes) const;

private:
    struct Place
    {
        float fOffset = 0;  // metres
        float fLength = 0;  // metres
    };

    adasis_v3::v3_ProfileEntry* AddEntry(adasis_v3::v3_ProfileMessage& message, adasis_v3::v3_eProfileType eType,
                                         unsigned n, uint32_t uiOffset, int iLanes,
                                         const google::protobuf::Message& value);
    void FillRoadModelProfile(const HPLaneGroupInfo& group, unsigned n, adasis_v3::v3_ProfileMessage& message);
    void FillLocationObject(const HPLaneGroupInfo& group, unsigned n, adasis_v3::v3_ProfileMessage& message);
    void FillOtherProfile(const HPLaneGroupInfo& group, unsigned n, adasis_v3::v3_ProfileMessage& message);
    void FillBaseGeometryProfile(unsigned n, adasis_v3::v3_ProfileMessage& message);
    Place GroupPlace(unsigned n) const;

    HPV3ProfileMap& m_map;
    const HPV3PathView& m_path;
    uint32_t m_uiLGOffset = 0;
};
