/*
 * Runs the position panel against the demo map and the matcher, and checks how entry widget,
 * coordinate table, focus fields and buttons work together. Outside events reach the panel through
 * the shared event hub: a test emits a focus update there and reads the panel's fields. What the
 * panel sends out, such as list changes or requests to locate a link, is counted by spies on the
 * same hub. Map and matcher are set up once for the suite, while each test gets its own panel. The
 * hub and the display module's result outlive a test, so a changed result has to be put back.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "App/Position/QCoordModel.h"
#include "App/Position/QCoordTable.h"
#include "App/Position/QCoordWidget.h"
#include "App/Position/QPositonWidget.h"
#include "MapDisplay/MDInterface.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "MapView/QEventManage.h"
#include "tests/App/Position/TypeText.h"
#include "tests/MapView/ViewEngine.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/RoadScenarios.h"

namespace {

// Focus updates carry map units, so the tests multiply their degrees by this.
constexpr double kUnitsPerDegree = 3686400.0;

// The panel over the engine's map side on the demo map, with the matcher's
// scenes (no worker thread: nothing else publishes results while a test runs).
class PositonWidgetTest : public mapviewtest::DemoMapSuite
{
protected:
    static void SetUpTestSuite()
    {
        // This function hides the base class's one of the same name and gtest calls only this one,
        // so the base's set-up has to be called by hand.
        DemoMapSuite::SetUpTestSuite();
        ASSERT_EQ(GetSingleton4MapMatching()->Initialize(false), 0);
    }

    QEventManage* Hub() { return QEventManage::GetInstance(); }
    void Focus(double fLon, double fLat, short iLevel, short iType)
    {
        // The tests read the fields right after this call, so the panel has to handle the signal
        // before emit returns.
        emit Hub()->PostFocusPointUpdate(fLon, fLat, iLevel, iType);
    }
    void Enter(const QString& strText)
    {
        // Works while the entry system is WGS84, as it is in a new panel; in the other system this
        // field is read-only and ignores typed keys.
        m_panel.CoordWidget()->WGS84Edit()->clear();
        positiontest::TypeText(m_panel.CoordWidget()->WGS84Edit(), strText);
    }
    const QVector<QCoordItem>& Items() { return m_panel.CoordTable()->GetItemData(); }

    QPositonWidget m_panel;
};

TEST_F(PositonWidgetTest, BuildsTheColoursAndReadOnlyFocusFields)
{
    QComboBox* pColours = m_panel.ColourCombo();
    ASSERT_EQ(pColours->count(), 6);
    EXPECT_EQ(pColours->itemText(3), "Orange");
    EXPECT_EQ(pColours->currentIndex(), 0);
    // The entries carry no data of their own: a colour is known by its index alone, which is also
    // what an item stores.
    EXPECT_FALSE(pColours->itemData(0).isValid());
    for (QLineEdit* pEdit : {m_panel.FocusDegreesEdit(), m_panel.FocusUnitsEdit(), m_panel.TileIdEdit(),
                             m_panel.LinkIdEdit(), m_panel.LaneGroupEdit(), m_panel.MatchStateEdit(),
                             m_panel.GpsStatusEdit()})
        EXPECT_TRUE(pEdit->isReadOnly());
    // The two state fields are disabled as well as read-only, whereas the key fields stay enabled.
    EXPECT_FALSE(m_panel.MatchStateEdit()->isEnabled());
    EXPECT_FALSE(m_panel.GpsStatusEdit()->isEnabled());
    EXPECT_TRUE(m_panel.TileIdEdit()->isEnabled());
}

TEST_F(PositonWidgetTest, AddsTheEnteredCoordinateInTheSelectedColour)
{
    QSignalSpy bus(Hub(), &QEventManage::PostCoordListUpdate);
    // Empty, partial and a lone minus sign add nothing.
    for (const char* szText : {"", "116.5", "116.5,", "-"})
    {
        // The field refuses the minus sign, so the last round clicks Add with an empty field
        // again.
        Enter(szText);
        QTest::mouseClick(m_panel.AddButton(), Qt::LeftButton);
    }
    EXPECT_TRUE(Items().isEmpty());
    EXPECT_EQ(bus.count(), 0);

    m_panel.ColourCombo()->setCurrentIndex(3);
    Enter("116.5,40");
    QTest::mouseClick(m_panel.AddButton(), Qt::LeftButton);
    ASSERT_EQ(Items().size(), 1);
    // The combo's index goes into the item unchanged, here 3 for Orange.
    EXPECT_EQ(Items()[0].colour, 3);
    EXPECT_TRUE(Items()[0].shown);
    EXPECT_DOUBLE_EQ(Items()[0].coord.longitude, 429465600);
    EXPECT_DOUBLE_EQ(Items()[0].coord.latitude, 147456000);
    ASSERT_EQ(bus.count(), 1);
    // The hub passes on the table's own notice, whose argument is the address of the table.
    EXPECT_EQ(bus[0][0].value<void*>(), static_cast<void*>(m_panel.CoordTable()));

    QTest::mouseClick(m_panel.ClearListButton(), Qt::LeftButton);
    EXPECT_TRUE(Items().isEmpty());
    // One notice for the added item and one for the clearing.
    EXPECT_EQ(bus.count(), 2);
}

TEST_F(PositonWidgetTest, TheTableFollowsTheEntrySystem)
{
    QCoordWidget* pEntry = m_panel.CoordWidget();
    pEntry->AxesCombo()->setCurrentIndex(1);
    // Enter cannot be used here: it types into the degrees field, which is read-only in this
    // system.
    positiontest::TypeText(pEntry->Coord1024Edit(), "1.9,2");
    QTest::mouseClick(m_panel.AddButton(), Qt::LeftButton);
    ASSERT_EQ(Items().size(), 1);
    // The panel adds the stored coordinate of the entry widget, already cut to whole units, so 1.9
    // arrives as 1.
    EXPECT_DOUBLE_EQ(Items()[0].coord.longitude, 1);
    EXPECT_DOUBLE_EQ(Items()[0].coord.latitude, 2);
    EXPECT_EQ(pEntry->WGS84Edit()->text(), "0.0000003,0.0000005");
    QCoordModel* pModel = m_panel.CoordTable()->CoordModel();
    EXPECT_EQ(pModel->data(pModel->index(0, 1), Qt::DisplayRole).toString(), "1,2");
    pEntry->AxesCombo()->setCurrentIndex(0);
    // With six decimals 1 / 3686400 rounds to 0.000000 and 2 / 3686400, about 0.00000054, rounds
    // to 0.000001.
    EXPECT_EQ(pModel->data(pModel->index(0, 1), Qt::DisplayRole).toString(), "0.000000,0.000001");
}

TEST_F(PositonWidgetTest, FocusPointShowsCoordinatesAndClearsTheKeyFields)
{
    // No road near 116 E, 40 N on the demo map; then a type that is not
    // matched at all.
    for (short iType : {0, 2})
    {
        SCOPED_TRACE(iType);
        // Old texts are put in first, so the empty fields checked below prove that the update
        // cleared them and that they were not just unset.
        m_panel.TileIdEdit()->setText("99");
        m_panel.LinkIdEdit()->setText("1-2");
        Focus(116 * kUnitsPerDegree, 40 * kUnitsPerDegree, 13, iType);
        EXPECT_EQ(m_panel.FocusDegreesEdit()->text(), "116.0000000,40.0000000");
        EXPECT_EQ(m_panel.FocusUnitsEdit()->text(), "427622400,147456000");
        EXPECT_EQ(m_panel.TileIdEdit()->text(), "");
        EXPECT_EQ(m_panel.LinkIdEdit()->text(), "");
        // A new panel has had no match yet, so the state fields are still empty here.
        EXPECT_EQ(m_panel.MatchStateEdit()->text(), "");
        EXPECT_EQ(m_panel.GpsStatusEdit()->text(), "");
    }
}

TEST_F(PositonWidgetTest, FocusOnADemoRoadShowsItsTileAndLink)
{
    // Halfway along the town street T00-T10, in the base tile.
    const ndsgen::RoadNetwork network = ndsgen::DemoRoadNetwork();
    const ndsgen::RoadNetworkIds ids = testsupport::PlacedIds(network);
    double lon = 0;
    double lat = 0;
    // Adding half of each end node's position gives the middle of the street.
    for (const ndsgen::RoadNode& node : network.vecNodes)
    {
        if (node.strName == "T00" || node.strName == "T10")
        {
            lon += node.dLon / 2;
            lat += node.dLat / 2;
        }
    }
    // The street has one link for each direction. Both lie on the same line, so the matcher may
    // pick either, and the check further down accepts both.
    const ndsgen::RoadElementId east = ids.mapLinks.at("T00T10");
    const ndsgen::RoadElementId west = ids.mapLinks.at("T10T00");
    ASSERT_EQ(east.iTileId, west.iTileId);

    Focus(lon * kUnitsPerDegree, lat * kUnitsPerDegree, 13, 0);
    EXPECT_EQ(m_panel.TileIdEdit()->text(), QString::number(east.iTileId));
    const QString strLink = m_panel.LinkIdEdit()->text();
    EXPECT_TRUE(strLink == QString("%1-0").arg(east.usIndex) || strLink == QString("%1-0").arg(west.usIndex))
        << strLink.toStdString();
    EXPECT_EQ(m_panel.MatchStateEdit()->text(), "search");
    // Compared with the matcher's own value, so the test does not depend on which status it
    // reports.
    EXPECT_EQ(m_panel.GpsStatusEdit()->text(), QString::number(MM_GetVehiclePosition().m_iStatus));

    // Then a point far from any road: the key fields empty, the state
    // fields keep the last match's texts.
    Focus(116 * kUnitsPerDegree, 40 * kUnitsPerDegree, 13, 0);
    EXPECT_EQ(m_panel.TileIdEdit()->text(), "");
    EXPECT_EQ(m_panel.MatchStateEdit()->text(), "search");
}

TEST_F(PositonWidgetTest, VehicleFocusShowsTheDisplayModulesResult)
{
    // A hand-made result with values no match produced, so the fields can only get them from the
    // display module.
    _MM_MAP_MATCHING_RESULT matched;
    matched.m_bValid = true;
    matched.m_iModel = 1;
    matched.m_stLinkKey = GeoLineKey(545259520, 40000, 2);
    MD_SetMMResult(matched);
    Focus(116.3 * kUnitsPerDegree, 39.9 * kUnitsPerDegree, 13, 1);
    // The result is module-wide, so it is emptied again for later tests. The panel has already
    // read it during Focus.
    MD_SetMMResult(_MM_MAP_MATCHING_RESULT());
    EXPECT_EQ(m_panel.TileIdEdit()->text(), "545259520");
    EXPECT_EQ(m_panel.LinkIdEdit()->text(), "40000-2");
    // The model value 1 is shown as "track"; the match on a road point in the test before showed
    // "search".
    EXPECT_EQ(m_panel.MatchStateEdit()->text(), "track");

    // The link is located with its index as the same 16 bits.
    QSignalSpy link(Hub(), &QEventManage::PostShowLinkDetailed);
    QSignalSpy laneGroup(Hub(), &QEventManage::PostShowLaneGroupDetailed);
    m_panel.FocusLinkButton()->click();
    m_panel.FocusLaneGroupButton()->click();
    ASSERT_EQ(link.count(), 1);
    EXPECT_EQ(link[0][0].toInt(), 545259520);
    // 40000 does not fit a signed short and travels as 40000 - 65536 = -25536; the cast back to
    // unsigned gives the index again.
    EXPECT_EQ(static_cast<unsigned short>(link[0][1].value<short>()), 40000);
    EXPECT_EQ(link[0][2].value<short>(), 2);
    EXPECT_EQ(link[0][3].value<short>(), 1);
    ASSERT_EQ(laneGroup.count(), 1);
    EXPECT_EQ(static_cast<unsigned short>(laneGroup[0][1].value<short>()), 40000);
    // Link and lane group requests carry the same key and differ in the last argument: 1 for a
    // link, -1 for a lane group.
    EXPECT_EQ(laneGroup[0][3].value<short>(), -1);
}

TEST_F(PositonWidgetTest, LocatingSendsNothingUnlessTheFieldsHoldNumbers)
{
    QSignalSpy link(Hub(), &QEventManage::PostShowLinkDetailed);
    QSignalSpy laneGroup(Hub(), &QEventManage::PostShowLaneGroupDetailed);
    // A request needs a numeric tile and two numbers joined by a dash. The index has to fit 16
    // unsigned bits, so 65535 is sent and 65536 is not. Blanks around the tile number do no harm.
    const struct
    {
        const char* szTile;
        const char* szLink;
        bool bSent;
    } cases[] = {
        {"", "", false},           // before any focus update
        {"545259520", "", false},  // no separator
        {"545259520", "x-0", false},
        {"545259520", "-0", false},
        {"545259520", "5-", false},
        {"545259520", "-1-0", false},
        {"545259520", "65536-0", false},
        {"tile", "5-0", false},
        {" 545259520 ", "65535-0", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.szTile) + " / " + c.szLink);
        // The spies live across all cases, so they are emptied to count each case by itself.
        link.clear();
        laneGroup.clear();
        // Read-only stops typing, not setText, so the test can put in texts that a match would not
        // produce.
        m_panel.TileIdEdit()->setText(c.szTile);
        m_panel.LinkIdEdit()->setText(c.szLink);
        m_panel.HandleFocusLink();
        m_panel.HandleFocusLaneGroup();
        EXPECT_EQ(link.count(), c.bSent ? 1 : 0);
        EXPECT_EQ(laneGroup.count(), c.bSent ? 1 : 0);
    }
}

TEST_F(PositonWidgetTest, AddingTheFocusPoint)
{
    // Created before the first click, so the count of one below also shows that adding a focus
    // point does not clear the focus.
    QSignalSpy clear(Hub(), &QEventManage::PostFocusPointClear);
    // Before any focus update: nothing, no crash.
    QTest::mouseClick(m_panel.AddFocusButton(), Qt::LeftButton);
    EXPECT_TRUE(Items().isEmpty());

    m_panel.ColourCombo()->setCurrentIndex(4);
    // Type 2 is not matched to a road, so this update is about the coordinate alone.
    Focus(-116.5 * kUnitsPerDegree, 40 * kUnitsPerDegree, 13, 2);
    // The field keeps the sign, while the item added from it holds 0 for the negative longitude.
    EXPECT_EQ(m_panel.FocusUnitsEdit()->text(), "-429465600,147456000");
    QTest::mouseClick(m_panel.AddFocusButton(), Qt::LeftButton);
    ASSERT_EQ(Items().size(), 1);
    EXPECT_DOUBLE_EQ(Items()[0].coord.longitude, 0);  // negative: 0
    EXPECT_DOUBLE_EQ(Items()[0].coord.latitude, 147456000);
    EXPECT_EQ(Items()[0].colour, 4);
    // Adding the focus point also selects the whole text of the map-unit field.
    EXPECT_EQ(m_panel.FocusUnitsEdit()->selectedText(), "-429465600,147456000");

    // Clearing the focus goes to the hub; the fields keep their texts.
    QTest::mouseClick(m_panel.ClearFocusButton(), Qt::LeftButton);
    EXPECT_EQ(clear.count(), 1);
    EXPECT_EQ(m_panel.FocusUnitsEdit()->text(), "-429465600,147456000");
}

}  // namespace
