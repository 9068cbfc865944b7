#pragma once

#include <vector>

#include "Common/CMPoint.h"

class MELaneLayer;
class MELaneLink;
class METile;

// One NDS lane connector: where lanes end (in-links) and start (out-links),
// also across lane groups. Keyed by the connector id; its position is the
// end of the centre line of the lane that made it (degrees). A node at a
// tile edge knows only the lanes of its own tile; the tile stub finds its
// partner of the same connector id in the neighbouring tile. Owned by the
// lane layer.
class MELaneNode
{
public:
    explicit MELaneNode(unsigned int uiKey = 0, MELaneLayer* pLayer = nullptr) : m_uiKey(uiKey), m_pLayer(pLayer) {}

    unsigned int GetKey() const { return m_uiKey; }
    const CMPoint& GetPosition() const { return m_ptPosition; }
    void SetPosition(const CMPoint& point) { m_ptPosition = point; }
    // Lanes ending here / starting here, in the order added.
    const std::vector<MELaneLink*>& GetInLinks() const { return m_vecInLinks; }
    const std::vector<MELaneLink*>& GetOutLinks() const { return m_vecOutLinks; }
    MELaneLayer* GetLaneLayer() const { return m_pLayer; }
    // The layer's tile; null without layer.
    METile* GetTile() const;

    // Appends the lane to the in-links (bIn) or the out-links. -1 for null
    // (nothing changed), else 0.
    int InsertLaneLink(MELaneLink* pLink, bool bIn);

private:
    MELaneNode(const MELaneNode&) = delete;
    MELaneNode& operator=(const MELaneNode&) = delete;

    unsigned int m_uiKey;
    CMPoint m_ptPosition;
    std::vector<MELaneLink*> m_vecInLinks;
    std::vector<MELaneLink*> m_vecOutLinks;
    MELaneLayer* m_pLayer;
};
