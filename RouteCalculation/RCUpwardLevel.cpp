#include "RouteCalculation/RCUpwardLevel.h"

#include "Common/CMTile.h"
#include "MapEngine/MELink.h"
#include "NDSReader/NDSDownLinkRef.h"
#include "NDSReader/NDSUpLinkRef.h"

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

bool RCUpwardLevel::DownwardLink(const MELink* pLink, bool bDir, std::vector<RC_LINK_KEY>& keys, bool,
                                 unsigned char ucTargetLevel)
{
    if (pLink == nullptr)
        return !keys.empty();
    const GeoLineKey key = pLink->GetKey();
    const int iLevel = GetLevelViaTileId(key.m_iTileId);
    if (iLevel >= static_cast<int>(ucTargetLevel))
    {
        keys.push_back(RC_LINK_KEY(key, bDir));
        return true;
    }
    const NDSDownLinkRef* pRef = pLink->GetDownLinkReference();
    if (pRef == nullptr || pRef->GetDownLinks().empty())
        return !keys.empty();
    const std::vector<DownLink>& downLinks = pRef->GetDownLinks();
    // Below level 13 the list starts with the two level-13 ends of the
    // whole stretch, which the following entries repeat.
    std::size_t first = 0;
    if (ucTargetLevel == 13 && GetLevelViaTileId(downLinks[0].m_iTileId) != 13)
        first = 2;
    for (std::size_t i = first; i < downLinks.size(); ++i)
    {
        const DownLink& down = downLinks[i];
        keys.push_back(RC_LINK_KEY(GeoLineKey(down.m_iTileId, down.m_usLinkId, 0), down.m_ucPositiveDirection != 0));
    }
    return !keys.empty();
}
