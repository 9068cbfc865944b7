/*
 * Keeps the seldom needed parts of a link-level search node, its down links and complex turn
 * rules, in a block made on first write. The const getters read a shared empty block until then
 * and allocate nothing.
 */
#include "RouteCalculation/RCCrossNode.h"

#include "MapEngine/MELink.h"

void RCCrossNode::SetCurLink(MELink* pLink)
{
    m_pCurLink = pLink;
    if (pLink != nullptr)
        m_bRouteLink = pLink->IsRoutLink();
}

const RCCrossNode::Extras& RCCrossNode::NoExtras()
{
    static const Extras none;
    return none;
}

void RCCrossNode::SetDownLinksOfLowestLevel(const std::vector<RC_LINK_KEY>& keys)
{
    if (m_pExtras == nullptr)
    {
        // An empty list is what the getter reports without a block anyway.
        if (keys.empty())
            return;
        m_pExtras.reset(new Extras);
    }
    m_pExtras->vecDownLinks = keys;
}

const std::vector<RC_LINK_KEY>& RCCrossNode::GetDownLinksOfLowestLevel() const
{
    return (m_pExtras != nullptr ? *m_pExtras : NoExtras()).vecDownLinks;
}

std::vector<RULEComplex>& RCCrossNode::GetRuleComplexVec()
{
    if (m_pExtras == nullptr)
        m_pExtras.reset(new Extras);
    return m_pExtras->vecRuleComplex;
}

const std::vector<RULEComplex>& RCCrossNode::GetRuleComplexVec() const
{
    return (m_pExtras != nullptr ? *m_pExtras : NoExtras()).vecRuleComplex;
}
