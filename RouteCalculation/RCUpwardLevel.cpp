/*
 * Moves a two-sided route search between map levels and translates links from one level to the
 * next. The searches sit in a global registry keyed by level, and the manager's current-search
 * pointer selects the one being worked on. AddBirAStarImp has to supply the first search; after
 * that IsNeedUpwardLevel tells when to climb, GetRCImpOfUpwardLevel finds or builds the coarser
 * search, and GetRCImpOfDownwardLevel steps back through searches already registered. The static
 * link functions work without a current search. Clearing or destroying a manager deletes
 * everything in the registry, so search pointers taken from it end there.
 */
#include "RouteCalculation/RCUpwardLevel.h"

#include <algorithm>

#include "Common/CMTile.h"
#include "MapEngine/MELink.h"
#include "NDSReader/NDSDownLinkRef.h"
#include "NDSReader/NDSUpLinkRef.h"
#include "RouteCalculation/RCAStarBaseAlg.h"
#include "RouteCalculation/RCBiDirAStarAlgImp.h"
#include "RouteCalculation/RCConfig.h"
#include "RouteCalculation/RCCrossNode.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCRouteGraph.h"
#include "RouteCalculation/RCZEVRADataAccess.h"

RCLevelRegistry g_mapRCBiDirAStarImp;

// Climbing and descending step to the neighbouring entry, so the order matters: the next entry is
// the coarser level, the one before it the finer.
std::vector<unsigned char> RCUpwardLevel::m_s_vecLevel = {13, 10, 8, 6, 4};

namespace {

constexpr unsigned int kMaxCloseNodeCnt = 65535;
constexpr unsigned int kLevel10Cap = 100;
constexpr unsigned int kLevel8Cap = 20;
// A chain longer than this is broken: it is not walked further.
constexpr int kMaxChainSteps = 1000000;

std::size_t CloseCount(const RCAStarBaseAlg* pSearch)
{
    return pSearch != nullptr ? pSearch->GetCloseTable().size() : 0;
}

// The first down link that stands for level-13 links when the target is
// level 13: the third when the list starts on a coarser level.
template <class Key>
std::size_t FirstLowestIndex(const std::vector<Key>& keys, int (*tileOf)(const Key&), unsigned char ucTargetLevel)
{
    if (ucTargetLevel == 13 && !keys.empty() && GetLevelViaTileId(tileOf(keys.front())) != 13)
        return 2;
    return 0;
}

int DownLinkTile(const DownLink& down)
{
    return down.m_iTileId;
}

int KeyTile(const RC_LINK_KEY& key)
{
    return key.m_stKey.m_iTileId;
}

}  // namespace

RCUpwardLevel::RCUpwardLevel() : RCUpwardLevel(*GetRCConfig()) {}

// The two settings are copied here, so a later change of the configuration does not reach an
// existing manager.
RCUpwardLevel::RCUpwardLevel(const RCConfig& config)
    : m_iCloseNodeCnt(config.GetRCCloseListSize()), m_iSearchDis(config.GetRCSearchDis())
{
}

RCUpwardLevel::~RCUpwardLevel()
{
    ClearUsedData();
}

void RCUpwardLevel::AddBirAStarImp(RCBiDirAStarAlgImp* pImp)
{
    if (pImp == nullptr)
        return;
    m_pCurImp = pImp;
    g_mapRCBiDirAStarImp.insert(std::make_pair(pImp->GetLevel(), pImp));
}

// Each limit derives from the clamped level-13 one by integer division: a setting of 300 gives
// 300, 60 and 12, while 1000 gives 1000, 100 (capped from 200) and 20. A negative setting counts
// as 0, so the first closed node already exceeds it.
unsigned int RCUpwardLevel::GetCloseLimit(unsigned char ucLevel) const
{
    // A count beyond what the setting can mean is clamped, not wrapped.
    const unsigned int uiLevel13 =
        static_cast<unsigned int>(std::min<long long>(std::max(m_iCloseNodeCnt, 0), kMaxCloseNodeCnt));
    const unsigned int uiLevel10 = std::min(uiLevel13 / 5, kLevel10Cap);
    const unsigned int uiLevel8 = std::min(uiLevel10 / 5, kLevel8Cap);
    switch (ucLevel)
    {
    case 13:
        return uiLevel13;
    case 10:
        return uiLevel10;
    case 8:
        return uiLevel8;
    default:
        return ~0u;
    }
}

// The walk begins at the predecessor, so the node's own length is left out: pieces of 100 and 50
// before a node of 30 give 150.
double RCUpwardLevel::ChainOffset(const RCBaseNode* pNode)
{
    double dOffset = 0.0;
    if (pNode == nullptr)
        return dOffset;
    int iSteps = 0;
    for (const RCBaseNode* p = pNode->GetForwardRCNode(); p != nullptr && iSteps < kMaxChainSteps;
         p = p->GetForwardRCNode(), ++iSteps)
        dOffset += p->GetLength();
    return dOffset;
}

bool RCUpwardLevel::IsNeedUpwardLevel() const
{
    if (m_pCurImp == nullptr)
        return false;
    const std::size_t nClosed = CloseCount(m_pCurImp->GetForwardAStar()) + CloseCount(m_pCurImp->GetBackwardAStar());
    // Strictly more than the limit: with a limit of 1000 the 1001st closed node triggers the
    // climb. This is tested before the distance because it needs no walk along the chain.
    if (nClosed > GetCloseLimit(m_pCurImp->GetLevel()))
        return true;
    if (m_iSearchDis == -1 || m_pCurImp->GetForwardAStar() == nullptr)
        return false;
    // The node's own offset length is kept only where a cheaper path moved
    // it; the distance is measured along the chain instead.
    const RCBaseNode* pNode = m_pCurImp->GetForwardAStar()->GetCurRCNode();
    return pNode != nullptr && ChainOffset(pNode) > m_iSearchDis;
}

RCBiDirAStarAlgImp* RCUpwardLevel::GetRCImpOfUpwardLevel()
{
    if (m_pCurImp == nullptr)
        return nullptr;
    const unsigned char ucLevel = m_pCurImp->GetLevel();
    auto it = std::find(m_s_vecLevel.begin(), m_s_vecLevel.end(), ucLevel);
    // On the coarsest level, or one outside the order, the level stays as it is and the lookup
    // below uses the current search's own level.
    unsigned char ucUpper = ucLevel;
    if (it != m_s_vecLevel.end() && it + 1 != m_s_vecLevel.end())
        ucUpper = *(it + 1);
    RCBiDirAStarAlgImp* pUpper = nullptr;
    auto found = g_mapRCBiDirAStarImp.find(ucUpper);
    if (found != g_mapRCBiDirAStarImp.end())
    {
        pUpper = found->second;
    }
    else
    {
        // Seeding reads every closed node of the current search and the
        // upper tiles their up links lie in; while it cannot succeed it is
        // not tried (the test is made again after the next step).
        if (!MaySeedUpperLevel())
            return nullptr;
        pUpper = new RCBiDirAStarAlgImp(RC_ALG_BIDIRECTIONAL, ucUpper);
        if (!pUpper->Init(m_pCurImp))
        {
            // The forward side is seeded first; the backward one only
            // after it succeeded.
            const bool bForwardFailed = !pUpper->GetForwardAStar()->IsInitialized();
            // Both scans were brought up to date by MaySeedUpperLevel just before, so the count
            // stored here covers what the failed seeding could see. The side must be read before
            // the new search is deleted.
            SeedScan& failed = bForwardFailed ? m_stForwardScan : m_stBackwardScan;
            failed.bFailed = true;
            failed.nUpLinkedAtFailure = failed.nUpLinked;
            delete pUpper;
            return nullptr;
        }
        g_mapRCBiDirAStarImp[ucUpper] = pUpper;
    }
    m_pCurImp = pUpper;
    return pUpper;
}

RCUpwardLevel::SeedScan& RCUpwardLevel::ScanForSeeds(SeedScan& scan, const RCAStarBaseAlg* pSide) const
{
    const RCBaseAlg::CloseTable& closed = pSide->GetCloseTable();
    // A different side or a shrunken table means the counts describe other nodes, so the scan
    // restarts. Otherwise only entries added since the last call are read, which relies on the
    // table growing at its end.
    if (scan.pSide != pSide || closed.size() < scan.nScanned)
    {
        scan = SeedScan();
        scan.pSide = pSide;
    }
    for (; scan.nScanned < closed.size(); ++scan.nScanned)
    {
        UpLink up;
        if (UpwardLink(static_cast<const RCCrossNode*>(closed[scan.nScanned])->GetCurLink(), up))
            ++scan.nUpLinked;
    }
    return scan;
}

std::size_t RCUpwardLevel::SeedBound(const SeedScan& scan)
{
    // After a failure with 5 up-linked nodes the bound is 1; one more such node raises it to 2 and
    // allows another attempt. The subtraction cannot wrap, since the count only grows until a
    // restart clears both numbers.
    return scan.bFailed ? 1 + (scan.nUpLinked - scan.nUpLinkedAtFailure) : scan.nUpLinked;
}

bool RCUpwardLevel::MaySeedUpperLevel()
{
    const RCAStarBaseAlg* pForward = m_pCurImp->GetForwardAStar();
    const RCAStarBaseAlg* pBackward = m_pCurImp->GetBackwardAStar();
    // The upper search is two-sided: a current search without a backward
    // side cannot seed it.
    if (pForward == nullptr || pBackward == nullptr)
        return false;
    // The backward table is not scanned until the forward side could give two seeds.
    if (SeedBound(ScanForSeeds(m_stForwardScan, pForward)) < 2)
        return false;
    return SeedBound(ScanForSeeds(m_stBackwardScan, pBackward)) >= 2;
}

void RCUpwardLevel::ForgetSeedScans()
{
    m_stForwardScan = SeedScan();
    m_stBackwardScan = SeedScan();
}

RCBiDirAStarAlgImp* RCUpwardLevel::GetRCImpOfDownwardLevel()
{
    if (m_pCurImp == nullptr)
        return nullptr;
    auto it = std::find(m_s_vecLevel.begin(), m_s_vecLevel.end(), m_pCurImp->GetLevel());
    if (it == m_s_vecLevel.end() || it == m_s_vecLevel.begin())
        return nullptr;
    // Only the directly finer level is looked up and nothing is built: from level 8 a registered
    // level 13 is not reached if 10 is absent.
    auto found = g_mapRCBiDirAStarImp.find(*(it - 1));
    if (found == g_mapRCBiDirAStarImp.end())
        return nullptr;
    m_pCurImp = found->second;
    return m_pCurImp;
}

void RCUpwardLevel::RemoveRCImp(unsigned char ucLevel)
{
    auto found = g_mapRCBiDirAStarImp.find(ucLevel);
    if (found == g_mapRCBiDirAStarImp.end())
        return;
    if (found->second == m_pCurImp)
        m_pCurImp = nullptr;
    // Scans recognise a side by its address, which a new search could reuse after this one is
    // deleted.
    ForgetSeedScans();
    found->second->ClearUsedData();
    delete found->second;
    g_mapRCBiDirAStarImp.erase(found);
}

// The output is left untouched when the result is false.
bool RCUpwardLevel::UpwardLink(const MELink* pLink, UpLink& upLink)
{
    if (pLink == nullptr)
        return false;
    const NDSUpLinkRef* pRef = pLink->GetUpLinkReference();
    if (pRef == nullptr)
        return false;
    upLink = pRef->GetUpLink();
    return true;
}

// Keys are appended, so true may come from keys of earlier calls even if this link added none.
// Larger level numbers are finer. Stored links A forward, B backward, C forward, travelled against
// the digitisation, become C backward, B forward, A backward.
bool RCUpwardLevel::DownwardLink(const MELink* pLink, bool bDir, std::vector<RC_LINK_KEY>& keys, bool,
                                 unsigned char ucTargetLevel)
{
    if (pLink == nullptr)
        return !keys.empty();
    const GeoLineKey key = pLink->GetKey();
    if (GetLevelByTileID(key.m_iTileId) >= ucTargetLevel)
    {
        keys.push_back(RC_LINK_KEY(key, bDir));
        return true;
    }
    const NDSDownLinkRef* pRef = pLink->GetDownLinkReference();
    if (pRef == nullptr || pRef->GetDownLinks().empty())
        return !keys.empty();
    const std::vector<DownLink>& downLinks = pRef->GetDownLinks();
    const std::size_t first = FirstLowestIndex(downLinks, &DownLinkTile, ucTargetLevel);
    if (first >= downLinks.size())
        return !keys.empty();
    keys.reserve(keys.size() + (downLinks.size() - first));
    auto keyOf = [bDir](const DownLink& down) {
        // Against the upper link's digitisation each down link is driven
        // the other way round.
        const bool bPositive = down.m_ucPositiveDirection != 0;
        return RC_LINK_KEY(GeoLineKey(down.m_iTileId, down.m_usLinkId, 0), bDir ? bPositive : !bPositive);
    };
    if (bDir)
    {
        for (std::size_t i = first; i < downLinks.size(); ++i)
            keys.push_back(keyOf(downLinks[i]));
    }
    else
    {
        // Counts down with i one above the element used, because an unsigned index could not drop
        // below zero to end the loop.
        for (std::size_t i = downLinks.size(); i > first; --i)
            keys.push_back(keyOf(downLinks[i - 1]));
    }
    return !keys.empty();
}

bool RCUpwardLevel::GetWholeLinkListOfDownwardLevel(const std::vector<RC_LINK_KEY>& keys,
                                                    std::vector<RCResultLink*>& links, unsigned char ucTargetLevel)
{
    const std::size_t first = FirstLowestIndex(keys, &KeyTile, ucTargetLevel);
    RC_LINK_KEY previous(true);
    for (std::size_t i = first; i < keys.size(); ++i)
    {
        if (keys[i] != previous)
            links.push_back(RCAStarBaseAlg::CreateRCResultLinkByRCLinkKey(keys[i]));
        // Updated on every pass, so only neighbours are merged: keys A, A, B, A give links for A,
        // B and A.
        previous = keys[i];
    }
    return !links.empty();
}

unsigned char RCUpwardLevel::GetLevelByTileID(int iTileId)
{
    // The level bits alone: a tile object also works out its box.
    return static_cast<unsigned char>(GetLevelViaTileId(iTileId));
}

void RCUpwardLevel::CalcLinkDiffId(RCResult* pLeg, bool)
{
    // Through the level-13 graph's scenes, which keep the tiles for later
    // plans; a link with its head and tail set keeps them.
    RCRouteGraph::Acquire(13)->CompleteLeg(pLeg);
}

// Makes the same call as CalcLinkDiffId, so either one does the work of both.
void RCUpwardLevel::CalHeadTailCoordOfLink(RCResult* pLeg, bool)
{
    RCRouteGraph::Acquire(13)->CompleteLeg(pLeg);
}

void RCUpwardLevel::UnLoadMap()
{
    for (auto& entry : g_mapRCBiDirAStarImp)
        entry.second->UnLoadMap();
}

void RCUpwardLevel::ClearUsedData()
{
    for (auto& entry : g_mapRCBiDirAStarImp)
    {
        entry.second->ClearUsedData();
        delete entry.second;
    }
    g_mapRCBiDirAStarImp.clear();
    m_pCurImp = nullptr;
    ForgetSeedScans();
}
