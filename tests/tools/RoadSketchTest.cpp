// Road maps drawn as text (tests/support/RoadSketch.h and RoadMapBuilder):
// the drawing's reader, and sketched maps read back through the data
// manager's scenes.

#include "tests/support/RoadSketch.h"

#include <geodesic.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/CMTile.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "NDSReader/NDSLink.h"
#include "NDSReader/NDSRuleTurnAttr.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"

namespace {

using testsupport::DirectedLink;
using testsupport::LonLat;
using testsupport::ParseRoadSketch;
using testsupport::RoadMapBuilder;
using testsupport::RoadSketch;

// Nodes as "name@column,row" and roads as "from-to", in the reader's order.
std::vector<std::string> Nodes(const RoadSketch& sketch)
{
    std::vector<std::string> out;
    // Columns and rows count from 0, so the node in the drawing's top left corner reads as
    // "A@0,0".
    for (const RoadSketch::Node& node : sketch.vecNodes)
        out.push_back(node.strName + "@" + std::to_string(node.iColumn) + "," + std::to_string(node.iRow));
    return out;
}
std::vector<std::string> Roads(const RoadSketch& sketch)
{
    std::vector<std::string> out;
    for (const RoadSketch::Road& road : sketch.vecRoads)
        out.push_back(road.strFrom + "-" + road.strTo);
    return out;
}

TEST(RoadSketch, ReadsNodesAndRoadsInEveryDirection)
{
    // The blank line above the drawing and its common indent do not count towards positions: A
    // comes out at column 0, row 0. A diagonal moves one column a row, so the road leaving C12 at
    // column 10 passes columns 9 and 8 and meets F at column 7, three rows down.
    const RoadSketch sketch = ParseRoadSketch(R"(

        A----B----C12
        |    |   /
        |    |  /
        D    E-F     G
         \          /
          H--------J
    )");
    EXPECT_EQ(Nodes(sketch), (std::vector<std::string>{"A@0,0", "B@5,0", "C12@10,0", "D@0,3", "E@5,3", "F@7,3",
                                                      "G@13,3", "H@2,5", "J@11,5"}));
    // Reading order of the first node, then east, south-east, south,
    // south-west; a long name is left at its last character going east.
    EXPECT_EQ(Roads(sketch), (std::vector<std::string>{"A-B", "A-D", "B-C12", "B-E", "C12-F", "D-H", "E-F",
                                                      "G-J", "H-J"}));
}

// The reader reports a fault by throwing std::invalid_argument. Its messages count lines and
// columns from 1, unlike the node positions in the sketch, which start at 0.
TEST(RoadSketch, RefusesDrawingsItCannotRead)
{
    struct Case
    {
        const char* szDrawing;
        const char* szMessage;
    };
    // An unfinished road is reported at the cell where its node was expected, one past the last
    // stroke: "A--B--" has six characters and the message names column 7. A stroke that no node
    // leads into is reported at its own cell, as in "A -B", where the space cuts the '-' off from
    // A.
    const Case cases[] = {
        {"A--B--", "the road going east from \"B\" ends at line 1 column 7 without a node"},
        {"A--B\n|", "the road going south from \"A\" ends at line 3 column 1 without a node"},
        {"A/B", "'/' at line 1 column 2 joins no two nodes"},
        {"A -B", "'-' at line 1 column 3 joins no two nodes"},
        {"A--B\nB--C", "node \"B\" is drawn twice (again at line 2 column 1)"},
        {"A==B", "'=' at line 1 column 2 is no node name, road or space"},
        {"A\t-B", "tab at line 1 column 2"},
        {"A--+--B", "'+' at line 1 column 4"},
    };
    for (const Case& c : cases)
    {
        try
        {
            // Reaching the line after this call means that the drawing was accepted. An exception
            // of another type is not caught here and fails the test as well.
            ParseRoadSketch(c.szDrawing);
            ADD_FAILURE() << c.szDrawing << ": read";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.szMessage), std::string::npos) << c.szDrawing << ": " << e.what();
        }
    }
}

// Faults that a single call can show are thrown by that call; those that need the finished network
// wait for Write. The first builder is never written, which the Route check below relies on.
TEST(RoadSketch, BuilderRefusesBadCallsWithAMessage)
{
    RoadMapBuilder b;
    b.Sketch("A--B--C");
    // Turns a call into the text of its exception, so that a check can compare whole messages. A
    // call that throws nothing gives "no exception", which matches none of the expected texts.
    auto message = [](const std::function<void()>& call) {
        try
        {
            call();
        }
        catch (const std::exception& e)
        {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    // Longitude 10.0 is what puts this anchor outside; latitude 39.9 lies within the limits.
    EXPECT_EQ(message([&] { b.Sketch("X", 10.0, LonLat{10.0, 39.9}); }),
              "road sketch: the anchor lies outside longitude 73.66 .. 135.05, latitude 3.86 .. 53.55");
    EXPECT_EQ(message([&] { b.Sketch("X", 0.0); }), "road sketch: the scale must be above 0 metres a cell");
    // A and C are both nodes, but the drawing joins them only through B, so there is no link of
    // that name in either direction.
    EXPECT_EQ(message([&] { b.OneWay("AC"); }), "no link named \"AC\" either way");
    // The drawing made the link as AB. Lanes needs that direction, whereas other calls, such as
    // Route and DrawnLength, also take the reversed name.
    EXPECT_EQ(message([&] { b.Lanes("BA", 2); }), "lanes run in their link's direction: name link \"AB\" as made");
    EXPECT_EQ(message([&] { b.Lanes("AB", 0); }), "link \"AB\" needs at least one lane");
    EXPECT_EQ(message([&] { b.NoTurn("A-B"); }), "a turn names three nodes, as \"A-B-D\"; not \"A-B\"");
    // This sign is accepted and takes the name "S". Signs and lights share one set of names, so
    // the light below is refused although it stands on another link.
    b.Sign("S", "AB", 5.0);
    EXPECT_EQ(message([&] { b.Light("S", "BC", 5.0); }), "landmark name \"S\" is given twice");
    // AB is in the sketch, but a route is made of written links, and Write has not been called on
    // this builder.
    EXPECT_EQ(message([&] { b.Route("AB, BC"); }), "no road element named \"AB\" was written");

    // Faults only the whole map shows come from Write.
    RoadMapBuilder far;
    // The NoTurn call itself succeeds, since the name has the right form of three nodes. Whether
    // links join those nodes is checked when the map is written.
    far.Sketch("A--B--C").NoTurn("A-C-B");
    EXPECT_EQ(message([&] { far.Write(); }), "turn A-C-B: no link joins C and A");
    RoadMapBuilder beyond;
    // A--B spans three cells, 30 m at the default 10 m a cell, so an offset of 31 m runs past the
    // link's end. The check looks for the message's beginning, leaving out the measured length
    // that follows.
    beyond.Sketch("A--B").Light("L", "AB", 31.0);
    EXPECT_NE(message([&] { beyond.Write(); }).find("landmark \"L\": 31.000000 m along link \"AB\", which is "),
              std::string::npos);
    RoadMapBuilder twice;
    // The sketch already made link AB, and Road adds a second one between the same nodes, which
    // gets the same name.
    twice.Sketch("A--B").Road("A-B");
    EXPECT_EQ(message([&] { twice.Write(); }), "road network refused: link name \"AB\" is given twice");
}

TEST(RoadSketch, RoutesReadAsTheLinksTheyTake)
{
    RoadMapBuilder b;
    // Links take the direction in which the reader finds them, so the vertical road becomes BD.
    // The routes below travel it as DB, against that direction.
    b.Sketch(R"(
        A----B----C
             |
             D
    )");
    b.Write();
    // The flag tells whether the link is travelled in the direction it was made. DB therefore has
    // the key of BD with false.
    const DirectedLink ab{b.LinkKeyOf("AB"), true};
    const DirectedLink bc{b.LinkKeyOf("BC"), true};
    const DirectedLink db{b.LinkKeyOf("BD"), false};
    EXPECT_EQ(b.Route("AB, BC"), (std::vector<DirectedLink>{ab, bc}));
    // Links may be separated by a space alone as well as by a comma, and a route may run against
    // the direction of its links.
    EXPECT_EQ(b.Route("DB BA"), (std::vector<DirectedLink>{db, DirectedLink{ab.key, false}}));
    // AB arrives at B, but DB sets out from D, so the two do not join up.
    EXPECT_THROW(b.Route("AB, DB"), std::invalid_argument);
    // Two rows at the default 10 m a cell; the drawn length is the same whichever way the link is
    // named.
    EXPECT_DOUBLE_EQ(b.DrawnLength("DB"), 20.0);
}

// Metres between two points (degrees) on the WGS84 ellipsoid, by PROJ's
// geodesic routines.
double Geodesic(double dLon1, double dLat1, double dLon2, double dLat2)
{
    geod_geodesic g;
    geod_init(&g, 6378137.0, 1.0 / 298.257223563);
    double s12 = 0.0;
    // PROJ takes latitude before longitude, the reverse of this function's own parameters. The two
    // null pointers leave out the azimuths, which are not needed.
    geod_inverse(&g, dLat1, dLon1, dLat2, dLon2, &s12, nullptr, nullptr);
    return s12;
}

// A scene of the data manager over a sketched map, whose window is the tile
// of the named node. Freed, and the data manager destroyed, with the test.
class SketchSceneTest
{
protected:
    void Open()
    {
        // A failed assertion here returns from Open only, but as it is fatal and happens during
        // SetUp, the test body is then skipped.
        ASSERT_EQ(GetSingleton4DataManager()->Initialize(), 0);
    }
    void Close()
    {
        // The scenes belong to the data manager's map, so they are freed before the manager is
        // destroyed.
        for (DMMapScene*& pScene : m_vecScenes)
            DM_FreeMapScene(pScene);
        DM_Destroy();
    }
    DMMapScene* SceneAt(MAP_APPLICATION app, int iTileId)
    {
        // The scene is stored before it is moved, so that Close frees it even if a later assertion
        // ends the test early.
        m_vecScenes.push_back(DM_AllocMapScene(app, 13, CMSize(0, 0)));
        testsupport::OutputCapture capture;
        m_vecScenes.back()->MoveTo(CMTile(iTileId).Center());
        return m_vecScenes.back();
    }

    // Owned here: SceneAt adds the scenes and Close frees them.
    std::vector<DMMapScene*> m_vecScenes;
};

// The acceptance map: four nodes, three links, CB one-way (B to C is closed),
// no turn from AB into BD.
class SketchedJunction : public testsupport::BuiltMapSuite<SketchedJunction>, public SketchSceneTest
{
public:
    static void Build(RoadMapBuilder& b)
    {
        // A to B and B to C are six cells, 90 m at 15 m a cell; B to D is three rows, 45 m.
        b.Sketch(R"(
            A-----B-----C
                  |
                  |
                  D
        )",
                 15.0, testsupport::GridLonLat(0, 0, 0.3, 0.7));
        b.OneWay("CB").NoTurn("A-B-D");
    }

protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }

    static GeoLineKey Key(const std::string& strLink)
    {
        // Ordinal 0 addresses the link itself or its first piece in its own tile.
        const LinkKey key = s_builder->LinkKeyOf(strLink);
        return GeoLineKey(key.m_iTileId, key.m_usIndex, 0);
    }
    static ME_NODE_KEY NodeKey(const std::string& strNode)
    {
        // The leading :: is needed because this function has the same name as the global key type
        // and hides it inside the class.
        const ::NodeKey key = s_builder->NodeKeyOf(strNode);
        ME_NODE_KEY out;
        out.m_iTileId = key.m_iTileId;
        out.m_usIndex = key.m_usIndex;
        out.m_usOrdinal = 0;
        return out;
    }
    static CMPoint Degrees(const CMPoint& point)
    {
        // Works on a copy, so the node's own position stays as the scene holds it. Values that are
        // no valid longitude and latitude are taken as NDS units and converted; degrees pass
        // through unchanged.
        CMPoint out = point;
        if (!IsValidCoord(out.getX(), out.getY()))
            out.NDS2WGS();
        return out;
    }
};

TEST_F(SketchedJunction, LoadsWithDrawnLengthsOneWayAndTurnRule)
{
    const int iTile = s_builder->TileOf("B");
    // The scene's window is the tile of B. The counts of nodes and links below hold only if the
    // other nodes lie in that tile too.
    for (const char* node : {"A", "C", "D"})
        ASSERT_EQ(s_builder->TileOf(node), iTile) << node;
    DMMapScene* pScene = SceneAt(MAP_APP_RC, iTile);
    EXPECT_EQ(pScene->GetNodes().size(), 4u);
    ASSERT_EQ(pScene->GetLinks().size(), 3u);

    struct Case
    {
        const char* szLink;
        double dDrawn;  // cells times 15 m
        int iTravelDirection;
    };
    // Direction 3 is open both ways. BC was made from B to C and is open from C to B alone, so it
    // reads 2, against its own direction.
    const Case cases[] = {{"AB", 90.0, 3}, {"BC", 90.0, 2}, {"BD", 45.0, 3}};
    for (const Case& c : cases)
    {
        MELink* pLink = pScene->FindLink(Key(c.szLink));
        ASSERT_NE(pLink, nullptr) << c.szLink;
        EXPECT_DOUBLE_EQ(s_builder->DrawnLength(c.szLink), c.dDrawn) << c.szLink;
        MENode* pStart = nullptr;
        MENode* pEnd = nullptr;
        ASSERT_EQ(pScene->GetNodesConnectedOneLink(pLink, pStart, pEnd), 0) << c.szLink;
        ASSERT_NE(pStart, nullptr);
        ASSERT_NE(pEnd, nullptr);
        // The nodes follow the direction in which the link was made, not the traffic: BC still
        // starts at B although it may be driven only from C.
        EXPECT_EQ(pStart, pScene->FindNode(NodeKey(std::string(1, c.szLink[0])))) << c.szLink;
        EXPECT_EQ(pEnd, pScene->FindNode(NodeKey(std::string(1, c.szLink[1])))) << c.szLink;
        const CMPoint a = Degrees(*pStart->GetPosition());
        const CMPoint b = Degrees(*pEnd->GetPosition());
        const double geodesic = Geodesic(a.getX(), a.getY(), b.getX(), b.getY());
        EXPECT_NEAR(geodesic, c.dDrawn, 0.5) << c.szLink;
        EXPECT_NEAR(pLink->GetLength(), c.dDrawn, 0.5) << c.szLink;
        // Not implied by the two checks above: values 0.4 m to either side of the drawn length
        // would pass both and still differ by 0.8 m.
        EXPECT_NEAR(pLink->GetLength(), geodesic, 0.5) << c.szLink;
        EXPECT_EQ(pLink->GetTravelDirection(), c.iTravelDirection) << c.szLink;
        ASSERT_NE(pLink->GetNDSLink(), nullptr) << c.szLink;
        EXPECT_EQ(pLink->GetNDSLink()->GetAverageSpeed(), 50) << c.szLink;
    }

    // The rule on B, read as route calculation reads it: the links at B by
    // the bearing in which they leave it (BC east, BD south, AB west), bit
    // i * 3 + j allowing link i into link j. Only AB into BD is cleared.
    MENode* pB = pScene->FindNode(NodeKey("B"));
    ASSERT_NE(pB, nullptr);
    ASSERT_NE(pB->GetTransitionAttr(), nullptr);
    ASSERT_EQ(pB->GetTransitionAttr()->GetRuleSimpleVec().size(), 1u);
    const RULESimple rule = pB->GetTransitionAttr()->GetRuleSimpleVec()[0];
    std::set<MELink*> in;
    std::set<MELink*> out;
    std::set<MELink*> all;
    ASSERT_EQ(pScene->GetLinksConnectedOneNode(pB, in, out, all), 0);
    // The map sorts by bearing, which gives the link numbers used in the mask. Of two links with
    // the same bearing only the first would be kept, and the comparison of the order would then
    // fail.
    std::map<double, GeoLineKey> byBearing;
    // A link that ends at B points towards it there, so its bearing is turned round. AB arrives
    // heading east, 90, and leaves at 270; fmod brings sums of 360 and above back into range.
    for (MELink* pLink : in)
        byBearing.emplace(std::fmod(pLink->GetEndAngle() + 180.0, 360.0), pLink->GetKey());
    for (MELink* pLink : out)
        byBearing.emplace(pLink->GetStartAngle(), pLink->GetKey());
    std::vector<GeoLineKey> order;
    for (const auto& entry : byBearing)
        order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<GeoLineKey>{Key("BC"), Key("BD"), Key("AB")}));
    // Three links give nine bits. AB is number 2 and BD number 1, so bit 2 * 3 + 1 = 7 is cleared,
    // leaving 0x17F. The bit from AB into BC stays set: the one-way closure is held by the link's
    // travel direction, not by this mask.
    EXPECT_EQ(rule.m_ullMask, 0x1FFull & ~(1ull << (2 * 3 + 1)));
    // From hour 0 to hour 24, so the turn is forbidden the whole day.
    EXPECT_EQ(rule.m_stTerms.m_ucStartHour, 0);
    EXPECT_EQ(rule.m_stTerms.m_ucEndHour, 24);
    for (const char* node : {"A", "C", "D"})
        EXPECT_EQ(pScene->FindNode(NodeKey(node))->GetTransitionAttr(), nullptr) << node;
}

// Lanes, signs and traffic lights by link and offset.
class SketchedStreet : public testsupport::BuiltMapSuite<SketchedStreet>, public SketchSceneTest
{
public:
    static void Build(RoadMapBuilder& b)
    {
        // Both links are ten cells long, 100 m at 10 m a cell.
        b.Sketch("A---------B---------C", 10.0, testsupport::GridLonLat(0, 0, 0.3, 0.5));
        b.Lanes("AB", 2).Lanes("BC", 1).Speed("AB", 70).RoadClass("BC", 3);
        // An offset counts from the first node named: S2 on "BA" stands 30 m from B, which is 70 m
        // from A, while L stands 80 m from B on the way to C.
        b.Sign("S1", "AB", 20.0, 3).Sign("S2", "BA", 30.0, 4).Light("L", "BC", 80.0);
    }

protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

TEST_F(SketchedStreet, CarriesLanesSignsAndLightsWhereNamed)
{
    const RoadMapBuilder& b = *s_builder;
    DMMapScene* pScene = SceneAt(MAP_APP_HP, b.TileOf("A"));
    const LinkKey ab = b.LinkKeyOf("AB");
    MELink* pAB = pScene->FindLink(GeoLineKey(ab.m_iTileId, ab.m_usIndex, 0));
    ASSERT_NE(pAB, nullptr);
    ASSERT_NE(pAB->GetNDSLink(), nullptr);
    EXPECT_EQ(pAB->GetNDSLink()->GetAverageSpeed(), 70);
    const LinkKey bc = b.LinkKeyOf("BC");
    EXPECT_EQ(pScene->FindLink(GeoLineKey(bc.m_iTileId, bc.m_usIndex, 0))->GetPriorityRoadClass(), 3);

    for (const auto& lanes : {std::make_pair("AB", 2u), std::make_pair("BC", 1u)})
    {
        const LinkKey key = b.LinkKeyOf(lanes.first);
        // A lane section is found by its link together with the lane group that the builder gave
        // that link.
        MELaneSection* pSection = pScene->FindLaneSection(ME_LANE_SECTION_KEY(
            GeoLineKey(key.m_iTileId, key.m_usIndex, 0), b.LaneGroupOf(lanes.first).usLaneGroupId));
        ASSERT_NE(pSection, nullptr) << lanes.first;
        EXPECT_EQ(pSection->GetLaneLinks().size(), lanes.second) << lanes.first;
    }

    METile* pTile = pScene->FindTile(b.TileOf("A"))->GetMeTile();
    ASSERT_EQ(pTile->GetSigns().size(), 2u);
    const LonLat a = b.PointOf("A");
    const LonLat bPoint = b.PointOf("B");
    // The expected place of a sign: its distance from the node at which its offset starts. As the
    // street is straight, the distance along it equals the geodesic one.
    struct Case
    {
        const char* szName;
        LonLat from;
        double dOffset;
        unsigned int uiType;
    };
    for (const Case& c : {Case{"S1", a, 20.0, 3}, Case{"S2", bPoint, 30.0, 4}})
    {
        const NDSLandMarkSign* pSign = pTile->GetSigns().at(b.SignKeyOf(c.szName));
        EXPECT_EQ(pSign->GetSignType(), c.uiType) << c.szName;
        const CMPoint at = pSign->GetPosition();
        EXPECT_NEAR(Geodesic(c.from.dLon, c.from.dLat, at.getX(), at.getY()), c.dOffset, 0.1) << c.szName;
        // The street runs from west to east, so longitude is the coordinate that shows a shift
        // along it.
        EXPECT_NEAR(b.LandmarkPointOf(c.szName).dLon, at.getX(), 1e-6) << c.szName;
    }
    ASSERT_EQ(pTile->GetTrafficLights().size(), 1u);
    const NDSLandmarkTrafficLight* pLight = pTile->GetTrafficLights().at(b.LightKeyOf("L"));
    EXPECT_NEAR(Geodesic(bPoint.dLon, bPoint.dLat, pLight->GetPosition().getX(), pLight->GetPosition().getY()), 80.0,
                0.1);
    EXPECT_NEAR(b.PointAlong("BC", 80.0).dLon, pLight->GetPosition().getX(), 1e-6);
    // The reversed name is accepted, but 101 m lies one metre beyond the end of the 100 m link.
    EXPECT_THROW(b.PointAlong("CB", 101.0), std::out_of_range);
}

}  // namespace
