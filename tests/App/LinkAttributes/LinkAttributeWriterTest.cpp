// The lane level rows and the link attribute groups on a lane model held in
// memory: labels, order, kinds and formats, null entries, empty lists and
// the labels that differ between the two panels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/LinkAttributes/LinkAttributeWriter.h"
#include "App/PropertyTree/QtVariantPropertyManager.h"
#include "MapModel/DMAttribute.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSGuideAttrFts.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLaneWidth.h"
#include "NDSReader/NDSSlope.h"
#include "tests/App/PropertyRows.h"
#include "tests/support/LaneModelFixture.h"

namespace {

using apptest::Lines;
using apptest::Rows;

// The sub-property of that name (the first one); fails the test when absent.
QtProperty* Child(const QtProperty* pGroup, const char* szName)
{
    for (QtProperty* pChild : pGroup->subProperties())
        if (pChild->propertyName() == QString::fromUtf8(szName))
            return pChild;
    // ADD_FAILURE marks the test as failed but does not leave it, so the function still has to
    // return a group that the caller can read. The placeholder belongs to a static manager that
    // lives until the program ends, so the pointer stays valid, and its lack of children lets the
    // comparisons that follow fail normally instead of crashing.
    ADD_FAILURE() << "no " << szName << " under " << pGroup->propertyName().toStdString();
    static QtVariantPropertyManager s_empty;
    return s_empty.addProperty(QtVariantPropertyManager::groupTypeId(), QStringLiteral("missing"));
}

// The fixture owns everything a test hands out as a raw pointer: the manager owns the property
// rows, and the vectors of unique_ptr own boundaries and elements. Because the vectors hold
// pointers, growing them moves no object, and a line made earlier stays valid while more are
// added.
class LinkAttributeWriterTest : public ::testing::Test
{
protected:
    // Each call makes a new top-level group in the shared manager, so the rows of one writer call
    // can be compared alone, without those of the calls before it.
    QtProperty* Root() { return m_writer.AddGroup(nullptr, QStringLiteral("Root")); }
    // A boundary line of the group with the elements given (null: a null
    // element), each (type, material, colour, open to curb, open to middle).
    struct Element
    {
        unsigned int uiType;
        unsigned int uiMaterial;
        unsigned int uiColor;
        bool bCurb;
        bool bMiddle;
    };
    // Builds one boundary line with the given number as the index of its key and appends it to the
    // group. An empty list gives a line without elements, and a null pointer in the list becomes a
    // null element at that place. The group only gets a raw pointer, since m_boundaries keeps the
    // line.
    MELaneBoundary* Line(MELaneBoundaryGroup* pGroup, unsigned char ucNumber, const std::vector<const Element*>& elements)
    {
        m_boundaries.push_back(std::make_unique<MELaneBoundary>(ME_LANE_LINK_KEY(ME_LANE_SECTION_KEY(), ucNumber)));
        MELaneBoundary* pLine = m_boundaries.back().get();
        for (const Element* pElement : elements)
        {
            if (pElement == nullptr)
            {
                pLine->AppendGridBoundary(nullptr);
                continue;
            }
            m_elements.push_back(std::make_unique<MEGridBoundary>());
            MEGridBoundary* pGrid = m_elements.back().get();
            pGrid->SetType(pElement->uiType);
            pGrid->SetMaterial(pElement->uiMaterial);
            pGrid->SetColor(pElement->uiColor);
            pGrid->SetOpenToCurbSide(pElement->bCurb);
            pGrid->SetOpenToMiddleSide(pElement->bMiddle);
            // The range comes from the count of elements made so far in the test, over all lines,
            // so each element gets its own pair: the first 2-3, the second 4-5, the fourth 8-9. A
            // row that shows the wrong element is thus visible by its indices.
            pGrid->SetShapeRange(static_cast<unsigned short>(2 * m_elements.size()),
                                 static_cast<unsigned short>(2 * m_elements.size() + 1));
            pLine->AppendGridBoundary(pGrid);
        }
        // A null group is allowed and leaves the line on its own.
        if (pGroup != nullptr)
            pGroup->AppendLaneBoundary(pLine);
        return pLine;
    }
    // A list of landmarks of the link with a null entry in it.
    template <class Record>
    void AppendNull(MELink* pLink, AttributeTypeCode code)
    {
        // The list must already be on the link, so a real record has to be inserted before this is
        // called. The cast also fails when Record does not fit the code. ASSERT_NE then returns
        // from this helper only, and the calling test goes on with a failure noted.
        auto* pList = dynamic_cast<DMAttributeVectorT<Record>*>(pLink->GetAttribute(code));
        ASSERT_NE(pList, nullptr);
        pList->push_back(nullptr);
    }

    QtVariantPropertyManager m_manager;
    // The writer is given the manager's address, so the manager is declared before it: members are
    // built in the order of declaration and destroyed in reverse.
    LinkAttributeWriter m_writer{&m_manager, LinkAttributeWriter::Panel::LinkAttributes};
    testsupport::LaneModelFixture m_model;
    std::vector<std::unique_ptr<MELaneBoundary>> m_boundaries;
    std::vector<std::unique_ptr<MEGridBoundary>> m_elements;
    std::vector<std::unique_ptr<DMAttribute>> m_records;
};

TEST_F(LinkAttributeWriterTest, SectionRowsNumberTheLanesOverNullEntriesAndTheFilter)
{
    using testsupport::LaneModelFixture;
    MELink* pLink = m_model.Link(7);
    MELaneSection* pSection = m_model.Section(pLink, 3, true);
    MELaneLink* pL1 = m_model.Lane(pSection, {LaneModelFixture::At(0, 0), LaneModelFixture::At(3.456, 0)});
    // The null entry takes index 1 of the lane list, which is why the next lane gets key index 2
    // while the panel still numbers it as lane 2.
    pSection->AppendLaneLink(nullptr);
    MELaneLink* pL2 = m_model.Lane(pSection, {LaneModelFixture::At(0, 3), LaneModelFixture::At(10, 3)});
    pL2->SetType(2);
    // Every length from 3.455 up to 3.465 rounds to 3.46, so these two checks tie the expected
    // text to the rounding alone and not to the exact result of the distance calculation.
    ASSERT_GE(pL1->GetLength(), 3.455);
    ASSERT_LT(pL1->GetLength(), 3.465);

    QtProperty* pAll = Root();
    m_writer.FillLaneSection(pAll, pSection, 1);
    // Rows gives "label=text" for a row with a value and "label/" for a group. The number in the
    // section label is the one passed by the caller, while the value is the section's key: tile,
    // link index, ordinal and section number.
    EXPECT_EQ(Rows(pAll), (Lines{"Section【1】>>>>>=1001-7-0-3", "IsDummy=False", "Lane 1/", "Lane 2/"}));
    const QtProperty* pLane1 = Child(pAll, "Lane 1");
    EXPECT_EQ(Rows(pLane1), (Lines{"Lane Key=0", "Type=NORMAL_LANE", "Length=3.46", "Right Boundary/",
                                   "Left Boundary/", "Start LaneNode/", "End LaneNode/"}));
    // The stored number itself is rounded to two decimals, not just its text.
    EXPECT_EQ(m_manager.variantProperty(pLane1->subProperties()[2])->value().toDouble(), 3.46);
    // Lane 2 is the third entry of the list, index 2 of its key.
    EXPECT_EQ(Rows(Child(pAll, "Lane 2"))[0], "Lane Key=2");
    // Code 2 gives EXIT_LANE; lane 1, whose type the test does not set, shows NORMAL_LANE, the
    // name of code 0.
    EXPECT_EQ(Rows(Child(pAll, "Lane 2"))[1], "Type=EXIT_LANE");
    // Neither boundaries nor a scene: the boundary groups stay empty, the
    // nodes show key and position only.
    EXPECT_TRUE(Child(pLane1, "Right Boundary")->subProperties().isEmpty());
    EXPECT_TRUE(Child(pLane1, "Left Boundary")->subProperties().isEmpty());
    const Lines start = Rows(Child(pLane1, "Start LaneNode"));
    // The size is asserted first because the two lines after it index into the list, and a shorter
    // one would be read past its end.
    ASSERT_EQ(start.size(), 2u);
    EXPECT_EQ(start[0], "Key=" + std::to_string(pL1->GetStartNode()->GetKey()));
    EXPECT_EQ(start[1], "Position=116.3000000,39.9000000");

    // A route panel's lane check that rejects lane 1 keeps the number 2.
    QtProperty* pRoute = Root();
    // The check returns true for a lane to be shown. A rejected lane still uses up its number,
    // unlike a null entry: lane 1 is left out here, yet the remaining lane is called "Lane 2" and
    // neither "Lane 1" nor "Lane 3".
    m_writer.FillLaneSection(pRoute, pSection, 4,
                             [&](const ME_LANE_LINK_KEY& key) { return !(key == pL1->GetKey()); });
    EXPECT_EQ(Rows(pRoute), (Lines{"Section【4】>>>>>=1001-7-0-3", "IsDummy=False", "Lane 2/"}));
    // A rejecting check on a dummy section leaves its two rows.
    QtProperty* pNone = Root();
    MELaneSection* pDummy = m_model.Section(pLink, 65535, false, true);
    m_model.Lane(pDummy, {LaneModelFixture::At(0, 0), LaneModelFixture::At(1, 0)});
    m_writer.FillLaneSection(pNone, pDummy, 2, [](const ME_LANE_LINK_KEY&) { return false; });
    EXPECT_EQ(Rows(pNone), (Lines{"Section【2】>>>>>=1001-7-0-65535", "IsDummy=True"}));
    // Nothing to write for null.
    QtProperty* pEmpty = Root();
    m_writer.FillLaneSection(pEmpty, nullptr, 1);
    // A null target group must be accepted as well; there is nothing to compare afterwards, the
    // call just has to return.
    m_writer.FillLaneSection(nullptr, pSection, 1);
    EXPECT_TRUE(pEmpty->subProperties().isEmpty());
}

TEST_F(LinkAttributeWriterTest, BoundaryRowsShowTheFirstElementAndChangesOverAllElements)
{
    // The two named elements differ in every field, so the expected rows of B1 show which element
    // each value comes from.
    const Element dashedWhite{1, 0, 0, false, false};
    const Element solidYellow{3, 2, 6, true, true};
    // None of these three codes has a name: type 27 and colour 12 lie in gaps of their tables, and
    // material 9 is one past the last. Their rows are still written, with empty text.
    const Element unnamed{27, 9, 12, false, false};
    MELaneBoundaryGroup group(ME_LANE_LINK_KEY(ME_LANE_SECTION_KEY(), 4));
    // A null line at the front takes no number, so the first real line becomes B1. The label
    // counts the real lines and the Key row shows the line's own index, which is why the line with
    // key 5 appears as B4.
    group.AppendLaneBoundary(nullptr);
    Line(&group, 1, {&dashedWhite, &solidYellow});
    Line(&group, 2, {});
    Line(&group, 3, {nullptr, &solidYellow});
    Line(&group, 5, {&unnamed});

    QtProperty* pGroup = Root();
    m_writer.ShowLaneBoundary(pGroup, &group);
    EXPECT_EQ(Rows(pGroup), (Lines{"Key=4", "B1/", "B2/", "B3/", "B4/"}));
    // Indices, type, material and colour are those of the dashed white element at the front, whose
    // two flags are false. Both change rows are still True because the second element is open on
    // both sides: one open element anywhere in the line is enough.
    EXPECT_EQ(Rows(Child(pGroup, "B1")),
              (Lines{"Key=1", "IndexS=2", "IndexE=3", "Type=LONG_DASHED_LINE", "Material=UNKNOWN", "Color=WHITE",
                     "R-ChangeLane=True", "L-ChangeLane=True"}));
    EXPECT_EQ(Rows(Child(pGroup, "B2")), (Lines{"Key=2"}));  // no elements
    EXPECT_EQ(Rows(Child(pGroup, "B3")), (Lines{"Key=3"}));  // first element null
    EXPECT_EQ(Rows(Child(pGroup, "B4")),
              (Lines{"Key=5", "IndexS=8", "IndexE=9", "Type=", "Material=", "Color=", "R-ChangeLane=False",
                     "L-ChangeLane=False"}));

    // An empty boundary list shows only its key row; null writes nothing.
    MELaneBoundaryGroup empty(ME_LANE_LINK_KEY(ME_LANE_SECTION_KEY(), 9));
    QtProperty* pEmpty = Root();
    m_writer.ShowLaneBoundary(pEmpty, &empty);
    m_writer.ShowLaneBoundary(pEmpty, nullptr);
    EXPECT_EQ(Rows(pEmpty), (Lines{"Key=9"}));
}

TEST_F(LinkAttributeWriterTest, AdasRowsListCurvatureThenSlope)
{
    MELink* pPlain = m_model.Link(1);
    QtProperty* pNone = Root();
    m_writer.FillAdas(pNone, pPlain);
    EXPECT_EQ(Rows(pNone), (Lines{"Adas Atrribute=False"}));

    MELink* pLink = m_model.Link(2);
    auto pCurvature = std::make_unique<NDSCurvature>();
    // The points are given out of order on purpose: the rows must come out by ascending first
    // number, 0, 12, 40. Only the first row of a list carries the label; those after it have an
    // empty one.
    pCurvature->GetCurvaturePoints() = {{40, 7}, {0, 65535}, {12, 300}};
    auto pSlope = std::make_unique<NDSSlope>();
    // The value follows a hyphen as separator, so the negative slope -3 at 12 reads "12--3".
    pSlope->GetSlopePoints() = {{12, -3}, {0, 127}};
    pLink->InsertAttribute(pCurvature.get());
    pLink->InsertAttribute(pSlope.get());
    QtProperty* pAdas = Root();
    m_writer.FillAdas(pAdas, pLink);
    EXPECT_EQ(Rows(pAdas), (Lines{"Adas Atrribute=True", "Curve=0-65535", "=12-300", "=40-7", "Slope=0-127",
                                  "=12--3"}));

    // Slope alone.
    MELink* pSlopeOnly = m_model.Link(3);
    // The same slope record hangs on two links at once. That works because the test's unique_ptr
    // keeps the ownership and the links just point to it, so the record has to outlive their use.
    pSlopeOnly->InsertAttribute(pSlope.get());
    QtProperty* pOnly = Root();
    m_writer.FillAdas(pOnly, pSlopeOnly);
    EXPECT_EQ(Rows(pOnly), (Lines{"Adas Atrribute=True", "Slope=0-127", "=12--3"}));
}

TEST_F(LinkAttributeWriterTest, LaneRowsWithThePanelsLabels)
{
    MELink* pLink = m_model.Link(4);
    auto pWidth = std::make_unique<NDSLaneWidth>();
    // This is the width of a normal lane. The Left and Right rows are about exit lanes only, so it
    // does not show up in them.
    pWidth->GetLaneWidth().push_back(std::make_unique<NDSLaneWidth::Profile>(NDSLaneWidth::Profile{{0, 35}}));
    pLink->InsertAttribute(pWidth.get());
    auto pFts = std::make_unique<NDSGuideAttrFts>();
    // A range row reads start-end, two blanks, then exit lanes left, exit lanes right and normal
    // lanes: 0-5 with 1, 0 and 2 gives "0-5  1-0-2". The struct is reused for the second range,
    // which therefore keeps the exit lane counts of the first.
    LINK_NUM_LANES_RANGE range;
    range.m_usStartVertex = 0;
    range.m_usEndVertex = 5;
    range.m_ucExitLanesLeft = 1;
    range.m_ucExitLanesRight = 0;
    range.m_ucNormalLanes = 2;
    pFts->GetLinkNumLanesRange().push_back(range);
    range.m_usStartVertex = 5;
    range.m_usEndVertex = 9;
    range.m_ucNormalLanes = 3;
    pFts->GetLinkNumLanesRange().push_back(range);
    // The bitset text has its highest bit first, the row its lowest: "110" sets bits 1 and 2, and
    // the row reads 0, 1, 1 from bit 0 upwards and ends at the highest set bit.
    pFts->GetShoulderLaneType()[2] = std::bitset<16>("110");   // lanes 2 and 3
    pFts->GetShoulderLaneType()[4] = std::bitset<16>("1");     // a later entry: not shown
    pLink->InsertAttribute(pFts.get());

    struct PanelCase
    {
        LinkAttributeWriter::Panel panel;
        Lines rows;
    };
    const PanelCase cases[] = {
        {LinkAttributeWriter::Panel::LinkAttributes,
         {"Lane Width/", "Lane Range=0-5  1-0-2", "=5-9  1-0-3", "Emergency lane=011"}},
        {LinkAttributeWriter::Panel::RouteResult, {"Lane Width/", "Range=0-5  1-0-2", "=5-9  1-0-3", "Emergency=011"}},
    };
    for (const PanelCase& c : cases)
    {
        // Both writers fill the same link through one manager, so any difference between the rows
        // comes from the panel alone, and it is limited to two labels.
        LinkAttributeWriter writer(&m_manager, c.panel);
        QtProperty* pLane = Root();
        writer.FillLane(pLane, pLink);
        EXPECT_EQ(Rows(pLane), c.rows);
        // No exit lanes: both width rows empty.
        EXPECT_EQ(Rows(Child(pLane, "Lane Width")), (Lines{"Left=", "Right="}));
    }

    // Exit lanes on both sides, widths of their first profile points; an
    // empty shoulder map and no ranges.
    pWidth->GetExitLaneWidthLeft().push_back(
        std::make_unique<NDSLaneWidth::Profile>(NDSLaneWidth::Profile{{3, 30}, {0, 31}}));
    pWidth->GetExitLaneWidthLeft().push_back(std::make_unique<NDSLaneWidth::Profile>(NDSLaneWidth::Profile{{0, 28}}));
    pWidth->GetExitLaneWidthRight().push_back(std::make_unique<NDSLaneWidth::Profile>(NDSLaneWidth::Profile{{0, 40}}));
    // The link points to these records, so what is changed in them here shows in the next call
    // without inserting them again.
    pFts->GetLinkNumLanesRange().clear();
    pFts->GetShoulderLaneType().clear();
    QtProperty* pLane = Root();
    m_writer.FillLane(pLane, pLink);
    // The two empty lists are treated differently: no ranges means no row at all, whereas an empty
    // shoulder map still gives its row, without text.
    EXPECT_EQ(Rows(pLane), (Lines{"Lane Width/", "Emergency lane="}));
    // In the first left profile the point at 0 counts, giving 31, although the point at 3 with 30
    // is listed before it. The second profile adds 28, and a hyphen joins the lanes.
    EXPECT_EQ(Rows(Child(pLane, "Lane Width")), (Lines{"Left=31-28", "Right=40"}));

    // An entry whose lane flags are all clear shows one digit.
    pFts->GetShoulderLaneType()[1] = std::bitset<16>();
    QtProperty* pClear = Root();
    m_writer.FillLane(pClear, pLink);
    // The digit keeps an entry without set flags apart from a missing entry, which gave empty text
    // above.
    EXPECT_EQ(Rows(pClear).back(), "Emergency lane=0");

    // A link without any of them: the group stays empty.
    QtProperty* pNone = Root();
    m_writer.FillLane(pNone, m_model.Link(5));
    EXPECT_TRUE(pNone->subProperties().isEmpty());
}

TEST_F(LinkAttributeWriterTest, SignAndMarkingGroupsAreNumberedOverNullEntries)
{
    MELink* pLink = m_model.Link(6);
    auto pSign = std::make_unique<NDSLandMarkSign>();
    pSign->SetKey(LandmarkKey(557000, 12));
    pSign->SetPosition(CMPoint(116.40, 39.9012345, 51.237));
    pSign->SetSignType(137);
    pSign->SetSignPosition(2);
    // The third part of the reference goes to the "GeoLine ID" row as a plain number, so 0xFFFF
    // reads 65535.
    pSign->SetLinkReference(AdasAttrKey(557000, 7, 0xFFFF));
    pSign->SetDirection(0);
    // This sign keeps its initial type and direction, which show as GOOD_LUCK and True; sign
    // position 9 has no name and leaves that row empty.
    auto pMeaningless = std::make_unique<NDSLandMarkSign>();
    pMeaningless->SetSignPosition(9);
    pLink->InsertAttributeElement(pSign.get());
    // With the null between two signs, the second sign must still be numbered 2. It can only be
    // appended now that the first sign has brought the list onto the link.
    AppendNull<NDSLandMarkSign>(pLink, LANDMARK_SIGN);
    pLink->InsertAttributeElement(pMeaningless.get());
    auto pMarking = std::make_unique<NDSLandMarkMarking>();
    pMarking->SetKey(LandmarkKey(557000, 3));
    pMarking->SetPosition(CMPoint(116.3, 39.9, -1.5));
    pMarking->SetMarkingType(9);
    pMarking->SetLinkReference(AdasAttrKey(557000, 7, 2));
    pLink->InsertAttributeElement(pMarking.get());
    AppendNull<NDSLandMarkMarking>(pLink, LANDMARK_MARKING);

    QtProperty* pSigns = Root();
    m_writer.FillSignboard(pSigns, pLink);
    EXPECT_EQ(Rows(pSigns), (Lines{"1/", "2/"}));
    EXPECT_EQ(Rows(Child(pSigns, "1")),
              (Lines{"Key=557000-12", "Pos=116.4000000,39.9012345", "Type=PEDESTRIAN_ZONE_SIGN", "Link ID=7",
                     "GeoLine ID=65535", "Direction=False", "Sign Position=OVERHEAD", "X=116.4000000",
                     "Y=39.9012345", "Z=51.24"}));
    const Lines meaningless = Rows(Child(pSigns, "2"));
    ASSERT_EQ(meaningless.size(), 10u);
    EXPECT_EQ(meaningless[2], "Type=GOOD_LUCK");
    EXPECT_EQ(meaningless[5], "Direction=True");
    EXPECT_EQ(meaningless[6], "Sign Position=");
    // The coordinate rows are numbers, not texts.
    const QtProperty* pX = Child(Child(pSigns, "1"), "X");
    EXPECT_DOUBLE_EQ(m_manager.value(pX).toDouble(), 116.40);
    EXPECT_EQ(m_manager.propertyType(pX), static_cast<int>(QVariant::Double));

    QtProperty* pMarkings = Root();
    m_writer.FillLandmark(pMarkings, pLink);
    EXPECT_EQ(Rows(pMarkings), (Lines{"1/"}));
    // A marking has the rows of a sign except "Sign Position", nine instead of ten. Heights are
    // shown with two decimals, so -1.5 becomes "-1.50".
    EXPECT_EQ(Rows(Child(pMarkings, "1")),
              (Lines{"Key=557000-3", "Pos=116.3000000,39.9000000", "Type=CROSSWALK", "Link ID=7", "GeoLine ID=2",
                     "Direction=True", "X=116.3000000", "Y=39.9000000", "Z=-1.50"}));
}

TEST_F(LinkAttributeWriterTest, TheFiveGroupsAreMadeInOrderEvenWhenEmpty)
{
    MELink* pLink = m_model.Link(8);
    QtProperty* pParent = Root();
    m_writer.WriteLinkGroups(pParent, pLink);
    EXPECT_EQ(Rows(pParent), (Lines{"ADAS/", "Lane/", "Signboard/", "Landmark/", "Mapping/"}));
    EXPECT_EQ(Rows(Child(pParent, "ADAS")), (Lines{"Adas Atrribute=False"}));
    for (const char* szEmpty : {"Lane", "Signboard", "Landmark", "Mapping"})
        EXPECT_TRUE(Child(pParent, szEmpty)->subProperties().isEmpty()) << szEmpty;

    // The count covers every property of the manager, so it would also reveal a group that a call
    // with null had created but attached nowhere.
    const int iCount = m_manager.properties().size();
    m_writer.WriteLinkGroups(nullptr, pLink);
    m_writer.WriteLinkGroups(pParent, nullptr);
    EXPECT_EQ(m_manager.properties().size(), iCount);
}

}  // namespace
