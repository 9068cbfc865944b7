#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "MapModel/DMFlatMap.h"
#include "MapModel/DMStoreLookup.h"

// The keyed store that owns its records, for a tile's bulk records: the
// records the tile's parse or transform makes (Make) come out of blocks of
// default-constructed records, one allocation per block instead of one per
// record; a record handed in whole (Insert, Keep) is owned on its own. Keys
// and readers work as in DMOwnedStore over a DMFlatMap: the first record
// under a key stays, readers get raw pointers that stay valid until Free or
// destruction. No lock of its own.
template <class K, class V>
class DMPooledStore : public DMStoreLookup<K, V, DMFlatMap<K, V*>>
{
    typedef DMStoreLookup<K, V, DMFlatMap<K, V*>> Lookup;
    using Lookup::m_mapData;

public:
    typedef DMFlatMap<K, V*> DataMap;
    using Lookup::Find;

    DMPooledStore() = default;
    ~DMPooledStore() = default;
    DMPooledStore(const DMPooledStore&) = delete;
    DMPooledStore& operator=(const DMPooledStore&) = delete;

    // Room for n more records from Make and n more keys without another
    // allocation.
    void Reserve(std::size_t n)
    {
        m_mapData.reserve(m_mapData.size() + n);
        if (m_nBlockUsed + n > m_nBlockSize)
            NewBlock(n);
    }

    // A default-constructed record of the pool filed under the key; null,
    // and nothing made, when the key holds a record already.
    V* Make(const K& key)
    {
        if (!m_mapData.empty() && !(m_mapData.back().first < key) && m_mapData.find(key) != m_mapData.end())
            return nullptr;
        if (m_nBlockUsed == m_nBlockSize)
            NewBlock(std::max<std::size_t>(16, m_nBlockSize * 2));
        V* pValue = &m_vecBlocks.back()[m_nBlockUsed++];
        m_mapData.emplace_hint(m_mapData.end(), key, pValue);
        return pValue;
    }

    // Takes the record. Keeps it when the key is absent and returns it; when
    // the key holds a record already, or the record is null, the new one is
    // deleted here and the result is null.
    V* Insert(const K& key, std::unique_ptr<V> pValue)
    {
        if (!pValue)
            return nullptr;
        typename DataMap::const_iterator it = m_mapData.emplace_hint(m_mapData.end(), key, pValue.get());
        if (it->second != pValue.get())
            return nullptr;
        m_vecOwned.push_back(std::move(pValue));
        return m_vecOwned.back().get();
    }

    // Insert, answering with the record the store keeps under the key: the
    // new one, or the one held before (null for a null record).
    V* Keep(const K& key, std::unique_ptr<V> pValue)
    {
        if (!pValue)
            return nullptr;
        V* pKept = Insert(key, std::move(pValue));
        return pKept != nullptr ? pKept : Find(key);
    }

    // Deletes every record and empties the store.
    void Free()
    {
        m_mapData.clear();
        std::vector<std::unique_ptr<V>> owned;
        owned.swap(m_vecOwned);
        std::vector<std::unique_ptr<V[]>> blocks;
        blocks.swap(m_vecBlocks);
        m_nBlockSize = 0;
        m_nBlockUsed = 0;
    }

private:
    void NewBlock(std::size_t n)
    {
        m_vecBlocks.emplace_back(new V[n]);
        m_nBlockSize = n;
        m_nBlockUsed = 0;
    }

    std::vector<std::unique_ptr<V[]>> m_vecBlocks;
    std::size_t m_nBlockSize = 0;
    std::size_t m_nBlockUsed = 0;
    std::vector<std::unique_ptr<V>> m_vecOwned;
};
