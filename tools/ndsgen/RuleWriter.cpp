/*
 * Fills the attribute maps of a routing tile. Bit masks are unpacked into flag structures, rules
 * and conditions are wrapped as attribute values, and RuleCodes and RuleValues produce the
 * matching lists of codes and values. AddOneFeatureMap returns the index that AddOneFeatureEntry
 * needs, so the map comes before its entries. Every stored count is derived from a list size when
 * the list changes, except a map's own entry count in AddMap, which the caller supplies.
 */
#include "tools/ndsgen/RuleWriter.h"

#include "tools/ndsgen/RoadNetwork.h"

namespace ndsgen {

namespace {

using AttributeValue = attrmaps::AttributeValue;
using Kind = attrmaps::AttributeValue::Kind;

// n must stay below 32, since a larger shift is undefined. Narrower masks are widened with zeros.
bool Bit(std::uint32_t bits, unsigned int n)
{
    return ((bits >> n) & 1u) != 0;
}

// Creates the list on first use, so a tile that gets no map keeps none at all. The result refers
// into the tile, and changes through it are stored.
attrmaps::AttributeMapList& MapsOf(nds::routing::main::RoutingTile& tile)
{
    if (!tile.attributeMaps)
        tile.attributeMaps.emplace();
    return *tile.attributeMaps;
}

// The count has 8 bits, so a list may have at most 255 links.
attrdefs::ContinuedTurnRestriction Restriction(const std::vector<nds::common::LinkReferenceChoice>& vecLinks)
{
    attrdefs::ContinuedTurnRestriction restriction;
    restriction.baseRouteLinkReference = vecLinks;
    restriction.numOfLinks = static_cast<std::uint8_t>(vecLinks.size());
    return restriction;
}

}  // namespace

// Stores the parts unchecked, so a range such as 22:00 to 6:00 is kept with its end before its
// start.
attrdefs::TimeRangeOfDay TimeRange(std::uint8_t ucStartHour, std::uint8_t ucStartMinute, std::uint8_t ucEndHour,
                                   std::uint8_t ucEndMinute, bool bInclusive)
{
    attrdefs::TimeRangeOfDay range;
    range.startTime.hours = ucStartHour;
    range.startTime.minutes = ucStartMinute;
    range.endTime.hours = ucEndHour;
    range.endTime.minutes = ucEndMinute;
    range.isInclusive = bInclusive;
    return range;
}

attrdefs::DaysOfWeek DaysOfWeekOf(std::uint8_t ucBits)
{
    attrdefs::DaysOfWeek d;
    // The position in the array is the bit number, so reordering it changes the meaning of the
    // callers' masks. 0xC1 has bits 0, 6 and 7 and sets Sunday, Saturday and inclusive.
    bool* flags[] = {&d.isSunday,   &d.isMonday, &d.isTuesday,  &d.isWednesday,
                     &d.isThursday, &d.isFriday, &d.isSaturday, &d.isInclusive};
    for (unsigned int n = 0; n < 8; ++n)
        *flags[n] = Bit(ucBits, n);
    return d;
}

attrdefs::DaysOfMonth DaysOfMonthOf(std::uint32_t uiBits)
{
    attrdefs::DaysOfMonth d;
    // Day d stands at position d - 1 and the inclusive flag at 31, so all 32 bits are used.
    bool* flags[] = {&d.isDay1,  &d.isDay2,  &d.isDay3,  &d.isDay4,  &d.isDay5,  &d.isDay6,  &d.isDay7,
                     &d.isDay8,  &d.isDay9,  &d.isDay10, &d.isDay11, &d.isDay12, &d.isDay13, &d.isDay14,
                     &d.isDay15, &d.isDay16, &d.isDay17, &d.isDay18, &d.isDay19, &d.isDay20, &d.isDay21,
                     &d.isDay22, &d.isDay23, &d.isDay24, &d.isDay25, &d.isDay26, &d.isDay27, &d.isDay28,
                     &d.isDay29, &d.isDay30, &d.isDay31, &d.isInclusive};
    for (unsigned int n = 0; n < 32; ++n)
        *flags[n] = Bit(uiBits, n);
    return d;
}

attrdefs::MonthsOfYear MonthsOf(std::uint16_t usBits)
{
    attrdefs::MonthsOfYear m;
    // 0x10E0 sets bits 5, 6, 7 and 12: June, July, August and inclusive. Bits 13 to 15 are
    // ignored.
    bool* flags[] = {&m.january, &m.february,  &m.march,   &m.april,    &m.may,      &m.june,       &m.july,
                     &m.august,  &m.september, &m.october, &m.november, &m.december, &m.isInclusive};
    for (unsigned int n = 0; n < 13; ++n)
        *flags[n] = Bit(usBits, n);
    return m;
}

attrdefs::FrequentlyUsedVehicleTypes VehicleTypesOf(std::uint8_t ucBits)
{
    attrdefs::FrequentlyUsedVehicleTypes v;
    bool* flags[] = {&v.isMotorizedVehicle, &v.isPersonalCar, &v.isTruck, &v.isMotorcycle, &v.isBus,
                     &v.isNotLightMotorizedVehicle, &v.isCommercialVehicle, &v.isInclusive};
    for (unsigned int n = 0; n < 8; ++n)
        *flags[n] = Bit(ucBits, n);
    return v;
}

attrdefs::BigVehicles BigVehiclesOf(std::uint8_t ucBits)
{
    attrdefs::BigVehicles v;
    // Seven flags only: inclusive is bit 6 and bit 7 is ignored. 0x50 gives tanker and inclusive.
    bool* flags[] = {&v.isMiniVan, &v.isOneBoxTypeVehicle, &v.isLightTruck,  &v.isNormalTruck,
                     &v.isTanker,  &v.isRecreationVehicle, &v.isInclusive};
    for (unsigned int n = 0; n < 7; ++n)
        *flags[n] = Bit(ucBits, n);
    return v;
}

attrdefs::PublicServiceVehicles PublicServiceVehiclesOf(std::uint8_t ucBits)
{
    attrdefs::PublicServiceVehicles v;
    // 0x30 sets bits 4 and 5, taxi and emergency, and leaves inclusive false.
    bool* flags[] = {&v.isPublicBus, &v.isSchoolBus, &v.isTrolley, &v.isTram,
                     &v.isTaxi,      &v.isEmergency, &v.isMail,    &v.isInclusive};
    for (unsigned int n = 0; n < 8; ++n)
        *flags[n] = Bit(ucBits, n);
    return v;
}

AttributeValue TransitionMask2_4(std::uint16_t usMask)
{
    return AttributeValue::Make<Kind::TRANSITION_MASK_2_4_VAL>(usMask);
}

AttributeValue TransitionMask5(std::uint32_t uiMask)
{
    return AttributeValue::Make<Kind::TRANSITION_MASK_5_VAL>(uiMask);
}

AttributeValue TransitionMask6_8(std::uint64_t ullMask)
{
    return AttributeValue::Make<Kind::TRANSITION_MASK_6_8_VAL>(ullMask);
}

AttributeValue ContinuedTurnRestriction(const std::vector<nds::common::LinkReferenceChoice>& vecLinks)
{
    return AttributeValue::Make<Kind::CONTINUED_TURN_RESTRICTION>(Restriction(vecLinks));
}

// Carries the same structure as ContinuedTurnRestriction; only the kind of the value tells the two
// apart.
AttributeValue BackwardsContinuedTurnRestriction(const std::vector<nds::common::LinkReferenceChoice>& vecLinks)
{
    return AttributeValue::Make<Kind::BACKWARDS_CONTINUED_TURN_RESTRICTION>(Restriction(vecLinks));
}

AttributeValue IntermediateDownLinks(const std::vector<nds::common::ExternalLinkReference>& vecLinks)
{
    attrdefs::RouteIntermediateDownLinkElement element;
    element.toLink = vecLinks;
    // Counted in 8 bits as well, so at most 255 references fit.
    element.numRefs = static_cast<std::uint8_t>(vecLinks.size());
    return AttributeValue::Make<Kind::INTERMEDIATE_DOWN_LINKS>(element);
}

// Gives nine values whether or not a condition was set, in the order of the codes from RuleCodes.
// A new condition has to be added at the same place in both.
std::vector<AttributeValue> RuleValues(const AttributeValue& rule, const RuleConditions& conditions)
{
    return {rule,
            AttributeValue::Make<Kind::TIME_RANGE_OF_DAY>(conditions.timeRangeOfDay),
            AttributeValue::Make<Kind::DAYS_OF_WEEK>(conditions.daysOfWeek),
            AttributeValue::Make<Kind::DAYS_OF_MONTH>(conditions.daysOfMonth),
            AttributeValue::Make<Kind::MONTHS_OF_YEAR>(conditions.monthsOfYear),
            AttributeValue::Make<Kind::METRIC_WEIGHT>(conditions.usMetricWeight),
            AttributeValue::Make<Kind::FREQUENTLY_USED_VEHICLE_TYPES>(conditions.vehicleTypes),
            AttributeValue::Make<Kind::BIG_VEHICLES>(conditions.bigVehicles),
            AttributeValue::Make<Kind::PUBLIC_SERVICE_VEHICLES>(conditions.publicServiceVehicles)};
}

std::vector<attrdefs::AttributeTypeCode> RuleCodes(attrdefs::AttributeTypeCode eRuleCode)
{
    std::vector<attrdefs::AttributeTypeCode> codes = {eRuleCode};
    // Relies on the condition codes being consecutive numbers from the time range to the public
    // service vehicles. The range must cover exactly the eight conditions RuleValues writes.
    for (std::uint16_t code = static_cast<std::uint16_t>(RuleConditionCode::TIME_RANGE_OF_DAY);
         code <= static_cast<std::uint16_t>(RuleConditionCode::PUBLIC_SERVICE_VEHICLES); ++code)
        codes.push_back(static_cast<attrdefs::AttributeTypeCode>(code));
    return codes;
}

// Makes sure the tile has a list, then passes its vector to the overload that takes the ids
// themselves, which finds or adds iTileId.
std::uint16_t ExternalTileIndex(nds::routing::main::RoutingTile& tile, std::int32_t iTileId)
{
    if (!tile.externalTileIdList)
        tile.externalTileIdList.emplace();
    return ExternalTileIndex(tile.externalTileIdList->tileId, iTileId);
}

std::size_t AddOneFeatureMap(nds::routing::main::RoutingTile& tile,
                             const std::vector<attrdefs::AttributeTypeCode>& vecCodes,
                             attrmaps::ReferenceType eReference)
{
    attrmaps::AttributeTypeRef type;
    type.attributeTypeCodes = vecCodes;
    type.numAttrCodes = static_cast<std::uint8_t>(vecCodes.size());
    type.referenceType = eReference;
    attrmaps::AttributeMap map;
    // Selects the one-feature alternative of the variant even while empty; AddOneFeatureEntry
    // reads that alternative.
    map.entries = std::vector<attrmaps::AttrValues4OneFeature>();
    AddMap(tile, type, map);
    // AddMap appends, so the new map is the last one.
    return MapsOf(tile).attrMap.size() - 1;
}

void AddOneFeatureEntry(nds::routing::main::RoutingTile& tile, std::size_t iMap,
                        const attrmaps::FeatureReference& feature, const std::vector<AttributeValue>& values)
{
    // Maps are passed by index because a later AddMap may move the vector's elements and leave a
    // kept reference dangling. An index out of range throws.
    attrmaps::AttributeMap& map = MapsOf(tile).attrMap.at(iMap);
    // Throws std::bad_variant_access for a map that holds many-feature entries.
    std::vector<attrmaps::AttrValues4OneFeature>& entries = std::get<0>(map.entries);
    attrmaps::AttrValues4OneFeature entry;
    entry.feature = feature;
    entry.attrValList.values = values;
    entries.push_back(entry);
    map.numEntries = static_cast<std::uint16_t>(entries.size());
}

void AddMap(nds::routing::main::RoutingTile& tile, const attrmaps::AttributeTypeRef& type,
            const attrmaps::AttributeMap& map)
{
    attrmaps::AttributeMapList& maps = MapsOf(tile);
    // Type i describes map i, so both lists must grow together.
    maps.attrTypeRef.push_back(type);
    maps.attrMap.push_back(map);
    maps.numMaps = static_cast<std::uint16_t>(maps.attrMap.size());
}

}  // namespace ndsgen
