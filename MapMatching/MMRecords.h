#pragma once

#include <cstdint>
#include <set>

#include "Common/CMPoint.h"
#include "MapModel/MEMapKey.h"
#include "MapEngine/MENode.h"

class MELink;

// The records that carry positions into map matching and results out of it.
// Points are degrees (x longitude, y latitude, z altitude), distances metres,
// headings and angles degrees clockwise from north; a heading above 360 means
// no heading (callers pass 361). Every record copies member-wise and owns
// nothing on the heap.

// The model state of the matcher: search the box, or follow the last link.
enum MM_MODEL
{
    MM_MODEL_SEARCH = 0,
    MM_MODEL_TRACK = 1,
};

// Positioning status of positions that do not come from the CAN bus.
constexpr int MM_POSITION_STATUS_DEFAULT = 11;

// One vehicle position.
struct _MM_VEHICLE_POSITION
{
    _MM_VEHICLE_POSITION() { clear(); }

    // Speed, heading and time stamp 0, status 11; both points kept.
    void clear()
    {
        m_fSpeed = 0;
        m_fHeading = 0;
        m_iStatus = MM_POSITION_STATUS_DEFAULT;
        m_llTimestamp = 0;
    }

    CMPoint m_stPoint;         // to match; in the matcher's working copy, the matched point
    CMPoint m_stOriPoint;      // raw position as received
    float m_fSpeed;            // m/s
    float m_fHeading;          // degrees; above 360: no heading
    int m_iStatus;             // INS/GNSS status byte, 11 for other sources
    int64_t m_llTimestamp;     // ms since 1970-01-01
};

// One matching result.
struct _MM_MAP_MATCHING_RESULT
{
    _MM_MAP_MATCHING_RESULT() { clear(); }

    // Resets the state fields: speed, heading, link angle 0, model search,
    // not valid, not off course, direction true. Keys, points, lane data,
    // segment, time stamp and the virtual flag stay.
    void clear()
    {
        m_fSpeed = 0;
        m_fHeading = 0;
        m_fLinkAngle = 0;
        m_iModel = MM_MODEL_SEARCH;
        m_bValid = false;
        m_bOffCourse = false;
        m_bDir = true;
    }

    // The vehicle position that was matched (not the matched point).
    CMPoint GetPoint() const { return m_stPoint; }

    GeoLineKey m_stLinkKey;                  // unset when nothing was matched
    ME_LANE_SECTION_KEY m_stLaneSectionKey;  // unset without a lane match
    ME_LANE_LINK_KEY m_stLaneLinkKey;        // unset without a lane match
    int64_t m_llTimestamp = 0;               // not set by the matcher
    CMPoint m_stPoint;                       // the vehicle position
    int m_iLaneIndex = 0;                    // index in the lane section, from 0
    double m_dLaneWidth = 0;                 // metres
    CMPoint m_stMatchedPoint;                // projected onto the matched segment
    CMPoint m_stLanePoint;                   // projected onto the lane's centre line
    int m_iSegment = 0;                      // segment i joins shape points i and i + 1
    bool m_bOffCourse;                       // the vehicle has left the route
    float m_fSpeed;                          // m/s
    float m_fHeading;                        // degrees
    // The matched segment's direction in the direction of travel; against
    // the digitisation of a two-way link it is the angle plus 180, not folded
    // below 360 (up to 540).
    float m_fLinkAngle;
    bool m_bDir;                             // along the link's digitised direction
    int m_iModel;                            // model state after this result
    bool m_bValid;                           // m_stLinkKey is set
    bool m_bVirtualLink = false;             // the link is a virtual link
};

// The road links around the last matched link: the candidates of the next
// track step. The sets point into the matcher's scene and own nothing.
struct _TOPO_LINKS_INFO
{
    // Empties the three sets; the node stays.
    void clear()
    {
        m_setStartLinks.clear();
        m_setEndLinks.clear();
        m_setAllLinks.clear();
    }

    MENode m_stNode;                      // unused by the matching
    std::set<MELink*> m_setStartLinks;    // joined at the start node
    std::set<MELink*> m_setEndLinks;      // joined at the end node
    std::set<MELink*> m_setAllLinks;      // the link itself and both sets
};
