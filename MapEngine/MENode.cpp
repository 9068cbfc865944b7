/*
 * Starts a node detached from other records and converts its position in place.
 */
#include "MapEngine/MENode.h"

MENode::MENode() : m_bVirtual(false), m_pTile(nullptr), m_pNDSNode(nullptr), m_pTransitionRule(nullptr) {}

MENode::~MENode() = default;

int MENode::NDS2WGS()
{
    if (m_ptPosition.IsNdsSrs())
        m_ptPosition.NDS2WGS();
    return 0;
}
