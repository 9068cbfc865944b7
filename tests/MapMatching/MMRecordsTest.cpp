/*
 * Checks the match result record: its defaults, that copy and move assignment carry values over,
 * and that clear() resets the motion values, model and flags but keeps the link, lane and matched
 * point last stored.
 */
#include "MapMatching/MMRecords.h"

#include <gtest/gtest.h>

#include <utility>

TEST(MMRecordsTest, ResultClearResetsOnlyTheStateFields)
{
    _MM_MAP_MATCHING_RESULT result;
    EXPECT_FALSE(result.m_bValid);
    EXPECT_TRUE(result.m_bDir);
    EXPECT_EQ(result.m_iModel, MM_MODEL_SEARCH);
    EXPECT_EQ(result.m_iSegment, 0);
    EXPECT_EQ(result.m_dLaneWidth, 0);

    // Values unlike the defaults checked above, so that after clear() a kept field can be told
    // from a reset one.
    result.m_stLinkKey = GeoLineKey(5, 6, 0);
    result.m_stLaneLinkKey = ME_LANE_LINK_KEY(ME_LANE_SECTION_KEY(GeoLineKey(5, 6, 0), 2), 1);
    result.m_stPoint = CMPoint(116.3, 39.9);
    result.m_stMatchedPoint = CMPoint(116.30001, 39.9);
    result.m_iSegment = 3;
    result.m_iLaneIndex = 1;
    result.m_dLaneWidth = 3.5;
    result.m_fSpeed = 12;
    result.m_fHeading = 90;
    result.m_fLinkAngle = 450;  // a two-way link run against a 270 degree segment
    result.m_iModel = MM_MODEL_TRACK;
    result.m_bValid = true;
    result.m_bOffCourse = true;
    result.m_bDir = false;

    _MM_MAP_MATCHING_RESULT copy;
    copy = result;
    // 450 is 270 + 180 and has to survive the copy as it is, not folded to 90.
    EXPECT_EQ(copy.m_fLinkAngle, 450);
    EXPECT_EQ(copy.GetPoint(), CMPoint(116.3, 39.9)) << "the vehicle point, not the matched point";
    _MM_MAP_MATCHING_RESULT moved;
    moved = std::move(copy);
    // Compared with result, since copy has been moved from.
    EXPECT_EQ(moved.m_stMatchedPoint, result.m_stMatchedPoint);

    result.clear();
    EXPECT_EQ(result.m_stLinkKey, GeoLineKey(5, 6, 0));
    EXPECT_EQ(result.m_stLaneLinkKey.m_ucIndex, 1);
    EXPECT_EQ(result.m_stMatchedPoint, CMPoint(116.30001, 39.9));
    EXPECT_EQ(result.m_iSegment, 3);
    EXPECT_EQ(result.m_iLaneIndex, 1);
    EXPECT_EQ(result.m_dLaneWidth, 3.5);
    EXPECT_EQ(result.m_fSpeed, 0);
    EXPECT_EQ(result.m_fHeading, 0);
    EXPECT_EQ(result.m_fLinkAngle, 0);
    EXPECT_EQ(result.m_iModel, MM_MODEL_SEARCH);
    EXPECT_FALSE(result.m_bValid);
    EXPECT_FALSE(result.m_bOffCourse);
    // The direction flag resets to true, unlike the other two flags.
    EXPECT_TRUE(result.m_bDir);
}
