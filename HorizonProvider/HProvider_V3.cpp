/*
 * Turns a calculated route and the matched vehicle position into ADASIS v3 messages, each wrapped
 * in an envelope and given to a sink or the publisher. Step drives it: a new route or a
 * retransmission request rebuilds the path and announces it, and other cycles send the position,
 * release the lane groups left behind and send profiles of those newly in reach. Lane groups are
 * numbered from 0 along the route, and this number links position, window and profiles. The
 * window's counters carry over between cycles, so ClearData must run before another path is
 * numbered. A mutex covers the maps that the getters copy.
 */
#include "HorizonProvider/HProvider_V3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMLine.h"
#include "Common/CMSingleton.h"
#include "Common/CMSleep.h"
#include "Common/CMTile.h"
#include "Common/SimDataPointStore.h"
#include "Common/communication/ZMQ/Publisher.h"
#include "Common/log/CMLog.h"
#include "Common/log/CMLogThrottle.h"
#include "HorizonProvider/HPV3Envelope.h"
#include "HorizonProvider/HProvider_V3Profile.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELink.h"

namespace {

const unsigned char kSceneLevel = 13;
const int kSceneTiles = 4;
// Returned by PosMatchPath when the vehicle is on no group of the path. It has to be tested before
// being used as a group number.
const uint32_t kNoGroup = 0xFFFFFFFF;
const uint32_t kNoParent = 0x7FFFFFFF;
// The window takes lane groups that start up to this far ahead (cm).
const int32_t kWindowAhead = 199999;

class HProviderV3Singleton : public CMSingleton<HProvider_V3>
{
};

DMMapScene* AllocScene()
{
    // The scene spans four by four tiles at its level. It belongs to the provider, which frees it
    // in the destructor.
    const CMSize viewport(kSceneTiles * GetTileWidth(kSceneLevel), kSceneTiles * GetTileHeight(kSceneLevel));
    return DM_AllocMapScene(MAP_APP_HP, kSceneLevel, viewport);
}

// Longitude and latitude become angle units, so 90 degrees is 1073741824. The altitude keeps its
// unit and only loses its fraction: 12.8 becomes 12.
void FillPoint(adasis_v3::v3_WGS84Point* pOut, const CMPoint& point)
{
    pOut->set_m_ilongitude(HPV3DegreesToUnits(point.getX()));
    pOut->set_m_ilatitude(HPV3DegreesToUnits(point.getY()));
    pOut->set_m_ialtitude(static_cast<int32_t>(point.getZ()));
}

// One global data message holding a serialised value of the type.
adasis_v3::v3_GlobalDataMessage GlobalData(adasis_v3::v3_eProfileType eType, const google::protobuf::Message& value)
{
    // The value is serialised into a byte buffer inside the message, and Send serialises the whole
    // once more into the envelope. A reader therefore unpacks twice, using the type to choose how
    // to read the inner buffer.
    adasis_v3::v3_GlobalDataMessage message;
    message.set_m_idataarraynum(1);
    adasis_v3::v3_GlobalData* pData = message.add_m_vdatas();
    pData->set_m_etype(eType);
    pData->set_m_eavailable(adasis_v3::Available_Valid);
    const std::string strValue = value.SerializeAsString();
    pData->set_m_stprofilevaluebuffersize(static_cast<uint32_t>(strValue.size()));
    pData->set_m_stprofilevaluebuffer(strValue);
    return message;
}

// Metres from b to the foot of p on the line through a and b, positive
// beyond b seen from a (on the plane of b's latitude: for a few metres).
double MetresAlong(const CMPoint& a, const CMPoint& b, const CMPoint& p)
{
    const double dDegToRad = 0.017453292519943295;
    const double dMetresPerDegree = 6371008.8 * dDegToRad;
    // A degree of longitude shrinks with the cosine of the latitude. Both vectors are scaled alike
    // so that their product and length are in degrees of equal size, turned into metres only at
    // the end.
    const double dCos = std::cos(b.getY() * dDegToRad);
    const double dUx = (b.getX() - a.getX()) * dCos;
    const double dUy = b.getY() - a.getY();
    const double dLength = std::hypot(dUx, dUy);
    // Two equal points give no direction, and dividing by the length would give NaN. The negated
    // test catches a NaN length as well.
    if (!(dLength > 0))
        return 0;
    const double dVx = (p.getX() - b.getX()) * dCos;
    const double dVy = p.getY() - b.getY();
    // The projection of b to p on the direction of a to b. Near the equator, a point 0.0001
    // degrees further along an eastward line gives about 11.1 metres; one on the other side of b
    // gives a negative value.
    return (dUx * dVx + dUy * dVy) / dLength * dMetresPerDegree;
}

// What a log line kept to one a second adds about those held back before it
// (szWhat: "" or a noun followed by a space).
std::string HeldBack(unsigned nHeld, const char* szWhat)
{
    // For 3 and "requests " this gives " (3 more requests since the last line)"; for 0 it gives
    // nothing, so the log line stays short.
    return nHeld > 0 ? " (" + std::to_string(nHeld) + " more " + szWhat + "since the last line)" : std::string();
}

}  // namespace

HProvider_V3* GetSingleton4HProviderV3()
{
    return HProviderV3Singleton::GetSingletonInstance();
}

HProvider_V3* FindSingleton4HProviderV3()
{
    return HProviderV3Singleton::GetExistingInstance();
}

void DeleteSingleton4HProviderV3()
{
    HProviderV3Singleton::DestroySingletonInstance();
}

HProvider_V3::HProvider_V3() : m_pMapScene(AllocScene()), m_pPublisher(ZMQ::Publisher::getInstance())
{
    SetRoutePointSource(&::HaveRouteResultPoints, &::GetRouteResultPoints);
    // Give subscribers time to connect before the first message.
    SleepMS(500);
}

// Output goes to the sink alone. There is no wait for subscribers and no source of route points is
// set here, unlike in the other constructor.
HProvider_V3::HProvider_V3(Sink sink) : m_pMapScene(AllocScene()), m_sink(std::move(sink)) {}

HProvider_V3::~HProvider_V3()
{
    if (m_pMapScene != nullptr)
        DM_FreeMapScene(m_pMapScene);
    // The route object that Step and MakePath work with is removed along with the provider, so it
    // must not be used by others after that.
    DeleteSingleton4HPRouteV3();
    ClearData();
}

// All messages of a cycle carry the same counter, since it advances in CalcSendDataV3 and not
// here. A message that does not serialise is dropped without a report, and a sink takes precedence
// over the publisher.
void HProvider_V3::Send(adasis_v3::v3_eMessageType eType, const google::protobuf::Message& inner)
{
    adasis_v3::v3_MessageOnBus envelope;
    if (!HPV3MakeEnvelope(m_uiCyclicCounter, eType, inner, envelope))
        return;
    if (m_sink)
        m_sink(envelope);
    else if (m_pPublisher != nullptr)
        m_pPublisher->send(&envelope);
}

// Forgets the path and all progress along it, but keeps the path id, the cyclic counter and the
// last match. It takes the mutex itself, so a caller must not hold it.
void HProvider_V3::ClearData()
{
    {
        std::lock_guard<std::mutex> lock(m_mtxMaps);
        m_mapPathLaneGroup.clear();
        m_mapSendLaneGroup.clear();
    }
    m_mapWindowLaneGroup.clear();
    m_mapPathLaneLink.clear();
    m_uiCurOffset = 0;
    m_uiCurGroup = 0;
    m_uiPrevGroup = 0;
    // 0 stands for nothing sent yet and makes the next window go out whole.
    m_uiLastWindowEnd = 0;
    m_uiWindowEnd = 0;
    m_uiLastAddedGroup = 0;
    m_uiLastAddedStart = 0;
    m_iAhead = 0;
    // Rebuilding the path is what answers a retransmission request, so clearing the flag here
    // marks it as served.
    m_bRetransmission = false;
}

// The number runs on across links: with two groups on the first link and three on the second they
// are 0 to 4. It is the position on the path, and later comparisons of numbers rely on it rising
// in driving order.
void HProvider_V3::NumberLaneGroups()
{
    std::lock_guard<std::mutex> lock(m_mtxMaps);
    m_mapPathLaneGroup.clear();
    m_mapPathLaneLink.clear();
    unsigned uiNumber = 0;
    for (const HPLinkInfo& link : m_routeInfo.m_vLinks)
    {
        for (const HPLaneGroupInfo& group : link.m_vLaneGroups)
        {
            m_mapPathLaneGroup.emplace(uiNumber++, group);
            for (const HPLaneInfo& lane : group.m_vLanes)
                m_mapPathLaneLink.emplace(lane.m_stKey, lane);
        }
    }
}

// Sets a path directly from lane groups, all placed on a single link, and sends nothing. The route
// places are emptied too. Together with StepWindow this runs the window without a calculated
// route.
void HProvider_V3::SetPathLaneGroups(const std::vector<HPLaneGroupInfo>& groups)
{
    ClearData();
    m_routeInfo = HPRouteInfo();
    HPLinkInfo link;
    link.m_vLaneGroups = groups;
    m_routeInfo.m_vLinks.push_back(link);
    NumberLaneGroups();
}

// The order matters: old state is cleared first, the groups are numbered next, and the start
// offset is computed from group 0 before path control sends it. The route is copied, so later
// changes to the route object do not touch this path.
void HProvider_V3::MakePath()
{
    ClearData();
    m_routeInfo = *GetSingleton4HPRouteV3()->GetHPRouteInfo();
    NumberLaneGroups();
    m_dStartOffsetInLink = CalcStartOffsetInLane();
    CreatPathControlMsg2Send();
    std::fputs(">>>>>>>>>> TAVRIN debug >>>>>>>>> MakePath\n", stderr);
    adasis_v3::v3_GlobalDataMessage places;
    FillRoutePlacesProfile(places);
    Send(adasis_v3::MessageType_GlobalData, places);
    SendRouteResultPoints();
}

void HProvider_V3::CreatPathControlMsg2Send()
{
    adasis_v3::v3_PathControlMessage message;
    // Only one path is announced, so the first and last id are the same and there is one entry,
    // without a parent.
    message.set_m_iidfirst(m_uiPathID);
    message.set_m_iidlast(m_uiPathID);
    message.set_m_ivaluearraynum(1);
    adasis_v3::v3_PathControl* pControl = message.add_m_vvalues();
    pControl->set_m_iid(m_uiPathID);
    pControl->set_m_iparentid(kNoParent);
    // Metres to whole centimetres, cut off rather than rounded: 12.345 becomes 1234.
    pControl->set_m_ioffset(static_cast<uint32_t>(std::trunc(100.0 * m_dStartOffsetInLink)));
    Send(adasis_v3::MessageType_PathControl, message);
}

void HProvider_V3::FillRoutePlacesProfile(adasis_v3::v3_GlobalDataMessage& message) const
{
    adasis_v3::v3_RouteResultProfileValue value;
    value.set_m_iwholeroutelength(static_cast<uint32_t>(std::trunc(100.0 * m_routeInfo.m_dLength)));
    for (const RCPlace& place : m_routeInfo.m_vPlaces)
        FillPoint(value.add_m_vpoints(), place.m_stPoint);
    value.set_m_ipointnum(static_cast<uint32_t>(m_routeInfo.m_vPlaces.size()));
    message = GlobalData(adasis_v3::ProfileType_RoutePlaces, value);
}

bool HProvider_V3::HaveRouteResultPoints() const
{
    return m_haveRoutePoints && m_haveRoutePoints();
}

// Sends a message even when there are no points, with a count of 0. Step asks
// HaveRouteResultPoints first, while MakePath calls this for each new path regardless.
void HProvider_V3::SendRouteResultPoints()
{
    std::vector<CMPoint> points;
    if (m_getRoutePoints)
        m_getRoutePoints(points);
    adasis_v3::v3_ShowRouteResult value;
    for (const CMPoint& point : points)
        FillPoint(value.add_m_vpoints(), point);
    value.set_m_ipointnum(static_cast<uint32_t>(points.size()));
    Send(adasis_v3::MessageType_GlobalData, GlobalData(adasis_v3::ProfileType_ShowRoute, value));
}

// Only the inner key is passed on, so the direction given in the RC_LINK_KEY makes no difference.
MELink* HProvider_V3::FindLink(const RC_LINK_KEY& key, CMPoint* pPoint)
{
    return HPFindLinkMovingScene(m_pMapScene, key.m_stKey, pPoint);
}

MELaneLink* HProvider_V3::FindLaneLink(const ME_LANE_LINK_KEY& key, CMPoint* pPoint)
{
    return HPFindLaneLinkMovingScene(m_pMapScene, key, pPoint);
}

// For a number not on the path out keeps what it held. A caller that has to tell the cases apart
// must check the number itself.
void HProvider_V3::FindLaneGroup(uint32_t n, HPLaneGroupInfo& out) const
{
    auto it = m_mapPathLaneGroup.find(n);
    if (it != m_mapPathLaneGroup.end())
        out = it->second;
}

// Despite the link key, the distance is measured in metres along the centre line of the matched
// lane. The link lookup only makes sure that the link is loaded; without link or lane the result
// is 0.
double HProvider_V3::CalcPosOffsetInLink(const GeoLineKey& key, const CMPoint& point)
{
    CMPoint target = point;
    if (FindLink(RC_LINK_KEY(key, true), &target) == nullptr)
        return 0;
    CMPoint vehicle = m_mmResult.m_stPoint;
    const MELaneLink* pLane = FindLaneLink(m_mmResult.m_stLaneLinkKey, &vehicle);
    if (pLane == nullptr)
        return 0;
    const CMLine& line = pLane->GetCenterLine();
    CMPoint foot;
    double dAlong = line.Project(point, foot);
    // On a link without lanes after the lane the matcher keeps the lane
    // behind the vehicle: the vehicle is on beyond the lane's end, along the
    // way the lane's last segment points, and the offset keeps pace.
    const GeoLineKey& laneRoad = m_mmResult.m_stLaneLinkKey.m_stSectionKey.m_stLinkKey;
    // All conditions are needed: a last segment to take the direction from, a point on another
    // link than the lane, and a foot exactly on the lane's end. A vehicle 6 metres past an 80
    // metre lane then gets 86. The maximum with 0 keeps the offset from falling back.
    const int n = line.getNumPoints();
    if (n >= 2 && (key.m_iTileId != laneRoad.m_iTileId || key.m_usIndex != laneRoad.m_usIndex) &&
        foot.getX() == line.getX(n - 1) && foot.getY() == line.getY(n - 1))
        dAlong += std::max(0.0, MetresAlong(CMPoint(line.getX(n - 2), line.getY(n - 2)),
                                            CMPoint(line.getX(n - 1), line.getY(n - 1)), point));
    return dAlong;
}

// Metres from the start of the first lane to the place where the route begins. It looks at group
// 0, so the groups have to be numbered before. Without places, or when the lane cannot be found,
// it is 0.
double HProvider_V3::CalcStartOffsetInLane()
{
    if (m_routeInfo.m_vPlaces.empty())
        return 0;
    const RCPlace& start = m_routeInfo.m_vPlaces.front();
    const auto itFirst = m_mapPathLaneGroup.find(0);
    // A route that starts on a link without lanes meets its first lanes
    // further on, where it enters their link: at their start.
    if (itFirst != m_mapPathLaneGroup.end() && itFirst->second.m_fOffset > 0)
        return 0;
    // With the vehicle matched on the first lane group's section, along its
    // own lane, where its offsets are measured.
    if (itFirst == m_mapPathLaneGroup.end() ||
        (m_mmResult.m_stLaneLinkKey.IsInit() && m_mmResult.m_stLaneLinkKey.m_stSectionKey == itFirst->second.m_stKey))
        return CalcPosOffsetInLink(start.m_stLinkKey.m_stKey, start.m_stPoint);
    // Before the first match, or with the vehicle elsewhere (a
    // retransmission on the way), along the start place's own lane, or the
    // first route lane of the first group when the place names none there.
    const HPLaneGroupInfo& first = itFirst->second;
    ME_LANE_LINK_KEY key = start.m_stLaneLinkKey;
    if (key.m_stSectionKey != first.m_stKey && !first.m_vRouteLanes.empty())
        key = ME_LANE_LINK_KEY(first.m_stKey, static_cast<unsigned char>(first.m_vRouteLanes.front()));
    CMPoint at = start.m_stPoint;
    const MELaneLink* pLane = FindLaneLink(key, &at);
    if (pLane == nullptr)
        return 0;
    CMPoint foot = start.m_stPoint;
    return pLane->GetCenterLine().Project(start.m_stPoint, foot);
}

uint32_t HProvider_V3::PosMatchPath() const
{
    // A route that comes back onto a lane section (a destination on the
    // start's link, a loop) holds it in more than one group: the vehicle,
    // driving on along the path, is in the first of them not behind the
    // group it was last in.
    uint32_t uiFirst = kNoGroup;
    // The map is walked in rising number order. With the section in groups 2 and 7, a previous
    // group of 3 gives 7 and one of 2 gives 2. After group 8 neither lies ahead, and the first, 2,
    // is taken.
    for (const auto& entry : m_mapPathLaneGroup)
    {
        if (entry.second.m_stKey != m_mmResult.m_stLaneSectionKey)
            continue;
        if (entry.first >= m_uiPrevGroup)
            return entry.first;
        if (uiFirst == kNoGroup)
            uiFirst = entry.first;
    }
    return uiFirst;
}

// The simple case, in which the group covers the lane from its start to its end. Only group 0
// begins further in, at dStart.
uint32_t HProvider_V3::OffsetInPath(uint32_t n, const HPLaneGroupInfo& group, double dInLane, double dLaneLength,
                                    double dStart)
{
    return OffsetInPiece(n, group, dInLane, n == 0 ? dStart : 0.0, dLaneLength);
}

uint32_t HProvider_V3::OffsetInPiece(uint32_t, const HPLaneGroupInfo& group, double dInLane, double dFrom,
                                     double dTo)
{
    // The path starts dFrom metres into the lane of group 0: a vehicle
    // behind that start is at 0, and a piece of no length divides nothing.
    // Group 0 lies further on when the route starts on a link without lanes.
    const double dSpan = dTo - dFrom;
    // The lane's own length and the group's length may differ, so the share of the piece is
    // carried over instead of the metres. With a piece from 0 to 40, 10 metres in is a quarter;
    // for a group at 120 of length 50 that gives 132.5 metres, or 13250.
    const double dFraction = dSpan > 0 ? (dInLane - dFrom) / dSpan : 0.0;
    const double dStart = static_cast<double>(group.m_fOffset);
    const double dOffset = (dStart + dFraction * static_cast<double>(group.m_fLength)) * 100.0;
    // Written as a negation so that NaN also ends at 0. At the other end the offset stays at the
    // largest value instead of wrapping. Both tests must come before the conversion, which is
    // undefined outside the range.
    if (!(dOffset > 0))
        return 0;
    if (dOffset >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(std::trunc(dOffset));
}

// The view holds pointers to this object's maps and places. It is meant for use within one call
// and must not be kept across a rebuild of the path.
HPV3PathView HProvider_V3::PathView() const
{
    HPV3PathView path;
    path.uiPathId = m_uiPathID;
    path.pGroups = &m_mapPathLaneGroup;
    path.pLaneLinks = &m_mapPathLaneLink;
    path.dStartOffsetInLink = m_dStartOffsetInLink;
    path.pPlaces = &m_routeInfo.m_vPlaces;
    return path;
}

// n goes in as the group found by section and may come out as another one: where a waypoint splits
// a lane, both groups have the same section and only the distance along the lane tells them apart.
uint32_t HProvider_V3::CalcPosOffsetInPath(uint32_t& n)
{
    const double dInLane = CalcPosOffsetInLink(m_mmResult.m_stLinkKey, m_mmResult.m_stPoint);
    CMPoint vehicle = m_mmResult.m_stPoint;
    const MELaneLink* pLane = FindLaneLink(m_mmResult.m_stLaneLinkKey, &vehicle);
    // With no lane length the span is not positive, so the result is the start of the group.
    if (pLane == nullptr)
        return OffsetInPath(n, m_curGroupInfo, dInLane, 0.0, m_dStartOffsetInLink);
    // The group of the lane's section whose piece of the lane holds the
    // vehicle, scaled by that piece: it starts at the start place, ends at
    // the destination, and a waypoint splits the lane between two groups.
    const HPV3LanePieces pieces(PathView(), n, pLane->GetCenterLine(), pLane->GetLength());
    n = pieces.GroupAt(dInLane);
    // The group may have changed in the line before, and the offset below has to use the matching
    // data.
    FindLaneGroup(n, m_curGroupInfo);
    double dFrom = 0, dTo = 0;
    pieces.Piece(n, dFrom, dTo);
    return OffsetInPiece(n, m_curGroupInfo, dInLane, dFrom, dTo);
}

// The bearing on the WGS84 ellipsoid in degrees clockwise from north, with the radii taken at the
// middle latitude, which suits short segments. Equal points have no bearing and give NaN, which
// callers must test for.
double HProvider_V3::SegmentBearing(const CMPoint& a, const CMPoint& b)
{
    const double dDegToRad = 0.017453292519943295;
    const double dSemiMajor = 6378137.0;
    const double dFlattening = 1 / 298.257223563;
    const double dE2 = dFlattening * (2 - dFlattening);
    const double dSin = std::sin((a.getY() + b.getY()) / 2 * dDegToRad);
    const double dW = std::sqrt(1 - dE2 * dSin * dSin);
    // Radii of curvature of the prime vertical and of the meridian.
    const double dPrimeVertical = dSemiMajor / dW;
    const double dMeridian = dSemiMajor * (1 - dE2) / (dW * dW * dW);
    const double dEast = (b.getX() - a.getX()) * dDegToRad * dPrimeVertical *
                         std::cos((a.getY() + b.getY()) / 2 * dDegToRad);
    const double dNorth = (b.getY() - a.getY()) * dDegToRad * dMeridian;
    if (dEast == 0 && dNorth == 0)
        return std::nan("");
    // East comes first so that the angle counts from north: due east gives 90, and due west gives
    // -90, shifted to 270.
    const double dBearing = std::atan2(dEast, dNorth) / dDegToRad;
    return dBearing < 0 ? dBearing + 360 : dBearing;
}

// Shifts the matcher's link angle by the difference between the segment's bearing on the ground
// and on the plane of degrees. If these are 27 and 45, the angle drops by 18. The result is not
// brought back into 0 to 360.
float HProvider_V3::GroundLinkAngle(float fLinkAngle, const CMPoint& a, const CMPoint& b)
{
    const double dBearing = SegmentBearing(a, b);
    if (!std::isfinite(dBearing))
        return fLinkAngle;
    // The plane's error on this segment, -180 .. 180.
    double dError = std::fmod(dBearing - ToNDSAngle(CalcAngle(a, b)), 360.0);
    // Takes the short way round north: a bearing of 1 against 359 differs by -358, which becomes
    // 2.
    if (dError >= 180)
        dError -= 360;
    else if (dError < -180)
        dError += 360;
    return static_cast<float>(static_cast<double>(fLinkAngle) + dError);
}

float HProvider_V3::LinkAngleOnGround(const _MM_MAP_MATCHING_RESULT& result)
{
    CMPoint vehicle = result.m_stPoint;
    const MELink* pLink = FindLink(RC_LINK_KEY(result.m_stLinkKey, true), &vehicle);
    if (pLink == nullptr || pLink->GetShapePoints() == nullptr)
        return result.m_fLinkAngle;
    const CMLine& shape = *pLink->GetShapePoints();
    // Segment i runs from vertex i to i + 1, so both have to exist. Otherwise, as with an unloaded
    // link, the matcher's own angle is used.
    const int i = result.m_iSegment;
    if (i < 0 || i + 1 >= shape.getNumPoints())
        return result.m_fLinkAngle;
    return GroundLinkAngle(result.m_fLinkAngle, CMPoint(shape.getX(i), shape.getY(i)),
                           CMPoint(shape.getX(i + 1), shape.getY(i + 1)));
}

// Returns the group the vehicle is in, or kNoGroup, in which case nothing was sent and the current
// offset is unchanged.
uint32_t HProvider_V3::CreatePositionMsg2Send(const _MM_MAP_MATCHING_RESULT& result)
{
    // The message is a member and is reused, so entries of the last cycle would remain without
    // this.
    m_positionMsg.Clear();
    m_positionMsg.set_m_itimestamp(static_cast<uint64_t>(result.m_llTimestamp));
    m_positionMsg.set_m_ipositionage(1);
    adasis_v3::v3_Position* pPosition = m_positionMsg.add_m_vpositions();
    m_positionMsg.set_m_ipositionarraynum(1);
    pPosition->set_m_ipathid(m_uiPathID);
    uint32_t n = PosMatchPath();
    FindLaneGroup(n, m_curGroupInfo);
    if (n == kNoGroup)
        return n;
    // May replace n by another group on the same section. The value returned is this final one,
    // and the window is moved by it.
    m_uiCurOffset = CalcPosOffsetInPath(n);
    pPosition->set_m_ioffset(m_uiCurOffset);
    pPosition->set_m_iaccuracy(1);
    pPosition->set_m_ideviation(1);
    pPosition->set_m_ipreferredpath(m_uiPathID);
    // The matcher counts lanes from 0, the message from 1.
    pPosition->set_m_icurrentlane(static_cast<uint32_t>(result.m_iLaneIndex + 1));
    pPosition->set_m_fprobability(1.0f);
    // Against the link's direction on the ground: the angle matching
    // measured on the plane of degrees is off on a diagonal link.
    pPosition->set_m_frelativeheading(result.m_fHeading - LinkAngleOnGround(result));
    pPosition->set_m_fspeed(result.m_fSpeed * 3.6f);
    Send(adasis_v3::MessageType_Position, m_positionMsg);
    return n;
}

void HProvider_V3::CreatGlobalMsg2Send(const _MM_MAP_MATCHING_RESULT& result)
{
    adasis_v3::v3_AbsoluteVehiclePositionProfileValue value;
    adasis_v3::v3_VehiclePosition* pPosition = value.mutable_m_position();
    pPosition->set_m_itimestamp(static_cast<uint64_t>(result.m_llTimestamp));
    pPosition->set_m_fheading(result.m_fHeading);
    pPosition->set_m_ilongitude(HPV3DegreesToUnits(result.m_stPoint.getX()));
    pPosition->set_m_ilatitude(HPV3DegreesToUnits(result.m_stPoint.getY()));
    // The altitude comes from the point on the lane, while longitude and latitude come from the
    // matched point itself.
    pPosition->set_m_ialtitude(static_cast<int32_t>(result.m_stLanePoint.getZ()));
    Send(adasis_v3::MessageType_GlobalData, GlobalData(adasis_v3::ProfileType_AbsoluteVehiclePosition, value));
}

void HProvider_V3::CalcSendDataV3()
{
    // Advances once per cycle, even when the cycle then sends nothing because there is no match.
    m_uiCyclicCounter = HPV3NextCyclicCounter(m_uiCyclicCounter);
    // A coordinate of exactly 0 is taken as no position yet.
    if (m_mmResult.m_stPoint.getX() == 0 || m_mmResult.m_stPoint.getY() == 0)
        return;
    const uint32_t n = CreatePositionMsg2Send(m_mmResult);
    m_uiCurGroup = n;
    if (n == kNoGroup)
        return;
    CreatGlobalMsg2Send(m_mmResult);
    // Has to come before the profiles: it fills m_mapSendLaneGroup, which the next call sends.
    CreatProfileControlMsg2Send(n);
    CreatProfileMsg2Send(m_mapSendLaneGroup);
    // Reached only with a group found. After a time off the path the old number still stands, so
    // the groups passed meanwhile are released in the next successful cycle.
    m_uiPrevGroup = n;
}

// The window part of a cycle for a given group and offset, without matching, position message or
// counter.
void HProvider_V3::StepWindow(uint32_t n, uint32_t uiOffset)
{
    m_uiCurOffset = uiOffset;
    m_uiCurGroup = n;
    CreatProfileControlMsg2Send(n);
    CreatProfileMsg2Send(m_mapSendLaneGroup);
    m_uiPrevGroup = n;
}

// Does two jobs: extends the window ahead of the vehicle and picks the groups not yet sent, then
// tells the receiver which groups lie behind. Groups remain in the window map until ClearData.
void HProvider_V3::CreatProfileControlMsg2Send(uint32_t n)
{
    {
        std::lock_guard<std::mutex> lock(m_mtxMaps);
        const size_t uiGroups = m_mapPathLaneGroup.size();
        // The last group entered the window already (a path of one group
        // has not until its first cycle).
        if (uiGroups == 0 || (!m_mapWindowLaneGroup.empty() && m_uiLastAddedGroup == uiGroups - 1))
        {
            m_mapSendLaneGroup.clear();
        }
        else
        {
            // Both values are unsigned; the cast makes the distance negative once the vehicle has
            // passed the last added start. A start at 5000 and a vehicle at 7000 give -2000, and
            // the loop runs.
            m_iAhead = static_cast<int32_t>(m_uiLastAddedStart - m_uiCurOffset);
            // The distance is tested before a group is added, so the first group beyond the limit
            // is still taken and the window reaches at least that far. Starting again at n is
            // harmless, as emplace leaves groups already present alone.
            for (size_t i = n; i < uiGroups && m_iAhead <= kWindowAhead; ++i)
            {
                const HPLaneGroupInfo& group = m_mapPathLaneGroup.at(static_cast<unsigned>(i));
                m_uiLastAddedStart = static_cast<uint32_t>(group.m_fOffset * 100.0f);
                m_iAhead = static_cast<int32_t>(m_uiLastAddedStart - m_uiCurOffset);
                m_mapWindowLaneGroup.emplace(static_cast<unsigned>(i), group);
                m_uiLastAddedGroup = static_cast<uint32_t>(i);
            }
            m_uiWindowEnd = m_mapWindowLaneGroup.empty() ? 0 : m_mapWindowLaneGroup.rbegin()->first;
            m_mapSendLaneGroup.clear();
            // Later cycles send only what is new: if the last window ended at 6 and this one ends
            // at 9, groups 7, 8 and 9 go out. A group is thus not sent again while the path lasts.
            if (m_uiLastWindowEnd == 0)
                m_mapSendLaneGroup = m_mapWindowLaneGroup;
            else
                m_mapSendLaneGroup.insert(m_mapWindowLaneGroup.upper_bound(m_uiLastWindowEnd),
                                          m_mapWindowLaneGroup.end());
            m_uiLastWindowEnd = m_uiWindowEnd;
        }
    }

    adasis_v3::v3_ProfileControlMessage message;
    // One entry for each group left since the last cycle, with its start offset: moving from 3 to
    // 5 names 3 and 4. Staying in a group names none, and then no message is sent.
    for (uint32_t l = m_uiPrevGroup; l < n; ++l)
    {
        auto it = m_mapPathLaneGroup.find(l);
        if (it == m_mapPathLaneGroup.end())
            continue;
        adasis_v3::v3_ProfileControl* pControl = message.add_m_vvalues();
        pControl->set_m_ipathid(m_uiPathID);
        pControl->set_m_ioffset(static_cast<uint32_t>(it->second.m_fOffset * 100.0f));
    }
    if (message.m_vvalues_size() > 0)
    {
        message.set_m_ivaluearraynum(static_cast<uint32_t>(message.m_vvalues_size()));
        Send(adasis_v3::MessageType_ProfileControl, message);
    }
}

// Each group gets a message of its own, in driving order. An empty map sends nothing.
void HProvider_V3::CreatProfileMsg2Send(const std::map<unsigned, HPLaneGroupInfo>& groups)
{
    for (const auto& entry : groups)
    {
        adasis_v3::v3_ProfileMessage message;
        CalcLGProfile(entry.second, entry.first, message);
        Send(adasis_v3::MessageType_Profile, message);
    }
}

void HProvider_V3::CalcLGProfile(const HPLaneGroupInfo& group, unsigned n, adasis_v3::v3_ProfileMessage& message)
{
    m_uiLGOffset = HPV3ProfileBuilder::LGOffset(group);
    const HPV3PathView path = PathView();
    HPV3SceneProfileMap map(m_pMapScene);
    HPV3ProfileBuilder(map, path).CalcLGProfile(group, n, message);
}

// Only records the request; the next Step acts on it. Envelopes that ask for nothing leave an open
// request standing, while a withdrawal clears it.
void HProvider_V3::SetRetransmissionMsg(const adasis_v3::v3_MessageOnBus& envelope)
{
    m_recvMsg = envelope;
    const int iRequest = HPV3ReadRetransmission(m_recvMsg);
    if (iRequest < 0)
        return;
    m_bRetransmission = iRequest == 1;
    unsigned nHeld = 0;
    // Only the log line is limited. The flag above is set for each request, logged or not.
    if (iRequest == 1 && m_requestLog.Allow(nHeld))
        LOG4CPLUS_INFO(GetSubLogger("HP"), "ADASIS v3: the receiver asked for a retransmission" << HeldBack(nHeld, "requests "));
}

// Hands out a copy made under the lock, so the caller can read it without holding up the provider.
void HProvider_V3::GetPathLaneGroup(std::map<unsigned, HPLaneGroupInfo>& out) const
{
    std::lock_guard<std::mutex> lock(m_mtxMaps);
    out = m_mapPathLaneGroup;
}

void HProvider_V3::GetSendLaneGroup(std::map<unsigned, HPLaneGroupInfo>& out) const
{
    std::lock_guard<std::mutex> lock(m_mtxMaps);
    out = m_mapSendLaneGroup;
}

// One cycle. When a path is built, the cycle ends there and the position follows in the next one;
// otherwise the match is taken in and sent.
void HProvider_V3::Step(const RC_ROUT_CALCULATION_RESULT& route, bool bNewRoute, const _MM_MAP_MATCHING_RESULT& mm)
{
    // Read once, because MakePath clears the flag and the log line below still needs to know what
    // was asked.
    const bool bRequested = m_bRetransmission.load();
    if (bNewRoute || bRequested)
    {
        const bool bRoute = route.IsExistRoute();
        if (bRoute)
        {
            // The route has to be in place before MakePath reads it back, and the new id has to
            // exist before path control announces it.
            GetSingleton4HPRouteV3()->SetRCResult(&route);
            CreatePathID();
            MakePath();
        }
        else
        {
            // Without a route there is nothing to repeat. The request is dropped here, or it would
            // be tried again in each cycle.
            m_bRetransmission = false;
        }
        unsigned nHeld = 0;
        if (bRequested && m_serveLog.Allow(nHeld))
            LOG4CPLUS_INFO(GetSubLogger("HP"), "ADASIS v3: retransmission "
                                                   << (bRoute ? "served, path " + std::to_string(m_uiPathID) + " sent again"
                                                              : std::string("dropped: no route"))
                                                   << HeldBack(nHeld, ""));
        if (bRoute)
            return;
    }
    // Comes after the path is built, so a start offset in MakePath works with the match of an
    // earlier cycle.
    SetMMResult(mm);
    if (route.IsExistRoute())
        CalcSendDataV3();
    // Does not depend on a route: as long as the source has points they are sent again in each of
    // these cycles.
    if (HaveRouteResultPoints())
        SendRouteResultPoints();
}
