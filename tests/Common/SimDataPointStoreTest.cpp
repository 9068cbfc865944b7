// The simulation's shared path store: what the sender takes, the flag, and
// one writer with two readers on threads (also run under ThreadSanitizer,
// scripts/tsan.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Common/SimDataPointStore.h"

namespace {

class SimDataPointStoreTest : public ::testing::Test
{
protected:
    void TearDown() override { g_SimDataPoints.Clear(); }
};

TEST_F(SimDataPointStoreTest, TheStoreStartsEmptyWithItsFlagDown)
{
    EXPECT_FALSE(HaveRouteResultPoints());
    EXPECT_EQ(g_SimDataPoints.Size(), 0u);
}

TEST_F(SimDataPointStoreTest, TheSenderTakesACopyAndLowersTheFlag)
{
    g_SimDataPoints.Append(CMPoint(116.3, 39.9, 1));
    g_SimDataPoints.Append({CMPoint(116.4, 39.9, 2), CMPoint(116.5, 39.9, 3)});
    EXPECT_FALSE(HaveRouteResultPoints());
    EXPECT_TRUE(g_SimDataPoints.RaiseFlag());
    EXPECT_TRUE(HaveRouteResultPoints());

    std::vector<CMPoint> points = {CMPoint(1, 1), CMPoint(2, 2), CMPoint(3, 3), CMPoint(4, 4)};
    GetRouteResultPoints(points);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2], CMPoint(116.5, 39.9, 3));
    EXPECT_FALSE(HaveRouteResultPoints());
    EXPECT_EQ(g_SimDataPoints.Size(), 3u);

    // A further call copies the same points again, the flag already down.
    std::vector<CMPoint> again;
    GetRouteResultPoints(again);
    EXPECT_EQ(again, points);
    EXPECT_EQ(g_SimDataPoints.Copy(), points);
}

// The flag is up only while the store holds points: an empty store does not
// raise it, and emptying lowers it.
TEST_F(SimDataPointStoreTest, AnEmptyStoreHasNoFlagAndLeavesTheCallersList)
{
    EXPECT_FALSE(g_SimDataPoints.RaiseFlag());
    EXPECT_FALSE(HaveRouteResultPoints());

    g_SimDataPoints.Append(CMPoint(116.3, 39.9));
    ASSERT_TRUE(g_SimDataPoints.RaiseFlag());
    g_SimDataPoints.Clear();
    EXPECT_FALSE(HaveRouteResultPoints());

    std::vector<CMPoint> points = {CMPoint(1, 2)};
    GetRouteResultPoints(points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], CMPoint(1, 2));
}

// A path of batch i: three points whose x is i and whose y numbers them.
std::vector<CMPoint> Batch(int i)
{
    return {CMPoint(i, 0), CMPoint(i, 1), CMPoint(i, 2)};
}

// True when the list is whole batches, each three points of one i.
bool WholeBatches(const std::vector<CMPoint>& points)
{
    if (points.size() % 3 != 0)
        return false;
    for (std::size_t j = 0; j < points.size(); ++j)
    {
        if (points[j].getX() != points[j - j % 3].getX() || points[j].getY() != static_cast<double>(j % 3))
            return false;
    }
    return true;
}

TEST_F(SimDataPointStoreTest, OneWriterAndTwoReadersSeeWholePaths)
{
    std::atomic<bool> bDone(false);
    std::atomic<int> iBroken(0);
    std::atomic<long> lCopies(0);
    std::thread writer([&] {
        for (int i = 0; i < 10000; ++i)
        {
            g_SimDataPoints.Append(Batch(i));
            g_SimDataPoints.RaiseFlag();
            if (i % 2 == 1)
                g_SimDataPoints.Clear();
        }
        bDone = true;
    });
    std::thread copier([&] {
        do
        {
            if (!WholeBatches(g_SimDataPoints.Copy()))
                ++iBroken;
            ++lCopies;
        } while (!bDone);
    });
    std::thread sender([&] {
        std::vector<CMPoint> points;
        while (!bDone)
        {
            if (HaveRouteResultPoints())
            {
                GetRouteResultPoints(points);
                if (!WholeBatches(points))
                    ++iBroken;
                ++lCopies;
            }
        }
    });
    writer.join();
    copier.join();
    sender.join();
    EXPECT_EQ(iBroken.load(), 0);
    EXPECT_GT(lCopies.load(), 0);
    // The writer's last step emptied the store, which lowers the flag.
    EXPECT_EQ(g_SimDataPoints.Size(), 0u);
    EXPECT_FALSE(HaveRouteResultPoints());
}

}  // namespace
