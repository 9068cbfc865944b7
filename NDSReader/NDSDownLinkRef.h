#pragma once

#include <vector>

#include "NDSReader/NDSKeys.h"

// The down links of a route link of a coarser level: the links of the finer
// levels it stands for, in order. The record of the i-th element of a tile's
// down-link list is keyed (tile, i) and belongs to the tile's link i.
class NDSDownLinkRef
{
public:
    NDSDownLinkRef() = default;
    explicit NDSDownLinkRef(const LinkKey& key) : m_stKey(key) {}

    const LinkKey& GetKey() const { return m_stKey; }
    // The list itself; readers copy it.
    const std::vector<DownLink>& GetDownLinks() const { return m_vecDownLinks; }
    // For the readers that lengthen the list.
    std::vector<DownLink>& GetDownLinks() { return m_vecDownLinks; }

    void SetKey(const LinkKey& key) { m_stKey = key; }

private:
    LinkKey m_stKey;
    std::vector<DownLink> m_vecDownLinks;
};
