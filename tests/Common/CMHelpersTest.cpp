/*
 * Covers three small helper groups: reading and writing bits and narrow signed fields, the
 * millisecond counter and the time-based name, and a 4 x 4 matrix of doubles. The bit tests
 * concentrate on the sign bit and on positions beyond the type's width, the time tests allow for a
 * busy machine, and the matrix tests fix the storage order that indexing with 4 * row + column
 * relies on.
 */
#include "Common/CMBits.h"
#include "Common/CMTime.h"
#include "Common/CMatrixD.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>

namespace {

TEST(CMBitsTest, GetAndSetSingleBits)
{
    EXPECT_TRUE(GetBit<int>(-1, 31));
    EXPECT_FALSE(GetBit<int>(0x7FFFFFFF, 31));
    EXPECT_TRUE(GetBit<unsigned int>(0x10000u, 16));
    EXPECT_TRUE(GetBit<unsigned long long>(1ull << 62, 62));
    EXPECT_FALSE(GetBit<unsigned long long>(1ull << 62, 63));
    // Shifting by the full width of a type is undefined in C++, so such a position has to be
    // answered with false before any shift.
    EXPECT_FALSE(GetBit<unsigned int>(0xFFFFFFFFu, 32));  // beyond the width

    unsigned long long ull = 0;
    SetBit<unsigned long long>(ull, 63, true);
    EXPECT_EQ(1ull << 63, ull);
    unsigned int ui = 3;
    SetBit<unsigned int>(ui, 0, false);
    EXPECT_EQ(2u, ui);
    SetBit<unsigned int>(ui, 40, true);  // beyond the width: nothing
    EXPECT_EQ(2u, ui);
    long long ll = 0;
    SetBit<long long>(ll, 63, true);
    EXPECT_LT(ll, 0);
    SetBit<long long>(ll, 63, false);
    EXPECT_EQ(0, ll);
}

TEST(CMBitsTest, SignedReadsShortFields)
{
    struct Case
    {
        unsigned int value;
        unsigned char bits;
        long long expected;
    };
    // The top bit of the field carries the sign. 5 is 101 in binary: in 3 bits that is 5 - 8 = -3,
    // in 4 bits the top bit is clear and it stays 5.
    const Case cases[] = {
        {5, 3, -3},
        {5, 4, 5},
        {2147483647u, 31, -1},
        {1073741823u, 31, 1073741823},
        {2147483648u, 32, -2147483648LL},
        {1, 1, -1},
    };
    for (const Case& c : cases)
    {
        long long out = 12345;
        Signed<unsigned int, long long>(c.value, out, c.bits);
        EXPECT_EQ(c.expected, out) << c.value << " in " << int(c.bits) << " bits";
    }
    // A width outside 1 to 32 leaves the output as it was, so callers need a defined value in it
    // beforehand.
    for (unsigned char bad : {0, 33})
    {
        long long out = 12345;
        Signed<unsigned int, long long>(5, out, bad);
        EXPECT_EQ(12345, out);
    }
}

TEST(CMTimeTest, TickCountStartsWithinTheFirstSecondAndAdvances)
{
    const long long first = GetTickCount();
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 999);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const long long later = GetTickCount();
    // Slightly under the 30 ms slept, which leaves room for rounding to whole milliseconds.
    EXPECT_GE(later - first, 25);
    EXPECT_LT(later - first, 5000);
}

TEST(CMTimeTest, NameStringIsTheLocalTimeInFourteenDigits)
{
    auto stamp = [] {
        const time_t now = time(nullptr);
        tm local{};
        localtime_r(&now, &local);
        char text[32];
        strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
        return std::string(text);
    };
    // The clock may move to the next second around the call, so a stamp is taken on either side
    // and the name may match one or the other.
    const std::string before = stamp();
    const std::string name = GetNameStringViaDatatime();
    const std::string after = stamp();
    ASSERT_EQ(14u, name.size());
    for (char ch : name)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch))) << name;
    EXPECT_TRUE(name == before || name == after) << name;
}

TEST(CMatrixDTest, ConstantsAndRowOrder)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(r == c ? 1.0 : 0.0, CMatrixD::IDENTITY.m_dValues[4 * r + c]);
            EXPECT_EQ(0.0, CMatrixD::ZERO.m_dValues[4 * r + c]);
        }
    }
    const CMatrixD m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    EXPECT_EQ(6.0, m.m_dValues[4 * 1 + 2]);  // row 1, column 2
}

TEST(CMatrixDTest, DefaultProductAndScale)
{
    const CMatrixD m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const CMatrixD identity;
    const CMatrixD left = CMatrixD::IDENTITY * m;
    const CMatrixD right = m.concatenate(identity);
    // Row-major product: (m * m)(1, 2) = row 1 of m times column 2 of m.
    const CMatrixD square = m * m;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(CMatrixD::IDENTITY.m_dValues[i], identity.m_dValues[i]) << i;
        EXPECT_EQ(m.m_dValues[i], left.m_dValues[i]) << i;
        EXPECT_EQ(m.m_dValues[i], right.m_dValues[i]) << i;
    }
    // 8 + 30 + 60 + 98 = 196. With rows and columns swapped, element (1, 2) would be 286, so the
    // check tells the two orders apart.
    EXPECT_EQ(4 * 2 + 5 * 6 + 6 * 10 + 7 * 14, square.m_dValues[4 * 1 + 2]);

    CMatrixD scaled = m;
    // The diagonal is replaced, not multiplied: element 0 was 0 and becomes 0.5.
    scaled.setScale(Ogre::Vector3(0.5f, 2.0f, 3.0f));
    EXPECT_EQ(0.5, scaled.m_dValues[0]);
    EXPECT_EQ(2.0, scaled.m_dValues[5]);
    EXPECT_EQ(3.0, scaled.m_dValues[10]);
    EXPECT_EQ(15.0, scaled.m_dValues[15]);  // the rest stays
    EXPECT_EQ(1.0, scaled.m_dValues[1]);
}

}  // namespace
