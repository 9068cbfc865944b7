#pragma once

#include <memory>
#include <utility>

#include "MapEngine/DMTileStore.h"
#include "MapModel/DMOwnedStore.h"

// The tile stores of one NDS level, keyed by their first key. Owns its tile
// stores (deletes them when they empty and on destruction), never the values.
template <class K, class V>
class DMLevelStore
{
public:
    typedef DMTileStore<K, V> TileStore;

    DMLevelStore() = default;
    DMLevelStore(const DMLevelStore&) = delete;
    DMLevelStore& operator=(const DMLevelStore&) = delete;

    void SetLevel(unsigned char level) { m_ucLevel = level; }
    unsigned char GetLevel() const { return m_ucLevel; }

    // Inserts (second, value) into the tile store of first, creating that
    // store when missing; a present second key keeps its value. 0.
    int Insert(const K& first, const K& second, V* value)
    {
        TileStore* pTile = m_store.Find(first);
        if (pTile == nullptr)
        {
            std::unique_ptr<TileStore> pNew(new TileStore());
            pNew->SetKey(first);
            pTile = m_store.Insert(first, std::move(pNew));
        }
        return pTile->Insert(second, value);
    }

    // The tile store of first, or null.
    TileStore* Find(const K& first) const { return m_store.Find(first); }

    // The value under (first, second), or null when either key is absent.
    V* Find(const K& first, const K& second) const
    {
        TileStore* pTile = m_store.Find(first);
        return pTile == nullptr ? nullptr : pTile->Find(second);
    }

    // -1 when first has no tile store; otherwise removes second from it (0
    // also when second was absent) and deletes the tile store once empty.
    int Remove(const K& first, const K& second)
    {
        TileStore* pTile = m_store.Find(first);
        if (pTile == nullptr)
            return -1;
        pTile->Remove(second);
        if (pTile->Empty())
            m_store.Erase(first);
        return 0;
    }

    // Erases and deletes the tile store of first; 0 whether or not it existed.
    int Remove(const K& first)
    {
        m_store.Erase(first);
        return 0;
    }

    // True when no tile store is left.
    bool Empty() const { return m_store.Empty(); }

    // The tile stores by first key, for walking the whole structure.
    const std::map<K, TileStore*>& GetData() const { return m_store.GetData(); }

private:
    unsigned char m_ucLevel = 13;
    DMOwnedStore<K, TileStore> m_store;
};
