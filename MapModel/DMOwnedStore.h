#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <utility>

#include "MapModel/DMFlatMap.h"
#include "MapModel/DMStoreLookup.h"

// The keyed container that owns its records: an ordered map from K (by its
// operator<) to records of V, which it deletes on Erase, Free and
// destruction. A record comes in by one owning call, Insert, and the store
// decides there: the first record under a key stays, a later one is deleted
// at once. Readers get raw pointers (Find, GetData) that stay valid until the
// record is erased or freed. Nothing outside the store deletes a record. No
// lock of its own. The map type is std::map by default; a tile's stores use
// DMFlatMap (DMFlatOwnedStore).
template <class K, class V, class Map = std::map<K, V*>>
class DMOwnedStore : public DMStoreLookup<K, V, Map>
{
    typedef DMStoreLookup<K, V, Map> Lookup;
    using Lookup::m_mapData;

public:
    typedef Map DataMap;
    using Lookup::Find;

    DMOwnedStore() = default;
    ~DMOwnedStore() { Free(); }
    DMOwnedStore(const DMOwnedStore&) = delete;
    DMOwnedStore& operator=(const DMOwnedStore&) = delete;

    // Takes the record. Keeps it when the key is absent and returns it; when
    // the key holds a record already, or the record is null, the new one is
    // deleted here and the result is null.
    V* Insert(const K& key, std::unique_ptr<V> pValue)
    {
        if (!pValue)
            return nullptr;
        // Keys inserted in ascending order (as the readers insert) cost no search.
        typename DataMap::iterator it = m_mapData.emplace_hint(m_mapData.end(), key, pValue.get());
        if (it->second != pValue.get())
            return nullptr;
        return pValue.release();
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

    // Deletes the record under the key; -1 when the key is absent, else 0.
    int Erase(const K& key)
    {
        typename DataMap::iterator it = m_mapData.find(key);
        if (it == m_mapData.end())
            return -1;
        V* pValue = it->second;
        m_mapData.erase(it);
        delete pValue;
        return 0;
    }

    // Deletes every record and empties the store.
    void Free()
    {
        DataMap data;
        data.swap(m_mapData);
        for (typename DataMap::iterator it = data.begin(); it != data.end(); ++it)
            delete it->second;
    }

};

// The owning store over a sorted vector: for a tile's records, filled once
// in key order and then read (see DMFlatMap for what does not survive an
// insertion).
template <class K, class V>
using DMFlatOwnedStore = DMOwnedStore<K, V, DMFlatMap<K, V*>>;
