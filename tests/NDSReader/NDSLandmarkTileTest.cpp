#include "NDSReader/NDSLandmarkTile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/CMSingleton.h"
#include "Common/log/CMLog.h"
#include "MapEngine/METile.h"
#include "NDSReader/MALMapLoader.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NdsTileFixtures.h"
#include "tests/support/ParserCleanup.h"
#include "tools/ndsgen/LandmarkWriter.h"

namespace {

using nds::common::flexattr::attrdefs::SignPosition;
using nds::common::flexattr::attrmaps::AttributeValue;
using nds::common::flexattr::attrmaps::FeatureReference;
using nds::common::flexattr::attrmaps::ReferenceType;
using nds::common::geometry3d::Vector3D;
using nds::landmark::main::Landmark;
using nds::landmark::main::LandmarkTile;
using nds::lane::attrdefs::LaneRangeType;
using ndsgen::LandmarkTileBuilder;
using Code = LandmarkTileBuilder::Code;

const int kLandmarkTile = testsupport::MapTile();

// A landmark dx grid steps east of the tile centre, with the confidence
// given and a wall outline as its object (the walk converts whatever kind
// the converter reads; the details do not matter here).
Landmark At(std::int32_t dx, std::uint8_t confidence = 50)
{
    return ndsgen::MakeLandmark(Vector3D{16, dx, 0, 0}, confidence, std::nullopt);
}

ndsgen::LandmarkTileBuilder& Directed(LandmarkTileBuilder& b, std::uint16_t link, bool positive = true)
{
    return b.Entry(ReferenceType::ROUTING_LINK_DIRECTED, FeatureReference::DirectedLinkRef(link, positive));
}

nds::lane::attrdefs::LaneRangeMask Mask(std::uint16_t group)
{
    return ndsgen::LaneRangeMaskOf(group, {LaneRangeType::NO_RANGE, LaneRangeType::COMPLETE_RANGE});
}

// The x offset of a record's position from the tile centre, in 16-bit steps.
template <class Record>
long StepsEast(const Record& record)
{
    const CMTile tile(kLandmarkTile);
    return std::lround((record.GetPosition().getX() - tile.Center().getX()) /
                       GetGridUnitViaTileId(kLandmarkTile, 16).Width());
}

class LandmarkTileWalk : public ::testing::Test
{
protected:
    LandmarkTileWalk() : m_impl(kLandmarkTile) {}
    NDSLandmarkTile& Tile() { return *m_impl.GetLandmarkTile(); }

    NDSTileImpl m_impl;
};

TEST_F(LandmarkTileWalk, TileWithoutRawTilesParsesNothing)
{
    EXPECT_EQ(-1, Tile().ParseSign());
    EXPECT_EQ(-1, Tile().ParseMarking());
    EXPECT_EQ(-1, Tile().ParseTrafficLight());
    EXPECT_EQ(-1, Tile().ParsePole());
    EXPECT_EQ(-1, Tile().ParseWall());
    EXPECT_EQ(0, Tile().Parse(MAP_APP_HP));
    EXPECT_TRUE(Tile().GetSigns().empty());
    EXPECT_TRUE(Tile().GetWalls().empty());
}

TEST_F(LandmarkTileWalk, FeatureReferencesGiveLinkReferenceAndDirection)
{
    struct Case
    {
        const char* name;
        ReferenceType type;
        FeatureReference feature;
        AdasAttrKey reference;
        unsigned direction;
    };
    const Case cases[] = {
        {"directed link, positive", ReferenceType::ROUTING_LINK_DIRECTED, FeatureReference::DirectedLinkRef(7, true),
         AdasAttrKey(kLandmarkTile, 7, 0xFFFF), 1},
        {"directed link, negative", ReferenceType::ROUTING_LINK_DIRECTED, FeatureReference::DirectedLinkRef(8, false),
         AdasAttrKey(kLandmarkTile, 8, 0xFFFF), 0},
        {"link both ways", ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(9),
         AdasAttrKey(kLandmarkTile, 9, 0xFFFF), 1},
        {"directed geo line, negative", ReferenceType::ROUTING_ROAD_GEO_LINE_DIRECTED,
         FeatureReference::DirectedRoadGeoLineRef(3, false), AdasAttrKey(kLandmarkTile, 0xFFFF, 3), 0},
        {"geo line both ways", ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS,
         FeatureReference::RoadGeoLineId(4), AdasAttrKey(kLandmarkTile, 0xFFFF, 4), 1},
        {"intersection", ReferenceType::ROUTING_SIMPLE_INTERSECTION, FeatureReference::IntersectionRef(2),
         AdasAttrKey(kLandmarkTile, 0xFFFF, 0xFFFF), 1},
        {"display feature", static_cast<ReferenceType>(6), FeatureReference::LinkId(5),
         AdasAttrKey(kLandmarkTile, 0xFFFF, 0xFFFF), 1},
    };
    LandmarkTileBuilder b(Code::LANDMARK_WALL);
    for (const Case& c : cases)
        b.Entry(c.type, c.feature).List({At(1)});
    Tile().SetRawData4LandmarkWallTile(b.Build());
    testsupport::LogCapture log(GetSubLogger("NDSReader"));
    EXPECT_EQ(0, Tile().ParseWall());
    EXPECT_TRUE(log.Messages().empty()) << log.Joined();

    // One map per reference type, in the order of the cases: the keys follow.
    ASSERT_EQ(std::size(cases), Tile().GetWalls().size());
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const NDSLandmarkWall* pWall =
            Tile().FindLandmarkWall(TileFeatureIndex(kLandmarkTile, static_cast<unsigned short>(i)));
        ASSERT_NE(nullptr, pWall) << cases[i].name;
        EXPECT_EQ(cases[i].reference, pWall->GetLinkReference()) << cases[i].name;
        EXPECT_EQ(cases[i].direction, pWall->GetDirection()) << cases[i].name;
    }
}

TEST_F(LandmarkTileWalk, RecordsAreNumberedInWalkOrderWithPositionAndConfidence)
{
    LandmarkTileBuilder b(Code::LANDMARK_SIGN);
    Directed(b, 1).List({At(10, 90), At(11, 91)}).List({At(12, 92)});  // map 0
    b.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(2)).List({At(20)});  // map 1
    Directed(b, 3).List({At(30)});  // map 2 (other code sequence)
    Directed(b, 4).List({At(40, 0)}).List({});
    Tile().SetRawData4LandmarkSignTile(b.Build());
    EXPECT_EQ(0, Tile().Parse(MAP_APP_HP));
    // The other kinds have no raw tile; only signs.
    EXPECT_TRUE(Tile().GetLandmarks().empty());

    const long expected[][3] = {{10, 1, 90}, {11, 1, 91}, {12, 1, 92}, {40, 4, 0}, {20, 2, 50}, {30, 3, 50}};
    ASSERT_EQ(std::size(expected), Tile().GetSigns().size());
    unsigned short index = 0;
    for (const auto& entry : Tile().GetSigns())
    {
        EXPECT_EQ(LandmarkKey(kLandmarkTile, index), entry.first);
        EXPECT_EQ(LandmarkKey(kLandmarkTile, index), entry.second->GetKey());
        EXPECT_EQ(expected[index][0], StepsEast(*entry.second)) << index;
        EXPECT_EQ(expected[index][1], entry.second->GetLinkID()) << index;
        EXPECT_EQ(expected[index][2], entry.second->GetConfidenceLevel()) << index;
        EXPECT_EQ(0xFFFF, entry.second->GetGeoLineID());
        ++index;
    }
    // Landmarks without details keep the defaults.
    EXPECT_EQ(255u, Tile().FindLandMarkSign(LandmarkKey(kLandmarkTile, 0))->GetSignType());
}

TEST_F(LandmarkTileWalk, MaskAndSignPositionGoToTheEntrysEarlierRecords)
{
    LandmarkTileBuilder b(Code::LANDMARK_SIGN);
    // 0, 1: two lists, then a mask: both take it; the sign position between
    // the lists goes to the first only.
    Directed(b, 1).List({At(0)}).SignPosition(SignPosition::OVERHEAD).List({At(1)}).Mask(Mask(7));
    // 2: the mask before the list: nobody takes it.
    Directed(b, 2).Mask(Mask(8)).List({At(2)});
    // 3: a second mask replaces the first.
    Directed(b, 3).List({At(3)}).Mask(Mask(8)).Mask(Mask(9));
    // 4: no mask, no position.
    Directed(b, 4).List({At(4)});
    Tile().SetRawData4LandmarkSignTile(b.Build());
    Tile().ParseSign();

    ASSERT_EQ(5u, Tile().GetSigns().size());
    auto sign = [&](unsigned short i) { return Tile().FindLandMarkSign(LandmarkKey(kLandmarkTile, i)); };
    ASSERT_NE(nullptr, sign(0)->GetLaneRangeMask());
    ASSERT_NE(nullptr, sign(1)->GetLaneRangeMask());
    EXPECT_EQ(7, sign(0)->GetLaneRangeMask()->GetLaneGroupId());
    EXPECT_EQ(7, sign(1)->GetLaneRangeMask()->GetLaneGroupId());
    EXPECT_NE(sign(0)->GetLaneRangeMask(), sign(1)->GetLaneRangeMask());  // each its own copy
    EXPECT_EQ(2u, sign(1)->GetLaneRangeMask()->GetLaneRanges().size());
    EXPECT_EQ(2u, sign(0)->GetSignPosition());
    EXPECT_EQ(0u, sign(1)->GetSignPosition());  // none given: right side, the fixed default
    EXPECT_EQ(0u, sign(4)->GetSignPosition());
    EXPECT_EQ(nullptr, sign(2)->GetLaneRangeMask());
    EXPECT_EQ(9, sign(3)->GetLaneRangeMask()->GetLaneGroupId());
    EXPECT_EQ(nullptr, sign(4)->GetLaneRangeMask());
}

TEST_F(LandmarkTileWalk, OnlyTheKindsOwnListsOfOneFeatureMapsAreRead)
{
    // A marking list and a sign position in the marking tile; a sign list
    // in it too (another kind: no record).
    LandmarkTileBuilder markings(Code::LANDMARK_MARKING);
    Directed(markings, 1).List({At(1)}).SignPosition(SignPosition::LEFT_SIDE).Mask(Mask(3));
    Directed(markings, 2).Value(Code::LANDMARK_SIGN,
                                AttributeValue::Make<AttributeValue::Kind::LANDMARK_LIST_SIGN>(
                                    nds::landmark::main::LandmarkList{1, {At(2)}}));
    LandmarkTile tile = markings.Build();
    // A map of values to many features holding a marking list.
    {
        using namespace nds::common::flexattr::attrmaps;
        AttributeTypeRef typeRef;
        typeRef.numAttrCodes = 1;
        typeRef.attributeTypeCodes = {Code::LANDMARK_MARKING};
        typeRef.referenceType = ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS;
        AttrValues4ManyFeatures many;
        many.feature = {FeatureReference::LinkId(5), FeatureReference::LinkId(6)};
        many.attrValList.values = {AttributeValue::Make<AttributeValue::Kind::LANDMARK_LIST_MARKING>(
            nds::landmark::main::LandmarkList{1, {At(3)}})};
        AttributeMap map;
        map.numEntries = 1;
        map.entries = std::vector<AttrValues4ManyFeatures>{many};
        tile.landmarkLayer.attributeMapList.attrTypeRef.push_back(typeRef);
        tile.landmarkLayer.attributeMapList.attrMap.push_back(map);
        ++tile.landmarkLayer.attributeMapList.numMaps;
    }
    Tile().SetRawData4LandmarkMarkingTile(tile);
    Tile().SetRawData4LandmarkSignTile(tile);  // the same layer as a sign tile
    Tile().Parse(MAP_APP_DISPLAY);

    ASSERT_EQ(1u, Tile().GetLandmarks().size());
    const NDSLandMarkMarking* pMarking = Tile().FindLandMarkMarking(LandmarkKey(kLandmarkTile, 0));
    ASSERT_NE(nullptr, pMarking);
    EXPECT_EQ(1, pMarking->GetLinkID());
    EXPECT_EQ(3, pMarking->GetLaneRangeMask()->GetLaneGroupId());
    ASSERT_EQ(1u, Tile().GetSigns().size());
    const NDSLandMarkSign* pSign = Tile().FindLandMarkSign(LandmarkKey(kLandmarkTile, 0));
    EXPECT_EQ(2, pSign->GetLinkID());
    EXPECT_EQ(nullptr, pSign->GetLaneRangeMask());
}

TEST_F(LandmarkTileWalk, SecondWalkStoresNothingAndFreeReopensTheGates)
{
    LandmarkTileBuilder b(Code::LANDMARK_POLE);
    Directed(b, 1).List({At(1), At(2)});
    Tile().SetRawData4LandmarkPoleTile(b.Build());
    Tile().ParsePole();
    const NDSLandmarkPole* pFirst = Tile().FindLandmarkPole(TileFeatureIndex(kLandmarkTile, 0));
    testsupport::LogCapture log(GetSubLogger("NDSReader"));
    Tile().ParsePole();
    EXPECT_EQ(2u, Tile().GetPoles().size());
    EXPECT_EQ(pFirst, Tile().FindLandmarkPole(TileFeatureIndex(kLandmarkTile, 0)));
    EXPECT_EQ(1u, log.Messages().size()) << log.Joined();

    EXPECT_FALSE(Tile().IsLoadLandmarkPoleTile(MAP_APP_HP));
    EXPECT_EQ(0, Tile().Free());
    EXPECT_TRUE(Tile().GetPoles().empty());
    EXPECT_TRUE(Tile().IsLoadLandmarkPoleTile(MAP_APP_HP));
    EXPECT_FALSE(Tile().IsLoadLandmarkPoleTile(MAP_APP_MM));  // map matching wants no landmarks
}

TEST_F(LandmarkTileWalk, TrafficLightsAloneKeepTheLandmarkGateOpen)
{
    LandmarkTileBuilder b(Code::LANDMARK_TRAFFIC_LIGHT);
    Directed(b, 1).List({At(1)});
    Tile().SetRawData4LandmarkTrafficLightTile(b.Build());
    EXPECT_TRUE(Tile().IsLoadLandmark(MAP_APP_HP));
    EXPECT_FALSE(Tile().IsLoadLandmarkTrafficLightTile(MAP_APP_HP));
    Tile().SetRawData4LandmarkSignTile(LandmarkTile());
    EXPECT_TRUE(Tile().IsLoadLandmark(MAP_APP_HP));  // the marking gate is still open
    Tile().SetRawData4LandmarkMarkingTile(LandmarkTile());
    EXPECT_FALSE(Tile().IsLoadLandmark(MAP_APP_HP));
    Tile().Parse(MAP_APP_HP);
    EXPECT_EQ(1u, Tile().GetTrafficLights().size());
    EXPECT_TRUE(Tile().GetSigns().empty());
}

// A generated map whose landmark-only tile gives traffic lights alone: every
// application that wants landmarks reads the landmark tables again (the
// sign and marking gates stay open), but the traffic-light tile is taken
// once.
TEST(LandmarkTileLoad, TrafficLightsOnlyTileIsTakenOnceAndParsed)
{
    const int tile = testsupport::LandmarkOnlyTile();
    LandmarkTileBuilder lights(Code::LANDMARK_TRAFFIC_LIGHT);
    lights.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(0)).List({At(0), At(1)});
    testsupport::NdsTestMap map("small", [&](ndsgen::MapPlan& plan) {
        plan.mapLandmarkTiles[tile].trafficLight = lights.Build();
    });
    MALMapLoader loader;
    loader.Initailize(map.RootPath());
    METile metile(tile);
    ASSERT_TRUE(loader.LoadTile(&metile, MAP_APP_HP));
    NDSTileImpl& impl = *metile.GetTileImpl();
    EXPECT_EQ("t", testsupport::RawSet(impl));
    const LandmarkTile* pRaw = impl.GetLandmarkTile()->GetRawData4LandmarkTrafficLightTile();
    EXPECT_TRUE(impl.IsLoadLandmarkTile(MAP_APP_DISPLAY));
    ASSERT_TRUE(loader.LoadTile(&metile, MAP_APP_DISPLAY));
    EXPECT_EQ(pRaw, impl.GetLandmarkTile()->GetRawData4LandmarkTrafficLightTile());
    EXPECT_TRUE(impl.IsLoadLandmarkTile(MAP_APP_HP));

    impl.Parse(MAP_APP_HP);
    ASSERT_EQ(2u, impl.GetTrafficLights().size());
    EXPECT_EQ(AdasAttrKey(tile, 0, 0xFFFF), impl.GetTrafficLights().begin()->second->GetLinkReference());
    EXPECT_TRUE(impl.GetSigns().empty());
}

TEST_F(LandmarkTileWalk, DamagedTileIsReadAsFarAsItHoldsAndLogged)
{
    LandmarkTileBuilder b(Code::LANDMARK_SIGN);
    Directed(b, 1).List({At(1), At(2)}).Mask(Mask(4));
    Directed(b, 2).List({At(3)}).Mask(Mask(5));
    LandmarkTile tile = b.Build();
    auto& maps = tile.landmarkLayer.attributeMapList;
    ASSERT_EQ(1u, maps.attrMap.size());
    auto& entries = std::get<0>(maps.attrMap[0].entries);
    // Counts above what the lists hold.
    maps.numMaps = 9;
    maps.attrMap[0].numEntries = 40;
    auto& list = std::get<24>(entries[0].attrValList.values[0].value);
    list.numLandmarks = 500;
    // The second entry: its feature is not a directed link, its mask value
    // is a speed limit, and it carries one value more than the map has codes.
    entries[1].feature = FeatureReference::LinkId(2);
    entries[1].attrValList.values[1] = AttributeValue::Make<AttributeValue::Kind::SPEED_LIMIT>(std::uint8_t{50});
    entries[1].attrValList.values.push_back(entries[1].attrValList.values[0]);
    // A third entry whose sign list is a marking list.
    nds::common::flexattr::attrmaps::AttrValues4OneFeature wrong = entries[0];
    wrong.attrValList.values[0] = AttributeValue::Make<AttributeValue::Kind::LANDMARK_LIST_MARKING>(
        nds::landmark::main::LandmarkList{1, {At(9)}});
    entries.push_back(wrong);

    Tile().SetRawData4LandmarkSignTile(tile);
    testsupport::LogCapture log(GetSubLogger("NDSReader"));
    EXPECT_EQ(0, Tile().ParseSign());

    ASSERT_EQ(3u, Tile().GetSigns().size());
    EXPECT_EQ(4, Tile().FindLandMarkSign(LandmarkKey(kLandmarkTile, 1))->GetLaneRangeMask()->GetLaneGroupId());
    const NDSLandMarkSign* pThird = Tile().FindLandMarkSign(LandmarkKey(kLandmarkTile, 2));
    EXPECT_EQ(AdasAttrKey(kLandmarkTile, 0xFFFF, 0xFFFF), pThird->GetLinkReference());
    EXPECT_EQ(nullptr, pThird->GetLaneRangeMask());
    // One line per kind of fault: counts, feature, uncoded value, wrong values.
    const std::string text = log.Joined();
    EXPECT_EQ(4u, log.Messages().size()) << text;
    EXPECT_NE(std::string::npos, text.find("landmark tile " + std::to_string(kLandmarkTile) + " (sign)")) << text;
}

TEST_F(LandmarkTileWalk, AtMost65536RecordsOfAKindAreStored)
{
    // 65535 + 2 walls: the index wraps after 65536 and the last one finds
    // its key (tile, 0) taken.
    LandmarkTileBuilder b(Code::LANDMARK_WALL);
    b.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(1))
        .List(std::vector<Landmark>(65535, At(0)))
        .List({At(1), At(2)})
        .Mask(Mask(6));
    Tile().SetRawData4LandmarkWallTile(b.Build());
    testsupport::LogCapture log(GetSubLogger("NDSReader"));
    Tile().ParseWall();
    EXPECT_EQ(65536u, Tile().GetWalls().size());
    const NDSLandmarkWall* pLast = Tile().FindLandmarkWall(TileFeatureIndex(kLandmarkTile, 65535));
    EXPECT_EQ(1, StepsEast(*pLast));
    EXPECT_EQ(0, StepsEast(*Tile().FindLandmarkWall(TileFeatureIndex(kLandmarkTile, 0))));
    // The mask after the lists goes to the stored walls only; the unstored
    // one is gone before it comes.
    ASSERT_NE(nullptr, pLast->GetLaneRangeMask());
    EXPECT_EQ(6, pLast->GetLaneRangeMask()->GetLaneGroupId());
    EXPECT_EQ(1u, log.Messages().size()) << log.Joined();
}

}  // namespace
