// The route geometry records: their initial state and how they copy.
#include <gtest/gtest.h>

#include <utility>

#include "MapView/KSimuData.h"

namespace {

TEST(KSimuDataTest, ANewRecordIsEmptyWithStateOne)
{
    KSimuData record;
    EXPECT_EQ(record.GetShapePointCount(), 0u);
    EXPECT_EQ(record.m_uState, 1);
    EXPECT_EQ(record.m_bDirection, 1);
    EXPECT_FALSE(record.m_linkKey.IsInit());

    // Merging a box into the new record's box yields exactly that box.
    OGREnvelope box;
    // The x range 1 to 2 leaves out zero on purpose: if a new record's box started as the point
    // (0, 0), the merge would give MinX 0 instead of 1.
    box.MinX = 1;
    box.MaxX = 2;
    box.MinY = -3;
    box.MaxY = 4;
    OGREnvelope merged = record.m_rcBound.GetEnvelope();
    merged.Merge(box);
    EXPECT_EQ(CMRect(merged), CMRect(box));

    record.GetShapePointBuf().push_back(CMPoint(1, 2, 3));
    EXPECT_EQ(record.GetShapePointCount(), 1u);
}

TEST(KSimuDataTest, MovingABoundaryLeavesTheSourceLines)
{
    HMI_BOUNDARY source;
    source.m_lineRight.addPoint(116.3, 39.9, 1);
    source.m_lineRight.addPoint(116.4, 39.9, 2);
    source.m_lineLeft.addPoint(116.3, 39.91, 3);

    // Moving acts as a copy for these lines: the source keeps its 2 right and 1 left points and
    // may still be read. The move assignment below is held to the same rule, altitudes included.
    HMI_BOUNDARY moved(std::move(source));
    EXPECT_EQ(moved.m_lineRight.getNumPoints(), 2);
    EXPECT_EQ(moved.m_lineLeft.getNumPoints(), 1);
    EXPECT_EQ(source.m_lineRight.getNumPoints(), 2);
    EXPECT_EQ(source.m_lineLeft.getNumPoints(), 1);

    HMI_BOUNDARY assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.m_lineRight.getNumPoints(), 2);
    EXPECT_EQ(moved.m_lineRight.getNumPoints(), 2);
    EXPECT_DOUBLE_EQ(moved.m_lineLeft.getZ(0), 3);
}

TEST(KSimuDataTest, ALaneCountChangeStartsAtZero)
{
    // A const object without an initialiser compiles only if the type sets its own defaults, so
    // the zeros checked here come from the type and not from the test.
    const MChangeLaneNum change;
    EXPECT_EQ(change.m_usLaneNum, 0);
    EXPECT_EQ(change.m_ulX, 0u);
    EXPECT_EQ(change.m_ulY, 0u);
    EXPECT_EQ(change.m_iZ, 0);
    EXPECT_EQ(SIM_PLACE_START, 1);
    EXPECT_EQ(SIM_PLACE_END, 2);
}

}  // namespace
