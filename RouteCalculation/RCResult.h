#pragma once

#include <vector>

#include "MapModel/MEMapKey.h"

// The records of a planned route (or most probable path) as route
// calculation publishes it: the result holds one leg per pair of
// consecutive places, each leg its road links in driving order. Only the
// parts the map model reads and writes are here so far; route calculation
// adds the places, lengths, lane groups and the copy operations.

// A road link travelled in one direction.
struct RC_LINK_KEY
{
    explicit RC_LINK_KEY(bool bDir = true) : m_bDir(bDir) {}
    RC_LINK_KEY(const GeoLineKey& key, bool bDir) : m_stKey(key), m_bDir(bDir) {}

    // Takes the three key parts; the direction becomes true.
    RC_LINK_KEY& operator=(const GeoLineKey& key)
    {
        m_stKey = key;
        m_bDir = true;
        return *this;
    }

    bool operator==(const RC_LINK_KEY& other) const { return m_stKey == other.m_stKey && m_bDir == other.m_bDir; }
    bool operator!=(const RC_LINK_KEY& other) const { return !(*this == other); }
    // Tile id (signed), link index, ordinal, then direction (false first).
    bool operator<(const RC_LINK_KEY& other) const
    {
        if (m_stKey != other.m_stKey)
            return m_stKey < other.m_stKey;
        return m_bDir < other.m_bDir;
    }

    GeoLineKey m_stKey;  // the road link
    bool m_bDir;         // true: along the link's digitised direction
};

// Diff id of a route link whose diff id is not computed yet.
constexpr unsigned char RC_DIFF_ID_UNKNOWN = 0xFF;

// One road link of a planned route.
struct RCResultLink
{
    RC_LINK_KEY m_stKey;
    // The link's diff id (the highest piece ordinal of its route link, 0 for
    // a base link); RC_DIFF_ID_UNKNOWN until a map scene computes it.
    unsigned char m_ucDiffId = RC_DIFF_ID_UNKNOWN;
};

// One leg: the route between two consecutive places. It owns its links.
class RCResult
{
public:
    RCResult() = default;
    ~RCResult()
    {
        for (RCResultLink* pLink : m_vecLink)
            delete pLink;
        m_vecLink.clear();
    }

    // The route links in driving order.
    std::vector<RCResultLink*> m_vecLink;

private:
    RCResult(const RCResult&) = delete;
    RCResult& operator=(const RCResult&) = delete;
};

// A published route or most probable path. A result that built its legs
// owns them: its destructor leaves them, clear deletes them.
struct RC_ROUT_CALCULATION_RESULT
{
    // Deletes every leg (and with it its links) and empties the vector.
    void clear()
    {
        for (RCResult* pLeg : m_vecResult)
            delete pLeg;
        m_vecResult.clear();
    }
    // True when at least one leg is held.
    bool IsExistRoute() const { return !m_vecResult.empty(); }

    // One leg per pair of consecutive places, in route order.
    std::vector<RCResult*> m_vecResult;
};
