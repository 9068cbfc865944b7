#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Common/CMMutex.h"
#include "Common/CMPoint.h"
#include "MapModel/MEMapKey.h"
#include "RouteCalculation/RCResult.h"

class DMMapScene;
class MELaneLink;
class MELaneSection;
class MELink;

// Identifier of no centre line or boundary group.
constexpr uint32_t HP_V3_NO_ID = 0x7FFFFFFF;

// One lane link of a lane group of the ADASIS v3 route model.
struct HPLaneInfo : public RCLaneInfo
{
    CMPoint m_ptStart;  // start lane node, degrees
    CMPoint m_ptEnd;    // end lane node, degrees
    uint32_t m_uiCenterLineID = HP_V3_NO_ID;
    uint32_t m_uiLeftBoundaryID = HP_V3_NO_ID;
    uint32_t m_uiRightBoundaryID = HP_V3_NO_ID;
};

// One lane section along the route: offset and length (metres) are those of
// the route's own lane group that holds the section's first route lane.
struct HPLaneGroupInfo : public RCLaneGroupInfo
{
    std::vector<HPLaneInfo> m_vLanes;       // kept lane links, in lane order
    std::vector<uint16_t> m_vRouteLanes;    // lane indices the route uses
    uint8_t m_bDummy = 0;                   // the first route lane is a dummy
};

// One route link with its lane groups in driving order.
struct HPLinkInfo
{
    RC_LINK_KEY m_key;  // ordinal: the last piece visited
    std::vector<HPLaneGroupInfo> m_vLaneGroups;
    float m_fDistance = 0;  // metres, where the groups of the last piece begin
    CMPoint m_ptHead;
    CMPoint m_ptTail;
};

// The whole route model.
struct HPRouteInfo
{
    std::vector<RCPlace> m_vPlaces;
    double m_dLength = 0;  // metres, end of the last route lane group
    std::vector<HPLinkInfo> m_vLinks;
};

// Turns a lane-level route result into the ADASIS v3 route model: the route
// links with their lane groups and lane links, and identifiers for every
// lane centre line and lane-boundary group, numbered 0, 1, 2, ... per route
// in the order they are met (lane, then right, then left boundary). Used on
// the horizon provider's worker thread only.
class HPRouteV3
{
public:
    HPRouteV3();
    virtual ~HPRouteV3();

    // Replaces the model with one built from the result; a null result or
    // one without a route drops the held clone and keeps the model.
    void SetRCResult(const RC_ROUT_CALCULATION_RESULT* pResult);
    // The model, for the caller to copy on this thread.
    HPRouteInfo* GetHPRouteInfo();
    // Rebuilds the model from the held clone.
    void CalHPRouteInfo();

    // The scene's road link of the key; when missing and pPoint is given the
    // scene moves there and looks again. Null when still missing.
    MELink* FindLink(const RC_LINK_KEY& key, CMPoint* pPoint);
    // The identifier of a lane link (bLaneLink) or a boundary group key,
    // a new one when the key is met first.
    uint32_t generateUniqueID(const ME_LANE_LINK_KEY& key, bool bLaneLink);
    // True when the link in that direction is a link of any leg.
    bool IsLinkInRoute(const MELink* pLink, bool bDirection) const;
    // True, with group filled, when a lane group of leg ucPair lists the
    // lane link.
    bool IsLaneInRoute(const MELaneLink* pLaneLink, size_t uiPair, RCLaneGroupInfo& group) const;

    DMMapScene* GetMapScene() const { return m_pMapScene; }

private:
    HPRouteV3(const HPRouteV3&) = delete;
    HPRouteV3& operator=(const HPRouteV3&) = delete;

    void ClearClone();
    // Builds the lane group of a section into link; running offset in metres.
    void BuildLaneGroup(const MELaneSection* pSection, size_t uiPair, HPLinkInfo& link, float& fRunning);
    bool LeadsOntoRoute(const MELaneLink* pLaneLink, bool bPositive);

    DMMapScene* m_pMapScene = nullptr;
    RC_ROUT_CALCULATION_RESULT* m_pRCResult = nullptr;
    CMMutex m_mutex;
    HPRouteInfo m_routeInfo;

    static std::map<ME_LANE_LINK_KEY, uint32_t> m_s_mapLaneLinkGlobalID;
    static std::map<ME_LANE_LINK_KEY, uint32_t> m_s_mapLaneBoundaryGroupID;
    static uint32_t m_s_uiGlobalID;
};

// The road link of the key in the scene; when missing and pPoint is given
// the scene moves to the point (degrees) and looks once more. Null when
// still missing or without a scene.
MELink* HPFindLinkMovingScene(DMMapScene* pScene, const GeoLineKey& key, CMPoint* pPoint);

// The process-wide route model, created on first call.
HPRouteV3* GetSingleton4HPRouteV3();
// Deletes it; the next call creates a fresh one.
void DeleteSingleton4HPRouteV3();
