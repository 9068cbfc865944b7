#pragma once

#include "Common/CMPoint.h"

// Direction of a route search.
enum RCSearchDir
{
    RC_SEARCH_FORWARD = 0,   // from the start place in travel direction
    RC_SEARCH_BACKWARD = 1,  // from the destination against the travel direction
};

// Which table of a search a node is in; a node only moves forwards.
enum RC_TABLE_STATE
{
    RC_TABLE_NONE = 0,   // new, in no table
    RC_TABLE_OPEN = 1,
    RC_TABLE_CLOSE = 2,
};

// Results of one search step (RCBaseAlg::RCSearch).
enum RC_STEP_RESULT : unsigned char
{
    RC_STEP_EXHAUSTED = 0,  // the open table was empty: no route
    RC_STEP_CONTINUE = 1,   // one node expanded
    RC_STEP_ARRIVED = 2,    // a node that passes the arrival test was reached
};

// A node of a route search: one piece of road reached from the search
// origin, with its costs. Costs are seconds under the time criteria and
// metres under the distance criterion; lengths are metres. Nodes belong to
// the search that made them and are freed together when it is cleared.
class RCBaseNode
{
public:
    RCBaseNode() = default;
    virtual ~RCBaseNode() = default;

    // Predecessor towards the search origin; null for a seed.
    virtual RCBaseNode* GetForwardRCNode() const { return m_pForward; }
    virtual void SetForwardRCNode(RCBaseNode* pNode) { m_pForward = pNode; }

    // Local cost of the node's own piece of road.
    double GetCost() const { return m_dCost; }
    void SetCost(double d) { m_dCost = d; }
    // Metres counted for the node.
    double GetLength() const { return m_dLength; }
    void SetLength(double d) { m_dLength = d; }
    // Metres from the search origin to the start of the node's piece.
    double GetOffsetLength() const { return m_dOffsetLength; }
    void SetOffsetLength(double d) { m_dOffsetLength = d; }
    // RC_TABLE_NONE, RC_TABLE_OPEN or RC_TABLE_CLOSE.
    int GetInTable() const { return m_iInTable; }
    void SetInTable(int i) { m_iInTable = i; }
    // h: estimate from the node to the goal.
    double GetPartEstmateCost() const { return m_dPartEstimateCost; }
    void SetPartEstmateCost(double d) { m_dPartEstimateCost = d; }
    // g: cost from the search origin.
    double GetPartOptimalCost() const { return m_dPartOptimalCost; }
    void SetPartOptimalCost(double d) { m_dPartOptimalCost = d; }
    // f: the open table's key.
    double GetAllEstimateCost() const { return m_dAllEstimateCost; }
    void SetAllEstimateCost(double d) { m_dAllEstimateCost = d; }
    // True: the node's link is travelled along its digitised direction.
    bool GetRCDir() const { return m_bRCDir; }
    void SetRCDir(bool b) { m_bRCDir = b; }
    // Where the search continues from (degrees).
    CMPoint GetPosition() const
    {
        return m_b3D ? CMPoint(m_dX, m_dY, m_dZ) : CMPoint(m_dX, m_dY);
    }
    void SetPosition(const CMPoint& point)
    {
        m_dX = point.getX();
        m_dY = point.getY();
        m_dZ = point.getZ();
        m_b3D = point.Is3D() != 0;
    }
    void SetPosition(double dX, double dY, double dZ, bool b3D)
    {
        m_dX = dX;
        m_dY = dY;
        m_dZ = dZ;
        m_b3D = b3D;
    }
    // The position's coordinates without making a point.
    double GetPositionX() const { return m_dX; }
    double GetPositionY() const { return m_dY; }

    // Asks for the fields a step compares (key and table state) to be
    // brought in from memory ahead of their use.
    void PrefetchCompared() const
    {
        __builtin_prefetch(&m_dAllEstimateCost);
        __builtin_prefetch(&m_iInTable);
    }

    // The open-table slot the node sits in (0: none); kept by RCHeap only.
    unsigned int GetHeapIndex() const { return m_uiHeapIndex; }
    void SetHeapIndex(unsigned int i) { m_uiHeapIndex = i; }

private:
    RCBaseNode(const RCBaseNode&) = delete;
    RCBaseNode& operator=(const RCBaseNode&) = delete;

    RCBaseNode* m_pForward = nullptr;
    double m_dCost = 0;
    double m_dLength = 0;
    double m_dOffsetLength = 0;
    double m_dPartEstimateCost = 0;
    double m_dPartOptimalCost = 0;
    double m_dAllEstimateCost = 0;
    // The position, kept as plain numbers: a search makes many nodes.
    double m_dX = 0;
    double m_dY = 0;
    double m_dZ = 0;
    // The small fields together (no padding between them).
    unsigned int m_uiHeapIndex = 0;
    int m_iInTable = RC_TABLE_NONE;
    bool m_bRCDir = true;
    bool m_b3D = false;
};
