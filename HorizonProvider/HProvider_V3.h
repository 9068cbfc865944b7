#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "Common/CMPoint.h"
#include "Common/log/CMLogThrottle.h"
#include "HorizonProvider/HPRouteV3.h"
#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"
#include "HorizonProvider/HProvider_V3Profile.h"
#include "MapMatching/MMRecords.h"

class DMMapScene;
class MELaneLink;
class MELink;

namespace ZMQ {
class Publisher;
}

// The ADASIS v3 horizon provider. A route becomes one path (identifiers 8 ..
// 54, then 0 ..): MakePath sends its path control, the route places (global
// data 119) and the simulated route points (121); then each cycle
// (CalcSendDataV3) sends the vehicle's position on the path, its absolute
// position (global data 49), profile control for the lane groups left
// behind and one profile message per lane group entering the look-ahead
// window of about 2000 m. Offsets are centimetres along the path, lane
// groups are numbered 0, 1, ... in driving order. Every message goes out in
// its own envelope, carrying the cycle's counter (1 .. 100000, then 1).
//
// Everything runs on the horizon worker's thread except SetRetransmissionMsg
// (the receive task) and the two map copies, which take m_mtxMaps.
class HProvider_V3
{
public:
    using Sink = std::function<void(const adasis_v3::v3_MessageOnBus&)>;
    using HaveRoutePoints = std::function<bool()>;
    using GetRoutePoints = std::function<void(std::vector<CMPoint>&)>;

    // The provider on the process-wide publisher (port 7755), after a 500 ms
    // wait for subscribers to connect; its route points come from the drive
    // simulation's store (g_SimDataPoints).
    HProvider_V3();
    // A provider that hands its envelopes to sink (tests, no wait).
    explicit HProvider_V3(Sink sink);
    ~HProvider_V3();

    bool GetRetransmissionStatus() const { return m_bRetransmission.load(); }
    void SetRetransmissionStatus(bool bOn) { m_bRetransmission = bOn; }
    // The next path identifier: (id + 1) mod 55.
    void CreatePathID() { m_uiPathID = (m_uiPathID + 1) % 55; }
    uint32_t GetPathID() const { return m_uiPathID; }
    uint32_t GetCyclicCounter() const { return m_uiCyclicCounter; }

    // The ADASIS v3 step of a horizon pass that took new data: on a new
    // route or a retransmission request, with a route, the route model is
    // rebuilt and a new path made (nothing more this pass); a request
    // without a route is dropped. Then the cycle runs on mm when there is a
    // route, and new simulated route points are sent.
    void Step(const RC_ROUT_CALCULATION_RESULT& route, bool bNewRoute, const _MM_MAP_MATCHING_RESULT& mm);
    // A new path from HPRouteV3's model: path control, route places, route
    // points, and the MakePath line on standard error.
    void MakePath();
    void SetMMResult(const _MM_MAP_MATCHING_RESULT& result) { m_mmResult = result; }
    // One cycle: the counter advances; then, with the vehicle on a lane
    // group of the path, position, vehicle position, profile control and
    // the profiles of the groups entering the window.
    void CalcSendDataV3();
    // The simulation's route points as global data 121 (also none).
    void SendRouteResultPoints();
    // True when the route-point source has points to hand over.
    bool HaveRouteResultPoints() const;
    // Where route points come from (the drive simulation, which lives above
    // this module): whether new points were published, and the points
    // (which marks them handed over). Unset: no points.
    void SetRoutePointSource(HaveRoutePoints have, GetRoutePoints get)
    {
        m_haveRoutePoints = std::move(have);
        m_getRoutePoints = std::move(get);
    }
    // The drive simulation started (false) or was stopped with its stop
    // button (true). Nothing here depends on it: the flag is ignored.
    void SetSimuStopInfo(bool) {}

    // From the receive task: stores the envelope and takes a retransmission
    // request or its withdrawal from it. A request is logged when it
    // arrives, and again when Step serves it (or drops it without a route);
    // each of the two lines at most once a second, saying how many were
    // held back.
    void SetRetransmissionMsg(const adasis_v3::v3_MessageOnBus& envelope);

    // Copies for other threads.
    void GetPathLaneGroup(std::map<unsigned, HPLaneGroupInfo>& out) const;
    void GetSendLaneGroup(std::map<unsigned, HPLaneGroupInfo>& out) const;

    // For tests: the path's lane groups replace those of the model, as
    // MakePath numbers them (no message is sent).
    void SetPathLaneGroups(const std::vector<HPLaneGroupInfo>& groups);
    // The window step and profile control for a vehicle in group n at
    // uiOffset centimetres (what CalcSendDataV3 does after the position).
    void StepWindow(uint32_t n, uint32_t uiOffset);
    // The profile message of lane group n of the path (appended to message).
    void CalcLGProfile(const HPLaneGroupInfo& group, unsigned n, adasis_v3::v3_ProfileMessage& message);
    uint32_t GetCurGroup() const { return m_uiCurGroup; }
    uint32_t GetCurOffset() const { return m_uiCurOffset; }

    // Centimetres of the vehicle along the path in lane group n, given its
    // metres dInLane along a lane link of dLaneLength metres. Group 0 counts
    // from dStart metres into the lane and never goes below 0; a lane of no
    // length beyond the start gives the group's start. Each group counts on
    // from its own offset (group 0's is 0 unless the route starts on a link
    // without lanes).
    static uint32_t OffsetInPath(uint32_t n, const HPLaneGroupInfo& group, double dInLane, double dLaneLength,
                                 double dStart);
    // The same for lane group n covering the lane from dFrom to dTo metres
    // only (the start place, the destination or a waypoint lies on the
    // lane): the vehicle's share of that piece scales the group's length.
    // Group 0 counts from the start place.
    static uint32_t OffsetInPiece(uint32_t n, const HPLaneGroupInfo& group, double dInLane, double dFrom,
                                  double dTo);

    // The bearing of the segment from a to b on the ground, degrees
    // clockwise from north (0 .. 360), with the metres of a degree of
    // longitude and latitude of the WGS84 ellipsoid at its middle; NaN for
    // two equal points.
    static double SegmentBearing(const CMPoint& a, const CMPoint& b);
    // The matched link's angle fLinkAngle (degrees clockwise from north, as
    // matching measures segment a-b of the link: on the plane of longitude
    // and latitude degrees, turned by 180 against the link) with that
    // plane's error on this segment taken out: the direction a vehicle
    // driving along the segment heads. fLinkAngle itself for a segment of
    // no length.
    static float GroundLinkAngle(float fLinkAngle, const CMPoint& a, const CMPoint& b);

private:
    HProvider_V3(const HProvider_V3&) = delete;
    HProvider_V3& operator=(const HProvider_V3&) = delete;

    void ClearData();
    uint32_t PosMatchPath() const;
    // What the profiles and the pieces of lanes read of the path.
    HPV3PathView PathView() const;
    // Metres of the point along the matched lane link's centre line (0
    // without the road link of key or the lane link).
    double CalcPosOffsetInLink(const GeoLineKey& key, const CMPoint& point);
    // Metres of the start place along its lane, where the path starts in
    // the first lane group: along the matched lane when the vehicle is on
    // that group's section, otherwise (not matched yet, or gone on) along
    // the start place's own lane link. 0 when the lane is not in the map.
    double CalcStartOffsetInLane();
    // The vehicle's centimetres along the path in lane group n; moves n on
    // to the group of the same lane section that holds the vehicle.
    uint32_t CalcPosOffsetInPath(uint32_t& n);
    // The angle of the matched link where the vehicle is, on the ground
    // (GroundLinkAngle of its matched segment); the result's own link angle
    // when the link or the segment is not in the map.
    float LinkAngleOnGround(const _MM_MAP_MATCHING_RESULT& result);
    uint32_t CreatePositionMsg2Send(const _MM_MAP_MATCHING_RESULT& result);
    void CreatGlobalMsg2Send(const _MM_MAP_MATCHING_RESULT& result);
    void CreatProfileControlMsg2Send(uint32_t n);
    void CreatProfileMsg2Send(const std::map<unsigned, HPLaneGroupInfo>& groups);
    void CreatPathControlMsg2Send();
    void FillRoutePlacesProfile(adasis_v3::v3_GlobalDataMessage& message) const;
    MELink* FindLink(const RC_LINK_KEY& key, CMPoint* pPoint);
    MELaneLink* FindLaneLink(const ME_LANE_LINK_KEY& key, CMPoint* pPoint);
    void FindLaneGroup(uint32_t n, HPLaneGroupInfo& out) const;
    void Send(adasis_v3::v3_eMessageType eType, const google::protobuf::Message& inner);
    void NumberLaneGroups();

    adasis_v3::v3_PositionMessage m_positionMsg;
    std::atomic<bool> m_bRetransmission{false};
    adasis_v3::v3_MessageOnBus m_recvMsg;
    uint32_t m_uiPathID = 7;
    uint32_t m_uiCurOffset = 0;
    uint32_t m_uiCurGroup = 0;
    uint32_t m_uiPrevGroup = 0;
    HPLaneGroupInfo m_curGroupInfo;
    uint32_t m_uiLGOffset = 0x7FFFFFFF;
    uint32_t m_uiLastWindowEnd = 0;
    uint32_t m_uiWindowEnd = 0;
    double m_dStartOffsetInLink = 0;
    uint32_t m_uiLastAddedGroup = 0;
    uint32_t m_uiLastAddedStart = 0;
    int32_t m_iAhead = 0;
    _MM_MAP_MATCHING_RESULT m_mmResult;
    HPRouteInfo m_routeInfo;
    std::map<unsigned, HPLaneGroupInfo> m_mapPathLaneGroup;
    std::map<unsigned, HPLaneGroupInfo> m_mapSendLaneGroup;
    std::map<unsigned, HPLaneGroupInfo> m_mapWindowLaneGroup;
    uint32_t m_uiCyclicCounter = 0;
    std::map<ME_LANE_LINK_KEY, HPLaneInfo> m_mapPathLaneLink;
    DMMapScene* m_pMapScene = nullptr;
    ZMQ::Publisher* m_pPublisher = nullptr;

    Sink m_sink;
    HaveRoutePoints m_haveRoutePoints;
    GetRoutePoints m_getRoutePoints;
    mutable std::mutex m_mtxMaps;
    CMLogThrottle m_requestLog;
    CMLogThrottle m_serveLog;
};

// The process-wide provider, created on first call (500 ms wait).
HProvider_V3* GetSingleton4HProviderV3();
// The process-wide provider when it exists; null otherwise (nothing is
// created: no port is bound, no wait).
HProvider_V3* FindSingleton4HProviderV3();
// Deletes it, with the route model.
void DeleteSingleton4HProviderV3();
