/*
 * Forwards every request of a layer to the tile it belongs to, answering null or false itself when
 * there is no tile.
 */
#include "MapEngine/MEMapLayer.h"

#include "MapEngine/METile.h"

NDSTileImpl* MEMapLayer::GetTileImpl() const
{
    return m_pTile == nullptr ? nullptr : m_pTile->GetTileImpl();
}

bool MEMapLayer::IsTransform(MAP_APPLICATION app, MAP_CONTENT content) const
{
    return m_pTile != nullptr && m_pTile->IsTransform(app, content);
}

MELink* MEMapLayer::FindLink(const GeoLineKey& key) const
{
    return m_pTile == nullptr ? nullptr : m_pTile->FindLink(key);
}
