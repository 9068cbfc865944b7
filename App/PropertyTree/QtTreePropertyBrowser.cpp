/*
 * Mirrors properties in a QTreeWidget: each place where a property appears gets its own
 * QtBrowserItem and tree row, so a property under two shown parents has two items. CreateItem and
 * DeleteItem are the recursive pair that keep the rows, the top-level list, the child lists and
 * the lookup hashes in step. Changes arrive as manager signals, connected by FollowManager when a
 * manager's first property is shown; the Handle slots find the affected items through m_mapItems
 * and create, delete or refresh them. Expansion travels the other way, from the widget's rows
 * through m_mapTreeItems to the browser's own signals.
 */
#include "App/PropertyTree/QtTreePropertyBrowser.h"

#include <QBrush>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "App/PropertyTree/QtProperty.h"
#include "App/PropertyTree/QtVariantPropertyManager.h"

namespace {

const int kNameColumn = 0;
const int kValueColumn = 1;

// Appends pProperty and everything below it to out, each property once.
void CollectTree(QtProperty* pProperty, QList<QtProperty*>& out, QSet<QtProperty*>& seen)
{
    // A property shared by two parents is reached twice; without this check clear() would delete
    // it twice.
    if (seen.contains(pProperty))
        return;
    seen.insert(pProperty);
    out.append(pProperty);
    for (QtProperty* pSub : pProperty->subProperties())
        CollectTree(pSub, out, seen);
}

}  // namespace

QtTreePropertyBrowser::QtTreePropertyBrowser(QWidget* pParent) : QWidget(pParent), m_pTree(new QTreeWidget(this))
{
    // Lets the item pointer travel as a signal argument through queued connections.
    qRegisterMetaType<QtBrowserItem*>();
    m_pTree->setColumnCount(2);
    m_pTree->setHeaderLabels(QStringList() << QStringLiteral("Property") << QStringLiteral("Value"));
    m_pTree->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_pTree->setRootIsDecorated(true);
    m_pTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pTree);
    connect(m_pTree, &QTreeWidget::itemCollapsed, this, &QtTreePropertyBrowser::HandleItemCollapsed);
    connect(m_pTree, &QTreeWidget::itemExpanded, this, &QtTreePropertyBrowser::HandleItemExpanded);
}

QtTreePropertyBrowser::~QtTreePropertyBrowser()
{
    // The properties stay with their managers; only the items go.
    m_pTree->disconnect(this);
    for (QObject* pManager : m_setManagers)
        pManager->disconnect(this);
    // Only the browser's items are freed here; the rows belong to m_pTree, a child widget that the
    // QWidget base deletes afterwards.
    for (QtBrowserItem* pItem : m_mapTreeItems)
        delete pItem;
}

QtBrowserItem* QtTreePropertyBrowser::addProperty(QtProperty* pProperty)
{
    return insertProperty(pProperty, m_lstTopLevel.isEmpty() ? nullptr : m_lstTopLevel.last()->property());
}

QtBrowserItem* QtTreePropertyBrowser::insertProperty(QtProperty* pProperty, QtProperty* pAfter)
{
    // Only the top level is checked for duplicates: a property already shown below another one may
    // also be added here and then has two items.
    if (pProperty == nullptr || topLevelItem(pProperty) != nullptr)
        return nullptr;
    QtBrowserItem* pAfterItem = pAfter == nullptr ? nullptr : topLevelItem(pAfter);
    // With top-level properties A and B, pAfter = A gives 0 + 1 = 1, between the two; an unknown
    // pAfter gives 0, the front.
    const int iIndex = pAfterItem == nullptr ? 0 : m_lstTopLevel.indexOf(pAfterItem) + 1;
    return CreateItem(pProperty, nullptr, iIndex);
}

void QtTreePropertyBrowser::removeProperty(QtProperty* pProperty)
{
    // Only the top-level item goes; items of the same property nested under other properties
    // remain.
    QtBrowserItem* pItem = topLevelItem(pProperty);
    if (pItem != nullptr)
        DeleteItem(pItem);
}

void QtTreePropertyBrowser::clear()
{
    QList<QtProperty*> lstProperties;
    QSet<QtProperty*> seen;
    // The properties are gathered while the items still point to them. The whole subtree is needed
    // because deleting a property does not delete its sub-properties; one that is also listed by a
    // parent outside this browser is deleted as well.
    for (QtBrowserItem* pItem : m_lstTopLevel)
        CollectTree(pItem->property(), lstProperties, seen);
    // All rows at once, then the items, then the properties (whose deletion
    // then finds no item left to take down).
    m_pTree->clear();
    for (QtBrowserItem* pItem : m_mapTreeItems)
        delete pItem;
    m_mapTreeItems.clear();
    m_mapItems.clear();
    m_mapColors.clear();
    m_lstTopLevel.clear();
    qDeleteAll(lstProperties);
}

QList<QtProperty*> QtTreePropertyBrowser::properties() const
{
    QList<QtProperty*> lstProperties;
    for (QtBrowserItem* pItem : m_lstTopLevel)
        lstProperties.append(pItem->property());
    return lstProperties;
}

QtBrowserItem* QtTreePropertyBrowser::topLevelItem(QtProperty* pProperty) const
{
    for (QtBrowserItem* pItem : m_lstTopLevel)
        if (pItem->property() == pProperty)
            return pItem;
    return nullptr;
}

void QtTreePropertyBrowser::setExpanded(QtBrowserItem* pItem, bool bExpanded)
{
    if (pItem != nullptr && pItem->m_pTreeItem != nullptr)
        pItem->m_pTreeItem->setExpanded(bExpanded);
}

bool QtTreePropertyBrowser::isExpanded(QtBrowserItem* pItem) const
{
    return pItem != nullptr && pItem->m_pTreeItem != nullptr && pItem->m_pTreeItem->isExpanded();
}

void QtTreePropertyBrowser::setBackgroundColor(QtBrowserItem* pItem, const QColor& color)
{
    if (pItem == nullptr || pItem->m_pTreeItem == nullptr)
        return;
    // A default brush has no style, so the row falls back to the widget's own background.
    const QBrush brush = color.isValid() ? QBrush(color) : QBrush();
    pItem->m_pTreeItem->setBackground(kNameColumn, brush);
    pItem->m_pTreeItem->setBackground(kValueColumn, brush);
    if (color.isValid())
        m_mapColors.insert(pItem, color);
    else
        m_mapColors.remove(pItem);
}

QColor QtTreePropertyBrowser::backgroundColor(QtBrowserItem* pItem) const
{
    // An item without an entry yields a default-constructed QColor, which is invalid.
    return m_mapColors.value(pItem);
}

bool QtTreePropertyBrowser::isHeaderVisible() const
{
    return !m_pTree->isHeaderHidden();
}

void QtTreePropertyBrowser::setHeaderVisible(bool bVisible)
{
    m_pTree->setHeaderHidden(!bVisible);
}

// Registers the item in both hashes and fills its row before the row enters the tree, so that a
// signal caused by inserting or expanding it already finds the item. It then calls itself for the
// sub-properties.
QtBrowserItem* QtTreePropertyBrowser::CreateItem(QtProperty* pProperty, QtBrowserItem* pParent, int iIndex)
{
    QtBrowserItem* pItem = new QtBrowserItem(this, pProperty, pParent);
    QTreeWidgetItem* pTreeItem = new QTreeWidgetItem();
    // Without Qt::ItemIsUserCheckable the check box of a flag is display only; the user cannot
    // toggle it.
    pTreeItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    pItem->m_pTreeItem = pTreeItem;
    m_mapItems.insert(pProperty, pItem);
    m_mapTreeItems.insert(pTreeItem, pItem);
    // Done for each item, as a sub-property may come from a different manager than its parent.
    FollowManager(pProperty->propertyManager());
    UpdateItem(pItem);
    if (pParent == nullptr)
    {
        // The list and the tree use the same index, so entry i of m_lstTopLevel is row i of the
        // widget; m_lstChildren matches the child rows likewise.
        m_lstTopLevel.insert(iIndex, pItem);
        m_pTree->insertTopLevelItem(iIndex, pTreeItem);
    }
    else
    {
        pParent->m_lstChildren.insert(iIndex, pItem);
        pParent->m_pTreeItem->insertChild(iIndex, pTreeItem);
    }
    // Expansion is kept by the view, so it has an effect only once the row is in the tree.
    pTreeItem->setExpanded(true);
    const QList<QtProperty*> lstSubs = pProperty->subProperties();
    for (int i = 0; i < lstSubs.size(); ++i)
        CreateItem(lstSubs[i], pItem, i);
    return pItem;
}

void QtTreePropertyBrowser::DeleteItem(QtBrowserItem* pItem)
{
    // Works on a copy because each recursive call removes its item from m_lstChildren. The
    // children go first: deleting a QTreeWidgetItem also deletes its child rows, which their items
    // would still point to.
    const QList<QtBrowserItem*> lstChildren = pItem->m_lstChildren;
    for (QtBrowserItem* pChild : lstChildren)
        DeleteItem(pChild);
    if (pItem->m_pParent == nullptr)
        m_lstTopLevel.removeOne(pItem);
    else
        pItem->m_pParent->m_lstChildren.removeOne(pItem);
    // Removes this pair only; other items showing the same property keep their entries.
    m_mapItems.remove(pItem->m_pProperty, pItem);
    m_mapTreeItems.remove(pItem->m_pTreeItem);
    m_mapColors.remove(pItem);
    delete pItem->m_pTreeItem;
    delete pItem;
}

void QtTreePropertyBrowser::UpdateItem(QtBrowserItem* pItem)
{
    QtProperty* pProperty = pItem->m_pProperty;
    QTreeWidgetItem* pTreeItem = pItem->m_pTreeItem;
    pTreeItem->setText(kNameColumn, pProperty->propertyName());
    pTreeItem->setText(kValueColumn, pProperty->valueText());
    QtVariantPropertyManager* pManager = pProperty->propertyManager();
    // A flag shows a check box beside its text. propertyType gives 0 for a property its manager
    // does not know, which does not match Bool.
    if (pManager != nullptr && pManager->propertyType(pProperty) == QVariant::Bool)
        pTreeItem->setCheckState(kValueColumn, pManager->value(pProperty).toBool() ? Qt::Checked : Qt::Unchecked);
}

void QtTreePropertyBrowser::FollowManager(QtVariantPropertyManager* pManager)
{
    // A second set of connections would run each slot twice, and one inserted property would then
    // get two rows under the same parent item.
    if (pManager == nullptr || m_setManagers.contains(pManager))
        return;
    m_setManagers.insert(pManager);
    connect(pManager, &QtVariantPropertyManager::propertyInserted, this,
            &QtTreePropertyBrowser::HandlePropertyInserted);
    connect(pManager, &QtVariantPropertyManager::propertyRemoved, this, &QtTreePropertyBrowser::HandlePropertyRemoved);
    connect(pManager, &QtVariantPropertyManager::propertyChanged, this, &QtTreePropertyBrowser::HandlePropertyChanged);
    connect(pManager, &QtVariantPropertyManager::propertyDestroyed, this,
            &QtTreePropertyBrowser::HandlePropertyDestroyed);
    connect(pManager, &QObject::destroyed, this, &QtTreePropertyBrowser::HandleManagerDestroyed);
}

// The position is read from the parent's list, so the property must already be in it when the
// signal arrives; the third argument is not needed. A parent shown in two places gets a new child
// item in both.
void QtTreePropertyBrowser::HandlePropertyInserted(QtProperty* pProperty, QtProperty* pParent, QtProperty*)
{
    const int iIndex = pParent->subProperties().indexOf(pProperty);
    for (QtBrowserItem* pParentItem : m_mapItems.values(pParent))
        CreateItem(pProperty, pParentItem, iIndex);
}

void QtTreePropertyBrowser::HandlePropertyRemoved(QtProperty* pProperty, QtProperty* pParent)
{
    for (QtBrowserItem* pParentItem : m_mapItems.values(pParent))
    {
        // A copy again, since DeleteItem edits the list being walked.
        const QList<QtBrowserItem*> lstChildren = pParentItem->m_lstChildren;
        for (QtBrowserItem* pChild : lstChildren)
            if (pChild->m_pProperty == pProperty)
                DeleteItem(pChild);
    }
}

void QtTreePropertyBrowser::HandlePropertyChanged(QtProperty* pProperty)
{
    for (QtBrowserItem* pItem : m_mapItems.values(pProperty))
        UpdateItem(pItem);
}

// Runs while the property is being destroyed: DeleteItem uses its address only as a hash key. The
// items below it go too, although the sub-properties themselves live on.
void QtTreePropertyBrowser::HandlePropertyDestroyed(QtProperty* pProperty)
{
    // An item of the property may sit below another of its items only if
    // the tree had a cycle, which addSubProperty refuses; still, take each
    // one only while it is there.
    while (m_mapItems.contains(pProperty))
        DeleteItem(m_mapItems.value(pProperty));
}

// The manager is already reduced to its QObject part here, so the pointer serves only as a key.
// Dropping it lets a later manager at the same address be followed afresh.
void QtTreePropertyBrowser::HandleManagerDestroyed(QObject* pManager)
{
    m_setManagers.remove(pManager);
}

void QtTreePropertyBrowser::HandleItemCollapsed(QTreeWidgetItem* pTreeItem)
{
    QtBrowserItem* pItem = m_mapTreeItems.value(pTreeItem);
    if (pItem != nullptr)
        emit collapsed(pItem);
}

void QtTreePropertyBrowser::HandleItemExpanded(QTreeWidgetItem* pTreeItem)
{
    QtBrowserItem* pItem = m_mapTreeItems.value(pTreeItem);
    if (pItem != nullptr)
        emit expanded(pItem);
}
