/*
 * Builds a lane-level model of a route by walking its legs, route links, link pieces and lane
 * sections in driving order. SetRCResult clones the result, empties the identifier tables and runs
 * CalHPRouteInfo, which lets BuildLaneGroup add a group for a section that carries a lane of the
 * route. A running offset in metres is handed down by reference and takes its value from the
 * route's own lane groups. Lookups share one map scene that FindLink may move, so a lookup can
 * depend on the ones before it.
 */
#include "HorizonProvider/HPRouteV3.h"

#include <set>

#include "Common/CMSingleton.h"
#include "Common/CMTile.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"

namespace {

const unsigned char kSceneLevel = 13;
const int kSceneTiles = 4;

class HPRouteV3Singleton : public CMSingleton<HPRouteV3>
{
};

}  // namespace

// Lane links and boundary groups use the same key type, so each kind has its own table. The single
// counter keeps a number from being given to both kinds.
std::map<ME_LANE_LINK_KEY, uint32_t> HPRouteV3::m_s_mapLaneLinkGlobalID;
std::map<ME_LANE_LINK_KEY, uint32_t> HPRouteV3::m_s_mapLaneBoundaryGroupID;
uint32_t HPRouteV3::m_s_uiGlobalID = 0;

HPRouteV3* GetSingleton4HPRouteV3()
{
    return HPRouteV3Singleton::GetSingletonInstance();
}

void DeleteSingleton4HPRouteV3()
{
    HPRouteV3Singleton::DestroySingletonInstance();
}

HPRouteV3::HPRouteV3()
{
    const CMSize viewport(kSceneTiles * GetTileWidth(kSceneLevel), kSceneTiles * GetTileHeight(kSceneLevel));
    m_pMapScene = DM_AllocMapScene(MAP_APP_HP, kSceneLevel, viewport);
}

HPRouteV3::~HPRouteV3()
{
    ClearClone();
    if (m_pMapScene != nullptr)
        DM_FreeMapScene(m_pMapScene);
}

void HPRouteV3::ClearClone()
{
    // The null set at the end makes a repeated call do nothing, as when the destructor runs after
    // a result without a route has already dropped the clone.
    if (m_pRCResult == nullptr)
        return;
    m_pRCResult->clear();
    delete m_pRCResult;
    m_pRCResult = nullptr;
}

void HPRouteV3::SetRCResult(const RC_ROUT_CALCULATION_RESULT* pResult)
{
    ClearClone();
    if (pResult == nullptr || !pResult->IsExistRoute())
        return;
    // The clone lets CalHPRouteInfo run again without the caller's result. The tables are emptied
    // here and not in CalHPRouteInfo, so a rebuild from the same clone gives a lane or boundary
    // the number it already had.
    m_pRCResult = pResult->clone();
    m_s_mapLaneLinkGlobalID.clear();
    m_s_mapLaneBoundaryGroupID.clear();
    m_s_uiGlobalID = 0;
    CalHPRouteInfo();
}

HPRouteInfo* HPRouteV3::GetHPRouteInfo()
{
    // The lock covers only the fetch of the address. The address stays the same for the life of
    // the object, while a rebuild replaces the contents behind it.
    CMAutoMutex guard(m_mutex);
    return &m_routeInfo;
}

MELink* HPFindLinkMovingScene(DMMapScene* pScene, const GeoLineKey& key, CMPoint* pPoint)
{
    if (pScene == nullptr)
        return nullptr;
    MELink* pLink = pScene->FindLink(key);
    if (pLink == nullptr && pPoint != nullptr)
    {
        // The move outlasts this call: later lookups start from the new position and move the
        // scene again only when they miss.
        pScene->MoveTo(*pPoint);
        pLink = pScene->FindLink(key);
    }
    return pLink;
}

MELink* HPRouteV3::FindLink(const RC_LINK_KEY& key, CMPoint* pPoint)
{
    return HPFindLinkMovingScene(m_pMapScene, key.m_stKey, pPoint);
}

// Suppose the first lane takes 0 for its centre line, 1 for its right and 2 for its left boundary.
// If the next lane's right boundary group has the same key as that left one, the next lane gets
// centre 3, right 2 and left 4.
uint32_t HPRouteV3::generateUniqueID(const ME_LANE_LINK_KEY& key, bool bLaneLink)
{
    std::map<ME_LANE_LINK_KEY, uint32_t>& ids = bLaneLink ? m_s_mapLaneLinkGlobalID : m_s_mapLaneBoundaryGroupID;
    auto it = ids.find(key);
    if (it != ids.end())
        return it->second;
    const uint32_t uiId = m_s_uiGlobalID++;
    ids.emplace(key, uiId);
    return uiId;
}

bool HPRouteV3::IsLinkInRoute(const MELink* pLink, bool bDirection) const
{
    if (pLink == nullptr || m_pRCResult == nullptr)
        return false;
    const RC_LINK_KEY key(pLink->GetKey(), bDirection);
    for (const RCResult* pLeg : m_pRCResult->m_vecResult)
    {
        for (const RCResultLink* pRouteLink : pLeg->m_vecLink)
        {
            if (pRouteLink != nullptr && pRouteLink->m_stKey == key)
                return true;
        }
    }
    return false;
}

// Only the given leg is searched, so a lane used by two legs gets the offset that belongs to the
// leg being built. Within a leg the first group that lists the lane wins, and group is left
// untouched when none does.
bool HPRouteV3::IsLaneInRoute(const MELaneLink* pLaneLink, size_t uiPair, RCLaneGroupInfo& group) const
{
    if (pLaneLink == nullptr || m_pRCResult == nullptr || uiPair >= m_pRCResult->m_vecResult.size())
        return false;
    const ME_LANE_LINK_KEY key = pLaneLink->GetKey();
    for (const RCResultLink* pRouteLink : m_pRCResult->m_vecResult[uiPair]->m_vecLink)
    {
        if (pRouteLink == nullptr)
            continue;
        for (const RCLaneGroupInfo& routeGroup : pRouteLink->m_vecLaneGroup)
        {
            for (const RCLaneInfo& lane : routeGroup.m_vecLaneInfo)
            {
                if (lane == key)
                {
                    group = routeGroup;
                    return true;
                }
            }
        }
    }
    return false;
}

// Looks one step ahead only: from the lane's end node to the lane links leaving it, and from their
// sections to the road links the route may use.
bool HPRouteV3::LeadsOntoRoute(const MELaneLink* pLaneLink, bool bPositive)
{
    MELaneNode* pStart = nullptr;
    MELaneNode* pEnd = nullptr;
    m_pMapScene->GetNodesConnectedOneLink(pLaneLink, pStart, pEnd);
    if (pEnd == nullptr)
        return false;
    std::set<MELaneLink*> inLinks;
    std::set<MELaneLink*> outLinks;
    std::set<MELaneLink*> allLinks;
    m_pMapScene->GetLinksConnectedOneNode(pEnd, inLinks, outLinks, allLinks);
    for (const MELaneLink* pNext : outLinks)
    {
        if (pNext == nullptr || pNext == pLaneLink || pNext->GetLaneSection() == nullptr)
            continue;
        if (IsLinkInRoute(pNext->GetLaneSection()->GetLink(), bPositive))
            return true;
    }
    return false;
}

void HPRouteV3::BuildLaneGroup(const MELaneSection* pSection, size_t uiPair, HPLinkInfo& link, float& fRunning)
{
    HPLaneGroupInfo group;
    group.m_stKey = pSection->GetKey();
    // The section is fetched again by its key from the scene; when it is missing, no group is made
    // and the running offset stays as it was.
    const MELaneSection* pFound = m_pMapScene->FindLaneSection(group.m_stKey);
    if (pFound == nullptr)
        return;
    bool bHasRouteLane = false;
    const std::vector<MELaneLink*>& laneLinks = pFound->GetLaneLinks();
    for (size_t i = 0; i < laneLinks.size(); ++i)
    {
        const MELaneLink* pLane = laneLinks[i];
        if (pLane == nullptr)
            continue;
        RCLaneGroupInfo routeGroup;
        const bool bInRoute = IsLaneInRoute(pLane, uiPair, routeGroup);
        // A dummy lane off the route is kept only when it runs directly into a link of the route.
        // Lanes that are not dummies stay even when the route does not use them.
        if (!bInRoute && pLane->IsDummy() && !LeadsOntoRoute(pLane, pFound->GetPositiveLinkDirection()))
            continue;

        HPLaneInfo lane;
        lane.m_stKey = pLane->GetKey();
        lane.m_fLength = static_cast<float>(pLane->GetLength());
        if (pLane->GetStartNode() != nullptr)
            lane.m_ptStart = pLane->GetStartNode()->GetPosition();
        if (pLane->GetEndNode() != nullptr)
            lane.m_ptEnd = pLane->GetEndNode()->GetPosition();
        lane.m_uiCenterLineID = generateUniqueID(lane.m_stKey, true);
        if (pLane->GetRightBoundaryGroup() != nullptr)
            lane.m_uiRightBoundaryID = generateUniqueID(pLane->GetRightBoundaryGroup()->GetKey(), false);
        if (pLane->GetLeftBoundaryGroup() != nullptr)
            lane.m_uiLeftBoundaryID = generateUniqueID(pLane->GetLeftBoundaryGroup()->GetKey(), false);
        group.m_vLanes.push_back(lane);

        if (!bInRoute)
            continue;
        group.m_vRouteLanes.push_back(lane.m_stKey.m_ucIndex);
        // The first route lane decides for the whole section. With an offset of 120 and a length
        // of 35 the running offset becomes 155, which is where the next piece begins.
        if (!bHasRouteLane)
        {
            group.m_bDummy = pLane->IsDummy() ? 1 : 0;
            group.m_fOffset = routeGroup.m_fOffset;
            group.m_fLength = routeGroup.m_fLength;
            fRunning = group.m_fOffset + group.m_fLength;
            bHasRouteLane = true;
        }
    }
    // The length is filled in only from a route lane, so a section the route merely passes beside
    // adds no group.
    if (!group.m_vLanes.empty() && group.m_fLength > 0)
        link.m_vLaneGroups.push_back(std::move(group));
}

void HPRouteV3::CalHPRouteInfo()
{
    CMAutoMutex guard(m_mutex);
    m_routeInfo = HPRouteInfo();
    if (m_pMapScene == nullptr)
        return;
    if (m_pRCResult == nullptr)
    {
        m_pMapScene->Free();
        return;
    }
    m_routeInfo.m_vPlaces = m_pRCResult->m_vecPlace;
    // Without lane data the model holds the places alone, with no links and a length of 0.
    if (!m_pRCResult->m_bLaneData)
        return;

    double dTotal = 0;
    for (size_t uiPair = 0; uiPair < m_pRCResult->m_vecResult.size(); ++uiPair)
    {
        const RCResult* pLeg = m_pRCResult->m_vecResult[uiPair];
        float fRunning = static_cast<float>(dTotal);
        for (size_t n = 0; n < pLeg->m_vecLink.size(); ++n)
        {
            const RCResultLink* pRouteLink = pLeg->m_vecLink[n];
            if (pRouteLink == nullptr)
                continue;
            HPLinkInfo link;
            link.m_key = pRouteLink->m_stKey;
            link.m_ptHead = pRouteLink->m_stHead;
            link.m_ptTail = pRouteLink->m_stTail;

            // Pieces of the route link: from the entry piece up to the diff
            // id (read signed: an unknown diff id visits nothing) along the
            // digitised direction, down to piece 0 against it.
            const int iEntry = n == 0 ? static_cast<unsigned char>(pLeg->m_stStart.m_stLinkKey.m_stKey.m_usOrdinal) : 0;
            const int iDiff = static_cast<signed char>(pRouteLink->m_ucDiffId);
            const bool bAlong = pRouteLink->m_stKey.m_bDir;
            // On a leg's first link entered at piece 2, a diff id of 4 gives pieces 2, 3 and 4
            // along the digitised direction, while the other direction gives 2, 1 and 0.
            for (int iPiece = iEntry; bAlong ? iPiece <= iDiff : iPiece >= 0; iPiece += bAlong ? 1 : -1)
            {
                link.m_key.m_stKey.m_usOrdinal = static_cast<unsigned short>(iPiece);
                link.m_fDistance = fRunning;
                CMPoint head = pRouteLink->m_stHead;
                const MELink* pLink = FindLink(link.m_key, &head);
                // A piece that cannot be found is passed over without moving the running offset,
                // and the walk goes on with the next one.
                if (pLink == nullptr)
                    continue;
                const std::vector<MELaneSection*>& sections =
                    link.m_key.m_bDir ? pLink->GetPositiveLaneSections() : pLink->GetOppositeLaneSections();
                if (sections.empty())
                    continue;
                for (size_t s = 0; s < sections.size(); ++s)
                {
                    // Sections are read from the back when driving against the digitised
                    // direction, so that the groups still come out in driving order.
                    const MELaneSection* pSection = bAlong ? sections[s] : sections[sections.size() - 1 - s];
                    if (pSection != nullptr)
                        BuildLaneGroup(pSection, uiPair, link, fRunning);
                }
            }
            if (!link.m_vLaneGroups.empty())
                m_routeInfo.m_vLinks.push_back(std::move(link));
        }
        // The next leg starts where this one ended, until a route lane group of its own sets the
        // offset anew.
        dTotal = fRunning;
    }
    m_routeInfo.m_dLength = dTotal;
    m_pMapScene->Free();
}
