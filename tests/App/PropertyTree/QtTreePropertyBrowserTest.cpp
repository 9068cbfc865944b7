// The tree browser over a QTreeWidget: rows that follow their properties,
// clear() that deletes the whole tree, the collapsed/expanded signals for
// the user's clicks and for setExpanded, and the per-item look.
#include <gtest/gtest.h>

#include <memory>

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "App/PropertyTree/QtTreePropertyBrowser.h"
#include "App/PropertyTree/QtVariantPropertyManager.h"

namespace {

// A test gets its own manager and browser. The manager is declared first, so it is destroyed last:
// the browser goes while the properties behind its rows still exist.
// AManagerDeletedFirstTakesItsRowsAlong covers the opposite order with a second manager.
class QtTreePropertyBrowserTest : public ::testing::Test
{
protected:
    // The group belongs to m_manager and is in no tree yet. A test must hand it to the browser or
    // to another group before it gets a row.
    QtProperty* Group(const char* szName)
    {
        return m_manager.addProperty(QtVariantPropertyManager::groupTypeId(), QString::fromUtf8(szName));
    }
    // The value is set before the row joins a group, so a row added to a shown group arrives with
    // its text. The variant type is returned so that a test can change the value later.
    QtVariantProperty* Text(const char* szName, const QString& strValue)
    {
        QtVariantProperty* pRow = m_manager.addProperty(QVariant::String, QString::fromUtf8(szName));
        pRow->setValue(strValue);
        return pRow;
    }
    // Name and value columns of a tree row, "name=value".
    static std::string Row(const QTreeWidgetItem* pItem)
    {
        // A group has an empty value column, so its text ends in the equals sign, as in "Base
        // Info=".
        return (pItem->text(0) + "=" + pItem->text(1)).toStdString();
    }
    // Shows the browser and gives the tree the keyboard focus.
    void Show()
    {
        // Item rectangles and key events need a window that is on screen, so tests that click or
        // press keys call this first. A failed ASSERT_TRUE leaves this function but not the test
        // that called it.
        m_browser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_browser));
        m_browser.treeWidget()->setFocus();
    }
    // A click on the expand/collapse sign left of the item's row.
    void ClickBranch(QtBrowserItem* pItem)
    {
        QTreeWidget* pTree = m_browser.treeWidget();
        // The item's rectangle starts right of its indentation, and the branch sign is drawn in
        // the step before it. Half an indentation to the left hits the middle of that step: with a
        // left edge of 20 and an indentation of 20 the click lands at x = 10. It goes to the
        // viewport because the item rectangle is in viewport coordinates.
        const QRect rect = pTree->visualItemRect(m_browser.treeItem(pItem));
        QTest::mouseClick(pTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() - pTree->indentation() / 2, rect.center().y()));
    }

    QtVariantPropertyManager m_manager;
    QtTreePropertyBrowser m_browser;
};

TEST_F(QtTreePropertyBrowserTest, RowsFollowTheirPropertiesAfterTheGroupWasAdded)
{
    // The group goes into the browser while it is still empty. Each later addSubProperty or
    // insertSubProperty therefore has to reach the shown tree by notification, not by the walk
    // that addProperty makes over existing rows.
    QtProperty* pGroup = Group("Base Info");
    QtBrowserItem* pItem = m_browser.addProperty(pGroup);
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(m_browser.addProperty(pGroup), nullptr);  // already top-level
    // Rows written after the group is shown, as the panels do.
    QtVariantProperty* pKey = Text("Key", QStringLiteral("1-2-3"));
    pGroup->addSubProperty(pKey);
    QtVariantProperty* pAngle = m_manager.addProperty(QVariant::Double, QStringLiteral("Link Angle"));
    pAngle->setValue(90.04);
    pAngle->setAttribute(QStringLiteral("decimals"), 1);
    pGroup->addSubProperty(pAngle);
    QtVariantProperty* pOnRoad = m_manager.addProperty(QVariant::Bool, QStringLiteral("On Road"));
    pOnRoad->setValue(true);
    // The second argument is the row to insert after. The list was Key, Link Angle and becomes
    // Key, On Road, Link Angle, which is the order the tree and the browser items must both show.
    pGroup->insertSubProperty(pOnRoad, pKey);

    // This pointer is used until the last row is removed, so the group's tree item has to stay the
    // same object while its children come and go.
    QTreeWidgetItem* pTop = m_browser.treeWidget()->topLevelItem(0);
    ASSERT_EQ(pTop->childCount(), 3);
    EXPECT_EQ(Row(pTop), "Base Info=");
    EXPECT_EQ(Row(pTop->child(0)), "Key=1-2-3");
    EXPECT_EQ(Row(pTop->child(1)), "On Road=True");
    // A bool row has a check mark in the value column besides its text, and both follow the value.
    EXPECT_EQ(pTop->child(1)->checkState(1), Qt::Checked);
    // The value 90.04 is rounded for display only. With one decimal it reads 90.0, and once the
    // attribute is 2 the same stored value reads 90.04.
    EXPECT_EQ(Row(pTop->child(2)), "Link Angle=90.0");
    ASSERT_EQ(pItem->children().size(), 3);
    EXPECT_EQ(pItem->children()[1]->property(), pOnRoad);
    EXPECT_EQ(pItem->children()[1]->parent(), pItem);

    // Changes reach the row; a removed or deleted property leaves the tree.
    pKey->setValue(QStringLiteral("4-5-6"));
    pAngle->setAttribute(QStringLiteral("decimals"), 2);
    pOnRoad->setPropertyName(QStringLiteral("Valid"));
    EXPECT_EQ(Row(pTop->child(0)), "Key=4-5-6");
    EXPECT_EQ(Row(pTop->child(1)), "Valid=True");
    EXPECT_EQ(Row(pTop->child(2)), "Link Angle=90.04");
    // The two ways out of the tree differ: removeSubProperty takes pKey out of the group and
    // leaves it alive in the manager, while delete ends pAngle itself, and its destruction has to
    // remove the row. pAngle must not be used after this.
    pGroup->removeSubProperty(pKey);
    delete pAngle;
    ASSERT_EQ(pTop->childCount(), 1);
    EXPECT_EQ(Row(pTop->child(0)), "Valid=True");
    EXPECT_EQ(pItem->children().size(), 1);

    // A group shown in two places gets a row in each; a nested group added
    // with its rows brings them along.
    QtProperty* pLane = Group("Lane 1");
    // The lane gets its row before it is in any tree, so showing the lane later must also create
    // items for what is already below it.
    pLane->addSubProperty(Text("Lane Key", QStringLiteral("0")));
    QtProperty* pOther = Group("Lane");
    m_browser.addProperty(pOther);
    pGroup->addSubProperty(pLane);
    pOther->addSubProperty(pLane);
    // One property can have several browser items, one per place. Code that looks for the row of a
    // property must expect a list.
    EXPECT_EQ(m_browser.items(pLane).size(), 2);
    // pOther was added second, so it is top-level item 1. Its child 0 is the lane, and child 0 of
    // that is the lane's own row.
    EXPECT_EQ(Row(m_browser.treeWidget()->topLevelItem(1)->child(0)->child(0)), "Lane Key=0");
    // Removing the second group drops the lane's item below it, while the item below pGroup stays.
    // The lane property itself is untouched.
    m_browser.removeProperty(pOther);
    EXPECT_EQ(m_browser.items(pLane).size(), 1);
    EXPECT_EQ(m_browser.properties(), (QList<QtProperty*>{pGroup}));
    EXPECT_TRUE(m_manager.properties().contains(pOther));  // removed, not deleted
}

// The same tree is built and cleared 200 times with the property count checked in each round. A
// single property left behind by clear() fails the round it happens in, and the message gives its
// number.
TEST_F(QtTreePropertyBrowserTest, ClearDeletesEveryGroupRowAndItemOfRepeatedRebuilds)
{
    // A property the browser never showed stays.
    QtProperty* pKept = Text("Kept", QStringLiteral("x"));
    // The baseline is 1, the kept property. It proves that clear() deletes what the browser shows
    // and not everything its manager owns.
    const int iBaseline = m_manager.properties().size();
    for (int iRebuild = 0; iRebuild < 200; ++iRebuild)
    {
        // 10 groups of 4 sub-groups of 12 rows, and their 10 + 40 groups: 530 properties.
        for (int g = 0; g < 10; ++g)
        {
            QtProperty* pGroup = Group("Group");
            // The group is shown before it is filled, so sub-groups are added to a live tree. This
            // is the same order of calls as in the first test.
            m_browser.addProperty(pGroup);
            for (int s = 0; s < 4; ++s)
            {
                QtProperty* pSub = Group("Lane");
                pGroup->addSubProperty(pSub);
                // One row of twelve has a name and the others have an empty one. Rows are told
                // apart by their property and not by name, so eleven unnamed rows still count as
                // eleven.
                for (int r = 0; r < 12; ++r)
                    pSub->addSubProperty(Text(r == 0 ? "Curve" : "", QString::number(r)));
            }
        }
        // The sum is 10 groups, 40 sub-groups and 10 * 4 * 12 = 480 rows.
        ASSERT_EQ(m_manager.properties().size(), iBaseline + 530);
        ASSERT_EQ(m_browser.treeWidget()->topLevelItemCount(), 10);
        // After this call the pGroup and pSub pointers of the round are dangling. A caller must
        // drop or rebuild them, as the next round does.
        m_browser.clear();
        ASSERT_EQ(m_manager.properties().size(), iBaseline) << "rebuild " << iRebuild;
    }
    EXPECT_EQ(m_browser.treeWidget()->topLevelItemCount(), 0);
    EXPECT_TRUE(m_browser.topLevelItems().isEmpty());
    EXPECT_TRUE(m_manager.properties().contains(pKept));
    // The browser still works after all that.
    QtProperty* pGroup = Group("ADAS");
    pGroup->addSubProperty(Text("Adas Atrribute", QStringLiteral("False")));
    ASSERT_NE(m_browser.addProperty(pGroup), nullptr);
    EXPECT_EQ(m_browser.treeWidget()->topLevelItem(0)->childCount(), 1);
}

TEST_F(QtTreePropertyBrowserTest, CollapsedAndExpandedFireForUserClicksAndSetExpanded)
{
    // The group gets a row first, because an item without children has no branch sign to click and
    // nothing to fold.
    QtProperty* pGroup = Group("Start Node");
    pGroup->addSubProperty(Text("Key", QStringLiteral("1-2-0")));
    // The spies exist before the item is added, so anything fired by adding or showing it is
    // recorded too. That is why they are emptied again before the steps begin.
    QSignalSpy expanded(&m_browser, &QtTreePropertyBrowser::expanded);
    QSignalSpy collapsed(&m_browser, &QtTreePropertyBrowser::collapsed);
    QtBrowserItem* pItem = m_browser.addProperty(pGroup);
    EXPECT_TRUE(m_browser.isExpanded(pItem));  // open when added
    Show();
    expanded.clear();

    // The steps depend on their order: each starts in the state the one before left. They
    // alternate between closing and opening, so each of them is a real change of state.
    struct Step
    {
        const char* szWhat;
        std::function<void()> act;
        bool bExpandedAfter;
    };
    const std::vector<Step> steps = {
        {"setExpanded false", [&] { m_browser.setExpanded(pItem, false); }, false},
        {"setExpanded true", [&] { m_browser.setExpanded(pItem, true); }, true},
        {"click on the branch sign", [&] { ClickBranch(pItem); }, false},
        {"second click", [&] { ClickBranch(pItem); }, true},
        {"key left", [&] {
             // The arrow keys act on the tree's current item. It is set once here, and the "key
             // right" step that follows relies on it still being current.
             m_browser.treeWidget()->setCurrentItem(m_browser.treeItem(pItem));
             QTest::keyClick(m_browser.treeWidget(), Qt::Key_Left);
         }, false},
        {"key right", [&] { QTest::keyClick(m_browser.treeWidget(), Qt::Key_Right); }, true},
    };
    for (const Step& step : steps)
    {
        // With both spies emptied, a count of 1 belongs to this step alone. A change reported
        // twice, once for the call and once by the tree widget, would show up as 2.
        expanded.clear();
        collapsed.clear();
        step.act();
        QSignalSpy& fired = step.bExpandedAfter ? expanded : collapsed;
        // The signal for the other direction must stay silent, which catches an item that flips
        // back and forth on its way to the right state.
        QSignalSpy& quiet = step.bExpandedAfter ? collapsed : expanded;
        ASSERT_EQ(fired.count(), 1) << step.szWhat;
        EXPECT_EQ(fired.at(0).at(0).value<QtBrowserItem*>(), pItem) << step.szWhat;
        EXPECT_EQ(quiet.count(), 0) << step.szWhat;
        EXPECT_EQ(m_browser.isExpanded(pItem), step.bExpandedAfter) << step.szWhat;
    }
    // Already in that state: nothing fires.
    expanded.clear();
    // The item is already open after the last step, so this call changes nothing. A null item is
    // accepted and ignored in the same way.
    m_browser.setExpanded(pItem, true);
    m_browser.setExpanded(nullptr, false);
    EXPECT_EQ(expanded.count(), 0);
}

// A slot of the collapsed signal opens the item again while the collapse is still being handled.
// The expansion made inside the slot has to win, both for a call of setExpanded and for a click.
// The route panel's groups behave this way.
TEST_F(QtTreePropertyBrowserTest, AnItemExpandedAgainInsideACollapsedSlotStaysExpanded)
{
    QtProperty* pGroup = Group("End Node");
    pGroup->addSubProperty(Text("Key", QStringLiteral("1-3-0")));
    QtBrowserItem* pItem = m_browser.addProperty(pGroup);
    Show();
    int iCollapsed = 0;
    int iExpanded = 0;
    // The lambda is connected without a receiver, so it runs directly inside the emission. When
    // setExpanded(pItem, false) returns, the item has already been opened again.
    QObject::connect(&m_browser, &QtTreePropertyBrowser::collapsed, [&](QtBrowserItem* pCollapsed) {
        ++iCollapsed;
        m_browser.setExpanded(pCollapsed, true);
    });
    QObject::connect(&m_browser, &QtTreePropertyBrowser::expanded, [&](QtBrowserItem*) { ++iExpanded; });

    m_browser.setExpanded(pItem, false);
    EXPECT_TRUE(m_browser.isExpanded(pItem));
    ClickBranch(pItem);
    // Events the click left in the queue are handled here, so a late collapse would be seen by the
    // checks below.
    QTest::qWait(0);
    EXPECT_TRUE(m_browser.isExpanded(pItem));
    // The widget's own state is asked through its model as well, because it could differ from what
    // the browser reports.
    EXPECT_TRUE(m_browser.treeWidget()->isExpanded(m_browser.treeWidget()->model()->index(0, 0)));
    // One collapse comes from the call and one from the click, and each is answered by one
    // expansion. The expansion at adding time came before the connections and is not counted.
    EXPECT_EQ(iCollapsed, 2);
    EXPECT_EQ(iExpanded, 2);
    // The row below is still shown.
    EXPECT_FALSE(m_browser.treeItem(pItem)->child(0)->isHidden());
    EXPECT_TRUE(m_browser.treeWidget()->visualItemRect(m_browser.treeItem(pItem)->child(0)).isValid());
}

TEST_F(QtTreePropertyBrowserTest, AManagerDeletedFirstTakesItsRowsAlong)
{
    // The second manager is on the heap so that it can be destroyed in mid-test, while the browser
    // and m_manager live on.
    auto pOther = std::make_unique<QtVariantPropertyManager>();
    QtProperty* pGroup = Group("Mapping");
    m_browser.addProperty(pGroup);
    QtProperty* pForeign = pOther->addProperty(QtVariantPropertyManager::groupTypeId(), QStringLiteral("Up"));
    pForeign->addSubProperty(pOther->addProperty(QVariant::Int, QStringLiteral("Id")));
    // The foreign rows sit in two places: nested below a group of m_manager and, with the next
    // row, at top level. Both kinds of place have to be emptied when their manager goes.
    pGroup->addSubProperty(pForeign);
    m_browser.addProperty(pOther->addProperty(QVariant::String, QStringLiteral("Down")));
    ASSERT_EQ(m_browser.treeWidget()->topLevelItemCount(), 2);
    ASSERT_EQ(m_browser.treeWidget()->topLevelItem(0)->child(0)->childCount(), 1);
    // This deletes the three properties the second manager made, so pForeign is dangling from here
    // on. The browser must not keep an item for any of them.
    pOther.reset();
    EXPECT_EQ(m_browser.treeWidget()->topLevelItemCount(), 1);
    EXPECT_EQ(m_browser.treeWidget()->topLevelItem(0)->childCount(), 0);
    // The link is cut in the property list too, not just in the tree. Otherwise clear() below
    // would walk into deleted properties.
    EXPECT_TRUE(pGroup->subProperties().isEmpty());
    m_browser.clear();
    EXPECT_TRUE(m_manager.properties().isEmpty());
}

TEST_F(QtTreePropertyBrowserTest, BackgroundHeaderAndWidth)
{
    QtBrowserItem* pStart = m_browser.addProperty(Group("Start Node"));
    QtBrowserItem* pEnd = m_browser.addProperty(Group("End Node"));
    const QColor highlight(112, 177, 242, 255);
    // One call colours both columns of the row, so both brushes are checked. The other item has no
    // colour of its own, and its background is an invalid QColor.
    m_browser.setBackgroundColor(pStart, highlight);
    EXPECT_EQ(m_browser.backgroundColor(pStart), highlight);
    EXPECT_EQ(m_browser.treeItem(pStart)->background(0).color(), highlight);
    EXPECT_EQ(m_browser.treeItem(pStart)->background(1).color(), highlight);
    EXPECT_FALSE(m_browser.backgroundColor(pEnd).isValid());
    m_browser.setBackgroundColor(pStart, QColor(245, 245, 245, 255));
    EXPECT_EQ(m_browser.treeItem(pStart)->background(0).color(), QColor(245, 245, 245));
    // An invalid colour takes the background away altogether. The brush style is checked because a
    // brush without a style paints nothing, whatever its colour says.
    m_browser.setBackgroundColor(pStart, QColor());
    EXPECT_EQ(m_browser.treeItem(pStart)->background(0).style(), Qt::NoBrush);

    EXPECT_TRUE(m_browser.isHeaderVisible());
    m_browser.setHeaderVisible(false);
    EXPECT_FALSE(m_browser.isHeaderVisible());
    EXPECT_TRUE(m_browser.treeWidget()->isHeaderHidden());
    // The width is set before the window is shown and measured afterwards, because the layout
    // sizes the tree when the window is shown. The equal widths mean that the tree has no margin
    // beside it.
    m_browser.setFixedWidth(420);
    Show();
    EXPECT_EQ(m_browser.width(), 420);
    EXPECT_EQ(m_browser.treeWidget()->width(), 420);
}

}  // namespace
