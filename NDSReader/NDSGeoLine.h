#pragma once

#include "MapEngine/MEMapKey.h"

// One geo line of the routing-geometry block: the shape of a base link or
// one piece of a route link.
class NDSGeoLine
{
public:
    NDSGeoLine() = default;
    explicit NDSGeoLine(const GeoLineKey& key) : m_stKey(key) {}

    const GeoLineKey& GetKey() const { return m_stKey; }
    void SetKey(const GeoLineKey& key) { m_stKey = key; }

private:
    GeoLineKey m_stKey;
};
