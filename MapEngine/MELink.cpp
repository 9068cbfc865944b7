/*
 * Gathers what is known about a road link and answers queries on it from several places. Basic
 * values are copied out of the fixed attributes, records sit in a store keyed by attribute code,
 * and lane sections and landmark lists live in extras made on demand. References to other levels
 * are not held here but looked up in the tile's parsed data at each call. Queries on a missing
 * record return null or a fixed fallback value, so links can be used before they are completely
 * filled.
 */
#include "MapEngine/MELink.h"

#include <algorithm>

#include "Common/log/CMLog.h"
#include "MapEngine/MELandmarkLists.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSDownLinkRef.h"
#include "NDSReader/NDSGuideAttr.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "NDSReader/NDSLandmarkWall.h"
#include "NDSReader/NDSLaneWidth.h"
#include "NDSReader/NDSLink.h"
#include "NDSReader/NDSRoadFixedAttr.h"
#include "NDSReader/NDSRuleTurnAttr.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSTileImpl.h"
#include "NDSReader/NDSUpLinkRef.h"

namespace {

log4cplus::Logger Logger()
{
    return GetSubLogger("MapEngine");
}

}  // namespace

MELink::MELink()
    : m_pTile(nullptr),
      m_pNDSLink(nullptr),
      m_pStartNode(nullptr),
      m_pEndNode(nullptr),
      m_fLength(0.0f),
      m_fStartAngle(0.0f),
      m_fEndAngle(0.0f),
      m_iPriorityRoadClass(0),
      m_iLinkType(0),
      m_iTravelDirection(TRAVEL_UNSET),
      m_iFunctionalRoadClass(0),
      m_iToll(0),
      m_ucAverageSpeed(0),
      m_ucRoadFlags(0),
      m_ucLinkFlags(LINK_FLAG_INTERNAL),
      m_bVirtual(false)
{
}

MELink::~MELink()
{
    // The landmark lists the object made go with m_pExtras.
}

// Makes the extras on first use, so a link without lane sections or landmarks carries only a null
// pointer. The const section getters test m_pExtras instead and leave it unmade.
MELink::Extras& MELink::GetExtras()
{
    if (!m_pExtras)
        m_pExtras = std::make_unique<Extras>();
    return *m_pExtras;
}

const std::vector<MELaneSection*>& MELink::GetPositiveLaneSections() const
{
    // A shared empty list lets the method return a valid reference when there are no extras. A
    // reference taken at that point does not follow later insertions, because the getter then
    // returns a different vector.
    static const std::vector<MELaneSection*> s_none;
    return m_pExtras ? m_pExtras->vecPositiveSections : s_none;
}

const std::vector<MELaneSection*>& MELink::GetOppositeLaneSections() const
{
    static const std::vector<MELaneSection*> s_none;
    return m_pExtras ? m_pExtras->vecOppositeSections : s_none;
}

unsigned char MELink::GetLevel() const
{
    // A link without tile reports 0. GetDownLinkReferenceLowest is not misled by this: without a
    // tile it finds no reference record and returns before it asks for the level.
    return m_pTile == nullptr ? 0 : static_cast<unsigned char>(m_pTile->GetLevel());
}

int MELink::NDS2WGS()
{
    return m_lnShape.NDS2WGS();
}

double MELink::Distance(const CMPoint& point) const
{
    return m_lnShape.Distance(point);
}

double MELink::Project(const CMPoint& point, CMPoint& out) const
{
    return m_lnShape.Project(point, out);
}

float MELink::GetLength4RC() const
{
    // The cast comes before the division, so the fraction survives even if the stored length is a
    // whole number: 12345 gives 123.45. Without an NDS link the link's own length is returned
    // unscaled.
    if (m_pNDSLink != nullptr)
        return static_cast<float>(m_pNDSLink->GetLength()) / 100.0f;
    return m_fLength;
}

unsigned char MELink::GetDiffId() const
{
    return m_pNDSLink == nullptr ? 0 : m_pNDSLink->GetDiffId();
}

void MELink::SetFixedRoadAttr(const NDSRoadFixedAttr& attr)
{
    // The values are copied, so the link does not need attr afterwards. The record itself is not
    // filed in the store here; GetFixedRoadAttributeSet finds it only if it was also inserted as
    // an attribute.
    m_iPriorityRoadClass = attr.GetPriorityRoadClass();
    m_iLinkType = attr.GetLinkType();
    m_iTravelDirection = attr.GetTravelDirection();
    m_iFunctionalRoadClass = attr.GetFunctionalRoadClass();
    m_iToll = attr.GetToll();
    SetFerry(attr.GetFerry() != 0);
    SetTunnel(attr.GetTunnel() != 0);
    SetBridge(attr.GetBridge() != 0);
    SetControlledAccess(attr.GetControlledAccess() != 0);
    SetSeviceArea(attr.GetServiceArea() != 0);
    SetUrban(attr.GetUrban() != 0);
    SetComplexIntesection(attr.GetComplexIntersection() != 0);
    SetPluralJunction(attr.GetPluralJunction() != 0);
    SetMotorway(attr.GetMotorway() != 0);
}

// Attributes.

NDSRoadFixedAttr* MELink::GetFixedRoadAttributeSet() const
{
    return GetAttributeAs<NDSRoadFixedAttr>(ROAD_FIXED_ATTR);
}

NDSRuleTurnAttr* MELink::GetTransitionAttr() const
{
    return GetAttributeAs<NDSRuleTurnAttr>(RULE_TURN_ATTR);
}

NDSGuideAttr* MELink::GetGuideAttribute() const
{
    return GetAttributeAs<NDSGuideAttr>(GUIDE_ATTR);
}

NDSGuideAttrFts* MELink::GetGuideAttributeAppend() const
{
    return GetAttributeAs<NDSGuideAttrFts>(GUIDE_ATTR_FTS);
}

NDSCurvature* MELink::GetCurvature() const
{
    return GetAttributeAs<NDSCurvature>(CURVATURE);
}

NDSSlope* MELink::GetSlope() const
{
    return GetAttributeAs<NDSSlope>(SLOPE_ARRAY);
}

NDSLaneWidth* MELink::GetLaneWidth() const
{
    return GetAttributeAs<NDSLaneWidth>(LANE_WIDTH_ARRAY);
}

bool MELink::HasAdasAttr() const
{
    // One of the two records is enough, so after true a caller must still test the one it wants to
    // read.
    return GetCurvature() != nullptr || GetSlope() != nullptr;
}

int MELink::GetMaxSpeed() const
{
    const NDSGuideAttr* pGuide = GetGuideAttribute();
    // -2 marks a link without guide record and is not a speed. Test for it before comparing, since
    // it would pass as lower than any real limit. The lane counts below fall back to 0 instead.
    return pGuide == nullptr ? -2 : pGuide->GetSpeedLimit();
}

int MELink::GetMinSpeed() const
{
    const NDSGuideAttr* pGuide = GetGuideAttribute();
    return pGuide == nullptr ? -2 : pGuide->GetMinimumSpeed();
}

int MELink::GetLaneNumTotal() const
{
    const NDSGuideAttr* pGuide = GetGuideAttribute();
    return pGuide == nullptr ? 0 : pGuide->GetNumLanes();
}

int MELink::GetLaneNumRight() const
{
    const NDSGuideAttr* pGuide = GetGuideAttribute();
    return pGuide == nullptr ? 0 : pGuide->GetLanesRight();
}

int MELink::GetLaneNumLeft() const
{
    const NDSGuideAttr* pGuide = GetGuideAttribute();
    return pGuide == nullptr ? 0 : pGuide->GetLanesLeft();
}

const std::vector<LINK_NUM_LANES_RANGE>* MELink::GetLinkNumLanesRange() const
{
    // The result is the address of what the record hands out, not a copy, so do not keep it beyond
    // the record's life.
    const NDSGuideAttrFts* pFts = GetGuideAttributeAppend();
    return pFts == nullptr ? nullptr : &pFts->GetLinkNumLanesRange();
}

const NDSGuideAttrFts::ShoulderLaneMap* MELink::GetShoulderLaneType() const
{
    const NDSGuideAttrFts* pFts = GetGuideAttributeAppend();
    return pFts == nullptr ? nullptr : &pFts->GetShoulderLaneType();
}

const std::vector<struct LANE_MARKING>* MELink::GetLaneMarking() const
{
    const NDSGuideAttrFts* pFts = GetGuideAttributeAppend();
    return pFts == nullptr ? nullptr : &pFts->GetLaneMarking();
}

const DMAttributeVectorT<NDSLandMarkSign>* MELink::GetLandmarkSigns() const
{
    return GetAttributeAs<DMAttributeVectorT<NDSLandMarkSign>>(LANDMARK_SIGN);
}

const DMAttributeVectorT<NDSLandmarkPole>* MELink::GetLandmarkPoles() const
{
    return GetAttributeAs<DMAttributeVectorT<NDSLandmarkPole>>(LANDMARK_POLE);
}

const DMAttributeVectorT<NDSLandMarkMarking>* MELink::GetLandmarkMarkings() const
{
    return GetAttributeAs<DMAttributeVectorT<NDSLandMarkMarking>>(LANDMARK_MARKING);
}

const DMAttributeVectorT<NDSLandmarkTrafficLight>* MELink::GetLandmarkTrafficLights() const
{
    return GetAttributeAs<DMAttributeVectorT<NDSLandmarkTrafficLight>>(LANDMARK_TRAFFIC_LIGHT);
}

const DMAttributeVectorT<NDSLandmarkWall>* MELink::GetLandmarkWalls() const
{
    return GetAttributeAs<DMAttributeVectorT<NDSLandmarkWall>>(LANDMARK_WALL);
}

int MELink::InsertAttribute(DMAttribute* pAttr)
{
    if (pAttr == nullptr)
        return -1;
    return m_stAttributes.Insert(pAttr->GetATC(), pAttr);
}

int MELink::InsertAttributeElement(DMAttribute* pAttr)
{
    // Calling GetExtras here makes the extras even if Append then keeps nothing. A record of the
    // wrong kind is only logged; the return value stays 0, so the caller cannot learn from it that
    // the record was dropped.
    if (melandmark::Append(m_stAttributes, GetExtras().stOwnedLists, pAttr) == melandmark::WRONG_KIND)
        LOG4CPLUS_WARN_FMT(Logger(), "link (%d, %u, %u): a record with landmark code %d is not a landmark of that kind; "
                                     "not attached",
                           m_stKey.m_iTileId, m_stKey.m_usIndex, m_stKey.m_usOrdinal,
                           static_cast<int>(pAttr->GetATC()));
    return 0;
}

int MELink::InsertLaneSection(MELaneSection* pSection)
{
    if (pSection == nullptr)
        return 0;
    // The direction flag picks the list and the comparison below reads key and range, so all three
    // must be set before the section is inserted. Nothing here moves or re-sorts it if they change
    // later.
    std::vector<MELaneSection*>& sections =
        pSection->GetPositiveLinkDirection() ? GetExtras().vecPositiveSections : GetExtras().vecOppositeSections;
    // upper_bound keeps the list sorted and puts a section behind those equal to it, so ties stay
    // in insertion order. With ranges (0, 5), (5, 8) and (8, 9) listed for the same link key,
    // another (5, 8) goes in at index 2.
    sections.insert(std::upper_bound(sections.begin(), sections.end(), pSection, MELaneSectionPointerLess()),
                    pSection);
    return 0;
}

// Level references.

NDSUpLinkRef* MELink::GetUpLinkReference() const
{
    const NDSTileImpl* pImpl = m_pTile == nullptr ? nullptr : m_pTile->GetTileImpl();
    // The lookup uses tile id and index only. The ordinal is left out, so links that differ just
    // in it share one reference record.
    return pImpl == nullptr ? nullptr : pImpl->FindUpLinkAttr(LinkKey(m_stKey.m_iTileId, m_stKey.m_usIndex));
}

NDSDownLinkRef* MELink::GetDownLinkReference() const
{
    const NDSTileImpl* pImpl = m_pTile == nullptr ? nullptr : m_pTile->GetTileImpl();
    return pImpl == nullptr ? nullptr : pImpl->FindDownLinkAttr(LinkKey(m_stKey.m_iTileId, m_stKey.m_usIndex));
}

int MELink::GetDownLinkReference(DownLink& first, DownLink& second) const
{
    const NDSDownLinkRef* pRef = GetDownLinkReference();
    // With fewer than two down links both outputs keep what the caller put in them, and the result
    // is 0 either way. Preset them to be able to tell.
    if (pRef != nullptr && pRef->GetDownLinks().size() > 1)
    {
        first = pRef->GetDownLinks()[0];
        second = pRef->GetDownLinks()[1];
    }
    return 0;
}

int MELink::GetDownLinkReferenceLowest(std::vector<DownLink>& out) const
{
    const NDSDownLinkRef* pRef = GetDownLinkReference();
    // Without a record, out is left as it was, not cleared.
    if (pRef == nullptr)
        return 0;
    out = pRef->GetDownLinks();
    // Coarse links (level 9 and below) lead with the two links of the level
    // in between; the finest level follows them.
    if (GetLevel() <= 9 && out.size() >= 2)
        out.erase(out.begin(), out.begin() + 2);
    // Only the first two entries are compared, and one of them goes if they are equal. At level 9,
    // a list A, B, C, C first loses A and B and then one C, leaving C. A list of just A and B ends
    // up empty, so callers must allow for that.
    if (out.size() > 1 && out[0] == out[1])
        out.erase(out.begin());
    return 0;
}
