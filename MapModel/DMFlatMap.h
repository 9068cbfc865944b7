#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

// A sorted vector of (key, value) pairs read like a const std::map: ordered
// iteration, find, lower_bound, upper_bound, count. The per-tile stores of
// the map model use it: their keys arrive almost always in ascending order,
// so an insertion is an append, and a tile's entries lie in one block
// instead of one heap node each. Unlike std::map, an insertion or erasure
// moves the entries after it: iterators and references into the map do not
// survive a change of the map (the values, pointers in the model, do). The
// key type needs operator<. The entries lie in a std::vector, or in the
// Storage given (DMInlineVector for the small tables of the model's
// objects). No lock of its own.
template <class K, class V, class Storage = std::vector<std::pair<K, V>>>
class DMFlatMap
{
public:
    typedef K key_type;
    typedef V mapped_type;
    typedef std::pair<K, V> value_type;
    typedef std::size_t size_type;
    typedef typename Storage::const_iterator const_iterator;
    // Entries are read-only through the map: a changed key would break the order.
    typedef const_iterator iterator;
    typedef typename Storage::const_reverse_iterator const_reverse_iterator;
    typedef const_reverse_iterator reverse_iterator;

    DMFlatMap() = default;
    // The pairs in key order; the first pair under a key wins.
    DMFlatMap(std::initializer_list<value_type> pairs) { insert(pairs.begin(), pairs.end()); }

    const_iterator begin() const { return m_vecData.begin(); }
    const_iterator end() const { return m_vecData.end(); }
    const_iterator cbegin() const { return m_vecData.cbegin(); }
    const_iterator cend() const { return m_vecData.cend(); }
    const_reverse_iterator rbegin() const { return m_vecData.rbegin(); }
    const_reverse_iterator rend() const { return m_vecData.rend(); }
    size_type size() const { return m_vecData.size(); }
    bool empty() const { return m_vecData.empty(); }
    // The entry with the greatest key; the map must not be empty.
    const value_type& back() const { return m_vecData.back(); }

    // The first entry whose key is not below / is above the key.
    const_iterator lower_bound(const K& key) const
    {
        return std::lower_bound(m_vecData.begin(), m_vecData.end(), key,
                                [](const value_type& entry, const K& k) { return entry.first < k; });
    }
    const_iterator upper_bound(const K& key) const
    {
        return std::upper_bound(m_vecData.begin(), m_vecData.end(), key,
                                [](const K& k, const value_type& entry) { return k < entry.first; });
    }
    // The entry with that key, or end().
    const_iterator find(const K& key) const
    {
        // A store filled in key order asks for keys beyond its last one.
        if (m_vecData.empty() || m_vecData.back().first < key)
            return m_vecData.end();
        const_iterator it = lower_bound(key);
        return it != m_vecData.end() && !(key < it->first) ? it : m_vecData.end();
    }
    // lower_bound, searching onwards from position pos: a store whose keys
    // number its entries holds the key at or a little after its number.
    // The result does not depend on pos; a pos past the key costs a full search.
    const_iterator lower_bound_from(const K& key, size_type pos) const
    {
        const size_type n = m_vecData.size();
        if (pos > n || (pos > 0 && !(m_vecData[pos - 1].first < key)))
            return lower_bound(key);
        // Every entry before lo orders before the key; the one at hi (or the
        // end) does not.
        size_type lo = pos;
        size_type hi = pos;
        size_type step = 1;
        while (hi < n && m_vecData[hi].first < key)
        {
            lo = hi + 1;
            hi = pos + step;
            step *= 2;
        }
        if (hi > n)
            hi = n;
        return std::lower_bound(m_vecData.begin() + static_cast<std::ptrdiff_t>(lo),
                                m_vecData.begin() + static_cast<std::ptrdiff_t>(hi), key,
                                [](const value_type& entry, const K& k) { return entry.first < k; });
    }
    // The entry with that key, or end(), looking first at position pos: a
    // tile's stores whose keys number their entries from 0 hold entry i at
    // position i, and a hit there costs no search. Any other pos only costs
    // the look.
    const_iterator find_at(const K& key, size_type pos) const
    {
        if (pos < m_vecData.size())
        {
            const_iterator it = m_vecData.begin() + static_cast<std::ptrdiff_t>(pos);
            if (!(it->first < key) && !(key < it->first))
                return it;
        }
        return find(key);
    }
    // The value under the key; throws std::out_of_range without one.
    const V& at(const K& key) const
    {
        const_iterator it = find(key);
        if (it == m_vecData.end())
            throw std::out_of_range("DMFlatMap::at");
        return it->second;
    }
    size_type count(const K& key) const { return find(key) == m_vecData.end() ? 0 : 1; }

    // Inserts the pair unless the key is present, like std::map's
    // emplace_hint; the hint is ignored, a key above every other is appended
    // without a search. The entry under the key (the new one or the one held
    // before).
    const_iterator emplace_hint(const_iterator /*hint*/, const K& key, const V& value)
    {
        if (m_vecData.empty() || m_vecData.back().first < key)
        {
            m_vecData.emplace_back(key, value);
            return m_vecData.end() - 1;
        }
        const_iterator it = lower_bound(key);
        if (!(key < it->first))
            return it;
        return m_vecData.emplace(it, key, value);
    }
    // The same, with std::map's result: the entry and whether it is new.
    std::pair<const_iterator, bool> emplace(const K& key, const V& value)
    {
        const size_type before = m_vecData.size();
        const_iterator it = emplace_hint(end(), key, value);
        return std::make_pair(it, m_vecData.size() != before);
    }

    // Inserts every pair of the range whose key is not present yet (the
    // first pair under a key wins), like std::map's range insert. The range
    // is appended, sorted on its own when it is not in order already and
    // merged with the entries held before in one pass.
    template <class InputIt>
    void insert(InputIt first, InputIt last)
    {
        const size_type before = m_vecData.size();
        bool bSorted = true;
        for (; first != last; ++first)
        {
            if (m_vecData.size() > before && !(m_vecData.back().first < first->first))
                bSorted = false;
            m_vecData.emplace_back(first->first, first->second);
        }
        if (m_vecData.size() == before)
            return;
        const auto byKey = [](const value_type& a, const value_type& b) { return a.first < b.first; };
        const auto middle = m_vecData.begin() + static_cast<std::ptrdiff_t>(before);
        // Stable: the first pair of each key stays in front of the others.
        if (!bSorted)
            std::stable_sort(middle, m_vecData.end(), byKey);
        const bool bAppended = before == 0 || m_vecData[before - 1].first < middle->first;
        if (bAppended && bSorted)
            return;
        // The entries held before come first among equal keys.
        if (!bAppended)
            std::inplace_merge(m_vecData.begin(), middle, m_vecData.end(), byKey);
        m_vecData.erase(std::unique(m_vecData.begin(), m_vecData.end(),
                                    [](const value_type& a, const value_type& b) {
                                        return !(a.first < b.first) && !(b.first < a.first);
                                    }),
                        m_vecData.end());
    }

    // Erases the entry under the key; the number erased (0 or 1).
    size_type erase(const K& key)
    {
        const_iterator it = find(key);
        if (it == m_vecData.end())
            return 0;
        m_vecData.erase(it);
        return 1;
    }
    const_iterator erase(const_iterator it) { return m_vecData.erase(it); }
    void clear() { m_vecData.clear(); }
    void swap(DMFlatMap& other) { m_vecData.swap(other.m_vecData); }
    // Room for n entries without a reallocation.
    void reserve(size_type n) { m_vecData.reserve(n); }
    // Gives back the room beyond the entries.
    void shrink_to_fit() { m_vecData.shrink_to_fit(); }

    bool operator==(const DMFlatMap& other) const { return m_vecData == other.m_vecData; }
    bool operator!=(const DMFlatMap& other) const { return m_vecData != other.m_vecData; }

private:
    Storage m_vecData;
};

// The same entries as an ordered map (a scene's table against a tile's view).
template <class K, class V, class C, class A>
bool operator==(const std::map<K, V, C, A>& a, const DMFlatMap<K, V>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const std::pair<const K, V>& x, const std::pair<K, V>& y) {
               return !(x.first < y.first) && !(y.first < x.first) && x.second == y.second;
           });
}
template <class K, class V, class C, class A>
bool operator==(const DMFlatMap<K, V>& a, const std::map<K, V, C, A>& b)
{
    return b == a;
}
template <class K, class V, class C, class A>
bool operator!=(const std::map<K, V, C, A>& a, const DMFlatMap<K, V>& b)
{
    return !(a == b);
}
template <class K, class V, class C, class A>
bool operator!=(const DMFlatMap<K, V>& a, const std::map<K, V, C, A>& b)
{
    return !(b == a);
}
