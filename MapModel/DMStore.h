#pragma once

#include <cstddef>
#include <map>
#include <utility>

#include "MapModel/DMFlatMap.h"
#include "MapModel/DMInlineVector.h"
#include "MapModel/DMStoreLookup.h"

// The keyed container of the map model: an ordered map from K (by its
// operator<) to pointers to V. It keeps the first value inserted under a key
// and does not own its values: destroying it, Clear and Remove leave them
// alive; only Free deletes them. The model uses it for views of records that
// another store owns (the tile's link and node views, the scene tables);
// records that a store owns live in a DMOwnedStore. The map type is
// std::map by default; a tile's stores use DMFlatMap (DMFlatStore). No lock
// of its own.
template <class K, class V, class Map = std::map<K, V*>>
class DMStore : public DMStoreLookup<K, V, Map>
{
    typedef DMStoreLookup<K, V, Map> Lookup;
    using Lookup::m_mapData;

public:
    typedef Map DataMap;
    using Lookup::GetData;

    DMStore() = default;
    ~DMStore() = default;

    // Inserts the pair when the key is absent; a present key keeps its value
    // and the new pointer is not kept (nor deleted). 0 in both cases.
    // Keys inserted in ascending order (as the readers insert) cost no search.
    int Insert(const K& key, V* value)
    {
        m_mapData.emplace_hint(m_mapData.end(), key, value);
        return 0;
    }

    // Erases the entry without deleting its value; -1 when the key is absent, else 0.
    int Remove(const K& key) { return m_mapData.erase(key) == 0 ? -1 : 0; }

    // Erases every entry without deleting the values.
    void Clear() { m_mapData.clear(); }

    // Deletes every non-null value, then erases every entry.
    void Free()
    {
        for (typename DataMap::iterator it = m_mapData.begin(); it != m_mapData.end(); ++it)
            delete it->second;
        m_mapData.clear();
    }

    // The underlying map, for iteration and range insertion.
    DataMap& GetData() { return m_mapData; }
};

// The store over a sorted vector: for a tile's views, filled once in key
// order and then read (see DMFlatMap for what does not survive an insertion).
template <class K, class V>
using DMFlatStore = DMStore<K, V, DMFlatMap<K, V*>>;

// The store over a flat map whose first N entries lie inside the store: for
// the small attribute tables of the model's objects, which most objects fill
// with one or two records.
template <class K, class V, std::size_t N = 1>
using DMInlineStore = DMStore<K, V, DMFlatMap<K, V*, DMInlineVector<std::pair<K, V*>, N>>>;
