#include "tools/ndsgen/LandmarkWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Common/CMSingleton.h"
#include "Common/CMTile.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NdsParameterListener.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/ParserCleanup.h"
#include "tests/support/TempDir.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

using nds::common::flexattr::attrmaps::AttributeValue;
using nds::common::flexattr::attrmaps::FeatureReference;
using nds::common::flexattr::attrmaps::ReferenceType;
using nds::landmark::main::LandmarkTile;
using ndsgen::LandmarkTileBuilder;
using testsupport::TempDir;
using Code = LandmarkTileBuilder::Code;

int TileAt(double dLon, double dLat)
{
    CMPoint point(dLon, dLat);
    point.WGS2NDS();
    return point.GetTileId(13);
}

template <class Row>
void ReadTable(datascript::SqlTable<Row>& table, nds::all::NdsParameterListener& listener,
               std::map<int, LandmarkTile>& out)
{
    std::vector<Row> rows;
    table.read(listener, rows);
    for (const Row& row : rows)
        out[row.id] = row.landmarkTile;
}

// The landmark tiles of the five tables of a landmark database, by kind
// name and tile id.
std::map<std::string, std::map<int, LandmarkTile>> ReadLandmarkTables(const std::string& strPath)
{
    nds::all::NdsParameterListener listener;
    nds::all::LandmarkDatabase db;
    db.open(strPath, datascript::DB_ACCESS_READONLY);
    std::map<std::string, std::map<int, LandmarkTile>> out;
    ReadTable(db.getLandmarkSignTileTable(), listener, out["sign"]);
    ReadTable(db.getLandmarkMarkingTileTable(), listener, out["marking"]);
    ReadTable(db.getLandmarkTrafficLightTileTable(), listener, out["traffic light"]);
    ReadTable(db.getLandmarkPoleTileTable(), listener, out["pole"]);
    ReadTable(db.getLandmarkWallTileTable(), listener, out["wall"]);
    return out;
}

// Every landmark of a tile's layer, whatever its list kind.
std::vector<nds::landmark::main::Landmark> LandmarksOf(const LandmarkTile& tile)
{
    std::vector<nds::landmark::main::Landmark> out;
    for (const auto& map : tile.landmarkLayer.attributeMapList.attrMap)
    {
        for (const auto& entry : std::get<0>(map.entries))
        {
            for (const AttributeValue& value : entry.attrValList.values)
            {
                for (const auto* pList : {value.landmarkListSign(), value.landmarkListMarking(),
                                          value.landmarkListTrafficLight(), value.landmarkListPole(),
                                          value.landmarkListWall()})
                {
                    if (pList != nullptr)
                        out.insert(out.end(), pList->landmarks.begin(), pList->landmarks.end());
                }
            }
        }
    }
    return out;
}

TEST(LandmarkWriter, VectorsDecodeBackToTheirPoints)
{
    const int tile = TileAt(116.31, 39.91);
    const double points[][2] = {{116.31, 39.91}, {116.3001, 39.9001}, {116.3199, 39.9199}};
    CMTile frame(tile);
    std::vector<ndsgen::PathPoint> path;
    for (const auto& p : points)
    {
        if (TileAt(p[0], p[1]) != tile)
            continue;
        CMPoint decoded;
        GetSingleton4NDSParser()->ParseVector3DViaTileCenter(ndsgen::VectorInTile(tile, p[0], p[1], 40), decoded,
                                                             frame);
        decoded.NDS2WGS();
        EXPECT_NEAR(p[0], decoded.getX(), 5e-7);  // half a step is about 1.7e-7 degrees at level 13
        EXPECT_NEAR(p[1], decoded.getY(), 5e-7);
        EXPECT_DOUBLE_EQ(40, decoded.getZ());
        path.push_back({p[0], p[1], 10});
    }
    ASSERT_GE(path.size(), 2u);
    // A long path does not drift: each step is taken from the decoded vertex.
    for (int i = 0; i < 50; ++i)
        path.push_back({path.back().dLon + 0.0000137, path.back().dLat - 0.0000071, 10});
    CMLine line;
    GetSingleton4NDSParser()->ParsePathVector3D(ndsgen::PathInTile(tile, path), line, frame);
    line.NDS2WGS();
    ASSERT_EQ(static_cast<int>(path.size()), line.getNumPoints());
    for (int i = 0; i < line.getNumPoints(); ++i)
    {
        EXPECT_NEAR(path[i].dLon, line.getX(i), 5e-7) << i;
        EXPECT_NEAR(path[i].dLat, line.getY(i), 5e-7) << i;
    }
}

TEST(LandmarkWriter, BuilderGroupsEntriesIntoMapsByReferenceTypeAndCodes)
{
    const auto landmark = ndsgen::MakeLandmark({16, 1, 2, 3}, 70, std::nullopt);
    LandmarkTileBuilder b(Code::LANDMARK_POLE);
    b.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(1)).List({landmark});
    b.Entry(ReferenceType::ROUTING_LINK_DIRECTED, FeatureReference::DirectedLinkRef(2, false)).List({landmark});
    b.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(3))
        .List({landmark, landmark})
        .Mask(ndsgen::LaneRangeMaskOf(std::uint16_t{5}, {}));
    b.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(4)).List({});
    const LandmarkTile tile = b.Build();

    const auto& maps = tile.landmarkLayer.attributeMapList;
    ASSERT_EQ(3, maps.numMaps);
    ASSERT_EQ(3u, maps.attrTypeRef.size());
    EXPECT_EQ(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, maps.attrTypeRef[0].referenceType);
    EXPECT_EQ(std::vector<Code>{Code::LANDMARK_POLE}, maps.attrTypeRef[0].attributeTypeCodes);
    EXPECT_EQ(ReferenceType::ROUTING_LINK_DIRECTED, maps.attrTypeRef[1].referenceType);
    EXPECT_EQ((std::vector<Code>{Code::LANDMARK_POLE, Code::LANE_RANGE_MASK}), maps.attrTypeRef[2].attributeTypeCodes);
    EXPECT_EQ(2, maps.attrTypeRef[2].numAttrCodes);
    // Entries 1 and 4 share map 0.
    const auto& first = std::get<0>(maps.attrMap[0].entries);
    ASSERT_EQ(2u, first.size());
    EXPECT_EQ(2, maps.attrMap[0].numEntries);
    EXPECT_EQ(4, *first[1].feature.linkId());
    ASSERT_NE(nullptr, first[0].attrValList.values[0].landmarkListPole());
    EXPECT_EQ(1, first[0].attrValList.values[0].landmarkListPole()->numLandmarks);
    EXPECT_EQ(0, first[1].attrValList.values[0].landmarkListPole()->numLandmarks);
    EXPECT_EQ(5, *std::get<0>(maps.attrMap[2].entries)[0].attrValList.values[1].laneRangeMask()->laneGroupId);
}

TEST(LandmarkWriter, TablesHoldThePlansTilesAndEmptyRowsForLandmarkTiles)
{
    // The small map's tile has LANDMARK content (a row in every table); a
    // second tile gives poles only.
    const int poleOnly = TileAt(116.35, 39.9);
    LandmarkTileBuilder poles(Code::LANDMARK_POLE);
    poles.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(0))
        .List({ndsgen::MakeLandmark({16, 0, 0, 0}, 100, std::nullopt)});
    LandmarkTileBuilder walls(Code::LANDMARK_WALL);
    walls.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(1))
        .List({ndsgen::MakeLandmark({16, 5, 5, 0}, 90, std::nullopt)});
    TempDir dir;
    testsupport::WriteNdsMap(dir.Path(), "small", [&](ndsgen::MapPlan& plan) {
        plan.mapLandmarkTiles[poleOnly].pole = poles.Build();
        plan.mapLandmarkTiles[TileAt(116.3, 39.9)].wall = walls.Build();
    });
    const auto tables = ReadLandmarkTables(dir / "PRODUCT/TAVRIN/LANDMARK.NDS");
    const int small = TileAt(116.3, 39.9);
    for (const char* kind : {"sign", "marking", "traffic light", "pole", "wall"})
        EXPECT_EQ(1u, tables.at(kind).count(small)) << kind;
    EXPECT_EQ(LandmarkTile(), tables.at("sign").at(small));
    EXPECT_EQ(walls.Build(), tables.at("wall").at(small));
    EXPECT_EQ(poles.Build(), tables.at("pole").at(poleOnly));
    EXPECT_EQ(0u, tables.at("sign").count(poleOnly));
    EXPECT_EQ(2u, tables.at("pole").size());
}

TEST(LandmarkWriter, FullAndDemoCarryEveryKindInsideTheirTiles)
{
    struct Case
    {
        const char* scenario;
        std::map<std::string, std::size_t> landmarks;
    };
    const Case cases[] = {
        {"full", {{"sign", 5}, {"marking", 2}, {"traffic light", 1}, {"pole", 4}, {"wall", 2}}},
        {"demo", {{"sign", 4}, {"marking", 3}, {"traffic light", 2}, {"pole", 4}, {"wall", 1}}},
    };
    for (const Case& c : cases)
    {
        TempDir dir;
        testsupport::WriteNdsMap(dir.Path(), c.scenario);
        const auto tables = ReadLandmarkTables(dir / "PRODUCT/TAVRIN/LANDMARK.NDS");
        std::size_t masks = 0;
        std::size_t signPositions = 0;
        for (const auto& kind : c.landmarks)
        {
            std::size_t count = 0;
            for (const auto& tile : tables.at(kind.first))
            {
                const CMTile frame(tile.first);
                for (const auto& landmark : LandmarksOf(tile.second))
                {
                    ++count;
                    CMPoint position;
                    GetSingleton4NDSParser()->ParseVector3DViaTileCenter(landmark.position, position, frame);
                    EXPECT_EQ(tile.first, position.GetTileId(13)) << c.scenario << " " << kind.first;
                    EXPECT_FALSE(landmark.details.empty()) << c.scenario << " " << kind.first;
                }
                for (const auto& ref : tile.second.landmarkLayer.attributeMapList.attrTypeRef)
                {
                    for (Code code : ref.attributeTypeCodes)
                    {
                        masks += code == Code::LANE_RANGE_MASK ? 1 : 0;
                        signPositions += code == Code::SIGN_POSITION ? 1 : 0;
                    }
                }
            }
            EXPECT_EQ(kind.second, count) << c.scenario << " " << kind.first;
        }
        EXPECT_GT(masks, 0u) << c.scenario;
        EXPECT_GT(signPositions, 0u) << c.scenario;
    }
}

}  // namespace
