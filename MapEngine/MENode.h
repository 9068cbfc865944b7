#pragma once

#include "Common/CMPoint.h"
#include "MapModel/MEMapKey.h"

class METile;
class NDSNode;
class NDSRuleTurnAttr;

// A node of the road model: a simple intersection of the routing block, or a
// virtual node that the map tile makes where pieces of a route link meet or
// end. It does not own its NDS node, its rule record or its tile. The
// creators set its fields right after construction; the routing layer sets
// the transition rule.
class MENode
{
public:
    // Key (0, 0, 0), position (0, 0), not virtual, no tile, NDS node or rule.
    MENode();
    virtual ~MENode();

    ME_NODE_KEY GetKey() const { return m_stKey; }
    void SetKey(const ME_NODE_KEY& key) { m_stKey = key; }

    // NDS units when created, degrees after NDS2WGS. The position itself.
    const CMPoint* GetPosition() const { return &m_ptPosition; }
    void SetPosition(const CMPoint& position) { m_ptPosition = position; }

    bool IsVirtual() const { return m_bVirtual; }
    void SetVirtual(bool bVirtual) { m_bVirtual = bVirtual; }

    METile* GetTile() const { return m_pTile; }
    void SetTile(METile* pTile) { m_pTile = pTile; }

    // The simple intersection the node was made from; null for a virtual node.
    NDSNode* GetNDSNode() const { return m_pNDSNode; }
    void SetNDSNode(NDSNode* pNode) { m_pNDSNode = pNode; }

    // The turn rules of the intersection; null when it has none or the
    // tile's rules were not transformed.
    NDSRuleTurnAttr* GetTransitionAttr() const { return m_pTransitionRule; }
    void SetTransitionAttr(NDSRuleTurnAttr* pRule) { m_pTransitionRule = pRule; }

    // Converts the position from NDS units to degrees unless it already reads
    // as degrees, so a second call does nothing. 0.
    int NDS2WGS();

private:
    MENode(const MENode&) = delete;
    MENode& operator=(const MENode&) = delete;

    ME_NODE_KEY m_stKey;
    CMPoint m_ptPosition;
    bool m_bVirtual;
    METile* m_pTile;
    NDSNode* m_pNDSNode;
    NDSRuleTurnAttr* m_pTransitionRule;
};
