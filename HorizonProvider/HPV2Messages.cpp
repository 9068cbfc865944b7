// The ADASIS v2 message builders of HPHorizonProvider: the field values of
// POSITION, SEGMENT, STUB, PROFILE SHORT, PROFILE LONG and META-DATA for one
// horizon location and the map data of its link.

#include <algorithm>
#include <cmath>
#include <map>

#include "Common/CMGeoCalc.h"
#include "Common/CMLine.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/ADASISv2Codec.h"
#include "HorizonProvider/ADASISv2FrameLayout.h"
#include "HorizonProvider/HPHorizonProvider.h"
#include "HorizonProvider/ProcMessage.h"
#include "MapEngine/MELink.h"
#include "NDSReader/NDSGuideAttrFts.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLaneWidth.h"

namespace {

// Offsets on the wire run 0 to 8189.
const int kOffsetModulo = 8190;
// Internal profile types.
const uint16_t kLongLongitude = 1;
// Longitude, latitude and altitude leave as three separate frames of PROFILE LONG, one type each,
// built in this order by SetProfileLPointMessage.
const uint16_t kLongLatitude = 2;
const uint16_t kLongAltitude = 3;
const uint16_t kLongTrafficSign = 6;
const uint16_t kLongExtendedLane = 7;
const uint16_t kShortCurvature = 8;
const uint16_t kShortSlope = 11;
const uint16_t kShortHeading = 15;
// The first of three consecutive types: MakeLaneWidthFrames adds the pair number to it, so pairs
// 0, 1 and 2 go out as 16, 17 and 18. A fourth pair would collide with kShortLaneCount.
const uint16_t kShortLaneWidth = 16;
const uint16_t kShortLaneCount = 19;
// Sign types with their own value.
const unsigned int kSignLightSignals = 31;
const unsigned int kSignSpeedLimit = 87;
// A change point or sign this far (metres) from the end of the line lies
// beyond it.
const double kBeyondEnd = 1.0;
// Serves two purposes: offsets and projections smaller than this count as zero, and a change of
// the vehicle's offset smaller than this counts as no movement.
const double kOffsetEpsilon = 1e-6;
// Speeds above this (cm/s) are all coded as the codec's highest value.
const double kSpeedCeiling = 100000.0;

log4cplus::Logger Log()
{
    return GetSubLogger("HP");
}

int WireOffset(double dOffset)
{
    return static_cast<int>(dOffset) % kOffsetModulo;
}

// The third part of the key, the ordinal of a piece, is left out on purpose of the comparison: all
// pieces of a split link count as one link when the horizon is walked.
bool SameLink(const GeoLineKey& a, const GeoLineKey& b)
{
    return a.m_iTileId == b.m_iTileId && a.m_usIndex == b.m_usIndex;
}

// A location without a route link is treated as driven along the link's own direction.
bool DirectionAlong(const Location& location)
{
    return location.m_pRouteLink == nullptr || location.m_pRouteLink->m_bDir;
}

// The highest ordinal of the link's pieces, not their count. Callers loop up to and including it,
// so the 0 returned for an unknown id still visits piece 0.
int DiffIdOf(const Location& location)
{
    if (location.m_pRouteLink == nullptr || location.m_pRouteLink->m_ucDiffId == RC_DIFF_ID_UNKNOWN)
        return 0;
    return location.m_pRouteLink->m_ucDiffId;
}

// True when the projection p of point lies at the line's end and point is
// more than a metre from it: the point lies beyond the line.
bool BeyondEnd(const CMLine& line, const CMPoint& point, const CMPoint& p)
{
    // The line needs at least one point. Callers get it from BuildLinkLine, which reports success
    // only with two or more.
    OGRPoint end;
    line.getPoint(line.getNumPoints() - 1, &end);
    return CMPoint(end) == p && point.Distance(p) > kBeyondEnd;
}

// Leaves value unset: each caller has to fill it in before encoding. The offset is wrapped here,
// so callers pass the plain path offset.
av2_profile_t ProfileAt(int iPathIndex, double dOffset, uint16_t usType)
{
    av2_profile_t profile;
    profile.path_index = iPathIndex;
    profile.offset = WireOffset(dOffset);
    profile.profile_type = usType;
    profile.accuracy = 1;
    return profile;
}

}  // namespace

// The common way out for all messages queued in this part of the provider: builds the frame,
// queues it and logs it. False means that no frame could be made and nothing was queued.
bool HPHorizonProvider::QueueData(uint32_t uiMessageType, const unsigned char* pData, const char* szLogger)
{
    canBusElem elem;
    if (!MakeFrame(uiMessageType, pData, elem))
        return false;
    // Has to happen before the element is handed to the queue. Frames prepared by the
    // Make...Frames helpers have not been through this step, which is why their senders pass the
    // frame's data back through here instead of queueing the element directly.
    if (uiMessageType == AV2_MSG_PROFILE_LONG || uiMessageType == AV2_MSG_PROFILE_SHORT)
        ResetProfileCyclicCounter(elem);
    GetSingleton4ProcMessage()->PutMessage(elem);
    if (szLogger != nullptr)
        ADDLOGFile(elem.frame, szLogger);
    return true;
}

// Looks up piece 0 of the link whatever ordinal the location carries, so it answers whether the
// link is loaded at all. Callers that need the other pieces look them up one by one afterwards.
// Null, after a log entry, when it is not loaded.
MELink* HPHorizonProvider::FindLocationLink(const Location& location, const char* szWhere)
{
    CMPoint point = location.m_point;
    const GeoLineKey key(location.m_key.m_iTileId, location.m_key.m_usIndex, 0);
    MELink* pLink = FindLink(RC_LINK_KEY(key, true), &point);
    if (pLink == nullptr)
        LogNotLoaded(key, szWhere);
    return pLink;
}

// Collects the horizon points of the location's link into a line on which signs and lane changes
// are projected. A distance d along that line lies at dBaseOffset + d on the path, so both results
// have to be used together.
bool HPHorizonProvider::BuildLinkLine(const Location& location, CMLine& line, double& dBaseOffset) const
{
    if (m_vecLocation.empty())
        return false;
    const int nLocations = static_cast<int>(m_vecLocation.size());
    // Starts one location before the one being sent, kept inside the list. With m_iSendIndex 5,
    // locations 5 to 7 on the link and 8 on the next, the line holds points 4 to 8 and the base is
    // the offset of location 4.
    const int iFirst = std::min(std::max(m_iSendIndex - 1, 0), nLocations - 1);
    dBaseOffset = m_vecLocation[iFirst].m_fOffset;
    line.addPoint(&m_vecLocation[iFirst].m_point);
    int i = iFirst + 1;
    for (; i < nLocations && SameLink(m_vecLocation[i].m_key, location.m_key); ++i)
        line.addPoint(&m_vecLocation[i].m_point);
    // The link ends where the next one starts: without that point whatever
    // lies beyond the link's last shape point would never be reached.
    if (i < nLocations)
        line.addPoint(&m_vecLocation[i].m_point);
    // A single point has no direction to project on. This happens when the start is the last
    // location of the horizon.
    return line.getNumPoints() >= 2;
}

// ---- POSITION ----

long HPHorizonProvider::SetPositionMessage(int iOffset, int iSpeed, canBusElem& elem)
{
    av2_position_t position;
    // The same 8 is added in each message here that names a path. The receiver joins segments,
    // stubs, profiles and positions by this index, so a change in one place must be made in all of
    // them.
    position.path_index = m_iPathIndex + 8;
    position.offset = iOffset % kOffsetModulo;
    position.speed = iSpeed;
    position.position_probability = 100;
    position.current_lane = 5;
    unsigned char data[8] = {};
    zevra_encode_position_msg(&position, data);
    // Unlike the other messages POSITION is not queued here: the finished frame goes back to the
    // caller in elem, which is only usable when the result is 0.
    if (!MakeFrame(AV2_MSG_POSITION, data, elem))
        return -1;
    ADDLOGFile(elem.frame, "position");
    return 0;
}

// Does two things: notes when and where the vehicle last moved, for CalcuSendData, and returns the
// vehicle's speed in cm/s. The two are independent, as the returned speed does not come from the
// offsets.
int HPHorizonProvider::GetSpeed()
{
    // The offset and time of the last movement: CalcuSendData holds the
    // vehicle's offset from falling back behind that offset.
    const bool bFirst = m_tvSpeedTime.tv_sec == 0 && m_tvSpeedTime.tv_usec == 0;
    // A time of zero means that no movement has been noted yet, so the first call sets both values
    // even when the offset has not changed.
    if (bFirst || std::fabs(m_dCurOffset - m_dPreOffset) >= kOffsetEpsilon)
    {
        gettimeofday(&m_tvSpeedTime, nullptr);
        m_dPreOffset = m_dCurOffset;
    }
    // The speed is the vehicle's own, fed with its newest position: offsets
    // differenced between passes follow the timing of the matching and
    // horizon workers rather than the drive, and stand still at a stop
    // without saying when the vehicle stopped.
    const double dSpeed = std::fabs(static_cast<double>(m_stMMResult.m_fSpeed)) * 100.0;
    // NaN would pass through std::min unchanged, and converting it to int is undefined. The last
    // good speed is returned instead, and m_iSpeed stays as it was.
    if (!std::isfinite(dSpeed))
    {
        LOG4CPLUS_WARN_FMT(Log(), "vehicle speed %f is no number; POSITION keeps %d cm/s",
                           static_cast<double>(m_stMMResult.m_fSpeed), m_iSpeed);
        return m_iSpeed;
    }
    // The cap comes before the conversion so that a huge value cannot overflow the int. 12.5 m/s
    // gives 1250, and anything from 1000 m/s up gives 100000. The sign was dropped above, so
    // reversing also yields a positive speed.
    m_iSpeed = static_cast<int>(std::min(dSpeed, kSpeedCeiling));
    return m_iSpeed;
}

// ---- SEGMENT and STUB ----

int HPHorizonProvider::transformFW(int iLinkType, bool bControlledAccess, bool bMotorway)
{
    // Matters only for ramps, slip roads and the default case: type 1 gives 9 on such a road and
    // 10 elsewhere, an ordinary link 1 or 3. The other types map to one value regardless.
    const bool bFast = bControlledAccess || bMotorway;
    switch (iLinkType)
    {
    case 1:   // ramp
    case 11:  // slip road
        return bFast ? 9 : 10;
    case 2:   // roundabout
    case 10:  // roundabout interior
        return 4;
    case 3:  // parallel road
        return 8;
    case 4:  // service road
        return 11;
    case 6:   // square
    case 12:  // special traffic figure
        return 5;
    case 8:  // pedestrian zone
    case 9:  // pedestrian
        return 14;
    default:
        return bFast ? 1 : 3;
    }
}

// Fills the values shared by SEGMENT and STUB. It reads only the link and the location and queues
// nothing, so MakeStub can call it for its own fields.
av2_segment_t HPHorizonProvider::MakeSegment(const MELink& link, const Location& location) const
{
    av2_segment_t segment;
    segment.path_index = m_iPathIndex + 8;
    segment.offset = WireOffset(location.m_fOffset);
    segment.functional_road_class = link.GetFunctionalRoadClass();
    segment.form_of_way = transformFW(link.GetLinkType(), link.IsControlledAccess(), link.IsMotorway());
    // Only the low byte is kept. The codes 254 and 255 then change places, because the map and the
    // message use them the other way round; each other value, such as 60, passes through
    // unchanged.
    const int iMaxSpeed = link.GetMaxSpeed() & 0xFF;
    segment.effective_speed_limit =
        static_cast<uint8_t>(iMaxSpeed == 254 ? 255 : (iMaxSpeed == 255 ? 254 : iMaxSpeed));
    segment.lanes_driving_direction = link.GetLaneNumRight();
    segment.tunnel = link.IsTunnel() ? 1 : 0;
    segment.bridge = link.IsBridge() ? 1 : 0;
    segment.plain_link = link.GetLinkType() == 0 ? 1 : 0;
    segment.route_flag = 1;
    segment.complex_intersection = link.IsComplexIntesection() ? 1 : 0;
    segment.relative_probability = 255;
    return segment;
}

// Built on MakeSegment so that a stub and the segment for the same link and location agree in
// path, offset, road class, form of way and lanes. A change to those fields there reaches the stub
// too.
av2_stub_t HPHorizonProvider::MakeStub(const MELink& link, const Location& location, float fTurnAngle) const
{
    const av2_segment_t segment = MakeSegment(link, location);
    av2_stub_t stub;
    stub.path_index = segment.path_index;
    stub.offset = segment.offset;
    stub.sub_path_index = 5;
    // Only the size of the turn is sent, cut to whole degrees: -90.7 becomes 90.
    stub.turn_angle = static_cast<int16_t>(std::fabs(fTurnAngle));
    stub.relative_probability = 255;
    stub.functional_road_class = segment.functional_road_class;
    stub.form_of_way = segment.form_of_way;
    stub.lanes_driving_direction = segment.lanes_driving_direction;
    stub.complex_intersection = segment.complex_intersection;
    stub.stub_flag_a = 1;
    stub.route_flag = 1;
    return stub;
}

// The result tells whether the link was found: -1 when it is not loaded, and then nothing is
// queued. It does not report the outcome of QueueData.
long HPHorizonProvider::SetSegmentMessage(Location location)
{
    MELink* pLink = FindLocationLink(location, "SetSegmentMessage");
    if (pLink == nullptr)
        return -1;
    const av2_segment_t segment = MakeSegment(*pLink, location);
    unsigned char data[8] = {};
    zevra_encode_segment_msg(&segment, data);
    QueueData(AV2_MSG_SEGMENT, data, "segment");
    return 0;
}

long HPHorizonProvider::SetStubMessage(Location location, float fTurnAngle)
{
    MELink* pLink = FindLocationLink(location, "SetStubMessage");
    if (pLink == nullptr)
        return -1;
    const av2_stub_t stub = MakeStub(*pLink, location, fTurnAngle);
    unsigned char data[8] = {};
    zevra_encode_stub_msg(&stub, data);
    QueueData(AV2_MSG_STUB, data, "stub");
    return 0;
}

// Compares the direction in which the previous link is left with the one in which the current link
// is entered, both as driven. An unloaded link gives 0, which the caller cannot tell from driving
// straight on.
float HPHorizonProvider::GetTurnAngle(Location previous, Location current)
{
    const char* szWhere = "me_float HPHorizonProvider::GetTurnAngle(Location, Location)";
    MELink* pPrevious = FindLocationLink(previous, szWhere);
    if (pPrevious == nullptr)
        return 0;
    MELink* pCurrent = FindLocationLink(current, szWhere);
    if (pCurrent == nullptr)
        return 0;
    // A link driven against its direction is left at its start, facing the other way: a start
    // angle of 270 gives 450, reduced to 90. The same is done below for entering a reversed link
    // at its end.
    const float fLeave = DirectionAlong(previous) ? pPrevious->GetEndAngle()
                                                  : std::fmod(pPrevious->GetStartAngle() + 180.0f, 360.0f);
    const float fEnter = DirectionAlong(current) ? pCurrent->GetStartAngle()
                                                 : std::fmod(pCurrent->GetEndAngle() + 180.0f, 360.0f);
    return CalcAngleDiff(fLeave, fEnter);
}

// ---- PROFILE LONG ----

long HPHorizonProvider::SetProfileLPointMessage(Location location)
{
    // The three values are converted before the loop and paired with types by index, so both
    // arrays must keep the same order. All three frames carry the same offset, which ties them to
    // one point.
    const uint32_t values[3] = {zevra_trans_longtitude_toint(location.m_point.getX()),
                                zevra_trans_latitude_toint(location.m_point.getY()),
                                zevra_trans_altitude_toint(location.m_point.getZ())};
    const uint16_t types[3] = {kLongLongitude, kLongLatitude, kLongAltitude};
    for (int i = 0; i < 3; ++i)
    {
        av2_profile_t profile;
        profile.path_index = m_iPathIndex + 8;
        profile.offset = WireOffset(location.m_fOffset);
        profile.profile_type = types[i];
        profile.value = values[i];
        unsigned char data[8] = {};
        zevra_encode_profile_long_msg(&profile, data);
        QueueData(AV2_MSG_PROFILE_LONG, data, "profilelong");
    }
    return 0;
}

void HPHorizonProvider::setArrowMarking(int iArrow, unsigned char& ucBits)
{
    // Bits are added to what ucBits already holds, so the caller starts from 0 and calls once per
    // arrow: arrows 0 and 3 give 16 + 2 = 18. Indexes outside 0 to 7 are ignored, which also
    // protects the table.
    static const unsigned char kBits[8] = {16, 8, 4, 2, 1, 128, 64, 32};
    if (iArrow >= 0 && iArrow < 8)
        ucBits |= kBits[iArrow];
}

// Makes one frame per lane and marking, so a lane named by two applicable markings appears twice.
// The frames are returned rather than queued, in the order markings first, shoulders after.
std::vector<canBusElem> HPHorizonProvider::MakeExtendedLaneFrames(const MELink& link, const Location& location,
                                                                  bool bShoulders) const
{
    std::vector<canBusElem> vecFrames;
    // A frame that cannot be made is left out, and the remaining lanes are still built.
    auto add = [&](uint8_t ucLane, uint8_t ucMarking, uint8_t ucKind) {
        av2_profilelong_extended_lane lane;
        lane.lane_number = ucLane;
        lane.marking = ucMarking;
        lane.lane_kind = ucKind;
        av2_profile_t profile = ProfileAt(m_iPathIndex + 8, location.m_fOffset, kLongExtendedLane);
        unsigned int uiValue = 0;
        zevra_encode_extendedlane(&lane, &uiValue);
        profile.value = uiValue;
        unsigned char data[8] = {};
        zevra_encode_profile_long_msg(&profile, data);
        canBusElem elem;
        if (MakeFrame(AV2_MSG_PROFILE_LONG, data, elem))
            vecFrames.push_back(elem);
    };
    const bool bAlong = DirectionAlong(location);
    if (const std::vector<struct LANE_MARKING>* pMarkings = link.GetLaneMarking())
    {
        for (const struct LANE_MARKING& marking : *pMarkings)
        {
            // Direction 1 holds for driving along the link and 2 for driving against it. Markings
            // with another value are used in neither direction.
            const bool bApplies = (marking.m_ucDirection == 1 && bAlong) || (marking.m_ucDirection == 2 && !bAlong);
            if (!bApplies)
                continue;
            unsigned char ucBits = 0;
            // All arrows of a marking are merged into one byte that each of its lanes then gets.
            // Arrows 0 and 3 on lanes with index 1 and 2 give two frames, for lanes 2 and 3, both
            // with marking 18.
            for (size_t k = 0; k < marking.m_vecArrows.size(); ++k)
                if (marking.m_vecArrows[k])
                    setArrowMarking(static_cast<int>(k), ucBits);
            for (size_t j = 0; j < marking.m_vecLanes.size(); ++j)
                if (marking.m_vecLanes[j])
                    add(static_cast<uint8_t>(j + 1), ucBits, 1);
        }
    }
    // SetProfileLExtendedLaneLaneMarkingMessage passes false to get the markings alone. A null
    // pointer stands both for shoulders not wanted and for a link without any.
    const NDSGuideAttrFts::ShoulderLaneMap* pShoulders = bShoulders ? link.GetShoulderLaneType() : nullptr;
    if (pShoulders != nullptr)
    {
        // Only the entry under key 2 is used. Its bits count from 0 and the lanes on the wire from
        // 1, so bit 0 is lane 1.
        const auto it = pShoulders->find(2);
        if (it != pShoulders->end())
            for (size_t i = 0; i < it->second.size(); ++i)
                if (it->second.test(i))
                    add(static_cast<uint8_t>(i + 1), 255, 5);
    }
    return vecFrames;
}

// For a caller that already holds the link, so no lookup is made. Returns -1 for a null link or
// one without marking data, but 0 also when no marking applies to the driving direction and
// nothing was queued.
long HPHorizonProvider::SetProfileLExtendedLaneLaneMarkingMessage(MELink* pLink, Location location)
{
    if (pLink == nullptr || pLink->GetLaneMarking() == nullptr)
        return -1;
    for (canBusElem& elem : MakeExtendedLaneFrames(*pLink, location, false))
        QueueData(AV2_MSG_PROFILE_LONG, elem.frame.data, "profilelong");
    return 0;
}

long HPHorizonProvider::SetProfileLExtendedLaneMessage(Location location)
{
    MELink* pLink = FindLocationLink(location, "SetProfileLExtendedLaneMessage");
    if (pLink == nullptr)
        return -1;
    for (canBusElem& elem : MakeExtendedLaneFrames(*pLink, location, true))
        QueueData(AV2_MSG_PROFILE_LONG, elem.frame.data, "profilelong");
    const NDSGuideAttrFts::ShoulderLaneMap* pShoulders = pLink->GetShoulderLaneType();
    // The result speaks of shoulder data alone. Marking frames may have been queued above even
    // when it is -1.
    return pShoulders != nullptr && pShoulders->count(2) > 0 ? 0 : -1;
}

// Sorts sign types into three answers: 6 for those sent as traffic signs, 5 for types 140 and 141,
// and 0 for the rest. MakeTrafficSignFrame accepts only 6, so adding a type to the table is what
// makes it go out.
int HPHorizonProvider::JudgeWarnSignProfileLType(unsigned char ucSignType)
{
    static const unsigned char kSent[] = {0,  2,  3,  4,  5,  6,  7,  8,  9,  10, 13, 14, 20, 21, 24, 29, 30, 31,
                                          32, 33, 34, 35, 36, 38, 39, 40, 41, 42, 43, 44, 46, 47, 51, 52, 54, 55,
                                          56, 57, 58, 59, 61, 62, 66, 67, 68, 69, 70, 71, 75, 77, 79, 81, 82, 83,
                                          87, 88, 93};
    if (ucSignType == 140 || ucSignType == 141)
        return 5;
    return std::find(std::begin(kSent), std::end(kSent), ucSignType) != std::end(kSent) ? 6 : 0;
}

bool HPHorizonProvider::MakeTrafficSignFrame(const MELink& link, const NDSLandMarkSign& sign, int iOffset,
                                             canBusElem& elem) const
{
    const unsigned int uiType = sign.GetSignType() & 0xFF;
    // Only signs sent as traffic signs make a frame; the minimum-speed sign
    // (106) is not among them.
    if (JudgeWarnSignProfileLType(static_cast<unsigned char>(uiType)) != 6)
        return false;
    av2_profilelong_trafficsign value;
    // Type 31 has its own code on the wire; the other types are sent as their own number.
    value.sign_type = uiType == kSignLightSignals ? 254 : static_cast<int32_t>(uiType);
    // Only the speed limit sign carries a number, and that comes from the link, not the sign: on a
    // link limited to 80 a sign of type 87 gets 80. All other signs get 255.
    value.sign_value = uiType == kSignSpeedLimit ? static_cast<uint8_t>(link.GetMaxSpeed() & 0xFF) : 255;
    value.sign_position = static_cast<uint8_t>(sign.GetSignPosition() + 1);
    av2_profile_t profile = ProfileAt(m_iPathIndex + 8, iOffset, kLongTrafficSign);
    unsigned int uiValue = 0;
    zevra_encode_trafficsign(&value, &uiValue);
    profile.value = uiValue;
    unsigned char data[8] = {};
    zevra_encode_profile_long_msg(&profile, data);
    return MakeFrame(AV2_MSG_PROFILE_LONG, data, elem);
}

// Collects the signs of all pieces of the link into mapHeld instead of queueing them; sending is
// left to the caller. Returns -1 when there is no horizon, link or line, and 0 otherwise, even if
// no sign was found.
long HPHorizonProvider::SetProfileLTrafficMessage(Location location, std::multimap<int, canBusElem>& mapHeld)
{
    if (m_vecLocation.empty())
        return -1;
    if (FindLocationLink(location, "SetProfileLTrafficMessage") == nullptr)
        return -1;
    CMLine line;
    double dBase = 0;
    if (!BuildLinkLine(location, line, dBase))
        return -1;
    // The bound is inclusive: id 2 visits pieces 0, 1 and 2. Signs from each piece are projected
    // on the same line, which covers the whole link, so they share one base offset.
    for (int iOrdinal = 0; iOrdinal <= DiffIdOf(location); ++iOrdinal)
    {
        CMPoint point = location.m_point;
        const GeoLineKey key(location.m_key.m_iTileId, location.m_key.m_usIndex, static_cast<unsigned short>(iOrdinal));
        MELink* pPiece = FindLink(RC_LINK_KEY(key, true), &point);
        if (pPiece == nullptr)
        {
            LOG4CPLUS_ERROR_FMT(Log(), "PackedID = %d,linkid = %d,OrdinalNumber:%d not loaded", key.m_iTileId,
                                static_cast<int>(key.m_usIndex), iOrdinal);
            // A missing piece costs only its own signs; the others are still collected.
            continue;
        }
        const DMAttributeVectorT<NDSLandMarkSign>* pSigns = pPiece->GetLandmarkSigns();
        if (pSigns == nullptr)
            continue;
        for (const NDSLandMarkSign* pSign : *pSigns)
        {
            if (pSign == nullptr)
                continue;
            CMPoint projected;
            const CMPoint position = pSign->GetPosition();
            const double d = line.Project(position, projected);
            // Signs at or before the very start of the horizon project to 0 on a line whose base
            // is 0. With a later base the same projection is a real place on the path and is kept.
            if (std::fabs(d) < kOffsetEpsilon && std::fabs(dBase) < kOffsetEpsilon)
            {
                LOG4CPLUS_WARN(Log(), "NDSLandMarkSign passed");
                continue;
            }
            if (BeyondEnd(line, position, projected))
            {
                LOG4CPLUS_WARN(Log(), "NDSLandMarkSign can't pass");
                continue;
            }
            canBusElem elem;
            // The key is the unwrapped path offset and keeps the signs in driving order. With a
            // base of 8100 and a distance of 150.6 the key is 8250, while the offset in the frame
            // is 60.
            if (MakeTrafficSignFrame(*pPiece, *pSign, static_cast<int>(dBase + d), elem))
                mapHeld.insert(std::make_pair(static_cast<int>(dBase + d), elem));
        }
    }
    return 0;
}

// ---- PROFILE SHORT ----

std::vector<canBusElem> HPHorizonProvider::MakeLaneWidthFrames(const MELink& link, const Location& location,
                                                               int iLength) const
{
    std::vector<canBusElem> vecFrames;
    const NDSLaneWidth* pWidths = link.GetLaneWidth();
    if (pWidths == nullptr)
        return vecFrames;
    // The exit widths of the driven side are used: right along the link, left against it.
    std::vector<unsigned char> vecWidths;
    if (DirectionAlong(location))
        pWidths->GetExitLaneWidthRight(vecWidths);
    else
        pWidths->GetExitLaneWidthLeft(vecWidths);
    // Two widths share a frame, and three frames are the limit, so widths after the sixth are not
    // sent. With an odd count the last width fills both halves: three widths give the pairs (1, 2)
    // and (3, 3).
    for (size_t i = 0, k = 0; i < vecWidths.size() && k < 3; i += 2, ++k)
    {
        const short sSecond = i + 1 < vecWidths.size() ? vecWidths[i + 1] : vecWidths[i];
        int iValue = 0;
        zevra_trans_lanewidth(vecWidths[i], sSecond, &iValue);
        av2_profile_t first = ProfileAt(m_iPathIndex + 8, location.m_fOffset, static_cast<uint16_t>(kShortLaneWidth + k));
        first.value = static_cast<uint32_t>(iValue);
        av2_profile_t second = first;
        second.offset = static_cast<int>(static_cast<float>(static_cast<int>(location.m_fOffset)) + iLength);
        unsigned char data[8] = {};
        // Drops this pair only. The pair number still advances, so later pairs keep their own
        // type.
        if (zevra_encode_profile_short_msg(&first, &second, data) != 0)
            continue;
        canBusElem elem;
        if (MakeFrame(AV2_MSG_PROFILE_SHORT, data, elem))
            vecFrames.push_back(elem);
    }
    return vecFrames;
}

long HPHorizonProvider::SetProfileSLaneWidthMessage(Location location)
{
    MELink* pLink = FindLocationLink(location, "SetProfileSLaneWidthMessage");
    if (pLink == nullptr)
        return -1;
    if (pLink->GetLaneWidth() == nullptr)
        return -1;
    // The distance from this location to the last one on the same link. From offset 100 with the
    // last at 340.8 it is 240. It stays 0 when the horizon ends on this link, since the search
    // never meets another one.
    int iLength = 0;
    for (int i = m_iSendIndex + 1; i < static_cast<int>(m_vecLocation.size()); ++i)
    {
        if (!SameLink(m_vecLocation[i].m_key, location.m_key))
        {
            iLength = static_cast<int>(m_vecLocation[i - 1].m_fOffset - location.m_fOffset);
            break;
        }
    }
    for (canBusElem& elem : MakeLaneWidthFrames(*pLink, location, iLength))
        QueueData(AV2_MSG_PROFILE_SHORT, elem.frame.data, "profileshort");
    return 0;
}

// Finds the vertices where the number of lanes changes and holds one frame for each in mapHeld,
// keyed by unwrapped offset as SetProfileLTrafficMessage does for signs. Nothing is queued here.
long HPHorizonProvider::SetProfileSLNPointMessage(Location location, std::multimap<int, canBusElem>& mapHeld)
{
    if (m_vecLocation.empty())
        return -1;
    if (FindLocationLink(location, "SetProfileSLNPointMessage") == nullptr)
        return -1;
    CMLine line;
    double dBase = 0;
    if (!BuildLinkLine(location, line, dBase))
        return -1;
    const bool bAlong = DirectionAlong(location);
    for (int iOrdinal = 0; iOrdinal <= DiffIdOf(location); ++iOrdinal)
    {
        CMPoint point = location.m_point;
        const GeoLineKey key(location.m_key.m_iTileId, location.m_key.m_usIndex, static_cast<unsigned short>(iOrdinal));
        MELink* pPiece = FindLink(RC_LINK_KEY(key, true), &point);
        if (pPiece == nullptr)
        {
            LOG4CPLUS_ERROR_FMT(Log(), "PackedID = %d,linkid = %d,OrdinalNumber = %d,not loaded", key.m_iTileId,
                                static_cast<int>(key.m_usIndex), iOrdinal);
            continue;
        }
        const std::vector<LINK_NUM_LANES_RANGE>* pRanges = pPiece->GetLinkNumLanesRange();
        if (pRanges == nullptr)
            continue;
        // Sorting by start vertex puts ranges that follow each other on the link next to each
        // other, which the pairwise walk below depends on. A range with any right exit lanes
        // belongs to the right side, the rest to the left.
        std::multimap<unsigned short, LINK_NUM_LANES_RANGE> mapRight;
        std::multimap<unsigned short, LINK_NUM_LANES_RANGE> mapLeft;
        for (const LINK_NUM_LANES_RANGE& range : *pRanges)
            (range.m_ucExitLanesRight != 0 ? mapRight : mapLeft).insert(std::make_pair(range.m_usStartVertex, range));
        // A change needs two ranges to lie between, so a side with one range or none is skipped.
        const std::multimap<unsigned short, LINK_NUM_LANES_RANGE>* pWalk = nullptr;
        if (bAlong && mapRight.size() >= 2)
            pWalk = &mapRight;
        else if (!bAlong && mapLeft.size() >= 2)
            pWalk = &mapLeft;
        if (pWalk == nullptr)
            continue;
        const CMLine* pShape = pPiece->GetShapePoints();
        for (auto it = pWalk->begin(); std::next(it) != pWalk->end(); ++it)
        {
            const LINK_NUM_LANES_RANGE& current = it->second;
            const LINK_NUM_LANES_RANGE& next = std::next(it)->second;
            // Only ranges that meet at one vertex mark a change: 0 to 4 followed by 4 to 9 gives
            // vertex 4, while a gap or an overlap gives nothing. The second test keeps getPoint
            // within the shape.
            if (current.m_usEndVertex != next.m_usStartVertex || next.m_usStartVertex >= pShape->getNumPoints())
                continue;
            OGRPoint changeVertex;
            pShape->getPoint(next.m_usStartVertex, &changeVertex);
            const CMPoint change(changeVertex);
            CMPoint projected;
            const double d = line.Project(change, projected);
            if (BeyondEnd(line, change, projected) || (std::fabs(d) < kOffsetEpsilon && std::fabs(dBase) < kOffsetEpsilon))
            {
                LOG4CPLUS_WARN(Log(), "LNPoint can't reached");
                continue;
            }
            av2_profile_t first = ProfileAt(m_iPathIndex + 8, dBase + d, kShortLaneCount);
            av2_profile_t second = first;
            second.offset = -1;
            // Driven against the link, the later range is met first, so the two counts swap. With
            // 2 lanes before the vertex and 3 after it, the frame says 2 then 3 along the link and
            // 3 then 2 against it.
            first.value = bAlong ? current.m_ucExitLanesRight : next.m_ucExitLanesLeft;
            second.value = bAlong ? next.m_ucExitLanesRight : current.m_ucExitLanesLeft;
            unsigned char data[8] = {};
            canBusElem elem;
            if (zevra_encode_profile_short_msg(&first, &second, data) == 0 &&
                MakeFrame(AV2_MSG_PROFILE_SHORT, data, elem))
                mapHeld.insert(std::make_pair(static_cast<int>(dBase + d), elem));
        }
    }
    return 0;
}

// Works on the magnitude and puts the sign back at the end, so both directions are treated alike.
// Values up to 125 are doubled and anything larger becomes 302. The caller scales by 0.1: 10 gives
// 2.0, and -126 gives -30.2.
int HPHorizonProvider::transformSlope(int iRaw)
{
    const int iMagnitude = std::abs(iRaw);
    int iValue = 302;
    if (iMagnitude <= 123)
        iValue = iMagnitude * 2;
    else if (iMagnitude == 124)
        iValue = 248;
    else if (iMagnitude == 125)
        iValue = 250;
    return iRaw < 0 ? -iValue : iValue;
}

// Sends curvature, slope and heading change between two neighbouring points. The heading uses
// state from the previous call, so the points have to come in order along the path.
long HPHorizonProvider::SetProfileSMessage(Location from, Location to)
{
    const int iPathIndex = m_iPathIndex + 8;
    // A pair the encoder refuses is not queued, and the remaining types still go out.
    auto send = [&](uint16_t usType, uint32_t uiFrom, uint32_t uiTo) {
        av2_profile_t first = ProfileAt(iPathIndex, from.m_fOffset, usType);
        av2_profile_t second = ProfileAt(iPathIndex, to.m_fOffset, usType);
        first.value = uiFrom;
        second.value = uiTo;
        unsigned char data[8] = {};
        if (zevra_encode_profile_short_msg(&first, &second, data) == 0)
            QueueData(AV2_MSG_PROFILE_SHORT, data, "profileshort");
    };
    send(kShortCurvature, static_cast<uint32_t>(from.m_sCurvature), static_cast<uint32_t>(to.m_sCurvature));
    send(kShortSlope, static_cast<uint32_t>(zevra_trans_slope(transformSlope(from.m_sSlope) * 0.1)),
         static_cast<uint32_t>(zevra_trans_slope(transformSlope(to.m_sSlope) * 0.1)));
    const double dAngle = CalcAngle(from.m_point, to.m_point);
    // The value is the change against the direction of the previous stretch: after 90, a stretch
    // at 95 encodes 5. That result becomes the first value of the next call, so successive frames
    // join up.
    const int iHeading = zevra_trans_heading(dAngle - m_dHeadingAngle);
    send(kShortHeading, static_cast<uint32_t>(m_iHeadingCode), static_cast<uint32_t>(iHeading));
    // Stored only after sending, because the frame needs the code from the previous call as its
    // first value.
    m_iHeadingCode = iHeading;
    m_dHeadingAngle = dAngle;
    return 0;
}

// ---- META-DATA ----

long HPHorizonProvider::SetMetadataMessage()
{
    // The values are constants and depend on neither the map nor the location, so a different map
    // release or region needs an edit here.
    av2_metadata_t metadata;
    metadata.country_code = 156;
    metadata.region_code = 10848;
    metadata.driving_side = 1;
    metadata.speed_units = 0;
    metadata.protocol_major = 2;
    metadata.protocol_minor = 0;
    metadata.protocol_sub = 3;
    metadata.hardware_version = 1;
    metadata.map_provider = 6;
    metadata.map_year = 19;
    metadata.map_quarter = 2;
    unsigned char data[8] = {};
    zevra_encode_metadata_msg(&metadata, data);
    // The null name keeps this message out of the log files; it is queued like the others.
    QueueData(AV2_MSG_METADATA, data, nullptr);
    return 0;
}
