/*
 * Turns one lane group of a route path at a time into ADASIS v3 profile entries, each a header
 * plus a protobuf value serialised into its buffer. CalcLGProfile stores the group's start offset
 * for the fill methods, then runs them in turn on one message. They fetch lanes and roads through
 * a map wrapper that may move the scene, so what a lookup returns is used or copied before the
 * next one. Positions are measured along a lane or road, cut to the group's part of it by
 * HPV3LanePieces, and scaled onto the path. Free functions translate the NDS codes.
 */
#include "HorizonProvider/HProvider_V3Profile.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Common/CMGeoCalc.h"
#include "Common/CMLine.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/HPV3Envelope.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELink.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "NDSReader/NDSSlope.h"

namespace {

using namespace adasis_v3;

// NDS link types read by the form of way.
enum : int
{
    LINK_TYPE_RAMP = 1,
    LINK_TYPE_ROUNDABOUT = 2,
    LINK_TYPE_SERVICE_ROAD = 4,
    LINK_TYPE_PEDESTRIAN_ZONE = 8,
    LINK_TYPE_SPECIAL_TRAFFIC_FIGURE = 12,
    LINK_TYPE_BOUNDARY = 13,
};
// The road-marking type of a stop line.
const unsigned int kStopLine = 8;
// Written as the lateral offset of stop lines, which carry an absolute position only. Measured
// offsets are clamped below this value, so the two cannot be confused.
const int32_t kNoLateralOffset = 0x7FFFFFFF;
// The code of zero curvature: smaller codes are negative, larger ones positive.
const unsigned short kCurvatureStraight = 511;
// Not on the curvature scale: TransCurvature hands it on as 1023.0 instead of converting it.
const unsigned short kCurvatureUndefined = 1023;

log4cplus::Logger Log()
{
    return GetSubLogger("HP");
}

// Centimetres of a distance in metres, truncated, kept inside 0 .. 2^32 - 1.
uint32_t Centimetres(double dMetres)
{
    const double dCm = std::trunc(dMetres * 100.0);
    // Written as a negated comparison so that NaN also ends here, along with zero and negative
    // distances.
    if (!(dCm > 0))
        return 0;
    // Converting a double beyond the range of uint32_t is undefined in C++, so large values and
    // infinity saturate before the cast.
    if (dCm >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(dCm);
}

void FillPoint(v3_WGS84Point* pOut, const OGRPoint& point)
{
    // X is the longitude and Y the latitude, both in degrees. The altitude below keeps the unit of
    // Z and loses its fraction.
    pOut->set_m_ilongitude(HPV3DegreesToUnits(point.getX()));
    pOut->set_m_ilatitude(HPV3DegreesToUnits(point.getY()));
    pOut->set_m_ialtitude(static_cast<int32_t>(point.getZ()));
}

// A polyline of vertices iFirst .. iLast (both included) of line.
void FillCurve(v3_Curve* pCurve, const CMLine& line, int iFirst, int iLast)
{
    pCurve->set_m_etype(CurveType_Polyline);
    OGRPoint point;
    uint32_t uiPoints = 0;
    // Both ends are clipped to the line, and uiPoints counts what was really written. An inverted
    // or wholly outside range therefore gives a polyline with no points and a count of 0.
    for (int i = std::max(iFirst, 0); i <= iLast && i < line.getNumPoints(); ++i, ++uiPoints)
    {
        line.getPoint(i, &point);
        FillPoint(pCurve->add_m_vpoints(), point);
    }
    pCurve->set_m_ipointnum(uiPoints);
}

// Metres along the line from its first vertex to each vertex (what a
// projection of the vertex on the line measures), one pass.
std::vector<double> VertexDistances(const CMLine& line)
{
    std::vector<double> along;
    const int iPoints = line.getNumPoints();
    along.reserve(static_cast<size_t>(std::max(iPoints, 0)));
    // One two-vertex line is reused for all segments, so each length comes from CMLine's own
    // measure. Only X and Y are set, so height plays no part.
    CMLine segment;
    segment.setNumPoints(2);
    double dSum = 0;
    for (int i = 0; i < iPoints; ++i)
    {
        if (i > 0)
        {
            segment.setPoint(0, line.getX(i - 1), line.getY(i - 1));
            segment.setPoint(1, line.getX(i), line.getY(i));
            dSum += segment.GetLength();
        }
        // Pushed for vertex 0 as well, with distance 0, so that the index in the result equals the
        // vertex index. FillBaseGeometryProfile relies on that.
        along.push_back(dSum);
    }
    return along;
}

uint32_t LaneNumber(const ME_LANE_LINK_KEY& key)
{
    // Lane indices in keys count from 0, lane numbers in the profiles from 1.
    return static_cast<uint32_t>(key.m_ucIndex) + 1;
}

// A landmark as the profile needs it, copied while its lane link was at hand.
struct Landmark
{
    unsigned int uiType = 0;
    CMPoint position;
    CMLine centre;  // stop lines only
};

// Appends to out the items not met before and marks them in seen. Identity is the address, so one
// set can serve lists of different types. The pointers are borrowed from the lane link and are
// good only as long as it is.
template <class T>
void Gather(const DMAttributeVectorT<T>* pList, std::set<const void*>& seen, std::vector<const T*>& out)
{
    if (pList == nullptr)
        return;
    for (const T* pItem : *pList)
    {
        if (pItem != nullptr && seen.insert(pItem).second)
            out.push_back(pItem);
    }
}

}  // namespace

v3_eLineMarkingColour NDSColour2ADASISColor(unsigned int uiColour)
{
    // The codes listed have a counterpart; anything else becomes Other, so an unknown colour is
    // still reported as a colour and not as None.
    switch (uiColour)
    {
    case 0:
        return LineMarkingColour_White;
    case 5:
        return LineMarkingColour_Red;
    case 6:
        return LineMarkingColour_Yellow;
    case 9:
        return LineMarkingColour_Blue;
    case 10:
        return LineMarkingColour_Orange;
    case 15:
        return LineMarkingColour_None;
    default:
        return LineMarkingColour_Other;
    }
}

v3_eLineMarking NDSLaneBoundaryType2ADASISLineMarking(unsigned int uiType)
{
    // Indexed directly by the NDS type code, 0 to 9, so the order of the rows must not change.
    static const v3_eLineMarking kMarkings[] = {
        LineMarking_None,                  // no marking
        LineMarking_DashedLine,            // long dashed
        LineMarking_DoubleSolidLine,       // double solid
        LineMarking_SolidLine,             // single solid
        LineMarking_LeftSolidRightDashed,  // solid, dashed
        LineMarking_RightSolidLeftDashed,  // dashed, solid
        LineMarking_DashedLine,            // short dashed
        LineMarking_ShadedArea,            // shaded area
        LineMarking_DashedBlocks,          // dashed blocks
        LineMarking_DoubleDashedLine,      // double dashed
    };
    if (uiType < sizeof(kMarkings) / sizeof(kMarkings[0]))
        return kMarkings[uiType];
    // Crossing alert, curbs, walls, barriers, guardrail, fence, road end,
    // cliff, ditch, gore, walking area, offset space (10 .. 25) and other
    // barrier (30).
    if (uiType <= 25 || uiType == 30)
        return LineMarking_PhysicalDivider;
    // Reached by 26 to 29 and by codes above 30.
    return LineMarking_Unknown;
}

// The first match wins, so the order of the tests is part of the result. A roundabout with
// controlled access, for instance, is reported as ControlledAccess, because that test stands
// before the roundabout one.
v3_eFormOfWay NDSFormOfWay2ADASISFormOfWay(const MELink* pLink)
{
    if (pLink == nullptr)
        return FormOfWay_Unknown;
    const int iType = pLink->GetLinkType();
    const bool bControlled = pLink->IsControlledAccess();
    const bool bMotorway = pLink->IsMotorway();
    if (iType != LINK_TYPE_RAMP && bControlled)
        return FormOfWay_ControlledAccess;
    if (iType == LINK_TYPE_ROUNDABOUT)
        return FormOfWay_RoundaboutCircle;
    if (iType == LINK_TYPE_SPECIAL_TRAFFIC_FIGURE)
        return FormOfWay_SpecialTrafficFigure;
    if (iType == LINK_TYPE_RAMP && bControlled && bMotorway)
        return FormOfWay_RampOnControlledAccess;
    // A ramp that is a motorway but has no controlled access matches neither ramp test. Unless a
    // later test takes it, it ends in the lane count at the bottom.
    if (iType == LINK_TYPE_RAMP && !bControlled && !bMotorway)
        return FormOfWay_RampNotOnControlledAccess;
    if (iType == LINK_TYPE_SERVICE_ROAD)
        return FormOfWay_FrontageRoad;
    if (iType == LINK_TYPE_BOUNDARY && pLink->GetPriorityRoadClass() == 0 && pLink->GetTravelDirection() == TRAVEL_NONE)
        return FormOfWay_CarPark;
    if (pLink->IsSeviceArea())
        return FormOfWay_Service;
    if (iType == LINK_TYPE_PEDESTRIAN_ZONE)
        return FormOfWay_PedestrianZone;
    // What is left with controlled access: a ramp that is not a motorway's.
    if (bControlled)
        return FormOfWay_Unknown;
    return pLink->GetLaneNumTotal() < 2 ? FormOfWay_SingleCarriageWay : FormOfWay_MultipleCarriageWay;
}

v3_eLocationObjectType NDSPoleType2LOT(unsigned int uiType)
{
    if (uiType > 7)
        return LocationObjectType_UNCLASSIFIED;
    // A plain cast: it relies on the ADASIS enum having the same numbers as the NDS pole types for
    // 0 to 7. Changing either numbering calls for a real table here.
    return static_cast<v3_eLocationObjectType>(uiType);
}

// Decodes a slope code into percent. Up to 123 either way a step is 0.2, so code 50 gives 10.0 and
// -123 gives -24.6; the codes beyond stand for fixed values.
float TransSlop(signed char cCode)
{
    // Widened to int before taking the absolute value, because 128, from code -128, does not fit a
    // signed char.
    const int iCode = cCode;
    const int iAbs = std::abs(iCode);
    const double dSign = iCode < 0 ? -1.0 : 1.0;
    if (iAbs <= 123)
        return static_cast<float>(iCode * 0.002 * 100);
    if (iAbs == 124)
        return static_cast<float>(dSign * 24.8);
    if (iAbs == 125)
        return static_cast<float>(dSign * 25.0);
    // 126, and the codes beyond it, which have no value of their own.
    return static_cast<float>(dSign * 30.0);
}

// Decodes a curvature code whose step doubles with each band of 64, fine near straight and coarse
// in tight bends. Code 611 is 100 above straight, which is band 1: (100 - 32) * 2 / 100000 =
// 0.00136. Code 411 gives the same value with a minus sign.
float TransCurvature(unsigned short usCode)
{
    if (usCode == kCurvatureUndefined)
        return static_cast<float>(kCurvatureUndefined);
    // Band k (from 0) covers |x| 64k .. 64k + 63, steps of 2^k / 100000.
    static const int kBandOffsets[] = {0, 32, 80, 136, 196, 258, 321, 384};
    // The difference is wrapped to 16 bits with a sign, so codes of 33279 and above come out
    // negative instead of as huge positive distances.
    const int iX = static_cast<int16_t>(static_cast<uint16_t>(usCode - kCurvatureStraight));
    const int iSign = iX < 0 ? -1 : 1;
    // Codes outside the bands end where the last band ends.
    const int iAbs = std::min(std::abs(iX), 510);
    // At most 510 / 64 = 7, the last entry of the offset table. The largest result is thus (510 -
    // 384) * 128 / 100000 = 0.16128.
    const int iBand = iAbs / 64;
    const double dValue = (iAbs - kBandOffsets[iBand]) * static_cast<double>(1 << iBand) / 100000.0;
    return static_cast<float>(iSign * dValue);
}

// Tells the side of the point by the sign of a cross product, seen from first to last: 0 is left,
// 1 is right, 2 is on the line. With first (0, 0), last (0, 1) and point (-1, 0) the product is 1,
// so the point is left. Only the straight chord counts, not the bends of a shape between its ends.
int CalPointRegion2Line(const OGRPoint& first, const OGRPoint& last, const OGRPoint& point)
{
    const double dSide = (first.getX() - point.getX()) * (last.getY() - point.getY()) -
                         (first.getY() - point.getY()) * (last.getX() - point.getX());
    if (dSide > 0)
        return 0;
    if (dSide < 0)
        return 1;
    return 2;
}

// Looks in the current scene first and moves it only when the key is not found and a point is
// given. A move changes what is loaded, so lane and road pointers from earlier lookups should not
// be used after this call. Null means the lane was not found even then.
MELaneLink* HPFindLaneLinkMovingScene(DMMapScene* pScene, const ME_LANE_LINK_KEY& key, CMPoint* pPoint)
{
    if (pScene == nullptr)
        return nullptr;
    MELaneLink* pLane = pScene->FindLaneLink(key);
    if (pLane == nullptr && pPoint != nullptr)
    {
        pScene->MoveTo(*pPoint);
        pLane = pScene->FindLaneLink(key);
    }
    return pLane;
}

MELink* HPV3SceneProfileMap::FindLink(const GeoLineKey& key, CMPoint* pPoint)
{
    return HPFindLinkMovingScene(m_pScene, key, pPoint);
}

MELaneLink* HPV3SceneProfileMap::FindLaneLink(const ME_LANE_LINK_KEY& key, CMPoint* pPoint)
{
    return HPFindLaneLinkMovingScene(m_pScene, key, pPoint);
}

void HPV3SceneProfileMap::NextLaneLinks(const MELaneLink* pLane, std::vector<MELaneLink*>& out)
{
    // Cleared before the checks, so a failed call leaves an empty list and not the previous lane's
    // successors.
    out.clear();
    if (m_pScene == nullptr || pLane == nullptr || pLane->GetEndNode() == nullptr)
        return;
    std::set<MELaneLink*> in, next, all;
    m_pScene->GetLinksConnectedOneNode(pLane->GetEndNode(), in, next, all);
    // The set is ordered by address, so the order can differ from run to run; a caller that needs
    // a stable order has to sort.
    out.assign(next.begin(), next.end());
}

namespace {

// Where a place's piece boundary counts: less than this short of a lane's
// end is its end.
const double kAtLaneEndM = 0.005;

// True when the route place lies on the lane section: on one of its lanes,
// or, for a place without a lane, on its road link.
bool PlaceOnSection(const RCPlace& place, const ME_LANE_SECTION_KEY& section)
{
    if (place.m_stLaneLinkKey.IsInit())
        return place.m_stLaneLinkKey.m_stSectionKey == section;
    return place.m_stLinkKey.m_stKey == section.m_stLinkKey;
}

// Metres from the path start of the point dInLane metres along a lane of
// lane group n, whose piece of the lane runs from dFrom to dTo: the group's
// offset (0 for the first group) and the point's share of the piece of the
// group's length. A piece of no length gives the group's start.
double PieceOffset(unsigned n, float fGroupOffset, float fGroupLength, double dInLane, double dFrom, double dTo)
{
    // For example, a group at offset 100 with length 60, whose piece runs from 20 to 80, puts the
    // lane point 50 halfway: 100 + 0.5 * 60 = 130.
    const double dSpan = dTo - dFrom;
    const double dShare = dSpan > 0 ? (dInLane - dFrom) / dSpan : 0.0;
    return (n == 0 ? 0.0 : static_cast<double>(fGroupOffset)) + dShare * static_cast<double>(fGroupLength);
}

// Metres of a point along a line (its foot on it).
double Along(const CMLine& line, const CMPoint& point)
{
    // Project writes the foot into its second argument; only the distance it returns is needed
    // here.
    CMPoint foot = point;
    return line.Project(point, foot);
}

}  // namespace

// Works out which groups share the lane section of group n and where the route's waypoints cut the
// lane between them. With groups 3 and 4 on one 100 m lane and a waypoint at 40 m, the cuts are
// {40}: group 3 has 0 to 40 and group 4 has 40 to 100.
HPV3LanePieces::HPV3LanePieces(const HPV3PathView& path, unsigned n, const CMLine& centre, double dLength)
    : m_dStart(path.dStartOffsetInLink), m_dLength(dLength)
{
    // Set before any early return, so the object is usable in each case: without cuts, group n
    // simply stands alone on the lane.
    m_vGroups.push_back(n);
    if (path.pGroups == nullptr || path.pGroups->empty())
        return;
    m_uiLast = path.pGroups->rbegin()->first;
    auto itGroup = path.pGroups->find(n);
    if (itGroup == path.pGroups->end())
        return;
    const ME_LANE_SECTION_KEY section = itGroup->second.m_stKey;
    const std::vector<RCPlace> noPlaces;
    const std::vector<RCPlace>& places = path.pPlaces != nullptr ? *path.pPlaces : noPlaces;
    // The last place counts as a destination only if there is another place before it. The flag
    // says just that the destination is on this section; Piece applies it to the last group alone.
    if (places.size() >= 2 && PlaceOnSection(places.back(), section))
    {
        m_bDest = true;
        m_dDest = Along(centre, places.back().m_stPoint);
    }

    // Filled in map order, so ascending by group number, which is what lets the cuts be paired
    // with the groups by position.
    std::vector<unsigned> sharing;
    for (const auto& entry : *path.pGroups)
    {
        if (entry.second.m_stKey == section)
            sharing.push_back(entry.first);
    }
    if (sharing.size() < 2)
        return;
    // Each waypoint on the section ends one leg's piece of the lane and
    // starts the next leg's.
    std::vector<double> cuts;
    // Leaves out the first and last places, the start and the destination, which bound the route
    // and do not split it.
    for (size_t i = 1; i + 1 < places.size(); ++i)
    {
        if (PlaceOnSection(places[i], section))
            cuts.push_back(Along(centre, places[i].m_stPoint));
    }
    // The k-th cut separates the k-th and the next sharing group, so there must be exactly one cut
    // fewer than groups, in driving order along the lane. If the places don't fit that, the single
    // group set at the top is kept.
    if (cuts.size() + 1 != sharing.size() || !std::is_sorted(cuts.begin(), cuts.end()))
        return;
    m_vGroups = sharing;
    m_vCuts = cuts;
}

// Finds the group that a point of the lane belongs to. A point exactly on a cut goes to the later
// group: with the cut at 40, 39.9 gives the first group and 40 the second. There is one group more
// than cuts, so the index stays in range.
unsigned HPV3LanePieces::GroupAt(double dInLane) const
{
    size_t uiPiece = 0;
    while (uiPiece < m_vCuts.size() && dInLane >= m_vCuts[uiPiece])
        ++uiPiece;
    return m_vGroups[uiPiece];
}

// Gives the stretch of the lane, in metres from its first vertex, that group m covers. With groups
// 0 and 1 on a 100 m lane, a start at 10, a cut at 40 and a destination at 90, group 0 gets 10 to
// 40 and group 1 gets 40 to 90. The result may be empty or inverted, so callers check the span
// before dividing by it.
void HPV3LanePieces::Piece(unsigned m, double& dFrom, double& dTo) const
{
    const auto it = std::find(m_vGroups.begin(), m_vGroups.end(), m);
    if (it == m_vGroups.end())
    {
        // A group that is not in the list is treated as alone on the lane, trimmed only by the
        // start place for group 0 and by the destination for the last group.
        dFrom = m == 0 ? m_dStart : 0.0;
        dTo = m == m_uiLast && m_bDest ? m_dDest : m_dLength;
        return;
    }
    const size_t k = static_cast<size_t>(it - m_vGroups.begin());
    // The start place trims the first piece only if that piece is group 0's; a later group enters
    // the lane at its beginning.
    dFrom = k > 0 ? m_vCuts[k - 1] : (m_vGroups[k] == 0 ? m_dStart : 0.0);
    if (k < m_vCuts.size())
        dTo = m_vCuts[k];
    else
        dTo = m_vGroups[k] == m_uiLast && m_bDest ? m_dDest : m_dLength;
}

bool HPV3LanePieces::EndsInside(unsigned m) const
{
    double dFrom = 0, dTo = 0;
    Piece(m, dFrom, dTo);
    // The tolerance absorbs the rounding of projections: on a 100 m lane a piece ending at 99.997
    // reaches the end, one ending at 99.99 does not.
    return dTo < m_dLength - kAtLaneEndM;
}

uint32_t HPV3ProfileBuilder::LGOffset(const HPLaneGroupInfo& group)
{
    return static_cast<uint32_t>(group.m_fOffset * 100.0f);
}

// Start and length of group n on the path. For a group the path does not have, the result is Place
// as default-constructed.
HPV3ProfileBuilder::Place HPV3ProfileBuilder::GroupPlace(unsigned n) const
{
    Place place;
    if (m_path.pGroups == nullptr)
        return place;
    auto it = m_path.pGroups->find(n);
    if (it != m_path.pGroups->end())
    {
        place.fOffset = it->second.m_fOffset;
        place.fLength = it->second.m_fLength;
    }
    return place;
}

// Fills the header fields common to all entry types. The group number doubles as the instance id,
// so the entries of one group share it.
void HPV3ProfileBuilder::SetBaseInfoInProfileEntry(unsigned n, v3_ProfileEntry* pEntry, uint32_t uiOffset,
                                                   int iLanes) const
{
    const HPLaneGroupInfo* pGroup = nullptr;
    if (m_path.pGroups != nullptr)
    {
        auto it = m_path.pGroups->find(n);
        if (it != m_path.pGroups->end())
            pGroup = &it->second;
    }
    if (iLanes == HP_V3_ALL_LANES)
    {
        // All lanes are written out as 1 to the lane count. This assumes the lanes of a group are
        // numbered without gaps; a group not on the path gives an empty list.
        const size_t uiLanes = pGroup != nullptr ? pGroup->m_vLanes.size() : 0;
        for (size_t i = 1; i <= uiLanes; ++i)
            pEntry->add_m_vlanenumbers(static_cast<uint32_t>(i));
    }
    else
    {
        pEntry->add_m_vlanenumbers(static_cast<uint32_t>(iLanes));
    }
    pEntry->set_m_ilanenumberarraynum(static_cast<uint32_t>(pEntry->m_vlanenumbers_size()));
    pEntry->set_m_iinstanceid(n);
    pEntry->set_m_ipathid(m_path.uiPathId);
    pEntry->set_m_eavailable(Available_Valid);
    pEntry->set_m_echange(Change_Create);
    pEntry->set_m_fconfidence(1.0f);
    pEntry->set_m_bisretransmission(false);
    pEntry->set_m_edirection(RelativeDirection_AlongPathDirection);
    pEntry->set_m_ioffset(uiOffset);
    uint32_t uiEnd = 0;
    if (pGroup != nullptr)
    {
        // The end is that of the whole group, also for entries that start further along it, such
        // as landmarks. It stays 0 when the group is unknown.
        const float fEnd = pGroup->m_fOffset + pGroup->m_fLength;
        uiEnd = Centimetres(static_cast<double>(fEnd));
    }
    pEntry->set_m_iendoffset(uiEnd);
    const size_t uiGroups = m_path.pGroups != nullptr ? m_path.pGroups->size() : 0;
    // Compares with the number of groups, so it depends on their being numbered from 0 without
    // gaps.
    pEntry->set_m_bendoffsetfinal(uiGroups > 0 && n == uiGroups - 1);
}

// Appends a complete entry: type, header, then the value as serialised bytes with their count. The
// value is not needed after the call, so a temporary will do. The message owns the returned entry.
v3_ProfileEntry* HPV3ProfileBuilder::AddEntry(v3_ProfileMessage& message, v3_eProfileType eType, unsigned n,
                                              uint32_t uiOffset, int iLanes, const google::protobuf::Message& value)
{
    v3_ProfileEntry* pEntry = message.add_m_vprofiles();
    pEntry->set_m_etype(eType);
    SetBaseInfoInProfileEntry(n, pEntry, uiOffset, iLanes);
    const std::string strValue = value.SerializeAsString();
    pEntry->set_m_stprofilevaluebuffersize(static_cast<uint32_t>(strValue.size()));
    pEntry->set_m_stprofilevaluebuffer(strValue);
    return pEntry;
}

void HPV3ProfileBuilder::CalcLGProfile(const HPLaneGroupInfo& group, unsigned n, v3_ProfileMessage& message)
{
    // Must come before the fill methods, which use this offset as the start of their entries.
    m_uiLGOffset = LGOffset(group);
    FillRoadModelProfile(group, n, message);
    FillOtherProfile(group, n, message);
    FillBaseGeometryProfile(n, message);
    // Counted last, once all fill methods have appended their entries.
    message.set_m_iprofilearraynum(static_cast<uint32_t>(message.m_vprofiles_size()));
}

// Collects the lines, lanes and connections of the group in one pass over its lanes, then writes
// them as four entries, with the landmarks after them and the route lanes last. A lane that the
// map lacks keeps its place in the lane model but has no lines or connections.
void HPV3ProfileBuilder::FillRoadModelProfile(const HPLaneGroupInfo& group, unsigned n, v3_ProfileMessage& message)
{
    v3_LinearObjectDefinitionValue objects;
    v3_LanesGeometryProfileValue geometries;
    v3_LaneModelValue model;
    v3_LaneConnectivityValue connectivity;
    model.set_m_itotalnumberoflanes(static_cast<uint32_t>(group.m_vLanes.size()));

    // The four entries first; their values follow once every lane is done.
    const v3_eProfileType eModelTypes[] = {ProfileType_LinearObjects, ProfileType_LanesGeometry,
                                           ProfileType_LaneModel, ProfileType_LaneConnectivity};
    // Remembered because the message may already hold entries, and the location objects added
    // later go behind these four. The values are filled in by index from here.
    const int iFirst = message.m_vprofiles_size();
    for (v3_eProfileType eType : eModelTypes)
    {
        v3_ProfileEntry* pEntry = message.add_m_vprofiles();
        pEntry->set_m_etype(eType);
        SetBaseInfoInProfileEntry(n, pEntry, m_uiLGOffset, HP_V3_ALL_LANES);
    }

    // Adds a line object and its geometry together under one id, so the two lists stay the same
    // length and in the same order. An id may occur more than once, since a boundary gives one
    // pair for each of its elements.
    auto addLine = [&](uint32_t uiId, v3_eLinearObjectType eType, v3_eLineMarking eMarking,
                       v3_eLineMarkingColour eColour, const CMLine& line, int iFrom, int iTo) {
        v3_LinearObject* pObject = objects.add_m_vlinearobjects();
        pObject->set_m_iid(uiId);
        pObject->set_m_etype(eType);
        pObject->set_m_ecolour(eColour);
        pObject->set_m_emarking(eMarking);
        v3_LineGeometry* pGeometry = geometries.add_m_vgeometries();
        pGeometry->set_m_iidline(uiId);
        FillCurve(pGeometry->mutable_m_geometry(), line, iFrom, iTo);
    };

    std::vector<MELaneLink*> next;
    for (size_t i = 0; i < group.m_vLanes.size(); ++i)
    {
        const HPLaneInfo& lane = group.m_vLanes[i];
        const uint32_t uiLane = LaneNumber(lane.m_stKey);
        // Written before the map lookup, so that the number of lane infos agrees with the total
        // set above even if a lane is not found.
        v3_LaneInfo* pInfo = model.add_m_vlaneinfos();
        pInfo->set_m_ilanenumber(uiLane);
        pInfo->set_m_ileftboundary(lane.m_uiLeftBoundaryID);
        pInfo->set_m_icenterline(lane.m_uiCenterLineID);
        pInfo->set_m_irightboundary(lane.m_uiRightBoundaryID);
        pInfo->set_m_etransition(LaneTransition_None);

        // A copy, because the lookup takes a pointer to a modifiable point and the group is const.
        CMPoint start = lane.m_ptStart;
        const MELaneLink* pLane = m_map.FindLaneLink(lane.m_stKey, &start);
        if (pLane == nullptr)
        {
            LOG4CPLUS_DEBUG(Log(), "ADASIS v3: lane " << uiLane << " of lane group " << n
                                                      << " is not in the map; its lines are left out");
            continue;
        }
        const CMLine& centre = pLane->GetCenterLine();
        addLine(lane.m_uiCenterLineID, LinearObjectType_Centerline, LineMarking_None, LineMarkingColour_None, centre,
                0, centre.getNumPoints() - 1);

        // The right boundary of every lane; the last lane's left one too.
        const bool bLast = i + 1 == group.m_vLanes.size();
        // Neighbouring lanes share a boundary, so this sends each one once: lanes 1, 2 and 3 give
        // the right sides of all three and the left side of lane 3, four lines in all. A null
        // group switches the left side off for the other lanes.
        const struct
        {
            const MELaneBoundaryGroup* pGroup;
            uint32_t uiId;
        } sides[] = {{pLane->GetRightBoundaryGroup(), lane.m_uiRightBoundaryID},
                     {bLast ? pLane->GetLeftBoundaryGroup() : nullptr, lane.m_uiLeftBoundaryID}};
        for (const auto& side : sides)
        {
            if (side.pGroup == nullptr || side.pGroup->GetLaneBoundaries().empty() ||
                side.pGroup->GetLaneBoundaries().front() == nullptr)
                continue;
            // Only the first boundary of the group is used.
            const MELaneBoundary* pBoundary = side.pGroup->GetLaneBoundaries().front();
            // The type and colour can change along a boundary. Each element covers a range of
            // vertices of the common shape and becomes a line of its own.
            for (const MEGridBoundary* pElement : pBoundary->GetGridBoundaries())
            {
                if (pElement == nullptr)
                    continue;
                addLine(side.uiId, LinearObjectType_LaneMarking,
                        NDSLaneBoundaryType2ADASISLineMarking(pElement->GetType()),
                        NDSColour2ADASISColor(pElement->GetColor()), pBoundary->GetShape(),
                        pElement->GetShapeStartIndex(), pElement->GetShapeEndIndex());
            }
        }

        m_map.NextLaneLinks(pLane, next);
        // Sorted by key to make the order of the pairs repeatable, as the lookup delivers them by
        // address.
        std::sort(next.begin(), next.end(), [](const MELaneLink* a, const MELaneLink* b) {
            return a->GetKey() < b->GetKey();
        });
        for (const MELaneLink* pNext : next)
        {
            // Successors off the route's path are dropped, which is why both ends of a pair can
            // carry the same path id.
            if (pNext == nullptr || m_path.pLaneLinks == nullptr || m_path.pLaneLinks->count(pNext->GetKey()) == 0)
                continue;
            v3_LaneConnectivityPair* pPair = connectivity.add_m_vconnectivitypairs();
            pPair->set_m_iinitialpath(m_path.uiPathId);
            pPair->set_m_iinitiallanenumber(uiLane);
            pPair->set_m_inewpath(m_path.uiPathId);
            pPair->set_m_inewlanenumber(LaneNumber(pNext->GetKey()));
        }
    }

    // Called after the loop, when no lane pointer is needed any more, since its own lookups may
    // move the map.
    FillLocationObject(group, n, message);

    objects.set_m_ilinearobjectarraynum(static_cast<uint32_t>(objects.m_vlinearobjects_size()));
    geometries.set_m_igeometriearraynum(static_cast<uint32_t>(geometries.m_vgeometries_size()));
    model.set_m_ilaneinfoarraynum(static_cast<uint32_t>(model.m_vlaneinfos_size()));
    connectivity.set_m_iconnectivitypairarraynum(static_cast<uint32_t>(connectivity.m_vconnectivitypairs_size()));
    // Must stay in the same order as eModelTypes, because value i goes into the entry with type i.
    const google::protobuf::Message* values[] = {&objects, &geometries, &model, &connectivity};
    for (int i = 0; i < 4; ++i)
    {
        v3_ProfileEntry* pEntry = message.mutable_m_vprofiles(iFirst + i);
        const std::string strValue = values[i]->SerializeAsString();
        pEntry->set_m_stprofilevaluebuffersize(static_cast<uint32_t>(strValue.size()));
        pEntry->set_m_stprofilevaluebuffer(strValue);
    }

    v3_RouteLanesProfileValue route;
    // Route lanes are stored from 0 and sent from 1, as with LaneNumber.
    for (uint16_t usLane : group.m_vRouteLanes)
        route.add_m_vlanes(static_cast<uint32_t>(usLane) + 1);
    route.set_m_ilanesnum(static_cast<uint32_t>(route.m_vlanes_size()));
    AddEntry(message, ProfileType_Route, n, m_uiLGOffset, HP_V3_ALL_LANES, route);
}

// Works in three steps: gather the landmarks of the lanes, find the road link they are projected
// on, then write poles, stop lines and traffic lights in that order. A single missing lane or a
// missing road link ends it with no location objects at all, unlike the lane model, which skips
// just the lane.
void HPV3ProfileBuilder::FillLocationObject(const HPLaneGroupInfo& group, unsigned n, v3_ProfileMessage& message)
{
    // Landmarks shared by several lanes count once; they are copied while
    // their lane link is at hand (a later lookup may move the map).
    std::set<const void*> seen;
    std::vector<Landmark> poles, stopLines, lights;
    double dReferenceLength = 0;
    // The group's piece of the reference lane, metres along it.
    double dFrom = 0, dTo = 0;
    bool bEndsInside = false;
    const HPLaneInfo* pReference = nullptr;
    for (const HPLaneInfo& lane : group.m_vLanes)
    {
        CMPoint end = lane.m_ptEnd;
        const MELaneLink* pLane = m_map.FindLaneLink(lane.m_stKey, &end);
        if (pLane == nullptr)
        {
            LOG4CPLUS_DEBUG(Log(), "ADASIS v3: a lane of lane group " << n
                                                                      << " is not in the map; no location objects");
            return;
        }
        std::vector<const NDSLandmarkPole*> newPoles;
        std::vector<const NDSLandMarkMarking*> newMarkings;
        std::vector<const NDSLandmarkTrafficLight*> newLights;
        // One set serves all three kinds and lives across the lanes, so a pole seen from two lanes
        // is copied for the first of them only.
        Gather(pLane->GetLandmarkPoles(), seen, newPoles);
        Gather(pLane->GetLandmarkMarkings(), seen, newMarkings);
        Gather(pLane->GetLandmarkTrafficLights(), seen, newLights);
        for (const NDSLandmarkPole* pPole : newPoles)
            poles.push_back({pPole->GetType(), pPole->GetPosition(), CMLine()});
        for (const NDSLandMarkMarking* pMarking : newMarkings)
        {
            // Both ends of the centre line are sent later, so a line with fewer than two vertices
            // is no use.
            if (pMarking->GetMarkingType() == kStopLine && pMarking->GetCenterline().getNumPoints() >= 2)
                stopLines.push_back({kStopLine, pMarking->GetPosition(), pMarking->GetCenterline()});
        }
        for (const NDSLandmarkTrafficLight* pLight : newLights)
            lights.push_back({0, pLight->GetPosition(), CMLine()});
        // The last lane serves as the reference. Its length and piece have to be taken now,
        // because the road lookup below may move the map and leave pLane unusable.
        if (&lane == &group.m_vLanes.back())
        {
            dReferenceLength = pLane->GetLength();
            const HPV3LanePieces pieces(m_path, n, pLane->GetCenterLine(), dReferenceLength);
            pieces.Piece(n, dFrom, dTo);
            bEndsInside = pieces.EndsInside(n);
        }
        pReference = &lane;
    }
    // A group without lanes or landmarks stops here and is spared the road lookup.
    if (pReference == nullptr || (poles.empty() && stopLines.empty() && lights.empty()))
        return;

    CMPoint end = pReference->m_ptEnd;
    const MELink* pRoad = m_map.FindLink(pReference->m_stKey.m_stSectionKey.m_stLinkKey, &end);
    if (pRoad == nullptr)
    {
        LOG4CPLUS_DEBUG(Log(), "ADASIS v3: the road link of lane group " << n
                                                                         << " is not in the map; no location objects");
        return;
    }
    const CMLine& shape = *pRoad->GetShapePoints();
    if (shape.getNumPoints() < 2)
        return;
    OGRPoint first, last;
    shape.getPoint(0, &first);
    shape.getPoint(shape.getNumPoints() - 1, &last);
    const double dRoadLength = shape.GetLength();
    const Place g = GroupPlace(n);

    auto addPoint = [&](const Landmark& landmark, v3_eLocationObjectType eType) {
        CMPoint foot = landmark.position;
        // Returns the metres along the road and leaves the nearest point on it in foot, which the
        // lateral distance needs.
        const double d = shape.Project(landmark.position, foot);
        // The same share of the reference lane as of the road link; what
        // lies outside the group's piece of it (before the start place,
        // beyond the destination or a waypoint) is not in this group.
        const double dInLane = dRoadLength > 0 ? d / dRoadLength * dReferenceLength : 0.0;
        // Compared in whole centimetres so that rounding noise cannot drop a landmark at the edge
        // of the piece. Both edges belong to it. As an example, 50 m along a 200 m road is a
        // quarter, so 52.5 m on a 210 m lane, and it is kept if the piece is 20 to 80.
        if (Centimetres(dInLane) < Centimetres(dFrom) || Centimetres(dInLane) > Centimetres(dTo))
            return;
        const double dOffset = PieceOffset(n, g.fOffset, g.fLength, dInLane, dFrom, dTo);
        double dLateral = std::trunc(100.0 * CalcSphericalDistance(landmark.position, foot));
        // Left of the road is negative, right is positive. The side is judged against the straight
        // line between the road's ends, while the distance is to the nearest point of its shape.
        if (CalPointRegion2Line(first, last, landmark.position) == 0)
            dLateral = -dLateral;
        v3_LocationObject value;
        value.set_m_etype(eType);
        // The clamp keeps the cast within int32_t and leaves 0x7FFFFFFF free for the objects
        // without a lateral offset.
        value.set_m_ilateraloffset(static_cast<int32_t>(std::max(std::min(dLateral, 2147483646.0), -2147483647.0)));
        FillPoint(value.mutable_m_absoluteposition(), landmark.position);
        AddEntry(message, ProfileType_LocationObject, n, Centimetres(dOffset), HP_V3_ALL_LANES, value);
    };

    for (const Landmark& pole : poles)
        addPoint(pole, NDSPoleType2LOT(pole.uiType));

    // A stop line stands at the end of its lanes, the end of the group;
    // where the group ends before its lanes do (at the destination, or at a
    // waypoint where the next group takes over), it is not in this group.
    const uint32_t uiStopOffset = static_cast<uint32_t>(std::max(0.0f, (g.fOffset + g.fLength) * 100.0f));
    // Emptied here, after gathering, so the poles and lights of a shortened group are still sent.
    if (bEndsInside)
        stopLines.clear();
    for (const Landmark& stopLine : stopLines)
    {
        // A stop line becomes two entries at the same path offset, one for each end of its centre
        // line, so a receiver gets its extent from the two absolute positions.
        for (int iVertex : {0, stopLine.centre.getNumPoints() - 1})
        {
            OGRPoint vertex;
            stopLine.centre.getPoint(iVertex, &vertex);
            v3_LocationObject value;
            value.set_m_etype(LocationObjectType_STOPLINE);
            value.set_m_ilateraloffset(kNoLateralOffset);
            FillPoint(value.mutable_m_absoluteposition(), vertex);
            AddEntry(message, ProfileType_LocationObject, n, uiStopOffset, HP_V3_ALL_LANES, value);
        }
    }

    for (const Landmark& light : lights)
        addPoint(light, LocationObjectType_TRAFFICLIGHT);
}

// Writes the attributes of the group's road link, each valid for all lanes from the start of the
// group. Without the road link just the intersection flag is left.
void HPV3ProfileBuilder::FillOtherProfile(const HPLaneGroupInfo& group, unsigned n, v3_ProfileMessage& message)
{
    CMPoint start;
    // Stays null for a group without lanes, as there is then no position to give the lookup.
    CMPoint* pStart = nullptr;
    if (!group.m_vLanes.empty())
    {
        start = group.m_vLanes.front().m_ptStart;
        pStart = &start;
    }
    const MELink* pRoad = m_map.FindLink(group.m_stKey.m_stLinkKey, pStart);
    if (pRoad == nullptr)
        LOG4CPLUS_DEBUG(Log(), "ADASIS v3: the road link of lane group " << n
                                                                         << " is not in the map; no road attributes");
    auto boolean = [](bool bValue) {
        v3_BooleanProfileValue value;
        value.set_m_bvalue(bValue);
        return value;
    };
    if (pRoad != nullptr)
    {
        v3_FormOfWayProfileValue form;
        form.set_m_evalue(NDSFormOfWay2ADASISFormOfWay(pRoad));
        AddEntry(message, ProfileType_FormOfWay, n, m_uiLGOffset, HP_V3_ALL_LANES, form);
    }
    // Taken from the lane group and not from the road, so it is written even when the road is
    // missing. It stands between the road attributes to keep the order of the entries, hence the
    // two checks of pRoad.
    AddEntry(message, ProfileType_ComplexIntersection, n, m_uiLGOffset, HP_V3_ALL_LANES,
             boolean(group.m_bDummy != 0));
    if (pRoad == nullptr)
        return;
    v3_UInt32ProfileValue roadClass;
    roadClass.set_m_ivalue(static_cast<uint32_t>(pRoad->GetFunctionalRoadClass()));
    AddEntry(message, ProfileType_FunctionalRoadClass, n, m_uiLGOffset, HP_V3_ALL_LANES, roadClass);
    AddEntry(message, ProfileType_Tunnel, n, m_uiLGOffset, HP_V3_ALL_LANES, boolean(pRoad->IsTunnel()));
    AddEntry(message, ProfileType_Bridge, n, m_uiLGOffset, HP_V3_ALL_LANES, boolean(pRoad->IsBridge()));
    AddEntry(message, ProfileType_InTown, n, m_uiLGOffset, HP_V3_ALL_LANES, boolean(pRoad->IsUrban()));
}

// Writes curvature and slope as separate entries for each lane, with one value per vertex that
// lies in the group's piece. A lane the map lacks is skipped and the others still go out.
void HPV3ProfileBuilder::FillBaseGeometryProfile(unsigned n, v3_ProfileMessage& message)
{
    if (m_path.pGroups == nullptr)
        return;
    auto it = m_path.pGroups->find(n);
    if (it == m_path.pGroups->end())
        return;
    const HPLaneGroupInfo& group = it->second;
    // The first group starts the path at 0 whatever offset it holds, in agreement with
    // PieceOffset.
    const int64_t iGroupStart = n == 0 ? 0 : static_cast<int64_t>(group.m_fOffset * 100.0f);

    for (const HPLaneInfo& lane : group.m_vLanes)
    {
        CMPoint end = lane.m_ptEnd;
        const MELaneLink* pLane = m_map.FindLaneLink(lane.m_stKey, &end);
        if (pLane == nullptr)
            continue;
        if (pLane->GetCurvature() == nullptr && pLane->GetSlop() == nullptr)
            continue;
        const CMLine& centre = pLane->GetCenterLine();
        // The profile points refer to vertex indices, so the distances are computed once and then
        // shared by curvature and slope.
        const std::vector<double> along = VertexDistances(centre);
        // The lane's length, as the centre line measures it, and the
        // group's piece of it.
        const float fLaneLength = along.size() > 1 ? static_cast<float>(along.back()) : 0.0f;
        double dFrom = 0, dTo = 0;
        HPV3LanePieces(m_path, n, centre, fLaneLength).Piece(n, dFrom, dTo);
        // Vertex index -> offset on the path: its share of the group's piece
        // of the group's length. A vertex the line does not have, or outside
        // the piece (before the start place, beyond the destination or a
        // waypoint), is left out.
        auto add = [&](v3_OffsetFloatProfileValue& value, unsigned short usVertex, float fValue) {
            if (usVertex >= along.size())
                return;
            // For example, with a piece from 20 to 80, a group length of 60 and a group start of
            // 10000 cm, the vertex at 50 is halfway: 0.5 * 60 * 100 = 3000, so its offset is
            // 13000.
            const double d = along[usVertex];
            if (Centimetres(d) < Centimetres(dFrom) || Centimetres(d) > Centimetres(dTo))
                return;
            const double dSpan = dTo - dFrom;
            const double dShare = dSpan > 0 ? (d - dFrom) / dSpan : 0.0;
            const int64_t iAlong =
                static_cast<int64_t>(std::trunc(static_cast<double>(group.m_fLength) * dShare * 100.0));
            const int64_t iOffset = iAlong + iGroupStart;
            v3_OffsetFloatEntry* pEntry = value.add_m_ventries();
            // Worked out in 64 bits and clamped before the cast, so a negative or oversized sum
            // cannot wrap around.
            pEntry->set_m_ioffset(static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(iOffset, 0), 0xFFFFFFFF)));
            pEntry->set_m_fvalue(fValue);
        };
        const int iLane = static_cast<int>(LaneNumber(lane.m_stKey));
        // Shared by both profiles: points holds pairs of vertex index and code, and translate
        // turns the code into a value. An entry is added even if no vertex fell in the piece; its
        // list is then empty and its count 0.
        auto addProfile = [&](v3_eProfileType eType, const auto& points, auto translate) {
            v3_OffsetFloatProfileValue value;
            for (const auto& point : points)
                add(value, point.first, translate(point.second));
            value.set_m_ientriearraynum(static_cast<uint32_t>(value.m_ventries_size()));
            AddEntry(message, eType, n, m_uiLGOffset, iLane, value);
        };
        // Either attribute may be missing; the check above only ensures that the lane has at least
        // one of them.
        if (const NDSCurvature* pCurvature = pLane->GetCurvature())
            addProfile(ProfileType_Curvature, pCurvature->GetCurvaturePoints(), TransCurvature);
        if (const NDSSlope* pSlope = pLane->GetSlop())
            addProfile(ProfileType_Slope, pSlope->GetSlopePoints(), TransSlop);
    }
}
