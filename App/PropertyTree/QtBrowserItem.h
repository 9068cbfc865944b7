#pragma once

#include <QList>
#include <QMetaType>

class QtProperty;
class QtTreePropertyBrowser;
class QTreeWidgetItem;

// One place where a browser shows a property: a top-level item for each
// property added to the browser, and a child item for every sub-property
// below an item. Made and deleted by its browser (when the property leaves
// the tree, is deleted, or the browser is cleared).
class QtBrowserItem
{
public:
    QtProperty* property() const { return m_pProperty; }
    // The item above, null for a top-level item.
    QtBrowserItem* parent() const { return m_pParent; }
    // The items of the sub-properties, in their order.
    QList<QtBrowserItem*> children() const { return m_lstChildren; }
    QtTreePropertyBrowser* browser() const { return m_pBrowser; }

private:
    friend class QtTreePropertyBrowser;
    QtBrowserItem(QtTreePropertyBrowser* pBrowser, QtProperty* pProperty, QtBrowserItem* pParent)
        : m_pBrowser(pBrowser), m_pProperty(pProperty), m_pParent(pParent)
    {
    }
    ~QtBrowserItem() = default;
    QtBrowserItem(const QtBrowserItem&) = delete;
    QtBrowserItem& operator=(const QtBrowserItem&) = delete;

    QtTreePropertyBrowser* m_pBrowser;
    QtProperty* m_pProperty;
    QtBrowserItem* m_pParent;
    QList<QtBrowserItem*> m_lstChildren;
    QTreeWidgetItem* m_pTreeItem = nullptr;
};

// Carried in QVariants (signal spies, queued connections).
Q_DECLARE_METATYPE(QtBrowserItem*)
