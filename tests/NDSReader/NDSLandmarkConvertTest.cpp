/*
 * Checks how the parser turns raw landmark objects into records: vectors become NDS points,
 * outlines become bounding boxes, and absent optional values leave the record's defaults. Raw
 * objects come from the ndsgen helpers, and expected positions are worked out separately in grid
 * steps from the centre of one shared tile. The tile's landmark block goes into each object parser
 * along with the object and the record to fill. The last two tests leave the parser out and check
 * the records themselves, namely their conversion to degrees and their ownership of the lane range
 * mask.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Common/CMSingleton.h"
#include "Common/CMTile.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSLandmarkTile.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "NDSReader/NDSLandmarkWall.h"
#include "NDSReader/NDSLaneRange.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/NdsTileFixtures.h"
#include "tests/support/ParserCleanup.h"
#include "tools/ndsgen/LandmarkWriter.h"

namespace {

using nds::common::geometry3d::PathVector3D;
using nds::common::geometry3d::Vector3D;
using nds::landmark::main::LandmarkObjectMarkingType;
using nds::landmark::main::LandmarkObjectPoleType;
using nds::lane::attrdefs::LaneRangeType;

// The fixture and Steps must use the same tile, or the expected points would be measured from
// another centre.
const int kTile = testsupport::MapTile();

// Takes the bits last, unlike Vector3D itself. The default of 16 matches the grid in Steps, so
// V(3, 4) read from the tile centre lies at Steps(3, 4).
Vector3D V(std::int32_t lon, std::int32_t lat, std::int32_t height = 0, std::uint8_t bits = 16)
{
    return Vector3D{bits, lon, lat, height};
}

// A path from v0 through the tail vectors.
PathVector3D Path(const Vector3D& v0, const std::vector<Vector3D>& tail = {})
{
    PathVector3D path;
    path.v0 = v0;
    path.tail = tail;
    return path;
}

// The NDS point d steps (of 2^16 per tile side) from the tile centre.
CMPoint Steps(double dx, double dy, double z = 0)
{
    const CMTile tile(kTile);
    // The grid for 16 bits, the default of V. Vectors with other bits have to be scaled by the
    // caller. Heights are passed through without scaling.
    const CMSize step = GetGridUnitViaTileId(kTile, 16);
    return CMPoint(tile.Center().getX() + dx * step.Width(), tile.Center().getY() + dy * step.Height(), z);
}

// Takes the coordinates one by one because a CMLine hands them out by index and not as a point.
void ExpectPoint(const CMPoint& expected, double x, double y, double z, const char* what)
{
    EXPECT_DOUBLE_EQ(expected.getX(), x) << what;
    EXPECT_DOUBLE_EQ(expected.getY(), y) << what;
    EXPECT_DOUBLE_EQ(expected.getZ(), z) << what;
}

// Each test gets its own tile, while the parser is the singleton shared by the whole process.
class LandmarkConvert : public ::testing::Test
{
protected:
    LandmarkConvert() : m_impl(kTile) {}
    NDSLandmarkTile& Tile() { return *m_impl.GetLandmarkTile(); }
    NDSParser& Parser() { return *GetSingleton4NDSParser(); }

    NDSTileImpl m_impl;
};

TEST_F(LandmarkConvert, VectorsAreGridStepsFromTheTileCentreOrTheVertexBefore)
{
    const CMTile tile(kTile);
    CMPoint p;
    Parser().ParseVector3DViaTileCenter(V(0, 0, 0), p, tile);
    ExpectPoint(tile.Center(), p.getX(), p.getY(), p.getZ(), "zero vector");

    // The step follows each vector's own bits: 8 bits are 256 times 16 bits.
    Parser().ParseVector3DViaTileCenter(V(3, -2, 45, 8), p, tile);
    // At 8 bits one step is 2^(16-8) = 256 steps of 16 bits, so 3 and -2 become 768 and -512. The
    // height 45 is not scaled.
    ExpectPoint(Steps(3 * 256, -2 * 256, 45), p.getX(), p.getY(), p.getZ(), "8-bit vector");

    CMLine line;
    line.addPoint(1.0, 2.0);  // the path is appended, not replacing
    Parser().ParsePathVector3D(Path(V(10, 20, 100), {V(1, 0, 5), V(1, 0, -7), V(0, -3, 0)}), line, tile);
    ASSERT_EQ(5, line.getNumPoints());
    // Running sums of the path, heights included: 100 + 5 = 105, 105 - 7 = 98, then 98 + 0. The
    // line held one point before, so vertex i is found at index i + 1.
    const double expected[][3] = {{10, 20, 100}, {11, 20, 105}, {12, 20, 98}, {12, 17, 98}};
    for (int i = 0; i < 4; ++i)
    {
        const CMPoint e = Steps(expected[i][0], expected[i][1], expected[i][2]);
        ExpectPoint(e, line.getX(i + 1), line.getY(i + 1), line.getZ(i + 1), "path vertex");
    }
}

TEST_F(LandmarkConvert, LaneRangesTakeTheirTypeAndValues)
{
    using nds::lane::attrdefs::LaneRange;
    using nds::lane::attrdefs::PathRange;
    using nds::lane::attrdefs::PercentageRange;
    // A position is a share of what its bits can hold: 128 of 8 bits gives 50 and 255 gives 100.
    // With 0 bits there is nothing to divide by, and the result is 0 whatever the position.
    auto percentage = [](std::uint8_t bits, std::uint32_t start, std::uint32_t end) {
        PercentageRange r;
        r.startPosition = {bits, start};
        r.endPosition = {bits, end};
        LaneRange range;
        range.range = r;
        return range;
    };
    // The start fits the short vertex number. For the end, 15 sends the reader on to extNumVx, and
    // the 255 there sends it on to the 16-bit number, so the result is 700.
    PathRange path;
    path.start.numVx4 = 4;
    path.end.numVx4 = 15;
    path.end.extNumVx = nds::common::ExtNumVx{255, std::uint16_t{700}};
    LaneRange pathRange;
    pathRange.range = path;
    LaneRange complete;
    complete.range = nds::lane::attrdefs::CompleteRange();
    LaneRange tValues;
    tValues.range = nds::lane::attrdefs::TValuesRange();

    struct Case
    {
        const char* name;
        LaneRange in;
        unsigned type, start, end;
    };
    const Case cases[] = {
        {"no range", LaneRange(), 0, 0, 0},
        {"complete", complete, 1, 0, 100},
        {"path: short and 16-bit vertex numbers", pathRange, 2, 4, 700},
        {"percentage 0 .. 128 of 8 bits", percentage(8, 0, 128), 3, 0, 50},
        {"percentage 255 of 8 bits", percentage(8, 255, 255), 3, 100, 100},
        {"percentage without bits", percentage(0, 5, 9), 3, 0, 0},
        {"t values", tValues, 4, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Starting from 9, 9, 9 shows that all three values are written in every row, even where
        // the result is zero.
        NDSLaneRange out(9, 9, 9);
        EXPECT_EQ(0, Parser().ParseLaneRange(c.in, out));
        EXPECT_EQ(c.type, out.GetType()) << c.name;
        EXPECT_EQ(c.start, out.GetStartValue()) << c.name;
        EXPECT_EQ(c.end, out.GetEndValue()) << c.name;
    }

    NDSLaneRangeMask mask;
    // The entry without a range keeps its place in the mask, so the complete range is found at
    // index 1.
    Parser().ParseLaneRangeMask(ndsgen::LaneRangeMaskOf(std::uint16_t{42}, {LaneRangeType::NO_RANGE,
                                                                            LaneRangeType::COMPLETE_RANGE}),
                                mask);
    EXPECT_EQ(42, mask.GetLaneGroupId());
    ASSERT_EQ(2u, mask.GetLaneRanges().size());
    EXPECT_EQ(1u, mask.GetLaneRanges()[1]->GetType());
    // Without a lane group the id reads 0xFFFF, and an empty range list stays empty.
    NDSLaneRangeMask noGroup;
    Parser().ParseLaneRangeMask(ndsgen::LaneRangeMaskOf(std::nullopt, {}), noGroup);
    EXPECT_EQ(0xFFFF, noGroup.GetLaneGroupId());
    EXPECT_TRUE(noGroup.GetLaneRanges().empty());
}

TEST_F(LandmarkConvert, SignTakesShapeMeaningAndOutlineBox)
{
    // The outline runs (-2, 5, 200), (2, 5, 200), (2, 5, 280), (-2, 5, 280): a flat upright
    // rectangle. The box is 4 steps wide and 80 high and has no depth in y.
    const PathVector3D outline = Path(V(-2, 5, 200), {V(4, 0, 0), V(0, 0, 80), V(-4, 0, 0)});
    NDSLandMarkSign sign;
    EXPECT_EQ(0, Parser().ParseSign(ndsgen::SignObject(0x12, std::uint16_t{0x1A3}, outline), sign, Tile()));
    EXPECT_EQ(0x12u, sign.GetShape());
    EXPECT_EQ(0xA3u, sign.GetSignType());  // the meaning cut to 8 bits
    EXPECT_EQ(0, sign.GetDiameter());
    const CMPoint low = Steps(-2, 5, 200);
    const CMPoint high = Steps(2, 5, 280);
    EXPECT_DOUBLE_EQ(low.getX(), sign.GetBoundingBox().GetMinX());
    EXPECT_DOUBLE_EQ(high.getX(), sign.GetBoundingBox().GetMaxX());
    EXPECT_DOUBLE_EQ(low.getY(), sign.GetBoundingBox().GetMaxY());
    EXPECT_DOUBLE_EQ(200, sign.GetBoundingBox().GetMinZ());
    EXPECT_DOUBLE_EQ(280, sign.GetBoundingBox().GetMaxZ());

    // Without meaning the type stays 255; the shape is still set.
    NDSLandMarkSign plain;
    Parser().ParseSign(ndsgen::SignObject(4, std::nullopt, outline), plain, Tile());
    EXPECT_EQ(255u, plain.GetSignType());
    EXPECT_EQ(4u, plain.GetShape());
    // The raw object gives no sign position, so the record keeps its default.
    EXPECT_EQ(NDSLandMarkSign::DEFAULT_SIGN_POSITION, plain.GetSignPosition());
}

TEST_F(LandmarkConvert, MarkingHasCentreLineOrBoundingBox)
{
    NDSLandMarkMarking line;
    // After type and colour the helper takes the outline and then the centre line. Here only the
    // centre line is given.
    Parser().ParseMarking(ndsgen::MarkingObject(LandmarkObjectMarkingType::STOP_LINE, std::uint8_t{3}, std::nullopt,
                                                Path(V(1, 1), {V(0, 6)})),
                          line, Tile());
    EXPECT_EQ(8u, line.GetMarkingType());
    EXPECT_EQ(3u, line.GetColor());
    EXPECT_TRUE(line.HasCenterline());
    EXPECT_FALSE(line.HasBoundingBox());
    // A missing box must stay uninitialised. A box at zero would look like a real place.
    EXPECT_FALSE(line.GetBoundingBox().GetEnvelope().IsInit());
    ASSERT_EQ(2, line.GetCenterline().getNumPoints());
    // Index 1 is the second vertex, at 1 + 6 = 7 steps in y.
    EXPECT_DOUBLE_EQ(Steps(1, 7).getY(), line.GetCenterline().getY(1));

    NDSLandMarkMarking arrow;
    Parser().ParseMarking(ndsgen::MarkingObject(LandmarkObjectMarkingType::ARROW_LEFT, std::nullopt,
                                                Path(V(0, 0), {V(3, 4)}), std::nullopt),
                          arrow, Tile());
    EXPECT_EQ(2u, arrow.GetMarkingType());
    EXPECT_EQ(15u, arrow.GetColor());  // no colour
    EXPECT_FALSE(arrow.HasCenterline());
    EXPECT_TRUE(arrow.HasBoundingBox());
    EXPECT_DOUBLE_EQ(Steps(3, 4).getX(), arrow.GetBoundingBox().GetMaxX());

    // The box is there exactly when the map gave an outline: with both, both
    // are there; with neither, neither.
    NDSLandMarkMarking both;
    Parser().ParseMarking(ndsgen::MarkingObject(LandmarkObjectMarkingType::CROSSWALK, std::nullopt,
                                                Path(V(0, 0), {V(3, 4)}), Path(V(1, 1), {V(0, 6)})),
                          both, Tile());
    EXPECT_TRUE(both.HasCenterline());
    EXPECT_TRUE(both.HasBoundingBox());
    NDSLandMarkMarking bare;
    Parser().ParseMarking(
        ndsgen::MarkingObject(LandmarkObjectMarkingType::TEXT, std::nullopt, std::nullopt, std::nullopt), bare,
        Tile());
    EXPECT_FALSE(bare.HasCenterline());
    EXPECT_FALSE(bare.HasBoundingBox());
    EXPECT_FALSE(bare.GetBoundingBox().GetEnvelope().IsInit());
}

TEST_F(LandmarkConvert, TrafficLightAndWallTakeTheirOutlineBox)
{
    NDSLandmarkTrafficLight light;
    // The second vertex lies at x 5 + 1 = 6 and height 500 + 150 = 650, which sets the upper
    // bounds of the box.
    Parser().ParseTrafficLight(ndsgen::TrafficLightObject(Path(V(5, 5, 500), {V(1, 0, 150)})), light, Tile());
    EXPECT_DOUBLE_EQ(Steps(5, 5).getX(), light.GetBoundingBox().GetMinX());
    EXPECT_DOUBLE_EQ(Steps(6, 5).getX(), light.GetBoundingBox().GetMaxX());
    EXPECT_DOUBLE_EQ(650, light.GetBoundingBox().GetMaxZ());

    NDSLandmarkWall wall;
    // The outline goes from -9 to -9 + 18 = 9 in x and then rises by 300, so the box is centred on
    // the tile in x.
    Parser().ParseWall(ndsgen::WallObject(Path(V(-9, 0, 0), {V(18, 0, 0), V(0, 0, 300)})), wall, Tile());
    EXPECT_DOUBLE_EQ(Steps(-9, 0).getX(), wall.GetBoundingBox().GetMinX());
    EXPECT_DOUBLE_EQ(Steps(9, 0).getX(), wall.GetBoundingBox().GetMaxX());
    EXPECT_DOUBLE_EQ(300, wall.GetBoundingBox().GetMaxZ());

    // An outline of one vertex gives a box of one point.
    NDSLandmarkWall post;
    Parser().ParseWall(ndsgen::WallObject(Path(V(0, 0))), post, Tile());
    EXPECT_DOUBLE_EQ(post.GetBoundingBox().GetMinX(), post.GetBoundingBox().GetMaxX());
}

TEST_F(LandmarkConvert, PolePositionsAreMeasuredFromThePolesPosition)
{
    NDSLandmarkPole pole;
    // The position has to be set before ParsePole, which adds the ground and top offsets to it.
    pole.SetPosition(Steps(100, -50, 20));
    Parser().ParsePole(ndsgen::PoleObject(LandmarkObjectPoleType::GANTRY_POLE, V(1, 0, 0), V(0, -2, 900), 30,
                                          std::uint16_t{12}, 900),
                       pole, Tile());
    ASSERT_TRUE(pole.HasPositionGround());
    ASSERT_TRUE(pole.HasPositionTop());
    EXPECT_EQ(Steps(101, -50, 20), pole.GetPositionGround());
    // The top is measured from the pole's position and not from the ground point: x stays 100
    // rather than 101, y is -50 - 2 and z is 20 + 900.
    EXPECT_EQ(Steps(100, -52, 920), pole.GetPositionTop());
    EXPECT_EQ(30, pole.GetDiameter());
    EXPECT_EQ(12, pole.GetDiameterTop());
    EXPECT_EQ(900, pole.GetHeight());
    EXPECT_EQ(4u, pole.GetType());

    // No top is given here: HasPositionTop tells so, while the getters still return a default
    // point and a top diameter of 0.
    NDSLandmarkPole post;
    Parser().ParsePole(ndsgen::PoleObject(LandmarkObjectPoleType::DELINEATOR_POST, V(0, 0, 0), std::nullopt, 8,
                                          std::nullopt, 100),
                       post, Tile());
    EXPECT_FALSE(post.HasPositionTop());
    EXPECT_EQ(CMPoint(), post.GetPositionTop());
    EXPECT_EQ(0, post.GetDiameterTop());
    EXPECT_EQ(2u, post.GetType());
}

// A parser has to look at the kind of object before it reads from it. Given a wall, the other four
// parsers leave bounding boxes, colour and pole positions as the constructors set them.
TEST_F(LandmarkConvert, ObjectOfAnotherKindLeavesTheDefaults)
{
    const auto wall = ndsgen::WallObject(Path(V(1, 1)));
    NDSLandMarkSign sign;
    NDSLandMarkMarking marking;
    NDSLandmarkPole pole;
    NDSLandmarkTrafficLight light;
    Parser().ParseSign(wall, sign, Tile());
    Parser().ParseMarking(wall, marking, Tile());
    Parser().ParsePole(wall, pole, Tile());
    Parser().ParseTrafficLight(wall, light, Tile());
    EXPECT_EQ(255u, sign.GetSignType());
    EXPECT_FALSE(sign.GetBoundingBox().GetEnvelope().IsInit());
    EXPECT_EQ(15u, marking.GetColor());
    EXPECT_FALSE(marking.HasCenterline());
    EXPECT_FALSE(pole.HasPositionGround());
    EXPECT_FALSE(pole.HasPositionTop());
    EXPECT_EQ(CMPoint(), pole.GetPositionTop());
    EXPECT_EQ(0, pole.GetDiameterTop());
    // 7 is the type of a pole that was not filled, so it can be told from the types 2 and 4 read
    // above.
    EXPECT_EQ(7u, pole.GetType());
    EXPECT_FALSE(light.GetBoundingBox().GetEnvelope().IsInit());
}

TEST_F(LandmarkConvert, RecordsConvertToDegreesOnce)
{
    // A marking at 116.3 E, 39.9 N with a centre line and a box.
    CMPoint position(116.3, 39.9, 7);
    position.WGS2NDS();
    NDSLandMarkMarking marking;
    marking.SetPosition(position);
    // The fields are filled by hand in NDS units, which keeps this check of the conversion
    // independent of the parser.
    marking.GetCenterline().addPoint(position.getX(), position.getY(), 7);
    marking.GetBoundingBox().Expand(position);
    marking.NDS2WGS();
    // Converting degrees once more would shrink them to almost nothing; the record remembers its
    // state, which IsWgs shows.
    marking.NDS2WGS();  // the second call leaves the degrees alone
    EXPECT_TRUE(marking.IsWgs());
    EXPECT_NEAR(116.3, marking.GetPosition().getX(), 1e-9);
    EXPECT_NEAR(39.9, marking.GetPosition().getY(), 1e-9);
    EXPECT_DOUBLE_EQ(7, marking.GetPosition().getZ());  // heights stay
    EXPECT_NEAR(116.3, marking.GetCenterline().getX(0), 1e-9);
    EXPECT_DOUBLE_EQ(7, marking.GetCenterline().getZ(0));
    EXPECT_NEAR(39.9, marking.GetBoundingBox().GetMinY(), 1e-9);

    // A pole without top keeps an empty top; its ground position converts.
    NDSLandmarkPole pole;
    pole.SetPosition(position);
    pole.SetPositionGround(position);
    pole.NDS2WGS();
    EXPECT_NEAR(116.3, pole.GetPositionGround().getX(), 1e-9);
    // The missing top is not converted into a position, and the flag still says that there is
    // none.
    EXPECT_FALSE(pole.HasPositionTop());
    EXPECT_EQ(CMPoint(), pole.GetPositionTop());
}

TEST_F(LandmarkConvert, RecordOwnsItsMaskAndReplacesIt)
{
    NDSLandmarkWall wall;
    EXPECT_EQ(nullptr, wall.GetLaneRangeMask());
    NDSLaneRangeMask* pFirst = new NDSLaneRangeMask();
    // Nothing is deleted in this test: the range passes to the mask, and the mask passes to the
    // wall.
    pFirst->AppendLaneRange(new NDSLaneRange(1, 0, 100));
    wall.SetLaneRangeMask(pFirst);
    NDSLaneRangeMask* pSecond = new NDSLaneRangeMask();
    pSecond->AppendLaneRange(new NDSLaneRange(1, 0, 50));
    wall.SetLaneRangeMask(pSecond);  // releases the first (ASan would see a leak or a double free)
    EXPECT_EQ(pSecond, wall.GetLaneRangeMask());
    // A setter that released the old mask without comparing pointers would now hold a dead one;
    // the reads through it below would touch freed memory.
    wall.SetLaneRangeMask(pSecond);  // the same mask again: kept, not released
    ASSERT_EQ(1u, wall.GetLaneRangeMask()->GetLaneRanges().size());
    EXPECT_EQ(50u, wall.GetLaneRangeMask()->GetLaneRanges()[0]->GetEndValue());
    // Defaults of the shared fields.
    EXPECT_EQ(1, wall.GetDirection());
    EXPECT_EQ(100, wall.GetConfidenceLevel());
    // A landmark not tied to a link has this key, with both ids at 0xFFFF.
    EXPECT_EQ(AdasAttrKey(0, 0xFFFF, 0xFFFF), wall.GetLinkReference());
    EXPECT_EQ(LANDMARK_WALL, wall.GetATC());
}

}  // namespace
