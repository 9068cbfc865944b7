#pragma once

// A link search's nodes by slot: pages made only where the search has nodes.

#include <cstddef>
#include <memory>
#include <vector>

class RCBaseNode;

// The open and closed nodes of one search by slot (a graph link's number
// and direction of travel): the lookup of every candidate. The road graph
// numbers its links for good in the order searches first reach them, so a
// search's slots may lie anywhere up to twice the graph's link count. The
// slots lie in pages of kPageSlots, each made the first time a node is set
// in it: the index holds the pages its search touched and a table of one
// pointer a page over the range of pages between them, not a slot for every
// link the graph has numbered. Pages not made share one empty page, so a
// lookup reads two words and never makes anything.
//
// Clear empties the slots set, through their list, and keeps the pages for
// the search's next plan. One thread at a time (the two halves of a
// two-sided search, stepped in turn on one thread, read each other's).
class RCNodeIndex
{
public:
    static constexpr std::size_t kPageBits = 8;
    static constexpr std::size_t kPageSlots = std::size_t(1) << kPageBits;
    // A slot no node can have (a node without graph link).
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

    RCNodeIndex() = default;
    RCNodeIndex(const RCNodeIndex&) = delete;
    RCNodeIndex& operator=(const RCNodeIndex&) = delete;

    // The node set in the slot; null when none is (kNoSlot included).
    RCBaseNode* Find(std::size_t uiSlot) const
    {
        const std::size_t uiAt = (uiSlot >> kPageBits) - m_uiFirstPage;  // wraps below the first
        return uiAt < m_vecPages.size() ? m_vecPages[uiAt][uiSlot & kSlotMask] : nullptr;
    }
    // The slot's entry, for asking memory ahead; null beyond the table.
    RCBaseNode* const* Where(std::size_t uiSlot) const
    {
        const std::size_t uiAt = (uiSlot >> kPageBits) - m_uiFirstPage;
        return uiAt < m_vecPages.size() ? &m_vecPages[uiAt][uiSlot & kSlotMask] : nullptr;
    }
    // Sets the node into the empty slot, making its page the first time;
    // kNoSlot is not set.
    void Set(std::size_t uiSlot, RCBaseNode* pNode)
    {
        std::size_t uiAt = (uiSlot >> kPageBits) - m_uiFirstPage;
        if (uiAt >= m_vecPages.size() || m_vecPages[uiAt] == s_apEmptyPage)
        {
            if (uiSlot == kNoSlot)
                return;
            uiAt = MakePage(uiSlot >> kPageBits);
        }
        m_vecPages[uiAt][uiSlot & kSlotMask] = pNode;
        m_vecSet.push_back(uiSlot);
    }
    // Empties every slot set; the pages stay.
    void Clear();

    // Pages made so far.
    std::size_t GetPageCount() const { return m_vecOwned.size(); }
    // Bytes the index holds: its pages, its table and its list of slots.
    std::size_t GetBytes() const;

private:
    static constexpr std::size_t kSlotMask = kPageSlots - 1;

    // The page every table entry points to until its own page is made;
    // never written.
    inline static RCBaseNode* s_apEmptyPage[kPageSlots] = {};
    // Makes the page, the table grown to cover it; its place in the table.
    std::size_t MakePage(std::size_t uiPage);

    // Per page from the first its slots: its own page or the empty page.
    std::vector<RCBaseNode**> m_vecPages;
    std::size_t m_uiFirstPage = 0;
    std::vector<std::unique_ptr<RCBaseNode*[]>> m_vecOwned;
    // The slots set since the last Clear.
    std::vector<std::size_t> m_vecSet;
};
