/*
 * Checks the plain records that hold points, polylines and road segments for drawing: which
 * coordinates count as valid, what a new record holds, and what Clear leaves behind. The Clear
 * tests first fill a record with values unlike its defaults, so that a field left out of the reset
 * shows up. The segment tests also fix ownership: Clear deletes the polylines, while the
 * destructor leaves them to the caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MapView/HMIRecords.h"

namespace {

struct WgsCase
{
    double x;
    double y;
    bool bValid;
};

class HmiPointValidTest : public ::testing::TestWithParam<WgsCase>
{
};

}  // namespace

TEST_P(HmiPointValidTest, AcceptsOnlyPointsStrictlyInsideTheWindow)
{
    HMI_POINT p;
    p.x = GetParam().x;
    p.y = GetParam().y;
    EXPECT_EQ(p.IsCrdValidWGS(), GetParam().bValid) << p.x << ", " << p.y;
}

// Each bound itself is rejected, and 73.66666412353517, one digit higher in the last place, is
// accepted. The NaN rows matter because every ordered comparison with NaN is false: a check that
// only looked for values beyond a bound would let them through.
INSTANTIATE_TEST_SUITE_P(
    Points, HmiPointValidTest,
    ::testing::Values(WgsCase{0, 0, false}, WgsCase{116.4, 39.9, true},
                      WgsCase{std::numeric_limits<double>::quiet_NaN(), 40, false},
                      WgsCase{116.4, std::numeric_limits<double>::quiet_NaN(), false},
                      // On a bound (the single-precision values) is outside.
                      WgsCase{73.66666412353516, 39.9, false}, WgsCase{73.66666412353517, 39.9, true},
                      WgsCase{135.0416717529297, 39.9, false}, WgsCase{116.4, 3.8666670322418213, false},
                      WgsCase{116.4, 53.54999923706055, false}, WgsCase{116.4, 53.549999, true},
                      WgsCase{-116.4, 39.9, false}));

TEST(HmiPointTest, DefaultsAreZeroWithLevel31)
{
    const HMI_POINT p;
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.z, 0.0);
    EXPECT_EQ(p.level, 31);
    EXPECT_EQ(p.heading, 0.0);
}

TEST(HmiPointListTest, ClearEmptiesPointsCountAndBounds)
{
    HMI_POINT_LIST list;
    EXPECT_EQ(list.count, 0);
    EXPECT_FALSE(list.bounds.IsInit());
    HMI_POINT p;
    p.x = 116.4;
    p.y = 39.9;
    list.points.push_back(p);
    // The count is a field of its own, set by hand beside the vector, so Clear has to reset both.
    list.count = 1;
    list.bounds.Expand(CMPoint(p.x, p.y));
    list.Clear();
    EXPECT_EQ(list.count, 0);
    EXPECT_TRUE(list.points.empty());
    EXPECT_FALSE(list.bounds.IsInit());
}

TEST(HmiLinkTest, ClearResetsEverythingToTheEmptyPolyline)
{
    HMI_LINK link;
    link.points.push_back(HMI_POINT());
    link.headCandidates.insert(GeoLineKey(1, 2, 0));
    link.tailCandidates.insert(GeoLineKey(1, 3, 0));
    link.bounds.Expand(CMPoint(1, 1));
    link.key = GeoLineKey(1, 1, 0);
    link.roadClass = static_cast<PRIORITY_ROAD_CLASS>(3);
    link.Clear();
    EXPECT_TRUE(link.points.empty());
    EXPECT_TRUE(link.headCandidates.empty());
    EXPECT_TRUE(link.tailCandidates.empty());
    EXPECT_FALSE(link.bounds.IsInit());
    EXPECT_EQ(link.key, GeoLineKey(0, 0, 0));
    EXPECT_EQ(link.roadClass, PRIORITY_ROAD_CLASS_0);
}

TEST(RoadSegmentsTest, ClearDeletesThePolylinesSkipsNullAndEmptiesTheIndexes)
{
    // Run under the leak checker: the two polylines must be freed.
    ROAD_SEGMENTS segments;
    HMI_LINK* pFirst = new HMI_LINK();
    HMI_LINK* pSecond = new HMI_LINK();
    // The set holds the pointers that Clear deletes, here with a null among them. The maps below
    // refer to the same objects, so deleting through them as well would free a polyline twice.
    segments.links = {pFirst, pSecond, nullptr};
    segments.members[GeoLineKey(1, 1, 0)] = pFirst;
    segments.headIndex[GeoLineKey(1, 2, 0)] = pFirst;
    segments.tailIndex[GeoLineKey(1, 3, 0)] = pSecond;
    segments.Clear();
    EXPECT_TRUE(segments.links.empty());
    EXPECT_TRUE(segments.members.empty());
    EXPECT_TRUE(segments.headIndex.empty());
    EXPECT_TRUE(segments.tailIndex.empty());
}

TEST(RoadSegmentsTest, DestroyingWithoutClearLeavesThePolylinesToTheOwner)
{
    HMI_LINK* pLink = new HMI_LINK();
    pLink->key = GeoLineKey(7, 1, 0);
    {
        ROAD_SEGMENTS segments;
        segments.links.insert(pLink);
    }
    // This read touches the polyline after the container is gone. Were the destructor to delete
    // it, the read would use freed memory and the delete below would free it again.
    EXPECT_EQ(pLink->key, GeoLineKey(7, 1, 0));  // still alive
    delete pLink;
}
