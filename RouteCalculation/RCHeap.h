#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The open table of a route search: a 1-based binary min-heap of node
// pointers ordered by the node's all estimate cost (GetAllEstimateCost, the
// smallest at the root). T is a pointer to a node type that also carries the
// heap slot it sits in (GetHeapIndex / SetHeapIndex, 0 = in no heap), so a
// decreased key is found without a scan.
//
// Order rules that callers rely on: a node never rises above a parent of
// equal key; on the way down the left child wins a tie between the two
// children, and a child whose key equals the moving node's stays where it is.
//
// Each slot keeps the node's key beside its pointer, so the heap's
// comparisons read no node; a key changes only through Insert and Revise.
//
// The table holds plain pointers. With auto-free on (the default) Free
// deletes the nodes it still holds; a search that owns its nodes elsewhere
// turns it off.
template <class T>
class RCHeap
{
public:
    // Room the table starts with and shrinks back to.
    static constexpr unsigned int INITIAL_CAPACITY = 2500;

    RCHeap() : m_vecItems(INITIAL_CAPACITY) {}
    ~RCHeap() { Free(); }
    RCHeap(const RCHeap&) = delete;
    RCHeap& operator=(const RCHeap&) = delete;

    // Adds a node. The vector always keeps one free slot beyond the last
    // node: when the new size reaches the capacity, the capacity doubles.
    void Insert(T item)
    {
        ++m_iSize;
        const unsigned int i = static_cast<unsigned int>(m_iSize);
        if (i == m_uiCapacity)
        {
            m_uiCapacity *= 2;
            m_vecItems.resize(m_uiCapacity);
        }
        SiftUp(Slot{item->GetAllEstimateCost(), item}, i);
    }

    // The node of the smallest key, left in the table; null on an empty
    // table.
    T PeekMin() const { return m_iSize > 0 ? m_vecItems[1].item : nullptr; }

    // Removes and returns the node of the smallest key; null on an empty
    // table.
    T GetMin()
    {
        if (m_iSize <= 0)
            return nullptr;
        T root = m_vecItems[1].item;
        const Slot last = m_vecItems[static_cast<std::size_t>(m_iSize)];
        m_vecItems[static_cast<std::size_t>(m_iSize)] = Slot();
        --m_iSize;
        root->SetHeapIndex(0);
        if (m_iSize > 0)
            SiftDown(last);
        return root;
    }

    // Restores the order after the node's key decreased (an increase is not
    // handled). Nothing when the node is not in this table.
    void Revise(T item)
    {
        unsigned int i = item->GetHeapIndex();
        if (i == 0 || i > static_cast<unsigned int>(m_iSize) || m_vecItems[i].item != item)
        {
            i = 0;
            for (unsigned int k = 1; k <= static_cast<unsigned int>(m_iSize); ++k)
            {
                if (m_vecItems[k].item == item)
                {
                    i = k;
                    break;
                }
            }
            if (i == 0)
                return;
        }
        SiftUp(Slot{item->GetAllEstimateCost(), item}, i);
    }

    int GetSize() const { return m_iSize; }
    // Number of slots of the vector (slot 0 unused).
    unsigned int GetCapacity() const { return m_uiCapacity; }
    void SetAutoFreeItem(bool bAutoFree) { m_bAutoFree = bAutoFree; }
    bool GetAutoFreeItem() const { return m_bAutoFree; }

    // Empties the table: deletes the nodes held when auto-free is on (else
    // only forgets them) and gives the vector back its initial capacity.
    void Free()
    {
        for (int k = 1; k <= m_iSize; ++k)
        {
            T item = m_vecItems[static_cast<std::size_t>(k)].item;
            if (item == nullptr)
                continue;
            if (m_bAutoFree)
                delete item;
            else
                item->SetHeapIndex(0);
        }
        if (m_uiCapacity > INITIAL_CAPACITY)
        {
            m_uiCapacity = INITIAL_CAPACITY;
            std::vector<Slot>(INITIAL_CAPACITY).swap(m_vecItems);
        }
        else
        {
            std::fill(m_vecItems.begin(), m_vecItems.end(), Slot());
        }
        m_iSize = 0;
    }

private:
    struct Slot
    {
        double key = 0.0;
        T item = nullptr;
    };

    // Moves the node up from slot i while its parent's key is strictly
    // greater, then stores it.
    void SiftUp(const Slot& slot, unsigned int i)
    {
        while (i != 1 && m_vecItems[i / 2].key > slot.key)
        {
            Place(m_vecItems[i / 2], i);
            i /= 2;
        }
        Place(slot, i);
    }

    // Moves the node down from the root: the smaller child (the left one on
    // a tie) rises while its key is below the node's.
    void SiftDown(const Slot& slot)
    {
        const unsigned int size = static_cast<unsigned int>(m_iSize);
        unsigned int hole = 1;
        unsigned int child = 2;
        while (child <= size)
        {
            if (child < size && m_vecItems[child].key > m_vecItems[child + 1].key)
                ++child;
            if (m_vecItems[child].key >= slot.key)
                break;
            Place(m_vecItems[child], hole);
            hole = child;
            child *= 2;
        }
        Place(slot, hole);
    }

    void Place(const Slot& slot, unsigned int i)
    {
        m_vecItems[i] = slot;
        slot.item->SetHeapIndex(i);
    }

    std::vector<Slot> m_vecItems;  // slot 0 unused
    int m_iSize = 0;
    unsigned int m_uiCapacity = INITIAL_CAPACITY;
    bool m_bAutoFree = true;
};
