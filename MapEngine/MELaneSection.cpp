/*
 * Answers for a row of lanes through bounds-checked access, its road link and its validity range,
 * and orders sections.
 */
#include "MapEngine/MELaneSection.h"

#include "MapEngine/MELink.h"

MELaneSection::MELaneSection() : m_ucPositiveDirection(1), m_pLink(nullptr)
{
    SetATC(LANE_GROUP);
}

MELaneLink* MELaneSection::GetLaneLink(unsigned char i) const
{
    return i < m_vecLaneLinks.size() ? m_vecLaneLinks[i] : nullptr;
}

METile* MELaneSection::GetTile() const
{
    return m_pLink == nullptr ? nullptr : m_pLink->GetTile();
}

bool MELaneSection::IsDummy() const
{
    return m_stValidityRange.GetStartPosition() == m_stValidityRange.GetEndPosition();
}

bool MELaneSection::operator<(const MELaneSection& other) const
{
    // A later criterion counts only when the earlier ones tie: on one link, flag 0 sorts before
    // flag 1 whatever the ranges.
    if (m_stKey.m_stLinkKey != other.m_stKey.m_stLinkKey)
        return m_stKey.m_stLinkKey < other.m_stKey.m_stLinkKey;
    if (m_ucPositiveDirection != other.m_ucPositiveDirection)
        return m_ucPositiveDirection < other.m_ucPositiveDirection;
    return m_stValidityRange < other.m_stValidityRange;
}
