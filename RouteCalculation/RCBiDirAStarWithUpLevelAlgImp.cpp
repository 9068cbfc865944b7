#include "RouteCalculation/RCBiDirAStarWithUpLevelAlgImp.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <unordered_set>

#include "Common/CMTile.h"
#include "Common/log/CMLog.h"
#include "Common/log/CMTracer.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "RouteCalculation/RCConfig.h"
#include "RouteCalculation/RCCrossNode.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCRouteGraph.h"
#include "RouteCalculation/RCUpwardLevel.h"
#include "RouteCalculation/RCZEVRADataAccess.h"

namespace {

std::size_t Settled(const RCBiDirAStarAlgImp* pImp)
{
    std::size_t n = 0;
    if (pImp->GetForwardAStar() != nullptr)
        n += pImp->GetForwardAStar()->GetCloseTable().size();
    if (pImp->GetBackwardAStar() != nullptr)
        n += pImp->GetBackwardAStar()->GetCloseTable().size();
    return n;
}

bool SameLink(const GeoLineKey& a, const GeoLineKey& b)
{
    return a.m_iTileId == b.m_iTileId && a.m_usIndex == b.m_usIndex;
}

RC_LINK_KEY BaseKey(const RC_LINK_KEY& key)
{
    RC_LINK_KEY base = key;
    base.m_stKey.m_usOrdinal = 0;
    return base;
}

struct LinkKeyHash
{
    std::size_t operator()(const RC_LINK_KEY& key) const
    {
        const std::uint64_t code = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.m_stKey.m_iTileId)) << 33) ^
                                   (static_cast<std::uint64_t>(key.m_stKey.m_usIndex) << 17) ^
                                   (static_cast<std::uint64_t>(key.m_stKey.m_usOrdinal) << 1) ^
                                   static_cast<std::uint64_t>(key.m_bDir ? 1 : 0);
        return std::hash<std::uint64_t>()(code);
    }
};

// A base link (not a route link) has diff id 0; a route link's is the one
// the graph found (unknown while negative).
void SetDiffId(const RCGraphLink& record, int iDiffId, RCResultLink& link)
{
    if (!record.bRouteLink)
        link.m_ucDiffId = 0;
    else if (iDiffId >= 0)
        link.m_ucDiffId = static_cast<unsigned char>(iDiffId & 0xFF);
}

void SetPoint(const RCGraphPoint& from, CMPoint& to)
{
    // As a node position is assigned: three-dimensional.
    to.setX(from.dX);
    to.setY(from.dY);
    to.setZ(from.dZ);
}

// Length, route-link flag and, when both ends are known, head and tail of
// the link from its record.
void FillFromRecord(const RCGraphLink& record, RCResultLink& link)
{
    link.m_fLength = record.fLength;
    link.m_bRouteLink = record.bRouteLink;
    if (record.pStart != nullptr && record.pEnd != nullptr)
    {
        SetPoint(record.aEnds[link.m_bDir ? 0 : 1], link.m_stHead);
        SetPoint(record.aEnds[link.m_bDir ? 1 : 0], link.m_stTail);
    }
}

// RCBiDirAStarAlgImp::CombineRCResult with the halves' links handed over
// instead of copied: the leg takes the forward half's criterion, length and
// places and its links, then the backward half's links after the longest
// overlap between the leg's end and the backward half's start, each at the
// offset where the previous link ends; the leg's length is the sum of its
// links'. The halves keep only what the leg did not take.
void JoinHalves(RCResult& forward, RCResult& backward, RCResult& leg)
{
    if (!forward.m_vecLink.empty())
    {
        leg.m_stCond = forward.m_stCond;
        leg.m_dLength = forward.m_dLength;
        leg.m_stStart = forward.m_stStart;
        leg.m_stDest = forward.m_stDest;
        leg.m_vecLink.reserve(leg.m_vecLink.size() + forward.m_vecLink.size() + backward.m_vecLink.size());
        for (RCResultLink*& pLink : forward.m_vecLink)
        {
            if (pLink != nullptr)
                leg.m_vecLink.push_back(pLink);
            pLink = nullptr;
        }
        forward.m_vecLink.clear();
    }
    if (!backward.m_vecLink.empty())
    {
        const std::vector<RCResultLink*>& held = leg.m_vecLink;
        std::vector<RCResultLink*>& more = backward.m_vecLink;
        const std::size_t nOverlap = RCBiDirAStarAlgImp::HalvesOverlap(held, more);
        for (std::size_t i = nOverlap; i < more.size(); ++i)
        {
            more[i]->m_fOffset = held.empty() ? 0.0f : held.back()->m_fOffset + held.back()->m_fLength;
            leg.m_vecLink.push_back(more[i]);
        }
        more.resize(nOverlap);
    }
    RCBiDirAStarAlgImp::SumLegLength(leg);
}

}  // namespace

RCBiDirAStarWithUpLevelAlgImp::RCBiDirAStarWithUpLevelAlgImp(RCAlg eAlg, unsigned char ucLevel)
    : RCBiDirAStarWithUpLevelAlgImp(eAlg, ucLevel, *GetRCConfig())
{
}

RCBiDirAStarWithUpLevelAlgImp::RCBiDirAStarWithUpLevelAlgImp(RCAlg eAlg, unsigned char ucLevel, const RCConfig& config)
    : m_pUpwardLevel(new RCUpwardLevel(config)),
      m_pCurImp(nullptr),
      m_eAlg(eAlg),
      m_ucBaseLevel(ucLevel),
      m_ucCeiling(kTopLevel),
      m_iDistance(config.GetRCDistance())
{
}

RCBiDirAStarWithUpLevelAlgImp::~RCBiDirAStarWithUpLevelAlgImp()
{
    delete m_pUpwardLevel;
}

bool RCBiDirAStarWithUpLevelAlgImp::Init(const std::vector<RCPlace>& places, const RCCond& cond, bool bFlag)
{
    CMTracer tracer("RCBiDirAStarWithUpLevelAlgImp::Init");
    m_vecPlace = places;
    m_stCond = cond;
    // A plan starts from level 13 with the whole climb open; searches left
    // by an Init without RoutePlan are dropped.
    m_ucCeiling = kTopLevel;
    m_pUpwardLevel->ClearUsedData();
    m_pCurImp = new RCBiDirAStarAlgImp(m_eAlg, m_ucBaseLevel);
    m_pUpwardLevel->AddBirAStarImp(m_pCurImp);
    return m_pCurImp->Init(places, cond, bFlag);
}

bool RCBiDirAStarWithUpLevelAlgImp::RoutePlan(RCResult* pResult)
{
    bool bFound = false;
    m_nSettled = 0;
    {
        CMTracer tracer("RCBiDirAStarWithUpLevelAlgImp::RoutePlan");
        double dDistance = -1.0;
        if (m_vecPlace.size() >= 2)
            dDistance = m_vecPlace.front().m_stPoint.Distance(m_vecPlace[1].m_stPoint);
        // Climbing reads both sides of a level's search.
        const bool bMayClimb = m_pCurImp != nullptr && m_pCurImp->GetBackwardAStar() != nullptr;
        RCBaseNode* pForward = nullptr;
        RCBaseNode* pBackward = nullptr;
        while (m_pCurImp != nullptr)
        {
            const unsigned char ucResult = m_pCurImp->RCSearch(pForward, pBackward);
            if (ucResult == RC_STEP_ARRIVED)
            {
                bFound = true;
                break;
            }
            const unsigned char ucLevel = m_pCurImp->GetLevel();
            if (ucResult == RC_STEP_EXHAUSTED)
            {
                if (ucLevel == m_ucCeiling || ucLevel == 13)
                    break;
                RCBiDirAStarAlgImp* pFiner = m_pUpwardLevel->GetRCImpOfDownwardLevel();
                if (pFiner == nullptr)
                    break;
                m_nSettled += Settled(g_mapRCBiDirAStarImp.at(ucLevel));
                m_pUpwardLevel->RemoveRCImp(ucLevel);
                m_pCurImp = pFiner;
                m_ucCeiling = pFiner->GetLevel();
                pForward = nullptr;
                pBackward = nullptr;
                continue;
            }
            // Once the sides have met, the plan stays on its level until the
            // route met is known to be the cheapest there.
            if (!bMayClimb || ucLevel <= m_ucCeiling || !(dDistance > m_iDistance) || m_pCurImp->HasMeeting() ||
                !m_pUpwardLevel->IsNeedUpwardLevel())
                continue;
            const RCBaseNode* pWhere = m_pCurImp->GetForwardAStar()->GetCurRCNode();
            RCBiDirAStarAlgImp* pUpper = m_pUpwardLevel->GetRCImpOfUpwardLevel();
            if (pUpper == nullptr)
                continue;
            m_pCurImp = pUpper;
            pForward = nullptr;
            pBackward = nullptr;
            const GeoLineKey where =
                pWhere != nullptr ? static_cast<const RCCrossNode*>(pWhere)->GetCurLinkKey().m_stKey : GeoLineKey();
            std::cout << "UpLevel:" << static_cast<int>(pUpper->GetLevel()) << "LinkKey:" << where.m_iTileId << "-"
                      << where.m_usIndex << '\n';
        }
    }
    for (const auto& entry : g_mapRCBiDirAStarImp)
        m_nSettled += Settled(entry.second);
    if (bFound && pResult != nullptr && !CombineRCResult(pResult))
        bFound = false;
    m_pUpwardLevel->ClearUsedData();
    m_pCurImp = nullptr;
    return bFound;
}

void RCBiDirAStarWithUpLevelAlgImp::UnLoadMap()
{
    m_pUpwardLevel->UnLoadMap();
}

bool RCBiDirAStarWithUpLevelAlgImp::CombineRCResult(RCResult* pLeg)
{
    if (pLeg == nullptr)
        return false;
    {
        CMTracer tracer("RCBiDirAStarWithUpLevelAlgImp::CombineRCResult");
        RCResult forward;
        RCResult backward;
        if (!BuildHalf(forward, RC_SEARCH_FORWARD) || !BuildHalf(backward, RC_SEARCH_BACKWARD))
            return false;
        JoinHalves(forward, backward, *pLeg);
    }
    // The halves carry the diff id and the points of every link found in the
    // level-13 graph: the passes below only look at the links without.
    {
        CMTracer tracer("RCBiDirAStarWithUpLevelAlgImp::CalcLinkDiffId");
        RCUpwardLevel::CalcLinkDiffId(pLeg, true);
    }
    {
        CMTracer tracer("RCBiDirAStarWithUpLevelAlgImp::CalHeadTailCoordOfLink");
        RCUpwardLevel::CalHeadTailCoordOfLink(pLeg, true);
    }
    pLeg->m_stCond = m_stCond;
    if (!m_vecPlace.empty())
    {
        pLeg->m_stStart = m_vecPlace.front();
        pLeg->m_stDest = m_vecPlace.back();
    }
    return true;
}

bool RCBiDirAStarWithUpLevelAlgImp::getResult(RCResult& half, RCSearchDir eDir) const
{
    return BuildHalf(half, eDir);
}

bool RCBiDirAStarWithUpLevelAlgImp::BuildHalf(RCResult& half, RCSearchDir eDir) const
{
    if (g_mapRCBiDirAStarImp.empty() || m_vecPlace.empty())
        return true;
    const RCBiDirAStarAlgImp* pImp = g_mapRCBiDirAStarImp.rbegin()->second;
    const RCAStarBaseAlg* pSide = eDir == RC_SEARCH_FORWARD ? pImp->GetForwardAStar() : pImp->GetBackwardAStar();
    if (pSide == nullptr || pSide->GetCurRCNode() == nullptr)
        return true;
    RCPlace s = m_vecPlace.front();
    RCPlace t = m_vecPlace.back();
    s.m_stLinkKey.m_stKey.m_usOrdinal = 0;
    t.m_stLinkKey.m_stKey.m_usOrdinal = 0;
    // The place the half's search started from.
    const RCPlace& origin = eDir == RC_SEARCH_FORWARD ? s : t;

    // Down through the levels: an upper node seeded from a finer one leads
    // on to the finer node's predecessor.
    const std::vector<const RCCrossNode*> path =
        RCAStarBaseAlg::PathInDrivingOrder(static_cast<const RCCrossNode*>(pSide->GetCurRCNode()), eDir, s, t, 0);

    // Level-13 links that an upper link of the half stands for already: a
    // backward upper node seeded from a finer one leads back onto links of
    // its own stretch.
    std::unordered_set<RC_LINK_KEY, LinkKeyHash> covered;
    covered.reserve(path.size() * 8);
    // The half's links in driving order; those of upper links are completed
    // from the level-13 graph's records afterwards (see below).
    std::vector<RCResultLink*> order;
    std::vector<bool> fromRecord;
    order.reserve(path.size() * 2);
    fromRecord.reserve(path.size() * 2);
    std::vector<RCResultLink*> links;
    std::vector<RC_LINK_KEY> computed;
    for (const RCCrossNode* pNode : path)
    {
        const RC_LINK_KEY key = BaseKey(pNode->GetCurLinkKey());
        if (GetLevelViaTileId(key.m_stKey.m_iTileId) == 13)
        {
            RC_LINK_KEY own = key;
            own.m_bDir = pNode->GetRCDir();
            if (covered.count(own) != 0)
                continue;
            RCResultLink* pLink = RCAStarBaseAlg::CreateRCResultLinkByRCLinkKey(own);
            pLink->m_bRouteLink = pNode->IsRouteLink();
            // The head is where the search met the link first: the half's own
            // origin (the destination in the backward half) on its seed link.
            const RCBaseNode* pForward = pNode->GetForwardRCNode();
            pLink->m_stHead =
                (own == origin.m_stLinkKey || pForward == nullptr) ? origin.m_stPoint : pForward->GetPosition();
            pLink->m_stTail = pNode->GetPosition();
            pLink->m_fLength = static_cast<float>(pNode->GetLength());
            order.push_back(pLink);
            fromRecord.push_back(false);
            continue;
        }
        const std::vector<RC_LINK_KEY>* pKeys = &pNode->GetDownLinksOfLowestLevel();
        if (pKeys->empty())
        {
            computed.clear();
            RCUpwardLevel::DownwardLink(pNode->GetCurLink(), pNode->GetRCDir(), computed, true, 13);
            pKeys = &computed;
        }
        links.clear();
        if (!RCUpwardLevel::GetWholeLinkListOfDownwardLevel(*pKeys, links, 13))
        {
            LOG4CPLUS_ERROR_FMT(GetSubLogger("RC"),
                                "level climbing: upper link %d-%u (level %d) has no level-13 links; route dropped",
                                key.m_stKey.m_iTileId, static_cast<unsigned int>(key.m_stKey.m_usIndex),
                                static_cast<int>(GetLevelViaTileId(key.m_stKey.m_iTileId)));
            for (RCResultLink* pLink : order)
                delete pLink;
            return false;
        }
        for (RCResultLink* pLink : links)
        {
            if (!covered.insert(pLink->m_stKey).second)
            {
                delete pLink;
                continue;
            }
            order.push_back(pLink);
            fromRecord.push_back(true);
        }
    }

    // The level-13 graph's records (kept for later plans; a link met the
    // first time is read from the scene of its tile): length, route-link
    // flag, head and tail of the links of upper links, and the diff id of
    // every link. A link of an upper link not found keeps length 0 and no
    // points, logged.
    std::vector<GeoLineKey> keys;
    keys.reserve(order.size());
    for (const RCResultLink* pLink : order)
        keys.push_back(pLink->m_stKey.m_stKey);
    std::vector<const RCGraphLink*> records;
    std::vector<int> diffIds;
    RCRouteGraph::Acquire(13)->RecordsOf(keys, records, diffIds);
    float fOffset = 0.0f;
    double dLength = 0.0;
    half.m_vecLink.reserve(half.m_vecLink.size() + order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        RCResultLink* pLink = order[i];
        if (records[i] != nullptr)
        {
            if (fromRecord[i])
                FillFromRecord(*records[i], *pLink);
            SetDiffId(*records[i], diffIds[i], *pLink);
        }
        else if (fromRecord[i])
        {
            LOG4CPLUS_WARN_FMT(GetSubLogger("RC"), "level climbing: down link %d-%u not found; length 0 on the route",
                               pLink->m_stKey.m_stKey.m_iTileId,
                               static_cast<unsigned int>(pLink->m_stKey.m_stKey.m_usIndex));
        }
        if (SameLink(pLink->m_stKey.m_stKey, s.m_stLinkKey.m_stKey) && fOffset < 1e-6f)
            pLink->m_iPlaceRole = s.m_stLinkKey == t.m_stLinkKey ? RC_LINK_ROLE_BOTH : RC_LINK_ROLE_START;
        else if (SameLink(pLink->m_stKey.m_stKey, t.m_stLinkKey.m_stKey))
            pLink->m_iPlaceRole = RC_LINK_ROLE_DEST;
        pLink->m_fOffset = fOffset;
        half.m_vecLink.push_back(pLink);
        fOffset += pLink->m_fLength;
        dLength += pLink->m_fLength;
    }
    half.m_dLength = dLength;
    return true;
}
