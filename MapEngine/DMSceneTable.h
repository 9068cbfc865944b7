#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "MapModel/MEMapKey.h"

// The tile a key names (the tile id it orders by first); false for a key
// that names none (a lane connector id).
inline bool KeyTileOf(const GeoLineKey& key, int& iTile)
{
    iTile = key.m_iTileId;
    return true;
}
inline bool KeyTileOf(const ME_NODE_KEY& key, int& iTile)
{
    iTile = key.m_iTileId;
    return true;
}
inline bool KeyTileOf(const ME_LANE_SECTION_KEY& key, int& iTile)
{
    return KeyTileOf(key.m_stLinkKey, iTile);
}
inline bool KeyTileOf(const ME_LANE_LINK_KEY& key, int& iTile)
{
    return KeyTileOf(key.m_stSectionKey, iTile);
}
inline bool KeyTileOf(const ME_GRID_LINK_KEY& key, int& iTile)
{
    return KeyTileOf(key.m_stLaneLinkKey, iTile);
}
inline bool KeyTileOf(unsigned int /*connector*/, int& /*iTile*/)
{
    return false;
}

// One table of a map scene: the objects of the scene's window tiles under
// their keys, read like a const std::map (ordered iteration, find,
// lower_bound, upper_bound, count, size). A key that several window tiles
// hold shows the object of the smallest tile id, as a rebuild that enters
// the tiles in tile-id order and keeps the first object under a key would.
//
// It is kept tile by tile, so that a move pays for the tiles that enter and
// leave, not for each of their entries in one big tree. A tile's entries
// under keys naming that tile (nearly all of them: keys order by their tile
// id first, so they make one run of the table) are copied into one sorted
// block per tile; the blocks in tile-id order are the table. The few
// entries a tile holds under another tile's key (geo-line pieces of a route
// link that starts elsewhere, virtual nodes on a border, and every lane
// node, whose connector id names no tile) sit in a small ordered map with
// each of their holders, merged into the blocks when read. The copies make
// the table independent of later changes to the tiles' own stores (another
// application's transform adds to a shared tile).
//
// Iterators and references are valid until the next Enter, Erase or Clear.
// The std::map form (the conversion) is built on first use after a change
// and kept until the next; it is for callers that need a real std::map. No
// lock of its own, but for building that form.
template <class K, class V>
class DMSceneTable
{
    typedef std::pair<K, V*> Entry;
    // The entries of one tile under its own keys, in key order.
    typedef std::vector<Entry> Block;
    struct Tabled
    {
        Block own;
        // The keys of the tile's entries that name other tiles (or none).
        std::vector<K> foreign;
    };
    typedef std::map<int, Tabled> TileMap;
    // An entry held under another tile's key: the object shown (of the
    // smallest holder), its holder, the other holders, and whether the
    // block of the tile the key names holds the key too.
    struct Foreign
    {
        Entry shown;
        int iShownTile;
        std::vector<std::pair<int, V*>> others;
        bool bOwned;
    };
    typedef std::map<K, Foreign> ForeignMap;

public:
    typedef K key_type;
    typedef V* mapped_type;
    typedef Entry value_type;
    typedef std::size_t size_type;
    typedef std::map<K, V*> StdMap;

    class const_iterator
    {
    public:
        typedef std::forward_iterator_tag iterator_category;
        typedef Entry value_type;
        typedef std::ptrdiff_t difference_type;
        typedef const Entry* pointer;
        typedef const Entry& reference;

        const_iterator() = default;
        reference operator*() const { return *m_pCur; }
        pointer operator->() const { return m_pCur; }
        const_iterator& operator++()
        {
            if (m_bRun)
                ++m_pos;
            if (m_bForeign)
                ++m_foreign;
            Settle();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& other) const
        {
            return m_tile == other.m_tile && m_pos == other.m_pos && m_foreign == other.m_foreign;
        }
        bool operator!=(const const_iterator& other) const { return !(*this == other); }

    private:
        friend class DMSceneTable;
        const_iterator(const DMSceneTable* pTable, typename TileMap::const_iterator tile, std::size_t pos,
                       typename ForeignMap::const_iterator foreign)
            : m_pTable(pTable), m_tile(tile), m_pos(pos), m_foreign(foreign)
        {
            Settle();
        }
        // Onto the next entry of a block (past the empty ones), then the
        // smaller key of the block and the foreign map; the same key in
        // both shows the object of the smaller holder and steps both.
        void Settle()
        {
            while (m_tile != m_pTable->m_mapTiles.end() && m_pos >= m_tile->second.own.size())
            {
                ++m_tile;
                m_pos = 0;
            }
            const bool bRun = m_tile != m_pTable->m_mapTiles.end();
            const bool bForeign = m_foreign != m_pTable->m_mapForeign.end();
            m_bRun = bRun && (!bForeign || !(m_foreign->first < m_tile->second.own[m_pos].first));
            m_bForeign = bForeign && (!bRun || !(m_tile->second.own[m_pos].first < m_foreign->first));
            if (m_bRun && m_bForeign)
                m_pCur = m_tile->first < m_foreign->second.iShownTile ? &m_tile->second.own[m_pos]
                                                                       : &m_foreign->second.shown;
            else if (m_bRun)
                m_pCur = &m_tile->second.own[m_pos];
            else if (m_bForeign)
                m_pCur = &m_foreign->second.shown;
            else
                m_pCur = nullptr;
        }

        const DMSceneTable* m_pTable = nullptr;
        typename TileMap::const_iterator m_tile;
        std::size_t m_pos = 0;
        typename ForeignMap::const_iterator m_foreign;
        const Entry* m_pCur = nullptr;
        bool m_bRun = false;
        bool m_bForeign = false;
    };
    typedef const_iterator iterator;

    DMSceneTable() = default;
    DMSceneTable(const DMSceneTable&) = delete;
    DMSceneTable& operator=(const DMSceneTable&) = delete;

    const_iterator begin() const { return const_iterator(this, m_mapTiles.begin(), 0, m_mapForeign.begin()); }
    const_iterator end() const { return const_iterator(this, m_mapTiles.end(), 0, m_mapForeign.end()); }
    size_type size() const { return m_nOwn + m_nForeignOnly; }
    bool empty() const { return size() == 0; }

    // The first entry whose key is not below the key.
    const_iterator lower_bound(const K& key) const
    {
        typename TileMap::const_iterator tile = m_mapTiles.end();
        std::size_t pos = 0;
        int iTile = 0;
        if (KeyTileOf(key, iTile))
        {
            tile = m_mapTiles.lower_bound(iTile);
            if (tile != m_mapTiles.end() && tile->first == iTile)
                pos = LowerBound(tile->second.own, key) - tile->second.own.begin();
        }
        return const_iterator(this, tile, pos, m_mapForeign.lower_bound(key));
    }
    // The first entry whose key is above the key.
    const_iterator upper_bound(const K& key) const
    {
        const_iterator it = lower_bound(key);
        return it != end() && !(key < it->first) ? ++it : it;
    }
    // The entry under the key, or end().
    const_iterator find(const K& key) const
    {
        const_iterator it = lower_bound(key);
        return it != end() && !(key < it->first) ? it : end();
    }
    size_type count(const K& key) const { return find(key) != end() ? 1 : 0; }
    // The object under the key; std::out_of_range when there is none.
    V* at(const K& key) const
    {
        const const_iterator it = find(key);
        if (it == end())
            throw std::out_of_range("DMSceneTable::at: no entry under the key");
        return it->second;
    }

    // The object under the key, or null.
    V* Find(const K& key) const
    {
        const Entry* pOwn = FindOwn(key);
        if (!m_mapForeign.empty())
        {
            const typename ForeignMap::const_iterator it = m_mapForeign.find(key);
            if (it != m_mapForeign.end())
            {
                int iTile = 0;
                KeyTileOf(key, iTile);
                return pOwn != nullptr && iTile < it->second.iShownTile ? pOwn->second : it->second.shown.second;
            }
        }
        return pOwn != nullptr ? pOwn->second : nullptr;
    }

    // The table as a std::map, built on first use after a change; valid
    // until the next change.
    operator const StdMap&() const
    {
        std::lock_guard<std::mutex> guard(m_mtxStd);
        if (!m_bStdValid)
        {
            m_mapStd.clear();
            for (const Entry& entry : *this)
                m_mapStd.emplace_hint(m_mapStd.end(), entry.first, entry.second);
            m_bStdValid = true;
        }
        return m_mapStd;
    }

    // Equal to a map (std::map, DMFlatMap, another table) of the same
    // keys with the same objects, in the same order.
    template <class Map, class = decltype(std::declval<const Map&>().begin()->second)>
    friend bool operator==(const DMSceneTable& table, const Map& map)
    {
        return SameEntries(table, map);
    }
    template <class Map, class = decltype(std::declval<const Map&>().begin()->second)>
    friend bool operator==(const Map& map, const DMSceneTable& table)
    {
        return SameEntries(table, map);
    }
    friend bool operator==(const DMSceneTable& a, const DMSceneTable& b) { return SameEntries(a, b); }
    friend bool operator!=(const DMSceneTable& a, const DMSceneTable& b) { return !SameEntries(a, b); }
    template <class Map>
    friend bool operator!=(const DMSceneTable& table, const Map& map)
    {
        return !(table == map);
    }
    template <class Map, class = decltype(std::declval<const Map&>().begin()->second)>
    friend bool operator!=(const Map& map, const DMSceneTable& table)
    {
        return !(table == map);
    }

    // Enters the entries of the tile's map (null: none) under the tile id.
    // A tile is entered once until it is erased.
    template <class Map>
    void Enter(int iTile, const Map* pMap)
    {
        Invalidate();
        Tabled& tabled = m_mapTiles[iTile];
        if (pMap == nullptr || pMap->empty())
            return;
        // The keys naming the tile make one run of the map (keys order by
        // their tile first); the entries before and after it name others.
        const auto first = pMap->begin();
        const auto last = pMap->end();
        auto lo = last;
        auto hi = last;
        int iKeyTile = 0;
        if (KeyTileOf(first->first, iKeyTile))
        {
            lo = std::partition_point(first, last, [iTile](const typename Map::value_type& entry) {
                int iOf = 0;
                KeyTileOf(entry.first, iOf);
                return iOf < iTile;
            });
            hi = std::partition_point(lo, last, [iTile](const typename Map::value_type& entry) {
                int iOf = 0;
                KeyTileOf(entry.first, iOf);
                return iOf == iTile;
            });
        }
        tabled.own.assign(lo, hi);
        m_nOwn += tabled.own.size();
        // The foreign keys come in key order: each is looked for onwards
        // from the place of the one before.
        Cursor cursor(m_mapForeign);
        OwnCursor own;
        for (auto it = first; it != lo; ++it)
            AddForeign(cursor, own, tabled, iTile, it->first, it->second);
        for (auto it = hi; it != last; ++it)
            AddForeign(cursor, own, tabled, iTile, it->first, it->second);
        // Keys held in the foreign map that this block holds now no
        // longer count apart.
        ForEachForeignIn(tabled.own, [this](Foreign& foreign) {
            foreign.bOwned = true;
            --m_nForeignOnly;
        });
    }

    // Erases the entries the tile brought in; a key another tile holds as
    // well passes to the holder of the smallest tile id left.
    void Erase(int iTile)
    {
        const typename TileMap::iterator it = m_mapTiles.find(iTile);
        if (it == m_mapTiles.end())
            return;
        Invalidate();
        Tabled& tabled = it->second;
        ForEachForeignIn(tabled.own, [this](Foreign& foreign) {
            foreign.bOwned = false;
            ++m_nForeignOnly;
        });
        m_nOwn -= tabled.own.size();
        // The tile's block goes first: a foreign key of the tile is never
        // one of its own, so the counts below look at the other blocks only.
        std::vector<K> foreign;
        foreign.swap(tabled.foreign);
        m_mapTiles.erase(it);
        Cursor cursor(m_mapForeign);
        for (const K& key : foreign)
            RemoveForeign(cursor, iTile, key);
    }

    // Empties the table.
    void Clear()
    {
        Invalidate();
        m_mapTiles.clear();
        m_mapForeign.clear();
        m_vecSpare.clear();
        m_nOwn = 0;
        m_nForeignOnly = 0;
    }

private:
    template <class Map>
    static bool SameEntries(const DMSceneTable& table, const Map& map)
    {
        if (table.size() != map.size())
            return false;
        auto other = map.begin();
        for (const Entry& entry : table)
        {
            if (!(entry.first == other->first) || entry.second != other->second)
                return false;
            ++other;
        }
        return true;
    }

    static typename Block::const_iterator LowerBound(const Block& block, const K& key)
    {
        return std::lower_bound(block.begin(), block.end(), key,
                                [](const Entry& entry, const K& k) { return entry.first < k; });
    }

    // The entry of the key in the block of the tile it names, or null.
    const Entry* FindOwn(const K& key) const
    {
        int iTile = 0;
        if (!KeyTileOf(key, iTile))
            return nullptr;
        const typename TileMap::const_iterator tile = m_mapTiles.find(iTile);
        if (tile == m_mapTiles.end())
            return nullptr;
        const Block& own = tile->second.own;
        const typename Block::const_iterator it = LowerBound(own, key);
        return it != own.end() && !(key < it->first) ? &*it : nullptr;
    }

    // Whether the block holds the key, searched onwards from pos (the
    // place of the key looked for before, for keys that come in ascending
    // order; from the start when the key lies before it); pos becomes the
    // key's place.
    static bool HoldsFrom(const Block& block, std::size_t& pos, const K& key)
    {
        const std::size_t n = block.size();
        std::size_t lo = pos < n ? pos : n;
        if (lo > 0 && !(block[lo - 1].first < key))
            lo = 0;
        // Every entry before lo orders before the key; the one at hi (or
        // the end) does not.
        std::size_t hi = lo;
        std::size_t step = 1;
        while (hi < n && block[hi].first < key)
        {
            lo = hi + 1;
            hi += step;
            step *= 2;
        }
        if (hi > n)
            hi = n;
        const typename Block::const_iterator it =
            std::lower_bound(block.begin() + lo, block.begin() + hi, key,
                             [](const Entry& entry, const K& k) { return entry.first < k; });
        pos = static_cast<std::size_t>(it - block.begin());
        return it != block.end() && !(key < it->first);
    }

    // The blocks looked into for keys that come in ascending order: the
    // block of the last key's tile and the place found in it.
    struct OwnCursor
    {
        bool bSet = false;
        int iTile = 0;
        const Block* pBlock = nullptr;
        std::size_t pos = 0;
    };
    // Whether the block of the tile the key names holds the key.
    bool OwnHolds(OwnCursor& cursor, const K& key) const
    {
        int iTile = 0;
        if (!KeyTileOf(key, iTile))
            return false;
        if (!cursor.bSet || cursor.iTile != iTile)
        {
            const typename TileMap::const_iterator tile = m_mapTiles.find(iTile);
            cursor.bSet = true;
            cursor.iTile = iTile;
            cursor.pBlock = tile == m_mapTiles.end() ? nullptr : &tile->second.own;
            cursor.pos = 0;
        }
        return cursor.pBlock != nullptr && HoldsFrom(*cursor.pBlock, cursor.pos, key);
    }

    // f(foreign entry) for every key of the foreign map that the block
    // holds.
    template <class F>
    void ForEachForeignIn(const Block& block, F f)
    {
        if (block.empty() || m_mapForeign.empty())
            return;
        std::size_t pos = 0;
        for (auto it = m_mapForeign.lower_bound(block.front().first);
             it != m_mapForeign.end() && !(block.back().first < it->first); ++it)
        {
            if (HoldsFrom(block, pos, it->first))
                f(it->second);
        }
    }

    // A place in the foreign map for keys that come in ascending order:
    // each is looked for a few steps onwards from the last one, else from
    // the top.
    struct Cursor
    {
        explicit Cursor(ForeignMap& map) : m_map(map), m_it(map.end()) {}
        // The first entry whose key is not below the key.
        typename ForeignMap::iterator Seek(const K& key)
        {
            if (m_bPlaced)
            {
                for (int i = 0; i < 8; ++i, ++m_it)
                {
                    if (m_it == m_map.end() || !(m_it->first < key))
                        return m_it;
                }
            }
            m_bPlaced = true;
            m_it = m_map.lower_bound(key);
            return m_it;
        }
        ForeignMap& m_map;
        typename ForeignMap::iterator m_it;
        bool m_bPlaced = false;
    };

    void AddForeign(Cursor& cursor, OwnCursor& own, Tabled& tabled, int iTile, const K& key, V* pObject)
    {
        tabled.foreign.push_back(key);
        const typename ForeignMap::iterator it = cursor.Seek(key);
        if (it == m_mapForeign.end() || key < it->first)
        {
            // A new key: an erased entry's node is reused when there is one.
            if (!m_vecSpare.empty())
            {
                typename ForeignMap::node_type node = std::move(m_vecSpare.back());
                m_vecSpare.pop_back();
                node.key() = key;
                Foreign& foreign = node.mapped();
                foreign.shown = Entry(key, pObject);
                foreign.iShownTile = iTile;
                foreign.others.clear();
                cursor.m_it = m_mapForeign.insert(it, std::move(node));
            }
            else
            {
                cursor.m_it = m_mapForeign.emplace_hint(it, key, Foreign{Entry(key, pObject), iTile, {}, false});
            }
            Foreign& added = cursor.m_it->second;
            added.bOwned = OwnHolds(own, key);
            if (!added.bOwned)
                ++m_nForeignOnly;
            return;
        }
        Foreign& foreign = it->second;
        if (iTile < foreign.iShownTile)
        {
            foreign.others.emplace_back(foreign.iShownTile, foreign.shown.second);
            foreign.shown.second = pObject;
            foreign.iShownTile = iTile;
        }
        else
        {
            foreign.others.emplace_back(iTile, pObject);
        }
    }

    void RemoveForeign(Cursor& cursor, int iTile, const K& key)
    {
        const typename ForeignMap::iterator it = cursor.Seek(key);
        if (it == m_mapForeign.end() || key < it->first)
            return;
        Foreign& foreign = it->second;
        if (foreign.iShownTile != iTile)
        {
            for (auto other = foreign.others.begin(); other != foreign.others.end(); ++other)
            {
                if (other->first == iTile)
                {
                    foreign.others.erase(other);
                    break;
                }
            }
            return;
        }
        if (foreign.others.empty())
        {
            if (!foreign.bOwned)
                --m_nForeignOnly;
            cursor.m_it = std::next(it);
            m_vecSpare.push_back(m_mapForeign.extract(it));
            return;
        }
        auto next = std::min_element(foreign.others.begin(), foreign.others.end());
        foreign.iShownTile = next->first;
        foreign.shown.second = next->second;
        foreign.others.erase(next);
    }

    void Invalidate()
    {
        std::lock_guard<std::mutex> guard(m_mtxStd);
        m_bStdValid = false;
    }

    TileMap m_mapTiles;
    ForeignMap m_mapForeign;
    // Nodes of erased foreign entries, for the next ones to come in.
    std::vector<typename ForeignMap::node_type> m_vecSpare;
    // Entries in the blocks; keys of the foreign map that no block holds.
    size_type m_nOwn = 0;
    size_type m_nForeignOnly = 0;

    mutable std::mutex m_mtxStd;
    mutable bool m_bStdValid = false;
    mutable StdMap m_mapStd;
};
