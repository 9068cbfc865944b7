/*
 * Turns numeric codes of map data into the upper-case names shown to the user. In each table the
 * position of a name is its code, so a name inserted, removed or sorted elsewhere than at the end
 * changes the meaning of the codes after it. Lookup does the range and gap checks for all tables;
 * the functions taking a code choose the table, and those taking a pointer read the code from the
 * object first. A code without a name gives a null QString, not an error. The tables are constant,
 * so calls may come in any order.
 */
#include "App/LinkAttributes/NdsEnumNames.h"

#include <cstddef>

#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"

namespace {

// Tables from code 0 on; nullptr marks a code without a name.
const char* const kLinkTypes[] = {
    "SPECIAL",
    "RAMP",
    "ROUNDABOUT",
    "PARALLEL",
    "SERVICE_ROAD",
    "MAIN_ROAD",
    "SQUARE",
    nullptr,  // 7
    "PEDESTRIAN_ZONE",
    "PEDESTRIAN",
    "ROUNDABOUT_INTERIOR",
    "SLIP_ROAD",
    "SPECIAL_TRAFFIC_FIGURE",
    "BOUNDARY",
};

// Codes 0 to 3: 3 gives "BOTH", and 4 is already outside.
const char* const kTravelDirections[] = {"NO_DIRECTION", "POSITIVE", "NEGATIVE", "BOTH"};

// Codes 0 to 3, shown in the "Sign Position" row that only signs have.
const char* const kSignPositions[] = {"RIGHT_SIDE", "LEFT_SIDE", "OVERHEAD", "ROAD_SURFACE"};

// Codes 0 to 11 without a gap. "SIGN" at 10 is a kind of road marking here and has nothing to do
// with the sign types further down.
const char* const kMarkingTypes[] = {
    "TEXT",
    "ARROW_STRAIGHT",
    "ARROW_LEFT",
    "ARROW_RIGHT",
    "ARROW_STRAIGHT_AND_LEFT",
    "ARROW_STRAIGHT_AND_RIGHT",
    "ARROW_LEFT_AND_RIGHT",
    "LINE_ELEMENT",
    "STOP_LINE",
    "CROSSWALK",
    "SIGN",
    "DASHED_LINE_ELEMENT",
};

// Codes 0 to 7. The names at 3 and 4 differ only in AND and OR but are separate codes, so neither
// can stand in for the other.
const char* const kLaneLinkTypes[] = {
    "NORMAL_LANE",
    "ENTRY_LANE",
    "EXIT_LANE",
    "EXIT_AND_ENTRY_LANE",
    "EXIT_OR_ENTRY_LANE",
    "TRAIN_TRACK",
    "PUBLIC_TRANSPORT_STOP",
    "WAITING_AREA",
};

// The four null entries hold the places of codes without a name: dropping them would move
// "UNKNOWN" from 15 to 11. Code 12 gives an empty text, while 15 gives the word "UNKNOWN".
const char* const kBoundaryColors[] = {
    "WHITE",
    "LIGHT_GRAY",
    "GRAY",
    "DARK_GRAY",
    "BLACK",
    "RED",
    "YELLOW",
    "GREEN",
    "CYAN",
    "BLUE",
    "ORANGE",
    nullptr,  // 11 .. 14
    nullptr,
    nullptr,
    nullptr,
    "UNKNOWN",  // 15
};

// Codes 0 to 8. "UNKNOWN" is the first entry here, whereas the colours and boundary types have it
// last, so a zero code reads differently from table to table.
const char* const kBoundaryMaterials[] = {
    "UNKNOWN",
    "METAL",
    "CONCRETE",
    "STONE",
    "WOOD",
    "PLASTIC",
    "TRANSPARENT",
    "VIBRATION_MARKINGS",
    "PAINTED_VIBRATION_DIVIDER",
};

// Codes 0 to 31. The order inside a name matters: 4 is solid then dashed, 5 is dashed then solid.
// The null entries for 26 to 29 keep "OTHER_BARRIER" at 30.
const char* const kBoundaryTypes[] = {
    "NO_MARKING",          // 0
    "LONG_DASHED_LINE",
    "DOUBLE_SOLID_LINE",
    "SINGLE_SOLID_LINE",
    "SOLID_LINE_DASHED_LINE",
    "DASHED_LINE_SOLID_LINE",
    "SHORT_DASHED_LINE",
    "SHADED_AREA_MARKING",
    "DASHED_BLOCKS",
    "DOUBLE_DASHED_LINE",
    "CROSSING_ALERT",      // 10
    "CURB",
    "WALL_FLAT",
    "WALL_TUNNEL",
    "BARRIER_JERSEY",
    "BARRIER_SOUND",
    "BARRIER_CABLE",
    "GUARDRAIL",
    "FENCE",
    "CURB_TRAVERSABLE",
    "END_OF_ROAD",         // 20
    "CLIFF",
    "DITCH",
    "GORE",
    "WALKING_AREA",
    "OFFSET_SPACE",
    nullptr,               // 26 .. 29
    nullptr,
    nullptr,
    nullptr,
    "OTHER_BARRIER",       // 30
    "UNKNOWN",
};

// The warning-sign types 0 .. 148; 255 is handled apart.
const char* const kSignTypes[] = {
    "GENERAL_HAZARD",  // 0
    "PASS_LEFT_OR_RIGHT_OF_OBSTACLE",  // 1
    "PASS_LEFT_OF_OBSTACLE",  // 2
    "PASS_RIGHT_OF_OBSTACLE",  // 3
    "CATTLE",  // 4
    "ANIMALS",  // 5
    "ROAD_WORKS",  // 6
    "LIVING_STREET_ENTRY",  // 7
    "LIVING_STREET_EXIT",  // 8
    "CURVE_RIGHT",  // 9
    "CURVE_LEFT",  // 10
    "TRUCK_ROLLOVER",  // 11
    "FOG_AREA",  // 12
    "CURVE_RIGHT_THEN_LEFT",  // 13
    "CURVE_LEFT_THEN_RIGHT",  // 14
    "TIRE_CHAINS_MANDATORY",  // 15
    "HIJACKING_HOTSPOT",  // 16
    "CURVY_ROAD",  // 17
    "REVERSE_BENDS",  // 18
    "ROUNDABOUT_AHEAD",  // 19
    "NO_OVERTAKING_FOR_TRUCKS",  // 20
    "NO_OVERTAKING_FOR_TRUCKS_END",  // 21
    "DANGEROUS_INTERSECTION",  // 22
    "OVERPASS_AHEAD",  // 23
    "TUNNEL",  // 24
    "FERRY_TERMINAL",  // 25
    "NARROW_BRIDGE",  // 26
    "NO_IDLING",  // 27
    "HUMPBACK_BRIDGE",  // 28
    "EMBANKMENT_ON_THE_RIGHT",  // 29
    "EMBANKMENT_ON_THE_LEFT",  // 30
    "LIGHT_SIGNALS",  // 31
    "YIELD",  // 32
    "STOP",  // 33
    "PRIORITY_ROAD",  // 34
    "INTERSECTION",  // 35
    "CROSSING_WITH_PRIORITY_OVER_MINOR_ROAD",  // 36
    "CROSSING_WITH_PRIORITY_TO_THE_RIGHT",  // 37
    "BRANCH_TO_THE_RIGHT",  // 38
    "BRANCH_TO_THE_LEFT",  // 39
    "CARRIAGEWAY_NARROWS",  // 40
    "CARRIAGEWAY_NARROWS_RIGHT",  // 41
    "CARRIAGEWAY_NARROWS_LEFT",  // 42
    "LANE_MERGE_FROM_RIGHT",  // 43
    "LANE_MERGE_FROM_LEFT",  // 44
    "LANE_MERGE_CENTER",  // 45
    "NO_OVERTAKING",  // 46
    "NO_OVERTAKING_END",  // 47
    "PROTECTED_PASSING_END",  // 48
    "PROTECTED_PASSING",  // 49
    "PEDESTRIANS",  // 50
    "PEDESTRIAN_CROSSING",  // 51
    "CHILDREN",  // 52
    "SCHOOL_ZONE",  // 53
    "CYCLISTS",  // 54
    "TWO_WAY_TRAFFIC",  // 55
    "RAILROAD_CROSSING_WITH_GATES",  // 56
    "RAILROAD_CROSSING_WITHOUT_GATES",  // 57
    "RAILROAD_CROSSING",  // 58
    "TRAMWAY_CROSSING",  // 59
    "FALLING_ROCKS",  // 60
    "FALLING_ROCKS_ON_THE_LEFT",  // 61
    "FALLING_ROCKS_ON_THE_RIGHT",  // 62
    "STEEP_DROP_ON_LEFT",  // 63
    "STEEP_DROP_ON_RIGHT",  // 64
    nullptr,  // 65
    "SLIPPERY_ROAD",  // 66
    "STEEP_INCLINE",  // 67
    "STEEP_DECLINE",  // 68
    "UNEVEN_ROAD",  // 69
    "BUMP",  // 70
    "DIP",  // 71
    "ROAD_FLOODS",  // 72
    "ICY_ROAD",  // 73
    "WIND",  // 74
    "TRAFFIC_CONGESTION",  // 75
    "HIGH_ACCIDENT_AREA",  // 76
    "CITY_ENTRY",  // 77
    "AUDIBLE_WARNING",  // 78
    "END_OF_ALL_RESTRICTIONS",  // 79
    nullptr,  // 80
    "PRIORITY_OVER_ONCOMING",  // 81
    "YIELD_TO_ONCOMING",  // 82
    "CITY_EXIT",  // 83
    "VILLAGE_AHEAD",  // 84
    "SPEED_CAMERA",  // 85
    "TRAFFIC_ENFORCEMENT_CAMERA",  // 86
    "SPEED_LIMIT",  // 87
    "SPEED_LIMIT_END",  // 88
    "MOVABLE_BRIDGE",  // 89
    "SLOW_DOWN",  // 90
    "INTERSECTION_T_RIGHT",  // 91
    "INTERSECTION_T_LEFT",  // 92
    "INTERSECTION_T_LEFT_RIGHT",  // 93
    "INTERSECTION_Y",  // 94
    "PRIORITY_ROAD_END",  // 95
    "USE_LOW_GEAR",  // 96
    "NO_COMPRESSION_BRAKING",  // 97
    "WAITING_LINE",  // 98
    "DONT_STOP_ZONE",  // 99
    "LANE_USED_IN_BOTH_DIRECTIONS",  // 100
    "HONKING_PROHIBITED",  // 101
    "FASTEN_SEAT_BELT",  // 102
    "DEAD_END",  // 103
    "ADVISORY_SPEED_LIMIT",  // 104
    "SPEED_LIMIT_NIGHT",  // 105
    "MINIMUM_SPEED",  // 106
    "VARIABLE_SPEED_LIMIT",  // 107
    "VARIABLE",  // 108
    "UNPROTECTED_LEFT_TURN",  // 109
    "USE_LOW_GEAR_END",  // 110
    "NO_COMPRESSION_BRAKING_END",  // 111
    "DOUBLE_HAIRPIN_CURVE",  // 112
    "TRIPLE_HAIRPIN_CURVE",  // 113
    "EMBANKMENT",  // 114
    "HILL",  // 115
    "PROTECTED_PASSING_LEFT",  // 116
    "PROTECTED_PASSING_RIGHT",  // 117
    "RISK_OF_GROUNDING",  // 118
    "CURVY_ROAD_LEFT",  // 119
    "CURVY_ROAD_RIGHT",  // 120
    nullptr,  // 121
    "ADVISORY_SPEED_LIMIT_END",  // 122
    "MOTORWAY",  // 123
    "MOTORWAY_END",  // 124
    "ONEWAY",  // 125
    "BICYCLE_PATH",  // 126
    "BICYCLE_PATH_END",  // 127
    "HEIGHT_RESTRICTION",  // 128
    "LENGTH_RESTRICTION",  // 129
    "WIDTH_RESTRICTION",  // 130
    "WEIGHT_RESTRICTION",  // 131
    "PASSING_RESTRICTION",  // 132
    "TURN_RESTRICTION",  // 133
    "CARS_PROHIBITED",  // 134
    "VEHICLES_PROHIBITED",  // 135
    "PEDESTRIANS_PROHIBITED",  // 136
    "PEDESTRIAN_ZONE_SIGN",  // 137
    "PEDESTRIAN_ZONE_SIGN_END",  // 138
    "DO_NOT_ENTER",  // 139
    "TRUCK_SPEED_LIMIT",  // 140
    "TRUCK_SPEED_LIMIT_END",  // 141
    "MINIMUM_SPEED_END",  // 142
    "HAMLET_ENTRY",  // 143
    "HAMLET_EXIT",  // 144
    "MOTOR_VEHICLE_ROAD",  // 145
    "MOTOR_VEHICLE_ROAD_END",  // 146
    "PEDESTRIAN_PATH",  // 147
    "PEDESTRIAN_PATH_END",  // 148
};

// Kept out of the table, which would otherwise need 106 null entries for the codes 149 to 254.
const long long kSignWithoutMeaning = 255;

// N is deduced from the array, so the upper limit follows a table when names are added at its end;
// a plain pointer would not compile.
template <std::size_t N>
QString Lookup(const char* const (&table)[N], long long code)
{
    // The order of the tests matters, since the table is read only once both bounds hold. N is
    // cast to a signed type so that the comparison stays signed. With the four travel directions,
    // 3 gives "BOTH", while -1 and 4 give a null string; so does a null entry such as link type 7.
    if (code < 0 || code >= static_cast<long long>(N) || table[code] == nullptr)
        return QString();
    return QString::fromLatin1(table[code]);
}

}  // namespace

// Takes long long, as the other code functions do, so that a large code reaches the range test
// whole and is not cut down to a valid index on the way. Names exist for 0 to 13 except 7.
QString LinkTypeName(long long code)
{
    return Lookup(kLinkTypes, code);
}

QString TravelDirectionName(long long code)
{
    return Lookup(kTravelDirections, code);
}

QString SignPositionName(long long code)
{
    return Lookup(kSignPositions, code);
}

QString MarkingTypeName(long long code)
{
    return Lookup(kMarkingTypes, code);
}

QString LaneLinkTypeName(long long code)
{
    return Lookup(kLaneLinkTypes, code);
}

// Empty for 11 to 14 and from 16 on.
QString BoundaryColorName(long long code)
{
    return Lookup(kBoundaryColors, code);
}

QString BoundaryMaterialName(long long code)
{
    return Lookup(kBoundaryMaterials, code);
}

// Empty for 26 to 29 and from 32 on.
QString BoundaryTypeName(long long code)
{
    return Lookup(kBoundaryTypes, code);
}

QString SignTypeName(long long code)
{
    // Must come before the table: 255 lies beyond its last code, 148, and Lookup would give an
    // empty text. The codes 149 to 254 do end that way, as do the gaps 65, 80 and 121.
    if (code == kSignWithoutMeaning)
        return QStringLiteral("GOOD_LUCK");
    return Lookup(kSignTypes, code);
}

// Has the shape WriteLandmarks expects of its typeName argument, one record pointer in and a text
// out, so its signature has to stay in step with that call. Null gives an empty text.
QString GetSignTypeName(const NDSLandMarkSign* pSign)
{
    return pSign == nullptr ? QString() : SignTypeName(pSign->GetSignType());
}

// The counterpart for road markings, handed to WriteLandmarks by FillLandmark under the same
// condition on its signature.
QString GetLandmarkTypeName(const NDSLandMarkMarking* pMarking)
{
    return pMarking == nullptr ? QString() : MarkingTypeName(pMarking->GetMarkingType());
}

// Null is answered before the type is read, so a caller need not test first.
QString GetLaneLinkTypeName(const MELaneLink* pLaneLink)
{
    return pLaneLink == nullptr ? QString() : LaneLinkTypeName(pLaneLink->GetType());
}

// Names the colour of one element, not of a whole boundary; which element speaks for the boundary
// is decided by the caller, and ShowLaneBoundary passes the first.
QString GetLaneBoundaryColor(const MEGridBoundary* pElement)
{
    return pElement == nullptr ? QString() : BoundaryColorName(pElement->GetColor());
}

QString GetLaneBoundaryMaterial(const MEGridBoundary* pElement)
{
    return pElement == nullptr ? QString() : BoundaryMaterialName(pElement->GetMaterial());
}

// Like colour and material, an empty text can mean a null element or a code without a name; the
// caller cannot tell the two apart.
QString GetLaneBoundaryType(const MEGridBoundary* pElement)
{
    return pElement == nullptr ? QString() : BoundaryTypeName(pElement->GetType());
}
