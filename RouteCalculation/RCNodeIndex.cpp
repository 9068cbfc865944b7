/*
 * Set calls MakePage only for a page outside the table or still the shared empty one, so no page
 * is made twice.
 */
#include "RouteCalculation/RCNodeIndex.h"

#include <algorithm>

std::size_t RCNodeIndex::MakePage(std::size_t uiPage)
{
    // The table grows by at least its length either way, so that a search
    // spreading over the numbers moves it seldom.
    if (m_vecPages.empty())
        m_uiFirstPage = uiPage;
    else if (uiPage < m_uiFirstPage)
    {
        // Capped at m_uiFirstPage so the first page cannot drop below 0: first 10, 4 entries, page
        // 8 gives 4 more, first 6, uiAt 2.
        const std::size_t uiMore = std::min(m_uiFirstPage, std::max(m_uiFirstPage - uiPage, m_vecPages.size()));
        m_vecPages.insert(m_vecPages.begin(), uiMore, s_apEmptyPage);
        m_uiFirstPage -= uiMore;
    }
    const std::size_t uiAt = uiPage - m_uiFirstPage;
    if (uiAt >= m_vecPages.size())
        m_vecPages.resize(std::max(uiAt + 1, m_vecPages.size() * 2), s_apEmptyPage);
    m_vecOwned.emplace_back(new RCBaseNode*[kPageSlots]());
    m_vecPages[uiAt] = m_vecOwned.back().get();
    return uiAt;
}

void RCNodeIndex::Clear()
{
    // Each listed slot has its own page, so the shared empty page is not written.
    for (std::size_t uiSlot : m_vecSet)
        m_vecPages[(uiSlot >> kPageBits) - m_uiFirstPage][uiSlot & kSlotMask] = nullptr;
    m_vecSet.clear();
}

std::size_t RCNodeIndex::GetBytes() const
{
    return m_vecOwned.size() * kPageSlots * sizeof(RCBaseNode*) + m_vecPages.capacity() * sizeof(RCBaseNode**) +
           m_vecOwned.capacity() * sizeof(m_vecOwned[0]) + m_vecSet.capacity() * sizeof(std::size_t);
}
