/*
 * Maintains a graph of properties in which each link is stored at both ends, in the parent's child
 * list and the child's parent list. A property may sit under several parents, but never twice
 * under one and never below itself. Changes to names and links are made first and then reported to
 * the manager, if there is one, while value texts and value changes go through the manager.
 */
#include "App/PropertyTree/QtProperty.h"

#include <cmath>

#include "App/PropertyTree/QtVariantProperty.h"
#include "App/PropertyTree/QtVariantPropertyManager.h"

QtProperty::QtProperty(QtVariantPropertyManager* pManager) : m_pManager(pManager) {}

QtProperty::~QtProperty()
{
    // The browsers drop their items first; then the links go without further
    // signals (the property is half destroyed).
    if (m_pManager != nullptr)
        m_pManager->PropertyDestroyed(this);
    for (QtProperty* pParent : m_lstParents)
        pParent->m_lstSubProperties.removeAll(this);
    // Children are only unlinked, not deleted. Both loops change the other side's list, never the
    // one being walked.
    for (QtProperty* pChild : m_lstSubProperties)
        pChild->m_lstParents.removeAll(this);
}

void QtProperty::setPropertyName(const QString& strName)
{
    if (strName == m_strName)
        return;
    m_strName = strName;
    if (m_pManager != nullptr)
        m_pManager->PropertyChanged(this);
}

// Climbs through all parents recursively, which ends because insertSubProperty refuses links that
// would close a cycle.
bool QtProperty::IsSelfOrAncestor(const QtProperty* pProperty) const
{
    if (pProperty == this)
        return true;
    for (const QtProperty* pParent : m_lstParents)
        if (pParent->IsSelfOrAncestor(pProperty))
            return true;
    return false;
}

void QtProperty::addSubProperty(QtProperty* pProperty)
{
    insertSubProperty(pProperty, m_lstSubProperties.isEmpty() ? nullptr : m_lstSubProperties.last());
}

void QtProperty::insertSubProperty(QtProperty* pProperty, QtProperty* pAfter)
{
    if (pProperty == nullptr || m_lstSubProperties.contains(pProperty) || IsSelfOrAncestor(pProperty))
        return;
    const int iAfter = pAfter == nullptr ? -1 : m_lstSubProperties.indexOf(pAfter);
    // An unknown pAfter counts as null, so the manager is told the place really used. In [A, B],
    // pAfter A has index 0 and inserts at 1; null gives -1 and inserts at 0, the front.
    if (iAfter < 0)
        pAfter = nullptr;
    m_lstSubProperties.insert(iAfter + 1, pProperty);
    pProperty->m_lstParents.append(this);
    if (m_pManager != nullptr)
        m_pManager->PropertyInserted(pProperty, this, pAfter);
}

void QtProperty::removeSubProperty(QtProperty* pProperty)
{
    if (pProperty == nullptr || !m_lstSubProperties.removeOne(pProperty))
        return;
    pProperty->m_lstParents.removeOne(this);
    if (m_pManager != nullptr)
        m_pManager->PropertyRemoved(pProperty, this);
}

QString QtProperty::valueText() const
{
    return m_pManager == nullptr ? QString() : m_pManager->valueText(this);
}

bool QtProperty::hasValue() const
{
    return m_pManager != nullptr && m_pManager->propertyType(this) != QtVariantPropertyManager::groupTypeId();
}

// QtVariantProperty

QtVariantProperty::QtVariantProperty(QtVariantPropertyManager* pManager, int iType)
    : QtProperty(pManager), m_iType(iType)
{
}

int QtVariantProperty::valueType() const
{
    // A group carries no value of its own, so its type is reported as Invalid.
    return m_iType == QtVariantPropertyManager::groupTypeId() ? static_cast<int>(QVariant::Invalid) : m_iType;
}

void QtVariantProperty::setValue(const QVariant& value)
{
    propertyManager()->setValue(this, value);
}

QVariant QtVariantProperty::attributeValue(const QString& strAttribute) const
{
    return m_mapAttributes.value(strAttribute);
}

void QtVariantProperty::setAttribute(const QString& strAttribute, const QVariant& value)
{
    propertyManager()->setAttribute(this, strAttribute, value);
}
