#pragma once

#include <QList>
#include <QString>

class QtVariantPropertyManager;

// One row or group of a property tree: a name, an ordered list of
// sub-properties and a value that its manager keeps and prints. Made and
// owned by a QtVariantPropertyManager; a property may be placed under more
// than one parent and shown by several browsers, which follow its changes
// through the manager's signals. Deleting a property (directly, through its
// manager, or by QtTreePropertyBrowser::clear) takes it out of every parent
// and every browser; its sub-properties stay alive.
class QtProperty
{
public:
    virtual ~QtProperty();

    QtVariantPropertyManager* propertyManager() const { return m_pManager; }

    QString propertyName() const { return m_strName; }
    void setPropertyName(const QString& strName);

    // The sub-properties in display order.
    QList<QtProperty*> subProperties() const { return m_lstSubProperties; }
    // Appends the property as the last sub-property. Ignored for null, for
    // this property itself, for a property already listed here and for one
    // of this property's ancestors (a tree has no cycles).
    void addSubProperty(QtProperty* pProperty);
    // Inserts the property after pAfter (first when pAfter is null or not a
    // sub-property); the same cases as addSubProperty are ignored.
    void insertSubProperty(QtProperty* pProperty, QtProperty* pAfter);
    // Takes the property out of this one's list (it is not deleted); ignored
    // when it is not listed.
    void removeSubProperty(QtProperty* pProperty);

    // The value as the tree shows it (empty for a group).
    QString valueText() const;
    // False for a group, which shows its name only.
    bool hasValue() const;

protected:
    explicit QtProperty(QtVariantPropertyManager* pManager);

private:
    friend class QtVariantPropertyManager;
    QtProperty(const QtProperty&) = delete;
    QtProperty& operator=(const QtProperty&) = delete;

    // True when pProperty is this property or one of its ancestors.
    bool IsSelfOrAncestor(const QtProperty* pProperty) const;

    QtVariantPropertyManager* m_pManager;
    QString m_strName;
    QList<QtProperty*> m_lstSubProperties;
    QList<QtProperty*> m_lstParents;
};
