#pragma once

#include "MapModel/MEMapKey.h"
#include "RouteCalculation/RCBaseNode.h"

class MELaneLink;
class MELaneNode;
class RCZEVRADataAccess;

// A node of the lane-level search: one lane link, entered at its start lane
// node; the search goes on from its end lane node, which is also the node's
// position. A lane entered by a lane change remembers the node of the lane
// it was changed from (the forward change node); a lane entered straight on
// has none. Lengths are metres; the direction flag stays true.
class RCHaNode : public RCBaseNode
{
public:
    RCHaNode() = default;
    ~RCHaNode() override = default;

    RCBaseNode* GetForwardRCNode() const override { return RCBaseNode::GetForwardRCNode(); }
    void SetForwardRCNode(RCBaseNode* pNode) override { RCBaseNode::SetForwardRCNode(pNode); }

    // Stores the lane link and its key. With a map access (else through the
    // lane link itself) its end lane node becomes the node's lane node and
    // position, and the lane link's length the node's length. Null: the
    // lane link and key are cleared only.
    void SetCurLaneLink(MELaneLink* pLaneLink);
    MELaneLink* GetCurLaneLink() const { return m_pLaneLink; }
    void SetCurLaneLinkID(const ME_LANE_LINK_KEY& key) { m_stLaneLinkKey = key; }
    const ME_LANE_LINK_KEY& GetCurLaneLinkKey() const { return m_stLaneLinkKey; }
    void SetRCLaneNode(MELaneNode* pNode) { m_pLaneNode = pNode; }
    MELaneNode* GetRCLaneNode() const { return m_pLaneNode; }
    void SetMapDataAccess(RCZEVRADataAccess* pAccess) { m_pAccess = pAccess; }
    RCZEVRADataAccess* GetMapDataAccess() const { return m_pAccess; }
    void SetForwardChangeNode(RCBaseNode* pNode) { m_pForwardChange = pNode; }
    RCBaseNode* GetForwardChangeNode() const { return m_pForwardChange; }

private:
    MELaneLink* m_pLaneLink = nullptr;
    ME_LANE_LINK_KEY m_stLaneLinkKey;
    MELaneNode* m_pLaneNode = nullptr;
    RCZEVRADataAccess* m_pAccess = nullptr;
    RCBaseNode* m_pForwardChange = nullptr;
};
