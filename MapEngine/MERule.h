#pragma once

#include <bitset>
#include <vector>

#include "NDSReader/NDSKeys.h"
#include "NDSReader/NDSRuleTurnAttr.h"

// One link of a continued turn restriction, as the rule view keeps it.
struct RULE_COMPLEX2LINKS
{
    RULE_COMPLEX2LINKS() = default;
    RULE_COMPLEX2LINKS(const RULEComplexToLinks& link)
        : m_iTileId(link.m_iTileId), m_usLinkId(link.m_usLinkId), m_ucPositiveDirection(link.m_ucPositiveDirection)
    {
    }

    int m_iTileId = 0;
    unsigned short m_usLinkId = 0;
    unsigned char m_ucPositiveDirection = 0;
};

// A read-only view of one turn rule with its conditions: the feature, the
// transition mask, the links of a continued restriction, the time range of
// day and 77 condition bits packed end to end in the order of the rule's
// terms (the weight is not kept). Each Is... test is true when its bit is set.
class MERule
{
public:
    // Number of condition bits.
    static const unsigned int CONDITION_BITS = 77;

    MERule();
    // Packs the terms of a rule: the time range and the condition bits.
    MERule(const RuleTurnAttrKey& key, unsigned long long ullMask, const std::vector<RULE_COMPLEX2LINKS>& toLinks,
           const RULETerms& terms);
    // The view of a simple rule of a rule record: its mask and terms, no
    // to-links.
    MERule(const RuleTurnAttrKey& key, const RULESimple& rule);
    // The view of a continued turn restriction of a rule record: its to-links
    // and terms, mask 0.
    MERule(const RuleTurnAttrKey& key, const RULEComplex& rule);

    RuleTurnAttrKey GetKey() const { return m_stKey; }
    unsigned long long GetTransitionMaskVal() const { return m_ullMask; }
    // A copy of the list.
    std::vector<RULE_COMPLEX2LINKS> GetComplexToLinks() const { return m_vecToLinks; }
    unsigned char GetStartHour() const { return m_ucStartHour; }
    unsigned char GetStartMinute() const { return m_ucStartMinute; }
    unsigned char GetEndHour() const { return m_ucEndHour; }
    unsigned char GetEndMinute() const { return m_ucEndMinute; }

    // Bit n of the packed conditions; false for n outside 0 .. 76.
    bool GetConditionBit(unsigned int n) const { return n < CONDITION_BITS && m_bsConditions.test(n); }

    bool IsiInclusiveTD() const { return GetConditionBit(0); }
    bool IsJanuary() const { return GetConditionBit(1); }
    bool IsFebruary() const { return GetConditionBit(2); }
    bool IsMarch() const { return GetConditionBit(3); }
    bool IsApril() const { return GetConditionBit(4); }
    bool IsMay() const { return GetConditionBit(5); }
    bool IsJune() const { return GetConditionBit(6); }
    bool IsJuly() const { return GetConditionBit(7); }
    bool IsAugust() const { return GetConditionBit(8); }
    bool IsSeptember() const { return GetConditionBit(9); }
    bool IsOctober() const { return GetConditionBit(10); }
    bool IsNovember() const { return GetConditionBit(11); }
    bool IsDecember() const { return GetConditionBit(12); }
    bool IsInclusiveMY() const { return GetConditionBit(13); }
    bool IsiDay1() const { return GetConditionBit(14); }
    bool IsiDay2() const { return GetConditionBit(15); }
    bool IsiDay3() const { return GetConditionBit(16); }
    bool IsiDay4() const { return GetConditionBit(17); }
    bool IsiDay5() const { return GetConditionBit(18); }
    bool IsiDay6() const { return GetConditionBit(19); }
    bool IsiDay7() const { return GetConditionBit(20); }
    bool IsiDay8() const { return GetConditionBit(21); }
    bool IsiDay9() const { return GetConditionBit(22); }
    bool IsiDay10() const { return GetConditionBit(23); }
    bool IsiDay11() const { return GetConditionBit(24); }
    bool IsiDay12() const { return GetConditionBit(25); }
    bool IsiDay13() const { return GetConditionBit(26); }
    bool IsiDay14() const { return GetConditionBit(27); }
    bool IsiDay15() const { return GetConditionBit(28); }
    bool IsiDay16() const { return GetConditionBit(29); }
    bool IsiDay17() const { return GetConditionBit(30); }
    bool IsiDay18() const { return GetConditionBit(31); }
    bool IsiDay19() const { return GetConditionBit(32); }
    bool IsiDay20() const { return GetConditionBit(33); }
    bool IsiDay21() const { return GetConditionBit(34); }
    bool IsiDay22() const { return GetConditionBit(35); }
    bool IsiDay23() const { return GetConditionBit(36); }
    bool IsiDay24() const { return GetConditionBit(37); }
    bool IsiDay25() const { return GetConditionBit(38); }
    bool IsiDay26() const { return GetConditionBit(39); }
    bool IsiDay27() const { return GetConditionBit(40); }
    bool IsiDay28() const { return GetConditionBit(41); }
    bool IsiDay29() const { return GetConditionBit(42); }
    bool IsiDay30() const { return GetConditionBit(43); }
    bool IsiDay31() const { return GetConditionBit(44); }
    bool IsiInclusiveDM() const { return GetConditionBit(45); }
    bool IsSunday() const { return GetConditionBit(46); }
    bool IsMonday() const { return GetConditionBit(47); }
    bool IsTuesday() const { return GetConditionBit(48); }
    bool IsWednesday() const { return GetConditionBit(49); }
    bool IsThursday() const { return GetConditionBit(50); }
    bool IsFriday() const { return GetConditionBit(51); }
    bool IsSaturday() const { return GetConditionBit(52); }
    bool IsInclusiveDW() const { return GetConditionBit(53); }
    bool IsPublicBus() const { return GetConditionBit(54); }
    bool IsSchoolBus() const { return GetConditionBit(55); }
    bool IsTrolley() const { return GetConditionBit(56); }
    bool IsTram() const { return GetConditionBit(57); }
    bool IsTaxi() const { return GetConditionBit(58); }
    bool IsEmergency() const { return GetConditionBit(59); }
    bool IsMail() const { return GetConditionBit(60); }
    bool IsInclusiveP() const { return GetConditionBit(61); }
    bool IsMotorizedVehicle() const { return GetConditionBit(62); }
    bool IsPersonalCar() const { return GetConditionBit(63); }
    bool IsTruck() const { return GetConditionBit(64); }
    bool IsMotorcycle() const { return GetConditionBit(65); }
    bool IsBus() const { return GetConditionBit(66); }
    bool IsNotLightMotorizedVehicle() const { return GetConditionBit(67); }
    bool IsCommercialVehicle() const { return GetConditionBit(68); }
    bool IsInclusiveF() const { return GetConditionBit(69); }
    bool IsMiniVan() const { return GetConditionBit(70); }
    bool IsOneBoxTypeVehicle() const { return GetConditionBit(71); }
    bool IsLightTruck() const { return GetConditionBit(72); }
    bool IsNormalTruck() const { return GetConditionBit(73); }
    bool IsTanker() const { return GetConditionBit(74); }
    bool IsRecreationVehicle() const { return GetConditionBit(75); }
    bool IsInclusiveB() const { return GetConditionBit(76); }

private:
    RuleTurnAttrKey m_stKey;
    unsigned long long m_ullMask;
    std::vector<RULE_COMPLEX2LINKS> m_vecToLinks;
    unsigned char m_ucStartHour;
    unsigned char m_ucStartMinute;
    unsigned char m_ucEndHour;
    unsigned char m_ucEndMinute;
    std::bitset<CONDITION_BITS> m_bsConditions;
};
