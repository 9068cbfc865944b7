#pragma once

#include "NDSReader/NDSKeys.h"

// One display attribute set of map lines of the basic-map-display block.
class NDSMaplineAttr
{
public:
    NDSMaplineAttr() = default;
    explicit NDSMaplineAttr(const RoadFixedAttrKey& key) : m_stKey(key) {}

    const RoadFixedAttrKey& GetKey() const { return m_stKey; }

private:
    RoadFixedAttrKey m_stKey;
};
