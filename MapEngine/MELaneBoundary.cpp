/*
 * Answers whether a boundary may be crossed towards either side: one open element opens a line,
 * while a group needs all its lines open.
 */
#include "MapEngine/MELaneBoundary.h"

#include <algorithm>

bool MELaneBoundary::IsOpenToCurbSide() const
{
    return std::any_of(m_vecElements.begin(), m_vecElements.end(),
                       [](const MEGridBoundary* p) { return p != nullptr && p->IsOpenToCurbSide(); });
}

bool MELaneBoundary::IsOpenToMiddleSide() const
{
    return std::any_of(m_vecElements.begin(), m_vecElements.end(),
                       [](const MEGridBoundary* p) { return p != nullptr && p->IsOpenToMiddleSide(); });
}

bool MELaneBoundaryGroup::IsOpenToCurbSide() const
{
    // A double line with one closed line is therefore closed as a group. Null lines do not count
    // against it.
    return std::all_of(m_vecBoundaries.begin(), m_vecBoundaries.end(),
                       [](const MELaneBoundary* p) { return p == nullptr || p->IsOpenToCurbSide(); });
}

bool MELaneBoundaryGroup::IsOpenToMiddleSide() const
{
    return std::all_of(m_vecBoundaries.begin(), m_vecBoundaries.end(),
                       [](const MELaneBoundary* p) { return p == nullptr || p->IsOpenToMiddleSide(); });
}
