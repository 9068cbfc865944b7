#pragma once

#include <vector>

#include "MapModel/DMAttribute.h"
#include "NDSReader/NDSKeys.h"

// The conditions of one turn rule. Each bit is the map's flag of the same
// name; each inclusive bit is the map's isInclusive flag of its condition,
// kept for the reader of the rule to apply.
struct RULETerms
{
    unsigned short m_usWeight = 0;       // metricWeight as stored
    unsigned char m_ucStartHour = 0;     // timeRangeOfDay start
    unsigned char m_ucStartMinute = 0;
    unsigned char m_ucEndHour = 0;       // timeRangeOfDay end
    unsigned char m_ucEndMinute = 0;
    unsigned char m_ucTimeInclusive = 0;  // 0 or 1
    // Bits 0-11 January .. December, bit 12 inclusive, bits 13-15 zero.
    unsigned short m_usMonths = 0;
    // Bits 0-30 days 1 .. 31, bit 31 inclusive.
    unsigned int m_uiDaysOfMonth = 0;
    // Bits 0-6 Sunday .. Saturday, bit 7 inclusive.
    unsigned char m_ucDaysOfWeek = 0;
    // Bits 0-6 public bus, school bus, trolley, tram, taxi, emergency, mail;
    // bit 7 inclusive.
    unsigned char m_ucPublicServiceVehicles = 0;
    // Bits 0-6 motorized vehicle, personal car, truck, motorcycle, bus,
    // not-light motorized vehicle, commercial vehicle; bit 7 inclusive.
    unsigned char m_ucVehicleTypes = 0;
    // Bits 0-5 mini van, one-box type vehicle, light truck, normal truck,
    // tanker, recreation vehicle; bit 6 inclusive; bit 7 zero.
    unsigned char m_ucBigVehicles = 0;
};

// A rule from a transition mask: the mask value zero-extended, and its terms.
struct RULESimple
{
    unsigned long long m_ullMask = 0;
    RULETerms m_stTerms;
};

// One link of a continued turn restriction.
struct RULEComplexToLinks
{
    int m_iTileId = 0;
    unsigned short m_usLinkId = 0;
    unsigned char m_ucPositiveDirection = 0;
};

// A continued turn restriction: the links it continues over, in the map's
// order, and its terms.
struct RULEComplex
{
    std::vector<RULEComplexToLinks> m_vecToLinks;
    RULETerms m_stTerms;
};

// The turn rules of one feature (type code 2001): simple rules from
// transition masks, complex rules from continued turn restrictions and
// backward complex rules from backward continued turn restrictions, each in
// reading order.
class NDSRuleTurnAttr : public DMAttribute
{
public:
    NDSRuleTurnAttr() { SetATC(RULE_TURN_ATTR); }
    explicit NDSRuleTurnAttr(const RuleTurnAttrKey& key) : m_stKey(key) { SetATC(RULE_TURN_ATTR); }
    ~NDSRuleTurnAttr() override = default;

    RuleTurnAttrKey GetKey() const { return m_stKey; }
    // Copies of the lists.
    std::vector<RULESimple> GetRuleSimpleVec() const { return m_vecSimple; }
    std::vector<RULEComplex> GetRuleComplexVec() const { return m_vecComplex; }
    std::vector<RULEComplex> GetRuleBackwardComplexVec() const { return m_vecBackwardComplex; }

    void SetKey(const RuleTurnAttrKey& key) { m_stKey = key; }
    void AddRuleSimple(const RULESimple& rule) { m_vecSimple.push_back(rule); }
    void AddRuleComplex(const RULEComplex& rule) { m_vecComplex.push_back(rule); }
    void AddRuleBackwardComplex(const RULEComplex& rule) { m_vecBackwardComplex.push_back(rule); }

private:
    RuleTurnAttrKey m_stKey;
    std::vector<RULESimple> m_vecSimple;
    std::vector<RULEComplex> m_vecComplex;
    std::vector<RULEComplex> m_vecBackwardComplex;
};
