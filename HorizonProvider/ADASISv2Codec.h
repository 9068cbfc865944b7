#pragma once

// The ADASIS v2 CAN frame codec: plain functions that pack the message
// records of ADASISv2Records.h into the 8 data bytes of a CAN frame, the
// conversions from physical values to frame codes and back, and the values a
// receiver reads back after coding.
//
// Every frame starts with the message type in bits 7-5 of byte 0 and carries
// a cyclic counter in bits 7-6 of byte 2. Each encoder owns one counter for
// the process, starting at 0: it increments the counter and writes its low two
// bits, so the first frame of each kind carries 1 and the fifth 1 again. The
// encoders are meant for one thread (the "HorizonProvider" worker); their
// counters are plain statics.

#include <cstdint>

#include "HorizonProvider/ADASISv2Records.h"

// ---- Encoders: 8 bytes to data; 0, or 1 when a pointer is null ----

// POSITION (type 1): speed, probability, age and heading are converted first.
int zevra_encode_position_msg(const av2_position_t* pPosition, unsigned char* data);
// SEGMENT (type 2): effective speed limit and relative probability are
// converted first.
int zevra_encode_segment_msg(const av2_segment_t* pSegment, unsigned char* data);
// STUB (type 3): relative probability and turn angle (coded as a heading) are
// converted first.
int zevra_encode_stub_msg(const av2_stub_t* pStub, unsigned char* data);
// PROFILE SHORT (type 4) from two points: offset, path index, flags and
// accuracy are the first point's; the distance is the second point's offset
// minus the first's in metres (0 when the second offset is -1), clamped to 0
// to 1023. Returns 1 without writing when the converted profile types differ
// (prints "Error: Short profiles with different types") or the path indexes
// differ (prints "Error: Short profiles with different pathids"); the kind's
// counter has moved on all the same.
int zevra_encode_profile_short_msg(const av2_profile_t* pFirst, const av2_profile_t* pSecond, unsigned char* data);
// PROFILE LONG (type 5): the profile type is converted; the 32-bit value goes
// out most significant byte first in bytes 4-7.
int zevra_encode_profile_long_msg(const av2_profile_t* pProfile, unsigned char* data);
// META-DATA (type 6), packed unconverted.
int zevra_encode_metadata_msg(const av2_metadata_t* pMetadata, unsigned char* data);

// ---- The two 32-bit PROFILE LONG values; 0, or 1 when a pointer is null ----

// Bits 31-24 sign type, 23-16 sign value, 15-4 the four reserved fields,
// 3-1 sign position, bit 0 zero.
int zevra_encode_trafficsign(const av2_profilelong_trafficsign* pSign, unsigned int* value);
// Bits 31-28 lane number, 27-16 three reserved fields, 15-8 marking, 7-4 lane
// kind, 3-0 two reserved fields.
int zevra_encode_extendedlane(const av2_profilelong_extended_lane* pLane, unsigned int* value);

// ---- Record conversions: copy *pIn to *pOut, then convert fields of *pOut ----

// speed, position_probability, age, relative_heading.
void zevra_uconversion_position(const av2_position_t* pIn, av2_position_t* pOut);
// effective_speed_limit, relative_probability.
void zevra_uconversion_segment(const av2_segment_t* pIn, av2_segment_t* pOut);
// relative_probability, turn_angle (as a heading).
void zevra_uconversion_stub(const av2_stub_t* pIn, av2_stub_t* pOut);
// profile_type (short profile codes).
void zevra_uconversion_profileshort(const av2_profile_t* pIn, av2_profile_t* pOut);
// profile_type (long profile codes).
void zevra_uconversion_profilelong(const av2_profile_t* pIn, av2_profile_t* pOut);

// ---- Value conversions, physical value to frame code ----

// cm/s to the 9-bit speed code: 0x7FFF (not available) -> 511; below -1279
// -> 0; above 8919 -> 510; else steps of 20 cm/s rounded, 64 for 0.
void zevra_convertspeed(const int* pSpeed, int* pCode);
// Percent to the 5-bit code: 255 or above 100 -> 31; else (30 p + 25) / 100.
void zevra_convertprob(const unsigned char* pProb, unsigned char* pCode);
// Milliseconds to the 9-bit age code: 0xFFFFFFFF -> 511; above 1265 -> 254;
// else (a + 2) / 5.
void zevra_convertage(const unsigned int* pAge, unsigned int* pCode);
// Degrees (-179 to 180) to the 8-bit heading code, 254 steps a turn: 0x7FFF
// -> 255; 0x7FFE and anything outside -179 to 180 -> 254.
void zevra_convertheading(const short* pHeading, short* pCode);
// km/h to the 5-bit index of the speed-limit table (the nearest entry, a tie
// going up): 0 -> 0, 1 to 5 -> 1, 254 -> 30, 255 -> 31; 161 to 253 -> 29
// (160 km/h, the highest limit of the table).
void zevra_convertspeedlimit(const unsigned char* pLimit, unsigned char* pCode);
// Internal short profile type to its code: 8-15 -> 1-8, 16 -> 18, 17 -> 19,
// 18 -> 20, 19 -> 22, any other -> 0.
void zevra_convertprofileshort(const unsigned short* pType, unsigned short* pCode);
// Internal long profile type to its code: 1 -> 1, 2 -> 2, 3 -> 3, 4 -> 7,
// 5 -> 9, 6 -> 8, 7 -> 10, any other -> 0.
void zevra_convertprofilelong(const unsigned short* pType, unsigned short* pCode);

// ---- Value helpers for PROFILE LONG and PROFILE SHORT values ----

// (180 + longitude in degrees) x 10^7, truncated; out-of-range results are
// held at 0 and 0xFFFFFFFF.
unsigned int zevra_trans_longtitude_toint(double dLongitude);
// (90 + latitude in degrees) x 10^7, truncated, held like the longitude.
unsigned int zevra_trans_latitude_toint(double dLatitude);
// (1000 + altitude in metres) x 100, truncated, held like the longitude.
unsigned int zevra_trans_altitude_toint(double dAltitude);
// (51.1 + slope in percent) x 10, truncated.
int zevra_trans_slope(double dSlope);
// (angle + 360 when negative) / 1.417, truncated; angle in degrees.
int zevra_trans_heading(double dAngle);
// Two lane widths in the map's width unit (2.5 cm) to one 10-bit PROFILE
// SHORT value: bits 9-5 the second width, bits 4-0 the first, each in
// decimetres (w x 10 / 25, truncated) and held at 0 to 31 so that a wide
// lane never spills into its neighbour's half. 0, or 1 when value is null.
int zevra_trans_lanewidth(short sFirst, short sSecond, int* value);
// Curvature (1/m) to a 10-bit code around 511, finer for small curvatures;
// magnitudes from 0.16192 on give 0 (negative) and 1022 (positive); NaN
// gives 511.
int zevra_trans_curve(double dCurvature);

// ---- Decoders, frame code to physical value: 0, or 1 for an invalid code ----

// (int16 a x b) / c, plus 1 when the remainder exceeds c / 2; 0 when c is 0.
int compute_value(int a, int b, int c);
// 511 -> 0xFFFFFFFF; 0 to 510 -> code x 5 ms; else 0xFFFFFFFF and 1.
int zevra_convert_age(int iCode, unsigned int* pAge);
// 511 -> 0x7FFF; 0 to 510 -> code x 20 - 1280 cm/s; else 0x7FFF and 1.
int zevra_convert_speed(int iCode, int* pSpeed);
// Below 32 -> the table's km/h; else 255 and 1.
int zevra_convert_speed_limit(int iCode, unsigned char* pLimit);
// 31 -> 255; 0 to 30 -> percent; else 255 and 1.
int zevra_convert_probability(int iCode, unsigned char* pProb);
// 254 -> 0x7FFE; 255 -> 0x7FFF; 0 to 253 -> degrees -179 to 180; else 0x7FFF
// and 1.
int zevra_convert_heading(int iCode, short* pHeading);
// Short profile code to internal type: 1-8 -> 8-15, 16-19 -> 37-40; 1 (with
// type 0) for any other code.
int zevra_convert_profile_type_short(int iCode, unsigned short* pType);
// Long profile code to internal type: 1 -> 1, 2 -> 2, 3 -> 3, 7 -> 4, 8 -> 6,
// 9 -> 5, 10 -> 7, 16-19 -> 33-36; 1 (with type 0) for any other code.
int zevra_convert_profile_type_long(int iCode, unsigned short* pType);

// ---- Expected values: what a receiver reads back after coding ----

// Encoded and decoded again; the input itself when the code does not decode.
int zevra_expected_speed(int iSpeed);
unsigned char zevra_expected_prob(unsigned char ucProb);
unsigned int zevra_expected_age(unsigned int uiAge);
short zevra_expected_heading(short sHeading);
unsigned char zevra_expected_speedlimit(unsigned char ucLimit);
// 0xFFFFFFFF -> 8191; else (v & 0x1FFF) mod 8191.
unsigned int zevra_expected_tsoffset(unsigned int uiOffset);
// 0xFFFFFFFF -> 8191; else v mod 8191.
unsigned int zevra_expected_mcoffset(unsigned int uiOffset);
// v & 0x3F.
int zevra_expected_tspathid(int iPathId);
int zevra_expected_mcpathid(int iPathId);
int zevra_expected_tssubpathid(int iSubPathId);
int zevra_expected_mcsubpathid(int iSubPathId);
