#pragma once

#include <vector>

#include "Common/CMPoint.h"
#include "NDSReader/NDSKeys.h"

// A connected link of a simple intersection as the node reader sees it: the
// direction flag of the reference and the link it names.
struct LinkReference
{
    bool m_bPositiveDirection = false;  // true: the link starts at the node
    LinkKey m_stLinkKey;
};

// One simple intersection of a routing tile: its position and the links that
// end at it (incoming) and start at it (outgoing), in the map's order.
class NDSNode
{
public:
    NDSNode() = default;
    explicit NDSNode(const NodeKey& key) : m_stKey(key) {}

    const NodeKey& GetKey() const { return m_stKey; }
    // NDS units (the map model converts to degrees).
    const CMPoint& GetPosition() const { return m_ptPosition; }

    void SetKey(const NodeKey& key) { m_stKey = key; }
    void SetPosition(const CMPoint& position) { m_ptPosition = position; }

    const std::vector<LinkKey>& GetIncomingLinks() const { return m_vecIncomingLinks; }
    const std::vector<LinkKey>& GetOutgoingLinks() const { return m_vecOutgoingLinks; }

    // Links whose reference has positiveLinkDirection false: they end here.
    std::vector<LinkKey> m_vecIncomingLinks;
    // Links whose reference has positiveLinkDirection true: they start here.
    std::vector<LinkKey> m_vecOutgoingLinks;

private:
    NodeKey m_stKey;
    CMPoint m_ptPosition;
};
