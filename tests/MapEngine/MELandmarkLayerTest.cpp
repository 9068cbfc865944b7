/*
 * Builds small road maps with landmarks in them, runs their tiles through load, parse and
 * transform, and checks where each landmark record ends up. The fixture writes one map for its
 * whole suite; a test then asks for a fresh tile and compares its stores and its links' lists with
 * the places the map was built from. Whether the tile takes the road-link or the lane path depends
 * on a query function that is static on METile, so it has to be set before the tile is transformed
 * and put back afterwards. Separate tests cover lane masks, calls with nothing to work on, and the
 * demo map.
 */
#include "MapEngine/MELandmarkLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Common/CMSingleton.h"
#include "Common/log/CMLog.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELink.h"
#include "MapEngine/METile.h"
#include "NDSReader/MALMapLoader.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "NDSReader/NDSLandmarkWall.h"
#include "NDSReader/NDSLaneRange.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ParserCleanup.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/LandmarkWriter.h"
#include "tools/ndsgen/RoadScenarios.h"

namespace {

using nds::common::flexattr::attrdefs::SignPosition;
using nds::common::flexattr::attrmaps::FeatureReference;
using nds::common::flexattr::attrmaps::ReferenceType;
using nds::landmark::main::LandmarkObjectMarkingType;
using nds::landmark::main::LandmarkObjectPoleType;
using nds::lane::attrdefs::LaneRangeType;
using ndsgen::LandmarkTileBuilder;
using testsupport::GridTileId;
using testsupport::RoadMapBuilder;
using Code = LandmarkTileBuilder::Code;

// Fixed answer handed to METile::SetContainsHADQuery in place of DM_IsContainsHAD, so a test picks
// the road-link path whatever the map holds.
bool NoLaneData()
{
    return false;
}
bool LaneData()
{
    return true;
}

// The point (degrees) at fractions of grid tile (col, row).
struct Place
{
    int col, row;
    double fx, fy;

    double Lon() const { return Point().first; }
    double Lat() const { return Point().second; }
    // Computed anew on each call from the same grid origin, 116.3, 39.9, so the degrees written
    // into the map and the degrees a test expects come from one formula.
    std::pair<double, double> Point() const
    {
        std::pair<double, double> p;
        ndsgen::GridPoint(116.3, 39.9, col, row, fx, fy, p.first, p.second);
        return p;
    }
    // Gives the same point relative to the tile that (col, row) names. A landmark therefore has to
    // be written into that very tile, or its position would be read against the wrong one.
    nds::common::geometry3d::Vector3D Vector(std::int32_t height = 0) const
    {
        return ndsgen::VectorInTile(GridTileId(col, row), Lon(), Lat(), height);
    }
};

// Passing std::nullopt as obj makes a landmark with a position but no kind-specific details, which
// is enough where a test looks only at place and attachment.
nds::landmark::main::Landmark At(const Place& place, const std::optional<nds::landmark::main::LandmarkObject>& obj)
{
    return ndsgen::MakeLandmark(place.Vector(), 80, obj);
}

// Only the link's index goes into the reference, not its tile id. The landmark must be stored in
// the tile that owns the link, since the same index in another tile would name a different link.
FeatureReference DirectedTo(const LinkKey& key)
{
    return FeatureReference::DirectedLinkRef(key.m_usIndex, true);
}

// A link without landmarks returns a null list, which becomes an empty vector here, so callers can
// count and search without a null check. The result is a copy of the pointers: erasing from it
// leaves the link's own list as it was.
template <class T>
std::vector<T*> Listed(const DMAttributeVectorT<T>* pList)
{
    return pList == nullptr ? std::vector<T*>() : std::vector<T*>(pList->begin(), pList->end());
}

// Nodes A, B in tile (0, 0) and C in (1, 0); links AB, BC, BA. Tile (0, 0)
// carries landmarks of every kind, tile (2, 2) holds landmarks only.
class LandmarkLayerMap : public ::testing::Test
{
protected:
    static const Place kSign0, kSign1, kSign2, kSign3, kSign4, kStop, kLight, kPole, kWall, kLoneSign, kLoneLight;

    static void SetUpTestSuite()
    {
        // Kept in a static because the callback below captures nothing and reaches the builder
        // through it, and because Link() still asks it for keys while the tests run.
        s_builder = new RoadMapBuilder();
        RoadMapBuilder& b = *s_builder;
        b.Node("A", 0, 0, 0.3, 0.5).Node("B", 0, 0, 0.7, 0.5).Node("C", 1, 0);
        // AB and BA join the same two nodes but are separate links, so a landmark hung on the
        // wrong direction shows up as a wrong count on both.
        b.Road("A-B-C").Road("B-A");
        s_map = b.Write([](ndsgen::MapPlan& plan) {
                     const RoadMapBuilder& b = *s_builder;
                     // Lanes count by position in the list: lane 0 has no range, lanes 1 and 2 are
                     // complete. AB's signs, marking and traffic light share this mask.
                     const auto mask = ndsgen::LaneRangeMaskOf(
                         std::uint16_t{1},
                         {LaneRangeType::NO_RANGE, LaneRangeType::COMPLETE_RANGE, LaneRangeType::COMPLETE_RANGE});
                     LandmarkTileBuilder signs(Code::LANDMARK_SIGN);
                     signs.Entry(ReferenceType::ROUTING_LINK_DIRECTED, DirectedTo(b.LinkKeyOf("AB")))
                         .List({At(kSign0, ndsgen::SignObject(1, std::uint16_t{3}, {})), At(kSign1, std::nullopt)})
                         .Mask(mask)
                         .SignPosition(SignPosition::OVERHEAD);
                     signs.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS,
                                 FeatureReference::LinkId(b.LinkKeyOf("BA").m_usIndex))
                         .List({At(kSign2, std::nullopt)});
                     signs.Entry(ReferenceType::ROUTING_SIMPLE_INTERSECTION,
                                 FeatureReference::IntersectionRef(b.NodeKeyOf("A").m_usIndex))
                         .List({At(kSign3, std::nullopt)});
                     signs.Entry(ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS, FeatureReference::RoadGeoLineId(0))
                         .List({At(kSign4, std::nullopt)});
                     // The stop line gets a two-point path running from 0.0001 degrees north of
                     // its place to 0.0001 south. The test reads the second point, so the order of
                     // the two matters.
                     LandmarkTileBuilder markings(Code::LANDMARK_MARKING);
                     const int tile = GridTileId(0, 0);
                     markings.Entry(ReferenceType::ROUTING_LINK_DIRECTED, DirectedTo(b.LinkKeyOf("AB")))
                         .List({At(kStop, ndsgen::MarkingObject(
                                              LandmarkObjectMarkingType::STOP_LINE, std::uint8_t{0}, std::nullopt,
                                              ndsgen::PathInTile(tile, {{kStop.Lon(), kStop.Lat() + 0.0001},
                                                                        {kStop.Lon(), kStop.Lat() - 0.0001}})))})
                         .Mask(mask);
                     LandmarkTileBuilder lights(Code::LANDMARK_TRAFFIC_LIGHT);
                     lights.Entry(ReferenceType::ROUTING_LINK_DIRECTED, DirectedTo(b.LinkKeyOf("AB")))
                         .List({At(kLight, std::nullopt)})
                         .Mask(mask);
                     // The pole names AB by plain link id for both directions, unlike the light's
                     // directed reference, yet neither kind is expected on a link's list.
                     LandmarkTileBuilder poles(Code::LANDMARK_POLE);
                     poles.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS,
                                 FeatureReference::LinkId(b.LinkKeyOf("AB").m_usIndex))
                         .List({At(kPole, ndsgen::PoleObject(LandmarkObjectPoleType::LIGHT_POLE, {16, 0, 0, 0},
                                                             nds::common::geometry3d::Vector3D{16, 0, 0, 800}, 20,
                                                             std::nullopt, 800))});
                     LandmarkTileBuilder walls(Code::LANDMARK_WALL);
                     walls.Entry(ReferenceType::ROUTING_LINK_DIRECTED, DirectedTo(b.LinkKeyOf("BA")))
                         .List({At(kWall, std::nullopt)});
                     ndsgen::LandmarkTiles& tiles = plan.mapLandmarkTiles[tile];
                     tiles.sign = signs.Build();
                     tiles.marking = markings.Build();
                     tiles.trafficLight = lights.Build();
                     tiles.pole = poles.Build();
                     tiles.wall = walls.Build();

                     // Tile (2, 2): a sign naming link 0, which this tile
                     // does not have, and a traffic light.
                     LandmarkTileBuilder lone(Code::LANDMARK_SIGN);
                     lone.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(0))
                         .List({At(kLoneSign, std::nullopt)});
                     LandmarkTileBuilder loneLight(Code::LANDMARK_TRAFFIC_LIGHT);
                     loneLight.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(0))
                         .List({At(kLoneLight, std::nullopt)});
                     // A second map entry with a sign and a light but no roads, for the case where
                     // a tile has records and no link to hang them on.
                     plan.mapLandmarkTiles[GridTileId(2, 2)].sign = lone.Build();
                     plan.mapLandmarkTiles[GridTileId(2, 2)].trafficLight = loneLight.Build();
                 })
                    .release();
        // The loader is opened on the root path of the map just written, so it can only be set up
        // after s_map.
        s_loader = new MALMapLoader();
        s_loader->Initailize(s_map->RootPath());
    }
    static void TearDownTestSuite()
    {
        // Goes in reverse order of creation: the loader was opened on the map's path, so it is
        // deleted before the map.
        delete s_loader;
        delete s_map;
        delete s_builder;
        // The query is static and would otherwise keep the fixed answer of the last test for every
        // suite that runs later in this process.
        METile::SetContainsHADQuery(&DM_IsContainsHAD);
    }

    // The tile loaded, parsed and transformed for the horizon (links and
    // landmarks), with or without lane data.
    static std::unique_ptr<METile> Transformed(int iTileId, bool bLaneData)
    {
        // Set before loading so that the whole run sees one answer. The setting outlives this
        // function and stays until the next call or the suite's teardown.
        METile::SetContainsHADQuery(bLaneData ? &LaneData : &NoLaneData);
        std::unique_ptr<METile> tile(new METile(iTileId));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns the tile.
        EXPECT_TRUE(s_loader->LoadTile(tile.get(), MAP_APP_HP));
        tile->GetTileImpl()->Parse(MAP_APP_HP);
        tile->Transform(MAP_APP_HP);
        return tile;
    }
    // The result is null when the tile does not hold the link, so tests check it before use.
    static MELink* Link(const METile& tile, const std::string& strName)
    {
        const LinkKey key = s_builder->LinkKeyOf(strName);
        return tile.FindLink(GeoLineKey(key.m_iTileId, key.m_usIndex, 0));
    }

    static RoadMapBuilder* s_builder;
    static testsupport::NdsTestMap* s_map;
    static MALMapLoader* s_loader;
};
RoadMapBuilder* LandmarkLayerMap::s_builder = nullptr;
testsupport::NdsTestMap* LandmarkLayerMap::s_map = nullptr;
MALMapLoader* LandmarkLayerMap::s_loader = nullptr;
// No two places share both fractions, so a record that received another landmark's position fails
// its check. Sign 3 sits beside node A, at 0.29 against 0.3 across the tile.
const Place LandmarkLayerMap::kSign0{0, 0, 0.4, 0.49};
const Place LandmarkLayerMap::kSign1{0, 0, 0.5, 0.49};
const Place LandmarkLayerMap::kSign2{0, 0, 0.6, 0.51};
const Place LandmarkLayerMap::kSign3{0, 0, 0.29, 0.49};
const Place LandmarkLayerMap::kSign4{0, 0, 0.45, 0.51};
const Place LandmarkLayerMap::kStop{0, 0, 0.68, 0.495};
const Place LandmarkLayerMap::kLight{0, 0, 0.69, 0.48};
const Place LandmarkLayerMap::kPole{0, 0, 0.55, 0.52};
const Place LandmarkLayerMap::kWall{0, 0, 0.5, 0.53};
const Place LandmarkLayerMap::kLoneSign{2, 2, 0.5, 0.5};
const Place LandmarkLayerMap::kLoneLight{2, 2, 0.6, 0.5};

// The tolerance of 1e-6 degrees is about 0.11 m of latitude. A record still in tile coordinates
// fails on the IsWgs flag as well as on the numbers.
template <class Record>
void ExpectAt(const Place& place, const Record& record, const char* what)
{
    EXPECT_TRUE(record.IsWgs()) << what;
    EXPECT_NEAR(place.Lon(), record.GetPosition().getX(), 1e-6) << what;
    EXPECT_NEAR(place.Lat(), record.GetPosition().getY(), 1e-6) << what;
}

TEST_F(LandmarkLayerMap, WithoutLaneDataSignsAndMarkingsHangOnTheirRoadLinks)
{
    std::unique_ptr<METile> tile = Transformed(GridTileId(0, 0), false);
    const int id = GridTileId(0, 0);
    MELink* pAB = Link(*tile, "AB");
    MELink* pBA = Link(*tile, "BA");
    MELink* pBC = Link(*tile, "BC");
    ASSERT_NE(nullptr, pAB);
    ASSERT_NE(nullptr, pBA);
    ASSERT_NE(nullptr, pBC);

    // Two signs on AB, in key order; BA's sign; the intersection's sign on
    // no link; the geo line's sign on the link of road geo line 0, which
    // the tile finds through its routing geometry (BC crosses into the next
    // tile, so its piece here is a road geo line).
    ASSERT_EQ(5u, tile->GetSigns().size());
    NDSLandMarkSign* pGeoSign = tile->GetSigns().at(LandmarkKey(id, 4));
    // The link field holds 0xFFFF because no link was named; the last field is the 0 given to
    // RoadGeoLineId in the set-up.
    EXPECT_EQ(AdasAttrKey(id, 0xFFFF, 0), pGeoSign->GetLinkReference());
    MELink* pGeoLink = tile->GetReferenceLink(pGeoSign->GetLinkReference());
    ASSERT_NE(nullptr, pGeoLink);
    const std::vector<NDSLandMarkSign*> onGeoLink = Listed(pGeoLink->GetLandmarkSigns());
    // A count of exactly 1 catches a sign that is missing as well as one that was attached twice.
    EXPECT_EQ(1, std::count(onGeoLink.begin(), onGeoLink.end(), pGeoSign));
    auto withoutGeoSign = [&](std::vector<NDSLandMarkSign*> signs, MELink* pLink) {
        const auto it = std::find(signs.begin(), signs.end(), pGeoSign);
        EXPECT_EQ(pLink == pGeoLink, it != signs.end());
        if (it != signs.end())
            signs.erase(it);
        return signs;
    };
    const std::vector<NDSLandMarkSign*> onAB = withoutGeoSign(Listed(pAB->GetLandmarkSigns()), pAB);
    ASSERT_EQ(2u, onAB.size());
    EXPECT_EQ(LandmarkKey(id, 0), onAB[0]->GetKey());
    EXPECT_EQ(LandmarkKey(id, 1), onAB[1]->GetKey());
    // The set-up's SignPosition::OVERHEAD reads back as 2, and the 3 below is the type given to
    // SignObject.
    EXPECT_EQ(2u, onAB[0]->GetSignPosition());
    EXPECT_EQ(3u, onAB[0]->GetSignType());
    ExpectAt(kSign0, *onAB[0], "sign 0");
    ExpectAt(kSign1, *onAB[1], "sign 1");
    const std::vector<NDSLandMarkSign*> onBA = withoutGeoSign(Listed(pBA->GetLandmarkSigns()), pBA);
    ASSERT_EQ(1u, onBA.size());
    EXPECT_EQ(LandmarkKey(id, 2), onBA[0]->GetKey());
    // BC has no sign of its own, so nothing may remain once the geo line's sign is set aside.
    EXPECT_TRUE(withoutGeoSign(Listed(pBC->GetLandmarkSigns()), pBC).empty());
    NDSLandMarkSign* pCrossingSign = tile->GetSigns().at(LandmarkKey(id, 3));
    // With 0xFFFF in both fields the reference names neither a link nor a geo line. The loop below
    // goes through all links of the tile to show that none picked the sign up.
    EXPECT_EQ(AdasAttrKey(id, 0xFFFF, 0xFFFF), pCrossingSign->GetLinkReference());
    for (const auto& entry : tile->GetLinks())
    {
        const std::vector<NDSLandMarkSign*> signs = Listed(entry.second->GetLandmarkSigns());
        EXPECT_EQ(signs.end(), std::find(signs.begin(), signs.end(), pCrossingSign));
    }
    ExpectAt(kSign3, *pCrossingSign, "intersection sign");
    ExpectAt(kSign4, *pGeoSign, "geo line sign");

    const std::vector<NDSLandMarkMarking*> markings = Listed(pAB->GetLandmarkMarkings());
    ASSERT_EQ(1u, markings.size());
    ExpectAt(kStop, *markings[0], "stop line");
    // Stops the test unless there are two points, since the next line reads index 1.
    ASSERT_EQ(2, markings[0]->GetCenterline().getNumPoints());
    EXPECT_NEAR(kStop.Lat() - 0.0001, markings[0]->GetCenterline().getY(1), 1e-6);

    // Traffic lights, poles and walls are on no link; the stores list them
    // in degrees.
    for (MELink* pLink : {pAB, pBA, pBC})
    {
        EXPECT_EQ(nullptr, pLink->GetLandmarkTrafficLights());
        EXPECT_EQ(nullptr, pLink->GetLandmarkPoles());
        EXPECT_EQ(nullptr, pLink->GetLandmarkWalls());
    }
    ASSERT_EQ(1u, tile->GetTrafficLights().size());
    ExpectAt(kLight, *tile->GetTrafficLights().begin()->second, "traffic light");
    ASSERT_EQ(1u, tile->GetPoles().size());
    const NDSLandmarkPole& pole = *tile->GetPoles().begin()->second;
    ExpectAt(kPole, pole, "pole");
    EXPECT_NEAR(kPole.Lon(), pole.GetPositionTop().getX(), 1e-6);
    // Only the horizontal part of the top is converted to degrees; its height must still be the
    // 800 written in the set-up.
    EXPECT_DOUBLE_EQ(800, pole.GetPositionTop().getZ());
    ASSERT_EQ(1u, tile->GetWalls().size());
    ExpectAt(kWall, *tile->GetWalls().begin()->second, "wall");
}

// The tile transforms landmarks once, whichever applications ask; and a
// record converts to degrees once even if the layer ran again, its road link
// listing it once.
TEST_F(LandmarkLayerMap, LandmarksConvertAndAttachOnce)
{
    std::unique_ptr<METile> tile = Transformed(GridTileId(0, 0), false);
    ASSERT_TRUE(s_loader->LoadTile(tile.get(), MAP_APP_DISPLAY));
    tile->GetTileImpl()->Parse(MAP_APP_DISPLAY);
    tile->Transform(MAP_APP_DISPLAY);
    ASSERT_NE(nullptr, tile->GetLandmarkLayer());
    // Calls the layer directly and so bypasses the tile's own once-only handling, leaving the
    // records to guard themselves. A second conversion would treat degrees as tile coordinates,
    // and the position checks below would miss.
    EXPECT_EQ(0, tile->GetLandmarkLayer()->Transform(MAP_APP_DISPLAY));

    MELink* pAB = Link(*tile, "AB");
    ASSERT_NE(nullptr, pAB);
    // AB's two signs, and the geo line's sign when road geo line 0 is AB.
    const bool bGeoSignOnAB =
        tile->GetReferenceLink(tile->GetSigns().at(LandmarkKey(GridTileId(0, 0), 4))->GetLinkReference()) == pAB;
    EXPECT_EQ(bGeoSignOnAB ? 3u : 2u, Listed(pAB->GetLandmarkSigns()).size());
    EXPECT_EQ(1u, Listed(pAB->GetLandmarkMarkings()).size());
    ExpectAt(kSign0, *tile->GetSigns().at(LandmarkKey(GridTileId(0, 0), 0)), "sign 0");
    // The stop line is read from GetLandmarks; the signs, lights, poles and walls are read from
    // stores of their own.
    ExpectAt(kStop, *tile->GetLandmarks().begin()->second, "stop line");
    ExpectAt(kLight, *tile->GetTrafficLights().begin()->second, "traffic light");
    ExpectAt(kPole, *tile->GetPoles().begin()->second, "pole");
    EXPECT_NEAR(kPole.Lon(), tile->GetPoles().begin()->second->GetPositionTop().getX(), 1e-6);
    ExpectAt(kWall, *tile->GetWalls().begin()->second, "wall");
}

TEST_F(LandmarkLayerMap, WithLaneDataNoRoadLinkTakesLandmarksDirectly)
{
    // This map has no lane block, so no lane section exists for the masks:
    // the landmarks are converted and attached nowhere (the lane map's
    // landmarks are checked with the lane model).
    std::unique_ptr<METile> tile = Transformed(GridTileId(0, 0), true);
    for (const auto& entry : tile->GetLinks())
    {
        EXPECT_EQ(nullptr, entry.second->GetLandmarkSigns());
        EXPECT_EQ(nullptr, entry.second->GetLandmarkMarkings());
    }
    // All five signs are still stored and converted, so leaving a landmark unattached does not
    // drop its record.
    ASSERT_EQ(5u, tile->GetSigns().size());
    ExpectAt(kSign0, *tile->GetSigns().begin()->second, "sign 0");
    ExpectAt(kStop, *tile->GetLandmarks().begin()->second, "stop line");
}

TEST_F(LandmarkLayerMap, TileWithLandmarksOnlyHasRecordsButNoLinks)
{
    std::unique_ptr<METile> tile = Transformed(GridTileId(2, 2), false);
    // The sign and the light both name link 0, which cannot be resolved here; their records must
    // survive that and still be converted.
    EXPECT_TRUE(tile->GetLinks().empty());
    ASSERT_EQ(1u, tile->GetSigns().size());
    ExpectAt(kLoneSign, *tile->GetSigns().begin()->second, "sign");
    ASSERT_EQ(1u, tile->GetTrafficLights().size());
    ExpectAt(kLoneLight, *tile->GetTrafficLights().begin()->second, "traffic light");
    EXPECT_TRUE(tile->GetPoles().empty());
}

TEST(LandmarkLayer, CoveredLanesAreTheCompleteRangesByPosition)
{
    // The types are raw range types by lane position and the lanes are the positions expected
    // back. In {1, 2, 3, 4, 1} only the first and last are complete, giving lanes 0 and 4; types
    // 2, 3 and 4 do not count.
    struct Case
    {
        std::vector<unsigned> types;
        std::vector<unsigned char> lanes;
    };
    const Case cases[] = {
        {{0, 1, 1}, {1, 2}},
        {{1, 2, 3, 4, 1}, {0, 4}},
        {{}, {}},
        {{0, 0}, {}},
    };
    for (const Case& c : cases)
    {
        NDSLaneRangeMask mask;
        for (unsigned type : c.types)
            mask.AppendLaneRange(new NDSLaneRange(type, 0, 0));
        EXPECT_EQ(c.lanes, MELaneLayer::CoveredLanes(mask));
    }
    // Positions past 255 are no lane index: skipped with a log line, never
    // wrapped onto lanes 0 and 1.
    NDSLaneRangeMask wide;
    // Four of the 300 ranges are complete: 3 and 255 fit an unsigned char, while 256 and 257 do
    // not and make up the 2 in the log message.
    for (int i = 0; i < 300; ++i)
        wide.AppendLaneRange(new NDSLaneRange(i == 3 || i == 255 || i == 256 || i == 257 ? 1 : 0, 0, 100));
    testsupport::LogCapture log(GetSubLogger("MapEngine"));
    EXPECT_EQ((std::vector<unsigned char>{3, 255}), MELaneLayer::CoveredLanes(wide));
    // One message for both skipped positions, so the log line is written per mask and not per
    // range.
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_NE(std::string::npos, log.Messages()[0].find("2 complete ranges lie past lane index 255"))
        << log.Messages()[0];
}

TEST(LandmarkLayer, NoTileImplOrMaskDoesNothing)
{
    // Built around a null NDSTileImpl instead of a tile id, so the layer has a tile but no parsed
    // data behind it.
    METile tile(static_cast<NDSTileImpl*>(nullptr));
    MELandmarkLayer layer(&tile);
    EXPECT_EQ(0, layer.Transform(MAP_APP_HP));
    NDSLandMarkSign sign;
    EXPECT_EQ(0, layer.AttachToLaneLinks(&sign, nullptr));
    NDSLaneRangeMask mask;
    mask.AppendLaneRange(new NDSLaneRange(1, 0, 100));
    // Here the mask does cover lane 0, so the 0 comes from the tile having nothing to attach to
    // and not from an empty mask.
    EXPECT_EQ(0, layer.AttachToLaneLinks(&sign, &mask));
}

// The demo map: its landmarks on the town's and the motorway's links.
TEST(LandmarkLayerDemo, DemoLandmarksHangOnTheirLinks)
{
    testsupport::NdsTestMap map("demo");
    MALMapLoader loader;
    loader.Initailize(map.RootPath());
    // The demo network is built again into a plan that is then thrown away; only the ids are kept.
    // They let the test name nodes and links, and they fit only while the demo map is made from
    // this same network.
    ndsgen::MapPlan scratch;
    ndsgen::RoadNetworkIds ids;
    std::string strError;
    ASSERT_EQ(0, ndsgen::BuildRoutingTiles(ndsgen::DemoRoadNetwork(), scratch, &ids, strError)) << strError;
    METile::SetContainsHADQuery(&NoLaneData);

    // Takes the tile that holds the named node. Links can be looked up in it only if they belong
    // to that tile.
    auto transformed = [&](const std::string& strNode) {
        std::unique_ptr<METile> tile(new METile(ids.mapNodes.at(strNode).iTileId));
        EXPECT_TRUE(loader.LoadTile(tile.get(), MAP_APP_DISPLAY));
        tile->GetTileImpl()->Parse(MAP_APP_DISPLAY);
        tile->Transform(MAP_APP_DISPLAY);
        return tile;
    };
    auto link = [&](const METile& tile, const std::string& strName) {
        const ndsgen::RoadElementId& id = ids.mapLinks.at(strName);
        MELink* pLink = tile.FindLink(GeoLineKey(id.iTileId, id.usIndex, 0));
        EXPECT_NE(nullptr, pLink) << strName;
        return pLink;
    };

    std::unique_ptr<METile> town = transformed("T11");
    struct Case
    {
        const char* link;
        std::size_t signs;
        std::size_t markings;
    };
    // Expected signs and markings per link. T12T11 has neither, which checks that landmarks do not
    // spill onto a neighbouring link at the same node.
    const Case cases[] = {{"T01T11", 1, 2}, {"T11T01", 1, 0}, {"T00T10", 1, 0}, {"T10T11", 0, 1}, {"T12T11", 0, 0}};
    for (const Case& c : cases)
    {
        MELink* pLink = link(*town, c.link);
        ASSERT_NE(nullptr, pLink);
        EXPECT_EQ(c.signs, Listed(pLink->GetLandmarkSigns()).size()) << c.link;
        EXPECT_EQ(c.markings, Listed(pLink->GetLandmarkMarkings()).size()) << c.link;
    }
    EXPECT_EQ(0u, Listed(link(*town, "T01T11")->GetLandmarkSigns())[0]->GetSignPosition());
    EXPECT_EQ(1u, Listed(link(*town, "T11T01")->GetLandmarkSigns())[0]->GetSignPosition());
    // The lane mask stays on the sign even when it hangs on a road link and no lane is looked up.
    EXPECT_NE(nullptr, Listed(link(*town, "T01T11")->GetLandmarkSigns())[0]->GetLaneRangeMask());
    EXPECT_EQ(8u, Listed(link(*town, "T01T11")->GetLandmarkMarkings())[0]->GetMarkingType());
    EXPECT_EQ(9u, Listed(link(*town, "T10T11")->GetLandmarkMarkings())[0]->GetMarkingType());
    EXPECT_EQ(2u, town->GetTrafficLights().size());
    EXPECT_EQ(4u, town->GetPoles().size());

    std::unique_ptr<METile> motorway = transformed("E1");
    const std::vector<NDSLandMarkSign*> gantry = Listed(link(*motorway, "E1E2")->GetLandmarkSigns());
    ASSERT_EQ(1u, gantry.size());
    // The same value that the fixture's overhead sign reads back as.
    EXPECT_EQ(2u, gantry[0]->GetSignPosition());
    EXPECT_EQ(120u, gantry[0]->GetSignType());
    EXPECT_EQ(1u, motorway->GetWalls().size());
    // This test has no fixture to restore the static query for it, so it does so itself.
    METile::SetContainsHADQuery(&DM_IsContainsHAD);
}

}  // namespace
