#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "MapModel/DMAttribute.h"
#include "MapModel/DMOwnedStore.h"

// Lists of attribute records by key (for example the curvature profiles of
// each feature of a tile), owning the lists and the records in them. A record
// comes in by one owning call, Append; only Free and the destructor delete
// records. ClearLists drops the lists and keeps the records, for readers that
// were handed them (lane links keep their lane tile's profiles). No lock of
// its own.
template <class K>
class DMAttributeLists
{
public:
    typedef std::map<K, DMAttributeVector*> DataMap;

    DMAttributeLists() = default;
    DMAttributeLists(const DMAttributeLists&) = delete;
    DMAttributeLists& operator=(const DMAttributeLists&) = delete;

    // Takes the record and appends it to the list of the key, made on its
    // first record. The record; null, nothing kept, for a null record.
    template <class R>
    R* Append(const K& key, std::unique_ptr<R> pRecord)
    {
        if (!pRecord)
            return nullptr;
        DMAttributeVector* pList = m_stLists.Find(key);
        if (pList == nullptr)
            pList = m_stLists.Insert(key, std::unique_ptr<DMAttributeVector>(new DMAttributeVector()));
        R* pKept = pRecord.get();
        m_vecRecords.push_back(std::move(pRecord));
        pList->push_back(pKept);
        return pKept;
    }

    // The list of the key, or null.
    DMAttributeVector* Find(const K& key) const { return m_stLists.Find(key); }

    // The lists by key.
    const DataMap& GetData() const { return m_stLists.GetData(); }

    // Deletes the lists; the records stay until Free or destruction.
    void ClearLists() { m_stLists.Free(); }

    // Deletes the lists and every record appended.
    void Free()
    {
        m_stLists.Free();
        m_vecRecords.clear();
    }

private:
    DMOwnedStore<K, DMAttributeVector> m_stLists;
    std::vector<std::unique_ptr<DMAttribute>> m_vecRecords;
};
