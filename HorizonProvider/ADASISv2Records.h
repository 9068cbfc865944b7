#pragma once

#include <cstdint>

// The ADASIS v2 message records that the message builders fill and the CAN
// frame codec (ADASISv2Codec.h) packs into 8-byte frames. Fields hold physical
// values (speed in cm/s, probabilities in percent, age in ms, headings in
// degrees, speed limits in km/h, internal profile types) until the codec
// converts a copy into the codes of the frame. Every field starts at 0; the
// bit width a field gets on the wire is given beside it.

// POSITION: where the vehicle is on a horizon path.
struct av2_position_t
{
    int32_t path_index = 0;            // 6 bits
    int32_t offset = 0;                // metres, 0 to 8189; 13 bits
    uint8_t position_index = 0;        // 2 bits
    uint32_t age = 0;                  // ms; 0xFFFFFFFF not available
    int32_t speed = 0;                 // cm/s; 0x7FFF not available
    int16_t relative_heading = 0;      // degrees -179 to 180; 0x7FFF not available, 0x7FFE coded 254
    uint8_t position_probability = 0;  // percent 0 to 100; 255 not available
    uint8_t position_confidence = 0;   // 3 bits
    int32_t current_lane = 0;          // 3-bit lane code
};

// SEGMENT: road attributes from an offset on.
struct av2_segment_t
{
    int32_t path_index = 0;
    int32_t offset = 0;
    int32_t msg_flag = 0;                  // 1 bit
    int32_t functional_road_class = 0;     // 3 bits
    int32_t form_of_way = 0;               // 4 bits
    uint8_t effective_speed_limit = 0;     // km/h; 254 and 255 special
    int32_t speed_limit_type = 0;          // 3 bits
    int32_t lanes_driving_direction = 0;   // 3 bits
    int32_t lanes_opposite_direction = 0;  // 2 bits
    int32_t tunnel = 0;                    // 2 bits
    int32_t bridge = 0;                    // 2 bits
    int32_t plain_link = 0;                // 2 bits
    int32_t road_flag = 0;                 // 2 bits
    int32_t route_flag = 0;                // 2 bits
    int32_t complex_intersection = 0;      // 2 bits
    uint8_t relative_probability = 0;      // percent; 255 not available
};

// STUB: a branch leaving a path.
struct av2_stub_t
{
    int32_t path_index = 0;
    int32_t offset = 0;
    int32_t msg_flag = 0;                  // 1 bit
    int32_t sub_path_index = 0;            // 6 bits
    int16_t turn_angle = 0;                // degrees, coded like a heading
    uint8_t relative_probability = 0;      // percent
    int32_t form_of_way = 0;               // 4 bits
    int32_t lanes_driving_direction = 0;   // 3 bits
    int32_t lanes_opposite_direction = 0;  // 2 bits
    int32_t complex_intersection = 0;      // 2 bits
    int32_t stub_flag_a = 0;               // 2 bits
    int32_t stub_flag_b = 0;               // 1 bit
    int32_t route_flag = 0;                // 2 bits
    int32_t functional_road_class = 0;     // 3 bits
};

// One profile point: a PROFILE LONG frame, or one of the two points of a
// PROFILE SHORT frame.
struct av2_profile_t
{
    int32_t path_index = 0;
    int32_t offset = 0;          // metres, 0 to 8189; -1 for the second point of a short profile: no distance
    uint16_t profile_type = 0;   // internal profile type
    int32_t control_flag = 0;    // 1 bit
    int32_t msg_flag = 0;        // 1 bit
    uint32_t value = 0;          // 10 bits in PROFILE SHORT, 32 bits in PROFILE LONG
    uint8_t accuracy = 0;        // 2 bits, PROFILE SHORT only
};
typedef av2_profile_t av2_profile_long_t;

// META-DATA: map and protocol description, packed as it is.
struct av2_metadata_t
{
    uint16_t country_code = 0;      // 10 bits
    uint16_t region_code = 0;       // 15 bits
    int32_t driving_side = 0;       // 1 bit
    int32_t speed_units = 0;        // 1 bit
    uint8_t protocol_major = 0;     // 2 bits
    uint8_t protocol_minor = 0;     // 4 bits
    uint8_t protocol_sub = 0;       // 3 bits
    uint16_t hardware_version = 0;  // 9 bits
    int32_t map_provider = 0;       // 3 bits
    uint16_t map_year = 0;          // 6 bits, years after 2000
    uint8_t map_quarter = 0;        // 2 bits
};

// The 32-bit PROFILE LONG value of a traffic sign (zevra_encode_trafficsign).
struct av2_profilelong_trafficsign
{
    int32_t sign_type = 0;      // 8 bits used
    uint8_t sign_value = 0;     // 8 bits
    uint8_t reserved_0 = 0;     // 4 bits, left 0
    uint8_t reserved_1 = 0;     // 2 bits, left 0
    uint8_t reserved_2 = 0;     // 2 bits, left 0
    uint8_t reserved_3 = 0;     // 4 bits, left 0
    uint8_t sign_position = 0;  // 3 bits
};

// The 32-bit PROFILE LONG value of an extended lane (zevra_encode_extendedlane).
struct av2_profilelong_extended_lane
{
    uint8_t lane_number = 0;  // 4 bits
    uint8_t reserved_0 = 0;   // 4 bits, left 0
    uint8_t reserved_1 = 0;   // 4 bits, left 0
    uint8_t reserved_2 = 0;   // 4 bits, left 0
    uint8_t marking = 0;      // 8 bits
    uint8_t lane_kind = 0;    // 4 bits
    uint8_t reserved_3 = 0;   // 3 bits, left 0
    uint8_t reserved_4 = 0;   // 1 bit, left 0
};
