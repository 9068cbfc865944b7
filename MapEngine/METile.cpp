#include "MapEngine/METile.h"

#include "Common/CMBits.h"
#include "NDSReader/NDSTileImpl.h"

namespace {
CMTile TileOf(const NDSTileImpl* pTileImpl)
{
    return pTileImpl == nullptr ? CMTile(0) : static_cast<const CMTile&>(*pTileImpl);
}
}  // namespace

METile::METile(NDSTileImpl* pTileImpl)
    : CMTile(TileOf(pTileImpl)), m_uiTransformedContents(0), m_uiTransformedApps(0), m_refTileImpl(pTileImpl)
{
}

METile::METile(int iTileId) : METile(new NDSTileImpl(iTileId)) {}

METile::~METile() = default;

bool METile::HasLoad() const
{
    const NDSTileImpl* pTileImpl = GetTileImpl();
    return pTileImpl != nullptr && pTileImpl->HasLoad();
}

bool METile::HasLoad(MAP_APPLICATION app) const
{
    const NDSTileImpl* pTileImpl = GetTileImpl();
    return pTileImpl != nullptr && pTileImpl->HasLoad(app);
}

bool METile::NdsEmpty() const
{
    return !HasLoad();
}

bool METile::HasTransform(MAP_APPLICATION app) const
{
    return GetFlag(m_uiTransformedApps, app);
}

bool METile::HasTransform(MAP_CONTENT content) const
{
    return GetBit<unsigned int>(m_uiTransformedContents, static_cast<unsigned char>(content));
}

bool METile::IsTransform(MAP_APPLICATION app, MAP_CONTENT content) const
{
    const unsigned char bit = static_cast<unsigned char>(content);
    if (GetBit<unsigned int>(m_uiTransformedContents, bit))
        return false;
    return GetBit<unsigned int>(GetMapContentFlags(app), bit);
}

// replaced by the road model
int METile::Transform(MAP_APPLICATION /*app*/)
{
    return 0;
}
