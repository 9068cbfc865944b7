#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

#include "NDSReader/NDSKeys.h"
#include "RouteCalculation/RCResult.h"

class MELink;
class RCBaseNode;
class RCAStarBaseAlg;
class RCBiDirAStarAlgImp;
class RCConfig;

// The up link a level-13 (or finer) link belongs to on the next coarser
// level: tile id, link index and whether it runs along the up link.
typedef DownLink UpLink;

// The searches of one level-climbing plan by NDS level, finest (13) first.
// It owns the searches it holds. One process-wide registry: one
// level-climbing plan runs at a time, and nothing here is locked.
typedef std::map<unsigned char, RCBiDirAStarAlgImp*, std::greater<unsigned char>> RCLevelRegistry;
extern RCLevelRegistry g_mapRCBiDirAStarImp;

// The level manager of level climbing: keeps the per-level searches in the
// registry, decides when a plan climbs, builds the search of the next
// coarser level and translates links between levels.
class RCUpwardLevel
{
public:
    // With the route service's settings (GetRCConfig).
    RCUpwardLevel();
    // With the climbing settings of config (CloseNodeCnt, SearchDis).
    explicit RCUpwardLevel(const RCConfig& config);
    // ClearUsedData.
    ~RCUpwardLevel();

    // Makes the search current and registers it under its level; a search
    // registered for that level already stays in place. Null is ignored.
    void AddBirAStarImp(RCBiDirAStarAlgImp* pImp);
    // Whether the current search should climb: its two close tables
    // together hold more nodes than its level allows (level 13:
    // CloseNodeCnt, clamped to 0 .. 65535; level 10: a fifth of that, at
    // most 100; level 8: a fifth of level 10's, at most 20; no limit on
    // other levels), or its forward side's current node lies more than
    // SearchDis metres along its chain from the start (SearchDis -1: off).
    // A missing side counts no node. False without a current search.
    bool IsNeedUpwardLevel() const;
    // The search of the next coarser level, registered or built and seeded
    // from the current one; it becomes current. Null (current search
    // unchanged) when there is no current search or the new search cannot
    // be seeded.
    RCBiDirAStarAlgImp* GetRCImpOfUpwardLevel();
    // The registered search of the next finer level, made current; null
    // (current search unchanged) when there is none.
    RCBiDirAStarAlgImp* GetRCImpOfDownwardLevel();
    RCBiDirAStarAlgImp* GetCurRCImp() const { return m_pCurImp; }
    // Deletes the search registered for the level and removes it from the
    // registry; the current search is forgotten when it was that one.
    void RemoveRCImp(unsigned char ucLevel);

    // False when the link (or null) has no up-link reference; else the up
    // link.
    static bool UpwardLink(const MELink* pLink, UpLink& upLink);
    // Appends the keys of the links that pLink stands for on the target
    // level: pLink's own key, travelled in bDir, when it is not coarser than
    // the target; else its down links from the down-link reference (from
    // the third when the target is 13 and the first lies on a coarser level:
    // the list then starts with the two end links of the next finer level).
    // Travelled along its digitisation (bDir true) the down links come in
    // stored order with their own direction flags; against it in reverse
    // order with the flags inverted. bFlag is not read. True when keys is
    // not empty afterwards.
    static bool DownwardLink(const MELink* pLink, bool bDir, std::vector<RC_LINK_KEY>& keys, bool bFlag,
                             unsigned char ucTargetLevel);
    // Appends a new route link (key and direction, length 0, offset 0, no
    // place role) per key, from the third key when the target is 13 and the
    // first key lies on a coarser level; equal consecutive keys give one
    // link. The caller owns the links. True when links is not empty
    // afterwards.
    static bool GetWholeLinkListOfDownwardLevel(const std::vector<RC_LINK_KEY>& keys,
                                                std::vector<RCResultLink*>& links, unsigned char ucTargetLevel);
    // The NDS level of a packed tile id.
    static unsigned char GetLevelByTileID(int iTileId);
    // Diff ids, and head and tail points, of the leg's links that lack them,
    // through a level-13 map access of their own; the bool is not read.
    static void CalcLinkDiffId(RCResult* pLeg, bool bFlag);
    static void CalHeadTailCoordOfLink(RCResult* pLeg, bool bFlag);
    // Metres from the search origin to the start of the node's piece: the
    // lengths of the nodes before it on its chain. 0 for null.
    static double ChainOffset(const RCBaseNode* pNode);

    // The level order 13, 10, 8, 6, 4 (finest first).
    static const std::vector<unsigned char>& GetLevelOrder() { return m_s_vecLevel; }
    // The most nodes the two close tables of a level's search may hold
    // together before it climbs (see IsNeedUpwardLevel).
    unsigned int GetCloseLimit(unsigned char ucLevel) const;

    // UnLoadMap of every registered search, in registry order.
    void UnLoadMap();
    // ClearUsedData and delete every registered search; the registry is
    // empty and there is no current search afterwards.
    void ClearUsedData();

private:
    // How far one side's close table has been looked through for the seeds
    // of the next coarser level: a seed needs a closed node whose link has
    // an up link, so a side with fewer than two such nodes cannot be seeded
    // (an upper search needs more than one seed per side).
    struct SeedScan
    {
        const RCAStarBaseAlg* pSide = nullptr;
        std::size_t nScanned = 0;    // close-table entries looked at
        std::size_t nUpLinked = 0;   // of them, with an up link
        // Set by a failed seeding that reached this side: it found at most
        // one seed among the entries scanned then, so only the entries with
        // an up link closed since can add seeds.
        bool bFailed = false;
        std::size_t nUpLinkedAtFailure = 0;
    };
    // Brings the scan of the side's close table up to date (from where it
    // stopped; a new side starts afresh) and returns it.
    SeedScan& ScanForSeeds(SeedScan& scan, const RCAStarBaseAlg* pSide) const;
    // At most how many seeds the side can give now: nodes with an up link,
    // or one plus those closed after a failed seeding.
    static std::size_t SeedBound(const SeedScan& scan);
    // Whether seeding the next coarser level from the current search can
    // succeed at all (a necessary condition; false skips the seeding).
    bool MaySeedUpperLevel();
    void ForgetSeedScans();

    RCUpwardLevel(const RCUpwardLevel&) = delete;
    RCUpwardLevel& operator=(const RCUpwardLevel&) = delete;

    static std::vector<unsigned char> m_s_vecLevel;

    RCBiDirAStarAlgImp* m_pCurImp = nullptr;
    SeedScan m_stForwardScan;
    SeedScan m_stBackwardScan;
    int m_iCloseNodeCnt = 1000;
    int m_iSearchDis = -1;
};
