#pragma once

#include <vector>

#include "Common/CMSize.h"
#include "NDSReader/NDSKeys.h"

// One map line of the basic-map-display block: a line that draws a road.
// The map model reads the steps directly.
class NDSMapline
{
public:
    NDSMapline() = default;
    explicit NDSMapline(const LinkKey& key) : m_stKey(key) {}

    // (tile id, the line's position within its line-feature class list).
    const LinkKey& GetKey() const { return m_stKey; }
    // True until a route link of the tile is found to use the line; a new
    // line is external.
    void SetExternal(bool bExternal) { m_ucExternal = bExternal ? 1 : 0; }
    bool IsExternal() const { return m_ucExternal != 0; }
    // Position of the line's attribute set in the tile's line attribute
    // list; 0 for a line that carries no index.
    unsigned short GetMaplineAttrIndex() const { return m_usMaplineAttrIndex; }
    void SetMaplineAttrIndex(unsigned short index) { m_usMaplineAttrIndex = index; }

    // Steps in NDS units: the first point's offset from the tile centre,
    // then each point's offset from the one before.
    std::vector<CMSize> m_vecSteps;

private:
    LinkKey m_stKey;
    unsigned char m_ucExternal = 1;
    unsigned short m_usMaplineAttrIndex = 0;
};
