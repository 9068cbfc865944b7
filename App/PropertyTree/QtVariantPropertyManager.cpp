/*
 * Makes properties by kind and records them in m_setProperties, which decides whether a property
 * belongs to this manager. Reads and writes first pass through variantProperty, so a foreign or
 * null property yields a default or is ignored. A setter converts or clamps the new value, stores
 * it and then emits a specific signal followed by propertyChanged, the one the tree browser
 * listens to. A property's end is reported through PropertyDestroyed, which takes it out of the
 * set.
 */
#include "App/PropertyTree/QtVariantPropertyManager.h"

#include <QMetaType>

namespace {

// The kind of a group: a type of its own, so that no value type has its id.
struct PropertyTreeGroup
{
};

const char* const kDecimals = "decimals";
const int kDefaultDecimals = 2;
const int kMaxDecimals = 13;

}  // namespace

// The macro specialises a Qt template and therefore has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(PropertyTreeGroup)

QtVariantPropertyManager::QtVariantPropertyManager(QObject* pParent) : QObject(pParent) {}

// Clearing here, while the set and this class's signals still exist, lets the browsers take down
// their rows for each deleted property.
QtVariantPropertyManager::~QtVariantPropertyManager()
{
    clear();
}

int QtVariantPropertyManager::groupTypeId()
{
    // The id is assigned at run time: compare it within one run, but do not store it.
    return qMetaTypeId<PropertyTreeGroup>();
}

bool QtVariantPropertyManager::isPropertyTypeSupported(int iPropertyType)
{
    return iPropertyType == groupTypeId() || iPropertyType == QVariant::String || iPropertyType == QVariant::Int ||
           iPropertyType == QVariant::Double || iPropertyType == QVariant::Bool;
}

QtVariantProperty* QtVariantPropertyManager::addProperty(int iPropertyType, const QString& strName)
{
    if (!isPropertyTypeSupported(iPropertyType))
        return nullptr;
    QtVariantProperty* pProperty = new QtVariantProperty(this, iPropertyType);
    // Written directly rather than through setPropertyName, as the property is not yet in the set.
    pProperty->m_strName = strName;
    if (iPropertyType != groupTypeId())
    {
        QVariant initial;
        initial.convert(iPropertyType);
        pProperty->m_vValue = initial;
    }
    if (iPropertyType == QVariant::Double)
        pProperty->m_mapAttributes.insert(kDecimals, kDefaultDecimals);
    m_setProperties.insert(pProperty);
    return pProperty;
}

QtVariantProperty* QtVariantPropertyManager::variantProperty(const QtProperty* pProperty) const
{
    // Every property this manager makes is a variant property.
    QtProperty* pKey = const_cast<QtProperty*>(pProperty);
    // The lookup compares addresses only, so a foreign pointer is neither cast nor dereferenced.
    return m_setProperties.contains(pKey) ? static_cast<QtVariantProperty*>(pKey) : nullptr;
}

void QtVariantPropertyManager::clear()
{
    // Deleting one property deletes no other; each takes itself out of the set.
    const QList<QtProperty*> lstProperties = m_setProperties.values();
    for (QtProperty* pProperty : lstProperties)
        delete pProperty;
}

QVariant QtVariantPropertyManager::value(const QtProperty* pProperty) const
{
    const QtVariantProperty* pVariant = variantProperty(pProperty);
    return pVariant == nullptr ? QVariant() : pVariant->value();
}

int QtVariantPropertyManager::propertyType(const QtProperty* pProperty) const
{
    const QtVariantProperty* pVariant = variantProperty(pProperty);
    // 0 equals QVariant::Invalid and so matches no supported kind.
    return pVariant == nullptr ? 0 : pVariant->propertyType();
}

QVariant QtVariantPropertyManager::attributeValue(const QtProperty* pProperty, const QString& strAttribute) const
{
    const QtVariantProperty* pVariant = variantProperty(pProperty);
    return pVariant == nullptr ? QVariant() : pVariant->attributeValue(strAttribute);
}

QString QtVariantPropertyManager::valueText(const QtProperty* pProperty) const
{
    const QtVariantProperty* pVariant = variantProperty(pProperty);
    if (pVariant == nullptr)
        return QString();
    const QVariant& value = pVariant->m_vValue;
    // A group's id is not a compile-time constant and cannot be a case label; groups end in the
    // default branch.
    switch (pVariant->propertyType())
    {
    case QVariant::String:
        return value.toString();
    case QVariant::Int:
        return QString::number(value.toInt());
    case QVariant::Double:
        // With 2 decimals 3.14159 reads "3.14", with 0 decimals "3".
        return QString::number(value.toDouble(), 'f', pVariant->attributeValue(kDecimals).toInt());
    case QVariant::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QString();
    }
}

void QtVariantPropertyManager::setValue(QtProperty* pProperty, const QVariant& value)
{
    QtVariantProperty* pVariant = variantProperty(pProperty);
    if (pVariant == nullptr || pVariant->propertyType() == groupTypeId())
        return;
    QVariant converted = value;
    // Conversion comes before the comparison: the text "5" set on an integer property holding 5
    // becomes 5 and emits nothing. It works on a copy, so a failed conversion leaves the stored
    // value alone.
    if (!converted.convert(pVariant->propertyType()) || converted == pVariant->m_vValue)
        return;
    // Stored before the signals go out, so that slots reading the property see the new value.
    pVariant->m_vValue = converted;
    emit valueChanged(pVariant, converted);
    emit propertyChanged(pVariant);
}

void QtVariantPropertyManager::setAttribute(QtProperty* pProperty, const QString& strAttribute, const QVariant& value)
{
    QtVariantProperty* pVariant = variantProperty(pProperty);
    if (pVariant == nullptr || pVariant->propertyType() != QVariant::Double || strAttribute != kDecimals)
        return;
    bool bOk = false;
    // Clamped to the range: 20 becomes 13 and -1 becomes 0. A value that is no number also gives
    // 0, but bOk is then false and the next line drops it.
    const int iDecimals = qBound(0, value.toInt(&bOk), kMaxDecimals);
    if (!bOk || pVariant->m_mapAttributes.value(kDecimals).toInt() == iDecimals)
        return;
    pVariant->m_mapAttributes.insert(kDecimals, iDecimals);
    // Reports the clamped number, not the one passed in.
    emit attributeChanged(pVariant, strAttribute, iDecimals);
    emit propertyChanged(pVariant);
}

void QtVariantPropertyManager::PropertyInserted(QtProperty* pProperty, QtProperty* pParent, QtProperty* pAfter)
{
    emit propertyInserted(pProperty, pParent, pAfter);
}

void QtVariantPropertyManager::PropertyRemoved(QtProperty* pProperty, QtProperty* pParent)
{
    emit propertyRemoved(pProperty, pParent);
}

void QtVariantPropertyManager::PropertyChanged(QtProperty* pProperty)
{
    emit propertyChanged(pProperty);
}

void QtVariantPropertyManager::PropertyDestroyed(QtProperty* pProperty)
{
    // Removed before the signal, so a slot that asks this manager about the property gets the
    // defaults instead of reaching a half-destroyed object.
    m_setProperties.remove(pProperty);
    emit propertyDestroyed(pProperty);
}
