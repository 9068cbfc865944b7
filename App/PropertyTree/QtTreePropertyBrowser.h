#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

#include "App/PropertyTree/QtBrowserItem.h"

class QTreeWidget;
class QTreeWidgetItem;
class QtProperty;
class QtVariantPropertyManager;

// A read-only tree of properties in two columns (name, value) over a
// QTreeWidget. Top-level properties are added with addProperty; their
// sub-properties, and everything placed below them later, appear beneath
// them and follow every change their manager announces. Items are expanded
// when added. collapsed and expanded are emitted for every change of an
// item's expansion, whether the user made it or setExpanded did; an item
// expanded again inside a collapsed slot stays expanded. GUI thread only.
class QtTreePropertyBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit QtTreePropertyBrowser(QWidget* pParent = nullptr);
    ~QtTreePropertyBrowser() override;

    // Adds the property as the last top-level property; returns its item,
    // or null when the property is null or already top-level here.
    QtBrowserItem* addProperty(QtProperty* pProperty);
    // As addProperty, after the top-level property pAfter (first when it
    // is null or not top-level).
    QtBrowserItem* insertProperty(QtProperty* pProperty, QtProperty* pAfter);
    // Takes a top-level property out of the browser without deleting it.
    void removeProperty(QtProperty* pProperty);
    // Takes every top-level property out of the browser and deletes it
    // together with everything below it: every group, row and item of the
    // tree is gone afterwards.
    void clear();

    // The top-level properties and their items, in order.
    QList<QtProperty*> properties() const;
    QList<QtBrowserItem*> topLevelItems() const { return m_lstTopLevel; }
    // The top-level item of the property, or null.
    QtBrowserItem* topLevelItem(QtProperty* pProperty) const;
    // Every item showing the property (top-level or nested).
    QList<QtBrowserItem*> items(QtProperty* pProperty) const { return m_mapItems.values(pProperty); }

    // Expansion of one item; null is ignored (false).
    void setExpanded(QtBrowserItem* pItem, bool bExpanded);
    bool isExpanded(QtBrowserItem* pItem) const;
    // Background of both columns of one item; an invalid colour restores
    // the default. backgroundColor is the colour set, or an invalid one.
    void setBackgroundColor(QtBrowserItem* pItem, const QColor& color);
    QColor backgroundColor(QtBrowserItem* pItem) const;

    bool isHeaderVisible() const;
    void setHeaderVisible(bool bVisible);

    // The tree widget and the row of an item (null for null), for the
    // browser's owner and its tests.
    QTreeWidget* treeWidget() const { return m_pTree; }
    QTreeWidgetItem* treeItem(QtBrowserItem* pItem) const { return pItem == nullptr ? nullptr : pItem->m_pTreeItem; }
    QtBrowserItem* browserItem(QTreeWidgetItem* pTreeItem) const { return m_mapTreeItems.value(pTreeItem); }

signals:
    void collapsed(QtBrowserItem* pItem);
    void expanded(QtBrowserItem* pItem);

private slots:
    void HandlePropertyInserted(QtProperty* pProperty, QtProperty* pParent, QtProperty* pAfter);
    void HandlePropertyRemoved(QtProperty* pProperty, QtProperty* pParent);
    void HandlePropertyChanged(QtProperty* pProperty);
    void HandlePropertyDestroyed(QtProperty* pProperty);
    void HandleManagerDestroyed(QObject* pManager);
    void HandleItemCollapsed(QTreeWidgetItem* pTreeItem);
    void HandleItemExpanded(QTreeWidgetItem* pTreeItem);

private:
    // Makes the item of pProperty at position iIndex below pParent (the tree
    // itself for null), then the items of its sub-properties.
    QtBrowserItem* CreateItem(QtProperty* pProperty, QtBrowserItem* pParent, int iIndex);
    // Deletes the item, everything below it and its tree row.
    void DeleteItem(QtBrowserItem* pItem);
    void UpdateItem(QtBrowserItem* pItem);
    void FollowManager(QtVariantPropertyManager* pManager);

    QTreeWidget* m_pTree;
    QList<QtBrowserItem*> m_lstTopLevel;
    QMultiHash<QtProperty*, QtBrowserItem*> m_mapItems;
    QHash<QTreeWidgetItem*, QtBrowserItem*> m_mapTreeItems;
    QHash<QtBrowserItem*, QColor> m_mapColors;
    // The managers whose signals the browser follows.
    QSet<QObject*> m_setManagers;
};
