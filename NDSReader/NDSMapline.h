#pragma once

#include "NDSReader/NDSKeys.h"

// One map line of the basic-map-display block.
class NDSMapline
{
public:
    NDSMapline() = default;
    explicit NDSMapline(const LinkKey& key) : m_stKey(key) {}

    const LinkKey& GetKey() const { return m_stKey; }

private:
    LinkKey m_stKey;
};
