#include "MapEngine/METileStub.h"

#include "MapEngine/METile.h"

namespace {

template <class Map>
const Map& EmptyMap()
{
    static const Map s_empty;
    return s_empty;
}

}  // namespace

METileStub::METileStub(METile* pTile) : m_refTile(pTile), m_eApplication(MAP_APP_NONE), m_pMapScene(nullptr) {}

METileStub::METileStub(METileStub* pOther)
    : m_refTile(pOther != nullptr ? pOther->m_refTile : CMReferencedPointer<METile>(nullptr)),
      m_eApplication(MAP_APP_NONE),
      m_pMapScene(nullptr)
{
}

METileStub::~METileStub() = default;

NDSTileImpl* METileStub::GetNdsTile() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? nullptr : pTile->GetTileImpl();
}

int METileStub::GetKey() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? 0 : pTile->GetKey();
}

CMRect METileStub::GetBox() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? CMRect() : pTile->GetBox();
}

const std::map<GeoLineKey, MELink*>& METileStub::GetLinks() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? EmptyMap<std::map<GeoLineKey, MELink*>>() : pTile->GetLinks();
}

const std::map<ME_NODE_KEY, MENode*>& METileStub::GetNodes() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? EmptyMap<std::map<ME_NODE_KEY, MENode*>>() : pTile->GetNodes();
}

MELink* METileStub::FindLink(const GeoLineKey& key) const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? nullptr : pTile->FindLink(key);
}

MENode* METileStub::FindNode(const ME_NODE_KEY& key) const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr ? nullptr : pTile->FindNode(key);
}

bool METileStub::Empty() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr || pTile->Empty();
}

bool METileStub::NdsEmpty() const
{
    const METile* pTile = GetMeTile();
    return pTile == nullptr || pTile->NdsEmpty();
}
