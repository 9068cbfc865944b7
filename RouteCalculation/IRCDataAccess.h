#pragma once

#include <set>

#include "RouteCalculation/RCResult.h"

class MELink;
class MENode;

// What a route search reads of the road network.
class IRCDataAccess
{
public:
    virtual ~IRCDataAccess() = default;

    // The road link of the key (ordinal and direction ignored), or null.
    virtual MELink* GetLinkByKey(const RC_LINK_KEY& key) = 0;
    // Links ending at the node into inLinks, links starting at it into
    // outLinks (digitised direction); true when it has at least one.
    virtual bool GetConnectLinksOfNode(const MENode* pNode, std::set<MELink*>& inLinks,
                                       std::set<MELink*>& outLinks) = 0;
};
