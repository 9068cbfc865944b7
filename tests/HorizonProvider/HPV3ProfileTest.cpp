// The ADASIS v3 profile of a lane group, built on lane models held in
// memory: the translations, entry order and headers, linear objects, lane
// model and connectivity, location objects, road attributes, curvature and
// slope, and what a map without a lane link or road link still gives.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "HorizonProvider/HPV3Envelope.h"
#include "HorizonProvider/HProvider_V3Profile.h"
#include "MapEngine/MELaneNode.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSGuideAttr.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "NDSReader/NDSSlope.h"
#include "tests/HorizonProvider/HPV3MemoryMap.h"
#include "tests/support/LaneModelFixture.h"

namespace {

using namespace adasis_v3;
using testsupport::LaneModelFixture;

// In metres. Lane i has its right edge at 3.5 * i and its centre at 3.5 * (i + 0.5), so a two-lane
// street is 7 m wide with centre lines at 1.75 and 5.25.
const double kLaneWidth = 3.5;

// Decodes the serialized value carried in an entry's buffer. The caller picks T, which must match
// the entry's profile type. The checks here do not stop the test, so after a failed parse the
// caller goes on with whatever was read. The size field is compared too, because the entry carries
// it separately from the buffer.
template <class T>
T ValueOf(const v3_ProfileEntry& entry)
{
    T value;
    EXPECT_TRUE(value.ParseFromString(entry.m_stprofilevaluebuffer()));
    EXPECT_EQ(entry.m_stprofilevaluebuffersize(), entry.m_stprofilevaluebuffer().size());
    return value;
}

// Type numbers in message order, so that one comparison covers which entries are present, how many
// there are and their sequence.
std::vector<int> TypesOf(const v3_ProfileMessage& message)
{
    std::vector<int> types;
    for (const v3_ProfileEntry& entry : message.m_vprofiles())
        types.push_back(entry.m_etype());
    return types;
}

// The returned pointers lead into the message, so it has to outlive them: pass a named message,
// not the temporary result of Build. Entries keep their message order, and the result is empty if
// no entry has the type.
std::vector<const v3_ProfileEntry*> EntriesOf(const v3_ProfileMessage& message, v3_eProfileType eType)
{
    std::vector<const v3_ProfileEntry*> entries;
    for (const v3_ProfileEntry& entry : message.m_vprofiles())
    {
        if (entry.m_etype() == eType)
            entries.push_back(&entry);
    }
    return entries;
}

TEST(HPV3Translations, ColoursBoundaryTypesAndPoleTypes)
{
    // Several codes share the result Other, among them 16, just past the last code listed with a
    // result of its own. Code 15 is different: it gives None, which stands for no colour and not
    // for an unlisted one.
    const std::pair<unsigned, v3_eLineMarkingColour> colours[] = {
        {0, LineMarkingColour_White},  {1, LineMarkingColour_Other},   {4, LineMarkingColour_Other},
        {5, LineMarkingColour_Red},    {6, LineMarkingColour_Yellow},  {7, LineMarkingColour_Other},
        {8, LineMarkingColour_Other},  {9, LineMarkingColour_Blue},    {10, LineMarkingColour_Orange},
        {11, LineMarkingColour_Other}, {15, LineMarkingColour_None},   {16, LineMarkingColour_Other},
    };
    for (const auto& c : colours)
        EXPECT_EQ(NDSColour2ADASISColor(c.first), c.second) << "colour " << c.first;

    // The rows sit at the edges of the runs: 10, 17 and 25 are physical dividers, 26 and 29
    // unknown, 30 a divider again, 31 and above unknown. Codes 1 and 6 both give a dashed line, so
    // the mapping cannot be reversed.
    const std::pair<unsigned, v3_eLineMarking> types[] = {
        {0, LineMarking_None},
        {1, LineMarking_DashedLine},
        {2, LineMarking_DoubleSolidLine},
        {3, LineMarking_SolidLine},
        {4, LineMarking_LeftSolidRightDashed},
        {5, LineMarking_RightSolidLeftDashed},
        {6, LineMarking_DashedLine},
        {7, LineMarking_ShadedArea},
        {8, LineMarking_DashedBlocks},
        {9, LineMarking_DoubleDashedLine},
        {10, LineMarking_PhysicalDivider},
        {17, LineMarking_PhysicalDivider},
        {25, LineMarking_PhysicalDivider},
        {26, LineMarking_Unknown},
        {29, LineMarking_Unknown},
        {30, LineMarking_PhysicalDivider},
        {31, LineMarking_Unknown},
        {32, LineMarking_Unknown},
        {255, LineMarking_Unknown},
    };
    for (const auto& t : types)
        EXPECT_EQ(NDSLaneBoundaryType2ADASISLineMarking(t.first), t.second) << "boundary type " << t.first;

    // Pole types 0 to 7 keep their number as location object type. The named check on type 1 ties
    // the numbers to the enumeration, so renumbering the enumerators would show up here; from 8 on
    // the result is unclassified.
    for (unsigned uiPole = 0; uiPole <= 7; ++uiPole)
        EXPECT_EQ(NDSPoleType2LOT(uiPole), static_cast<int>(uiPole));
    EXPECT_EQ(NDSPoleType2LOT(1), LocationObjectType_LIGHT_POLE);
    EXPECT_EQ(NDSPoleType2LOT(8), LocationObjectType_UNCLASSIFIED);
    EXPECT_EQ(NDSPoleType2LOT(255), LocationObjectType_UNCLASSIFIED);
}

TEST(HPV3Translations, SlopeAndCurvatureCodes)
{
    // One code step is 0.2, so 10 gives 2.0 and 124 gives 24.8. Code 126 leaves that scale and
    // gives 30.0 instead of 25.2. The negative side mirrors the positive one, and -128, which has
    // no positive counterpart in a signed char, ends at -30.0.
    const std::pair<int, float> slopes[] = {
        {10, 2.0f},   {0, 0.0f},    {-10, -2.0f},  {123, 24.6f},  {-123, -24.6f}, {124, 24.8f},
        {125, 25.0f}, {126, 30.0f}, {-124, -24.8f}, {-125, -25.0f}, {-126, -30.0f},
        // No value of their own: they clamp.
        {127, 30.0f}, {-127, -30.0f}, {-128, -30.0f},
    };
    for (const auto& s : slopes)
        EXPECT_FLOAT_EQ(TransSlop(static_cast<signed char>(s.first)), s.second) << "slope code " << s.first;
    // Exact comparison, stricter than the few representable steps of difference that
    // EXPECT_FLOAT_EQ accepts.
    EXPECT_EQ(TransSlop(10), 2.0f);

    // Here x is the code minus 511, so 511 is straight. Up to x = 64 one step is 0.00001; from
    // there to x = 128 it is 0.00002 on average: 0.00064 + 64 * 0.00002 = 0.00192. Near the end it
    // is 0.00128: 0.08192 + 62 * 0.00128 = 0.16128 at x = 510. Code 1023 is no curvature on this
    // scale and passes through as 1023.
    const std::pair<unsigned, float> curvatures[] = {
        {511, 0.0f},
        {512, 0.00001f},
        {574, 0.00063f},   // x = 63
        {575, 0.00064f},   // x = 64
        {447, -0.00064f},  // x = -64
        {639, 0.00192f},   // x = 128
        {959, 0.08192f},   // x = 448
        {1021, 0.16128f},  // x = 510
        {1, -0.16128f},    // x = -510
        {1023, 1023.0f},
        // Beyond the bands: the last band's end.
        {1022, 0.16128f},  // x = 511
        {0, -0.16128f},    // x = -511
        {2000, 0.16128f},    // x = 1489
        {65535, -0.16128f},  // x = -512 as a signed 16-bit value
    };
    for (const auto& c : curvatures)
        EXPECT_FLOAT_EQ(TransCurvature(static_cast<unsigned short>(c.first)), c.second) << "curvature code " << c.first;
    // The values at zero, at the end of the first band and for the code passed through have to be
    // met exactly, without the tolerance of the loop above.
    EXPECT_EQ(TransCurvature(511), 0.0f);
    EXPECT_EQ(TransCurvature(575), 0.00064f);
    EXPECT_EQ(TransCurvature(1023), 1023.0f);
}

TEST(HPV3Translations, FormOfWayFromLinkTypeAndFlags)
{
    // One road link: the attributes that the form of way is derived from, and the expected result.
    struct Case
    {
        int iType;
        bool bControlled;
        bool bMotorway;
        bool bService;
        int iPriority;
        int iTravel;
        unsigned char ucLanes;
        v3_eFormOfWay eExpected;
    };
    // Neighbouring rows often differ in one input that decides the result. Type 13 is a car park
    // with travel direction 0 but a single carriageway with 3; type 5 without flags is single with
    // one lane and multiple with two. Type 1 is a ramp with both flags set or both clear, while
    // the rows with just one of them set give unknown or multiple carriageway.
    const Case cases[] = {
        {5, true, true, false, 1, 3, 3, FormOfWay_ControlledAccess},
        {2, false, false, false, 1, 3, 1, FormOfWay_RoundaboutCircle},
        {12, false, false, false, 1, 3, 1, FormOfWay_SpecialTrafficFigure},
        {1, true, true, false, 1, 3, 1, FormOfWay_RampOnControlledAccess},
        {1, false, false, false, 1, 3, 1, FormOfWay_RampNotOnControlledAccess},
        {4, false, false, false, 1, 3, 1, FormOfWay_FrontageRoad},
        {13, false, false, false, 0, 0, 1, FormOfWay_CarPark},
        {13, false, false, false, 0, 3, 1, FormOfWay_SingleCarriageWay},
        {5, false, false, true, 1, 3, 2, FormOfWay_Service},
        {8, false, false, false, 1, 3, 1, FormOfWay_PedestrianZone},
        {1, true, false, false, 1, 3, 2, FormOfWay_Unknown},
        {5, false, false, false, 1, 3, 1, FormOfWay_SingleCarriageWay},
        {5, false, false, false, 1, 3, 2, FormOfWay_MultipleCarriageWay},
        {1, false, true, false, 1, 3, 2, FormOfWay_MultipleCarriageWay},
    };
    for (const Case& c : cases)
    {
        // A new link for each row, so that no flag or attribute carries over from the row before.
        MELink link;
        link.SetLinkType(c.iType);
        link.SetControlledAccess(c.bControlled);
        link.SetMotorway(c.bMotorway);
        link.SetSeviceArea(c.bService);
        link.SetPriorityRoadClass(c.iPriority);
        link.SetTravelDirection(c.iTravel);
        // The lane count has no setter on the link; it reaches the conversion through this
        // attribute. The link is handed the address of a local object, so the conversion has to be
        // called within the same pass of the loop.
        NDSGuideAttr guide;
        guide.SetNumLanes(c.ucLanes);
        link.InsertAttribute(&guide);
        EXPECT_EQ(NDSFormOfWay2ADASISFormOfWay(&link), c.eExpected)
            << "type " << c.iType << " controlled " << c.bControlled << " motorway " << c.bMotorway;
    }
    // A null link is accepted and gives unknown, so callers can pass on the result of a failed
    // lookup.
    EXPECT_EQ(NDSFormOfWay2ADASISFormOfWay(nullptr), FormOfWay_Unknown);
}

TEST(HPV3Translations, SideOfAPointAgainstALine)
{
    // The direction from first to last decides the side: swapping the two points would swap 0 and
    // 1. A point on the line has a result of its own, 2, and counts for neither side.
    const OGRPoint first(0, 0), last(10, 0);
    EXPECT_EQ(CalPointRegion2Line(first, last, OGRPoint(5, 1)), 0);   // north of an eastward line: left
    EXPECT_EQ(CalPointRegion2Line(first, last, OGRPoint(5, -1)), 1);  // right
    EXPECT_EQ(CalPointRegion2Line(first, last, OGRPoint(5, 0)), 2);
}

// Streets of lanes running east, 100 m long, in memory; the test is the map
// the builder looks things up in, and holds the path.
class HPV3ProfileTest : public ::testing::Test, public hptest::HPV3MemoryMap
{
protected:
    // What MakeStreet built, for attaching landmarks and attributes later. Lanes are in order from
    // right to left, so lanes[0] is the southernmost lane and has lane number 1 in the profile.
    struct Street
    {
        MELink* pLink = nullptr;
        std::vector<MELaneLink*> lanes;
    };

    // A street of iLanes lanes from dEast metres: centre lines of three
    // vertices, each lane with a right boundary of five vertices, the last
    // also with a left one. The road link's shape runs along the road's
    // right edge.
    Street MakeStreet(int iLanes, double dEast = 0, Street* pBefore = nullptr)
    {
        // The number comes from the size of m_links, which grows by one below, so successive
        // streets get 1, 2, 3 and so on. This holds only as long as no link is removed between two
        // calls.
        Street street;
        street.pLink = m_fixture.Link(static_cast<unsigned short>(m_links.size() + 1));
        street.pLink->GetShapePoints()->addPoint(At(dEast, 0).getX(), At(dEast, 0).getY());
        street.pLink->GetShapePoints()->addPoint(At(dEast + 100, 0).getX(), At(dEast + 100, 0).getY());
        street.pLink->SetLength(100.0f);
        street.pLink->SetUrban(true);
        street.pLink->SetFunctionalRoadClass(3);
        // Entering the link here, and each lane further down, is what lets the builder find them
        // by key. Tests take entries out again to act out a map with gaps.
        m_links[street.pLink->GetKey()] = street.pLink;
        MELaneSection* pSection = m_fixture.Section(street.pLink, 0, true);
        for (int i = 0; i < iLanes; ++i)
        {
            const double dNorth = kLaneWidth * (i + 0.5);
            MELaneLink* pLane =
                m_fixture.Lane(pSection, {At(dEast, dNorth), At(dEast + 50, dNorth), At(dEast + 100, dNorth)});
            // Lanes connect straight ahead, index to index. If this street has more lanes than the
            // one before, the extra ones get no predecessor.
            if (pBefore != nullptr && i < static_cast<int>(pBefore->lanes.size()))
                m_fixture.Connect(pBefore->lanes[i], pLane);
            std::vector<CMPoint> right;
            // Vertices at 0, 25, 50, 75 and 100 m. A marking element given as vertices 1 to 3
            // therefore runs from 25 to 75 m.
            for (int v = 0; v <= 4; ++v)
                right.push_back(At(dEast + 25 * v, kLaneWidth * i));
            m_fixture.Boundary(pLane, false, right);
            // A lane's left edge is the right edge of the next lane, whose right boundary already
            // covers it. The outermost lane has no such neighbour and needs a left boundary of its
            // own.
            if (i == iLanes - 1)
            {
                std::vector<CMPoint> left;
                for (int v = 0; v <= 4; ++v)
                    left.push_back(At(dEast + 25 * v, kLaneWidth * iLanes));
                m_fixture.Boundary(pLane, true, left);
            }
            m_lanes[pLane->GetKey()] = pLane;
            street.lanes.push_back(pLane);
        }
        return street;
    }

    // Lane group n of the path: the street's lanes, fOffset metres from the
    // path start; identifiers: centre line 10 * lane + 100 * n, right
    // boundary + 1, left + 2. Every lane is a route lane.
    HPLaneGroupInfo& AddGroup(unsigned n, const Street& street, float fOffset, float fLength = 100.0f)
    {
        // The street must have at least one lane, as the group takes its section key from the
        // first. Offset and length are the caller's: they need not match the 100 m of the street,
        // which is how tests make groups that hold just a piece of it.
        HPLaneGroupInfo group;
        group.m_stKey = street.lanes.front()->GetKey().m_stSectionKey;
        group.m_fOffset = fOffset;
        group.m_fLength = fLength;
        for (size_t i = 0; i < street.lanes.size(); ++i)
        {
            const MELaneLink* pLane = street.lanes[i];
            HPLaneInfo lane;
            lane.m_stKey = pLane->GetKey();
            lane.m_ptStart = pLane->GetStartNode()->GetPosition();
            lane.m_ptEnd = pLane->GetEndNode()->GetPosition();
            // For example, lane 2 of group 1 gets 120, 121 and 122. The identifiers stay distinct
            // within a group and between groups as long as a group has at most ten lanes.
            lane.m_uiCenterLineID = static_cast<uint32_t>(100 * n + 10 * i);
            lane.m_uiRightBoundaryID = lane.m_uiCenterLineID + 1;
            lane.m_uiLeftBoundaryID = lane.m_uiCenterLineID + 2;
            group.m_vLanes.push_back(lane);
            // Route lanes are indices from 0 here; the profile reports them as lane numbers from
            // 1.
            group.m_vRouteLanes.push_back(static_cast<uint16_t>(i));
            // Keyed by lane, not by group: if two groups share a street, as on both sides of a
            // waypoint, the group added later replaces the entry of the earlier one.
            m_pathLanes[lane.m_stKey] = lane;
        }
        m_groups[n] = group;
        return m_groups[n];
    }

    // Runs the builder for group n and returns its message. The path view is pointed at the
    // fixture's maps on each call, so changes to groups or lanes take effect at the next Build.
    // The start offset and the places are not reset and stay as the test last set them. The group
    // must exist, since at() throws otherwise.
    v3_ProfileMessage Build(unsigned n)
    {
        m_path.uiPathId = 9;
        m_path.pGroups = &m_groups;
        m_path.pLaneLinks = &m_pathLanes;
        v3_ProfileMessage message;
        // The fixture itself is the map passed in, so lookups by key end in m_lanes and m_links.
        HPV3ProfileBuilder(*this, m_path).CalcLGProfile(m_groups.at(n), n, message);
        EXPECT_EQ(message.m_iprofilearraynum(), static_cast<uint32_t>(message.m_vprofiles_size()));
        return message;
    }

    static CMPoint At(double dEast, double dNorth) { return LaneModelFixture::At(dEast, dNorth); }

    // Takes ownership and hands back a plain pointer, the form in which lanes and attributes are
    // attached. The shared_ptr<void> takes over the deleter of the unique_ptr, so the object is
    // still destroyed as a T although the vector no longer knows its type.
    template <class T>
    T* Keep(std::unique_ptr<T> p)
    {
        // Has to be read before the move below, which leaves p empty.
        T* pRaw = p.get();
        m_owned.push_back(std::shared_ptr<void>(std::move(p)));
        return pRaw;
    }
    // Attaches a new pole to one lane. The position is free and may lie beside the road; it is the
    // builder that works out the distance along the lane and the lateral offset. Attach the
    // returned pole to a second lane to model one seen from both.
    NDSLandmarkPole* Pole(MELaneLink* pLane, const CMPoint& at, unsigned uiType)
    {
        NDSLandmarkPole* pPole = Keep(std::make_unique<NDSLandmarkPole>());
        pPole->SetPosition(at);
        pPole->SetType(uiType);
        pLane->InsertAttributeElement(pPole, false);
        return pPole;
    }

    LaneModelFixture m_fixture;
    // Groups of the path by number. The highest number is the path's last group, whose entries are
    // marked as final.
    std::map<unsigned, HPLaneGroupInfo> m_groups;
    // Lanes that belong to the path. A connection to a lane that is not in here gives no
    // connectivity pair.
    std::map<ME_LANE_LINK_KEY, HPLaneInfo> m_pathLanes;
    HPV3PathView m_path;
    // Keeps landmarks and attributes alive until the test ends, since the lanes are given plain
    // pointers to them.
    std::vector<std::shared_ptr<void>> m_owned;
};

TEST_F(HPV3ProfileTest, ThreeLaneGroupGivesItsLinesLaneModelAndEntriesInOrder)
{
    Street first = MakeStreet(3);
    Street second = MakeStreet(3, 100, &first);
    // Elements: lane 0's right line 2, lane 1's 1, lane 2's 3, lane 2's left 1.
    m_fixture.Element(first.lanes[0], false, 3, 6, 1, 3);
    // Dashed and white, over vertices 0 to 2.
    m_fixture.Element(first.lanes[2], false, 1, 0, 0, 2);
    // Type 31 has no marking and colour 15 no colour. The range runs past the last vertex: of 2 to
    // 9, vertices 2, 3 and 4 exist, so three points are expected.
    m_fixture.Element(first.lanes[2], false, 31, 15, 2, 9);
    AddGroup(0, first, 0.0f);
    AddGroup(1, second, 100.0f);
    // Lane 2 of the second street is not on the path.
    m_pathLanes.erase(second.lanes[2]->GetKey());

    const v3_ProfileMessage message = Build(0);
    // Later checks address entries by their position in this list: 0 and 1 are the linear objects
    // and their geometries, 2 the lane model, 3 the connectivity, 4 the route lanes, and 5 to 10
    // the road attributes.
    const std::vector<int> expected = {5, 6, 3, 4, 120, 14, 10, 12, 18, 19, 24};
    EXPECT_EQ(TypesOf(message), expected);
    for (const v3_ProfileEntry& entry : message.m_vprofiles())
    {
        EXPECT_EQ(entry.m_iinstanceid(), 0u);
        EXPECT_EQ(entry.m_ipathid(), 9u);
        EXPECT_EQ(entry.m_ioffset(), 0u);
        // Offsets are in centimetres, so the 100 m of the group end at 10000.
        EXPECT_EQ(entry.m_iendoffset(), 10000u);
        // Another group follows, so the end is not yet final; the last group is checked further
        // down.
        EXPECT_FALSE(entry.m_bendoffsetfinal());
        EXPECT_EQ(entry.m_ilanenumberarraynum(), 3u);
        EXPECT_EQ(std::vector<uint32_t>(entry.m_vlanenumbers().begin(), entry.m_vlanenumbers().end()),
                  (std::vector<uint32_t>{1, 2, 3}));
        EXPECT_EQ(entry.m_edirection(), RelativeDirection_AlongPathDirection);
        EXPECT_EQ(entry.m_eavailable(), Available_Valid);
        EXPECT_FLOAT_EQ(entry.m_fconfidence(), 1.0f);
    }

    const auto objects = ValueOf<v3_LinearObjectDefinitionValue>(message.m_vprofiles(0));
    const auto geometries = ValueOf<v3_LanesGeometryProfileValue>(message.m_vprofiles(1));
    // Three centre lines, plus two, one and three elements on the right lines and one on the left
    // line.
    ASSERT_EQ(objects.m_ilinearobjectarraynum(), 10u);
    ASSERT_EQ(objects.m_vlinearobjects_size(), 10);
    ASSERT_EQ(geometries.m_igeometriearraynum(), 10u);
    ASSERT_EQ(geometries.m_vgeometries_size(), 10);
    // Per lane: centre line, then its right line's elements; the left line
    // of the last lane last.
    struct Line
    {
        uint64_t uiId;
        int iType;
        int iMarking;
        int iColour;
        uint32_t uiPoints;
    };
    const Line lines[] = {
        {0, LinearObjectType_Centerline, LineMarking_None, LineMarkingColour_None, 3},
        {1, LinearObjectType_LaneMarking, LineMarking_None, LineMarkingColour_White, 1},
        {1, LinearObjectType_LaneMarking, LineMarking_SolidLine, LineMarkingColour_Yellow, 3},
        {10, LinearObjectType_Centerline, LineMarking_None, LineMarkingColour_None, 3},
        {11, LinearObjectType_LaneMarking, LineMarking_None, LineMarkingColour_White, 1},
        {20, LinearObjectType_Centerline, LineMarking_None, LineMarkingColour_None, 3},
        {21, LinearObjectType_LaneMarking, LineMarking_None, LineMarkingColour_White, 1},
        {21, LinearObjectType_LaneMarking, LineMarking_DashedLine, LineMarkingColour_White, 3},
        {21, LinearObjectType_LaneMarking, LineMarking_Unknown, LineMarkingColour_None, 3},  // 2 .. 9 of 5
        {22, LinearObjectType_LaneMarking, LineMarking_None, LineMarkingColour_White, 1},
    };
    // Definitions and geometries run in parallel and have to be matched by position: the elements
    // of one line share its identifier, so 21 occurs three times and cannot tell them apart.
    for (int i = 0; i < 10; ++i)
    {
        const v3_LinearObject& object = objects.m_vlinearobjects(i);
        const v3_LineGeometry& geometry = geometries.m_vgeometries(i);
        EXPECT_EQ(object.m_iid(), lines[i].uiId) << i;
        EXPECT_EQ(object.m_etype(), lines[i].iType) << i;
        EXPECT_EQ(object.m_emarking(), lines[i].iMarking) << i;
        EXPECT_EQ(object.m_ecolour(), lines[i].iColour) << i;
        EXPECT_EQ(geometry.m_iidline(), lines[i].uiId) << i;
        EXPECT_EQ(geometry.m_geometry().m_etype(), CurveType_Polyline);
        EXPECT_EQ(geometry.m_geometry().m_ipointnum(), lines[i].uiPoints) << i;
        EXPECT_EQ(geometry.m_geometry().m_vpoints_size(), static_cast<int>(lines[i].uiPoints)) << i;
    }
    // The yellow element covers vertices 1 .. 3 of lane 0's right line.
    const CMPoint vertex1 = At(25, 0);
    EXPECT_EQ(geometries.m_vgeometries(2).m_geometry().m_vpoints(0).m_ilongitude(), HPV3DegreesToUnits(vertex1.getX()));
    EXPECT_EQ(geometries.m_vgeometries(2).m_geometry().m_vpoints(0).m_ilatitude(), HPV3DegreesToUnits(vertex1.getY()));

    const auto model = ValueOf<v3_LaneModelValue>(message.m_vprofiles(2));
    EXPECT_EQ(model.m_itotalnumberoflanes(), 3u);
    ASSERT_EQ(model.m_ilaneinfoarraynum(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const v3_LaneInfo& info = model.m_vlaneinfos(i);
        EXPECT_EQ(info.m_ilanenumber(), static_cast<uint32_t>(i + 1));
        EXPECT_EQ(info.m_icenterline(), static_cast<uint32_t>(10 * i));
        EXPECT_EQ(info.m_irightboundary(), static_cast<uint32_t>(10 * i + 1));
        EXPECT_EQ(info.m_ileftboundary(), static_cast<uint32_t>(10 * i + 2));
        EXPECT_EQ(info.m_etransition(), LaneTransition_None);
        // The direction is left unset altogether, not set to a default.
        EXPECT_FALSE(info.has_m_edirection());
    }

    const auto connectivity = ValueOf<v3_LaneConnectivityValue>(message.m_vprofiles(3));
    // All three lanes are connected to the next street, but the third leads to the lane taken off
    // the path, which leaves two pairs.
    ASSERT_EQ(connectivity.m_iconnectivitypairarraynum(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        const v3_LaneConnectivityPair& pair = connectivity.m_vconnectivitypairs(i);
        EXPECT_EQ(pair.m_iinitialpath(), 9u);
        EXPECT_EQ(pair.m_inewpath(), 9u);
        EXPECT_EQ(pair.m_iinitiallanenumber(), static_cast<uint32_t>(i + 1));
        EXPECT_EQ(pair.m_inewlanenumber(), static_cast<uint32_t>(i + 1));
    }

    const auto route = ValueOf<v3_RouteLanesProfileValue>(message.m_vprofiles(4));
    EXPECT_EQ(route.m_ilanesnum(), 3u);
    EXPECT_EQ(route.m_vlanes(2), 3u);
    EXPECT_EQ(ValueOf<v3_FormOfWayProfileValue>(message.m_vprofiles(5)).m_evalue(), FormOfWay_SingleCarriageWay);
    EXPECT_FALSE(ValueOf<v3_BooleanProfileValue>(message.m_vprofiles(6)).m_bvalue());
    EXPECT_EQ(ValueOf<v3_UInt32ProfileValue>(message.m_vprofiles(7)).m_ivalue(), 3u);
    EXPECT_FALSE(ValueOf<v3_BooleanProfileValue>(message.m_vprofiles(8)).m_bvalue());
    EXPECT_FALSE(ValueOf<v3_BooleanProfileValue>(message.m_vprofiles(9)).m_bvalue());
    EXPECT_TRUE(ValueOf<v3_BooleanProfileValue>(message.m_vprofiles(10)).m_bvalue());

    // The path's last group: every entry final, with its own offsets.
    const v3_ProfileMessage last = Build(1);
    ASSERT_FALSE(last.m_vprofiles().empty());
    for (const v3_ProfileEntry& entry : last.m_vprofiles())
    {
        EXPECT_TRUE(entry.m_bendoffsetfinal());
        EXPECT_EQ(entry.m_ioffset(), 10000u);
        EXPECT_EQ(entry.m_iendoffset(), 20000u);
    }
}

TEST_F(HPV3ProfileTest, StopLinesGiveTwoObjectsAtTheEndOfTheirGroup)
{
    struct Case
    {
        unsigned uiType;
        int iVertices;
        size_t uiObjects;
    };
    // Type 8 with two or more vertices is a stop line with two ends. A single vertex has no second
    // end to report, and type 7 is another marking, so both give no objects.
    const Case cases[] = {{8, 2, 2}, {8, 3, 2}, {8, 1, 0}, {7, 2, 0}};
    for (const Case& c : cases)
    {
        // New streets for each case, so that a marking from an earlier case is not attached to the
        // lanes under test. AddGroup replaces groups 0 and 1 with them.
        Street first = MakeStreet(2);
        Street second = MakeStreet(2, 100, &first);
        AddGroup(0, first, 0.0f, 100.0f);
        AddGroup(1, second, 100.0f, 80.0f);
        for (unsigned n : {0u, 1u})
        {
            const Street& street = n == 0 ? first : second;
            const double dEast = 100.0 * n;
            NDSLandMarkMarking* pLine = Keep(std::make_unique<NDSLandMarkMarking>());
            pLine->SetMarkingType(c.uiType);
            for (int v = 0; v < c.iVertices; ++v)
            {
                // Spreads the vertices over the 7 m width: 0 and 7, or 0, 3.5 and 7. The max keeps
                // the divisor at 1 for a single vertex, which would otherwise divide by zero.
                const CMPoint p = At(dEast + 95, 2 * kLaneWidth * v / std::max(1, c.iVertices - 1));
                pLine->GetCenterline().addPoint(p.getX(), p.getY());
            }
            pLine->SetPosition(At(dEast + 95, kLaneWidth));
            // One stop line across both lanes: attached to each.
            for (MELaneLink* pLane : street.lanes)
                pLane->InsertAttributeElement(pLine, false);

            const v3_ProfileMessage message = Build(n);
            const auto objects = EntriesOf(message, ProfileType_LocationObject);
            ASSERT_EQ(objects.size(), c.uiObjects) << "type " << c.uiType << " vertices " << c.iVertices;
            if (c.uiObjects == 0)
                continue;
            // After the four lane entries, before the route lanes.
            EXPECT_EQ(message.m_vprofiles(4).m_etype(), ProfileType_LocationObject);
            EXPECT_EQ(message.m_vprofiles(6).m_etype(), ProfileType_Route);
            // The end of the group, on the path's last group too (its lanes
            // end there: no destination inside them).
            const double dExpected = n == 0 ? 10000 : 18000;
            for (size_t i = 0; i < 2; ++i)
            {
                const auto value = ValueOf<v3_LocationObject>(*objects[i]);
                EXPECT_EQ(value.m_etype(), LocationObjectType_STOPLINE);
                // The largest signed 32-bit value, not a distance measured from the road.
                EXPECT_EQ(value.m_ilateraloffset(), 2147483647);
                EXPECT_NEAR(objects[i]->m_ioffset(), dExpected, 2.0) << "group " << n;
                EXPECT_EQ(objects[i]->m_ilanenumberarraynum(), 2u);
                OGRPoint vertex;
                // First and last vertex; the middle one of three is not reported.
                pLine->GetCenterline().getPoint(i == 0 ? 0 : c.iVertices - 1, &vertex);
                EXPECT_EQ(value.m_absoluteposition().m_ilatitude(), HPV3DegreesToUnits(vertex.getY()));
                EXPECT_EQ(value.m_absoluteposition().m_ilongitude(), HPV3DegreesToUnits(vertex.getX()));
            }
            EXPECT_EQ(objects[0]->m_ioffset(), objects[1]->m_ioffset());
        }
    }
}

TEST_F(HPV3ProfileTest, PolesAndLightsCarryTheirSideOffsetAndType)
{
    Street first = MakeStreet(2);
    Street second = MakeStreet(2, 100, &first);
    AddGroup(0, first, 0.0f, 100.0f);
    AddGroup(1, second, 100.0f, 100.0f);
    // On the second street: left of the road (north of its shape), then
    // right; one pole on both lanes; a traffic light; a pole of an unknown type.
    NDSLandmarkPole* pLeft = Pole(second.lanes[1], At(140, 9), 1);
    Pole(second.lanes[0], At(160, -5), 0);
    Pole(second.lanes[0], At(180, -2), 42);
    // The same pole on a second lane. Five attachments are made on this street but four objects
    // expected, as a landmark is reported once per group.
    second.lanes[0]->InsertAttributeElement(pLeft, false);
    auto* pLight = Keep(std::make_unique<NDSLandmarkTrafficLight>());
    pLight->SetPosition(At(190, 12));
    second.lanes[0]->InsertAttributeElement(pLight, false);

    const v3_ProfileMessage message = Build(1);
    const auto objects = EntriesOf(message, ProfileType_LocationObject);
    ASSERT_EQ(objects.size(), 4u);
    struct Expected
    {
        int iType;
        double dOffset;   // cm
        double dLateral;  // cm
    };
    // Lane 0's landmarks first (poles), then lane 1's new ones; lights last.
    const Expected expected[] = {
        {LocationObjectType_GUARDRAIL_POST, 16000, 500},
        {LocationObjectType_UNCLASSIFIED, 18000, 200},
        {LocationObjectType_LIGHT_POLE, 14000, -900},
        {LocationObjectType_TRAFFICLIGHT, 19000, -1200},
    };
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const auto value = ValueOf<v3_LocationObject>(*objects[i]);
        EXPECT_EQ(value.m_etype(), expected[i].iType) << i;
        EXPECT_NEAR(objects[i]->m_ioffset(), expected[i].dOffset, 3.0) << i;
        EXPECT_NEAR(value.m_ilateraloffset(), expected[i].dLateral, 3.0) << i;
        EXPECT_EQ(objects[i]->m_iendoffset(), 20000u);
    }

    // In the first group the path starts 30 m in: what lies before is not
    // reported; the rest is spread over the group from there.
    Pole(first.lanes[0], At(20, -3), 2);
    Pole(first.lanes[0], At(65, -3), 3);
    m_path.dStartOffsetInLink = 30.0;
    const v3_ProfileMessage firstMessage = Build(0);
    const auto firstObjects = EntriesOf(firstMessage, ProfileType_LocationObject);
    ASSERT_EQ(firstObjects.size(), 1u);
    EXPECT_EQ(ValueOf<v3_LocationObject>(*firstObjects[0]).m_etype(), LocationObjectType_REFLECTOR_POST);
    // The pole is 35 m past the start, on a remaining piece of 70 m: half of it, and so half of
    // the group's 100 m, or 5000. The pole at 20 m lies before the start and is dropped.
    EXPECT_NEAR(firstObjects[0]->m_ioffset(), 100.0 * 100.0 * 35.0 / 70.0, 3.0);
}

TEST_F(HPV3ProfileTest, CurvatureAndSlopePerLaneFromTheirVertices)
{
    Street first = MakeStreet(2);
    Street second = MakeStreet(2, 100, &first);
    AddGroup(0, first, 0.0f, 100.0f);
    AddGroup(1, second, 100.0f, 100.0f);
    for (const Street* pStreet : {&first, &second})
    {
        auto* pCurvature = Keep(std::make_unique<NDSCurvature>());
        // Pairs of centre line vertex and curvature code. The centre lines have vertices 0, 1 and
        // 2, at 0, 50 and 100 m.
        pCurvature->GetCurvaturePoints() = {{0, 511}, {1, 575}, {2, 1023}, {7, 600}};  // 7: no such vertex
        pStreet->lanes[0]->InsertAttribute(pCurvature);
        auto* pSlope = Keep(std::make_unique<NDSSlope>());
        pSlope->GetSlopePoints() = {{1, 10}, {2, -126}};
        pStreet->lanes[1]->InsertAttribute(pSlope);
    }

    const v3_ProfileMessage message = Build(1);
    // Curvature and slope come after the road attributes, each as an entry for the one lane that
    // carries it, unlike the entries before them, which cover the lanes together.
    const std::vector<int> expected = {5, 6, 3, 4, 120, 14, 10, 12, 18, 19, 24, 21, 22};
    ASSERT_EQ(TypesOf(message), expected);
    const v3_ProfileEntry& curvatureEntry = message.m_vprofiles(11);
    const v3_ProfileEntry& slopeEntry = message.m_vprofiles(12);
    EXPECT_EQ(curvatureEntry.m_ilanenumberarraynum(), 1u);
    EXPECT_EQ(curvatureEntry.m_vlanenumbers(0), 1u);
    EXPECT_EQ(slopeEntry.m_vlanenumbers(0), 2u);
    EXPECT_EQ(curvatureEntry.m_ioffset(), 10000u);
    const auto curvature = ValueOf<v3_OffsetFloatProfileValue>(curvatureEntry);
    ASSERT_EQ(curvature.m_ientriearraynum(), 3u);
    // Vertices at 0, 50 and 100 m of a group that starts at 100 m. The point for vertex 7 is left
    // out without affecting the others.
    const std::pair<double, float> curvatures[] = {{10000, 0.0f}, {15000, 0.00064f}, {20000, 1023.0f}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(curvature.m_ventries(i).m_ioffset(), curvatures[i].first, 2.0) << i;
        EXPECT_FLOAT_EQ(curvature.m_ventries(i).m_fvalue(), curvatures[i].second) << i;
    }
    const auto slope = ValueOf<v3_OffsetFloatProfileValue>(slopeEntry);
    ASSERT_EQ(slope.m_ientriearraynum(), 2u);
    EXPECT_NEAR(slope.m_ventries(0).m_ioffset(), 15000, 2.0);
    EXPECT_FLOAT_EQ(slope.m_ventries(0).m_fvalue(), 2.0f);
    EXPECT_FLOAT_EQ(slope.m_ventries(1).m_fvalue(), -30.0f);

    // The first group: the path starts at the start place 10 m in, so the
    // group is the lane's last 90 m; the vertices from there on, each at its
    // distance from the start place.
    m_path.dStartOffsetInLink = 10.0;
    m_groups[0].m_fLength = 90.0f;
    const v3_ProfileMessage firstMessage = Build(0);
    const auto firstCurvature = ValueOf<v3_OffsetFloatProfileValue>(*EntriesOf(firstMessage, ProfileType_Curvature)[0]);
    // Vertex 0 lies before the start and is dropped, leaving those at 50 and 100 m, which are 40
    // and 90 m from the start.
    ASSERT_EQ(firstCurvature.m_ientriearraynum(), 2u);
    EXPECT_NEAR(firstCurvature.m_ventries(0).m_ioffset(), 5000 - 1000, 2.0);
    EXPECT_FLOAT_EQ(firstCurvature.m_ventries(0).m_fvalue(), 0.00064f);
    EXPECT_NEAR(firstCurvature.m_ventries(1).m_ioffset(), 10000 - 1000, 2.0);
}

// Route places on the lanes of a group end its piece of them inside: the
// start place in the path's first group, the destination in its last, a
// waypoint between the two groups it splits a lane into. Curvature points
// and landmarks lie in the group whose piece holds them, scaled by that
// piece; what lies beyond the destination, the stop line at the end of the
// lanes among it, is not reported.
TEST_F(HPV3ProfileTest, PlacesOnTheLanesEndTheGroupsPiecesOfThem)
{
    Street first = MakeStreet(2);
    Street second = MakeStreet(2, 100, &first);
    for (const Street* pStreet : {&first, &second})
    {
        const double dEast = pStreet == &first ? 0 : 100;
        auto* pCurvature = Keep(std::make_unique<NDSCurvature>());
        // Everything sits on lane 0, apart from the stop line on both lanes, so each group's
        // result can be read off from the positions 30, 50, 80, 90, 99 and 100 m.
        pCurvature->GetCurvaturePoints() = {{0, 511}, {1, 575}, {2, 600}};  // 0, 50 and 100 m along
        pStreet->lanes[0]->InsertAttribute(pCurvature);
        Pole(pStreet->lanes[0], At(dEast + 30, -3), 2);
        Pole(pStreet->lanes[0], At(dEast + 80, -3), 3);
        auto* pLight = Keep(std::make_unique<NDSLandmarkTrafficLight>());
        pLight->SetPosition(At(dEast + 90, -3));
        pStreet->lanes[0]->InsertAttributeElement(pLight, false);
        NDSLandMarkMarking* pLine = Keep(std::make_unique<NDSLandMarkMarking>());
        pLine->SetMarkingType(8);
        pLine->GetCenterline().addPoint(At(dEast + 99, 0).getX(), At(dEast + 99, 0).getY());
        pLine->GetCenterline().addPoint(At(dEast + 99, 2 * kLaneWidth).getX(), At(dEast + 99, 2 * kLaneWidth).getY());
        pLine->SetPosition(At(dEast + 99, kLaneWidth));
        for (MELaneLink* pLane : pStreet->lanes)
            pLane->InsertAttributeElement(pLine, false);
    }
    // A route place on the centre of lane 0. dEast counts from the first street's beginning, so
    // 160 on the second street is 60 m into it.
    auto place = [&](RC_PLACE_TYPE eType, const Street& street, double dEast) {
        RCPlace p;
        p.m_uiType = eType;
        p.m_stPoint = At(dEast, kLaneWidth / 2);
        p.m_stLaneLinkKey = street.lanes[0]->GetKey();
        p.m_stLinkKey = RC_LINK_KEY(street.pLink->GetKey(), true);
        return p;
    };

    struct Expected
    {
        std::vector<double> curvature;  // offsets, cm
        std::vector<double> objects;    // location objects' offsets, cm (poles, stop line ends, light)
    };
    // Builds group n and compares offsets in message order. A failed ASSERT leaves just this
    // lambda, so the checks after it still run. Both lists are needed in full: a missing object
    // and one too many fail alike on the size.
    auto check = [&](unsigned n, const Expected& expected, const char* pWhat) {
        const v3_ProfileMessage message = Build(n);
        const auto curvature = ValueOf<v3_OffsetFloatProfileValue>(*EntriesOf(message, ProfileType_Curvature).at(0));
        ASSERT_EQ(curvature.m_ventries_size(), static_cast<int>(expected.curvature.size())) << pWhat;
        for (size_t i = 0; i < expected.curvature.size(); ++i)
            EXPECT_NEAR(curvature.m_ventries(static_cast<int>(i)).m_ioffset(), expected.curvature[i], 2.0)
                << pWhat << " curvature " << i;
        const auto objects = EntriesOf(message, ProfileType_LocationObject);
        ASSERT_EQ(objects.size(), expected.objects.size()) << pWhat;
        for (size_t i = 0; i < objects.size(); ++i)
        {
            EXPECT_NEAR(objects[i]->m_ioffset(), expected.objects[i], 3.0) << pWhat << " object " << i;
            EXPECT_LE(objects[i]->m_ioffset(), objects[i]->m_iendoffset()) << pWhat << " object " << i;
        }
    };

    // Start 10 m into the first street, destination 60 m into the second:
    // groups of 90 and 60 m.
    std::vector<RCPlace> places = {place(RC_PLACE_START, first, 10), place(RC_PLACE_DEST, second, 160)};
    // The path keeps the address of this vector, so assigning new places to it below takes effect
    // without setting the pointer again.
    m_path.pPlaces = &places;
    m_path.dStartOffsetInLink = 10.0;
    AddGroup(0, first, 0.0f, 90.0f);
    AddGroup(1, second, 90.0f, 60.0f);
    // The piece runs from 10 to 100 m. Curvature at 50 and 100 gives 40 and 90 m; the poles at 30
    // and 80 give 20 and 70, the stop line's two ends the group's end, and the light at 90 gives
    // 80.
    check(0, {{4000, 9000}, {2000, 7000, 9000, 9000, 8000}}, "first group");
    // The piece runs from 0 to 60 m and starts at 90 m on the path: curvature at 0 and 50 gives 90
    // and 140 m, the pole at 30 gives 120. The rest lies beyond the destination.
    check(1, {{9000, 14000}, {12000}}, "last group");

    // One group from the start place to the destination on one street.
    places = {place(RC_PLACE_START, first, 10), place(RC_PLACE_DEST, first, 60)};
    // Without group 1, group 0 is both first and last, so the start and the destination cut the
    // same lanes: 10 to 60 m remain, with the curvature at 50 and the pole at 30.
    m_groups.erase(1);
    AddGroup(0, first, 0.0f, 50.0f);
    check(0, {{4000}, {2000}}, "one group");

    // A waypoint 40 m into the second street splits its lanes between
    // groups 1 (90 m on, 40 m long) and 2 (130 m on, 60 m long).
    places = {place(RC_PLACE_START, first, 10), place(RC_PLACE_VIA, second, 140),
              place(RC_PLACE_DEST, second, 200)};
    AddGroup(0, first, 0.0f, 90.0f);
    AddGroup(1, second, 90.0f, 40.0f);
    AddGroup(2, second, 130.0f, 60.0f);
    check(1, {{9000}, {12000}}, "before the waypoint");
    // The piece runs from 40 to 100 m and starts at 130 m. The pole at 80 gives 130 + 40 = 170 m
    // and the light at 90 gives 180. The destination is the very end of the lanes, so the stop
    // line is reported here.
    check(2, {{14000, 19000}, {17000, 19000, 19000, 18000}}, "past the waypoint");
}

TEST_F(HPV3ProfileTest, MissingLaneLinkOrRoadLinkDropsOnlyWhatNeedsIt)
{
    Street first = MakeStreet(3);
    AddGroup(0, first, 0.0f);
    Pole(first.lanes[0], At(50, -3), 1);
    auto* pCurvature = Keep(std::make_unique<NDSCurvature>());
    pCurvature->GetCurvaturePoints() = {{1, 575}};
    first.lanes[2]->InsertAttribute(pCurvature);

    // Lane 1 not in the map: its lines and the group's location objects go.
    m_lanes.erase(first.lanes[1]->GetKey());
    v3_ProfileMessage message = Build(0);
    // No location object, although the pole is on lane 0, which is still there: one missing lane
    // drops them for the whole group. The curvature of lane 2 does not depend on the others and
    // stays.
    EXPECT_EQ(TypesOf(message), (std::vector<int>{5, 6, 3, 4, 120, 14, 10, 12, 18, 19, 24, 21}));
    EXPECT_EQ(ValueOf<v3_LaneModelValue>(message.m_vprofiles(2)).m_ilaneinfoarraynum(), 3u);
    const auto objects = ValueOf<v3_LinearObjectDefinitionValue>(message.m_vprofiles(0));
    for (const v3_LinearObject& object : objects.m_vlinearobjects())
        EXPECT_NE(object.m_iid(), 10u);
    EXPECT_EQ(objects.m_ilinearobjectarraynum(), 5u);  // two centre lines, two right lines, one left

    // Road link not in the map either: the road attributes that need it
    // and the location objects go; the rest stays.
    m_lanes[first.lanes[1]->GetKey()] = first.lanes[1];
    m_links.clear();
    message = Build(0);
    // Compared with the list above, types 14, 12, 18, 19 and 24 are gone while 10 stays, so that
    // attribute is given without a road link.
    EXPECT_EQ(TypesOf(message), (std::vector<int>{5, 6, 3, 4, 120, 10, 21}));
}

}  // namespace
