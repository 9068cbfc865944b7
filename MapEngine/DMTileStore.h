#pragma once

#include "MapModel/DMStore.h"

// The innermost level of the tile cache: a key (set when the store is made)
// and a DMStore of K and V. Owns no value.
template <class K, class V>
class DMTileStore
{
public:
    DMTileStore() : m_key() {}

    void SetKey(const K& key) { m_key = key; }
    const K& GetKey() const { return m_key; }

    // Forwarders to the inner store (same results).
    int Insert(const K& key, V* value) { return m_store.Insert(key, value); }
    V* Find(const K& key) const { return m_store.Find(key); }
    int Remove(const K& key) { return m_store.Remove(key); }

    // True when the inner store holds nothing.
    bool Empty() const { return m_store.GetData().empty(); }

    // The values by second key.
    const std::map<K, V*>& GetData() const { return m_store.GetData(); }

private:
    K m_key;
    DMStore<K, V> m_store;
};
