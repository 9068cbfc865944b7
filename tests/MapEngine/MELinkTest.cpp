/*
 * Tests a road link in three settings: inside a tile that computes angles and speeds over its
 * links, alone with attribute records, and read from a tile made by RoutingTileBuilder. Links put
 * in a tile belong to it, so a test fills them in, runs the tile's calculation and looks them up
 * again by key. Attribute records stay with the test, while the landmark lists that gather them
 * belong to the link.
 */
#include "MapEngine/MELink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "MapEngine/METile.h"
#include "MapEngine/MERoutingLayer.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSGuideAttr.h"
#include "NDSReader/NDSGuideAttrFts.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSLink.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/MapEngine/RoutingTileBuilder.h"
#include "tests/support/LogCapture.h"

using metest::RoutingTileBuilder;

namespace {

// Points given in UTM metres (zone 50, from a base near 116.3 E, 39.9 N),
// returned in degrees, so that the UTM copy of the shape has exactly these
// distances (up to the series' round trip).
std::vector<CMPoint> FromUtm(const std::vector<std::pair<double, double>>& metres)
{
    // Shapes are laid out on the UTM grid. At 116.3 E, 0.7 degrees west of the zone's central
    // meridian, grid north and true north differ by roughly 0.45 degrees. The angle test allows
    // only 0.01, so shapes written directly in degrees would miss the expected angles.
    const int zone = 50;
    tagUTMCorr base;
    LatLonToUTMXY(DegToRad(39.9), DegToRad(116.3), zone, base);
    std::vector<CMPoint> points;
    for (const auto& m : metres)
    {
        tagWGS84Corr out;
        UTMXYToLatLon(base.x + m.first, base.y + m.second, zone, false, out);
        points.push_back(CMPoint(out.lon / DegToRad(1.0), out.lat / DegToRad(1.0)));
    }
    return points;
}

// The tile takes ownership on insertion, so the returned pointer holds only while the tile lives.
// The key is built from tile key and index, which lets the tests find the link again.
MELink* AddLink(METile& tile, unsigned short index, const std::vector<CMPoint>& shape, bool bInternal)
{
    MELink* pLink = new MELink();
    pLink->SetKey(GeoLineKey(tile.GetKey(), index, 0));
    pLink->SetTile(&tile);
    pLink->SetInternalLink(bInternal);
    for (const CMPoint& p : shape)
        pLink->GetShapePoints()->addPoint(p.getX(), p.getY());
    tile.InsertLink(std::unique_ptr<MELink>(pLink));
    return pLink;
}

struct AngleCase
{
    std::string strName;
    std::vector<std::pair<double, double>> shape;  // UTM metres east, north
    float fStart;
    float fEnd;
};

TEST(MELinkTest, ShapedLinksTakeTheirAnglesFromTheFirstAndLast15Metres)
{
    // Links up to 15 m use the chord from first to last point: 5 m north and 5 m east give atan(5
    // / 5) = 45 at both ends. Longer ones use the chords of their first and last 15 m. At 15.2 m
    // the start chord covers 7.4 m east and 7.6 m north, about 44.24 degrees, and the end chord
    // 7.6 m east and 7.4 m north, about 45.76.
    const std::vector<AngleCase> cases = {
        {"straight north, 40 m", {{0, 0}, {0, 40}}, 0.0f, 0.0f},
        {"straight west, 30 m", {{0, 0}, {-30, 0}}, 270.0f, 270.0f},
        {"20 m north then 20 m east", {{0, 0}, {0, 20}, {20, 20}}, 0.0f, 90.0f},
        {"5 m north then 5 m east: the chord", {{0, 0}, {0, 5}, {5, 5}}, 45.0f, 45.0f},
        {"exactly 15 m: the chord", {{0, 0}, {0, 7.5}, {7.5, 7.5}}, 45.0f, 45.0f},
        // 15.2 m: A = 15 m along (7.4 E, 7.6 N), B = 0.2 m along (0, 0.2 N).
        {"15.2 m: the points 15 m in", {{0, 0}, {0, 7.6}, {7.6, 7.6}}, 44.2397f, 45.7603f},
    };
    METile tile(metest::Tile13());
    for (size_t i = 0; i < cases.size(); ++i)
        AddLink(tile, static_cast<unsigned short>(i), FromUtm(cases[i].shape), false);
    // An internal link without an NDS link is measured on its shape too.
    MELink* pNoNds = AddLink(tile, 100, FromUtm({{0, 0}, {0, 20}, {20, 20}}), true);
    // One shape point: the angles stay.
    MELink* pPoint = AddLink(tile, 101, FromUtm({{0, 0}}), false);
    pPoint->SetStartAngle(12.5f);
    pPoint->SetEndAngle(13.5f);

    ASSERT_EQ(0, tile.CalcLinkStartEndAngle());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const MELink* pLink = tile.FindLink(GeoLineKey(tile.GetKey(), static_cast<unsigned short>(i), 0));
        // After the round trip a link heading north may come out a hair under 360 instead of 0,
        // where a plain subtraction would report a huge error.
        EXPECT_LT(CalcAngleDiff(cases[i].fStart, pLink->GetStartAngle()), 0.01f)
            << cases[i].strName << ": start " << pLink->GetStartAngle();
        EXPECT_LT(CalcAngleDiff(cases[i].fEnd, pLink->GetEndAngle()), 0.01f)
            << cases[i].strName << ": end " << pLink->GetEndAngle();
    }
    EXPECT_LT(CalcAngleDiff(0.0f, pNoNds->GetStartAngle()), 0.01f);
    EXPECT_LT(CalcAngleDiff(90.0f, pNoNds->GetEndAngle()), 0.01f);
    EXPECT_FLOAT_EQ(12.5f, pPoint->GetStartAngle());
    EXPECT_FLOAT_EQ(13.5f, pPoint->GetEndAngle());
}

struct SpeedCase
{
    int iRoadClass;
    int iLinkType;
    int iSpeed;
};

TEST(MELinkTest, AverageSpeedFollowsRoadClassAndLinkType)
{
    // The class sets the speed: 1 gives 120, 2 to 4 give 80, 5 and 6 give 60, and 0, 7 and 9 give
    // 40. A link type other than 0 makes it 40, so {4, 2} is 40 and not 80. Class 10 overrides the
    // type: {10, 5} stays 0.
    const std::vector<SpeedCase> cases = {
        {1, 0, 120}, {1, 1, 40}, {2, 0, 80}, {3, 0, 80}, {4, 0, 80}, {4, 2, 40}, {5, 0, 60},
        {6, 0, 60},  {6, 9, 40}, {7, 0, 40}, {0, 0, 40}, {9, 0, 40}, {10, 0, 0}, {10, 5, 0},
    };
    METile tile(metest::Tile13());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        MELink* pLink = AddLink(tile, static_cast<unsigned short>(i), {}, true);
        pLink->SetPriorityRoadClass(cases[i].iRoadClass);
        pLink->SetLinkType(cases[i].iLinkType);
        // 99 is no expected result, so a link the tile skipped would be caught.
        pLink->SetAverageSpeed(99);
    }
    ASSERT_EQ(0, tile.CalcAverageSpeed());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const MELink* pLink = tile.FindLink(GeoLineKey(tile.GetKey(), static_cast<unsigned short>(i), 0));
        EXPECT_EQ(cases[i].iSpeed, pLink->GetAverageSpeed())
            << "class " << cases[i].iRoadClass << ", type " << cases[i].iLinkType;
    }
}

TEST(MELinkTest, NewLinkHasTheDocumentedDefaults)
{
    MELink link;
    EXPECT_EQ(GeoLineKey(0, 0, 0), link.GetKey());
    EXPECT_FALSE(link.IsVirtual());
    EXPECT_TRUE(link.IsBaseLink());
    EXPECT_TRUE(link.IsInternalLink());
    EXPECT_FALSE(link.IsExteranlLink());
    EXPECT_EQ(nullptr, link.GetTile());
    EXPECT_EQ(0, link.GetLevel());
    EXPECT_EQ(0, link.GetShapePoints()->getNumPoints());
    EXPECT_EQ(4, link.GetTravelDirection());
    EXPECT_EQ(0, link.GetToll());
    EXPECT_FLOAT_EQ(0.0f, link.GetLength4RC());
    EXPECT_EQ(0, link.GetDiffId());
    EXPECT_EQ(0, link.GetRoadFlags());
    EXPECT_EQ(nullptr, link.GetUpLinkReference());
    EXPECT_EQ(nullptr, link.GetDownLinkReference());
    EXPECT_DOUBLE_EQ(-1.0, link.Distance(CMPoint(116.3, 39.9)));
}

TEST(MELinkTest, AttributeTableKeepsOneRecordPerCodeAndReadsItByKind)
{
    MELink link;
    EXPECT_EQ(-1, link.InsertAttribute(nullptr));

    NDSSlope slope;
    NDSSlope otherSlope;
    EXPECT_EQ(0, link.InsertAttribute(&slope));
    // Accepted with 0 but not stored: the first record under a code stays.
    EXPECT_EQ(0, link.InsertAttribute(&otherSlope));
    EXPECT_EQ(&slope, link.GetSlope());
    EXPECT_EQ(nullptr, link.GetCurvature());
    EXPECT_TRUE(link.HasAdasAttr());

    // A record of another kind under the guidance code counts as absent.
    DMAttribute stranger;
    stranger.SetATC(GUIDE_ATTR);
    link.InsertAttribute(&stranger);
    // The plain lookup goes by code alone; the typed getter also checks the kind and returns null.
    // Values read through it then fall back to -2 for the speed limit and 0 lanes.
    EXPECT_EQ(&stranger, link.GetAttribute(GUIDE_ATTR));
    EXPECT_EQ(nullptr, link.GetGuideAttribute());
    EXPECT_EQ(-2, link.GetMaxSpeed());
    EXPECT_EQ(0, link.GetLaneNumTotal());

    // A fresh link is needed: the stranger already holds the guidance code in the first one, and
    // the first record stays.
    MELink guided;
    NDSGuideAttr guide;
    guide.SetSpeedLimit(60);
    guide.SetMinimumSpeed(30);
    guide.SetNumLanes(3);
    guide.SetLanesRight(1);
    guide.SetLanesLeft(2);
    NDSGuideAttrFts ranges;
    LINK_NUM_LANES_RANGE range;
    range.m_ucNormalLanes = 2;
    ranges.GetLinkNumLanesRange().push_back(range);
    NDSCurvature curvature;
    guided.InsertAttribute(&guide);
    guided.InsertAttribute(&ranges);
    guided.InsertAttribute(&curvature);
    EXPECT_EQ(60, guided.GetMaxSpeed());
    EXPECT_EQ(30, guided.GetMinSpeed());
    EXPECT_EQ(3, guided.GetLaneNumTotal());
    EXPECT_EQ(1, guided.GetLaneNumRight());
    EXPECT_EQ(2, guided.GetLaneNumLeft());
    ASSERT_NE(nullptr, guided.GetLinkNumLanesRange());
    EXPECT_EQ(1u, guided.GetLinkNumLanesRange()->size());
    EXPECT_NE(nullptr, guided.GetLaneMarking());
    EXPECT_TRUE(guided.HasAdasAttr());
    EXPECT_EQ(nullptr, guided.GetSlope());
}

TEST(MELinkTest, LandmarksGatherInOneListPerKindOwnedByTheLink)
{
    NDSLandMarkSign first;
    NDSLandMarkSign second;
    NDSLandmarkPole pole;
    NDSGuideAttr notALandmark;
    DMAttribute fakeSign;
    fakeSign.SetATC(LANDMARK_SIGN);
    {
        testsupport::LogCapture log;
        MELink link;
        EXPECT_EQ(0, link.InsertAttributeElement(&first));
        EXPECT_EQ(0, link.InsertAttributeElement(&second));
        EXPECT_EQ(0, link.InsertAttributeElement(&pole));
        EXPECT_EQ(0, link.InsertAttributeElement(&notALandmark));
        EXPECT_EQ(0, link.InsertAttributeElement(&fakeSign));
        EXPECT_EQ(0, link.InsertAttributeElement(nullptr));

        const DMAttributeVectorT<NDSLandMarkSign>* pSigns = link.GetLandmarkSigns();
        ASSERT_NE(nullptr, pSigns);
        EXPECT_EQ(LANDMARK_SIGN, pSigns->GetATC());
        EXPECT_EQ((std::vector<NDSLandMarkSign*>{&first, &second}), static_cast<const std::vector<NDSLandMarkSign*>&>(*pSigns));
        ASSERT_NE(nullptr, link.GetLandmarkPoles());
        EXPECT_EQ(1u, link.GetLandmarkPoles()->size());
        EXPECT_EQ(nullptr, link.GetLandmarkWalls());
        EXPECT_EQ(nullptr, link.GetGuideAttribute());
        // The two entries are the sign list and the pole list. The guidance record, the false sign
        // and null also returned 0, so the return value does not tell whether a landmark was
        // taken.
        EXPECT_EQ(2u, link.GetAttributes().size());
        // The sign that is none is logged.
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_NE(std::string::npos, log.Messages()[0].find("not a landmark of that kind"));
        // Destroying the link deletes the two lists (the sanitizers watch)
        // and none of the records.
    }
    EXPECT_EQ(LANDMARK_SIGN, first.GetATC());
    EXPECT_EQ(LANDMARK_POLE, pole.GetATC());
}

// Every lane link a landmark covers hands it on to the road link: the road
// link lists it once, in the order of first arrival.
TEST(MELinkTest, ALandmarkHandedOnTwiceIsListedOnce)
{
    NDSLandMarkSign first;
    NDSLandMarkSign second;
    NDSLandMarkMarking marking;
    MELink link;
    // The last three arrivals repeat the first three. Both signs are default-built and still both
    // listed, so a repeat means the same record, not one with equal content.
    for (DMAttribute* pAttr : std::vector<DMAttribute*>{&first, &marking, &second, &first, &marking, &second})
        EXPECT_EQ(0, link.InsertAttributeElement(pAttr));
    ASSERT_NE(nullptr, link.GetLandmarkSigns());
    EXPECT_EQ((std::vector<NDSLandMarkSign*>{&first, &second}),
              static_cast<const std::vector<NDSLandMarkSign*>&>(*link.GetLandmarkSigns()));
    ASSERT_NE(nullptr, link.GetLandmarkMarkings());
    EXPECT_EQ(1u, link.GetLandmarkMarkings()->size());
}

TEST(MELinkTest, LengthForRouteCalculationIsTheWholeNdsLink)
{
    NDSLink ndsLink;
    // Once an NDS link is set, route calculation takes its length, 90000 / 100 = 900; until then
    // the piece's own 123 serves. GetLength keeps the 123 throughout.
    ndsLink.SetLength(90000);
    ndsLink.SetDiffId(7);
    MELink piece;
    piece.SetVirtual(true);
    piece.SetLength(123.0f);
    EXPECT_FLOAT_EQ(123.0f, piece.GetLength4RC());
    piece.SetNDSLink(&ndsLink);
    EXPECT_FLOAT_EQ(900.0f, piece.GetLength4RC());
    EXPECT_FLOAT_EQ(123.0f, piece.GetLength());
    EXPECT_EQ(7, piece.GetDiffId());
}

struct LowestCase
{
    std::string strName;
    bool bCoarse;  // level 8, else level 10
    std::vector<char> records;
    std::vector<char> expected;
};

TEST(MELinkTest, LowestDownLinksDropTheIntermediateLevelAndALeadingDuplicate)
{
    // On level 8 the first two records go if there are at least two, and then one of two equal
    // leading records goes: A B C C becomes C C and then C, while A B becomes empty. A single
    // record stays. Level 10 skips the first step, so A A B only loses one A.
    const std::vector<LowestCase> cases = {
        {"level 8, A B C D", true, {'A', 'B', 'C', 'D'}, {'C', 'D'}},
        {"level 8, A B C C", true, {'A', 'B', 'C', 'C'}, {'C'}},
        {"level 8, A B", true, {'A', 'B'}, {}},
        {"level 8, A", true, {'A'}, {'A'}},
        {"level 10, A A B", false, {'A', 'A', 'B'}, {'A', 'B'}},
        {"level 10, A B", false, {'A', 'B'}, {'A', 'B'}},
    };
    auto downLink = [](char name) { return DownLink(metest::Tile13(), static_cast<unsigned short>(name), 1); };
    for (const LowestCase& c : cases)
    {
        RoutingTileBuilder b(c.bCoarse ? metest::Tile8() : metest::Tile10());
        b.Link("L", "", "").Link("M", "", "");
        std::vector<DownLink> records;
        for (char name : c.records)
            records.push_back(downLink(name));
        // Index 0 is L, so M serves as the link without records.
        b.DownLinks(0, records);
        std::unique_ptr<METile> tile = b.Build();
        // The order matters: the tile is parsed first, then TransformLink makes the links that
        // FindLink looks up.
        tile->GetTileImpl()->Parse(MAP_APP_RC);
        tile->GetRoutingLayer()->TransformLink();
        const MELink* pLink = tile->FindLink(b.LinkKeyOf("L"));
        ASSERT_NE(nullptr, pLink) << c.strName;

        // The list starts with an unrelated entry, which the result must replace, even for A B on
        // level 8, where the list ends empty.
        std::vector<DownLink> lowest = {DownLink(1, 1, 1)};
        EXPECT_EQ(0, pLink->GetDownLinkReferenceLowest(lowest));
        std::vector<DownLink> expected;
        for (char name : c.expected)
            expected.push_back(downLink(name));
        EXPECT_EQ(expected, lowest) << c.strName;

        DownLink first(5, 5, 0);
        DownLink second(6, 6, 0);
        // This getter hands out the first two records unfiltered, on level 8 too. With a single
        // record it still returns 0 but leaves first at its preset value.
        EXPECT_EQ(0, pLink->GetDownLinkReference(first, second));
        if (records.size() > 1)
        {
            EXPECT_EQ(records[0], first) << c.strName;
            EXPECT_EQ(records[1], second) << c.strName;
        }
        else
        {
            EXPECT_EQ(DownLink(5, 5, 0), first) << c.strName;
        }

        // A link without a record leaves the list untouched.
        const MELink* pOther = tile->FindLink(b.LinkKeyOf("M"));
        // Both outcomes return 0, so a caller that wants an empty list when there is no record
        // must clear it before the call.
        std::vector<DownLink> untouched = {DownLink(1, 1, 1)};
        EXPECT_EQ(0, pOther->GetDownLinkReferenceLowest(untouched));
        EXPECT_EQ(std::vector<DownLink>{DownLink(1, 1, 1)}, untouched);
    }
}

}  // namespace
