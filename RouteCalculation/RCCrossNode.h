#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "NDSReader/NDSRuleTurnAttr.h"
#include "RouteCalculation/RCBaseNode.h"
#include "RouteCalculation/RCResult.h"

class MELink;
class MENode;
class RCZEVRADataAccess;
struct RCGraphLink;
struct RCGraphJunction;

// The node of a link-level search: one road link travelled in one
// direction, identified by its RC_LINK_KEY. It points into the map model
// (link, far-end node) and to the map access the link was found in; it owns
// none of them.
class RCCrossNode : public RCBaseNode
{
public:
    RCCrossNode() = default;
    ~RCCrossNode() override = default;

    RCZEVRADataAccess* GetMapDataAccess() const { return m_pDataAccess; }
    void SetMapDataAccess(RCZEVRADataAccess* pAccess) { m_pDataAccess = pAccess; }
    // The node at the far end of the link in search direction, where the
    // search goes on; null when it is not known (a dead end).
    MENode* GetRCNode() const { return m_pRCNode; }
    void SetRCNode(MENode* pNode) { m_pRCNode = pNode; }
    MELink* GetCurLink() const { return m_pCurLink; }
    // Also takes the link's route-link attribute; a null link leaves the
    // flag as it was.
    void SetCurLink(MELink* pLink);
    // The same with the link's route-link attribute known already.
    void SetCurLink(MELink* pLink, bool bRouteLink)
    {
        m_pCurLink = pLink;
        m_bRouteLink = bRouteLink;
    }
    // Link key and direction of travel: the node's identity in a search.
    RC_LINK_KEY GetCurLinkKey() const { return m_stCurLinkKey; }
    void SetCurLinkID(const RC_LINK_KEY& key) { m_stCurLinkKey = key; }
    // The level-13 links a coarser link stands for.
    void SetDownLinksOfLowestLevel(const std::vector<RC_LINK_KEY>& keys);
    const std::vector<RC_LINK_KEY>& GetDownLinksOfLowestLevel() const;
    // Complex turn rules to test when the search leaves this node.
    std::vector<RULEComplex>& GetRuleComplexVec();
    const std::vector<RULEComplex>& GetRuleComplexVec() const;
    bool IsRouteLink() const { return m_bRouteLink; }
    // The link's record in the search's road graph (or a record of the
    // link made for a search without one); null until the search sets it.
    const RCGraphLink* GetGraphLink() const { return m_pGraphLink; }
    // Also takes the record's number in the graph (kNoGraphNumber: none),
    // kept in the node so that finding its slot reads no record.
    void SetGraphLink(const RCGraphLink* pLink, std::uint32_t uiNumber)
    {
        m_pGraphLink = pLink;
        m_uiGraphNumber = uiNumber;
    }
    static constexpr std::uint32_t kNoGraphNumber = 0xFFFFFFFFu;
    std::uint32_t GetGraphNumber() const { return m_uiGraphNumber; }
    // The graph's junction where the search goes on from the node (the
    // node's junction node), when it was built as the node was made; else
    // null and the search finds it through the link's record.
    const RCGraphJunction* GetOnwardJunction() const { return m_pOnwardJunction; }
    void SetOnwardJunction(const RCGraphJunction* pJunction) { m_pOnwardJunction = pJunction; }
    // A seed of a two-way place link the other way, behind the place's own
    // seed: the drive turns on the link at the place.
    bool IsOppositeSeed() const { return m_bOppositeSeed; }
    void SetOppositeSeed(bool bOpposite) { m_bOppositeSeed = bOpposite; }

private:
    // Down links and complex rules, made when first set: most nodes have
    // neither, and a search writes one node per candidate.
    struct Extras
    {
        std::vector<RC_LINK_KEY> vecDownLinks;
        std::vector<RULEComplex> vecRuleComplex;
    };
    static const Extras& NoExtras();

    // The key and the flags first: they fill the base's last bytes.
    RC_LINK_KEY m_stCurLinkKey;
    bool m_bRouteLink = false;
    bool m_bOppositeSeed = false;
    std::uint32_t m_uiGraphNumber = kNoGraphNumber;
    RCZEVRADataAccess* m_pDataAccess = nullptr;
    MENode* m_pRCNode = nullptr;
    MELink* m_pCurLink = nullptr;
    std::unique_ptr<Extras> m_pExtras;
    const RCGraphLink* m_pGraphLink = nullptr;
    const RCGraphJunction* m_pOnwardJunction = nullptr;
};
