#pragma once

#include <cstddef>

// What every store of the map model (DMStore, DMOwnedStore, DMPooledStore)
// reads from its map of K to pointers to V: the record under a key, and the
// map itself. The store fills and empties the map (m_mapData) by its own
// rules of ownership.
template <class K, class V, class Map>
class DMStoreLookup
{
public:
    typedef Map DataMap;

    // The record stored under the key, or null.
    V* Find(const K& key) const
    {
        typename DataMap::const_iterator it = m_mapData.find(key);
        return it == m_mapData.end() ? nullptr : it->second;
    }

    // Find, looking first at position pos (DMFlatMap::find_at; flat stores only).
    V* FindAt(const K& key, std::size_t pos) const
    {
        typename DataMap::const_iterator it = m_mapData.find_at(key, pos);
        return it == m_mapData.end() ? nullptr : it->second;
    }

    bool Empty() const { return m_mapData.empty(); }

    // The records by key, for reading and iteration (the store keeps them).
    const DataMap& GetData() const { return m_mapData; }

protected:
    DataMap m_mapData;
};
