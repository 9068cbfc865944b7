/*
 * Drives a shown coordinate table through its model, delegates, context menu and mouse clicks, and
 * checks what its items hold afterwards. The fixture builds a new table for each test, and items
 * go in through AppendData, often by way of Fill. A change is then made at one level, such as a
 * delegate's setModelData or a menu action, and read back at another, through model roles or
 * GetItemData. Signal spies count the change notices, so a spy must be created after those set-up
 * steps whose notices should not count. Coordinates are stored in map units; degrees appear in
 * shown and edited text while the axes index is 0.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "App/Position/QComboxDelegate.h"
#include "App/Position/QCoordModel.h"
#include "App/Position/QCoordTable.h"
#include "App/Position/QLineEditDelegate.h"
#include "MapView/QEventManage.h"
#include "tests/MapView/ViewWorkDir.h"
#include "tests/App/Position/TypeText.h"

namespace {

// Map units in one degree: 116.5 degrees are 429465600 units and 40 degrees are 147456000.
constexpr double UNITS = 3686400.0;

// Matches the visible text exactly and gives null when no action has it. The tests call trigger()
// on the result directly, so the text passed in must stay equal to the menu's.
QAction* MenuAction(QCoordTable& table, const char* szText)
{
    for (QAction* pAction : table.ContextMenu()->actions())
    {
        if (pAction->text() == QString::fromUtf8(szText))
            return pAction;
    }
    return nullptr;
}

// Longitudes of the table's items, in order.
std::vector<double> Longitudes(const QCoordTable& table)
{
    std::vector<double> out;
    for (const QCoordItem& item : table.GetItemData())
        out.push_back(item.coord.longitude);
    return out;
}

class CoordTableTest : public ::testing::Test
{
protected:
    // The clicks and visualRect need a laid-out, exposed window. A fatal failure here makes gtest
    // skip the test body, so no test runs against a table that never appeared.
    void SetUp() override
    {
        m_table.resize(400, 400);
        m_table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_table));
    }
    QCoordModel& Model() { return *m_table.CoordModel(); }
    QModelIndex Cell(int row, int column) { return Model().index(row, column); }
    // Gives item i the longitude (i + 1) * 100, so each item of a fill can be recognised by its
    // longitude after others are removed. The colours cycle through the six valid indexes 0 to 5.
    void Fill(int n)
    {
        for (int i = 0; i < n; ++i)
            m_table.AppendData(i % 6, (i + 1) * 100.0, (i + 1) * 10.0, true);
    }
    // The point is in viewport coordinates, so clicks that use it must be sent to viewport(), not
    // to the table itself.
    QPoint CellCentre(int row, int column) { return m_table.visualRect(Cell(row, column)).center(); }

    QCoordTable m_table;
};

TEST_F(CoordTableTest, TenRowsAtLeastAndOneRowPerItemBeyond)
{
    QSignalSpy bus(&m_table, &QCoordTable::PostItemDataChanged);
    m_table.HandleItemChanged(QModelIndex(), QModelIndex(), {});  // no roles: nothing
    EXPECT_EQ(Model().rowCount(QModelIndex()), 10);
    EXPECT_EQ(Model().columnCount(QModelIndex()), 3);
    EXPECT_EQ(Model().rowDataCount(), 0);

    // One item more than the ten-row minimum, so the row count now follows the items: 11 rows, and
    // back to 10 after one removal.
    Fill(11);
    EXPECT_EQ(Model().rowCount(QModelIndex()), 11);
    EXPECT_EQ(m_table.RemoveData(10), 0);
    EXPECT_EQ(Model().rowCount(QModelIndex()), 10);
    // Ten items are left at rows 0 to 9, so 10 and -1 are both out of range: each returns -1 and
    // removes nothing.
    EXPECT_EQ(m_table.RemoveData(10), -1);  // a placeholder now
    EXPECT_EQ(m_table.RemoveData(-1), -1);
    EXPECT_EQ(Model().rowDataCount(), 10);

    Fill(3);
    m_table.ClearData();
    EXPECT_EQ(Model().rowCount(QModelIndex()), 10);
    EXPECT_EQ(Model().rowDataCount(), 0);
    // 14 appends, one removal and one clearing, each announced once; the
    // refused removals are not. The notice carries the table's address.
    ASSERT_EQ(bus.count(), 16);
    EXPECT_EQ(bus.last()[0].value<void*>(), static_cast<void*>(&m_table));
}

TEST_F(CoordTableTest, ItemAndPlaceholderRowsAnswerByRole)
{
    m_table.AppendData(3, 116.5 * UNITS, 40 * UNITS, false);
    EXPECT_EQ(Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8("坐标"));
    // Item row.
    EXPECT_FALSE(Model().data(Cell(0, 0), Qt::DisplayRole).isValid());
    // Before any HandleAxesChanged call the text is in map units: 116.5 * 3686400 = 429465600.
    EXPECT_EQ(Model().data(Cell(0, 1), Qt::DisplayRole).toString(), "429465600,147456000");
    EXPECT_EQ(Model().data(Cell(0, 0), Qt::UserRole).toInt(), 3);
    // The role hands out the address of the coordinate inside the model's own list, not a copy, so
    // the pointer must not be kept across appends or removals.
    EXPECT_EQ(Model().data(Cell(0, 1), Qt::UserRole).value<void*>(),
              static_cast<const void*>(&Model().GetItemData()[0].coord));
    // Column 2 answers with the index of its combo entry, not with the flag itself: shown is false
    // here and the index is 1.
    EXPECT_EQ(Model().data(Cell(0, 2), Qt::UserRole).toInt(), 1);
    EXPECT_EQ(Model().data(Cell(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_TRUE(Model().flags(Cell(0, 1)) & Qt::ItemIsEditable);
    // Placeholder row.
    for (int column = 0; column < 3; ++column)
    {
        EXPECT_FALSE(Model().data(Cell(1, column), Qt::DisplayRole).isValid());
        // The delegates look their picture up by this value; -1 matches no entry, which is why a
        // placeholder cell paints nothing.
        EXPECT_EQ(Model().data(Cell(1, column), Qt::UserRole).toInt(), -1);
        EXPECT_FALSE(Model().flags(Cell(1, column)) & Qt::ItemIsEditable);
    }
    EXPECT_FALSE(Model().data(Cell(1, 1), Qt::ToolTipRole).isValid());
    EXPECT_EQ(Model().GetItemByRow(1), nullptr);
    EXPECT_FALSE(Model().setData(Cell(1, 1), "1,2", Qt::DisplayRole));
}

TEST_F(CoordTableTest, CoordinateColumnFollowsTheSystemWithoutBusNotices)
{
    m_table.AppendData(0, 116.5 * UNITS, 40 * UNITS, true);
    QSignalSpy bus(&m_table, &QCoordTable::PostItemDataChanged);
    EXPECT_EQ(Model().data(Cell(0, 1), Qt::DisplayRole).toString(), "429465600,147456000");
    // Axes index 1 means map units, which the table already shows, so the text stays the same.
    m_table.HandleAxesChanged(1);
    EXPECT_EQ(Model().data(Cell(0, 1), Qt::DisplayRole).toString(), "429465600,147456000");
    // Axes index 0 means degrees with six decimals: 429465600 / 3686400 = 116.500000.
    m_table.HandleAxesChanged(0);
    EXPECT_EQ(Model().data(Cell(0, 1), Qt::DisplayRole).toString(), "116.500000,40.000000");
    // Switching the system changes the shown text but no item, so listeners for item changes hear
    // nothing.
    EXPECT_EQ(bus.count(), 0);
}

TEST_F(CoordTableTest, EditingTheCoordinateReadsTheCurrentSystem)
{
    // The edited text is read in the system of iAxes. In map units 1.9 is stored whole and cut to
    // 1 for display only. Text that is not exactly two numbers stores 0,0, and this too counts as
    // one change.
    const struct
    {
        int iAxes;
        QString strText;
        double fLon;
        double fLat;
        QString strShown;
    } cases[] = {
        {0, "116.5,40", 116.5 * UNITS, 40 * UNITS, "116.500000,40.000000"},
        {1, "1.9,2", 1.9, 2, "1,2"},
        {1, "1,2,3", 0, 0, "0,0"},
        {1, "7", 0, 0, "0,0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strText.toStdString());
        m_table.ClearData();
        // The start value 5,5 differs from each expected result, so the 0,0 cases prove that the
        // old coordinate was overwritten and not kept.
        m_table.AppendData(0, 5, 5, true);
        m_table.HandleAxesChanged(c.iAxes);
        // Created after the clearing, the append and the axes change, so the edit's notice is the
        // only one it can count.
        QSignalSpy bus(&m_table, &QCoordTable::PostItemDataChanged);
        // Through the delegate's editor, as a double click would.
        auto* pDelegate = qobject_cast<QLineEditDelegate*>(m_table.itemDelegateForColumn(1));
        ASSERT_NE(pDelegate, nullptr);
        // The unique_ptr deletes the editor at the end of each case, before the table goes; a
        // deleted child takes itself off its parent, so it is not deleted twice.
        std::unique_ptr<QWidget> pEditor(pDelegate->createEditor(&m_table, QStyleOptionViewItem(), Cell(0, 1)));
        auto* pEdit = qobject_cast<QLineEdit*>(pEditor.get());
        ASSERT_NE(pEdit, nullptr);
        pDelegate->setEditorData(pEdit, Cell(0, 1));
        // setText does not ask the validator, so texts that could not be typed in full, such as
        // 1,2,3, still reach setModelData.
        pEdit->setText(c.strText);
        pDelegate->setModelData(pEdit, &Model(), Cell(0, 1));
        EXPECT_DOUBLE_EQ(m_table.GetItemData()[0].coord.longitude, c.fLon);
        EXPECT_DOUBLE_EQ(m_table.GetItemData()[0].coord.latitude, c.fLat);
        EXPECT_EQ(Model().data(Cell(0, 1), Qt::DisplayRole).toString(), c.strShown);
        EXPECT_EQ(bus.count(), 1);
    }
}

TEST_F(CoordTableTest, TheCoordinateEditorRefusesSignsAndBlanks)
{
    m_table.AppendData(0, 5, 5, true);
    QLineEditDelegate delegate;
    std::unique_ptr<QWidget> pEditor(delegate.createEditor(&m_table, QStyleOptionViewItem(), Cell(0, 1)));
    auto* pEdit = qobject_cast<QLineEdit*>(pEditor.get());
    ASSERT_NE(pEdit, nullptr);
    // Keys pass through the validator one at a time: the minus sign and the blank are dropped, and
    // 1, the comma and 2 stay.
    positiontest::TypeText(pEdit, "-1, 2");
    EXPECT_EQ(pEdit->text(), "1,2");
    // The validator is given to an editor when it is created, so the change is checked on a second
    // editor.
    delegate.setValidator(QString());
    std::unique_ptr<QWidget> pFree(delegate.createEditor(&m_table, QStyleOptionViewItem(), Cell(0, 1)));
    EXPECT_EQ(qobject_cast<QLineEdit*>(pFree.get())->validator(), nullptr);
}

TEST_F(CoordTableTest, HidingARowThroughItsComboStoresFalseAndNotifiesOnce)
{
    Fill(2);
    auto* pDelegate = qobject_cast<QComboxDelegate*>(m_table.itemDelegateForColumn(2));
    ASSERT_NE(pDelegate, nullptr);
    std::unique_ptr<QWidget> pEditor(pDelegate->createEditor(&m_table, QStyleOptionViewItem(), Cell(1, 2)));
    auto* pCombo = qobject_cast<QComboBox*>(pEditor.get());
    ASSERT_NE(pCombo, nullptr);
    ASSERT_EQ(pCombo->count(), 2);
    EXPECT_EQ(pCombo->itemText(0), QString::fromUtf8("显示"));
    pDelegate->setEditorData(pCombo, Cell(1, 2));
    // Fill makes its items visible, and the entry for a visible row is at index 0.
    EXPECT_EQ(pCombo->currentIndex(), 0);

    QSignalSpy bus(&m_table, &QCoordTable::PostItemDataChanged);
    pCombo->setCurrentIndex(pCombo->findText(QString::fromUtf8("隐藏")));
    pDelegate->setModelData(pCombo, &Model(), Cell(1, 2));
    // Both rows are checked, so an edit that reached the wrong row would show up as well.
    EXPECT_FALSE(m_table.GetItemData()[1].shown);
    EXPECT_TRUE(m_table.GetItemData()[0].shown);
    EXPECT_EQ(bus.count(), 1);
    // The hidden row paints the cross picture at half size, centred.
    EXPECT_EQ(pDelegate->getIcon(Model().data(Cell(1, 2), Qt::UserRole).toInt()), "./res/png/cancel.png");
    // Half of 24 is 12. Across, (101 - 12) / 2 is 44 in whole pixels, and 10 + 44 = 54; down, (30
    // - 12) / 2 is 9, and 20 + 9 = 29.
    EXPECT_EQ(pDelegate->IconRect(QRect(10, 20, 101, 30), QSize(24, 24)), QRect(54, 29, 12, 12));
    // The delegate has the entries 0 and 1, so -1 and 2 fall just outside on either side and give
    // an empty path.
    EXPECT_EQ(pDelegate->getIcon(-1), "");
    EXPECT_EQ(pDelegate->getIcon(2), "");
}

TEST_F(CoordTableTest, ColourComboIndexIsTheColourIndex)
{
    auto* pDelegate = qobject_cast<QComboxDelegate*>(m_table.itemDelegateForColumn(0));
    ASSERT_NE(pDelegate, nullptr);
    // The list is in alphabetical order because the delegate orders its entries by text. A colour
    // added in between would shift the later indexes, and with them the meaning of the colours
    // already stored in items.
    const char* const szColours[] = {"Blue", "Green", "Grey", "Orange", "Red", "Yellow"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pDelegate->getIcon(i), QString("./res/png/Circle_%1.png").arg(szColours[i]));
    EXPECT_DOUBLE_EQ(pDelegate->scale(), 0.5);
    // Replacing an entry keeps one entry per text.
    QComboxDelegate own;
    own.addItemText("b", "x.png");
    own.addItemText("a", "");
    own.addItemText("b", "y.png");
    // "a" was added after "b" and is still index 0, as the order is by text. "b" keeps its later
    // picture at index 1, and index 2 is past the two entries.
    EXPECT_EQ(own.getIcon(0), "");
    EXPECT_EQ(own.getIcon(1), "y.png");
    EXPECT_EQ(own.getIcon(2), "");
}

TEST_F(CoordTableTest, DelegatesPaintTheRowsPictureAtHalfSizeCentred)
{
    // The picture paths begin with ./res/png, so painting depends on the working directory; this
    // has to be in place before the first paint.
    mapviewtest::ViewWorkDir dir;
    ASSERT_TRUE(dir.PicturesLinked());
    m_table.AppendData(4, 1, 1, false);  // red, hidden
    // A cell of 100 x 40 pixels: the 24-pixel circle becomes 12 pixels at
    // (44, 14); the placeholder row paints nothing.
    auto paint = [&](int row, int column) {
        QImage image(100, 40, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels. The white ground is what lets the checks below tell
        // a painted pixel from an untouched one.
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 100, 40);
        m_table.itemDelegateForColumn(column)->paint(&painter, option, Cell(row, column));
        // The painter still exists when the image is returned, so it has to let go of the image
        // first.
        painter.end();
        return image;
    };
    const QImage colour = paint(0, 0);
    EXPECT_TRUE(mapviewtest::NearColour(colour.pixelColor(50, 20), QColor(220, 40, 40)));
    // Column 42 is left of the picture's first column 44, and row 12 is above its first row 14. At
    // full size the circle would start at (38, 8) and cover both pixels.
    EXPECT_EQ(colour.pixelColor(42, 20), QColor(Qt::white));
    EXPECT_EQ(colour.pixelColor(50, 12), QColor(Qt::white));
    const QImage shown = paint(0, 2);
    // Row 1 is a placeholder and stays blank, so a difference proves that the hidden row got a
    // picture.
    EXPECT_NE(shown, paint(1, 2));
    EXPECT_EQ(paint(1, 0).pixelColor(50, 20), QColor(Qt::white));
}

TEST_F(CoordTableTest, MenuCentresOnTheCurrentRowOrDeletesIt)
{
    Fill(5);
    QSignalSpy centre(QEventManage::GetInstance(), &QEventManage::PostCenterPointUpdate);
    // Leaves 200, 300, 400 and 500, so the item appended next lands on row 4.
    m_table.RemoveData(0);
    m_table.AppendData(0, 116.5 * UNITS, 40 * UNITS, true);  // now row 4
    // The menu actions work on the current index, so it has to be set before an action is
    // triggered.
    m_table.setCurrentIndex(Cell(4, 1));
    MenuAction(m_table, "设置中心")->trigger();
    ASSERT_EQ(centre.count(), 1);
    EXPECT_DOUBLE_EQ(centre[0][0].toDouble(), 429465600);
    EXPECT_DOUBLE_EQ(centre[0][1].toDouble(), 147456000);

    // The third of five.
    m_table.setCurrentIndex(Cell(2, 1));
    MenuAction(m_table, "删除")->trigger();
    // Row 2 held 400; the items before and after it keep their order.
    EXPECT_EQ(Longitudes(m_table), (std::vector<double>{200, 300, 500, 116.5 * UNITS}));

    // On a placeholder row neither action does anything.
    m_table.setCurrentIndex(Cell(7, 1));
    MenuAction(m_table, "设置中心")->trigger();
    MenuAction(m_table, "删除")->trigger();
    EXPECT_EQ(centre.count(), 1);
    EXPECT_EQ(Model().rowDataCount(), 4);
}

TEST_F(CoordTableTest, RightClickOpensTheMenuOnItemRowsOnly)
{
    Fill(3);
    // While the menu runs modally, note it and pick "删除".
    bool bMenuShown = false;
    // Runs from a timer inside the menu's own event loop. Without an open popup it does nothing,
    // so bMenuShown stays false. The close() is needed because trigger() called from code does not
    // end the menu.
    auto pickDelete = [&]() {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (pMenu == nullptr)
            return;
        bMenuShown = true;
        MenuAction(m_table, "删除")->trigger();
        pMenu->close();
    };

    // Must be queued before the click: the click does not return until the menu is closed, so
    // nothing placed after it could close the menu.
    QTimer::singleShot(0, &m_table, pickDelete);
    QTest::mouseClick(m_table.viewport(), Qt::RightButton, Qt::NoModifier, CellCentre(1, 1));
    EXPECT_TRUE(bMenuShown);
    // Nothing sets the current row in this test, so the right click itself must have made row 1
    // current for 200 to be the one removed.
    EXPECT_EQ(Longitudes(m_table), (std::vector<double>{100, 300}));

    // A placeholder row: no menu. A left click on an item row: no menu.
    // (A menu that opened wrongly is closed by the queued pick.)
    bMenuShown = false;
    QTimer::singleShot(0, &m_table, pickDelete);
    QTest::mouseClick(m_table.viewport(), Qt::RightButton, Qt::NoModifier, CellCentre(6, 1));
    // With no menu there is no inner event loop, so the queued pick has to be run here, before the
    // next click queues its own.
    QApplication::processEvents();
    QTimer::singleShot(0, &m_table, pickDelete);
    QTest::mouseClick(m_table.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(0, 1));
    QApplication::processEvents();
    EXPECT_FALSE(bMenuShown);
    EXPECT_EQ(Model().rowDataCount(), 2);
}

}  // namespace
