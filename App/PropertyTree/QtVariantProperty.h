#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include "App/PropertyTree/QtProperty.h"

// A property of one kind (QtVariantPropertyManager::addProperty): its value
// as a QVariant of the kind's type and its attributes ("decimals" for a
// floating-point property). Setting goes through the manager, which
// converts the value and tells the browsers.
class QtVariantProperty : public QtProperty
{
public:
    ~QtVariantProperty() override = default;

    // The kind the property was made as (a QVariant type, or
    // QtVariantPropertyManager::groupTypeId()).
    int propertyType() const { return m_iType; }
    // The type of the value (QVariant::Invalid for a group).
    int valueType() const;
    QVariant value() const { return m_vValue; }
    // Converts the value to the property's type; a value that does not
    // convert, and any value of a group, leaves the property unchanged.
    void setValue(const QVariant& value);
    // The attribute, or an invalid QVariant for one the kind does not have.
    QVariant attributeValue(const QString& strAttribute) const;
    // Sets an attribute of the kind ("decimals": 0 .. 13 for a
    // floating-point property); others are ignored.
    void setAttribute(const QString& strAttribute, const QVariant& value);

private:
    friend class QtVariantPropertyManager;
    QtVariantProperty(QtVariantPropertyManager* pManager, int iType);

    int m_iType;
    QVariant m_vValue;
    QMap<QString, QVariant> m_mapAttributes;
};
