#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include "App/PropertyTree/QtVariantProperty.h"

// Makes and owns the properties of a tree, by kind: groups
// (groupTypeId()), text (QVariant::String), integers (QVariant::Int),
// floating-point numbers (QVariant::Double, with the attribute "decimals",
// 2 unless set) and flags (QVariant::Bool). Every change of a property's
// name, value, attributes or sub-properties is announced by a signal, which
// the browsers showing it follow. GUI thread only.
class QtVariantPropertyManager : public QObject
{
    Q_OBJECT

public:
    explicit QtVariantPropertyManager(QObject* pParent = nullptr);
    // Deletes every property it still owns.
    ~QtVariantPropertyManager() override;

    // The kind id of a group: no QVariant type has it.
    static int groupTypeId();
    // True for the five kinds above.
    static bool isPropertyTypeSupported(int iPropertyType);

    // A new property of the kind with the given name, owned by the manager;
    // null for a kind it does not make. Value: empty text, 0, 0.0 or false.
    QtVariantProperty* addProperty(int iPropertyType, const QString& strName = QString());
    // The property as a variant property when this manager made it, else null.
    QtVariantProperty* variantProperty(const QtProperty* pProperty) const;
    // Every property the manager owns and has not deleted yet.
    QSet<QtProperty*> properties() const { return m_setProperties; }
    // Deletes every property it owns.
    void clear();

    // Value, kind and attributes of a property of this manager (invalid /
    // 0 for any other).
    QVariant value(const QtProperty* pProperty) const;
    int propertyType(const QtProperty* pProperty) const;
    QVariant attributeValue(const QtProperty* pProperty, const QString& strAttribute) const;
    // The value as shown: the text; the integer in decimal; the number with
    // "decimals" digits after the point ('.', no grouping); "True" or
    // "False"; empty for a group.
    QString valueText(const QtProperty* pProperty) const;

    // As QtVariantProperty::setValue / setAttribute.
    void setValue(QtProperty* pProperty, const QVariant& value);
    void setAttribute(QtProperty* pProperty, const QString& strAttribute, const QVariant& value);

signals:
    // pProperty was placed under pParent after pAfter (null: first).
    void propertyInserted(QtProperty* pProperty, QtProperty* pParent, QtProperty* pAfter);
    // pProperty was taken out of pParent.
    void propertyRemoved(QtProperty* pProperty, QtProperty* pParent);
    // Name, value or an attribute of pProperty changed.
    void propertyChanged(QtProperty* pProperty);
    // pProperty is being deleted: only its address may be used.
    void propertyDestroyed(QtProperty* pProperty);
    void valueChanged(QtProperty* pProperty, const QVariant& value);
    void attributeChanged(QtProperty* pProperty, const QString& strAttribute, const QVariant& value);

private:
    friend class QtProperty;
    // Called by the property's own code.
    void PropertyInserted(QtProperty* pProperty, QtProperty* pParent, QtProperty* pAfter);
    void PropertyRemoved(QtProperty* pProperty, QtProperty* pParent);
    void PropertyChanged(QtProperty* pProperty);
    void PropertyDestroyed(QtProperty* pProperty);

    QSet<QtProperty*> m_setProperties;
};
