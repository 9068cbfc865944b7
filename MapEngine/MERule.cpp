#include "MapEngine/MERule.h"

namespace {

// Copies the low `count` bits of `value` into bits `first` .. first + count - 1.
template <std::size_t N>
void PackBits(std::bitset<N>& bits, unsigned int first, unsigned long long value, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i)
        bits.set(first + i, ((value >> i) & 1ULL) != 0);
}

}  // namespace

MERule::MERule()
    : m_ullMask(0), m_ucStartHour(0), m_ucStartMinute(0), m_ucEndHour(0), m_ucEndMinute(0)
{
}

MERule::MERule(const RuleTurnAttrKey& key, unsigned long long ullMask, const std::vector<RULE_COMPLEX2LINKS>& toLinks,
               const RULETerms& terms)
    : m_stKey(key),
      m_ullMask(ullMask),
      m_vecToLinks(toLinks),
      m_ucStartHour(terms.m_ucStartHour),
      m_ucStartMinute(terms.m_ucStartMinute),
      m_ucEndHour(terms.m_ucEndHour),
      m_ucEndMinute(terms.m_ucEndMinute)
{
    // Each condition of the terms keeps its flags in its low bits and its
    // inclusive flag right after them; the packed run places them end to end.
    PackBits(m_bsConditions, 0, terms.m_ucTimeInclusive, 1);
    PackBits(m_bsConditions, 1, terms.m_usMonths, 13);            // January .. December, inclusive
    PackBits(m_bsConditions, 14, terms.m_uiDaysOfMonth, 32);      // days 1 .. 31, inclusive
    PackBits(m_bsConditions, 46, terms.m_ucDaysOfWeek, 8);        // Sunday .. Saturday, inclusive
    PackBits(m_bsConditions, 54, terms.m_ucPublicServiceVehicles, 8);
    PackBits(m_bsConditions, 62, terms.m_ucVehicleTypes, 8);
    PackBits(m_bsConditions, 70, terms.m_ucBigVehicles, 7);       // six kinds, inclusive
}

MERule::MERule(const RuleTurnAttrKey& key, const RULESimple& rule)
    : MERule(key, rule.m_ullMask, std::vector<RULE_COMPLEX2LINKS>(), rule.m_stTerms)
{
}

MERule::MERule(const RuleTurnAttrKey& key, const RULEComplex& rule)
    : MERule(key, 0, std::vector<RULE_COMPLEX2LINKS>(rule.m_vecToLinks.begin(), rule.m_vecToLinks.end()),
             rule.m_stTerms)
{
}
