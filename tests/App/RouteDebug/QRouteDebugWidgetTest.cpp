// The route result panel over the demo map: the tree of a route stored in
// the map display (sections, base rows, route link rows, the map link's
// groups and the lanes the route uses), the layer and request switches, the
// highlight and link focus on collapse, the panel's own scene, and routes
// planned by the route service through the west quarter.
#include <gtest/gtest.h>

#include <QColor>
#include <QSignalSpy>

#include <initializer_list>
#include <string>
#include <vector>

#include "App/PropertyTree/QtProperty.h"
#include "App/PropertyTree/QtTreePropertyBrowser.h"
#include "App/RouteDebug/QRouteDebugWidget.h"
#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMMapMatching.h"
#include "MapView/QEventManage.h"
#include "RouteCalculation/RCInterface.h"
#include "tests/App/PropertyRows.h"
#include "tests/MapView/ViewEngine.h"
#include "tests/support/DemoPlaces.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/RoadScenarios.h"

namespace {

using apptest::Lines;
using apptest::Rows;
using testsupport::DemoPointBetween;
using testsupport::RoutePlace;

// The key of a demo link (ordinal 0).
GeoLineKey KeyOf(const std::string& strLink)
{
    // The ids are worked out on the first call and kept, since they stay the same for all tests.
    // The demo network has to be the one the test map was built from, or the keys would name other
    // links.
    static const ndsgen::RoadNetworkIds s_ids = testsupport::PlacedIds(ndsgen::DemoRoadNetwork());
    const auto it = s_ids.mapLinks.find(strLink);
    if (it == s_ids.mapLinks.end())
    {
        // ADD_FAILURE records the failure and lets the test run on, so a default key is returned
        // to have something to compare.
        ADD_FAILURE() << "no link " << strLink;
        return GeoLineKey();
    }
    return GeoLineKey(it->second.iTileId, it->second.usIndex, 0);
}

std::string KeyText(const GeoLineKey& key)
{
    // Tile, index and ordinal joined by dashes, the form the panel uses in its "Key" rows and in
    // the link focus signal.
    return std::to_string(key.m_iTileId) + "-" + std::to_string(key.m_usIndex) + "-" +
           std::to_string(key.m_usOrdinal);
}

Lines Names(const QList<QtBrowserItem*>& items)
{
    // The order of the items is kept, so a comparison with a list checks the order of the tree as
    // well as its names.
    Lines names;
    for (const QtBrowserItem* pItem : items)
        names.push_back(pItem->property()->propertyName().toStdString());
    return names;
}

// The first item of that name among the items; null (and a failure) when
// there is none.
QtBrowserItem* ItemNamed(const QList<QtBrowserItem*>& items, const std::string& strName)
{
    for (QtBrowserItem* pItem : items)
        if (pItem->property()->propertyName().toStdString() == strName)
            return pItem;
    ADD_FAILURE() << "no item " << strName;
    return nullptr;
}

// A route link as route calculation writes it.
struct LinkEntry
{
    // The link is given by its name in the demo network. The direction, place role and difference
    // id end up in the "Dir", "Link Attribute" and "Diff ID" rows.
    const char* szLink;
    bool bDir;
    int iRole;
    unsigned char ucDiff;
};

RCResultLink* MakeLink(const LinkEntry& entry, float fOffset)
{
    auto* pLink = new RCResultLink();
    // The direction is stored twice, inside the key and as a member of the link, and both have to
    // agree.
    pLink->m_stKey = RC_LINK_KEY(KeyOf(entry.szLink), entry.bDir);
    pLink->m_bDir = entry.bDir;
    pLink->m_iPlaceRole = entry.iRole;
    pLink->m_ucDiffId = entry.ucDiff;
    // A length with three decimals shows the rounding: the panel prints 120.26.
    pLink->m_fLength = 120.256f;
    pLink->m_fOffset = fOffset;
    return pLink;
}

// A leg between two points of the demo map (degrees).
RCResult* MakeLeg(const CMPoint& start, const CMPoint& dest, unsigned int uiCond,
                  std::initializer_list<LinkEntry> links)
{
    // The leg owns its links, and the caller owns the leg until it is passed to Store().
    auto* pLeg = new RCResult();
    pLeg->m_stStart.m_stPoint = start;
    // A plain angle would not reach 361, so the "Start Angle=361.0" row shows that the panel
    // prints the number as it is, without wrapping it to 1.
    pLeg->m_stStart.m_fHeading = 361;
    pLeg->m_stDest.m_stPoint = dest;
    pLeg->m_stCond.m_uiCond = uiCond;
    // Offsets grow by 100 per link whatever the link's own length. Three links get 0, 100 and 200,
    // and the leg's length is 300, so a row built from the wrong field is noticed.
    float fOffset = 0;
    for (const LinkEntry& entry : links)
    {
        pLeg->m_vecLink.push_back(MakeLink(entry, fOffset));
        fOffset += 100;
    }
    pLeg->m_dLength = fOffset;
    return pLeg;
}

// Stores the legs in the map display as a published route (and frees them).
void Store(std::vector<RCResult*> legs)
{
    // The local route takes over the legs, and clear() deletes them once the display has been
    // given the route. Callers must not touch a leg after this function. With an empty list the
    // display holds a successful result without legs, which the tests use as "no route".
    RC_ROUT_CALCULATION_RESULT route;
    route.m_uiStatus = RC_STATUS_SUCCESS;
    route.m_vecResult = legs;
    MD_SetRCResult(route);
    route.clear();
}

// Start on Q0Q1, via on Q2Q3, destination on Q3Q4: legs of three and two links.
void StoreTwoLegs()
{
    // The via point lies on Q2Q3, so that link ends the first leg and starts the second: five
    // entries for four different links. The last entry alone has a difference id of 0, which lets
    // the tests tell it from the unknown id.
    const CMPoint a = DemoPointBetween("Q0", "Q1", 0.3);
    const CMPoint b = DemoPointBetween("Q2", "Q3", 0.5);
    const CMPoint c = DemoPointBetween("Q3", "Q4", 0.5);
    Store({MakeLeg(a, b, RC_COND_DISTANCE,
                   {{"Q0Q1", true, RC_LINK_ROLE_START, RC_DIFF_ID_UNKNOWN},
                    {"Q1Q2", true, RC_LINK_ROLE_NONE, RC_DIFF_ID_UNKNOWN},
                    {"Q2Q3", true, RC_LINK_ROLE_DEST, RC_DIFF_ID_UNKNOWN}}),
           MakeLeg(b, c, RC_COND_TIME,
                   {{"Q2Q3", true, RC_LINK_ROLE_START, RC_DIFF_ID_UNKNOWN},
                    {"Q3Q4", true, RC_LINK_ROLE_DEST, 0}})});
}


// The panel over the display module, map matching and the route service on
// the demo map.
class RouteDebugWidgetTest : public mapviewtest::DemoRouteSuite
{
protected:
    // The route service and the display keep their route outside the fixture, so one from an
    // earlier test would still be there. Both are emptied before a test stores its own. The panel,
    // being a member, already exists at this point.
    void SetUp() override
    {
        testsupport::OutputCapture quiet;
        RC_DeleteRoute();
        Store({});
    }
    void TearDown() override
    {
        // The panel gives up its map scene here, before its destructor runs.
        testsupport::OutputCapture quiet;
        m_panel.Release();
    }

    QtTreePropertyBrowser* Browser() { return m_panel.GetPropertyBrowser(); }
    QList<QtBrowserItem*> Sections() { return Browser()->topLevelItems(); }
    // The group "Link  n" of the whole tree.
    QtBrowserItem* LinkItem(int n)
    {
        // The name has two blanks before the number. Links are numbered through the whole route,
        // so all sections are searched: for the two-leg route, 4 is the first link of the second
        // section.
        const std::string strName = "Link  " + std::to_string(n);
        for (QtBrowserItem* pSection : Sections())
            for (QtBrowserItem* pItem : pSection->children())
                if (pItem->property()->propertyName().toStdString() == strName)
                    return pItem;
        ADD_FAILURE() << "no " << strName;
        return nullptr;
    }
    void ShowLayer(bool bShow)
    {
        testsupport::OutputCapture quiet;
        // The panel listens to this signal of the event hub, and the tree is built or emptied by
        // the time the call returns. The tests look at it right afterwards.
        emit QEventManage::GetInstance()->PostShowRouteDetailed(bShow);
    }
    void Collapse(QtBrowserItem* pItem)
    {
        ASSERT_NE(pItem, nullptr);
        // This fires the same collapsed signal as a user's click, so the panel's reaction can be
        // tested without a window.
        Browser()->setExpanded(pItem, false);
    }
    // The routes the service plans; the status of RC_PlanRoute.
    int Plan(std::vector<RCPlace> places)
    {
        testsupport::OutputCapture quiet;
        return RC_PlanRoute(places, RCCond());
    }

    QRouteDebugWidget m_panel;
};

TEST_F(RouteDebugWidgetTest, TwoLegsGiveTwoSectionsWithBaseInfoAndLinksNumberedThroughTheRoute)
{
    // The route is stored first, because switching the layer on builds the tree from what the
    // display holds at that moment.
    StoreTwoLegs();
    ShowLayer(true);

    ASSERT_EQ(Names(Sections()), (Lines{"Section  1", "Section  2"}));
    EXPECT_EQ(Names(Sections()[0]->children()), (Lines{"Base Info", "Link  1", "Link  2", "Link  3"}));
    EXPECT_EQ(Names(Sections()[1]->children()), (Lines{"Base Info", "Link  4", "Link  5"}));

    const CMPoint a = DemoPointBetween("Q0", "Q1", 0.3);
    const CMPoint b = DemoPointBetween("Q2", "Q3", 0.5);
    // Places are printed as x, then y, with seven decimals. The expected text is made from the
    // same points the legs were built with.
    const std::string strA = QString::asprintf("%.07f,%.07f", a.getX(), a.getY()).toStdString();
    const std::string strB = QString::asprintf("%.07f,%.07f", b.getX(), b.getY()).toStdString();
    // The route length is the leg's own 300, not the sum of its three link lengths of 120.256. Leg
    // two was made with another criterion, so "DISTANCE" here also shows that each section reads
    // its own leg.
    EXPECT_EQ(Rows(Sections()[0]->children()[0]->property()),
              (Lines{"RCCond=DISTANCE", "Start Place=" + strA, "End Place=" + strB, "Start Angle=361.0",
                     "Route Length=300.00"}));

    // A link of the panel's scene: the seven route link rows, then the map
    // link's groups.
    EXPECT_EQ(Rows(LinkItem(2)->property()),
              (Lines{"Key=" + KeyText(KeyOf("Q1Q2")), "Diff ID=255", "Link Attribute=NONE", "Dir=forward",
                     "Route Link=False", "Link Dis=120.26", "Link Offset=100.00", "ADAS/", "Lane/", "Signboard/",
                     "Landmark/", "Mapping/", "Lane Section/"}));
    // Row 1 is the difference id. Link 5 was made with 0, while link 2 above has the unknown id,
    // shown as 255.
    EXPECT_EQ(Rows(LinkItem(5)->property())[1], "Diff ID=0");

    // No load rectangle came: the scene was made over the legs' places.
    ASSERT_NE(m_panel.GetMapScene(), nullptr);
    // This is the destination of the second leg. With the start of the first leg also inside, the
    // rectangle must span all legs and not one of them.
    const CMPoint c = DemoPointBetween("Q3", "Q4", 0.5);
    EXPECT_TRUE(m_panel.GetLoadRect().Contains(a));
    EXPECT_TRUE(m_panel.GetLoadRect().Contains(c));
}

TEST_F(RouteDebugWidgetTest, CollapsingALinkGroupHighlightsItAndFocusesItsLinkOnTheMap)
{
    StoreTwoLegs();
    ShowLayer(true);
    // The spy records both arguments of the focus signal: the key text of the link and its
    // difference id, which is also sent as text.
    QSignalSpy focus(QEventManage::GetInstance(), &QEventManage::PostShowLinkInfo);
    const QColor blue(112, 177, 242);
    const QColor grey(245, 245, 245);

    QtBrowserItem* pLink3 = LinkItem(3);
    // In this panel a collapse serves as a selection: the group opens again at once, is
    // highlighted, and its link is sent to the map.
    Collapse(pLink3);
    EXPECT_TRUE(Browser()->isExpanded(pLink3));
    EXPECT_EQ(m_panel.GetSelectedItem(), pLink3);
    EXPECT_EQ(Browser()->backgroundColor(pLink3), blue);
    ASSERT_EQ(focus.count(), 1);
    EXPECT_EQ(focus[0][0].toString().toStdString(), KeyText(KeyOf("Q2Q3")));
    EXPECT_EQ(focus[0][1].toString(), "255");

    QtBrowserItem* pLink5 = LinkItem(5);
    Collapse(pLink5);
    // One group is highlighted at a time. The previous one is painted grey when the next is
    // chosen, and its background does not go back to having no colour.
    EXPECT_EQ(Browser()->backgroundColor(pLink3), grey);
    EXPECT_EQ(Browser()->backgroundColor(pLink5), blue);
    ASSERT_EQ(focus.count(), 2);
    EXPECT_EQ(focus[1][0].toString().toStdString(), KeyText(KeyOf("Q3Q4")));
    EXPECT_EQ(focus[1][1].toString(), "0");

    // Other groups only open again.
    QtBrowserItem* pAdas = ItemNamed(LinkItem(5)->children(), "ADAS");
    // These stand for the three other kinds of group: the base info, a whole section, and a group
    // inside a link. The last one must not be taken for its parent link.
    for (QtBrowserItem* pItem : {Sections()[0]->children()[0], Sections()[1], pAdas})
    {
        Collapse(pItem);
        EXPECT_TRUE(Browser()->isExpanded(pItem));
    }
    EXPECT_EQ(focus.count(), 2);
    // Opening those groups again must leave the earlier choice in place, so the selected item is
    // still link 5.
    EXPECT_EQ(m_panel.GetSelectedItem(), pLink5);

    // A new tree forgets the highlight.
    ShowLayer(false);
    // The items are deleted with the tree, so the panel has to drop its pointer. Kept, it would be
    // used at the next highlight, when the old item is painted grey.
    EXPECT_EQ(m_panel.GetSelectedItem(), nullptr);
}

TEST_F(RouteDebugWidgetTest, TheLayerAndTheRequestStatusDecideWhenTheTreeIsBuilt)
{
    StoreTwoLegs();
    QEventManage* pHub = QEventManage::GetInstance();
    // Status 1 is the one that builds the tree, but not while the layer is off, even though a
    // route is stored.
    emit pHub->PostRoutePlanStatusShow(1);
    EXPECT_TRUE(Sections().isEmpty()) << "layer off";

    ShowLayer(true);
    EXPECT_EQ(Sections().size(), 2);

    const CMPoint a = DemoPointBetween("Q5", "Q6", 0.2);
    const CMPoint b = DemoPointBetween("Q5", "Q6", 0.8);
    // The display now holds one leg while the tree still shows two sections. The number of
    // sections thus tells whether a status made the panel read the route again.
    Store({MakeLeg(a, b, RC_COND_DISTANCE, {{"Q5Q6", true, RC_LINK_ROLE_BOTH, 0}})});
    for (int iRet : {0, 2, 5})
    {
        // None of these statuses rebuilds the tree or empties it: the two sections of the earlier
        // route stay.
        emit pHub->PostRoutePlanStatusShow(iRet);
        EXPECT_EQ(Sections().size(), 2) << iRet;
    }
    // With status 1 the panel reads the display again, and the single leg appears.
    emit pHub->PostRoutePlanStatusShow(1);
    EXPECT_EQ(Sections().size(), 1);

    // No route: an empty tree.
    Store({});
    // A success without legs removes the old section. The panel must not keep the last route
    // because it found nothing new to show.
    emit pHub->PostRoutePlanStatusShow(1);
    EXPECT_TRUE(Sections().isEmpty());

    // The stored route alone does not bring the tree back when the layer goes off. The panel's own
    // flag is checked with it.
    StoreTwoLegs();
    ShowLayer(false);
    EXPECT_TRUE(Sections().isEmpty());
    EXPECT_FALSE(m_panel.IsShowRoute());
}

TEST_F(RouteDebugWidgetTest, CriterionAndPlaceRoleNamesWithEmptyTextsOutsideTheirTables)
{
    // One leg per criterion, each on Q5Q6 with a place role of its own.
    struct Case
    {
        unsigned int uiCond;
        const char* szCond;
        int iRole;
        const char* szRole;
    };
    // Each entry gives one leg, so criterion and role are tested in pairs although they do not
    // depend on each other. Criteria 5 and 99 and roles 5 and -1 have no name and must give an
    // empty text instead of reading past a table. Role 8 has a name although 5 does not, so a
    // plain upper bound on the role is not enough.
    const Case cases[] = {
        {0, "RECOMMENDATION", 0, "NONE"},  {1, "HIGHWAY", 1, "START_LINK"}, {2, "NORMAL", 2, "END_LINK"},
        {3, "TIME", 3, "START_END_LINK"},  {4, "DISTANCE", 4, "BYPASS_LINK"}, {5, "", 8, "INNER_LINK"},
        {99, "", 5, ""},                   {4, "DISTANCE", -1, ""},
    };
    const CMPoint a = DemoPointBetween("Q5", "Q6", 0.2);
    const CMPoint b = DemoPointBetween("Q5", "Q6", 0.8);
    std::vector<RCResult*> legs;
    for (const Case& c : cases)
        legs.push_back(MakeLeg(a, b, c.uiCond, {{"Q5Q6", true, c.iRole, RC_DIFF_ID_UNKNOWN}}));
    Store(legs);
    ShowLayer(true);

    const QList<QtBrowserItem*> sections = Sections();
    // The sizes are compared with an ASSERT because the loop uses one index for both the sections
    // and the table.
    ASSERT_EQ(sections.size(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < sections.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(sections[i]->property()->propertyName().toStdString(), "Section  " + std::to_string(i + 1));
        // Child 0 of a section is its base info, with the criterion in row 0. Child 1 is the leg's
        // one link, whose role is in row 2.
        EXPECT_EQ(Rows(sections[i]->children()[0]->property())[0], std::string("RCCond=") + cases[i].szCond);
        EXPECT_EQ(Rows(sections[i]->children()[1]->property())[2], std::string("Link Attribute=") + cases[i].szRole);
    }
}

TEST_F(RouteDebugWidgetTest, OnlyTheLanesTheRouteUsesAreShownInThePositiveSections)
{
    // The avenue's eastbound section has four lanes.
    DMMapScene* pScene = DM_AllocMapScene(MAP_APP_DISPLAY, 13, CMSize(0.01, 0.01));
    {
        testsupport::OutputCapture quiet;
        // The scene holds links just for the area it was moved to, so this must come before
        // FindLink.
        pScene->MoveTo(DemoPointBetween("Q0", "Q1"));
    }
    const MELink* pAvenue = pScene->FindLink(KeyOf("Q0Q1"));
    ASSERT_NE(pAvenue, nullptr);
    ASSERT_EQ(pAvenue->GetPositiveLaneSections().size(), 1u);
    const MELaneSection* pSection = pAvenue->GetPositiveLaneSections()[0];
    ASSERT_EQ(pSection->GetLaneLinks().size(), 4u);
    // Links, sections and lanes belong to the scene, which is freed before the legs are built. The
    // keys are therefore copied out as values, and pAvenue and pSection are not used after
    // DM_FreeMapScene.
    std::vector<ME_LANE_LINK_KEY> lanes;
    for (const MELaneLink* pLane : pSection->GetLaneLinks())
        lanes.push_back(pLane->GetKey());
    const ME_LANE_SECTION_KEY sectionKey = pSection->GetKey();
    ASSERT_FALSE(pAvenue->GetOppositeLaneSections().empty());
    // The westbound side gives a section and a lane key that are valid but belong to the other
    // direction. The "reverse" case is made from them.
    const ME_LANE_SECTION_KEY oppositeKey = pAvenue->GetOppositeLaneSections()[0]->GetKey();
    const ME_LANE_LINK_KEY oppositeLane = pAvenue->GetOppositeLaneSections()[0]->GetLaneLinks()[0]->GetKey();
    DM_FreeMapScene(pScene);
    // The first row of the group has the section's number as its label and, as its value, the link
    // key followed by the lane group id.
    const std::string strSection = "Section【1】>>>>>=" + KeyText(sectionKey.m_stLinkKey) + "-" +
                                   std::to_string(sectionKey.m_usLaneGroupId);

    struct Case
    {
        const char* szName;
        bool bDir;
        std::vector<ME_LANE_LINK_KEY> used;
        Lines expected;  // rows of "Lane Section"
    };
    // Lane labels count from 1 and the key list from 0, so lanes[1] and lanes[2] are "Lane 2" and
    // "Lane 3". A lane keeps its number within the section even when the lanes before it are left
    // out.
    const Case cases[] = {
        {"lanes 2 and 3 of 4", true, {lanes[1], lanes[2]}, {strSection, "IsDummy=False", "Lane 2/", "Lane 3/"}},
        {"last lane", true, {lanes[3]}, {strSection, "IsDummy=False", "Lane 4/"}},
        {"link-level route", true, {}, {strSection, "IsDummy=False"}},
        // Travelled westward: the eastbound section all the same, none of
        // its lanes on the route.
        {"reverse", false, {oppositeLane}, {strSection, "IsDummy=False"}},
    };
    const CMPoint a = DemoPointBetween("Q0", "Q1", 0.2);
    const CMPoint b = DemoPointBetween("Q0", "Q1", 0.8);
    std::vector<RCResult*> legs;
    for (const Case& c : cases)
    {
        RCResult* pLeg = MakeLeg(a, b, RC_COND_DISTANCE, {{"Q0Q1", c.bDir, RC_LINK_ROLE_BOTH, 0}});
        // Without used lanes the link gets no lane group at all, as on a route planned at link
        // level. The section's two rows are still shown.
        if (!c.used.empty())
        {
            RCLaneGroupInfo group;
            // Lanes are grouped under the section they belong to. In the reverse case that is the
            // opposite section, so nothing matches the eastbound lanes.
            group.m_stKey = c.bDir ? sectionKey : oppositeKey;
            for (const ME_LANE_LINK_KEY& key : c.used)
                group.m_vecLaneInfo.push_back(RCLaneInfo{key, 10, false});
            pLeg->m_vecLink[0]->m_vecLaneGroup.push_back(group);
        }
        legs.push_back(pLeg);
    }
    Store(legs);
    ShowLayer(true);

    ASSERT_EQ(Sections().size(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < Sections().size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.szName);
        // Each leg has a single link, so the link of case i has the number i + 1 in the whole
        // route.
        const QtProperty* pLink = LinkItem(i + 1)->property();
        EXPECT_EQ(Rows(pLink)[3], c.bDir ? "Dir=forward" : "Dir=reverse");
        QtBrowserItem* pLaneSection = ItemNamed(LinkItem(i + 1)->children(), "Lane Section");
        ASSERT_NE(pLaneSection, nullptr);
        EXPECT_EQ(Rows(pLaneSection->property()), c.expected);
    }
    // A shown lane carries its own key part and the route panel's rows.
    const QtProperty* pLane2 = ItemNamed(ItemNamed(LinkItem(1)->children(), "Lane Section")->children(), "Lane 2")
                                   ->property();
    // The first row of a lane holds just its index within the section. The link and section parts
    // of the key are already shown above it.
    EXPECT_EQ(Rows(pLane2)[0], "Lane Key=" + std::to_string(lanes[1].m_ucIndex));
}

// The rectangle would stretch from the start to 0, 0 if the destination were counted. Its small
// width and height show that a place outside the map box is left out.
TEST_F(RouteDebugWidgetTest, ALinkOutsideTheScenesTilesAndAPlaceOutsideTheMapBoxGiveOnlyRouteRows)
{
    // A most probable path leaves its destination at 0, 0; a link key of a
    // tile the map does not have.
    RCResult* pLeg = MakeLeg(DemoPointBetween("Q5", "Q6", 0.5), CMPoint(0, 0), RC_COND_DISTANCE,
                             {{"Q5Q6", true, RC_LINK_ROLE_NONE, 0}});
    // The entry starts as an ordinary link, and then its map key alone is replaced. The route rows
    // can be filled, but the scene has no link to go with them.
    RCResultLink* pForeign = MakeLink({"Q5Q6", true, RC_LINK_ROLE_NONE, 0}, 100);
    pForeign->m_stKey.m_stKey = GeoLineKey(KeyOf("Q5Q6").m_iTileId + 4096, 3, 0);
    pLeg->m_vecLink.push_back(pForeign);
    Store({pLeg});
    ShowLayer(true);

    ASSERT_EQ(Names(Sections()[0]->children()), (Lines{"Base Info", "Link  1", "Link  2"}));
    EXPECT_EQ(Rows(LinkItem(1)->property()).size(), 13u);
    // Link 1 has the seven route rows and the six groups of its map link, 13 in all. Here the map
    // link is not found, so the seven route rows stand alone.
    EXPECT_EQ(Rows(LinkItem(2)->property()).size(), 7u);
    // The place is left out of the load rectangle but not out of the text: the base info prints
    // the stored 0, 0.
    EXPECT_EQ(Rows(Sections()[0]->children()[0]->property())[2], "End Place=0.0000000,0.0000000");
    // The load rectangle holds the start alone.
    EXPECT_LT(m_panel.GetLoadRect().Width(), 0.01);
    EXPECT_LT(m_panel.GetLoadRect().Height(), 0.01);
}

TEST_F(RouteDebugWidgetTest, LoadRectanglesMakeTheSceneOnceAndMoveItEachTime)
{
    QEventManage* pHub = QEventManage::GetInstance();
    // The panel starts without a scene, and the first rectangle makes one.
    EXPECT_EQ(m_panel.GetMapScene(), nullptr);
    const CMPoint q0 = testsupport::DemoNodePoint("Q0");
    const CMPoint t00 = testsupport::DemoNodePoint("T00");
    {
        testsupport::OutputCapture quiet;
        // The arguments are the lower and upper x, then the lower and upper y, here a box of 0.002
        // degrees around the node.
        pHub->HandleLaneSimulationRect(q0.getX() - 0.001, q0.getX() + 0.001, q0.getY() - 0.001, q0.getY() + 0.001);
    }
    DMMapScene* pScene = m_panel.GetMapScene();
    ASSERT_NE(pScene, nullptr);
    EXPECT_EQ(pScene->GetLevel(), 13);
    EXPECT_EQ(pScene->GetMapApplication(), MAP_APP_DISPLAY);
    EXPECT_NE(pScene->FindLink(KeyOf("Q0Q1")), nullptr);
    // The box is kept as a copy, since the same scene object is moved by the next rectangle.
    const CMRect first = pScene->GetBox();
    {
        testsupport::OutputCapture quiet;
        pHub->HandleLaneSimulationRect(t00.getX() - 0.001, t00.getX() + 0.001, t00.getY() - 0.001, t00.getY() + 0.001);
    }
    // The second rectangle moves the scene and does not replace it, so a pointer taken earlier
    // stays valid until Release().
    EXPECT_EQ(m_panel.GetMapScene(), pScene);
    EXPECT_FALSE(pScene->GetBox() == first);
    EXPECT_DOUBLE_EQ(m_panel.GetLoadRect().Left(), t00.getX() - 0.001);
    // Top is the larger y, because y grows to the north. That is the last argument of the call,
    // while Left is the first.
    EXPECT_DOUBLE_EQ(m_panel.GetLoadRect().Top(), t00.getY() + 0.001);

    m_panel.Release();
    EXPECT_EQ(m_panel.GetMapScene(), nullptr);
    // A second Release() finds no scene and must do nothing. TearDown() calls it once more.
    m_panel.Release();
}

TEST_F(RouteDebugWidgetTest, PlannedRoutesThroughTheWestQuarterShowTheirPlaceRoles)
{
    // The layer is on before there is any route, so the tree is filled by the request status and
    // not by the switch as in the tests above.
    ShowLayer(true);
    QEventManage* pHub = QEventManage::GetInstance();
    // Eastward from the avenue over a via on Q2Q3 to Q5Q6.
    ASSERT_EQ(Plan({RoutePlace(RC_PLACE_START, DemoPointBetween("Q0", "Q1", 0.3), 90),
                    RoutePlace(RC_PLACE_VIA, DemoPointBetween("Q2", "Q3", 0.5), 361),
                    RoutePlace(RC_PLACE_DEST, DemoPointBetween("Q5", "Q6", 0.5), 361)}),
              RC_STATUS_SUCCESS);
    emit pHub->PostRoutePlanStatusShow(1);
    ASSERT_EQ(Sections().size(), 2);
    const char* const east[] = {"Q0Q1", "Q1Q2", "Q2Q3", "Q2Q3", "Q3Q4", "Q4Q5", "Q5Q6"};
    // The via link stands twice in the list, as the end of the first leg and the start of the
    // second. It thus reads END_LINK and then START_LINK.
    const char* const roles[] = {"START_LINK", "NONE", "END_LINK", "START_LINK", "NONE", "NONE", "END_LINK"};
    // Seven link entries and one "Base Info" per section make 9 children.
    ASSERT_EQ(Sections()[0]->children().size() + Sections()[1]->children().size(), std::size(east) + 2);
    for (std::size_t i = 0; i < std::size(east); ++i)
    {
        SCOPED_TRACE(east[i]);
        const Lines rows = Rows(LinkItem(static_cast<int>(i) + 1)->property());
        // Thirteen rows mean that the map link was found in the panel's scene. The check also
        // guards the indexes used below.
        ASSERT_GE(rows.size(), 13u);
        EXPECT_EQ(rows[0], "Key=" + KeyText(KeyOf(east[i])));
        EXPECT_EQ(rows[2], std::string("Link Attribute=") + roles[i]);
        EXPECT_EQ(rows[3], "Dir=forward");
    }
    // On a lane-level route the avenue shows lanes of its section.
    const QtBrowserItem* pAvenueLanes = ItemNamed(LinkItem(1)->children(), "Lane Section");
    ASSERT_NE(pAvenueLanes, nullptr);
    // The section's key and "IsDummy" take the first two rows, so a third one is a lane on the
    // route.
    EXPECT_GT(Rows(pAvenueLanes->property()).size(), 2u);

    // A route on one link.
    ASSERT_EQ(Plan({RoutePlace(RC_PLACE_START, DemoPointBetween("Q5", "Q6", 0.2), 90),
                    RoutePlace(RC_PLACE_DEST, DemoPointBetween("Q5", "Q6", 0.8), 361)}),
              RC_STATUS_SUCCESS);
    // The new plan takes the place of the old one. Start and destination share a link, so one
    // section with one link is left, and its role covers both ends.
    emit pHub->PostRoutePlanStatusShow(1);
    ASSERT_EQ(Names(Sections()[0]->children()), (Lines{"Base Info", "Link  1"}));
    const Lines single = Rows(LinkItem(1)->property());
    EXPECT_EQ(single[0], "Key=" + KeyText(KeyOf("Q5Q6")));
    EXPECT_EQ(single[2], "Link Attribute=START_END_LINK");
}

}  // namespace
