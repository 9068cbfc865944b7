/*
 * Supplies the tile copy and the load test that a tile's parsers share.
 */
#include "NDSReader/NDSBuildingBlock.h"

#include "Common/CMBits.h"
#include "NDSReader/NDSTileImpl.h"

namespace {
CMTile TileOf(const NDSTileImpl* pTile)
{
    return pTile == nullptr ? CMTile(0) : static_cast<const CMTile&>(*pTile);
}
}  // namespace

NDSBuildingBlock::NDSBuildingBlock(NDSTileImpl* pTile) : CMTile(TileOf(pTile)), m_pTile(pTile) {}

bool NDSBuildingBlock::IsLoad(const void* pRaw, MAP_APPLICATION app, unsigned int uiBit, bool bReleased) const
{
    // The range test precedes the narrowing cast; otherwise 256 would be taken for bit 0.
    return pRaw == nullptr && !bReleased && uiBit < 32 && GetBit<unsigned int>(GetMapContentFlags(app), static_cast<unsigned char>(uiBit));
}
