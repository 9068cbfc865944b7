/*
 * Answers a lane's queries partly through its neighbours in the model and partly from its own
 * store. Road link, tile and the dummy flag come through the section, lane changes through the
 * boundary groups, and records from one store keyed by attribute code. InsertAttribute files
 * single records, while InsertAttributeElement collects landmarks into lists and can pass them on
 * to the road link. The section has to be set before landmarks arrive, because without it there is
 * no road link to pass them to.
 */
#include "MapEngine/MELaneLink.h"

#include "Common/log/CMLog.h"
#include "MapEngine/MELandmarkLists.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "NDSReader/NDSLandmarkWall.h"
#include "NDSReader/NDSSlope.h"

MELaneLink::MELaneLink(const ME_LANE_LINK_KEY& key)
    : m_stKey(key),
      m_uiType(0),
      m_pSection(nullptr),
      m_pStartNode(nullptr),
      m_pEndNode(nullptr),
      m_pLeftBoundaryGroup(nullptr),
      m_pRightBoundaryGroup(nullptr),
      m_pLeftLaneLink(nullptr),
      m_pRightLaneLink(nullptr)
{
}

MELaneLink::~MELaneLink()
{
    // The landmark lists the object made go with m_stOwnedLists.
}

MELink* MELaneLink::GetLink() const
{
    return m_pSection == nullptr ? nullptr : m_pSection->GetLink();
}

METile* MELaneLink::GetTile() const
{
    // The path runs through section and road link, so a lane whose section has no road link has no
    // tile either.
    return m_pSection == nullptr ? nullptr : m_pSection->GetTile();
}

bool MELaneLink::IsOpenToCurbSide() const
{
    return m_pRightBoundaryGroup != nullptr && m_pRightBoundaryGroup->IsOpenToCurbSide();
}

bool MELaneLink::IsOpenToMiddleSide() const
{
    return m_pLeftBoundaryGroup != nullptr && m_pLeftBoundaryGroup->IsOpenToMiddleSide();
}

bool MELaneLink::IsDummy() const
{
    return m_pSection != nullptr && m_pSection->IsDummy();
}

int MELaneLink::InsertAttribute(DMAttribute* pAttr)
{
    if (pAttr == nullptr)
        return -1;
    return m_stAttributes.Insert(pAttr->GetATC(), pAttr);
}

int MELaneLink::InsertAttributeElement(DMAttribute* pAttr, bool bHandToLink)
{
    // The result decides what follows: WRONG_KIND is logged, APPENDED may go on to the road link,
    // and any other result ends quietly with 0.
    const melandmark::AppendResult result = melandmark::Append(m_stAttributes, m_stOwnedLists, pAttr);
    if (result == melandmark::WRONG_KIND)
    {
        const ME_LANE_SECTION_KEY& section = m_stKey.m_stSectionKey;
        LOG4CPLUS_WARN_FMT(GetSubLogger("MapEngine"),
                           "lane link ((%d, %u, %u), %u, %u): a record with landmark code %d is not a landmark of "
                           "that kind; not attached",
                           section.m_stLinkKey.m_iTileId, section.m_stLinkKey.m_usIndex,
                           section.m_stLinkKey.m_usOrdinal, section.m_usLaneGroupId, m_stKey.m_ucIndex,
                           static_cast<int>(pAttr->GetATC()));
    }
    MELink* pLink = GetLink();
    // A landmark covering lanes 0 and 1 is appended to both and so handed over twice; the road
    // link's own list has to drop the second.
    if (bHandToLink && result == melandmark::APPENDED && pLink != nullptr)
        pLink->InsertAttributeElement(pAttr);
    return 0;
}

NDSCurvature* MELaneLink::GetCurvature() const
{
    // The cast checks the class as well as the code, so a record of another class filed under
    // CURVATURE also reads as null.
    return GetAttributeAs<NDSCurvature>(CURVATURE);
}

NDSSlope* MELaneLink::GetSlop() const
{
    return GetAttributeAs<NDSSlope>(SLOPE_ARRAY);
}

const DMAttributeVectorT<NDSLandMarkSign>* MELaneLink::GetLandmarkSigns() const
{
    return GetAttributeAs<DMAttributeVectorT<NDSLandMarkSign>>(LANDMARK_SIGN);
}

const DMAttributeVectorT<NDSLandmarkPole>* MELaneLink::GetLandmarkPoles() const
{
    return GetAttributeAs<DMAttributeVectorT<NDSLandmarkPole>>(LANDMARK_POLE);
}

const DMAttributeVectorT<NDSLandMarkMarking>* MELaneLink::GetLandmarkMarkings() const
{
    return GetAttributeAs<DMAttributeVectorT<NDSLandMarkMarking>>(LANDMARK_MARKING);
}

const DMAttributeVectorT<NDSLandmarkTrafficLight>* MELaneLink::GetLandmarkTrafficLights() const
{
    return GetAttributeAs<DMAttributeVectorT<NDSLandmarkTrafficLight>>(LANDMARK_TRAFFIC_LIGHT);
}

const DMAttributeVectorT<NDSLandmarkWall>* MELaneLink::GetLandmarkWalls() const
{
    return GetAttributeAs<DMAttributeVectorT<NDSLandmarkWall>>(LANDMARK_WALL);
}
