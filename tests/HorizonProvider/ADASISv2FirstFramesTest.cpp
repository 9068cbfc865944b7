// The cyclic counters from the start of a process. The counters are statics
// of the process, so this file holds a single test in an executable of its
// own: whichever way it is run, its frames are the first of their kinds.

#include "HorizonProvider/ADASISv2Codec.h"

#include <gtest/gtest.h>

#include <array>

namespace {

typedef std::array<unsigned char, 8> Bytes;

TEST(ADASISv2FirstFrames, FirstFrameOfEachKindCarriesOneAndTheFifthOneAgain)
{
    // POSITION: path 8, offset 0, speed 0, probability 100, age 0, heading 0,
    // lane 5.
    av2_position_t pos;
    pos.path_index = 8;
    pos.offset = 0;
    pos.speed = 0;
    pos.position_probability = 100;
    pos.age = 0;
    pos.relative_heading = 0;
    pos.current_lane = 5;
    Bytes b{};
    ASSERT_EQ(zevra_encode_position_msg(&pos, b.data()), 0);
    EXPECT_EQ(b, (Bytes{0x20, 0x00, 0x48, 0x3C, 0x00, 0x0A, 0x40, 0x00}));

    // The invalid STUB of a new path: path 0, offset 8191, the rest 0.
    av2_stub_t stub;
    stub.path_index = 0;
    stub.offset = 8191;
    ASSERT_EQ(zevra_encode_stub_msg(&stub, b.data()), 0);
    EXPECT_EQ(b, (Bytes{0x7F, 0xFF, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00}));

    // Counters 1, 2, 3, 0, 1 for every kind, each kind on its own; the first
    // POSITION and STUB were the two frames above.
    av2_segment_t seg;
    av2_profile_t profile;
    profile.profile_type = 8;
    av2_metadata_t md;
    const int expected[] = {1, 2, 3, 0, 1};
    for (int n = 0; n < 5; ++n)
    {
        Bytes f[6];
        ASSERT_EQ(zevra_encode_segment_msg(&seg, f[0].data()), 0);
        ASSERT_EQ(zevra_encode_profile_short_msg(&profile, &profile, f[1].data()), 0);
        ASSERT_EQ(zevra_encode_profile_long_msg(&profile, f[2].data()), 0);
        ASSERT_EQ(zevra_encode_metadata_msg(&md, f[3].data()), 0);
        const int kinds = n == 0 ? 4 : 6;
        if (n > 0)
        {
            ASSERT_EQ(zevra_encode_position_msg(&pos, f[4].data()), 0);
            ASSERT_EQ(zevra_encode_stub_msg(&stub, f[5].data()), 0);
        }
        for (int k = 0; k < kinds; ++k)
            EXPECT_EQ(f[k][2] >> 6, expected[n]) << "frame " << n + 1 << " of kind " << k;
    }
}

}  // namespace
