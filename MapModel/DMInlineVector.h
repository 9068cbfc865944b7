#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

// A vector that holds its first N elements inside itself and only moves them
// to the heap when more come: for the small per-object tables of the map
// model (a link's attribute records, one or two on most roads), which would
// otherwise cost a heap block per object. It has the part of std::vector's
// interface that DMFlatMap uses; iterators are pointers and, as with
// std::vector, do not survive a change of size. Elements must be trivially
// destructible (pairs of keys and pointers). No lock of its own.
template <class T, std::size_t N>
class DMInlineVector
{
    static_assert(N > 0, "DMInlineVector needs room for one element at least");
    static_assert(std::is_trivially_destructible<T>::value, "DMInlineVector holds trivially destructible elements");

public:
    typedef T value_type;
    typedef std::size_t size_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef std::reverse_iterator<iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;

    DMInlineVector() = default;
    DMInlineVector(const DMInlineVector& other) { Append(other.begin(), other.end()); }
    DMInlineVector& operator=(const DMInlineVector& other)
    {
        if (this != &other)
        {
            clear();
            Append(other.begin(), other.end());
        }
        return *this;
    }
    ~DMInlineVector() { Release(); }

    iterator begin() { return Data(); }
    iterator end() { return Data() + m_uiSize; }
    const_iterator begin() const { return Data(); }
    const_iterator end() const { return Data() + m_uiSize; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    size_type size() const { return m_uiSize; }
    size_type capacity() const { return m_uiCapacity; }
    bool empty() const { return m_uiSize == 0; }
    T& operator[](size_type i) { return Data()[i]; }
    const T& operator[](size_type i) const { return Data()[i]; }
    T& back() { return Data()[m_uiSize - 1]; }
    const T& back() const { return Data()[m_uiSize - 1]; }

    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        T* pNew = nullptr;
        if (m_uiSize == m_uiCapacity)
        {
            // The arguments may name an element: made before the move.
            T value(std::forward<Args>(args)...);
            Grow(m_uiSize + 1);
            pNew = ::new (static_cast<void*>(Data() + m_uiSize)) T(std::move(value));
        }
        else
        {
            pNew = ::new (static_cast<void*>(Data() + m_uiSize)) T(std::forward<Args>(args)...);
        }
        ++m_uiSize;
        return *pNew;
    }
    void push_back(const T& value) { emplace_back(value); }

    // Inserts before pos; the iterator of the new element.
    template <class... Args>
    iterator emplace(const_iterator pos, Args&&... args)
    {
        const size_type at = static_cast<size_type>(pos - begin());
        T value(std::forward<Args>(args)...);
        if (m_uiSize == m_uiCapacity)
            Grow(m_uiSize + 1);
        T* pData = Data();
        if (at == m_uiSize)
        {
            ::new (static_cast<void*>(pData + m_uiSize)) T(std::move(value));
        }
        else
        {
            ::new (static_cast<void*>(pData + m_uiSize)) T(std::move(pData[m_uiSize - 1]));
            std::move_backward(pData + at, pData + m_uiSize - 1, pData + m_uiSize);
            pData[at] = std::move(value);
        }
        ++m_uiSize;
        return pData + at;
    }

    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        T* pData = Data();
        T* pFirst = pData + (first - pData);
        T* pLast = pData + (last - pData);
        std::move(pLast, pData + m_uiSize, pFirst);
        m_uiSize -= static_cast<std::uint32_t>(pLast - pFirst);
        return pFirst;
    }

    void clear() { m_uiSize = 0; }
    void reserve(size_type n)
    {
        if (n > m_uiCapacity)
            Reallocate(n);
    }
    // Back inside when the elements fit there, else a heap block of their size.
    void shrink_to_fit()
    {
        if (m_pHeap != nullptr && m_uiSize < m_uiCapacity)
            Reallocate(m_uiSize);
    }
    void swap(DMInlineVector& other)
    {
        DMInlineVector tmp;
        tmp.Take(*this);
        Take(other);
        other.Take(tmp);
    }

    bool operator==(const DMInlineVector& other) const
    {
        return m_uiSize == other.m_uiSize && std::equal(begin(), end(), other.begin());
    }
    bool operator!=(const DMInlineVector& other) const { return !(*this == other); }

private:
    T* Inline() { return reinterpret_cast<T*>(m_inline); }
    const T* Inline() const { return reinterpret_cast<const T*>(m_inline); }
    T* Data() { return m_pHeap != nullptr ? m_pHeap : Inline(); }
    const T* Data() const { return m_pHeap != nullptr ? m_pHeap : Inline(); }

    template <class It>
    void Append(It first, It last)
    {
        reserve(m_uiSize + static_cast<size_type>(std::distance(first, last)));
        for (; first != last; ++first)
            emplace_back(*first);
    }

    void Grow(size_type n)
    {
        if (n > UINT32_MAX)
            throw std::length_error("DMInlineVector");
        Reallocate(std::max<size_type>(n, std::min<size_type>(UINT32_MAX, 2 * static_cast<size_type>(m_uiCapacity))));
    }

    // Moves the elements into room for n (inside when n fits there).
    void Reallocate(size_type n)
    {
        if (n > UINT32_MAX)
            throw std::length_error("DMInlineVector");
        T* pOld = Data();
        T* pNew = n <= N ? Inline() : static_cast<T*>(::operator new(n * sizeof(T)));
        if (pNew != pOld)
        {
            for (size_type i = 0; i < m_uiSize; ++i)
                ::new (static_cast<void*>(pNew + i)) T(std::move(pOld[i]));
        }
        if (m_pHeap != nullptr && pNew != m_pHeap)
            ::operator delete(m_pHeap);
        m_pHeap = n <= N ? nullptr : pNew;
        m_uiCapacity = static_cast<std::uint32_t>(n <= N ? N : n);
    }

    // Takes the other's elements; the other is left empty. This one must be empty.
    void Take(DMInlineVector& other)
    {
        Release();
        if (other.m_pHeap != nullptr)
        {
            m_pHeap = other.m_pHeap;
            m_uiCapacity = other.m_uiCapacity;
            other.m_pHeap = nullptr;
            other.m_uiCapacity = N;
        }
        else
        {
            for (size_type i = 0; i < other.m_uiSize; ++i)
                ::new (static_cast<void*>(Inline() + i)) T(std::move(other.Inline()[i]));
        }
        m_uiSize = other.m_uiSize;
        other.m_uiSize = 0;
    }

    void Release()
    {
        if (m_pHeap != nullptr)
            ::operator delete(m_pHeap);
        m_pHeap = nullptr;
        m_uiSize = 0;
        m_uiCapacity = N;
    }

    T* m_pHeap = nullptr;
    std::uint32_t m_uiSize = 0;
    std::uint32_t m_uiCapacity = N;
    alignas(T) unsigned char m_inline[N * sizeof(T)];
};
