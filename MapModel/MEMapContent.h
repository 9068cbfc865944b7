#pragma once

// Map clients, tile contents and the flag words in which a tile records what
// it has loaded, parsed and transformed for whom. Bit n of a flag word stands
// for MAP_APPLICATION n or MAP_CONTENT n.

// The client of a map scene; selects the tile contents to load.
enum MAP_APPLICATION : int
{
    MAP_APP_DISPLAY = 0,
    MAP_APP_MM = 1,
    MAP_APP_RC = 2,
    MAP_APP_HP = 3,
    MAP_APP_SIMULATION = 4,
    MAP_APP_LINK_DIFF = 5,
    MAP_APP_RESERVED6 = 6,
    MAP_APP_NONE = 7,
};

// Bit numbers of the tile contents.
enum MAP_CONTENT : int
{
    MAP_CONTENT_LINK = 0,
    MAP_CONTENT_NODE = 1,
    MAP_CONTENT_FIXED_ROAD_ATTR = 2,
    MAP_CONTENT_GEO_LINE = 3,
    MAP_CONTENT_ADAS_ATTR = 4,
    MAP_CONTENT_GUIDANCE_ATTR = 5,
    MAP_CONTENT_RULE_ATTR = 6,
    MAP_CONTENT_LANDMARK = 7,
    MAP_CONTENT_BMD = 8,
    MAP_CONTENT_LANE = 9,
};

// Content mask of an application (one bit per MAP_CONTENT); 0 for
// MAP_APP_NONE and any value outside 0 .. 6, negative ones included.
unsigned int GetMapContentFlags(MAP_APPLICATION app);

// Set, clear and read bit number app (its low 8 bits) of a flag word. A bit
// number of 32 or more is not written and reads as false.
void SetFlag(unsigned int& flags, MAP_APPLICATION app);
void UnsetFlag(unsigned int& flags, MAP_APPLICATION app);
bool GetFlag(const unsigned int& flags, MAP_APPLICATION app);
