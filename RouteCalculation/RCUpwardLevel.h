#pragma once

#include <vector>

#include "NDSReader/NDSKeys.h"
#include "RouteCalculation/RCResult.h"

class MELink;

// The up link a level-13 (or finer) link belongs to on the next coarser
// level: tile id, link index and whether it runs along the up link.
typedef DownLink UpLink;

// Translation of links between NDS levels.
class RCUpwardLevel
{
public:
    // False when the link has no up-link reference; else the up link.
    static bool UpwardLink(const MELink* pLink, UpLink& upLink);
    // Appends the keys of the links that pLink stands for on the target
    // level (pLink's own key, travelled in bDir, when it is not coarser than
    // the target). The down links keep their own direction flags; bFlag is
    // not read. True when keys is not empty afterwards.
    static bool DownwardLink(const MELink* pLink, bool bDir, std::vector<RC_LINK_KEY>& keys, bool bFlag,
                             unsigned char ucTargetLevel);
};
