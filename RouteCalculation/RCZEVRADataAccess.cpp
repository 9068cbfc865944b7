/*
 * Gives a route search its links, nodes and lane links by passing each query to one map scene, and
 * moves that scene when another tile is needed. The scene pointer is the shared state: the
 * constructor fills it, FreeMap clears it, and the queries test it before use. A lookup does not
 * load a missing link by its key, so callers move the scene first; CalHeadTailCoordOfLink does so
 * itself with a lookup, a load and a second lookup.
 */
#include "RouteCalculation/RCZEVRADataAccess.h"

#include "Common/CMSize.h"
#include "Common/CMTile.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "RouteCalculation/RCResult.h"

namespace {

// Head points at or beyond this longitude count as set (degrees).
constexpr double HEAD_SET_X = 0.1;

}  // namespace

RCZEVRADataAccess::RCZEVRADataAccess(unsigned char ucLevel)
    : m_ucLevel(ucLevel), m_pScene(DM_AllocMapScene(MAP_APP_RC, ucLevel, CMSize(0, 0)))
{
}

RCZEVRADataAccess::~RCZEVRADataAccess()
{
    FreeMap();
}

MELink* RCZEVRADataAccess::GetLinkByKey(const RC_LINK_KEY& key)
{
    if (m_pScene == nullptr)
        return nullptr;
    return m_pScene->FindLink(GeoLineKey(key.m_stKey.m_iTileId, key.m_stKey.m_usIndex, 0));
}

bool RCZEVRADataAccess::GetConnectLinksOfNode(const MENode* pNode, std::set<MELink*>& inLinks,
                                              std::set<MELink*>& outLinks)
{
    if (m_pScene == nullptr || pNode == nullptr)
        return false;
    // The result is judged by this local set, which starts empty, because the caller's two sets
    // are not cleared here and may already hold links.
    std::set<MELink*> all;
    m_pScene->GetLinksConnectedOneNode(pNode, inLinks, outLinks, all);
    return !all.empty();
}

bool RCZEVRADataAccess::GetConnectNodesOfLink(const MELink* pLink, MENode*& pStart, MENode*& pEnd)
{
    if (m_pScene == nullptr || pLink == nullptr)
        return false;
    m_pScene->GetNodesConnectedOneLink(pLink, pStart, pEnd);
    // The result is read from the caller's own pointers, so they must come in as null: an old
    // pointer left untouched would count as found. On false one of them may still be set.
    return pStart != nullptr && pEnd != nullptr;
}

MELaneLink* RCZEVRADataAccess::GetLaneLinkByKey(const ME_LANE_LINK_KEY& key)
{
    if (m_pScene == nullptr)
        return nullptr;
    return m_pScene->FindLaneLink(key);
}

int RCZEVRADataAccess::GetLinksInBox(const CMRect& box, std::map<GeoLineKey, MELink*>& links)
{
    if (m_pScene == nullptr)
        return -1;
    return m_pScene->GetLinksInBox(box, links);
}

bool RCZEVRADataAccess::GetNodesConnectedOneLink(const MELaneLink* pLink, MELaneNode*& pStart, MELaneNode*& pEnd)
{
    if (m_pScene == nullptr || pLink == nullptr)
        return false;
    m_pScene->GetNodesConnectedOneLink(pLink, pStart, pEnd);
    return pStart != nullptr && pEnd != nullptr;
}

bool RCZEVRADataAccess::GetLinksConnectedOneNode(const MELaneNode* pNode, std::set<MELaneLink*>& inLinks,
                                                 std::set<MELaneLink*>& outLinks)
{
    if (m_pScene == nullptr || pNode == nullptr)
        return false;
    std::set<MELaneLink*> all;
    m_pScene->GetLinksConnectedOneNode(pNode, inLinks, outLinks, all);
    return !all.empty();
}

void RCZEVRADataAccess::LoadMapAroundPt(const CMPoint& point)
{
    if (m_pScene != nullptr)
        m_pScene->MoveTo(point);
}

void RCZEVRADataAccess::LoadMapByTile(const CMTile& tile)
{
    LoadMapAroundPt(tile.GetBox().Center());
}

void RCZEVRADataAccess::UnLoadMap()
{
    if (m_pScene != nullptr)
        m_pScene->Free();
}

void RCZEVRADataAccess::FreeMap()
{
    if (m_pScene != nullptr)
        DM_FreeMapScene(m_pScene);
    // The null makes a second call harmless, which matters because the destructor calls FreeMap
    // again after an explicit one.
    m_pScene = nullptr;
}

void RCZEVRADataAccess::CalcLinkDiffId(RCResult* pLeg, int iFirst, int iLast)
{
    if (m_pScene != nullptr && pLeg != nullptr)
        m_pScene->CalcLinkDiffId(pLeg, iFirst, iLast);
}

void RCZEVRADataAccess::CalHeadTailCoordOfLink(RCResult* pLeg)
{
    if (pLeg == nullptr)
        return;
    for (RCResultLink* pResultLink : pLeg->m_vecLink)
    {
        if (pResultLink == nullptr || pResultLink->m_stHead.getX() >= HEAD_SET_X)
            continue;
        MELink* pLink = GetLinkByKey(pResultLink->m_stKey);
        if (pLink == nullptr)
        {
            // The move changes what the scene holds, so link and node pointers are fetched anew
            // for each result link and not kept from one turn to the next.
            LoadMapByTile(CMTile(pResultLink->m_stKey.m_stKey.m_iTileId));
            pLink = GetLinkByKey(pResultLink->m_stKey);
        }
        MENode* pStart = nullptr;
        MENode* pEnd = nullptr;
        // This also covers a link still missing after the load, since a null pLink gives false;
        // the loop then goes on with the next link.
        if (!GetConnectNodesOfLink(pLink, pStart, pEnd))
            continue;
        // With m_bDir true the link is driven from start to end. With false the head is the end
        // node's position and the tail the start node's.
        pResultLink->m_stHead = *(pResultLink->m_bDir ? pStart : pEnd)->GetPosition();
        pResultLink->m_stTail = *(pResultLink->m_bDir ? pEnd : pStart)->GetPosition();
    }
}

float RCZEVRADataAccess::CalAvgSpeedOfLink(const MELink* pLink)
{
    if (pLink == nullptr)
        return 40.0f;
    const bool bPlain = pLink->GetLinkType() == 0;  // NO_SPECIAL
    // Class 3 with link type 0 gives 80, but 40 with another type. Class 10 gives 10 whatever the
    // type.
    switch (pLink->GetPriorityRoadClass())
    {
    case 1:
        return bPlain ? 120.0f : 40.0f;
    case 2:
    case 3:
    case 4:
        return bPlain ? 80.0f : 40.0f;
    case 5:
    case 6:
        return bPlain ? 60.0f : 40.0f;
    case 10:
        return 10.0f;
    default:  // 7 to 9 and any other class
        return 40.0f;
    }
}
