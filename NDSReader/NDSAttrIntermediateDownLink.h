#pragma once

#include <vector>

#include "NDSReader/NDSKeys.h"

// One intermediate down link: a link of a finer level that lies between the
// down links of a route link.
struct IntermediateDownLink
{
    IntermediateDownLink(int tile = 0, unsigned short linkId = 0, unsigned char positive = 0)
        : m_iTileId(tile), m_usLinkId(linkId), m_ucPositiveDirection(positive)
    {
    }

    bool operator==(const IntermediateDownLink& other) const
    {
        return m_iTileId == other.m_iTileId && m_usLinkId == other.m_usLinkId &&
               m_ucPositiveDirection == other.m_ucPositiveDirection;
    }

    int m_iTileId;
    unsigned short m_usLinkId;
    unsigned char m_ucPositiveDirection;
};

// The intermediate down links of one link, as their own record.
class NDSAttrIntermediateDownLink
{
public:
    NDSAttrIntermediateDownLink() = default;
    explicit NDSAttrIntermediateDownLink(const LinkKey& key) : m_stKey(key) {}

    const LinkKey& GetKey() const { return m_stKey; }
    // A copy of the list.
    std::vector<IntermediateDownLink> GetIntermediateDownLink() const { return m_vecLinks; }

    void SetKey(const LinkKey& key) { m_stKey = key; }
    void AddIntermediateDownLink(const IntermediateDownLink& link) { m_vecLinks.push_back(link); }

private:
    LinkKey m_stKey;
    std::vector<IntermediateDownLink> m_vecLinks;
};
