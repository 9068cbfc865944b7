#pragma once

#include <memory>
#include <utility>

#include "MapEngine/DMLevelStore.h"
#include "MapModel/DMOwnedStore.h"

// The tile cache structure of the data manager: level stores by NDS level,
// so a value is reached by (level, first key, second key). Owns its level
// stores (and through them the tile stores), never the values.
template <class K, class V>
class DMRegionStore
{
public:
    typedef DMLevelStore<K, V> LevelStore;

    DMRegionStore() = default;
    DMRegionStore(const DMRegionStore&) = delete;
    DMRegionStore& operator=(const DMRegionStore&) = delete;

    // Inserts (first, second, value) into the level store of level, creating
    // that store when missing; a present key keeps its value. 0.
    int Insert(signed char level, const K& first, const K& second, V* value)
    {
        LevelStore* pLevel = m_store.Find(level);
        if (pLevel == nullptr)
        {
            std::unique_ptr<LevelStore> pNew(new LevelStore());
            pNew->SetLevel(static_cast<unsigned char>(level));
            pLevel = m_store.Insert(level, std::move(pNew));
        }
        return pLevel->Insert(first, second, value);
    }

    // The level store, or null.
    LevelStore* Find(signed char level) const { return m_store.Find(level); }

    // The value, or null when any key is absent.
    V* Find(signed char level, const K& first, const K& second) const
    {
        LevelStore* pLevel = m_store.Find(level);
        return pLevel == nullptr ? nullptr : pLevel->Find(first, second);
    }

    // -1 when the level has no store; otherwise removes (first, second) from
    // it, deletes the level store once empty and returns 0.
    int Remove(signed char level, const K& first, const K& second)
    {
        LevelStore* pLevel = m_store.Find(level);
        if (pLevel == nullptr)
            return -1;
        pLevel->Remove(first, second);
        if (pLevel->Empty())
            m_store.Erase(level);
        return 0;
    }

    // Erases and deletes the level store; 0 whether or not it existed.
    int Remove(signed char level)
    {
        m_store.Erase(level);
        return 0;
    }

    // The level stores by level, for walking the whole structure.
    const std::map<signed char, LevelStore*>& GetData() const { return m_store.GetData(); }

private:
    DMOwnedStore<signed char, LevelStore> m_store;
};
