#pragma once

#include <set>
#include <string>
#include <vector>

#include "Common/CMPoint.h"
#include "MapModel/MEMapKey.h"

// The records of a route request and of a planned route (or most probable
// path). A request is a list of places and a criterion; the published result
// holds one leg per pair of consecutive places, each leg its road links in
// driving order, each link the lane groups and lanes of a lane-level route.
// Lengths and offsets are metres, headings degrees clockwise from north (361:
// no heading), points degrees (x longitude, y latitude).
//
// Ownership: a leg owns its links. A result that built its legs, or got them
// from clone, owns them, but its destructor leaves them: clear deletes them.
// Copy assignment of a result shares the legs with its source. An observer
// that keeps a published result keeps a clone and frees it with clear.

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

// Route criteria (RCCond::m_uiCond).
enum RC_COND_TYPE : unsigned int
{
    RC_COND_RECOMMEND = 0,  // travel time with turn penalties
    RC_COND_TIME = 3,       // travel time
    RC_COND_DISTANCE = 4,   // length
};

// The route criterion.
struct RCCond
{
    unsigned int m_uiCond = RC_COND_DISTANCE;
};

// Place types (RCPlace::m_uiType).
enum RC_PLACE_TYPE : unsigned int
{
    RC_PLACE_START = 1,
    RC_PLACE_VIA = 2,
    RC_PLACE_DEST = 3,
};

// One place of a request: start, via or destination. The requester fills the
// type, the point and (for the start) the heading; route calculation fills
// the matched link, lane, segment and point.
struct RCPlace
{
    std::string m_strName;
    unsigned int m_uiType = RC_PLACE_START;
    RC_LINK_KEY m_stLinkKey;                     // matched road link and direction
    std::set<RC_LINK_KEY> m_setLinkKeys;         // further candidates in a complex intersection
    ME_LANE_LINK_KEY m_stLaneLinkKey;            // matched lane link
    std::set<ME_LANE_LINK_KEY> m_setLaneLinkKeys;  // further lane candidates
    int m_iSegment = 0;                          // shape segment of the matched point
    CMPoint m_stPoint;                           // as requested
    CMPoint m_stMatchedPoint;                    // projected onto the matched link
    float m_fHeading = 0;                        // degrees; above 360: no heading
    bool m_bPassed = false;                      // the vehicle has passed the place
};

// One lane link of a lane-level route.
struct RCLaneInfo
{
    bool operator==(const ME_LANE_LINK_KEY& key) const { return m_stKey == key; }

    ME_LANE_LINK_KEY m_stKey;
    float m_fLength = 0;         // metres of the lane link on the route
    bool m_bLaneChange = false;  // entered by a lane change
};

// One lane section (lane group) of a route link.
struct RCLaneGroupInfo
{
    // Both compare the section keys only.
    bool operator==(const RCLaneGroupInfo& other) const { return m_stKey == other.m_stKey; }
    bool operator==(const ME_LANE_SECTION_KEY& key) const { return m_stKey == key; }

    ME_LANE_SECTION_KEY m_stKey;
    std::vector<RCLaneInfo> m_vecLaneInfo;  // lanes used, in route order
    float m_fOffset = 0;                    // metres from the route's start
    float m_fLength = 0;                    // metres on the route
    bool m_bDir = true;                     // along the road link's digitised direction
};

// Diff id of a route link whose diff id is not computed yet.
constexpr unsigned char RC_DIFF_ID_UNKNOWN = 0xFF;

// Place roles of a route link (RCResultLink::m_iPlaceRole).
enum RC_LINK_ROLE
{
    RC_LINK_ROLE_NONE = 0,
    RC_LINK_ROLE_START = 1,  // the leg's start place lies on it
    RC_LINK_ROLE_DEST = 2,   // the destination lies on it
    RC_LINK_ROLE_BOTH = 3,
};

// One road link of a planned route.
struct RCResultLink
{
    RC_LINK_KEY m_stKey;                         // the link and the direction of travel
    std::vector<RCLaneGroupInfo> m_vecLaneGroup;  // lane sections of a lane-level route
    float m_fLength = 0;                         // metres of the link on the route
    float m_fOffset = 0;                         // metres from the route's start to the entry
    bool m_bDir = true;                          // direction of travel, as in m_stKey
    int m_iPlaceRole = RC_LINK_ROLE_NONE;
    bool m_bRouteLink = false;                   // the map link's route-link attribute
    // The link's diff id (the highest piece ordinal of its route link, 0 for
    // a base link); RC_DIFF_ID_UNKNOWN until a map scene computes it.
    unsigned char m_ucDiffId = RC_DIFF_ID_UNKNOWN;
    CMPoint m_stHead;  // where the route enters the link
    CMPoint m_stTail;  // where the route leaves it
};

// One leg: the route between two consecutive places. It owns its links.
class RCResult
{
public:
    RCResult() = default;
    // Deletes every link.
    ~RCResult()
    {
        for (RCResultLink* pLink : m_vecLink)
            delete pLink;
        m_vecLink.clear();
        m_dLength = 0;
    }

    // A new leg with the same criterion, length, places and a copy of every
    // link. The caller owns it.
    RCResult* clone() const
    {
        RCResult* pCopy = new RCResult();
        pCopy->DeepCopy(this);
        return pCopy;
    }

    // Takes criterion, length and places of src and appends a copy of each of
    // its links after the links held already (a null link is left out).
    // Nothing for null.
    void DeepCopy(const RCResult* pSrc)
    {
        if (pSrc == nullptr || pSrc == this)
            return;
        m_stCond = pSrc->m_stCond;
        m_dLength = pSrc->m_dLength;
        m_stStart = pSrc->m_stStart;
        m_stDest = pSrc->m_stDest;
        m_vecLink.reserve(m_vecLink.size() + pSrc->m_vecLink.size());
        for (const RCResultLink* pLink : pSrc->m_vecLink)
        {
            if (pLink != nullptr)
                m_vecLink.push_back(new RCResultLink(*pLink));
        }
    }

    // Joins a second half: the leading links that the leg holds already (same
    // key and direction, not on a start place) are skipped; from the first
    // link it does not hold on, copies are appended, each at the offset where
    // the previous held link ends. The leg's length is not changed.
    void DeepAppend(const std::vector<RCResultLink*>& vecLinks)
    {
        bool bSkipping = true;
        for (const RCResultLink* pLink : vecLinks)
        {
            if (pLink == nullptr)
                continue;
            if (bSkipping && HoldsForAppend(*pLink))
                continue;
            bSkipping = false;
            RCResultLink* pCopy = new RCResultLink(*pLink);
            pCopy->m_fOffset = m_vecLink.empty() ? 0.0f : m_vecLink.back()->m_fOffset + m_vecLink.back()->m_fLength;
            m_vecLink.push_back(pCopy);
        }
    }

    // DeepAppend of src's links, then src's whole length is added. Nothing
    // for null.
    void DeepAppend(const RCResult* pSrc)
    {
        if (pSrc == nullptr || pSrc == this)
            return;
        DeepAppend(pSrc->m_vecLink);
        m_dLength += pSrc->m_dLength;
    }

    std::vector<RCResultLink*> m_vecLink;  // driving order; owned
    RCPlace m_stStart;
    RCPlace m_stDest;  // left default in a most probable path
    RCCond m_stCond;
    double m_dLength = 0;  // metres

private:
    RCResult(const RCResult&) = delete;
    RCResult& operator=(const RCResult&) = delete;

    // True when a held link, searched from the last one back, has the link's
    // key and direction and is not the leg's start link.
    bool HoldsForAppend(const RCResultLink& link) const
    {
        for (auto it = m_vecLink.rbegin(); it != m_vecLink.rend(); ++it)
        {
            if ((*it)->m_stKey == link.m_stKey && (*it)->m_iPlaceRole != RC_LINK_ROLE_START)
                return true;
        }
        return false;
    }
};

// Route status (RC_ROUT_CALCULATION_RESULT::m_uiStatus, also what route
// calculation returns).
enum RC_STATUS : unsigned int
{
    RC_STATUS_FAILED = 0,           // no route found
    RC_STATUS_SUCCESS = 1,
    RC_STATUS_PLANNING = 2,
    RC_STATUS_PARAM_ERROR = 3,      // shown by the window only
    RC_STATUS_START_UNMATCHED = 4,
    RC_STATUS_DEST_UNMATCHED = 5,
    RC_STATUS_VIA_UNMATCHED = 6,
    RC_STATUS_IDLE = 7,             // no route: initial and cleared state
    RC_STATUS_TOO_CLOSE = 8,        // start and destination on one link, < 50 m apart
    RC_STATUS_LANE_FAILED = 9,      // link-level route found, lane-level pass failed
};

// A published route or most probable path. See the ownership note above.
struct RC_ROUT_CALCULATION_RESULT
{
    // Deletes every leg (and with it its links), empties legs and places,
    // length 0, status idle, no lane data.
    void clear()
    {
        for (RCResult* pLeg : m_vecResult)
            delete pLeg;
        m_vecResult.clear();
        m_vecPlace.clear();
        m_dLength = 0;
        m_uiStatus = RC_STATUS_IDLE;
        m_bLaneData = false;
    }

    // A new result with the same status, lane flag, places, length and a
    // clone of every leg. The caller owns it and its legs.
    RC_ROUT_CALCULATION_RESULT* clone() const
    {
        RC_ROUT_CALCULATION_RESULT* pCopy = new RC_ROUT_CALCULATION_RESULT();
        pCopy->m_uiStatus = m_uiStatus;
        pCopy->m_bLaneData = m_bLaneData;
        pCopy->m_vecPlace = m_vecPlace;
        pCopy->m_dLength = m_dLength;
        pCopy->m_vecResult.reserve(m_vecResult.size());
        for (const RCResult* pLeg : m_vecResult)
            pCopy->m_vecResult.push_back(pLeg != nullptr ? pLeg->clone() : new RCResult());
        return pCopy;
    }

    // Replaces this result, deleting its legs, by a deep copy of src (its
    // own legs). Nothing when src is this result.
    void AssignClone(const RC_ROUT_CALCULATION_RESULT& src)
    {
        if (&src == this)
            return;
        RC_ROUT_CALCULATION_RESULT* pCopy = src.clone();
        clear();
        *this = *pCopy;  // takes over the copy's legs
        delete pCopy;    // the shell only: a result's destructor leaves its legs
    }

    // True when at least one leg is held (places alone are no route).
    bool IsExistRoute() const { return !m_vecResult.empty(); }

    unsigned int m_uiStatus = RC_STATUS_IDLE;
    bool m_bLaneData = false;             // some link carries lane groups
    std::vector<RCResult*> m_vecResult;   // one leg per pair of consecutive places
    std::vector<RCPlace> m_vecPlace;      // start, then each leg's destination
    double m_dLength = 0;                 // metres, the sum of the legs
};

// Which published result replaces the route that an observer holds (the
// matcher, the horizon provider, the map display): every result of the route
// service does; a most probable path only while the route service's last
// result holds no route. The path module drops its path once a route is
// planned and says so with an empty result, and a prediction still running
// may finish after the plan: neither replaces the planned route. Not locked:
// the owner keeps it under the lock of the route it holds.
class RCHeldRouteRule
{
public:
    // True when the result replaces the held route. bRouteService: it comes
    // from the route service (else from the most probable path module),
    // whose last result is noted.
    bool Replaces(const RC_ROUT_CALCULATION_RESULT& result, bool bRouteService)
    {
        if (!bRouteService)
            return !m_bServiceRouteHeld;
        m_bServiceRouteHeld = result.IsExistRoute();
        return true;
    }

private:
    bool m_bServiceRouteHeld = false;
};
