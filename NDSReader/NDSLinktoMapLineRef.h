#pragma once

#include <map>

#include "NDSReader/NDSKeys.h"

// One reference from a route link to a map line of the basic-map-display block.
struct MapLine
{
    int m_iTileId = 0;                   // tile whose BMD block holds the map line
    unsigned short m_usMapLineId = 0;    // roadMapLineId in that tile
    unsigned char m_ucForwardSegmentSeq = 0;
    int m_iMapLineLength = 0;            // as stored
};

// The map lines that draw one route link, by the reference's position in
// its collection.
class NDSLinktoMapLineRef
{
public:
    NDSLinktoMapLineRef() = default;
    explicit NDSLinktoMapLineRef(const LinkKey& key) : m_stKey(key) {}

    const LinkKey& GetKey() const { return m_stKey; }
    const std::map<unsigned short, MapLine>& GetMapLines() const { return m_mapMapLines; }
    std::map<unsigned short, MapLine>& GetMapLines() { return m_mapMapLines; }

private:
    LinkKey m_stKey;
    std::map<unsigned short, MapLine> m_mapMapLines;
};
