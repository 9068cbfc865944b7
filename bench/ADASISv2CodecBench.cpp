// Time of one ADASIS v2 encode per kind: conversion of the record and packing
// of the 8 frame bytes (or of the 32-bit PROFILE LONG value).

#include <benchmark/benchmark.h>

#include "HorizonProvider/ADASISv2Codec.h"

namespace {

// The record is filled once, outside the timed loop, so an iteration costs one offset change, one
// encode and the two compiler barriers.
void BM_EncodePosition(benchmark::State& state)
{
    av2_position_t pos;
    pos.path_index = 8;
    pos.offset = 1234;
    pos.speed = 2500;
    pos.position_probability = 100;
    pos.age = 40;
    pos.relative_heading = -12;
    pos.current_lane = 2;
    unsigned char data[8];
    for (auto _ : state)
    {
        // A changing offset keeps the input from being a constant the compiler could fold. The
        // mask holds it to 13 bits, 0 to 8191: the first pass encodes 1235, and 8191 is followed
        // by 0.
        pos.offset = (pos.offset + 1) & 0x1FFF;
        benchmark::DoNotOptimize(zevra_encode_position_msg(&pos, data));
        // The benchmark never reads data. This barrier makes the compiler treat memory as
        // observed, so the frame bytes written by the encoder count as used.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EncodePosition);

void BM_EncodeSegment(benchmark::State& state)
{
    av2_segment_t seg;
    seg.path_index = 8;
    seg.functional_road_class = 2;
    seg.form_of_way = 1;
    seg.effective_speed_limit = 97;
    seg.lanes_driving_direction = 3;
    seg.relative_probability = 100;
    unsigned char data[8];
    for (auto _ : state)
    {
        seg.offset = (seg.offset + 1) & 0x1FFF;
        benchmark::DoNotOptimize(zevra_encode_segment_msg(&seg, data));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EncodeSegment);

void BM_EncodeStub(benchmark::State& state)
{
    av2_stub_t stub;
    stub.path_index = 8;
    stub.sub_path_index = 9;
    stub.turn_angle = 95;
    stub.relative_probability = 30;
    stub.form_of_way = 4;
    unsigned char data[8];
    for (auto _ : state)
    {
        stub.offset = (stub.offset + 1) & 0x1FFF;
        benchmark::DoNotOptimize(zevra_encode_stub_msg(&stub, data));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EncodeStub);

void BM_EncodeProfileShort(benchmark::State& state)
{
    // The message takes two profile points, so two records are prepared and both are passed to one
    // encode call.
    av2_profile_t first;
    first.path_index = 8;
    first.profile_type = 11;
    first.value = 511;
    first.accuracy = 1;
    // The copy gives both points the same path index, profile type and accuracy; only value and
    // offset are set apart afterwards.
    av2_profile_t second = first;
    second.value = 530;
    unsigned char data[8];
    for (auto _ : state)
    {
        // The mask is one bit narrower than in the other offset loops because the second point
        // lies 120 further on. With first at most 4095, second reaches at most 4215 and still fits
        // 13 bits; a mask of 0x1FFF would let it reach 8311.
        first.offset = (first.offset + 1) & 0xFFF;
        second.offset = first.offset + 120;
        benchmark::DoNotOptimize(zevra_encode_profile_short_msg(&first, &second, data));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EncodeProfileShort);

void BM_EncodeProfileLong(benchmark::State& state)
{
    av2_profile_t profile;
    profile.path_index = 8;
    profile.profile_type = 1;
    // The longitude is converted to its integer form once, before the loop, so this conversion is
    // not part of the measured time.
    profile.value = zevra_trans_longtitude_toint(116.3);
    unsigned char data[8];
    for (auto _ : state)
    {
        profile.offset = (profile.offset + 1) & 0x1FFF;
        benchmark::DoNotOptimize(zevra_encode_profile_long_msg(&profile, data));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EncodeProfileLong);

void BM_EncodeMetadata(benchmark::State& state)
{
    av2_metadata_t md;
    md.country_code = 156;
    md.region_code = 10848;
    md.driving_side = 1;
    md.protocol_major = 2;
    md.protocol_sub = 3;
    md.hardware_version = 1;
    md.map_provider = 6;
    md.map_year = 19;
    md.map_quarter = 2;
    unsigned char data[8];
    for (auto _ : state)
    {
        // This record has no offset, so the region code is varied instead, within 15 bits: 10848
        // becomes 10849 on the first pass, and 32767 is followed by 0. The cast is needed because
        // the addition is done in int.
        md.region_code = static_cast<uint16_t>((md.region_code + 1) & 0x7FFF);
        benchmark::DoNotOptimize(zevra_encode_metadata_msg(&md, data));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EncodeMetadata);

void BM_EncodeTrafficSign(benchmark::State& state)
{
    av2_profilelong_trafficsign sign;
    sign.sign_type = 87;
    sign.sign_value = 80;
    sign.sign_position = 2;
    unsigned int value = 0;
    for (auto _ : state)
    {
        // The cast wraps the value at 8 bits, so after 255 comes 0; the first pass encodes 81.
        sign.sign_value = static_cast<uint8_t>(sign.sign_value + 1);
        benchmark::DoNotOptimize(zevra_encode_trafficsign(&sign, &value));
        // The result goes into a single integer rather than a byte buffer, so marking that integer
        // as used is enough to keep the store, without a full memory barrier.
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_EncodeTrafficSign);

void BM_EncodeExtendedLane(benchmark::State& state)
{
    av2_profilelong_extended_lane lane;
    lane.lane_number = 2;
    lane.marking = 0x11;
    lane.lane_kind = 1;
    unsigned int value = 0;
    for (auto _ : state)
    {
        // Stepping the marking varies the input through the 256 values of a byte, starting at 0x12
        // and wrapping from 0xFF to 0.
        lane.marking = static_cast<uint8_t>(lane.marking + 1);
        benchmark::DoNotOptimize(zevra_encode_extendedlane(&lane, &value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_EncodeExtendedLane);

}  // namespace
