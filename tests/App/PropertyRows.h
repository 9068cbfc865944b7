#pragma once

#include <string>
#include <vector>

#include "App/PropertyTree/QtProperty.h"

namespace apptest {

typedef std::vector<std::string> Lines;

// The direct children of a property-tree group: "label=value" for a row,
// "label/" for a group.
inline Lines Rows(const QtProperty* pGroup)
{
    Lines rows;
    for (const QtProperty* pChild : pGroup->subProperties())
        rows.push_back(pChild->propertyName().toStdString() +
                       (pChild->hasValue() ? "=" + pChild->valueText().toStdString() : "/"));
    return rows;
}

}  // namespace apptest
