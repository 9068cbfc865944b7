#pragma once

#include <cstdint>

#include "Common/CMPoint.h"
#include "MapModel/MEMapKey.h"

struct RCResultLink;

// One point of the ADASIS v2 horizon list: a point of the route with its
// distance from the route's start place, the route link it lies on and, when
// it is a shape point of a link piece with ADAS attributes, that piece's
// curvature and slope there. Copies member-wise; owns nothing.
struct _LOCATION
{
    CMPoint m_point;                      // degrees (x longitude, y latitude, z altitude)
    float m_fOffset = 0;                  // metres along the route from its start place
    GeoLineKey m_key;                     // the route link's key
    RCResultLink* m_pRouteLink = nullptr;  // the route link, inside the provider's route copy
    int16_t m_usPieceOrdinal = 0;         // ordinal of the piece whose shape point this is
    int16_t m_sShapeIndex = 0;            // index of that shape point in the piece; -1 none
    bool m_bHasSlopeCurvature = false;    // m_sCurvature and m_sSlope hold map values
    int16_t m_sCurvature = 0;             // raw curvature code of the map
    int16_t m_sSlope = 0;                 // raw slope code of the map
};

typedef _LOCATION Location;
